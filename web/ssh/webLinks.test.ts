import { describe, expect, it } from "vitest";
import { fakeHost } from "../test/fakeHost";
import { openWebLink } from "./webLinks";

describe("links clicked in terminal output", () => {
  it.each([
    ["https://example.org/docs?q=1", "https://example.org/docs?q=1"],
    ["http://10.0.0.5:8080", "http://10.0.0.5:8080/"],
    ["javascript:alert(1)", null],
    ["file:///etc/passwd", null],
    ["vnc://10.0.0.5", null],
    ["data:text/html,<script>", null],
    ["not a url", null],
  ])("%s", async (uri, handed) => {
    fakeHost.answer("plugin:opener|open_url", null);
    openWebLink(uri);
    await Promise.resolve();
    expect(fakeHost.callsOf("plugin:opener|open_url")).toEqual(handed ? [{ url: handed }] : []);
  });
});
