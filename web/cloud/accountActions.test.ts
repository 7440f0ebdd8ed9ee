import { describe, expect, it } from "vitest";
import { fakeHost } from "../test/fakeHost";
import { clearLocalCache, cloudDeleteSteps, deleteAccount, type DeleteAccountSteps } from "./accountActions";
import { PENDING_WRITES_KEY } from "./cloudWrites";
import { DEVICE_ID_KEY } from "./devices";
import { securityFacts } from "./securityFacts";

/** Delete steps that record their calls and fail at the named one. */
function recordingSteps(failAt?: string) {
  const calls: string[] = [];
  const step = (name: string) => async () => {
    calls.push(name);
    if (name === failAt) throw new Error(`${name} failed`);
  };
  const steps: DeleteAccountSteps = {
    serverIds: async () => {
      await step("serverIds")();
      return ["s1", "s2"];
    },
    deleteAccountRows: step("deleteAccountRows"),
    deleteStoredPassword: (id) => step(`password ${id}`)(),
    signOut: step("signOut"),
    reload: () => void calls.push("reload"),
  };
  return { steps, calls };
}

describe("account deletion", () => {
  const order = ["serverIds", "deleteAccountRows", "password s1", "password s2", "signOut", "reload"];

  it("runs every step in order: the account's rows go before any password", async () => {
    const { steps, calls } = recordingSteps();
    await deleteAccount(steps);
    expect(calls).toEqual(order);
  });

  it.each(order.slice(0, -1))("stops at a failure of %s", async (failing) => {
    const { steps, calls } = recordingSteps(failing);
    await expect(deleteAccount(steps)).rejects.toThrow(`${failing} failed`);
    expect(calls).toEqual(order.slice(0, order.indexOf(failing) + 1));
  });

  it("a server without a stored password is no failure; other keyring failures are", async () => {
    fakeHost.fail("keychain_delete", "Keyring delete failed: No matching entry found in secure storage");
    await expect(cloudDeleteSteps.deleteStoredPassword("s1")).resolves.toBeUndefined();
    expect(fakeHost.callsOf("keychain_delete")).toEqual([{ service: "vintral.server.password.s1", key: "s1" }]);

    fakeHost.fail("keychain_delete", "Keyring delete failed: The keyring is locked");
    await expect(cloudDeleteSteps.deleteStoredPassword("s2")).rejects.toThrow("The keyring is locked");
  });
});

describe("clear local cache", () => {
  it("empties local storage but keeps this installation's device id and the unsent changes", () => {
    localStorage.setItem(DEVICE_ID_KEY, "device-1");
    localStorage.setItem(PENDING_WRITES_KEY, '{"u1":[]}');
    localStorage.setItem("onboarding.completed", "true");
    localStorage.setItem("sb-127-auth-token", "{}");
    clearLocalCache();
    expect({ ...localStorage }).toEqual({ [DEVICE_ID_KEY]: "device-1", [PENDING_WRITES_KEY]: '{"u1":[]}' });
  });

  it("without a device id it stays empty", () => {
    localStorage.setItem("app.theme", '"dark"');
    clearLocalCache();
    expect(localStorage.length).toBe(0);
  });
});

describe("security facts", () => {
  it.each([
    ["https://abc.example.co", "In transit (TLS)", "HTTPS"],
    ["HTTPS://abc.example.co", "In transit (TLS)", "HTTPS"],
    ["http://127.0.0.1:54321", "None (loopback)", "HTTP on this machine"],
  ])("%s: encryption %s, transport %s", (url, encryption, transport) => {
    expect(securityFacts(url)).toMatchObject({ encryption, transport });
  });

  it("claims no end-to-end encryption or cipher whatever the address", () => {
    for (const url of ["https://abc.example.co", "http://127.0.0.1:54321"]) {
      const text = Object.values(securityFacts(url)).join(" ");
      expect(text).not.toMatch(/end-to-end|AES|TLS 1\.3/i);
    }
  });
});
