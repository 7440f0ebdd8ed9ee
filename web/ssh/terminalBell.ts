// The audible bell: a short beep made on the spot, so no sound file is needed.

export interface Bell {
  ring(): void;
  close(): void;
}

const BEEP_HZ = 880;
const BEEP_SECONDS = 0.08;

export function createBell(): Bell {
  let context: AudioContext | null = null;
  try {
    context = new AudioContext();
  } catch {
    context = null;
  }
  return {
    ring() {
      if (!context) return;
      try {
        const oscillator = context.createOscillator();
        const gain = context.createGain();
        oscillator.frequency.value = BEEP_HZ;
        gain.gain.value = 0.1;
        oscillator.connect(gain).connect(context.destination);
        const now = context.currentTime;
        oscillator.start(now);
        oscillator.stop(now + BEEP_SECONDS);
        void context.resume().catch(() => {});
      } catch {
        // A bell that cannot sound stays silent.
      }
    },
    close() {
      void context?.close().catch(() => {});
      context = null;
    },
  };
}
