import { Check, Contrast, Eye, Flame, Moon, Snowflake, Sun, Terminal, type LucideIcon } from "lucide-react";
import type { ReactNode } from "react";
import { upsertUserSettings } from "../../cloud";
import { UI_FONTS, type FontId } from "../fonts";
import { useAppStore } from "../store";
import { APP_THEMES, findTheme, type ThemeId } from "../themes";
import { SettingsCard } from "./SettingsCard";
import { SettingsField } from "./SettingsField";

const THEME_GLYPHS: Readonly<Record<ThemeId, LucideIcon>> = {
  phosphor: Terminal,
  midnight: Moon,
  amber: Sun,
  dracula: Moon,
  arctic: Snowflake,
  ember: Flame,
  mono: Contrast,
};

/** Chooses the UI font here and, without waiting, as the account's synced font. */
export function chooseUiFont(id: FontId): void {
  useAppStore.getState().setFontID(id);
  upsertUserSettings({ uiFont: id }).catch((error: unknown) => {
    console.error("Failed to sync UI font to cloud:", error);
  });
}

function ChoiceButton({ chosen, label, onClick, children }: { chosen: boolean; label: string; onClick(): void; children: ReactNode }) {
  return (
    <button
      type="button"
      aria-pressed={chosen}
      aria-label={label}
      onClick={onClick}
      className={`relative rounded border p-3 text-left transition-colors ${
        chosen ? "border-green/60 bg-green/5" : "border-border bg-card hover:border-white/20"
      }`}
    >
      {children}
      {chosen && <Check size={14} className="absolute top-2 right-2 text-green" aria-hidden="true" />}
    </button>
  );
}

function FontGrid() {
  const fontID = useAppStore((state) => state.fontID);
  return (
    <div className="grid grid-cols-2 gap-2 lg:grid-cols-3">
      {UI_FONTS.map((font) => (
        <ChoiceButton key={font.id} chosen={font.id === fontID} label={font.label} onClick={() => chooseUiFont(font.id)}>
          <span className="flex flex-col gap-1">
            <span className="text-[16px] leading-none text-white" style={{ fontFamily: font.stack }}>
              Ag
            </span>
            <span className="font-mono text-[11px] text-white">{font.label}</span>
            <span className="font-mono text-[9px] text-muted">{font.mono ? "Monospace" : "Sans-serif"}</span>
          </span>
        </ChoiceButton>
      ))}
    </div>
  );
}

function ThemeGrid() {
  const themeID = useAppStore((state) => state.themeID);
  const setThemeID = useAppStore((state) => state.setThemeID);
  return (
    <div className="grid grid-cols-2 gap-2 lg:grid-cols-3">
      {APP_THEMES.map((theme) => {
        const Glyph = THEME_GLYPHS[theme.id];
        const vars = theme.vars;
        return (
          <ChoiceButton key={theme.id} chosen={theme.id === themeID} label={theme.label} onClick={() => setThemeID(theme.id)}>
            <span className="flex items-center gap-3">
              <span
                className="flex h-8 w-8 shrink-0 items-center justify-center rounded"
                style={{ background: vars["--bg-panel"], border: `1px solid ${vars["--border"]}` }}
              >
                <Glyph size={14} color={vars["--green"]} aria-hidden="true" />
              </span>
              <span className="flex flex-col">
                <span className="font-mono text-[11px] text-white">{theme.label}</span>
                <span className="mt-1 flex gap-1" aria-hidden="true">
                  {[vars["--green"], vars["--amber"], vars["--blue"]].map((colour, index) => (
                    <span key={index} className="h-3 w-3 rounded-full" style={{ background: colour }} />
                  ))}
                </span>
              </span>
            </span>
          </ChoiceButton>
        );
      })}
    </div>
  );
}

function ThemePreview() {
  const themeID = useAppStore((state) => state.themeID);
  const vars = findTheme(themeID).vars;
  return (
    <div
      data-testid="theme-preview"
      className="flex items-center gap-3 rounded-[6px] p-3"
      style={{ background: vars["--bg"], border: `1px solid ${vars["--border-green"]}` }}
    >
      <span className="h-2 w-2 shrink-0 rounded-full" style={{ background: vars["--green"] }} />
      <span className="flex-1 font-mono text-[12px]" style={{ color: vars["--green"] }}>
        user@server:~$
      </span>
      <span
        className="rounded-full px-2 py-0.5 font-mono text-[9px] font-bold tracking-[1px]"
        style={{ color: vars["--red"], background: `${vars["--red"]}26` }}
      >
        PROD
      </span>
    </div>
  );
}

/** The window's look: UI font and theme, both applied at once. */
export function AppearanceSettings() {
  return (
    <SettingsCard title="Appearance" glyph={Eye}>
      <SettingsField
        label="App Font"
        hint="Sets the typeface for the whole UI (not the terminal). Syncs across Vintral on iOS, Mac, and Windows."
      >
        <FontGrid />
      </SettingsField>
      <SettingsField label="System Theme" hint="Matches the active theme on Vintral iOS and macOS.">
        <ThemeGrid />
      </SettingsField>
      <SettingsField label="Preview">
        <ThemePreview />
      </SettingsField>
    </SettingsCard>
  );
}
