// The account service: sign-up, password sign-in, token refresh, sign-out and
// the current user, answering as the client library expects.
import { createHash, randomBytes, randomUUID } from 'node:crypto';
import { HttpError, bearerToken, readJsonBody, sendEmpty, sendJson } from './http-util.js';
import { hashPassword, verifyPassword } from './passwords.js';

const API_VERSION = { 'X-Supabase-Api-Version': '2024-01-01' };
const MIN_PASSWORD_LENGTH = 6;
const EMAIL_PATTERN = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

function authError(status, code, message) {
  return new HttpError(status, { code, message });
}

function hashRefreshToken(token) {
  return createHash('sha256').update(token).digest('hex');
}

function userJson(row) {
  const created = row.created_at.toISOString();
  const updated = row.updated_at.toISOString();
  const lastSignIn = row.last_sign_in_at ? row.last_sign_in_at.toISOString() : null;
  return {
    id: row.id,
    aud: 'authenticated',
    role: 'authenticated',
    email: row.email,
    email_confirmed_at: created,
    phone: '',
    confirmed_at: created,
    last_sign_in_at: lastSignIn,
    app_metadata: { provider: 'email', providers: ['email'] },
    user_metadata: row.raw_user_meta_data ?? {},
    identities: [
      {
        identity_id: row.id,
        id: row.id,
        user_id: row.id,
        identity_data: { email: row.email, email_verified: false, phone_verified: false, sub: row.id },
        provider: 'email',
        last_sign_in_at: lastSignIn,
        created_at: created,
        updated_at: updated,
        email: row.email,
      },
    ],
    created_at: created,
    updated_at: updated,
    is_anonymous: false,
  };
}

export function createAuthRoutes({ pool, tokens }) {
  async function startSession(user, sessionId = randomUUID()) {
    const refreshToken = randomBytes(24).toString('base64url');
    await pool.query('insert into auth.sessions (id, user_id) values ($1, $2) on conflict do nothing', [
      sessionId,
      user.id,
    ]);
    await pool.query('insert into auth.refresh_tokens (token, session_id, user_id) values ($1, $2, $3)', [
      hashRefreshToken(refreshToken),
      sessionId,
      user.id,
    ]);
    const access = await tokens.issue({ userId: user.id, email: user.email, sessionId });
    return {
      access_token: access.token,
      token_type: 'bearer',
      expires_in: access.expiresIn,
      expires_at: access.expiresAt,
      refresh_token: refreshToken,
      user: userJson(user),
    };
  }

  function credentialsFrom(body) {
    const email = typeof body?.email === 'string' ? body.email.trim().toLowerCase() : '';
    const password = typeof body?.password === 'string' ? body.password : '';
    return { email, password };
  }

  async function signUp(req) {
    const body = await readJsonBody(req);
    const { email, password } = credentialsFrom(body);
    if (!EMAIL_PATTERN.test(email)) {
      throw authError(400, 'validation_failed', 'Unable to validate email address: invalid format');
    }
    if (password.length < MIN_PASSWORD_LENGTH) {
      throw new HttpError(422, {
        code: 'weak_password',
        message: `Password should be at least ${MIN_PASSWORD_LENGTH} characters.`,
        weak_password: { reasons: ['length'] },
      });
    }
    const metadata = body?.data && typeof body.data === 'object' ? body.data : {};
    const inserted = await pool.query(
      `insert into auth.users (id, email, encrypted_password, raw_user_meta_data, last_sign_in_at)
       values ($1, $2, $3, $4, now())
       on conflict (email) do nothing
       returning *`,
      [randomUUID(), email, await hashPassword(password), metadata],
    );
    if (inserted.rowCount === 0) {
      throw authError(422, 'user_already_exists', 'User already registered');
    }
    return startSession(inserted.rows[0]);
  }

  async function passwordGrant(req) {
    const { email, password } = credentialsFrom(await readJsonBody(req));
    const found = await pool.query('select * from auth.users where email = $1', [email]);
    const user = found.rows[0];
    // One answer for an unknown account and a wrong password alike.
    if (!user || !password || !(await verifyPassword(password, user.encrypted_password))) {
      throw authError(400, 'invalid_credentials', 'Invalid login credentials');
    }
    const updated = await pool.query('update auth.users set last_sign_in_at = now() where id = $1 returning *', [
      user.id,
    ]);
    return startSession(updated.rows[0]);
  }

  async function refreshGrant(req) {
    const body = await readJsonBody(req);
    const token = typeof body?.refresh_token === 'string' ? body.refresh_token : '';
    // Each refresh token works once; using it hands out its successor.
    const used = await pool.query(
      `update auth.refresh_tokens set revoked = true
        where token = $1 and not revoked
        returning session_id, user_id`,
      [hashRefreshToken(token)],
    );
    if (used.rowCount === 0) {
      throw authError(400, 'refresh_token_not_found', 'Invalid Refresh Token: Refresh Token Not Found');
    }
    const { session_id: sessionId, user_id: userId } = used.rows[0];
    const found = await pool.query('select * from auth.users where id = $1', [userId]);
    if (found.rowCount === 0) {
      throw authError(400, 'refresh_token_not_found', 'Invalid Refresh Token: Refresh Token Not Found');
    }
    return startSession(found.rows[0], sessionId);
  }

  async function requireUser(req) {
    const token = bearerToken(req);
    let claims;
    try {
      claims = await tokens.verify(token ?? '');
    } catch {
      throw authError(403, 'bad_jwt', 'invalid JWT: unable to parse or verify signature, token is invalid');
    }
    return claims;
  }

  async function logout(req, url) {
    const claims = await requireUser(req);
    const scope = url.searchParams.get('scope') ?? 'global';
    if (scope === 'local') {
      await pool.query('delete from auth.sessions where id = $1', [claims.session_id]);
    } else if (scope === 'others') {
      await pool.query('delete from auth.sessions where user_id = $1 and id <> $2', [claims.sub, claims.session_id]);
    } else {
      await pool.query('delete from auth.sessions where user_id = $1', [claims.sub]);
    }
  }

  async function currentUser(req) {
    const claims = await requireUser(req);
    const found = await pool.query('select * from auth.users where id = $1', [claims.sub]);
    if (found.rowCount === 0) {
      throw authError(403, 'user_not_found', 'User from sub claim in JWT does not exist');
    }
    return userJson(found.rows[0]);
  }

  return async function handleAuth(req, res, path, url) {
    try {
      if (req.method === 'POST' && path === '/signup') {
        return sendJson(res, 200, await signUp(req), API_VERSION);
      }
      if (req.method === 'POST' && path === '/token') {
        const grant = url.searchParams.get('grant_type');
        if (grant === 'password') return sendJson(res, 200, await passwordGrant(req), API_VERSION);
        if (grant === 'refresh_token') return sendJson(res, 200, await refreshGrant(req), API_VERSION);
        throw authError(400, 'validation_failed', 'unsupported_grant_type');
      }
      if (req.method === 'POST' && path === '/logout') {
        await logout(req, url);
        return sendEmpty(res, 204, API_VERSION);
      }
      if (req.method === 'GET' && path === '/user') {
        return sendJson(res, 200, await currentUser(req), API_VERSION);
      }
      throw authError(404, 'not_found', 'Not found');
    } catch (error) {
      if (error instanceof HttpError) return sendJson(res, error.status, error.body, API_VERSION);
      throw error;
    }
  };
}
