// The one client of the cloud database for the whole run. The library keeps the signed-in
// session in local storage and refreshes its access token by itself.
import { createClient, type SupabaseClient } from "@supabase/supabase-js";
import { readCloudSettings } from "./settings";

const settings = readCloudSettings(import.meta.env);

export const cloudClient: SupabaseClient = createClient(settings.url, settings.publishableKey);
