// The tab bar reaches SSH sessions only through the session manager.
import { useSshSessions } from "../../ssh/sshSessions";
import type { TabSshSessions } from "./tabSessions";

export function useTabSshSessions(): TabSshSessions {
  return useSshSessions();
}
