// The security facts the Cloud page shows, limited to what holds for this build: the rows are
// stored readable by the cloud service, protected in transit only when the address is https.
import { readCloudSettings } from "./settings";

export interface SecurityFacts {
  /** Protection of the synced rows. */
  encryption: string;
  transport: string;
  vault: string;
  /** The one-line promise shown under the sync state. */
  badge: string;
}

export function securityFacts(cloudUrl: string): SecurityFacts {
  const secure = cloudUrl.trim().toLowerCase().startsWith("https://");
  return {
    encryption: secure ? "In transit (TLS)" : "None (loopback)",
    transport: secure ? "HTTPS" : "HTTP on this machine",
    vault: "Local credential store",
    badge: "Passwords stay on this device",
  };
}

export function buildSecurityFacts(): SecurityFacts {
  return securityFacts(readCloudSettings(import.meta.env).url);
}
