// The realtime feed: the channel protocol of the websocket endpoint (join,
// leave, heartbeat, token updates) and delivery of committed row changes.
// Inserts and updates go to the channels whose account owns the row; deletions
// go to every channel subscribed to the table, carrying only the row's primary
// key, as the hosted service does for tables under row-level security.
import { WebSocketServer } from 'ws';

const CHANGE_EVENTS = new Set(['*', 'INSERT', 'UPDATE', 'DELETE']);

const isRef = (value) => value === undefined || value === null || typeof value === 'string';

// A message of the channel protocol, or null when it is not one: topic and
// event are text, references text or absent, the payload an object or absent.
function decode(raw) {
  let message;
  try {
    message = JSON.parse(String(raw));
  } catch {
    return null;
  }
  let fields;
  if (Array.isArray(message) && message.length === 5) {
    const [joinRef, ref, topic, event, payload] = message;
    fields = { joinRef, ref, topic, event, payload };
  } else if (typeof message === 'object' && message !== null && !Array.isArray(message)) {
    fields = { joinRef: message.join_ref, ref: message.ref, topic: message.topic, event: message.event, payload: message.payload };
  } else {
    return null;
  }
  const { joinRef, ref, topic, event, payload } = fields;
  if (typeof topic !== 'string' || typeof event !== 'string' || !isRef(joinRef) || !isRef(ref)) return null;
  if (payload !== undefined && payload !== null && (typeof payload !== 'object' || Array.isArray(payload))) return null;
  return { joinRef, ref, topic, event, payload: payload ?? {} };
}

// What can be read of a message that failed to decode, to address the error reply.
function salvage(raw) {
  try {
    const message = JSON.parse(String(raw));
    const [joinRef, ref, topic] = Array.isArray(message) ? message : [message?.join_ref, message?.ref, message?.topic];
    return {
      joinRef: typeof joinRef === 'string' ? joinRef : null,
      ref: typeof ref === 'string' ? ref : null,
      topic: typeof topic === 'string' ? topic : 'phoenix',
    };
  } catch {
    return { joinRef: null, ref: null, topic: 'phoenix' };
  }
}

function encoder(vsn) {
  if (vsn === '1.0.0') {
    return ({ joinRef, ref, topic, event, payload }) =>
      JSON.stringify({ join_ref: joinRef ?? null, ref: ref ?? null, topic, event, payload });
  }
  return ({ joinRef, ref, topic, event, payload }) => JSON.stringify([joinRef ?? null, ref ?? null, topic, event, payload]);
}

