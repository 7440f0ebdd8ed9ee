import { LogOut } from "lucide-react";
import { useAppStore } from "../../shell/store";
import { failureText } from "../accountAuth";
import { signOutThisInstallation } from "../accountActions";

export function avatarLetter(email: string | null): string {
  return email ? email.charAt(0).toUpperCase() : "?";
}

export function AccountCard() {
  const userEmail = useAppStore((state) => state.userEmail);

  const signOut = async () => {
    const confirmed = await Promise.resolve(window.confirm("Sign out of Vintral Cloud?") as boolean | Promise<boolean>);
    if (!confirmed) return;
    try {
      await signOutThisInstallation();
    } catch (error) {
      // Still signed in on the service: the page says so instead of pretending otherwise.
      window.alert(`Sign out failed: ${failureText(error, "unknown error")}`);
    }
  };

  return (
    <div className="card flex items-center gap-4 p-5">
      <div className="flex h-[52px] w-[52px] shrink-0 items-center justify-center rounded-full border border-vintral-green/30 bg-vintral-green-dim font-display text-[20px] font-bold text-vintral-green">
        {avatarLetter(userEmail)}
      </div>
      <div className="min-w-0 flex-1 truncate text-[14px] font-bold text-white">{userEmail}</div>
      <button
        type="button"
        onClick={() => void signOut()}
        className="flex shrink-0 items-center gap-1 text-[10px] text-vintral-red hover:underline"
      >
        <LogOut size={11} />
        Sign Out
      </button>
    </div>
  );
}
