// Drag regions: a primary-button press on an element marked data-drag-region="true" (or with the
// class titlebar-drag) moves the window; a double-click toggles maximise. Only presses on the
// marked element itself count, never on its children.
(() => {
  'use strict';
  const ipc = window.__VINTRAL_IPC__;
  const isDragRegion = (element) =>
    element instanceof Element &&
    (element.getAttribute('data-drag-region') === 'true' || element.classList.contains('titlebar-drag'));
  document.addEventListener('mousedown', (event) => {
    if (event.button !== 0 || !isDragRegion(event.target)) return;
    event.preventDefault();
    const command = event.detail === 2 ? 'plugin:window|toggle_maximize' : 'plugin:window|start_dragging';
    ipc.invoke(command, { label: 'main' }).catch(() => {});
  });
})();
