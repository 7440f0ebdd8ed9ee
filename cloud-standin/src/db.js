// Database access. Every request runs in its own transaction under the role
// that its credentials grant, with the verified claims visible to SQL, so the
// project's row-level rules decide what it may see and change.
import pg from 'pg';

export function createPool() {
  // Connection settings come from the standard PG* environment variables and the password file.
  const pool = new pg.Pool({ max: 8, application_name: 'cloud-standin' });
  // A connection that breaks while idle is dropped by the pool; it must not end the process.
  pool.on('error', (error) => console.error('idle database connection failed:', error.message));
  return pool;
}

export async function runAs(pool, claims, work) {
  const client = await pool.connect();
  try {
    await client.query('begin');
    await client.query(claims ? 'set local role authenticated' : 'set local role anon');
    await client.query("select set_config('request.jwt.claims', $1, true)", [
      JSON.stringify(claims ?? { role: 'anon' }),
    ]);
    const result = await work(client);
    await client.query('commit');
    return result;
  } catch (error) {
    await client.query('rollback').catch(() => {});
    throw error;
  } finally {
    client.release();
  }
}

export function quoteIdent(name) {
  return `"${String(name).replaceAll('"', '""')}"`;
}
