// What the project exposes: the tables of the public schema with their
// columns and primary keys, and its callable functions. Requests may name only
// these, so no identifier from a request reaches SQL unchecked.

export async function loadCatalog(pool) {
  const columns = await pool.query(`
    select c.table_name, c.column_name, c.udt_name
      from information_schema.columns c
      join information_schema.tables t
        on t.table_schema = c.table_schema and t.table_name = c.table_name
     where c.table_schema = 'public' and t.table_type = 'BASE TABLE'
     order by c.table_name, c.ordinal_position`);
  const keys = await pool.query(`
    select tc.table_name, kcu.column_name
      from information_schema.table_constraints tc
      join information_schema.key_column_usage kcu
        on kcu.constraint_name = tc.constraint_name and kcu.table_schema = tc.table_schema
     where tc.table_schema = 'public' and tc.constraint_type = 'PRIMARY KEY'
     order by tc.table_name, kcu.ordinal_position`);
  const functions = await pool.query(`
    select p.proname as name,
           coalesce(p.proargnames, '{}') as arg_names,
           array(select format_type(t, null) from unnest(p.proargtypes) as t) as arg_types,
           p.prorettype = 'void'::regtype as returns_void
      from pg_proc p
      join pg_namespace n on n.oid = p.pronamespace
     where n.nspname = 'public' and p.prokind = 'f'`);
  const published = await pool.query(`
    select tablename from pg_publication_tables
     where pubname = 'supabase_realtime' and schemaname = 'public'`);

  const tables = new Map();
  for (const row of columns.rows) {
    if (!tables.has(row.table_name)) {
      tables.set(row.table_name, { name: row.table_name, columns: new Map(), primaryKey: [] });
    }
    tables.get(row.table_name).columns.set(row.column_name, { name: row.column_name, type: row.udt_name });
  }
  for (const row of keys.rows) {
    tables.get(row.table_name)?.primaryKey.push(row.column_name);
  }
  const rpc = new Map();
  for (const row of functions.rows) {
    rpc.set(row.name, {
      name: row.name,
      args: row.arg_names.map((name, i) => ({ name, type: row.arg_types[i] })),
      returnsVoid: row.returns_void,
    });
  }
  return {
    tables,
    functions: rpc,
    publishedTables: new Set(published.rows.map((r) => r.tablename)),
  };
}

// Attaches change capture to every table of the realtime publication.
export async function attachChangeCapture(pool, catalog) {
  for (const table of catalog.publishedTables) {
    await pool.query(
      `create or replace trigger realtime_capture
         after insert or update or delete on public."${table.replaceAll('"', '""')}"
         for each row execute function realtime.capture_change()`,
    );
  }
}
