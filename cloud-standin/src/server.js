// Loopback stand-in for the cloud database service, for tests only: the
// account service under /auth/v1, the table gateway under /rest/v1 and the
// realtime feed under /realtime/v1/websocket, over a real PostgreSQL.
import { createServer } from 'node:http';
import { renameSync, writeFileSync } from 'node:fs';
import { timingSafeEqual } from 'node:crypto';
import { readConfig } from './config.js';
import { createPool } from './db.js';
import { attachChangeCapture, loadCatalog } from './catalog.js';
import { createTokenIssuer } from './tokens.js';
import { createAuthRoutes } from './auth-routes.js';
import { createRestRoutes } from './rest-routes.js';
import { createRealtime, followChanges } from './realtime.js';
import { HttpError, bearerToken, sendEmpty, sendJson } from './http-util.js';

const config = readConfig();
const pool = createPool();
const catalog = await loadCatalog(pool);
await attachChangeCapture(pool, catalog);

function sameSecret(given, expected) {
  const a = Buffer.from(String(given ?? ''));
  const b = Buffer.from(expected);
  return a.length === b.length && timingSafeEqual(a, b);
}

let tokens;
// No token, or the publishable key itself, acts as the anonymous role.
async function resolveToken(token) {
  if (!token || sameSecret(token, config.publishableKey)) return null;
  try {
    return await tokens.verify(token);
  } catch {
    throw new HttpError(401, { code: 'PGRST301', details: null, hint: null, message: 'JWT expired or invalid' });
  }
}

const auth = { handle: null };
const rest = createRestRoutes({ pool, catalog });
const realtime = createRealtime({ catalog, resolveToken });
const stopFollowing = await followChanges(pool, (change) => realtime.dispatch(change));

const server = createServer(async (req, res) => {
  try {
    if (req.method === 'OPTIONS') return sendEmpty(res, 204);
    const url = new URL(req.url, 'http://localhost');
    if (!sameSecret(req.headers.apikey, config.publishableKey)) {
      return sendJson(res, 401, { message: 'Invalid API key', hint: 'Double check your Supabase `anon` or `service_role` API key.' });
    }
    if (url.pathname.startsWith('/auth/v1/')) {
      return await auth.handle(req, res, url.pathname.slice('/auth/v1'.length), url);
    }
    if (url.pathname.startsWith('/rest/v1/')) {
      let claims;
      try {
        claims = await resolveToken(bearerToken(req));
      } catch (error) {
        return sendJson(res, error.status, error.body);
      }
      return await rest(req, res, url.pathname.slice('/rest/v1'.length), url, claims);
    }
    return sendJson(res, 404, { message: 'no route matched' });
  } catch (error) {
    if (error instanceof HttpError) return sendJson(res, error.status, error.body);
    console.error('request failed:', error);
    if (!res.headersSent) sendJson(res, 500, { message: 'internal error' });
    else res.destroy();
  }
  return undefined;
});

server.on('upgrade', (req, socket, head) => {
  const url = new URL(req.url, 'http://localhost');
  const vsn = url.searchParams.get('vsn') ?? '1.0.0';
  if (
    url.pathname !== '/realtime/v1/websocket' ||
    !sameSecret(url.searchParams.get('apikey'), config.publishableKey) ||
    (vsn !== '1.0.0' && vsn !== '2.0.0')
  ) {
    socket.end('HTTP/1.1 401 Unauthorized\r\nConnection: close\r\n\r\n');
    return;
  }
  realtime.handleUpgrade(req, socket, head, vsn);
});

server.listen(config.port, config.host, () => {
  const { port } = server.address();
  const host = config.host.includes(':') ? `[${config.host}]` : config.host;
  const baseUrl = `http://${host}:${port}`;
  tokens = createTokenIssuer({ issuer: `${baseUrl}/auth/v1`, lifetimeSeconds: config.accessTokenLifetimeSeconds, key: config.tokenKey });
  auth.handle = createAuthRoutes({ pool, tokens });
  if (config.readyFile) {
    writeFileSync(`${config.readyFile}.tmp`, `${baseUrl}\n`);
    renameSync(`${config.readyFile}.tmp`, config.readyFile);
  }
  console.log(`cloud stand-in listening on ${baseUrl}`);
});

async function shutdown() {
  realtime.close();
  server.close();
  server.closeAllConnections();
  stopFollowing();
  await pool.end().catch(() => {});
  process.exit(0);
}
process.on('SIGTERM', shutdown);
process.on('SIGINT', shutdown);
