import { Bell, Cloud, Cog, Eye, Info, KeyRound, Network, Sparkles, SquareTerminal, type LucideIcon } from "lucide-react";

export type SettingsSectionId = "appearance" | "general" | "terminal" | "keys" | "ai" | "sync" | "mervik" | "alerts" | "about";

export interface SettingsSection {
  id: SettingsSectionId;
  label: string;
  glyph: LucideIcon;
}

/** The sections in navigation order. */
export const SETTINGS_SECTIONS: readonly SettingsSection[] = [
  { id: "appearance", label: "Appearance", glyph: Eye },
  { id: "general", label: "General", glyph: Cog },
  { id: "terminal", label: "Terminal", glyph: SquareTerminal },
  { id: "keys", label: "SSH Keys", glyph: KeyRound },
  { id: "ai", label: "AI", glyph: Sparkles },
  { id: "sync", label: "Sync", glyph: Cloud },
  { id: "mervik", label: "MERVIK", glyph: Network },
  { id: "alerts", label: "Alerts", glyph: Bell },
  { id: "about", label: "About", glyph: Info },
];
