// Account passwords are kept only as salted scrypt digests.
import { randomBytes, scrypt, timingSafeEqual } from 'node:crypto';
import { promisify } from 'node:util';

const scryptAsync = promisify(scrypt);
const KEY_LENGTH = 32;

export async function hashPassword(password) {
  const salt = randomBytes(16);
  const digest = await scryptAsync(password, salt, KEY_LENGTH);
  return `scrypt$${salt.toString('base64')}$${digest.toString('base64')}`;
}

export async function verifyPassword(password, stored) {
  const [scheme, saltText, digestText] = String(stored).split('$');
  if (scheme !== 'scrypt' || !saltText || !digestText) return false;
  const expected = Buffer.from(digestText, 'base64');
  const actual = await scryptAsync(password, Buffer.from(saltText, 'base64'), expected.length);
  return timingSafeEqual(expected, actual);
}
