import { defineConfig } from "vitest/config";

export default defineConfig({
  test: {
    include: ["tests/**/*.test.ts"],
    environment: "node",
    testTimeout: 180_000,
    hookTimeout: 180_000,
    // Each file starts its own display and application; a few at a time keeps start-up quick.
    maxWorkers: 4,
  },
});
