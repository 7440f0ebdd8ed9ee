// Table and procedure requests in the dialect of the REST gateway: select,
// insert and upsert, delete, and calls of the project's functions.
import { HttpError, readJsonBody, sendEmpty, sendJson, sendRawJson } from './http-util.js';
import { quoteIdent, runAs } from './db.js';
import {
  conflictColumns,
  insertColumns,
  parseCount,
  parseFilters,
  parseOrder,
  parseSelect,
} from './rest-query.js';

const SINGLE_OBJECT = 'application/vnd.pgrst.object+json';

// Status codes the gateway gives to database errors.
function statusForDatabaseError(code, authenticated) {
  if (code === '42501') return authenticated ? 403 : 401;
  if (code === '23505' || code === '23503') return 409;
  if (code === '42883' || code === '42P01') return 404;
  if (code?.startsWith('22') || code?.startsWith('23') || code === '42703') return 400;
  return 500;
}

function preferences(req) {
  const set = new Set();
  for (const part of String(req.headers.prefer ?? '').split(',')) {
    if (part.trim()) set.add(part.trim());
  }
  return set;
}

function checkSchema(req) {
  const profile = req.headers['accept-profile'] ?? req.headers['content-profile'];
  if (profile !== undefined && profile !== 'public') {
    throw new HttpError(406, {
      code: 'PGRST106',
      details: null,
      hint: null,
      message: 'The schema must be one of the following: public',
    });
  }
}

