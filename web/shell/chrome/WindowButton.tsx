import type { ReactNode } from "react";

interface WindowButtonProps {
  onClick: () => void;
  /** The close button turns red under the pointer. */
  isClose?: boolean;
  label: string;
  children: ReactNode;
}

export function WindowButton({ onClick, isClose = false, label, children }: WindowButtonProps) {
  const hover = isClose ? "hover:bg-[#c42b1c] hover:text-white" : "hover:bg-white/10";
  return (
    <button
      type="button"
      aria-label={label}
      onClick={onClick}
      className={`flex h-full w-[46px] items-center justify-center border-none bg-transparent text-muted transition-colors duration-150 ${hover}`}
    >
      {children}
    </button>
  );
}
