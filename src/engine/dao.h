// The DAO-shaped engine interface: DBEngine, Workspace, Database, TableDef, Field, Index,
// Recordset, over real Jet 4 (.mdb) files. It knows nothing of any program's tables.
//
// Ownership:
//  - DBEngine owns its workspaces; a Workspace must outlive the Databases it opened.
//  - A Database is owned by the caller (unique_ptr); it owns its TableDefs, and every Field and
//    Index created on them. References to them stay valid until the Database is closed.
//  - A Recordset is owned by the caller and must be closed (or destroyed) before its Database.
//  - Recordset::Fields(...) returns a Field owned by the recordset, valid while it is open; a
//    caller may keep the reference and use it for every row.
//
// Every failure is a dao::EngineError (base/engine_error.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/engine_error.h"
#include "engine/base/value.h"

namespace jet {
struct PreparedRow;
}

namespace dao {

class RowPreparer;  // row_preparer.h
using PreparedRow = jet::PreparedRow;

enum DataType : int {
  dbBoolean = 1,
  dbByte = 2,
  dbInteger = 3,
  dbLong = 4,
  dbCurrency = 5,
  dbSingle = 6,
  dbDouble = 7,
  dbDate = 8,
  dbBinary = 9,
  dbText = 10,
  dbLongBinary = 11,
  dbMemo = 12,
  dbGUID = 15,
  dbNumeric = 19,
  dbComplex = 101,
};

enum RecordsetType : int { dbOpenTable = 1, dbOpenSnapshot = 4 };

// The locale argument every database is created and compacted with (General sort order).
inline constexpr std::string_view dbLangGeneral = ";LANGID=0x0409;CP=1252;COUNTRY=0";

class Database;
class Recordset;
class TableDef;
class Workspace;

// A column. Inside a TableDef it is a definition (Name, Type, Size, AllowZeroLength); from
// Recordset::Fields it also reads and writes the current row's value.
class Field {
 public:
  Field(std::string name, DataType type, int size);

  const std::string& Name() const { return name_; }
  DataType Type() const { return type_; }
  int Size() const { return size_; }                // characters for dbText, bytes of storage otherwise
  int OrdinalPosition() const { return ordinal_; }  // the column number, for recordset fields
  bool AllowZeroLength = false;

  // Recordset fields only (EngineError 3251 otherwise).
  const dao::Value& GetValue() const;
  const dao::Value& Value() const { return GetValue(); }
  Field& operator=(const dao::Value& v);    // assigns to the new row (after AddNew)
  void SetText(std::string_view text);      // the same for a text, without a Value in between
  void AppendChunk(std::string_view text);  // memo fields of the new row

  // Engine internals: the column number and the recordset the field belongs to.
  int ordinal_ = -1;
  Recordset* owner_ = nullptr;

 private:
  std::string name_;
  DataType type_;
  int size_;
};

// One-field, ascending, non-unique, non-primary index that admits Null keys.
class Index {
 public:
  explicit Index(std::string name) : name_(std::move(name)) {}
  const std::string& Name() const { return name_; }
  std::string Fields;  // the one field name
  bool Primary = false;
  bool Unique = false;
  bool IgnoreNulls = false;

 private:
  std::string name_;
};

template <class T>
class Collection {
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  T& operator[](int i) const;  // EngineError 3265 when out of range
  // By name, letter case ignored; EngineError 3265 when absent.
  T& operator()(std::string_view name) const;
  T* Find(std::string_view name) const;  // nullptr when absent
  // Engine internals.
  std::vector<T*> items_;
};

class FieldCollection : public Collection<Field> {
 public:
  void Append(Field& f);  // f must come from the owning TableDef's CreateField
  TableDef* owner_ = nullptr;
};

class IndexCollection : public Collection<Index> {
 public:
  void Append(Index& i);
  TableDef* owner_ = nullptr;
};

class TableDef {
 public:
  explicit TableDef(std::string name);
  ~TableDef();
  const std::string& Name() const { return name_; }

  // size is used for dbText only (1 to 255); other types take their fixed storage size.
  Field& CreateField(std::string_view name, DataType type, int size = 0);
  Index& CreateIndex(std::string_view name);
  FieldCollection Fields;
  IndexCollection Indexes;

  bool IsSystem() const;             // MSys* tables and other system objects
  std::int64_t RecordCount() const;  // rows stored, for appended tables

  // Engine internals: the objects created on this definition.
  std::vector<std::unique_ptr<Field>> ownedFields_;
  std::vector<std::unique_ptr<Index>> ownedIndexes_;
  Database* owner_ = nullptr;
  bool appended_ = false;

