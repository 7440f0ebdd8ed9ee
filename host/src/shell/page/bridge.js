// The page's door to the host: window.__VINTRAL_IPC__ = { invoke, listen }.
// Requests go out as JSON text; each answer comes back as {ok, value} or {ok: false, error}.
// Events arrive in batches through window.__VINTRAL_DELIVER__.
(() => {
  'use strict';
  if (window.__VINTRAL_IPC__) return;
  // Put there by the page extension, in the application's own main frame only.
  const send = window.__VINTRAL_SEND__;
  if (typeof send !== 'function') return;
  const post = (text) => new Promise((resolve) => send(text, resolve));
  const listenersByEvent = new Map();  // event name -> Map(listener id -> handler)
  let nextListenerId = 1;

  const isBytes = (value) => value instanceof ArrayBuffer || ArrayBuffer.isView(value);

  function invoke(cmd, args) {
    let request;
    try {
      request = isBytes(args)
        ? JSON.stringify({ cmd, rawBytes: true })
        : JSON.stringify({ cmd, args: args === undefined ? {} : args });
    } catch (error) {
      return Promise.reject(`Malformed request: ${error && error.message ? error.message : String(error)}`);
    }
    return post(request).then((reply) => {
      const answer = JSON.parse(reply);
      if (answer.ok) return answer.value;
      throw answer.error;
    });
  }

  function forget(event, id) {
    const handlers = listenersByEvent.get(event);
    if (!handlers) return;
    handlers.delete(id);
    if (handlers.size === 0) listenersByEvent.delete(event);
  }

  function listen(event, handler) {
    const id = nextListenerId++;
    // Registered before the host answers, so an event that overtakes the answer is not lost.
    let handlers = listenersByEvent.get(event);
    if (!handlers) listenersByEvent.set(event, (handlers = new Map()));
    handlers.set(id, handler);
    return invoke('plugin:event|listen', { event, handler: id }).then(
      () => () => {
        forget(event, id);
        invoke('plugin:event|unlisten', { event, eventId: id }).catch(() => {});
      },
      (error) => {
        forget(event, id);
        throw error;
      },
    );
  }

  // batch: JSON text of [[event name, payload], ...].
  function deliver(batch) {
    for (const [event, payload] of JSON.parse(batch)) {
      const handlers = listenersByEvent.get(event);
      if (!handlers) continue;
      for (const [id, handler] of handlers) {
        try {
          handler({ event, id, payload });
        } catch (error) {
          console.error(error);
        }
      }
    }
  }

  const fixed = (value) => ({ value, writable: false, configurable: false, enumerable: false });
  Object.defineProperty(window, '__VINTRAL_IPC__', fixed(Object.freeze({ invoke, listen })));
  Object.defineProperty(window, '__VINTRAL_DELIVER__', fixed(deliver));
})();
