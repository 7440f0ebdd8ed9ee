import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startAiMessagesStandin, type AiMessagesStandin } from "../../test/aiMessagesStandin";
import { aiApiBase, testAiKey } from "./aiKeyTest";

// The key test against a loopback stand-in of the vendor's messages endpoint, through the real fetch.
describe("AI key test against the messages endpoint", () => {
  const VALID = "sk-ant-api03-valid-for-the-standin";
  let standin: AiMessagesStandin;

  beforeAll(async () => {
    standin = await startAiMessagesStandin([VALID]);
  });

  afterAll(async () => {
    await standin?.stop();
  });

  it("reports a valid key as valid, sending the key only in its header", async () => {
    await expect(testAiKey(VALID, standin.url)).resolves.toBe("Success — API key valid");
    const request = standin.requests.at(-1)!;
    expect([request.method, request.path]).toEqual(["POST", "/v1/messages"]);
    expect(request.headers).toMatchObject({
      "content-type": "application/json",
      "x-api-key": VALID,
      "anthropic-version": "2023-06-01",
      "anthropic-dangerous-direct-browser-access": "true",
    });
    expect(JSON.parse(request.body)).toEqual({ model: "claude-sonnet-4-20250514", max_tokens: 10, messages: [{ role: "user", content: "Hi" }] });
  });

  it("reports a wrong key with the HTTP status", async () => {
    await expect(testAiKey("sk-ant-wrong", standin.url)).resolves.toBe("Error: HTTP 401");
  });

  it("reports a closed port as a failed request", async () => {
    const closed = await startAiMessagesStandin([]);
    await closed.stop();
    await expect(testAiKey(VALID, closed.url)).resolves.toMatch(/^Error: .+/);
  });

  it.each([
    [{}, "https://api.anthropic.com"],
    [{ VITE_AI_API_HOST: " api.example.test " }, "https://api.example.test"],
  ])("reaches the vendor over https at the configured host %j", (env, base) => {
    expect(aiApiBase(env)).toBe(base);
  });
});