export function createRestRoutes({ pool, catalog }) {
  function tableFor(name) {
    const table = catalog.tables.get(name);
    if (!table) {
      throw new HttpError(404, {
        code: 'PGRST205',
        details: null,
        hint: null,
        message: `Could not find the table 'public.${name}' in the schema cache`,
      });
    }
    return table;
  }

  async function select(req, res, table, url, claims) {
    const params = [];
    const sql = `select coalesce(json_agg(_r), '[]'::json)::text as body from (
        select ${parseSelect(table, url.searchParams.get('select'))}
          from public.${quoteIdent(table.name)} _t
          ${parseFilters(table, url.searchParams, params)}
          ${parseOrder(table, url.searchParams.get('order'))}
          ${parseCount('limit', url.searchParams.get('limit'))}
          ${parseCount('offset', url.searchParams.get('offset'))}
      ) _r`;
    const body = await runAs(pool, claims, async (client) => (await client.query(sql, params)).rows[0].body);
    if (String(req.headers.accept ?? '').startsWith(SINGLE_OBJECT)) {
      const rows = JSON.parse(body);
      if (rows.length !== 1) {
        throw new HttpError(406, {
          code: 'PGRST116',
          details: `The result contains ${rows.length} rows`,
          hint: null,
          message: 'Cannot coerce the result to a single JSON object',
        });
      }
      return sendJson(res, 200, rows[0]);
    }
    return sendRawJson(res, 200, body);
  }

  async function insert(req, res, table, url, claims) {
    const body = await readJsonBody(req);
    const rows = Array.isArray(body) ? body : [body];
    if (rows.some((row) => row === null || typeof row !== 'object' || Array.isArray(row))) {
      throw new HttpError(400, { code: 'PGRST102', details: null, hint: null, message: 'All object keys must match' });
    }
    const prefer = preferences(req);
    const columns = insertColumns(table, rows, url.searchParams.get('columns'));
    const list = columns.map(quoteIdent).join(', ');
    let conflict = '';
    if (prefer.has('resolution=merge-duplicates') || prefer.has('resolution=ignore-duplicates')) {
      const keys = conflictColumns(table, url.searchParams.get('on_conflict'));
      // Only the columns the request carries are overwritten; the others keep their stored values.
      const updates = columns.filter((c) => !keys.includes(c)).map((c) => `${quoteIdent(c)} = excluded.${quoteIdent(c)}`);
      const action =
        prefer.has('resolution=ignore-duplicates') || updates.length === 0 ? 'do nothing' : `do update set ${updates.join(', ')}`;
      conflict = `on conflict (${keys.map(quoteIdent).join(', ')}) ${action}`;
    }
    const representation = prefer.has('return=representation');
    const sql = `with _changed as (
        insert into public.${quoteIdent(table.name)} (${list})
        select ${list} from json_populate_recordset(null::public.${quoteIdent(table.name)}, $1::json)
        ${conflict}
        returning *
      ) select coalesce(json_agg(_changed), '[]'::json)::text as body from _changed`;
    const result = await runAs(pool, claims, async (client) => (await client.query(sql, [JSON.stringify(rows)])).rows[0].body);
    return representation ? sendRawJson(res, 201, result) : sendEmpty(res, 201);
  }

  async function remove(req, res, table, url, claims) {
    const params = [];
    const sql = `with _changed as (
        delete from public.${quoteIdent(table.name)} _t
        ${parseFilters(table, url.searchParams, params)}
        returning _t.*
      ) select coalesce(json_agg(_changed), '[]'::json)::text as body from _changed`;
    const result = await runAs(pool, claims, async (client) => (await client.query(sql, params)).rows[0].body);
    return preferences(req).has('return=representation') ? sendRawJson(res, 200, result) : sendEmpty(res, 204);
  }

  async function call(req, res, name, claims) {
    const fn = catalog.functions.get(name);
    if (!fn) {
      throw new HttpError(404, {
        code: 'PGRST202',
        details: null,
        hint: null,
        message: `Could not find the function public.${name} in the schema cache`,
      });
    }
    const body = (await readJsonBody(req)) ?? {};
    const given = Object.keys(body);
    const params = [];
    const args = [];
    for (const key of given) {
      const arg = fn.args.find((a) => a.name === key);
      if (!arg) {
        throw new HttpError(404, {
          code: 'PGRST202',
          details: null,
          hint: null,
          message: `Could not find the function public.${name}(${given.join(', ')}) in the schema cache`,
        });
      }
      params.push(typeof body[key] === 'object' && body[key] !== null ? JSON.stringify(body[key]) : body[key]);
      args.push(`${quoteIdent(key)} := $${params.length}::${arg.type}`);
    }
    const invocation = `public.${quoteIdent(fn.name)}(${args.join(', ')})`;
    if (fn.returnsVoid) {
      await runAs(pool, claims, (client) => client.query(`select ${invocation}`, params));
      return sendEmpty(res, 204);
    }
    const result = await runAs(pool, claims, async (client) =>
      (await client.query(`select to_json(${invocation})::text as body`, params)).rows[0].body,
    );
    return sendRawJson(res, 200, result ?? 'null');
  }

  return async function handleRest(req, res, path, url, claims) {
    try {
      checkSchema(req);
      const rpc = /^\/rpc\/([A-Za-z0-9_]+)$/.exec(path);
      if (rpc) {
        if (req.method !== 'POST') throw new HttpError(405, { message: 'Method not allowed' });
        return await call(req, res, rpc[1], claims);
      }
      const tableMatch = /^\/([A-Za-z0-9_]+)$/.exec(path);
      if (!tableMatch) throw new HttpError(404, { code: 'PGRST125', details: null, hint: null, message: 'Invalid path specified in request URL' });
      const table = tableFor(tableMatch[1]);
      if (req.method === 'GET') return await select(req, res, table, url, claims);
      if (req.method === 'POST') return await insert(req, res, table, url, claims);
      if (req.method === 'DELETE') return await remove(req, res, table, url, claims);
      throw new HttpError(405, { message: 'Method not allowed' });
    } catch (error) {
      if (error instanceof HttpError) return sendJson(res, error.status, error.body);
      if (typeof error?.code === 'string' && error.severity) {
        return sendJson(res, statusForDatabaseError(error.code, claims !== null), {
          code: error.code,
          details: error.detail ?? null,
          hint: error.hint ?? null,
          message: error.message,
        });
      }
      throw error;
    }
  };
}
