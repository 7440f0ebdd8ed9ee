import { readFileSync } from 'node:fs';

// Settings of one stand-in run, all from the environment so that nothing
// secret appears on a command line.
export function readConfig(env = process.env) {
  const publishableKey = env.CLOUD_PUBLISHABLE_KEY ?? '';
  if (publishableKey.length < 16) {
    throw new Error('CLOUD_PUBLISHABLE_KEY must be set (at least 16 characters)');
  }
  const host = env.CLOUD_LISTEN_HOST ?? '127.0.0.1';
  if (!isLoopback(host)) {
    throw new Error(`CLOUD_LISTEN_HOST must be a loopback address, got ${host}`);
  }
  return {
    publishableKey,
    host,
    port: Number(env.CLOUD_PORT ?? 0),
    readyFile: env.CLOUD_READY_FILE ?? '',
    accessTokenLifetimeSeconds: Number(env.CLOUD_TOKEN_LIFETIME ?? 3600),
    tokenKey: readTokenKey(env.CLOUD_TOKEN_KEY_FILE ?? ''),
  };
}

function isLoopback(host) {
  return host === '::1' || /^127\.\d{1,3}\.\d{1,3}\.\d{1,3}$/.test(host);
}

// A kept signing key lets sessions issued before a restart stay valid (the local cloud keeps its
// data across runs); without a file every run signs with a fresh key.
function readTokenKey(file) {
  if (!file) return null;
  const key = Buffer.from(readFileSync(file, 'utf8').trim(), 'base64');
  if (key.length < 32) throw new Error('CLOUD_TOKEN_KEY_FILE must hold at least 32 bytes in base64');
  return key;
}
