// Runs inside the page (injected by vintral-probe after the document has loaded) and reports
// the shell's figures through the probe plug-in. The bench script prints them.
(async () => {
  const ipc = window.__VINTRAL_IPC__;
  const report = (figures) => ipc.invoke('plugin:probe|report', figures);
  const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
  const percentile = (values, p) => [...values].sort((a, b) => a - b)[Math.floor(values.length * p)];
  const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

  const navigation = performance.getEntriesByType('navigation')[0];
  await report({
    phase: 'loaded',
    pageScriptAt: performance.timeOrigin + navigation.domInteractive,
    domContentLoadedAt: performance.timeOrigin + navigation.domContentLoadedEventEnd,
  });
  await sleep(1500);  // the bench reads memory now

  // Round trip of a trivial command, timed in runs of 100 (the page's clock is coarse).
  for (let i = 0; i < 200; i++) await ipc.invoke('plugin:app|version');
  const trips = [];
  for (let run = 0; run < 40; run++) {
    const start = performance.now();
    for (let i = 0; i < 100; i++) await ipc.invoke('plugin:app|version');
    trips.push((performance.now() - start) / 100);
  }

  // Small events from a worker thread.
  const count = 200000;
  let received = 0;
  let finished;
  const allIn = new Promise((r) => (finished = r));
  const unlisten = await ipc.listen('bench-small', () => {
    if (++received === count) finished(performance.now());
  });
  const emitStart = performance.now();
  await ipc.invoke('plugin:probe|emit_from_worker', { event: 'bench-small', count, payloadBytes: 0 });
  const emitEnd = await allIn;
  unlisten();

  // Emit-to-listener time for large payloads.
  async function large(bytes, rounds) {
    const times = [];
    for (let i = 0; i < rounds; i++) {
      const arrived = new Promise((resolve) => {
        ipc.listen('bench-large', (event) => resolve([Date.now() - event.payload.at, event.payload.data.length])).then((u) => (stop = u));
      });
      let stop;
      await sleep(50);
      await ipc.invoke('plugin:probe|emit_timed', { event: 'bench-large', payloadBytes: bytes });
      const [ms, length] = await arrived;
      stop();
      if (length !== bytes) throw new Error('payload damaged');
      times.push(ms);
    }
    return median(times);
  }

  await report({
    phase: 'done',
    roundTripMedianMs: median(trips),
    roundTripP95Ms: percentile(trips, 0.95),
    eventsPerSecond: Math.round(count / ((emitEnd - emitStart) / 1000)),
    oneMegabyteMs: await large(1 << 20, 7),
    eightMegabyteMs: await large(8 << 20, 5),
  });
})().catch((error) => window.__VINTRAL_IPC__.invoke('plugin:probe|report', { phase: 'failed', error: String(error) }));
