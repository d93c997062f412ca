/*
 * Offers tables, fields and recordsets over a jet::Database and turns requests on them into calls
 * on it. A new table is described in memory first and reaches jet::Database only when its
 * definition is appended; for tables already stored, SyncTableDefs builds the definitions the
 * other way, from the catalog. Field values pass straight through to the recordset that owns the
 * field. Rows held for a transaction wait in a pending list per database, which CommitTrans stores
 * and Rollback empties. Both walk the workspace's list of open databases, so opening and closing
 * must keep that list exact.
 */
#include "engine/dao.h"

#include <algorithm>

#include "engine/database_impl.h"
#include "engine/jet/catalog.h"
#include "engine/jet/errors.h"
#include "engine/jet/text_codec.h"
#include "engine/row_preparer.h"
#include "engine/sql/snapshot.h"
#include "engine/table_recordset.h"

namespace dao {
namespace {

[[noreturn]] void NotSupported(const std::string& what = "") {
  ThrowError(kErrOperationNotSupported,
             what.empty() ? "Operation is not supported for this type of object." : what);
}

[[noreturn]] void ItemNotFound(std::string_view name) {
  ThrowError(kErrItemNotFound, ErrorText(kErrItemNotFound), {.field = std::string(name)});
}

}  // namespace

// ------------------------------------------------------------------------------ Field, Index

Field::Field(std::string name, DataType type, int size) : name_(std::move(name)), type_(type), size_(size) {}

const dao::Value& Field::GetValue() const {
  if (!owner_) NotSupported();
  return owner_->GetFieldValue(ordinal_);
}

// Assigning a Value writes to the recordset's new row at this column; the Field object itself does
// not change, so one reference serves row after row.
Field& Field::operator=(const dao::Value& v) {
  if (!owner_) NotSupported();
  owner_->SetFieldValue(ordinal_, v);
  return *this;
}

void Field::SetText(std::string_view text) {
  if (!owner_) NotSupported();
  owner_->SetFieldText(ordinal_, text);
}

void Field::AppendChunk(std::string_view text) {
  if (!owner_) NotSupported();
  owner_->AppendFieldChunk(ordinal_, text);
}

template <class T>
T* Collection<T>::Find(std::string_view name) const {
  for (T* item : items_)
    if (jet::NamesEqual(item->Name(), name)) return item;
  return nullptr;
}

template <class T>
T& Collection<T>::operator[](int i) const {
  if (i < 0 || static_cast<std::size_t>(i) >= items_.size()) ItemNotFound(std::to_string(i));
  return *items_[static_cast<std::size_t>(i)];
}

template <class T>
T& Collection<T>::operator()(std::string_view name) const {
  T* item = Find(name);
  if (!item) ItemNotFound(name);
  return *item;
}

// The member templates are defined in this file, so other files can link only to the element types
// instantiated here. A collection of another type needs its own line.
template class Collection<Field>;
template class Collection<Index>;
template class Collection<TableDef>;

void FieldCollection::Append(Field& f) {
  // An appended table has already been created from its list of fields, so a field added now would
  // exist in memory but not in the table.
  if (owner_ && owner_->appended_)
    NotSupported("Fields cannot be added to a table that is already appended.");
  if (Find(f.Name())) {
    ThrowError(kErrFieldDefinedTwice, ErrorText(kErrFieldDefinedTwice), {.field = f.Name()});
  }
  // Only the pointer is kept. The Field belongs to the TableDef's ownedFields_ and has to outlive
  // this entry.
  items_.push_back(&f);
}

void IndexCollection::Append(Index& i) {
  if (owner_ && owner_->appended_)
    NotSupported("Indexes cannot be added to a table that is already appended.");
  if (Find(i.Name())) {
    ThrowError(kErrIndexExists);
  }
  items_.push_back(&i);
}

// ------------------------------------------------------------------------------ TableDef

TableDef::TableDef(std::string name) : name_(std::move(name)) {
  // Both collections point back at this object, so a TableDef must stay at one address; its
  // holders keep it behind a unique_ptr for that.
  Fields.owner_ = this;
  Indexes.owner_ = this;
}

TableDef::~TableDef() = default;

Field& TableDef::CreateField(std::string_view name, DataType type, int size) {
  int stored = size;
  // The stored size depends on the type: a text of size 0 becomes 255 and one of 300 is refused,
  // while a binary of 300 is cut to 255. Long values store 0, and the remaining types ignore the
  // size asked for.
  switch (type) {
    case dbText:
      if (size <= 0) stored = 255;  // DAO's default text size
      if (stored > 255) {
        ThrowError(kErrInvalidName, "The size of a text field must be from 1 to 255.",
                   {.field = std::string(name)});
      }
      break;
    case dbMemo:
    case dbLongBinary: stored = 0; break;
    case dbBinary:
      if (size <= 0 || size > 255) stored = 255;
      break;
    default: stored = jet::FixedSize(ToColumnType(type)); break;
  }
  // Each field is allocated on its own, so the reference returned stays valid when the vector
  // grows. The field is not part of the table until it is given to Fields.Append.
  ownedFields_.push_back(std::make_unique<Field>(std::string(name), type, stored));
  return *ownedFields_.back();
}

Index& TableDef::CreateIndex(std::string_view name) {
  ownedIndexes_.push_back(std::make_unique<Index>(std::string(name)));
  return *ownedIndexes_.back();
}

bool TableDef::IsSystem() const {
  // The catalog's own flag decides once the table exists. Before that only the name can tell:
  // "msysThing" counts as a system table, and a name under four characters never does.
  if (owner_ && owner_->impl_ && owner_->impl_->jet) {
    if (jet::Table* t = owner_->impl_->jet->FindTable(name_)) return t->system;
  }
  return name_.size() >= 4 && jet::NamesEqual(name_.substr(0, 4), "MSys");
}

std::int64_t TableDef::RecordCount() const {
  if (owner_ && owner_->impl_ && owner_->impl_->jet) {
    if (jet::Table* t = owner_->impl_->jet->FindTable(name_)) return t->def.rowCount;
  }
  return 0;
}

void TableDefCollection::Append(TableDef& td) {
  if (!owner_ || !owner_->IsOpen()) NotSupported("The database is closed.");
  if (td.appended_) {
    ThrowError(kErrObjectExists, ErrorText(kErrObjectExists, td.Name()), {.table = td.Name()});
  }
  // The definition is translated into plain column and index descriptions first, so a bad index is
  // refused before anything is created.
  std::vector<jet::NewColumn> columns;
  for (Field* f : td.Fields.items_) {
    jet::NewColumn c;
    c.name = f->Name();
    c.type = ToColumnType(f->Type());
    c.characters = static_cast<std::uint16_t>(f->Size());
    // The flag has a meaning only for text and memo, so it is dropped for other types even if the
    // caller set it.
    c.allowZeroLength = f->AllowZeroLength && (f->Type() == dbText || f->Type() == dbMemo);
    columns.push_back(c);
  }
  std::vector<jet::NewIndex> indexes;
  for (Index* i : td.Indexes.items_) {
    jet::NewIndex n;
    n.name = i->Name();
    // "Field" or "Field1;Field2" ("+" / "-" prefixes allowed as in DAO; only ascending is made).
    std::string fields = i->Fields;
    std::size_t start = 0;
    // For "A; +B" the passes yield "A" and then "B"; start then lies past the end and the loop
    // stops. Empty parts are skipped, so a list such as ";" leaves no columns and is refused
    // below.
    while (start <= fields.size()) {
      std::size_t end = fields.find(';', start);
      if (end == std::string::npos) end = fields.size();
      std::string part = fields.substr(start, end - start);
      while (!part.empty() && (part.front() == ' ' || part.front() == '+')) part.erase(part.begin());
      while (!part.empty() && part.back() == ' ') part.pop_back();
      if (!part.empty()) n.columns.push_back(part);
      start = end + 1;
    }
    if (n.columns.empty()) ThrowError(kErrNoFieldDefined);
    n.unique = i->Unique;
    n.primary = i->Primary;
    n.ignoreNulls = i->IgnoreNulls;
    indexes.push_back(n);
  }
  try {
    owner_->impl_->jet->CreateTable(td.Name(), columns, indexes);
  } catch (EngineError& e) {
    // Only blanks are filled in, so a more exact name set deeper down survives.
    if (e.table.empty()) e.table = td.Name();
    if (e.file.empty()) e.file = owner_->Name();
    throw;
  }
  // Reached only when the table was created. After a failure the definition stays unappended and
  // out of the collection.
  td.appended_ = true;
  td.owner_ = owner_;
  items_.push_back(&td);
}

void TableDefCollection::Refresh() {
  if (owner_ && owner_->IsOpen()) owner_->impl_->SyncTableDefs(*owner_);
}

// ------------------------------------------------------------------------------ Database

bool Database::Impl::InTransaction() const {
  return workspace && workspace->engine_ && workspace->engine_->InTransaction();
}

// The list is a pool: after three rows are committed it still has three slots and a count of 0, so
// the next row reuses slot 0. A reused slot keeps its old values and assigned marks, which the
// caller must reset.
PendingRow& Database::Impl::NextPending(jet::Table& table) {
  if (pendingCount == pending.size()) pending.emplace_back();
  PendingRow& row = pending[pendingCount++];
  row.table = &table;
  row.isPrepared = false;
  return row;
}

void Database::Impl::Commit() {
  std::size_t n = pendingCount;
  // Cleared before storing, so a failure cannot make a later Commit store the same rows twice. If
  // the third of five rows throws, the first two have been appended and the last two are dropped.
  pendingCount = 0;
  for (std::size_t i = 0; i < n; ++i) {
    PendingRow& row = pending[i];
    if (row.isPrepared)
      jet->AppendPreparedRow(*row.table, row.prepared);
    else
      jet->AppendRow(*row.table, row.values, &row.assigned);
  }
}

void Database::Impl::Discard() { pendingCount = 0; }

ColumnTarget TargetOf(const jet::ColumnDef& c, bool allowZeroLength) {
  ColumnTarget t;
  t.type = c.type;
  // A text column's length is in bytes, two per character: a length of 100 gives 50 characters.
  t.characters = c.type == jet::ColumnType::Text ? c.length / 2 : c.length;
  t.allowZeroLength = allowZeroLength;
  return t;
}

// Only adds: tables that already have a definition are skipped, so references callers hold stay
// valid, and a definition is never removed here.
void Database::Impl::SyncTableDefs(Database& db) {
  for (const auto& t : jet->Tables()) {
    bool known = false;
    for (TableDef* td : db.TableDefs.items_)
      if (jet::NamesEqual(td->Name(), t->name)) known = true;
    if (known) continue;
    auto td = std::make_unique<TableDef>(t->name);
    td->owner_ = &db;
    auto zeroLength = jet::ColumnsAllowingZeroLength(t->properties);
    for (const auto& c : t->def.columns) {
      DataType type = ToDataType(c.type);
      int size = c.type == jet::ColumnType::Text ? c.length / 2 : c.length;
      td->ownedFields_.push_back(std::make_unique<Field>(c.name, type, size));
      Field& f = *td->ownedFields_.back();
      for (const auto& z : zeroLength)
        if (z == c.name) f.AllowZeroLength = true;
      td->Fields.items_.push_back(&f);
    }
    for (const auto& l : t->def.logicalIndexes) {
      td->ownedIndexes_.push_back(std::make_unique<Index>(l.name));
      Index& ix = *td->ownedIndexes_.back();
      // A logical index carries the name and kind, and points by number to the real index that
      // holds the columns and flags.
      const auto& real = t->def.realIndexes[l.realIndex];
      for (const auto& col : real.columns) {
        const jet::ColumnDef* cd = t->def.FindColumn(col.number);
        if (!cd) continue;
        // Joined with semicolons, the same form TableDefCollection::Append splits.
        if (!ix.Fields.empty()) ix.Fields += ';';
        ix.Fields += cd->name;
      }
      ix.Primary = l.indexType == 1;
      ix.Unique = (real.flags & 0x01) != 0;
      ix.IgnoreNulls = (real.flags & 0x02) != 0;
      td->Indexes.items_.push_back(&ix);
    }
    // Marks the table as stored, so neither it nor more fields or indexes for it can be appended
    // again.
    td->appended_ = true;
    db.TableDefs.items_.push_back(td.get());
    tableDefs.push_back(std::move(td));
  }
}

Database::Database() : impl_(std::make_unique<Impl>()) { TableDefs.owner_ = this; }

Database::~Database() {
  if (IsOpen()) {
    try {
      Close();
    } catch (...) {
      // A destructor cannot report; callers that care call Close().
    }
  }
}

const std::string& Database::Name() const { return impl_->path; }

// False also while impl_->jet is unset, as when opening the file threw; the destructor then skips
// Close.
bool Database::IsOpen() const { return impl_ && impl_->jet && impl_->jet->IsOpen(); }

TableDef& Database::CreateTableDef(std::string_view name) {
  // Owned by the database from here on, yet absent from TableDefs until appended. A definition
  // never appended stays in this list.
  impl_->tableDefs.push_back(std::make_unique<TableDef>(std::string(name)));
  TableDef& td = *impl_->tableDefs.back();
  td.owner_ = this;
  return td;
}

std::unique_ptr<Recordset> Database::OpenRecordset(std::string_view source, RecordsetType type) {
  if (!IsOpen()) NotSupported("The database is closed.");
  if (type == dbOpenSnapshot) {
    try {
      return sql::OpenSnapshot(*this, source);
    } catch (EngineError& e) {
      if (e.IsFileFault() || e.Number() == kErrCorrupt) e.NameFile(Name());
      throw;
    }
  }
  if (type != dbOpenTable) NotSupported();
  jet::Table* t = impl_->jet->FindTable(source);
  if (!t) {
    ThrowError(kErrTableNotFound,
               "The Microsoft Jet database engine cannot find the input table or query '" +
                   std::string(source) + "'. Make sure it exists and that its name is spelled correctly.",
               {.file = Name(), .table = std::string(source)});
  }
  // The table's maps and row count are checked before anything is read by them.
  impl_->jet->LoadTable(*t);
  return std::make_unique<TableRecordset>(*this, *t);
}

void Database::Close() {
  if (!IsOpen()) return;
  // Rolling back ends the transaction for every database in the workspace, not just this one. It
  // comes before the removal from open_, because Rollback finds the databases through that list.
  Workspace* ws = impl_->workspace;
  // Closing inside a transaction rolls it back, so that a command that failed mid-transaction
  // leaves the engine ready for the next one.
  if (ws && ws->engine_ && ws->engine_->InTransaction()) ws->engine_->Rollback();
  impl_->Discard();
  // Done before the file is closed, so even if that throws, the workspace keeps no pointer to this
  // database.
  if (ws) ws->open_.erase(std::remove(ws->open_.begin(), ws->open_.end(), this), ws->open_.end());
  try {
    impl_->jet->Close();
  } catch (EngineError& e) {
    e.NameFile(Name());
    throw;
  }
}

// ------------------------------------------------------------------------------ Recordset

Recordset::~Recordset() = default;

Field& Recordset::Fields(std::string_view name) {
  for (auto& f : fields_)
    if (jet::NamesEqual(f->Name(), name)) return *f;
  ItemNotFound(name);
}

Field& Recordset::Fields(int ordinal) {
  if (ordinal < 0 || ordinal >= FieldCount()) ItemNotFound(std::to_string(ordinal));
  return *fields_[static_cast<std::size_t>(ordinal)];
}

// The defaults refuse whatever a kind of recordset does not override, while the plain queries and
// Close do nothing harmful on any kind.
void Recordset::AddNew() { NotSupported(); }
void Recordset::Update() { NotSupported(); }
void Recordset::SetIndex(std::string_view) { NotSupported(); }
std::string Recordset::Index() const { return ""; }
void Recordset::Seek(std::string_view, const Value&) { NotSupported(); }
bool Recordset::NoMatch() const { return false; }
void Recordset::Close() {}
void Recordset::SetFieldValue(int, const Value&) { NotSupported(); }
// Goes through SetFieldValue, so a recordset that overrides only that one accepts text too.
void Recordset::SetFieldText(int ordinal, std::string_view text) { SetFieldValue(ordinal, Value(text)); }
void Recordset::AppendFieldChunk(int, std::string_view) { NotSupported(); }
std::unique_ptr<RowPreparer> Recordset::MakeRowPreparer() { NotSupported(); }
void Recordset::AddPreparedRow(PreparedRow&) { NotSupported(); }

// ------------------------------------------------------------------------------ Workspace, DBEngine

std::unique_ptr<Database> Workspace::CreateDatabase(const std::string& path, std::string_view) {
  // Plain new, because the constructor is private and make_unique is not a friend as Workspace is.
  // The locale argument is not used.
  std::unique_ptr<Database> db(new Database());
  db->impl_->path = path;
  db->impl_->workspace = this;
  db->impl_->jet = jet::Database::Create(path);
  db->impl_->SyncTableDefs(*db);
  open_.push_back(db.get());
  return db;
}

std::unique_ptr<Database> Workspace::OpenDatabase(const std::string& path) {
  std::unique_ptr<Database> db(new Database());
  db->impl_->path = path;
  db->impl_->workspace = this;
  db->impl_->jet = jet::Database::Open(path);
  db->impl_->SyncTableDefs(*db);
  // Listed only after everything above succeeded, so a failed open leaves no dangling pointer.
  open_.push_back(db.get());
  return db;
}

void Workspace::Close() {
  // Works on a copy because each Close erases its database from open_. If one throws, those after
  // it remain open and listed.
  std::vector<Database*> open = open_;
  for (Database* db : open) db->Close();
  open_.clear();
}

DBEngine::DBEngine() { workspace_.engine_ = this; }

DBEngine::~DBEngine() = default;

Workspace& DBEngine::Workspaces(int index) {
  if (index != 0) ItemNotFound(std::to_string(index));
  return workspace_;
}

void DBEngine::BeginTrans() {
  if (inTransaction_) NotSupported("A transaction is already open; transactions do not nest here.");
  inTransaction_ = true;
}

void DBEngine::CommitTrans() {
  if (!inTransaction_) ThrowError(kErrNoTransaction);
  // Lowered before any row is stored, so the transaction is over even when storing fails and
  // BeginTrans can be called again.
  inTransaction_ = false;
  // Every database's rows are stored even if one of them fails; the first failure is reported.
  std::exception_ptr first;
  for (Database* db : workspace_.open_) {
    try {
      db->impl_->Commit();
    } catch (EngineError& e) {
      // A failure of the file (its disk, its damage) names the database the rows were for.
      if (e.Number() == kErrCorrupt || e.Number() == kErrDiskIo) e.NameFile(db->Name());
      // If two databases fail, the one earlier in open_ is reported.
      if (!first) first = std::current_exception();
    } catch (...) {
      if (!first) first = std::current_exception();
    }
  }
  if (first) std::rethrow_exception(first);
}

void DBEngine::Rollback() {
  if (!inTransaction_) ThrowError(kErrNoTransaction);
  inTransaction_ = false;
  // Held rows have not yet been passed to jet::Database, so forgetting them is the whole undo.
  for (Database* db : workspace_.open_) db->impl_->Discard();
}

}  // namespace dao
