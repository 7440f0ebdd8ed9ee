// A loopback stand-in of the AI vendor's messages endpoint, speaking its wire protocol: POST
// /v1/messages with the key in "x-api-key" and the API version header, JSON errors of the vendor's
// shape, and the vendor's refusal of page-origin calls that lack the browser-access header.
import { randomUUID } from "node:crypto";
import { createServer, type IncomingMessage, type ServerResponse } from "node:http";
import type { AddressInfo } from "node:net";

export interface RecordedRequest {
  method: string;
  path: string;
  headers: IncomingMessage["headers"];
  body: string;
}

export interface AiMessagesStandin {
  /** Base address, e.g. http://127.0.0.1:41234 (the test's requests go to base + "/v1/messages"). */
  url: string;
  /** Every request received, in order. */
  requests: RecordedRequest[];
  stop(): Promise<void>;
}

const BROWSER_ACCESS_HEADER = "anthropic-dangerous-direct-browser-access";

function corsHeaders(request: IncomingMessage): Record<string, string> {
  const origin = request.headers.origin;
  return origin ? { "access-control-allow-origin": origin, vary: "Origin" } : {};
}

function sendJson(request: IncomingMessage, response: ServerResponse, status: number, body: unknown): void {
  response.writeHead(status, { "content-type": "application/json", "request-id": `req_${randomUUID()}`, ...corsHeaders(request) });
  response.end(JSON.stringify(body));
}

function sendError(request: IncomingMessage, response: ServerResponse, status: number, type: string, message: string): void {
  sendJson(request, response, status, { type: "error", error: { type, message } });
}

interface MessagesBody {
  model?: unknown;
  max_tokens?: unknown;
  messages?: unknown;
}

function answer(request: IncomingMessage, response: ServerResponse, body: string, validKeys: ReadonlySet<string>): void {
  if (request.method === "OPTIONS") {
    response.writeHead(204, {
      ...corsHeaders(request),
      "access-control-allow-methods": "POST",
      "access-control-allow-headers": request.headers["access-control-request-headers"] ?? "",
      "access-control-max-age": "600",
    });
    response.end();
    return;
  }
  if (request.url !== "/v1/messages") return sendError(request, response, 404, "not_found_error", "Not found");
  if (request.method !== "POST") return sendError(request, response, 405, "invalid_request_error", "Method not allowed");
  if (request.headers.origin && request.headers[BROWSER_ACCESS_HEADER] !== "true") {
    return sendError(
      request,
      response,
      401,
      "authentication_error",
      `CORS requests must set '${BROWSER_ACCESS_HEADER}' header`,
    );
  }
  const key = request.headers["x-api-key"];
  if (typeof key !== "string" || !validKeys.has(key)) {
    return sendError(request, response, 401, "authentication_error", "invalid x-api-key");
  }
  if (!request.headers["anthropic-version"]) {
    return sendError(request, response, 400, "invalid_request_error", "anthropic-version: header is required");
  }
  let parsed: MessagesBody;
  try {
    parsed = JSON.parse(body) as MessagesBody;
  } catch {
    return sendError(request, response, 400, "invalid_request_error", "Request body is not valid JSON");
  }
  if (typeof parsed.model !== "string" || typeof parsed.max_tokens !== "number" || !Array.isArray(parsed.messages)) {
    return sendError(request, response, 400, "invalid_request_error", "model, max_tokens and messages are required");
  }
  sendJson(request, response, 200, {
    id: `msg_${randomUUID().replaceAll("-", "")}`,
    type: "message",
    role: "assistant",
    model: parsed.model,
    content: [{ type: "text", text: "Hello!" }],
    stop_reason: "end_turn",
    stop_sequence: null,
    usage: { input_tokens: 8, output_tokens: 5 },
  });
}

/** Starts the stand-in on a free loopback port; only the given keys are accepted. */
export async function startAiMessagesStandin(validKeys: readonly string[]): Promise<AiMessagesStandin> {
  const keys = new Set(validKeys);
  const requests: RecordedRequest[] = [];
  const server = createServer((request, response) => {
    const chunks: Buffer[] = [];
    request.on("data", (chunk: Buffer) => chunks.push(chunk));
    request.on("end", () => {
      const body = Buffer.concat(chunks).toString("utf8");
      requests.push({ method: request.method ?? "", path: request.url ?? "", headers: request.headers, body });
      answer(request, response, body, keys);
    });
  });
  await new Promise<void>((resolve, reject) => {
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => resolve());
  });
  const { port } = server.address() as AddressInfo;
  return {
    url: `http://127.0.0.1:${port}`,
    requests,
    stop: () =>
      new Promise<void>((resolve) => {
        server.closeAllConnections();
        server.close(() => resolve());
      }),
  };
}