export function createRealtime({ catalog, resolveToken }) {
  const wss = new WebSocketServer({ noServer: true, maxPayload: 1024 * 1024 });
  const connections = new Set();
  let nextBindingId = 1;

  function channelClaimsValid(channel) {
    return channel.claims !== null && (typeof channel.claims.exp !== 'number' || channel.claims.exp * 1000 > Date.now());
  }

  function bindingsFrom(config) {
    const requested = Array.isArray(config?.postgres_changes) ? config.postgres_changes : [];
    return requested.map((binding) => {
      const event = String(binding?.event ?? '');
      const schema = String(binding?.schema ?? '');
      const table = binding?.table === undefined ? undefined : String(binding.table);
      if (!CHANGE_EVENTS.has(event.toUpperCase()) && event !== '*') {
        throw new Error(`invalid event "${event}"`);
      }
      if (binding?.filter) {
        throw new Error('row filters are not supported');
      }
      return { id: nextBindingId++, event, schema, table };
    });
  }

  async function handleMessage(connection, message) {
    const { joinRef, ref, topic, event, payload } = message;
    const reply = (status, response) =>
      connection.send({ joinRef, ref, topic, event: 'phx_reply', payload: { status, response } });

    if (topic === 'phoenix' && event === 'heartbeat') return reply('ok', {});

    if (event === 'phx_join') {
      let claims;
      let bindings;
      try {
        claims = await resolveToken(payload?.access_token);
        bindings = bindingsFrom(payload?.config);
      } catch (error) {
        return reply('error', { reason: error.message });
      }
      connection.channels.set(topic, { joinRef, claims, bindings });
      reply('ok', {
        postgres_changes: bindings.map(({ id, event: e, schema, table }) => ({ id, event: e, schema, table })),
      });
      if (bindings.length > 0) {
        connection.send({
          joinRef,
          ref: null,
          topic,
          event: 'system',
          payload: {
            message: 'Subscribed to PostgreSQL',
            status: 'ok',
            extension: 'postgres_changes',
            channel: topic.replace(/^realtime:/, ''),
          },
        });
      }
      return undefined;
    }

    const channel = connection.channels.get(topic);
    if (event === 'phx_leave') {
      connection.channels.delete(topic);
      return reply('ok', {});
    }
    if (event === 'access_token' && channel) {
      try {
        channel.claims = await resolveToken(payload?.access_token);
      } catch (error) {
        connection.channels.delete(topic);
        connection.send({ joinRef, ref: null, topic, event: 'system', payload: { status: 'error', message: error.message, extension: 'system', channel: topic } });
        connection.send({ joinRef, ref: null, topic, event: 'phx_close', payload: {} });
      }
      return undefined;
    }
    if (ref !== null && ref !== undefined) return reply('ok', {});
    return undefined;
  }

  function accept(socket, vsn) {
    const encode = encoder(vsn);
    const connection = {
      channels: new Map(),
      send(message) {
        if (socket.readyState === socket.OPEN) socket.send(encode(message));
      },
    };
    connections.add(connection);
    // Messages of one socket are handled strictly in arrival order. A message
    // that is not one of the protocol's, or whose handling fails, gets an
    // error reply; the socket keeps serving.
    let queue = Promise.resolve();
    socket.on('message', (raw) => {
      queue = queue.then(async () => {
        const message = decode(raw);
        if (!message) {
          connection.send({ ...salvage(raw), event: 'phx_reply', payload: { status: 'error', response: { reason: 'malformed message' } } });
          return;
        }
        try {
          await handleMessage(connection, message);
        } catch (error) {
          console.error('realtime message failed:', error.message);
          connection.send({ ...message, event: 'phx_reply', payload: { status: 'error', response: { reason: 'internal error' } } });
        }
      });
    });
    socket.on('close', () => connections.delete(connection));
    socket.on('error', () => connections.delete(connection));
  }

  function handleUpgrade(req, netSocket, head, vsn) {
    wss.handleUpgrade(req, netSocket, head, (socket) => accept(socket, vsn));
  }

  function dispatch(change) {
    const table = catalog.tables.get(change.table_name);
    const deletion = change.type === 'DELETE';
    const row = change.record ?? change.old_record ?? {};
    const owner = row.user_id;
    if (!table || (!owner && !deletion)) return;
    const data = {
      schema: change.schema_name,
      table: change.table_name,
      commit_timestamp: new Date(change.commit_timestamp).toISOString(),
      type: change.type,
      columns: [...table.columns.values()].map(({ name, type }) => ({ name, type })),
      errors: null,
    };
    if (change.record) data.record = change.record;
    if (change.old_record) {
      data.old_record = deletion
        ? Object.fromEntries(table.primaryKey.map((column) => [column, change.old_record[column]]))
        : change.old_record;
    }

    for (const connection of connections) {
      for (const [topic, channel] of connection.channels) {
        if (!channelClaimsValid(channel) || (!deletion && channel.claims.sub !== owner)) continue;
        const ids = channel.bindings
          .filter(
            (b) =>
              (b.schema === '*' || b.schema === change.schema_name) &&
              (b.table === undefined || b.table === '*' || b.table === change.table_name) &&
              (b.event === '*' || b.event.toUpperCase() === change.type),
          )
          .map((b) => b.id);
        if (ids.length > 0) {
          connection.send({ joinRef: channel.joinRef, ref: null, topic, event: 'postgres_changes', payload: { ids, data } });
        }
      }
    }
  }

  function close() {
    for (const client of wss.clients) client.terminate();
    wss.close();
  }

  return { handleUpgrade, dispatch, close };
}

// Follows the committed changes that the capture trigger announces and hands
// each one, in commit order, to the feed.
export async function followChanges(pool, onChange) {
  const client = await pool.connect();
  let queue = Promise.resolve();
  client.on('notification', (note) => {
    if (note.channel !== 'realtime_changes') return;
    queue = queue
      .then(async () => {
        const taken = await pool.query('delete from realtime.changes where id = $1 returning *', [Number(note.payload)]);
        for (const change of taken.rows) onChange(change);
      })
      .catch((error) => console.error('realtime change delivery failed:', error.message));
  });
  await client.query('listen realtime_changes');
  return () => client.release();
}
