export function AppIcon() {
  return <img src="/vintral-icon.png" alt="Vintral" width={18} height={18} draggable={false} className="h-[18px] w-[18px]" />;
}
