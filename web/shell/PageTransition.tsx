import type { ReactNode } from "react";
import { motion } from "motion/react";

/** Wraps every routed screen: fills the rest of its column, fading and rising in on entry. */
export function PageTransition({ children }: { children?: ReactNode }) {
  return (
    <motion.div
      className="flex flex-1 flex-col overflow-hidden min-h-0"
      initial={{ opacity: 0, y: 6 }}
      animate={{ opacity: 1, y: 0 }}
      exit={{ opacity: 0, y: -6 }}
      transition={{ duration: 0.2, ease: "easeOut" }}
    >
      {children}
    </motion.div>
  );
}
