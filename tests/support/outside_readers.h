// Outside readers: checks a .mdb file with Jet readers that are not ours, mdbtools (the
// mdb-ver, mdb-tables, mdb-schema and mdb-export programs) and mdb-reader (a node library, run
// through tests/outside/dump.mjs), and hands back what they saw as plain values for tests to
// compare: table names, columns, indexes, and rows of text values with Null kept apart.
//
// Everything here is a free function that runs a program and parses its output; nothing is
// kept between calls. The programs run without a shell (arguments are passed as they are) in
// the C locale. A reader that fails (exit status not 0, or output it cannot parse) throws
// OutsideReaderError naming the program, the file and what the program printed.
//
// Tests call PYLORAK_NEED(MissingOutsideReaders()) (support/prerequisites.h) first: it skips
// when the readers they need are missing, and fails in CI.
//
// How values come out, so that both readers can be compared with exact strings:
//   - Null is std::nullopt; an empty text is "".
//   - dates and times: "YYYY-MM-DD HH:MM:SS" (mdb-reader: rounded to the second, as Access
//     shows them; mdb-export sometimes rounds down instead);
//   - booleans "1" / "0"; binary data as upper-case hex; currency with four decimals ("3.5000");
//   - whole numbers in plain decimal; floating-point numbers: mdb-reader gives the shortest exact
//     decimal (singles read back at single precision), mdb-export rounds in its own way, so
//     compare those as numbers.
// The two readers agree on every user table of the Access-made fixtures for text, memo, byte,
// integer, long, boolean, date, currency and binary columns.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace pylorak::outside {

class OutsideReaderError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One value of a row: text, or std::nullopt for Null.
using Cell = std::optional<std::string>;
using Row = std::vector<Cell>;

// A column as a reader describes it. mdb-reader: type is its own word ("text", "long",
// "integer", "double", "float", "datetime", "memo", "binary", "ole", "boolean", "currency",
// "byte", "repid", ...) and size its byte size (text: 2 bytes per character).
// mdb-export: only the name is known.
struct Column {
  std::string name;
  std::string type;
  int size = 0;
};

// A table with its rows in the order the reader returned them (storage order).
struct Table {
  std::string name;
  bool system = false;       // a system table (mdb-reader's own judgement)
  std::string error;         // mdb-reader could not read this table's rows: why (else empty)
  std::size_t rowCount = 0;  // rows the table holds (mdb-reader: also when rows were held back)
  std::vector<Column> columns;
  std::vector<Row> rows;

  std::vector<std::string> ColumnNames() const;
  // Index of a column by exact name, or std::nullopt.
  std::optional<std::size_t> ColumnIndex(std::string_view column) const;
  // The values of one column, top to bottom. Throws if the column does not exist.
  std::vector<Cell> ColumnValues(std::string_view column) const;
  // One value; throws if the row or the column does not exist.
  const Cell& At(std::size_t row, std::string_view column) const;
};

// Every table of a file as mdb-reader read it, system tables included.
struct Dump {
  std::vector<Table> tables;

  std::vector<std::string> TableNames(bool includeSystem = true) const;
  // A table by exact name, or nullptr.
  const Table* Find(std::string_view name) const;
  // A table by exact name; throws OutsideReaderError when it is missing.
  const Table& Get(std::string_view name) const;
};

// A column as mdb-schema describes it: type in its Access words, e.g. "Text (50)",
// "Long Integer", "Integer", "Single", "Double", "DateTime", "Memo/Hyperlink", "Boolean".
struct SchemaColumn {
  std::string name;
  std::string type;
  bool notNull = false;
};

// An index as mdb-schema describes it. mdb-schema gives no name for the primary key
// (name is then empty).
struct SchemaIndex {
  std::string name;
  std::vector<std::string> columns;
  bool unique = false;
  bool primary = false;
};

struct SchemaTable {
  std::string name;
  std::vector<SchemaColumn> columns;
  std::vector<SchemaIndex> indexes;

  const SchemaColumn* FindColumn(std::string_view column) const;
  const SchemaIndex* FindIndex(std::string_view index) const;
};

// What one program run printed.
struct ToolRun {
  int exitStatus = -1;  // exit status, or 128 + signal number when it was killed
  std::string out;
  std::string err;
  bool Ok() const { return exitStatus == 0; }
};

// Runs argv[0] (looked up on PATH) with the other elements as its arguments, no shell, in the
// C locale, standard input closed; collects both outputs. Throws only when it cannot start.
ToolRun RunTool(const std::vector<std::string>& argv);

// True when `program` is an executable file in a folder of PATH (always false in the Windows
// build, which runs no outside reader).
bool OnPath(const std::string& program);

// The folder of dump.mjs with mdb-reader in its node_modules (PYLORAK_OUTSIDE_DIR).
std::filesystem::path ReaderFolder();

// True when the programs can be run: mdbtools' four programs, and node with mdb-reader installed
// in the reader folder.
bool MdbToolsAvailable();
bool MdbReaderAvailable();
bool Available();  // both

// ---- mdbtools ----

// The format word mdb-ver prints, e.g. "JET4".
std::string MdbVer(const std::filesystem::path& file);
// Table names (mdb-tables -1), in catalog order; includeSystem adds MSys* tables (-S).
std::vector<std::string> MdbTables(const std::filesystem::path& file, bool includeSystem = true);
// The DDL text mdb-schema prints with the given backend ("access", "mysql", ...), with indexes
// and NOT NULL marks; table empty = all tables.
std::string MdbSchemaText(const std::filesystem::path& file, std::string_view table = {},
                          std::string_view backend = "access");
// mdb-schema parsed: columns from the access backend, indexes from the mysql backend (which
// keeps index names). Tables in the order mdb-schema lists them (user tables only).
std::vector<SchemaTable> MdbSchema(const std::filesystem::path& file);
SchemaTable MdbSchemaTable(const std::filesystem::path& file, std::string_view table);
// mdb-export of one table: columns (names only) from the header line, rows as text with Null
// told apart from "" (mdb-export quotes every text, so an unquoted empty field is Null).
Table MdbExport(const std::filesystem::path& file, std::string_view table);

// ---- mdb-reader ----

// What to dump: only the named tables (empty = all), at most maxRows rows of each (rowCount
// still tells how many there are).
struct ReaderOptions {
  std::vector<std::string> tables;
  std::optional<std::size_t> maxRows;
};

// Runs tests/outside/dump.mjs on the file.
Dump ReaderDump(const std::filesystem::path& file, const ReaderOptions& options = {});

// ---- both ----

// Reads the file with both readers and lists every way they disagree on its user tables: table
// names, column names, row counts, and values of the columns whose types both print alike
// (text, memo, byte, integer, long, boolean, datetime, currency, binary); at most maxReports
// lines. Empty = they agree. A reader that cannot read the file throws OutsideReaderError.
std::vector<std::string> Disagreements(const std::filesystem::path& file, std::size_t maxReports = 20);

// ---- parsing (exposed for the helper's own tests) ----

// Parses mdb-export's CSV: comma separated, fields in double quotes with doubled quotes inside
// may hold commas and line breaks; an unquoted empty field is Null. First record = header.
Table ParseExportCsv(std::string_view csv);
// Parses dump.mjs's JSON document.
Dump ParseReaderJson(std::string_view json);

}  // namespace pylorak::outside
