// The page's alert and confirm become native dialogs; confirm answers through a promise.
(() => {
  'use strict';
  const ipc = window.__VINTRAL_IPC__;
  const text = (message) => (message === undefined ? '' : String(message));
  window.alert = (message) => {
    ipc.invoke('plugin:dialog|message', { message: text(message), kind: 'info' }).catch(() => {});
  };
  window.confirm = (message) =>
    ipc.invoke('plugin:dialog|message', { message: text(message), kind: 'info', buttons: 'OkCancel' });
})();
