// Prints every table of a Jet database (system tables included) as one JSON document on
// standard output, read by mdb-reader:
//   {"tables": [{"name": ..., "system": bool, "error": null | text, "rowCount": n,
//     "columns": [{"name": ..., "type": ..., "size": n}, ...], "rows": [[text | null, ...], ...]}]}
// Every value is turned into text here so that the caller compares exact strings:
//   numbers in their shortest exact form (singles rounded back to single precision first),
//   dates as "YYYY-MM-DD HH:MM:SS" rounded to the second (UTC fields, which is how mdb-reader
//   hands them out), booleans as "1"/"0", binary data as upper-case hex, currency as mdb-reader
//   gives it (four decimals), everything else as it comes.
// "rowCount" is the table's own row count, also when --max-rows holds back rows.
// Usage: node dump.mjs FILE.mdb [--table NAME]... [--max-rows N]
//   --table NAME  only these tables (repeatable); --max-rows N  at most N rows per table
// Exit 1 with a message on standard error if the file cannot be read, 2 on bad usage.
import { readFileSync } from "node:fs";
import MDBReader from "mdb-reader";

function pad(n, width = 2) {
  return String(n).padStart(width, "0");
}

function singleText(v) {
  // Shortest decimal that reads back as the same single-precision value.
  if (!Number.isFinite(v)) return String(v);
  for (let p = 1; p <= 9; p++) {
    const s = v.toPrecision(p);
    if (Math.fround(Number(s)) === v) return String(Number(s));
  }
  return String(v);
}

function valueText(type, v) {
  if (v === null || v === undefined) return null;
  if (v instanceof Date) {
    // Stored times carry fractions of a second; Access shows them rounded to the second.
    v = new Date(Math.round(v.getTime() / 1000) * 1000);
    return `${pad(v.getUTCFullYear(), 4)}-${pad(v.getUTCMonth() + 1)}-${pad(v.getUTCDate())} ` +
      `${pad(v.getUTCHours())}:${pad(v.getUTCMinutes())}:${pad(v.getUTCSeconds())}`;
  }
  if (typeof v === "boolean") return v ? "1" : "0";
  if (Buffer.isBuffer(v)) return v.toString("hex").toUpperCase();
  if (typeof v === "number") return type === "float" ? singleText(v) : String(v);
  if (typeof v === "bigint") return v.toString();
  if (typeof v === "string") return v;
  return JSON.stringify(v);
}

const args = process.argv.slice(2);
let path = args.shift();
const only = new Set();
let maxRows = Infinity;
while (args.length > 0) {
  const option = args.shift();
  const value = args.shift();
  if (option === "--table" && value !== undefined) only.add(value);
  else if (option === "--max-rows" && /^[0-9]+$/.test(value ?? "")) maxRows = Number(value);
  else path = undefined;
}
if (!path) {
  process.stderr.write("usage: node dump.mjs FILE.mdb [--table NAME]... [--max-rows N]\n");
  process.exit(2);
}

let reader;
let systemNames;
let allNames;
try {
  reader = new MDBReader(readFileSync(path));
  allNames = reader.getTableNames({ normalTables: true, systemTables: true, linkedTables: false });
  systemNames = new Set(reader.getTableNames({ normalTables: false, systemTables: true, linkedTables: false }));
} catch (e) {
  process.stderr.write(`${path}: ${e && e.message ? e.message : e}\n`);
  process.exit(1);
}

const tables = [];
for (const name of allNames) {
  if (only.size > 0 && !only.has(name)) continue;
  const entry = { name, system: systemNames.has(name), error: null, rowCount: 0, columns: [], rows: [] };
  try {
    const table = reader.getTable(name);
    entry.rowCount = table.rowCount;
    const columns = table.getColumns();
    entry.columns = columns.map((c) => ({ name: c.name, type: c.type, size: c.size }));
    const rowLimit = Math.min(maxRows, table.rowCount);
    for (const row of table.getData({ rowLimit })) {
      entry.rows.push(columns.map((c) => valueText(c.type, row[c.name])));
    }
  } catch (e) {
    entry.error = String(e && e.message ? e.message : e);
  }
  tables.push(entry);
}
process.stdout.write(JSON.stringify({ tables }) + "\n");
