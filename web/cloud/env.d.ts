// Build settings of the cloud client (see web/.env).
interface ImportMetaEnv {
  readonly VITE_CLOUD_URL?: string;
  readonly VITE_CLOUD_PUBLISHABLE_KEY?: string;
}