 private:
  std::string name_;
};

class TableDefCollection : public Collection<TableDef> {
 public:
  // Writes the new table to the file: definition, usage maps, catalog rows, properties.
  void Append(TableDef& td);
  // Re-reads the list of tables from the file's catalog.
  void Refresh();
  Database* owner_ = nullptr;
};

class Database {
 public:
  ~Database();  // closes if still open (discarding an uncommitted transaction)
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  const std::string& Name() const;  // the path it was opened with

  TableDef& CreateTableDef(std::string_view name);
  TableDefCollection TableDefs;  // every table, system tables included

  // dbOpenTable: source is a table name. dbOpenSnapshot: source is SQL text.
  std::unique_ptr<Recordset> OpenRecordset(std::string_view source, RecordsetType type = dbOpenTable);

  // Writes every change (rows, indexes, usage maps) as one atomic checkpoint and closes the file.
  // An open transaction is rolled back (its rows, in every database, are discarded).
  void Close();
  bool IsOpen() const;

  struct Impl;
  std::unique_ptr<Impl> impl_;

 private:
  friend class Workspace;
  Database();
};

class Recordset {
 public:
  virtual ~Recordset();

  // By name (letter case ignored; EngineError 3265 when absent) or by column number.
  Field& Fields(std::string_view name);
  Field& Fields(int ordinal);
  int FieldCount() const { return static_cast<int>(fields_.size()); }

  virtual void AddNew();  // table type: starts a new row, every field Null
  virtual void Update();  // table type: stores the new row
  virtual void MoveFirst() = 0;
  virtual void MoveNext() = 0;
  virtual void MoveLast() = 0;
  // DAO's EOF (the name EOF itself is a macro of the C library).
  virtual bool Eof() const = 0;
  virtual std::int64_t RecordCount() const = 0;

  // Table type only: the current index, and Seek "=" on it. After a match the row is current and
  // MoveNext goes on in index order; NoMatch tells whether the last Seek found a row.
  virtual void SetIndex(std::string_view indexName);
  virtual std::string Index() const;
  virtual void Seek(std::string_view comparison, const Value& key);
  virtual bool NoMatch() const;

  virtual void Close();

  // Table type only: new rows assembled and encoded elsewhere (row_preparer.h), and a row so
  // prepared added as AddNew, its assignments and Update add it. AddPreparedRow may take the
  // row's buffers (row is left with others, its content unspecified) instead of copying them.
  virtual std::unique_ptr<RowPreparer> MakeRowPreparer();
  virtual void AddPreparedRow(PreparedRow& row);

  // Engine internals, used by Field.
  virtual const Value& GetFieldValue(int ordinal) const = 0;
  virtual void SetFieldValue(int ordinal, const Value& v);
  virtual void SetFieldText(int ordinal, std::string_view text);  // SetFieldValue of that text
  virtual void AppendFieldChunk(int ordinal, std::string_view text);

 protected:
  Recordset() = default;
  std::vector<std::unique_ptr<Field>> fields_;
};

class Workspace {
 public:
  // A new, empty Access 2000-format file (page size 4096, code page 1252, General sort order).
  // Fails with 3204 when the file exists.
  std::unique_ptr<Database> CreateDatabase(const std::string& path, std::string_view locale);
  // Opens shared and read-write; a file another process is writing is refused (3045).
  std::unique_ptr<Database> OpenDatabase(const std::string& path);
  void Close();  // closes every database still open in this workspace

  // Engine internals.
  std::vector<Database*> open_;
  class DBEngine* engine_ = nullptr;
};

class DBEngine {
 public:
  DBEngine();
  ~DBEngine();
  Workspace& Workspaces(int index);  // only 0 exists

  // At most one transaction is open. Rows appended between the two belong to it; CommitTrans
  // makes them part of the next checkpoint. CommitTrans is cheap (no sync, no page write).
  void BeginTrans();
  void CommitTrans();
  void Rollback();  // discards the rows of the open transaction
  bool InTransaction() const { return inTransaction_; }

  // Writes a compacted copy of the closed database source to the new file destination.
  // Fails, touching nothing, when destination exists or source is open.
  void CompactDatabase(const std::string& source, const std::string& destination, std::string_view locale);
  // As CompactDatabase, but when the copy would be the source as it stands, byte for byte (it
  // holds nothing compaction drops), the source is only read through, every row as the copy
  // would read it, and nothing is written: then false. True when destination was written.
  // For a caller that replaces the source with the copy.
  bool CompactDatabaseIfItChanges(const std::string& source, const std::string& destination,
                                  std::string_view locale);

 private:
  bool Compact(const std::string& source, const std::string& destination, std::string_view locale,
               bool skipIfUnchanged);
  Workspace workspace_;
  bool inTransaction_ = false;
};

}  // namespace dao
