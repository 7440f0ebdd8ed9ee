// The one client of the cloud database for the whole run. The library keeps the signed-in
// session in local storage and refreshes its access token by itself. Every request it makes has
// a time limit, so a cloud that stops answering cannot hold anything up for good.
import { createClient, type SupabaseClient } from "@supabase/supabase-js";
import { CLOUD_REQUEST_TIMEOUT_MS, fetchWithTimeout } from "./requestLimits";
import { readCloudSettings } from "./settings";

const settings = readCloudSettings(import.meta.env);

export const cloudClient: SupabaseClient = createClient(settings.url, settings.publishableKey, {
  global: { fetch: fetchWithTimeout(CLOUD_REQUEST_TIMEOUT_MS) },
});
