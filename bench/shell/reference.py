#!/usr/bin/python3
"""Reference for the shell benchmark: a bare WebKitGTK view (Python, PyGObject) with no bridge of
its own. It loads the same built front end from a plain custom scheme, answers script messages
with the engine's reply channel directly, and pushes each event with one script call.
Prints one JSON line of figures on stdout, then exits."""
import json
import mimetypes
import os
import sys
import time

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("WebKit2", "4.1")
from gi.repository import Gio, GLib, Gtk, WebKit2  # noqa: E402

START = float(sys.argv[2])
DIST = sys.argv[1]
figures = {}

PAGE_SCRIPT = r"""
(async () => {
  const post = (m) => window.webkit.messageHandlers.ref.postMessage(JSON.stringify(m));
  const nav = performance.getEntriesByType('navigation')[0];
  await post({ phase: 'loaded', pageScriptAt: performance.timeOrigin + nav.domInteractive });
  await new Promise((r) => setTimeout(r, 1500));
  for (let i = 0; i < 200; i++) await post({ phase: 'ping' });
  const trips = [];
  for (let run = 0; run < 40; run++) {
    const s = performance.now();
    for (let i = 0; i < 100; i++) await post({ phase: 'ping' });
    trips.push((performance.now() - s) / 100);
  }
  trips.sort((a, b) => a - b);
  let received = 0; let done;
  const all = new Promise((r) => (done = r));
  window.__refEvent = () => { if (++received === 20000) done(performance.now()); };
  const start = performance.now();
  await post({ phase: 'events', count: 20000 });
  const end = await all;
  await post({ phase: 'done', roundTripMedianMs: trips[20], roundTripP95Ms: trips[38], eventsPerSecond: Math.round(20000 / ((end - start) / 1000)) });
})();
"""


def serve(request):
    path = request.get_path().lstrip("/") or "index.html"
    file = os.path.join(DIST, path)
    if not os.path.isfile(file):
        file = os.path.join(DIST, "index.html")
    data = open(file, "rb").read()
    stream = Gio.MemoryInputStream.new_from_bytes(GLib.Bytes.new(data))
    request.finish(stream, len(data), mimetypes.guess_type(file)[0] or "application/octet-stream")


def on_message(manager, value, reply):
    message = json.loads(value.to_string())
    phase = message["phase"]
    if phase == "loaded":
        figures["firstScriptMs"] = message["pageScriptAt"] - START
        figures["pid"] = os.getpid()
        print(json.dumps({"phase": "loaded", "pid": os.getpid()}), flush=True)
    elif phase == "events":
        for _ in range(message["count"]):
            view.evaluate_javascript("window.__refEvent()", -1, None, None, None, None, None)
    elif phase == "done":
        figures.update(message)
        print(json.dumps({"phase": "done", **figures}), flush=True)
        GLib.timeout_add(100, Gtk.main_quit)
    reply.return_value(value)
    return True


context = WebKit2.WebContext.new_ephemeral()
context.register_uri_scheme("ref", serve)
context.get_security_manager().register_uri_scheme_as_secure("ref")
context.get_security_manager().register_uri_scheme_as_cors_enabled("ref")
manager = WebKit2.UserContentManager()
manager.connect("script-message-with-reply-received::ref", on_message)
manager.register_script_message_handler_with_reply("ref", None)
manager.add_script(WebKit2.UserScript.new(PAGE_SCRIPT, WebKit2.UserContentInjectedFrames.TOP_FRAME,
                                          WebKit2.UserScriptInjectionTime.END, None, None))
settings = WebKit2.Settings()
settings.set_hardware_acceleration_policy(WebKit2.HardwareAccelerationPolicy.NEVER)
view = WebKit2.WebView(web_context=context, user_content_manager=manager, settings=settings)
window = Gtk.Window()
window.set_default_size(1100, 680)
window.add(view)
view.load_uri("ref://localhost/index.html")
window.show_all()
GLib.timeout_add_seconds(600, Gtk.main_quit)
Gtk.main()
