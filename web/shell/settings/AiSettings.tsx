import { Eye, EyeOff, Sparkles } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { createLatestValueSaver, type LatestValueSaver } from "./latestValueSaver";
import { loadAiKey, saveAiKey } from "./aiKeyCredential";
import { testAiKey } from "./aiKeyTest";
import { ACCENT_BUTTON, DANGER_BUTTON, DISABLED_LOOK, NEUTRAL_BUTTON } from "./buttonLooks";
import { SettingsCard } from "./SettingsCard";
import { SettingsField } from "./SettingsField";
import { SettingsSlider } from "./SettingsSlider";
import { AI_HISTORY_KEY, SECTION_PREFERENCES as P } from "./settingsKeys";
import { ToggleRow } from "./ToggleRow";
import { usePreference } from "./usePreference";

function removeStoredKey(key: string): void {
  try {
    window.localStorage.removeItem(key);
  } catch {
    // Unreachable storage holds nothing to clear.
  }
}

function ApiKeyCard() {
  const [apiKey, setApiKey] = useState("");
  const [shown, setShown] = useState(false);
  const [saveError, setSaveError] = useState<string | null>(null);
  const [testing, setTesting] = useState(false);
  const [result, setResult] = useState<string | null>(null);
  const typed = useRef(false);
  const saver = useRef<LatestValueSaver | null>(null);
  // Outlives the section: a save still waiting when it closes is made all the same.
  saver.current ??= createLatestValueSaver(saveAiKey, (failure) =>
    setSaveError(failure === null ? null : typeof failure === "string" ? failure : "Keyring save failed"),
  );

  useEffect(() => {
    let live = true;
    void loadAiKey().then((stored) => {
      // What the user typed meanwhile is newer than what was stored.
      if (live && !typed.current) setApiKey(stored);
    });
    return () => {
      live = false;
    };
  }, []);

  const change = (value: string) => {
    typed.current = true;
    setApiKey(value);
    saver.current!.save(value);
  };

  const runTest = async () => {
    setResult(null);
    setTesting(true);
    try {
      setResult(await testAiKey(apiKey));
    } finally {
      setTesting(false);
    }
  };

  return (
    <SettingsCard title="API Key" glyph={Sparkles}>
      <SettingsField label="Claude API Key" hint="Used by the in-terminal AI assistant. Stored locally on this device.">
        <div className="flex gap-2">
          <input
            type={shown ? "text" : "password"}
            className="form-input"
            aria-label="Claude API Key"
            placeholder="sk-ant-…"
            autoComplete="off"
            spellCheck={false}
            value={apiKey}
            onChange={(event) => change(event.target.value)}
          />
          <button
            type="button"
            className={`${NEUTRAL_BUTTON} !px-2`}
            title={shown ? "Hide" : "Show"}
            aria-label={shown ? "Hide" : "Show"}
            onClick={() => setShown(!shown)}
          >
            {shown ? <EyeOff size={14} aria-hidden="true" /> : <Eye size={14} aria-hidden="true" />}
          </button>
        </div>
        {saveError !== null && <div className="mt-1 font-mono text-[10px] text-red">Not saved: {saveError}</div>}
      </SettingsField>
      <div className="flex items-center gap-3">
        <button type="button" className={`${ACCENT_BUTTON} ${DISABLED_LOOK}`} disabled={apiKey === "" || testing} onClick={() => void runTest()}>
          {testing ? "Testing…" : "Test Connection"}
        </button>
        {result !== null && (
          <span role="status" className={`font-mono text-[10px] ${result.startsWith("Success") ? "text-green" : "text-red"}`}>
            {result}
          </span>
        )}
      </div>
    </SettingsCard>
  );
}

function BehaviourCard() {
  const [contextLines, setContextLines] = usePreference<number>(P.aiContextLines);
  const [autoSuggest, setAutoSuggest] = usePreference<boolean>(P.aiAutoSuggest);
  return (
    <SettingsCard title="Behaviour" glyph={Sparkles}>
      <SettingsSlider
        label={`Context Lines — ${contextLines}`}
        hint="How much terminal output to send as context."
        value={contextLines}
        onChange={setContextLines}
        min={10}
        max={50}
        step={5}
      />
      <ToggleRow
        label="Auto-suggest on error output"
        description="Offer a fix when a command exits with non-zero status."
        value={autoSuggest}
        onChange={setAutoSuggest}
      />
      <div>
        <button
          type="button"
          className={DANGER_BUTTON}
          onClick={() => {
            removeStoredKey(AI_HISTORY_KEY);
            window.alert("AI conversation history cleared.");
          }}
        >
          Clear Conversation History
        </button>
      </div>
    </SettingsCard>
  );
}

/** The AI vendor key (kept in the credential store) with its test, and the assistant's preferences. */
export function AiSettings() {
  return (
    <>
      <ApiKeyCard />
      <BehaviourCard />
    </>
  );
}
