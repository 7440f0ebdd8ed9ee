// The cloud project's address and publishable key are build settings, never part of the source.

export interface CloudSettings {
  url: string;
  publishableKey: string;
}

export interface CloudEnv {
  VITE_CLOUD_URL?: string;
  VITE_CLOUD_PUBLISHABLE_KEY?: string;
}

export function readCloudSettings(env: CloudEnv): CloudSettings {
  const url = env.VITE_CLOUD_URL?.trim() ?? "";
  const publishableKey = env.VITE_CLOUD_PUBLISHABLE_KEY?.trim() ?? "";
  if (!/^https?:\/\/[^\s/]+/.test(url)) {
    throw new Error(`Cloud settings: VITE_CLOUD_URL must be an http(s) address, got "${url}"`);
  }
  if (publishableKey === "") {
    throw new Error("Cloud settings: VITE_CLOUD_PUBLISHABLE_KEY is not set");
  }
  return { url, publishableKey };
}
