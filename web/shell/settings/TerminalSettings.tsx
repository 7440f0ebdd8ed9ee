import { Cog, Eye, SquareTerminal } from "lucide-react";
import { TERMINAL_PREFERENCE_DEFAULTS as D, TERMINAL_PREFERENCE_KEYS as K } from "../../ssh/terminalPreferences";
import { useLocalStorage } from "../useLocalStorage";
import { SelectInput } from "./SelectInput";
import { SettingsCard } from "./SettingsCard";
import { SettingsField } from "./SettingsField";
import { SettingsSlider } from "./SettingsSlider";
import { schemeOptionFor, TERMINAL_SCHEME_OPTIONS } from "./terminalSchemeOptions";
import { ToggleRow } from "./ToggleRow";

const FONT_OPTIONS = ["Cascadia Code", "JetBrains Mono", "Fira Code", "Consolas", "Courier New"].map((name) => ({ value: name, label: name }));

const SCHEME_OPTIONS = TERMINAL_SCHEME_OPTIONS.map(({ id, label }) => ({ value: id, label }));

const CURSOR_OPTIONS = [
  { value: "block", label: "Block" },
  { value: "underline", label: "Underline" },
  { value: "bar", label: "Bar" },
] as const;

const SCROLLBACK_OPTIONS = [
  { value: 1000, label: "1,000" },
  { value: 5000, label: "5,000" },
  { value: 10000, label: "10,000" },
  { value: 100000, label: "Unlimited" },
] as const;

/** The terminal's preferences; a terminal opened after a change uses them. */
export function TerminalSettings() {
  const [fontSize, setFontSize] = useLocalStorage<number>(K.fontSize, D.fontSize);
  const [fontName, setFontName] = useLocalStorage<string>(K.fontName, D.fontName);
  const [colorScheme, setColorScheme] = useLocalStorage<string>(K.colorScheme, D.colorScheme);
  const [cursorStyle, setCursorStyle] = useLocalStorage<string>(K.cursorStyle, D.cursorStyle);
  const [scrollback, setScrollback] = useLocalStorage<number>(K.scrollbackLines, D.scrollbackLines);
  const [audibleBell, setAudibleBell] = useLocalStorage<boolean>(K.audibleBell, D.audibleBell);
  const [copyOnSelect, setCopyOnSelect] = useLocalStorage<boolean>(K.copyOnSelect, D.copyOnSelect);
  const [pasteOnRightClick, setPasteOnRightClick] = useLocalStorage<boolean>(K.pasteOnRightClick, D.pasteOnRightClick);
  const scheme = schemeOptionFor(colorScheme);

  return (
    <>
      <SettingsCard title="Font" glyph={SquareTerminal}>
        <SettingsSlider label={`Size — ${fontSize}pt`} value={fontSize} onChange={setFontSize} min={10} max={20} step={1} />
        <SettingsField label="Font Family">
          <SelectInput aria-label="Font Family" value={fontName} onChange={setFontName} options={FONT_OPTIONS} />
        </SettingsField>
        <SettingsField label="Preview">
          <div
            data-testid="terminal-preview"
            className="rounded-[6px] p-2"
            style={{
              background: scheme.bg,
              color: scheme.fg,
              border: "1px solid rgba(255,255,255,0.07)",
              fontFamily: `'${String(fontName)}'`,
              fontSize: `${Number(fontSize)}px`,
            }}
          >
            user@host:~$ echo "hello, world"
          </div>
        </SettingsField>
      </SettingsCard>
      <SettingsCard title="Appearance" glyph={Eye}>
        <SettingsField label="Colour Scheme">
          <SelectInput aria-label="Colour Scheme" value={colorScheme} onChange={setColorScheme} options={SCHEME_OPTIONS} />
        </SettingsField>
        <SettingsField label="Cursor Style">
          <SelectInput aria-label="Cursor Style" value={cursorStyle} onChange={setCursorStyle} options={CURSOR_OPTIONS} />
        </SettingsField>
      </SettingsCard>
      <SettingsCard title="Behaviour" glyph={Cog}>
        <SettingsField label="Scrollback Lines">
          <SelectInput aria-label="Scrollback Lines" value={scrollback} onChange={setScrollback} options={SCROLLBACK_OPTIONS} />
        </SettingsField>
        <ToggleRow label="Audible bell" description="Play a beep on terminal bell character." value={audibleBell} onChange={setAudibleBell} />
        <ToggleRow
          label="Copy on select"
          description="Automatically copy selected text to the clipboard."
          value={copyOnSelect}
          onChange={setCopyOnSelect}
        />
        <ToggleRow
          label="Paste on right click"
          description="Paste clipboard contents into terminal when right-clicking."
          value={pasteOnRightClick}
          onChange={setPasteOnRightClick}
        />
      </SettingsCard>
    </>
  );
}
