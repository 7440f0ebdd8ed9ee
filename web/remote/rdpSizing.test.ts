import { describe, expect, it } from "vitest";
import { fitSize } from "./fitSize";
import { parseResolution, qualityPreset, RDP_RESOLUTIONS, resolutionLabel } from "./rdpSettings";

describe("fitSize", () => {
  it.each([
    // client width, height, device pixel ratio → desktop size
    [1001, 100, 1.5, { width: 1500, height: 200 }],
    [5000, 3000, 2, { width: 6144, height: 6000 }],
    [1280, 800, 1, { width: 1280, height: 800 }],
    [1101, 677, 1, { width: 1100, height: 676 }],
    [150, 150, 1, { width: 200, height: 200 }],
    [0, 0, 1, { width: 1280, height: 800 }],
    [0, 500, 1.25, { width: 1600, height: 624 }],
    [1000, 700, 0, { width: 1000, height: 700 }],
  ])("%i × %i at ratio %d", (clientWidth, clientHeight, ratio, size) => {
    expect(fitSize({ clientWidth, clientHeight }, ratio)).toEqual(size);
  });

  it("a missing container fits 1280 × 800 CSS pixels", () => {
    expect(fitSize(null, 2)).toEqual({ width: 2560, height: 1600 });
  });
});

describe("connect preferences", () => {
  it.each([
    ["high", { colorDepth: 32, lossy: false }],
    ["balanced", { colorDepth: 32, lossy: true }],
    ["low", { colorDepth: 16, lossy: true }],
    ["ultra", { colorDepth: 32, lossy: false }],
    [null, { colorDepth: 32, lossy: false }],
    [16, { colorDepth: 32, lossy: false }],
  ])("quality %j", (quality, preset) => {
    expect(qualityPreset(quality)).toEqual(preset);
  });

  it.each([
    ["1366x768", { width: 1366, height: 768 }],
    ["1920x1080", { width: 1920, height: 1080 }],
    ["fit", null],
    ["0x768", null],
    ["1366x", null],
    ["1366 x 768", null],
    ["1366x768x2", null],
    ["-5x10", null],
    ["1e3x768", null],
    ["70000x768", null],
    [1366, null],
    [null, null],
  ])("resolution %j", (stored, size) => {
    expect(parseResolution(stored)).toEqual(size);
  });

  it("offers the resolutions in order with their labels", () => {
    expect(RDP_RESOLUTIONS.map(resolutionLabel)).toEqual(["1920 × 1080", "1600 × 900", "1366 × 768", "1280 × 800", "1024 × 768"]);
  });
});
