import type { ReactNode } from "react";
import type { LucideIcon } from "lucide-react";

/** One card of a Settings section: a heading with its glyph over a column of controls. */
export function SettingsCard({ title, glyph: Glyph, children }: { title: string; glyph: LucideIcon; children?: ReactNode }) {
  return (
    <section className="card mb-4" aria-label={title}>
      <h2 className="mb-4 flex items-center gap-2 font-display text-[14px] font-bold text-white">
        <Glyph size={14} className="text-green" aria-hidden="true" />
        {title}
      </h2>
      <div className="flex flex-col gap-4">{children}</div>
    </section>
  );
}
