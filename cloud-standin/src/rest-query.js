// Turns the query string of a table request into SQL fragments. Only the
// table's own columns may be named; every value travels as a bound parameter.
import { HttpError } from './http-util.js';
import { quoteIdent } from './db.js';

const RESERVED = new Set(['select', 'order', 'limit', 'offset', 'on_conflict', 'columns']);
const OPERATORS = { eq: '=', neq: '<>' };

function parseError(message, details = null) {
  return new HttpError(400, { code: 'PGRST100', details, hint: null, message });
}

export function unknownColumn(table, column) {
  return new HttpError(400, {
    code: '42703',
    details: null,
    hint: null,
    message: `column ${table.name}.${column} does not exist`,
  });
}

function requireColumn(table, column) {
  if (!table.columns.has(column)) throw unknownColumn(table, column);
  return quoteIdent(column);
}

export function parseSelect(table, text) {
  const items = (text ?? '*').split(',').map((item) => item.trim());
  if (items.some((item) => item === '')) throw parseError('"failed to parse select parameter"', text);
  if (items.includes('*')) return '_t.*';
  return items.map((column) => `_t.${requireColumn(table, column)}`).join(', ');
}

// Filters are the parameters that are not reserved words: column=operator.value
export function parseFilters(table, searchParams, params) {
  const clauses = [];
  for (const [column, expression] of searchParams) {
    if (RESERVED.has(column)) continue;
    const dot = expression.indexOf('.');
    const operator = dot > 0 ? expression.slice(0, dot) : '';
    if (!(operator in OPERATORS)) {
      throw parseError(`"failed to parse filter (${expression})"`, `unexpected operator "${operator}"`);
    }
    params.push(expression.slice(dot + 1));
    clauses.push(`_t.${requireColumn(table, column)} ${OPERATORS[operator]} $${params.length}`);
  }
  return clauses.length ? `where ${clauses.join(' and ')}` : '';
}

export function parseOrder(table, text) {
  if (!text) return '';
  const terms = text.split(',').map((term) => {
    const [column, ...modifiers] = term.trim().split('.');
    let sql = `_t.${requireColumn(table, column)}`;
    for (const modifier of modifiers) {
      if (modifier === 'asc' || modifier === 'desc') sql += ` ${modifier}`;
      else if (modifier === 'nullsfirst') sql += ' nulls first';
      else if (modifier === 'nullslast') sql += ' nulls last';
      else throw parseError(`"failed to parse order (${text})"`, `unexpected "${modifier}"`);
    }
    return sql;
  });
  return `order by ${terms.join(', ')}`;
}

export function parseCount(name, text) {
  if (text === null || text === undefined) return '';
  if (!/^\d+$/.test(text)) throw parseError(`"failed to parse ${name} parameter (${text})"`);
  return `${name} ${Number(text)}`;
}

// Column list of an insert: the `columns` parameter when given, else every key of the rows.
export function insertColumns(table, rows, columnsParam) {
  const names = columnsParam
    ? columnsParam.split(',').map((name) => name.trim().replace(/^"(.*)"$/, '$1'))
    : [...new Set(rows.flatMap((row) => Object.keys(row)))];
  for (const name of names) {
    if (!table.columns.has(name)) {
      throw new HttpError(400, {
        code: 'PGRST204',
        details: null,
        hint: null,
        message: `Could not find the '${name}' column of '${table.name}' in the schema cache`,
      });
    }
  }
  return names;
}

export function conflictColumns(table, onConflict) {
  const names = onConflict ? onConflict.split(',').map((name) => name.trim()) : table.primaryKey;
  names.forEach((name) => requireColumn(table, name));
  return names;
}
