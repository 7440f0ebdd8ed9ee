export { startDisplay, type Display } from "./display.js";
export { hideOnboarding, LOOPBACK_ONLY, startApp, type App, type AppOptions, type Answer } from "./app.js";
export { appBinary, probeBinary, repoRoot } from "./paths.js";
