import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";

export default defineConfig({
  plugins: [react(), tailwindcss()],
  // Absolute asset paths: the host serves the page from the root of its own origin.
  base: "/",
  build: {
    outDir: "dist",
    emptyOutDir: true,
    // One stylesheet for the whole application, even for styles of on-demand modules.
    cssCodeSplit: false,
    // Never inline assets as data: URLs; the page's security policy is stricter than that for fonts.
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    target: "es2022",
    chunkSizeWarningLimit: 2500,
  },
  test: {
    environment: "jsdom",
    setupFiles: ["./test/setup.ts"],
    // The loopback cloud stand-in that the cloud data layer is tested against.
    globalSetup: ["./test/cloud-standin.ts"],
    include: ["**/*.test.{ts,tsx}"],
    exclude: ["node_modules/**", "dist/**"],
    restoreMocks: true,
    unstubGlobals: true,
    // Whole-window renders can take seconds on a loaded machine; a hung test still fails.
    testTimeout: 20_000,
  },
});
