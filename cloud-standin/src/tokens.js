// Access tokens: HS256 JWTs signed with the given key, or a key made fresh for each run.
import { randomBytes } from 'node:crypto';
import { SignJWT, jwtVerify } from 'jose';

export function createTokenIssuer({ issuer, lifetimeSeconds, key = null }) {
  key ??= randomBytes(32);

  async function issue({ userId, email, sessionId }) {
    const issuedAt = Math.floor(Date.now() / 1000);
    const expiresAt = issuedAt + lifetimeSeconds;
    const token = await new SignJWT({
      email,
      role: 'authenticated',
      session_id: sessionId,
      aal: 'aal1',
      is_anonymous: false,
      app_metadata: { provider: 'email', providers: ['email'] },
    })
      .setProtectedHeader({ alg: 'HS256', typ: 'JWT' })
      .setIssuer(issuer)
      .setAudience('authenticated')
      .setSubject(userId)
      .setIssuedAt(issuedAt)
      .setExpirationTime(expiresAt)
      .sign(key);
    return { token, expiresAt, expiresIn: lifetimeSeconds };
  }

  // Returns the verified claims, or throws when the token is forged, malformed or expired.
  async function verify(token) {
    const { payload } = await jwtVerify(token, key, {
      algorithms: ['HS256'],
      issuer,
      audience: 'authenticated',
    });
    if (typeof payload.sub !== 'string' || payload.role !== 'authenticated') {
      throw new Error('token carries no user');
    }
    return payload;
  }

  return { issue, verify };
}
