// The AI key test: one small request to the vendor's messages endpoint, made by the page itself.

export const AI_KEY_TEST_MODEL = "claude-sonnet-4-20250514";
export const AI_API_VERSION = "2023-06-01";
export const AI_KEY_SUCCESS = "Success — API key valid";

/** The vendor's API address from the build settings. */
export function aiApiBase(env: { VITE_AI_API_HOST?: string } = import.meta.env): string {
  const host = env.VITE_AI_API_HOST?.trim() || "api.anthropic.com";
  return `https://${host}`;
}

/** The request the test sends; the key travels only in its header. */
export function aiKeyTestRequest(apiKey: string): RequestInit {
  return {
    method: "POST",
    headers: {
      "Content-Type": "application/json",
      "x-api-key": apiKey,
      "anthropic-version": AI_API_VERSION,
      // The vendor refuses calls from a browser page without this, whatever the key.
      "anthropic-dangerous-direct-browser-access": "true",
    },
    body: JSON.stringify({ model: AI_KEY_TEST_MODEL, max_tokens: 10, messages: [{ role: "user", content: "Hi" }] }),
  };
}

function failureMessage(error: unknown, apiKey: string): string {
  const message = error instanceof Error ? error.message : typeof error === "string" ? error : "";
  // A network layer that echoed the request must not put the key on the screen.
  return message === "" ? "request failed" : apiKey === "" ? message : message.split(apiKey).join("…");
}

/** Runs the test and gives the text to show; never rejects. The response body is not read. */
export async function testAiKey(apiKey: string, base: string = aiApiBase(), fetchImpl: typeof fetch = fetch): Promise<string> {
  try {
    const response = await fetchImpl(`${base}/v1/messages`, aiKeyTestRequest(apiKey));
    response.body?.cancel().catch(() => {});
    return response.ok ? AI_KEY_SUCCESS : `Error: HTTP ${response.status}`;
  } catch (error) {
    return `Error: ${failureMessage(error, apiKey)}`;
  }
}
