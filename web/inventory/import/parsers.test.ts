import { readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";
import { readCsvRows } from "./csv";
import { parseExportJson } from "./exportJson";
import { ImportFormatError, type ImportResult } from "./importResult";
import { parseITerm2 } from "./iterm2";
import { parseMobaXterm, unescapeMobaXterm } from "./mobaxterm";
import { parseMremoteng } from "./mremoteng";
import { parseSshConfig } from "./sshConfig";
import { parseSshCommand } from "./sshCommand";
import { parseTermiusCsv } from "./termius";

const fixtures = join(dirname(fileURLToPath(import.meta.url)), "fixtures");
const fixture = (name: string) => readFileSync(join(fixtures, name), "utf8");

/** Each server as "name host:port user method group [tags]". */
function servers(result: ImportResult): string[] {
  return result.servers.map((s) => `${s.name} ${s.host}:${s.port} ${s.username || "-"} ${s.authMethod} ${s.group ?? "-"} [${s.tags.join(",")}]`);
}

function expectFormatError(parse: () => unknown, message: string) {
  expect(parse).toThrow(ImportFormatError);
  expect(parse).toThrow(message);
}

describe("MobaXterm sessions", () => {
  const result = parseMobaXterm(fixture("sessions.mxtsessions"));

  it("reads SSH sessions with their folder, unescapes host and user, and skips other types and broken lines", () => {
    expect(servers(result)).toEqual([
      "web 10.0.0.5:2222 root password - [imported,mobaxterm]",
      "pipe__PIPE__name a|b:22 ad#min% key Prod\\Web [imported,mobaxterm]",
      "nouser 10.0.0.8:22 - password Prod\\Web [imported,mobaxterm]",
      "after 10.0.0.9:22 deploy password - [imported,mobaxterm]",
    ]);
    // The telnet session, the host that reads as an option, and the line with too few parts.
    expect(result.skippedCount).toBe(3);
    expect(result.warnings).toEqual([
      "nouser: no username specified",
      "flag: host is not a usable address, skipped",
      "after: port 70000 is out of range, using 22",
    ]);
    expect(result.servers.map((s) => s.orderIndex)).toEqual([0, 1, 2, 3]);
  });

  it.each([
    ["a__PTVIRG__b", "a;b"],
    ["__DBLQUO__x__DBLQUO__", '"x"'],
    ["__PERCENT____DIEZE__", "%#"],
  ])("unescapes %s", (text, plain) => {
    expect(unescapeMobaXterm(text)).toBe(plain);
  });
});

describe("Termius CSV", () => {
  it("reads the header by name, drops the byte-order mark's effect, skips telnet and short rows", () => {
    const result = parseTermiusCsv(fixture("termius.csv"));
    expect(servers(result)).toEqual([
      "web 10.0.0.5:2222 root password Prod [imported,termius,nginx,edge]",
      "db db.lan:22 - key - [imported,termius]",
      "multi\nline 10.0.0.8:22 root password prod [imported,termius]",
      "nameless-user 10.0.0.9:22 - password - [imported,termius]",
    ]);
    expect(result.skippedCount).toBe(2);
    expect(result.warnings).toEqual(["db: no username specified", "nameless-user: no username specified"]);
  });

  it.each([
    ["the label column falls back to the host", "Hostname/IP,Port,Username\n10.0.0.1,22,root\n", ["10.0.0.1 10.0.0.1:22 root password - [imported,termius]"]],
    ["a header-only file", "Label,Hostname\n", []],
    ["no host column", "Label,Port\nweb,22\n", []],
    ["the preferred name wins over column order", "IP,Host\n1.1.1.1,h.lan\n", ["h.lan h.lan:22 - password - [imported,termius]"]],
  ])("%s", (_, text, expected) => {
    expect(servers(parseTermiusCsv(text))).toEqual(expected);
  });
});

describe("readCsvRows", () => {
  it.each([
    ["doubled quotes leave nothing", 'a,""b"",c', [["a", "b", "c"]]],
    ["quoted commas and line breaks", '"x,y","l1\r\nl2"\n', [["x,y", "l1\r\nl2"]]],
    ["carriage returns outside quotes dropped", "a\r,b\r\nc\r\n", [["a", "b"], ["c"]]],
    ["rows of empty cells dropped", "a\n,,\n\nb", [["a"], ["b"]]],
    ["a last row without a line feed", "a,b", [["a", "b"]]],
  ])("%s", (_, text, rows) => {
    expect(readCsvRows(text)).toEqual(rows);
  });
});

describe("ssh command", () => {
  it.each([
    ["ssh -i key.pem -p 2200 admin@db1", { host: "db1", port: 2200, username: "admin" }],
    ["/usr/bin/ssh host1", { host: "host1", port: 22 }],
    ["ssh -l root box", { host: "box", port: 22, username: "root" }],
    ["SSH -p22 first second", { host: "first", port: 22 }],
    ["ssh -o ProxyJump=x -J jump a@b@c", { host: "b", port: 22, username: "a" }],
    ["ssh -p", { port: 22 }],
  ])("%s", (command, target) => {
    expect(parseSshCommand(command)).toEqual(target);
  });
});

describe("iTerm2 profiles", () => {
  it("reads custom ssh commands from JSON with their tags as group and tags", () => {
    const result = parseITerm2(fixture("iterm2-profiles.json"));
    expect(servers(result)).toEqual([
      "web web.lan:22 deploy password Servers [imported,iterm2,Servers,Prod]",
      "db db1:2200 admin password Data [imported,iterm2,Data,Main]",
      "jump.lan jump.lan:22 ops password - [imported,iterm2]",
    ]);
    // Not custom, a mosh command, and a profile with no command at all.
    expect(result.skippedCount).toBe(3);
    expect(result.warnings).toEqual([]);
  });

  it("reads a bare list of profiles, and a property list with nested dicts", () => {
    const bare = JSON.stringify([{ Name: "", "Custom Command": "Yes", Command: "ssh box.lan" }]);
    expect(parseITerm2(bare)).toMatchObject({ warnings: ["box.lan: no username in ssh command"], skippedCount: 0 });
    expect(servers(parseITerm2(fixture("iterm2-profiles.plist")))).toEqual(["web 10.0.0.5:2222 root password Servers [imported,iterm2,Servers,Prod]"]);
  });

  it.each([
    ["an object without profiles", "{}"],
    ["neither JSON nor a property list", "Name=web"],
    ["a broken property list", "<plist><dict><key>Name</key>"],
    ["a property list declaring entities", '<!DOCTYPE plist [<!ENTITY a "x">]><plist><dict><key>Name</key><string>&a;</string><key>Command</key><string>ssh h</string></dict></plist>'],
  ])("refuses %s", (_, text) => {
    expectFormatError(() => parseITerm2(text), "File format not recognised.");
  });
});

describe("mRemoteNG connections", () => {
  const text = fixture("mremoteng.xml");

  it("reads SSH connections with the innermost folder as group and never the stored password", () => {
    const result = parseMremoteng(text);
    expect(servers(result)).toEqual([
      "web-01 10.0.0.5:2222 deploy password Web [imported,mremoteng]",
      "old 10.0.0.6:22 - password Prod [imported,mremoteng]",
      "top.lan top.lan:22 root password - [imported,mremoteng]",
    ]);
    expect(result.servers[0]!.notes).toBe("front door");
    expect(JSON.stringify(result)).not.toContain("c2VjcmV0");
    // The RDP connection and the one without a host.
    expect(result.skippedCount).toBe(2);
    expect(result.warnings).toEqual(["old: no username specified"]);
  });

  it.each([
    ["a truncated file", text.slice(0, text.length / 2)],
    ["containers only", '<Connections><Node Name="a" Type="Container"></Node></Connections>'],
    [
      "an entity bomb",
      '<?xml version="1.0"?><!DOCTYPE c [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;">]><Connections><Node Name="&b;" Type="Connection" Protocol="SSH2" Hostname="h"/></Connections>',
    ],
  ])("refuses %s", (_, xml) => {
    expectFormatError(() => parseMremoteng(xml), "File format not recognised.");
  });
});

describe("OpenSSH client configuration", () => {
  it("reads Host blocks as OpenSSH splits keywords, drops patterns, and ignores Match blocks", () => {
    const result = parseSshConfig(fixture("ssh_config"));
    expect(servers(result)).toEqual([
      "web 10.0.0.5:2222 deploy password - [imported,ssh-config]",
      "db db-alias db.lan:22 admin key - [imported,ssh-config]",
      "bastion bastion:22 - password - [imported,ssh-config]",
    ]);
    expect(result.warnings).toEqual(["bastion: no User specified", "-oProxyCommand=x: host is not a usable address, skipped"]);
    expect(result.skippedCount).toBe(1);
  });
});

describe("own export", () => {
  it("reads entries of a bare list with the defaults for what they lack", () => {
    const result = parseExportJson(
      JSON.stringify([
        { host: "a.lan", authMethod: "privateKey", tags: ["x", 3] },
        { name: null, host: null },
        "not an object",
        { name: "n", host: "b.lan", port: "22", notes: "", group: "", connectionType: "telnet", environment: "prod", colour: "url(x)", vncPort: 70000 },
      ]),
    );
    expect(servers(result)).toEqual(["a.lan a.lan:22 - key - [x]", "n b.lan:22 - password - [imported,vintral]"]);
    expect(result.servers[1]).toMatchObject({ connectionType: "ssh", environment: "other", colour: "#00FF41" });
    expect(result.servers[1]).not.toHaveProperty("vncPort");
    expect(result.servers[1]).not.toHaveProperty("notes");
    // The entry without a host and the one that is no object.
    expect(result.skippedCount).toBe(2);
  });

  it.each([
    ["an empty list", "[]", "No servers found in the file."],
    ["an object without servers", '{"version":1}', "No servers found in the file."],
    ["invalid JSON", "{", "File format not recognised."],
  ])("refuses %s", (_, text, message) => {
    expectFormatError(() => parseExportJson(text), message);
  });
});
