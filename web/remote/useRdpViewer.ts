// The RDP viewer's session logic: entry check and re-attach, connect, the session's events, input,
// fit to window, disconnect and reconnect. Everything that handlers read later lives in refs, so a
// handler sees the session that is current when it runs, not the one of the render that made it.
import { useCallback, useEffect, useRef, useState, type KeyboardEvent, type MouseEvent, type PointerEvent, type WheelEvent } from "react";
import { invoke } from "../shell/bridge";
import type { Server } from "../inventory/records";
import { useAppStore } from "../shell/store";
import { createFrameBuffers, drawFrame } from "./frameDecoder";
import { fitSize } from "./fitSize";
import { createInputSender, type KeyEventRecord } from "./inputSender";
import { domButtonToRdp, isExtendedKey, remotePoint, scanCodeForKey, wheelSteps } from "./rdpKeys";
import { parseResolution, qualityPreset } from "./rdpSettings";
import { subscribeRdpSession, type RdpStatusPayload, type RdpSubscription } from "./rdpSubscription";
import { rdpPortOf } from "./serverPorts";

export type RdpViewState = "idle" | "prompting" | "connecting" | "connected" | "error" | "disconnected";

export interface RdpCredentials {
  username: string;
  password: string;
}

export interface RdpConnectPreferences {
  quality: unknown;
  resolution: unknown;
  visualEffects: boolean;
  audio: boolean;
}

export interface Size {
  width: number;
  height: number;
}

const START_SIZE: Size = { width: 1280, height: 800 };
const FIT_DEBOUNCE_MS = 400;

const ignore = () => {};

/** The text of a failed connect: the rejection when it is text, else its message, else a fixed one. */
export function connectFailureText(rejection: unknown): string {
  if (typeof rejection === "string" && rejection !== "") return rejection;
  if (rejection !== null && typeof rejection === "object") {
    const message = (rejection as { message?: unknown }).message;
    if (typeof message === "string" && message !== "") return message;
  }
  return "Connect failed";
}

function rdpSessionsOf(serverId: string) {
  return useAppStore.getState().sessions.filter((s) => s.protocol === "rdp" && s.server.id === serverId);
}

function sessionExists(id: string): boolean {
  return useAppStore.getState().sessions.some((s) => s.id === id);
}

