import { AnimatePresence } from "motion/react";
import { Navigate, Route, Routes } from "react-router";
import { SessionTabBar } from "./chrome/SessionTabBar";
import { StatusBar } from "./chrome/StatusBar";
import { TitleBar } from "./chrome/TitleBar";
import { PageTransition } from "./PageTransition";
import { APP_ROUTES } from "./routes";
import { useWindowTitle } from "./windowTitle";
import { useOnboardingGate } from "./useOnboardingGate";
import { UpdateBanner } from "./update/UpdateBanner";
import { useUpdateCheck } from "./update/useUpdateCheck";
import { OnboardingOverlay } from "../cloud/onboarding/OnboardingOverlay";
import { useAuthSync } from "../cloud/useAuthSync";
import { useDemoSeed } from "../cloud/useDemoSeed";
import { Sidebar } from "../inventory/sidebar/Sidebar";

/**
 * The window's layout: title bar on top, then a row of sidebar and the session column
 * (tab bar, routed screen, status bar), with overlays above everything.
 */
export function App() {
  useAuthSync();
  useDemoSeed();
  const update = useUpdateCheck();
  const title = useWindowTitle();
  const onboarding = useOnboardingGate();

  return (
    <div className="flex h-screen w-screen flex-col overflow-hidden bg-[var(--bg)]">
      <TitleBar title={title} />
      <UpdateBanner state={update} />
      <div className="flex min-h-0 flex-1 overflow-hidden">
        <Sidebar />
        <div className="flex min-w-0 flex-1 flex-col overflow-hidden">
          <SessionTabBar />
          <AnimatePresence mode="wait">
            <Routes>
              {APP_ROUTES.map(({ path, screen: Screen }) => (
                <Route
                  key={path}
                  path={path}
                  element={
                    <PageTransition>
                      <Screen />
                    </PageTransition>
                  }
                />
              ))}
              <Route path="*" element={<Navigate to="/" replace />} />
            </Routes>
          </AnimatePresence>
          <StatusBar />
        </div>
      </div>
      {onboarding.visible && <OnboardingOverlay onComplete={onboarding.complete} />}
    </div>
  );
}
