// The user's one synced setting, the UI font.
import { cloudClient } from "./client";
import { getCloudSession, requireUserId } from "./session";

export interface UserSettings {
  uiFont?: string;
}

/** The stored settings, or undefined when signed out, when there is no row, or when the read fails. */
export async function fetchUserSettings(): Promise<UserSettings | undefined> {
  const session = await getCloudSession();
  if (!session) return undefined;
  const { data, error } = await cloudClient
    .from("user_settings")
    .select("ui_font")
    .eq("user_id", session.user.id)
    .maybeSingle();
  if (error || !data) return undefined;
  const font = (data as { ui_font: string | null }).ui_font;
  return font === null ? {} : { uiFont: font };
}

export async function upsertUserSettings(settings: { uiFont: string }): Promise<void> {
  const userId = await requireUserId();
  const { error } = await cloudClient.from("user_settings").upsert({
    user_id: userId,
    ui_font: settings.uiFont,
    updated_at: new Date().toISOString(),
  });
  if (error) throw error;
}