export function useRdpViewer(routeId: string, server: Server | undefined, preferences: RdpConnectPreferences, navigate: (to: string) => void) {
  const [viewState, setViewStateShown] = useState<RdpViewState>("idle");
  const [errorText, setErrorText] = useState<string | null>(null);
  const [remoteSize, setRemoteSizeShown] = useState<Size>(START_SIZE);

  const stateRef = useRef<RdpViewState>("idle");
  const sessionIdRef = useRef<string | null>(null);
  // Remembered for Reconnect, with the server they were typed for.
  const credentialsRef = useRef<(RdpCredentials & { serverId: string }) | null>(null);
  const remoteSizeRef = useRef<Size>(START_SIZE);
  const canvasRef = useRef<HTMLCanvasElement | null>(null);
  const containerRef = useRef<HTMLDivElement | null>(null);
  const subscriptionRef = useRef<RdpSubscription | null>(null);
  const routeIdRef = useRef(routeId);
  routeIdRef.current = routeId;
  const serverRef = useRef(server);
  serverRef.current = server;
  const preferencesRef = useRef(preferences);
  preferencesRef.current = preferences;
  const mountedRef = useRef(true);
  const entryRunRef = useRef(0);
  const buffersRef = useRef(createFrameBuffers());
  const inputRef = useRef(createInputSender());
  const heldRef = useRef({ keys: new Map<string, KeyEventRecord>(), buttons: new Set<number>(), point: { x: 0, y: 0 } });

  const endSubscription = useCallback(() => {
    subscriptionRef.current?.close();
    subscriptionRef.current = null;
  }, []);

  const setView = useCallback(
    (next: RdpViewState) => {
      stateRef.current = next;
      setViewStateShown(next);
      // Events are followed only while connecting or connected.
      if (next !== "connecting" && next !== "connected") endSubscription();
    },
    [endSubscription],
  );

  /** The remote size and the canvas's pixel size; `clear` wipes the picture even when the size stays. */
  const applyRemoteSize = useCallback((size: Size, clear = false) => {
    remoteSizeRef.current = size;
    setRemoteSizeShown(size);
    const canvas = canvasRef.current;
    if (!canvas) return;
    // Setting a canvas dimension clears it, so only a real change (or a wanted clear) touches it.
    if (clear || canvas.width !== size.width) canvas.width = size.width;
    if (clear || canvas.height !== size.height) canvas.height = size.height;
  }, []);

  const onStatus = useCallback(
    (id: string, payload: RdpStatusPayload) => {
      const store = useAppStore.getState();
      switch (payload.status) {
        case "error":
          setErrorText(payload.message || "Connection error");
          setView("error");
          store.updateSessionStatus(id, "error", payload.message ?? undefined);
          break;
        case "connected":
          setView("connected");
          store.updateSessionStatus(id, "connected");
          break;
        case "disconnected":
          setView("disconnected");
          store.removeSession(id);
          break;
        case "connecting":
          setView("connecting");
          store.updateSessionStatus(id, "connecting");
          break;
      }
    },
    [setView],
  );

  const subscribe = useCallback(
    (id: string, redraw: boolean): RdpSubscription => {
      endSubscription();
      const current = () => sessionIdRef.current === id;
      const subscription = subscribeRdpSession(id, {
        status: (payload) => current() && onStatus(id, payload),
        resize: (payload) => {
          if (current() && payload.width > 0 && payload.height > 0) applyRemoteSize({ width: payload.width, height: payload.height });
        },
        // Drawn here and now: the host sends the next frame once this listener has run.
        frame: (payload) => {
          if (current()) drawFrame(canvasRef.current, payload, buffersRef.current);
        },
      });
      subscriptionRef.current = subscription;
      if (redraw) {
        void subscription.ready.then(() => {
          if (subscriptionRef.current === subscription) invoke("rdp_request_redraw", { id }).catch(ignore);
        });
      }
      return subscription;
    },
    [applyRemoteSize, endSubscription, onStatus],
  );

  const stillOn = (serverId: string) => mountedRef.current && routeIdRef.current === serverId;

  // Entry check: re-attach to this server's running session, or ask for credentials.
  const entryCheck = useCallback(
    async (serverId: string) => {
      const run = ++entryRunRef.current;
      const current = () => stillOn(serverId) && entryRunRef.current === run;
      const existing = rdpSessionsOf(serverId)[0];
      if (existing) {
        let alive = false;
        try {
          alive = (await invoke<boolean>("rdp_is_connected", { id: existing.id })) === true;
        } catch {
          alive = false;
        }
        if (alive && current()) {
          sessionIdRef.current = existing.id;
          useAppStore.getState().setActiveSession(existing.id);
          setErrorText(null);
          setView("connected");
          subscribe(existing.id, true);
          return;
        }
        if (!alive) useAppStore.getState().removeSession(existing.id);
        else if (!current()) return;
      }
      if (current()) setView("prompting");
    },
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [setView, subscribe],
  );

  // Runs when the route names another server, and once a server first becomes known for the route.
  const checkedIdRef = useRef<string | null>(null);
  const serverKnown = server !== undefined;
  useEffect(() => {
    if (!serverKnown || checkedIdRef.current === routeId) return;
    const movedFromAnother = checkedIdRef.current !== null;
    checkedIdRef.current = routeId;
    if (movedFromAnother) {
      // The previous server's session keeps running in its tab; this view no longer shows or drives it.
      releaseHeldInput();
      sessionIdRef.current = null;
      setErrorText(null);
      setView("idle");
      applyRemoteSize(remoteSizeRef.current, true);
    }
    void entryCheck(routeId);
  }, [routeId, serverKnown, entryCheck, setView, applyRemoteSize]);

  useEffect(() => {
    mountedRef.current = true;
    return () => {
      mountedRef.current = false;
      releaseHeldInput();
      endSubscription();
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const connect = useCallback(
    async (credentials: RdpCredentials) => {
      const target = serverRef.current;
      if (!target) return;
      const serverId = target.id;
      setErrorText(null);
      setView("connecting");
      credentialsRef.current = { ...credentials, serverId };
      sessionIdRef.current = null;

      for (const old of rdpSessionsOf(serverId)) {
        await invoke("rdp_disconnect", { id: old.id }).catch(ignore);
        useAppStore.getState().removeSession(old.id);
      }
      if (!stillOn(serverId) || stateRef.current !== "connecting") return;

      const id = crypto.randomUUID();
      const now = new Date();
      sessionIdRef.current = id;
      const store = useAppStore.getState();
      store.addSession({ id, server: target, protocol: "rdp", connectedAt: now, lastActivity: now, status: "connecting" });
      store.setActiveSession(id);

      const { resolution, quality, visualEffects, audio } = preferencesRef.current;
      const size = parseResolution(resolution) ?? fitSize(containerRef.current);
      applyRemoteSize(size, true);
      const { colorDepth, lossy } = qualityPreset(quality);

      // The host reports the resize and "connected" before the command answers: listen first.
      await subscribe(id, false).ready;
      try {
        await invoke("rdp_connect", {
          id,
          host: target.host,
          port: rdpPortOf(target),
          username: credentials.username,
          password: credentials.password,
          domain: null,
          colorDepth,
          lossy,
          visualEffects,
          audio,
          width: size.width,
          height: size.height,
        });
        if (sessionIdRef.current === id) {
          if (stateRef.current === "connecting") {
            setView("connected");
            useAppStore.getState().updateSessionStatus(id, "connected");
          }
        } else if (!sessionExists(id)) {
          // Closed while it was connecting: end it now that the host knows it.
          invoke("rdp_disconnect", { id }).catch(ignore);
        } else if (useAppStore.getState().sessions.find((s) => s.id === id)?.status === "connecting") {
          useAppStore.getState().updateSessionStatus(id, "connected");
        }
      } catch (rejection) {
        const text = connectFailureText(rejection);
        useAppStore.getState().updateSessionStatus(id, "error", text);
        // A newer connect has its own session; this answer no longer concerns the view.
        if (sessionIdRef.current !== id) return;
        setErrorText(text);
        setView("error");
        sessionIdRef.current = null;
      }
    },
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [applyRemoteSize, setView, subscribe],
  );

  const dropCurrentSession = useCallback(async () => {
    const id = sessionIdRef.current;
    if (!id) return;
    releaseHeldInput();
    sessionIdRef.current = null;
    endSubscription();
    await invoke("rdp_disconnect", { id }).catch(ignore);
    useAppStore.getState().removeSession(id);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [endSubscription]);

  const disconnect = useCallback(async () => {
    await dropCurrentSession();
    navigate("/");
  }, [dropCurrentSession, navigate]);

  const reconnect = useCallback(async () => {
    await dropCurrentSession();
    const remembered = credentialsRef.current;
    const serverId = serverRef.current?.id;
    if (remembered && remembered.serverId === serverId) {
      await connect({ username: remembered.username, password: remembered.password });
    } else {
      setView("prompting");
    }
  }, [connect, dropCurrentSession, setView]);

  const tryAgain = useCallback(() => setView("prompting"), [setView]);
  const cancel = useCallback(() => navigate("/"), [navigate]);

  // Fit to window: a changed area asks the host for a matching desktop, 400 ms after the last change.
  const fitMode = preferences.resolution === "fit";
  useEffect(() => {
    const container = containerRef.current;
    if (viewState !== "connected" || !fitMode || !container || typeof ResizeObserver === "undefined") return;
    let first = true;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const observer = new ResizeObserver(() => {
      if (first) {
        first = false;
        return;
      }
      clearTimeout(timer);
      timer = setTimeout(() => {
        const id = sessionIdRef.current;
        if (!id) return;
        const size = fitSize(containerRef.current);
        const latest = remoteSizeRef.current;
        if (size.width !== latest.width || size.height !== latest.height) {
          // The size asked for stays readable on the canvas: until the server follows, nothing else shows it.
          const canvas = canvasRef.current;
          if (canvas) canvas.dataset.askedSize = `${size.width}x${size.height}`;
          invoke("rdp_resize", { id, width: size.width, height: size.height }).catch(ignore);
        }
      }, FIT_DEBOUNCE_MS);
    });
    observer.observe(container);
    return () => {
      observer.disconnect();
      clearTimeout(timer);
    };
  }, [viewState, fitMode]);

  const liveSession = (): string | null => (stateRef.current === "connected" ? sessionIdRef.current : null);

  function releaseHeldInput() {
    const id = liveSession();
    const held = heldRef.current;
    if (id) {
      for (const key of held.keys.values()) inputRef.current.key(id, { ...key, down: false });
      for (const button of held.buttons) inputRef.current.mouse(id, { ...held.point, button, down: false, wheel: 0 });
    }
    held.keys.clear();
    held.buttons.clear();
  }

  const onKey = (event: KeyboardEvent<HTMLCanvasElement>, down: boolean) => {
    const id = liveSession();
    if (!id) return;
    event.preventDefault();
    const record: KeyEventRecord = { scan_code: scanCodeForKey(event.code), down, extended: isExtendedKey(event.code) };
    if (record.scan_code !== 0) {
      if (down) heldRef.current.keys.set(event.code, record);
      else heldRef.current.keys.delete(event.code);
    }
    inputRef.current.key(id, record);
  };

  const sendMouse = (clientX: number, clientY: number, button: number, down: boolean, wheel: number) => {
    const id = liveSession();
    const canvas = canvasRef.current;
    if (!id || !canvas) return;
    const point = remotePoint(clientX, clientY, canvas.getBoundingClientRect(), remoteSizeRef.current);
    if (!point) return;
    const held = heldRef.current;
    held.point = point;
    if (button !== 0) {
      if (down) held.buttons.add(button);
      else held.buttons.delete(button);
    }
    inputRef.current.mouse(id, { x: point.x, y: point.y, button, down, wheel });
  };

  const canvasHandlers = {
    onKeyDown: (event: KeyboardEvent<HTMLCanvasElement>) => onKey(event, true),
    onKeyUp: (event: KeyboardEvent<HTMLCanvasElement>) => onKey(event, false),
    onMouseMove: (event: MouseEvent<HTMLCanvasElement>) => sendMouse(event.clientX, event.clientY, 0, false, 0),
    onMouseDown: (event: MouseEvent<HTMLCanvasElement>) => {
      event.currentTarget.focus();
      sendMouse(event.clientX, event.clientY, domButtonToRdp(event.button), true, 0);
    },
    onMouseUp: (event: MouseEvent<HTMLCanvasElement>) => sendMouse(event.clientX, event.clientY, domButtonToRdp(event.button), false, 0),
    onPointerDown: (event: PointerEvent<HTMLCanvasElement>) => {
      // A button released outside the canvas still reaches it, so the remote never keeps it held.
      if (liveSession()) event.currentTarget.setPointerCapture?.(event.pointerId);
    },
    onWheel: (event: WheelEvent<HTMLCanvasElement>) => sendMouse(event.clientX, event.clientY, 0, false, wheelSteps(event.deltaY)),
    onContextMenu: (event: MouseEvent<HTMLCanvasElement>) => event.preventDefault(),
    onBlur: () => releaseHeldInput(),
  };

  // A canvas that mounts takes the current remote size; later changes are applied as they arrive.
  const setCanvas = useCallback((canvas: HTMLCanvasElement | null) => {
    canvasRef.current = canvas;
    if (canvas) {
      canvas.width = remoteSizeRef.current.width;
      canvas.height = remoteSizeRef.current.height;
    }
  }, []);

  // Once connected the keyboard goes to the remote desktop without a click first.
  useEffect(() => {
    if (viewState === "connected") canvasRef.current?.focus({ preventScroll: true });
  }, [viewState]);

  return {
    viewState,
    errorText,
    remoteSize,
    port: server ? rdpPortOf(server) : 3389,
    containerRef,
    setCanvas,
    canvasHandlers,
    connect,
    disconnect,
    reconnect,
    tryAgain,
    cancel,
  };
}
