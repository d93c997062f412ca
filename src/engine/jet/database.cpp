#include "engine/jet/database.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <thread>

#include "engine/jet/byte_order.h"
#include "engine/jet/catalog.h"
#include "engine/jet/data_page.h"
#include "engine/jet/errors.h"
#include "engine/jet/header_page.h"
#include "engine/jet/index_key.h"
#include "engine/jet/index_tree.h"
#include "engine/jet/journal.h"
#include "engine/jet/row_codec.h"
#include "engine/jet/text_codec.h"
#include "engine/jet/value_codec.h"

namespace jet {
namespace {

constexpr PageNumber kGlobalMapPage = 1;
constexpr std::size_t kInlineLongValueMax = 64;
constexpr std::size_t kLongValueRowMax = 4076;   // bytes of one LVAL row
constexpr std::size_t kChainChunkData = kLongValueRowMax - 4;
constexpr std::size_t kCompressMemoMaxChars = 1024;
constexpr std::uint8_t kLvInline = 0x80, kLvSingle = 0x40, kLvChain = 0x00;
constexpr std::size_t kFreeMapThreshold = 64;  // pages with less room leave the free-space map
constexpr std::size_t kGlobalInlineMaxBytes = 4000;

void InitEmptyLeaf(std::uint8_t* page, PageNumber tdef) {
  std::memset(page, 0, kPageSize);
  page[0] = kIndexLeafPage;
  page[1] = 0x01;
  Put16(page + 2, static_cast<std::uint32_t>(kIndexEntryCapacity));
  Put32(page + 4, tdef);
}

dao::EngineError FieldError(int number, const std::string& text, const Table& t, const ColumnDef& c) {
  dao::EngineError e(number, text);
  e.table = t.name;
  e.field = c.name;
  return e;
}

bool IsSystemName(std::string_view name) {
  return name.size() >= 4 && NamesEqual(name.substr(0, 4), "MSys");
}

}  // namespace

double NowAsOleDate() {
  std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  double seconds = static_cast<double>(t) + static_cast<double>(local.tm_gmtoff);
  return seconds / 86400.0 + 25569.0;
}

// ---------------------------------------------------------------------------------- opening

std::unique_ptr<Database> Database::Create(const std::string& path) {
  auto file = OpenDiskPageFile(path, OpenMode::CreateNew);
  std::unique_ptr<Database> db(new Database());
  db->path_ = path;
  try {
    db->lock_ = std::make_unique<FileLock>(path);
    db->pager_ = std::make_unique<Pager>(std::move(file), path, true);
    db->open_ = true;
    db->InitNew();
  } catch (...) {
    db->open_ = false;
    db.reset();
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    throw;
  }
  return db;
}

std::unique_ptr<Database> Database::Open(const std::string& path) {
  std::unique_ptr<Database> db(new Database());
  db->path_ = path;
  std::unique_ptr<PageFile> file;
  if (::access(path.c_str(), F_OK) != 0) ThrowFileNotFound(path);
  if (::access(path.c_str(), W_OK) != 0) {
    db->readOnly_ = true;
    file = OpenDiskPageFile(path, OpenMode::ReadOnly);
  } else {
    db->lock_ = std::make_unique<FileLock>(path);
    file = OpenDiskPageFile(path, OpenMode::ReadWrite);
    RollbackJournal::Recover(path, *file);
  }
  db->pager_ = std::make_unique<Pager>(std::move(file), path, !db->readOnly_);
  db->open_ = true;
  try {
    db->ReadCatalog();
  } catch (dao::EngineError& e) {
    db->open_ = false;
    if (e.file.empty()) e.file = path;
    throw;
  }
  return db;
}

std::unique_ptr<Database> Database::OpenReadOnly(const std::string& path) {
  std::unique_ptr<Database> db(new Database());
  db->path_ = path;
  db->readOnly_ = true;
  db->pager_ = std::make_unique<Pager>(OpenDiskPageFile(path, OpenMode::ReadOnly), path, false);
  db->open_ = true;
  try {
    db->ReadCatalog();
  } catch (dao::EngineError& e) {
    db->open_ = false;
    if (e.file.empty()) e.file = path;
    throw;
  }
  return db;
}

std::unique_ptr<Database> Database::CreateOn(std::unique_ptr<PageFile> file) {
  std::unique_ptr<Database> db(new Database());
  db->path_ = file->Path();
  db->pager_ = std::make_unique<Pager>(std::move(file), db->path_, false);
  db->open_ = true;
  db->InitNew();
  return db;
}

std::unique_ptr<Database> Database::OpenOn(std::unique_ptr<PageFile> file) {
  std::unique_ptr<Database> db(new Database());
  db->path_ = file->Path();
  db->pager_ = std::make_unique<Pager>(std::move(file), db->path_, false);
  db->open_ = true;
  db->ReadCatalog();
  return db;
}

Database::~Database() {
  if (open_) {
    try {
      Close();
    } catch (...) {
      // Destructors never throw; Close() reports failures to callers that call it.
    }
  }
}

void Database::RequireWritable() const {
  if (!open_) ThrowError(dao::kErrOperationNotSupported, "The database is closed.");
  if (readOnly_) {
    dao::EngineError e(3027, "Cannot update. Database or object is read-only.");
    e.file = path_;
    throw e;
  }
}

void Database::InitNew() {
  PageNumber p0 = pager_->Allocate();
  auto header = BuildHeaderPage();
  std::memcpy(pager_->Write(p0), header.data(), kPageSize);
  PageNumber p1 = pager_->Allocate();
  InitDataPage(pager_->Write(p1), 1);
  std::vector<std::uint8_t> zeroMap(kMapRowSize, 0);
  AppendRowToPage(pager_->Write(p1), zeroMap);  // row 0: the global map, written at checkpoint
  AppendRowToPage(pager_->Write(p1), zeroMap);  // row 1: an empty map, as every file has
  const auto& specs = SystemTableSpecs();
  std::vector<PageNumber> tdefs;
  for (std::size_t i = 0; i < specs.size(); ++i) tdefs.push_back(pager_->Allocate());  // pages 2..5
  for (std::size_t i = 0; i < specs.size(); ++i) {
    auto t = std::make_unique<Table>();
    t->name = specs[i].name;
    t->def = LayoutTable(specs[i]);
    t->catalogFlags = kSystemObjectFlags;
    t->system = true;
    mapPage_ = 0;  // each system table keeps its maps on a page of its own
    CreateStorage(std::move(t), tdefs[i]);
  }
  mapPage_ = 0;
  double created = GetDouble(kTemplateCreationDate.data());
  Table& objects = *tables_[0];
  for (const auto& o : InitialCatalogObjects()) {
    std::vector<dao::Value> v(objects.def.columns.size());
    v[0] = dao::Value(o.id);
    v[1] = dao::Value(o.parentId);
    v[2] = dao::Value(o.name);
    v[3] = dao::Value(o.type);
    v[4] = dao::Value(created);
    v[5] = dao::Value(created);
    v[6] = dao::Value(o.owner);
    v[7] = dao::Value(kSystemObjectFlags);
    AppendRow(objects, v);
  }
  Table& aces = *tables_[1];
  for (const auto& a : InitialAces()) {
    std::vector<dao::Value> v{dao::Value(a.objectId), dao::Value(a.sid), dao::Value(a.acm),
                              dao::Value(static_cast<std::int16_t>(a.inheritable ? -1 : 0))};
    AppendRow(aces, v);
  }
  Checkpoint();
}

void Database::ReadCatalog() {
  std::array<std::uint8_t, kPageSize> page0{};
  if (pager_->PageCount() < 3) {
    dao::EngineError e(dao::kErrNotADatabase, "Unrecognized database format '" + path_ + "'.");
    e.file = path_;
    throw e;
  }
  std::memcpy(page0.data(), pager_->Read(0), kPageSize);
  ParseHeaderPage(page0, path_);
  // The global map: pages it marks free may be reused for index pages. A map that cannot be
  // read only costs that reuse (it is rewritten whole at the next checkpoint).
  if (!readOnly_) {
    try {
      const std::uint8_t* p1 = pager_->Read(kGlobalMapPage);
      if (p1[0] == 0x01 && RowCount(p1) > 0) {
        StoredRow row = GetRow(p1, kGlobalMapPage, 0);
        std::vector<std::uint8_t> copy(row.bytes.begin(), row.bytes.end());
        UsageMap freeMap;
        freeMap.Decode(copy, kGlobalMapPage,
                       [this](PageNumber n, std::span<std::uint8_t> out) {
                         if (n >= pager_->PageCount()) ThrowCorrupt(n, "global map page beyond the end of the file");
                         std::memcpy(out.data(), pager_->Read(n), kPageSize);
                       },
                       true, pager_->PageCount());
        for (PageNumber n : freeMap.Pages()) if (n > 5) freePages_.insert(n);
        if (!copy.empty() && copy[0] == 1)
          for (PageNumber bp : freeMap.BitmapPages()) globalBitmapPages_.push_back(bp);
      }
    } catch (const dao::EngineError&) {
      freePages_.clear();
      globalBitmapPages_.clear();
    }
  }
  // MSysObjects is always on page 2.
  auto objects = std::make_unique<Table>();
  objects->name = "MSysObjects";
  objects->tdefPage = 2;
  auto reader = [this](PageNumber n, std::span<std::uint8_t> out) { std::memcpy(out.data(), pager_->Read(n), kPageSize); };
  auto logical = ReadTdefChain(2, pager_->PageCount(), reader, &objects->tdefPages);
  objects->def = DecodeTableDefinition(logical, 2);
  objects->system = true;
  objects->catalogFlags = kSystemObjectFlags;
  Table& cat = *objects;
  std::vector<std::unique_ptr<Table>> found;
  int idCol = cat.ColumnPosition("Id"), parentCol = cat.ColumnPosition("ParentId"), nameCol = cat.ColumnPosition("Name"),
      typeCol = cat.ColumnPosition("Type"), flagsCol = cat.ColumnPosition("Flags"),
      propCol = cat.ColumnPosition("LvProp");
  if (idCol < 0 || parentCol < 0 || nameCol < 0 || typeCol < 0 || flagsCol < 0)
    ThrowCorrupt(2, "the catalog table lacks its columns");
  tables_.clear();
  tables_.push_back(std::move(objects));
  std::vector<RowPointer> rows;
  ScanRows(cat, rows);
  std::vector<dao::Value> values;
  for (RowPointer r : rows) {
    ReadRow(cat, r, values);
    const dao::Value& type = values[static_cast<std::size_t>(typeCol)];
    const dao::Value& parent = values[static_cast<std::size_t>(parentCol)];
    if (type.IsNull() || parent.IsNull() || values[static_cast<std::size_t>(idCol)].IsNull()) continue;
    if ((type.AsInteger() & 0x7F) != kObjectTypeTable || parent.AsLong() != kTablesContainerId) continue;
    auto id = static_cast<std::uint32_t>(values[static_cast<std::size_t>(idCol)].AsLong());
    PageNumber tdef = id & 0x00FFFFFF;
    std::string name = values[static_cast<std::size_t>(nameCol)].IsText() ? values[static_cast<std::size_t>(nameCol)].AsText() : "";
    std::int32_t flags = values[static_cast<std::size_t>(flagsCol)].IsNull() ? 0 : values[static_cast<std::size_t>(flagsCol)].AsLong();
    if (tdef == 2) {
      cat.name = name;
      continue;
    }
    auto t = std::make_unique<Table>();
    t->name = name;
    t->tdefPage = tdef;
    t->catalogFlags = flags;
    t->system = (static_cast<std::uint32_t>(flags) & 0x80000002u) != 0 || IsSystemName(name);
    if (propCol >= 0 && values[static_cast<std::size_t>(propCol)].IsText())
      t->properties = values[static_cast<std::size_t>(propCol)].AsText();
    auto bytes = ReadTdefChain(tdef, pager_->PageCount(), reader, &t->tdefPages);
    t->def = DecodeTableDefinition(bytes, tdef);
    tables_.push_back(std::move(t));
  }
}

void Database::RefreshCatalog() {
  if (!open_) return;
  // The in-memory list is kept in step with every table this engine creates, so re-reading
  // would only lose unwritten state; it is complete as it stands.
}

Table* Database::FindTable(std::string_view name) {
  for (auto& t : tables_) if (NamesEqual(t->name, name)) return t.get();
  return nullptr;
}

// ---------------------------------------------------------------------------------- creating

RowPointer Database::AddMapRow() {
  std::vector<std::uint8_t> zero(kMapRowSize, 0);
  if (mapPage_ == 0 || !RowFits(pager_->Read(mapPage_), kMapRowSize)) {
    mapPage_ = pager_->Allocate();
    InitDataPage(pager_->Write(mapPage_), 0);
  }
  unsigned r = AppendRowToPage(pager_->Write(mapPage_), zero);
  return MakeRowPointer(mapPage_, r);
}

Table& Database::CreateStorage(std::unique_ptr<Table> t, PageNumber tdefPage) {
  t->tdefPage = tdefPage;
  t->tdefPages = {tdefPage};
  std::size_t need = TdefPageCount(EncodeTableDefinition(t->def).size());
  while (t->tdefPages.size() < need) t->tdefPages.push_back(pager_->Allocate());
  t->def.ownedMap = AddMapRow();
  t->def.freeMap = AddMapRow();
  for (auto& r : t->def.realIndexes) r.usageMap = AddMapRow();
  for (auto& c : t->def.columns) {
    if (!c.IsLong()) continue;
    c.lvOwnedMap = AddMapRow();
    c.lvFreeMap = AddMapRow();
  }
  for (std::size_t i = 0; i < t->def.realIndexes.size(); ++i) {
    auto& r = t->def.realIndexes[i];
    r.rootPage = pager_->Allocate();
    InitEmptyLeaf(pager_->Write(r.rootPage), tdefPage);
  }
  t->loaded = true;
  for (std::size_t i = 0; i < t->def.realIndexes.size(); ++i) {
    IndexData ix;
    ix.realIndex = i;
    for (const auto& col : t->def.realIndexes[i].columns) {
      ix.columnPositions.push_back(static_cast<std::size_t>(col.number));
      ix.ascending.push_back(col.ascending);
    }
    ix.pages.Add(t->def.realIndexes[i].rootPage);
    ix.loaded = true;
    ix.dirty = true;
    t->indexes.push_back(std::move(ix));
  }
  for (std::size_t i = 0; i < t->def.columns.size(); ++i) {
    if (!t->def.columns[i].IsLong()) continue;
    LongValueColumn lc;
    lc.position = i;
    t->longColumns.push_back(std::move(lc));
  }
  t->dirty = true;
  tables_.push_back(std::move(t));
  return *tables_.back();
}

Table& Database::CreateTable(const std::string& name, const std::vector<NewColumn>& columns,
                             const std::vector<NewIndex>& indexes) {
  RequireWritable();
  auto fail = [&](int number, const std::string& text) {
    dao::EngineError e(number, text);
    e.table = name;
    e.file = path_;
    throw e;
  };
  if (name.empty() || name.size() > 64) fail(3125, "'" + name + "' is not a valid name.");
  if (FindTable(name)) fail(dao::kErrObjectExists, "Table '" + name + "' already exists.");
  if (columns.empty()) fail(3264, "No field defined--cannot append TableDef or Index.");
  if (columns.size() > 255) fail(3190, "Too many fields defined.");
  if (indexes.size() > 32) fail(3191, "Too many indexes on table '" + name + "'.");
  TableSpec spec;
  spec.name = name;
  std::vector<std::string> zeroLength;
  for (const auto& c : columns) {
    for (const auto& other : spec.columns)
      if (NamesEqual(other.name, c.name)) fail(3191, "Cannot define field more than once.");
    ColumnSpec s;
    s.name = c.name;
    s.type = c.type;
    s.compress = c.type == ColumnType::Text || c.type == ColumnType::Memo;
    if (c.type == ColumnType::Text) s.length = static_cast<std::uint16_t>(2 * c.characters);
    if (c.type == ColumnType::Binary) s.length = c.characters;
    spec.columns.push_back(s);
    if (c.allowZeroLength) zeroLength.push_back(c.name);
  }
  for (const auto& ix : indexes) {
    IndexSpec s;
    s.name = ix.name;
    for (const auto& colName : ix.columns) {
      std::uint16_t found = 0xFFFF;
      for (std::size_t i = 0; i < spec.columns.size(); ++i)
        if (NamesEqual(spec.columns[i].name, colName)) found = static_cast<std::uint16_t>(i);
      if (found == 0xFFFF) fail(dao::kErrItemNotFound, "Item not found in this collection.");
      s.columns.push_back(found);
    }
    s.flags = static_cast<std::uint8_t>(0x80 | (ix.unique || ix.primary ? 0x01 : 0) | (ix.ignoreNulls ? 0x02 : 0) |
                                        (ix.primary ? 0x08 : 0));
    s.indexType = ix.primary ? 1 : 0;
    spec.indexes.push_back(s);
  }
  auto t = std::make_unique<Table>();
  t->name = name;
  t->def = LayoutTable(spec);
  mapPage_ = 0;
  PageNumber tdef = pager_->Allocate();
  Table& table = CreateStorage(std::move(t), tdef);
  mapPage_ = 0;
  table.properties = AllowZeroLengthBlob(zeroLength);
  // Catalog entries: the MSysObjects row (with the property blob) and the access-control rows.
  Table& objects = *FindTable("MSysObjects");
  double now = NowAsOleDate();
  std::vector<dao::Value> v(objects.def.columns.size());
  auto set = [&](const char* col, dao::Value value) {
    int pos = objects.ColumnPosition(col);
    if (pos >= 0) v[static_cast<std::size_t>(pos)] = std::move(value);
  };
  set("Id", dao::Value(static_cast<std::int32_t>(tdef)));
  set("ParentId", dao::Value(kTablesContainerId));
  set("Name", dao::Value(name));
  set("Type", dao::Value(kObjectTypeTable));
  set("DateCreate", dao::Value(now));
  set("DateUpdate", dao::Value(now));
  set("Owner", dao::Value(kAdminSid));
  set("Flags", dao::Value(std::int32_t{0}));
  std::string blob = AllowZeroLengthBlob(zeroLength);
  if (!blob.empty()) set("LvProp", dao::Value(blob));
  AppendRow(objects, v);
  if (Table* aces = FindTable("MSysACEs")) {
    for (const auto& a : NewTableAces(static_cast<std::int32_t>(tdef))) {
      std::vector<dao::Value> row(aces->def.columns.size());
      row[0] = dao::Value(a.objectId);
      row[1] = dao::Value(a.sid);
      row[2] = dao::Value(a.acm);
      row[3] = dao::Value(static_cast<std::int16_t>(a.inheritable ? -1 : 0));
      AppendRow(*aces, row);
    }
  }
  return table;
}

// ---------------------------------------------------------------------------------- loading

void Database::ReadMap(RowPointer where, UsageMap& map) {
  map.Clear();
  if (where == 0) return;
  PageNumber page = PointerPage(where);
  if (page >= pager_->PageCount()) ThrowCorrupt(page, "usage map beyond the end of the file");
  const std::uint8_t* p = pager_->Read(page);
  if (p[0] != 0x01) ThrowCorrupt(page, "usage map on a page that is not a data page");
  StoredRow row = GetRow(p, page, PointerRow(where));
  std::vector<std::uint8_t> copy(row.bytes.begin(), row.bytes.end());
  map.Decode(copy, page, [this](PageNumber n, std::span<std::uint8_t> out) {
    if (n >= pager_->PageCount()) ThrowCorrupt(n, "usage bitmap beyond the end of the file");
    std::memcpy(out.data(), pager_->Read(n), kPageSize);
  });
}

void Database::LoadTable(Table& t) {
  if (t.loaded) return;
  ReadMap(t.def.ownedMap, t.owned);
  ReadMap(t.def.freeMap, t.free);
  t.indexes.clear();
  for (std::size_t i = 0; i < t.def.realIndexes.size(); ++i) {
    IndexData ix;
    ix.realIndex = i;
    for (const auto& col : t.def.realIndexes[i].columns) {
      std::size_t pos = t.def.columns.size();
      for (std::size_t k = 0; k < t.def.columns.size(); ++k)
        if (t.def.columns[k].number == col.number) pos = k;
      if (pos == t.def.columns.size()) {
        ix.usable = false;
        ix.reason = "the index names a column that does not exist";
        continue;
      }
      ix.columnPositions.push_back(pos);
      ix.ascending.push_back(col.ascending);
    }
    ReadMap(t.def.realIndexes[i].usageMap, ix.pages);
    ix.pages.Add(t.def.realIndexes[i].rootPage);
    t.indexes.push_back(std::move(ix));
  }
  t.longColumns.clear();
  for (std::size_t i = 0; i < t.def.columns.size(); ++i) {
    const ColumnDef& c = t.def.columns[i];
    if (!c.IsLong()) continue;
    LongValueColumn lc;
    lc.position = i;
    ReadMap(c.lvOwnedMap, lc.owned);
    ReadMap(c.lvFreeMap, lc.free);
    t.longColumns.push_back(std::move(lc));
  }
  t.lastDataPage = t.owned.Pages().empty() ? 0 : t.owned.Pages().back();
  if (t.lastDataPage != 0) {
    const std::uint8_t* p = pager_->Read(t.lastDataPage);
    if (p[0] != 0x01 || Get32(p + 4) != t.tdefPage) t.lastDataPage = 0;
  }
  t.loaded = true;
}

void Database::LoadIndex(Table& t, IndexData& ix) {
  if (ix.loaded) return;
  ix.Clear();
  ix.loaded = true;
  if (!ix.usable) return;
  // The stored tree is the quick source; it is taken only when it holds one entry per row (or
  // fewer when nulls are left out) and its keys are the ones this engine computes.
  const RealIndexDef& real = t.def.realIndexes[ix.realIndex];
  try {
    auto entries = ReadIndexTree(pager_->File(), real.rootPage);
    bool complete = entries.size() == t.def.rowCount || ((real.flags & 0x02) && entries.size() <= t.def.rowCount);
    if (complete && !entries.empty()) {
      // Spot-check a few keys against the rows they point at.
      std::vector<dao::Value> values;
      std::string key;
      for (std::size_t k = 0; k < entries.size(); k += std::max<std::size_t>(1, entries.size() / 8)) {
        ReadRow(t, MakeRowPointer(entries[k].dataPage, entries[k].row), values);
        key.clear();
        for (std::size_t c = 0; c < ix.columnPositions.size(); ++c)
          AppendIndexKey(key, t.def.columns[ix.columnPositions[c]].type, values[ix.columnPositions[c]], ix.ascending[c]);
        if (key != entries[k].key) complete = false;
      }
    }
    if (complete) {
      for (const auto& e : entries) ix.Add(e.key, MakeRowPointer(e.dataPage, e.row));
      ix.Sort();
      ix.dirty = false;
      return;
    }
  } catch (const dao::EngineError&) {
    // fall back to the rows
  }
  ix.Clear();
  std::vector<RowPointer> rows;
  ScanRows(t, rows);
  std::vector<dao::Value> values;
  std::string key;
  try {
    for (RowPointer r : rows) {
      ReadRow(t, r, values);
      key.clear();
      for (std::size_t k = 0; k < ix.columnPositions.size(); ++k) {
        const ColumnDef& c = t.def.columns[ix.columnPositions[k]];
        AppendIndexKey(key, c.type, values[ix.columnPositions[k]], ix.ascending[k]);
      }
      if ((real.flags & 0x02) && key.find_first_not_of('\0') == std::string::npos) continue;
      ix.Add(key, r);
    }
  } catch (const dao::EngineError& e) {
    ix.Clear();
    ix.usable = false;
    ix.reason = e.Description();
  }
  ix.Sort();
  // The stored tree is rewritten from these entries as soon as the table changes.
  ix.dirty = false;
}

IndexData& Database::Index(Table& t, std::size_t realIndex) {
  LoadTable(t);
  if (realIndex >= t.indexes.size()) ThrowError(dao::kErrIndexNotFound, "The index does not exist in table '" + t.name + "'.");
  IndexData& ix = t.indexes[realIndex];
  LoadIndex(t, ix);
  if (!ix.usable) {
    dao::EngineError e(dao::kErrOperationNotSupported, "The index of table '" + t.name + "' cannot be used: " + ix.reason);
    e.table = t.name;
    throw e;
  }
  ix.Sort();
  return ix;
}

std::string Database::KeyFor(const Table& t, const IndexData& ix, std::span<const dao::Value> values) const {
  std::string key;
  for (std::size_t k = 0; k < ix.columnPositions.size() && k < values.size(); ++k) {
    const ColumnDef& c = t.def.columns[ix.columnPositions[k]];
    AppendIndexKey(key, c.type, values[k], ix.ascending[k]);
  }
  return key;
}

// ---------------------------------------------------------------------------------- reading

void Database::ScanRows(Table& t, std::vector<RowPointer>& out) {
  LoadTable(t);
  out.clear();
  for (PageNumber page : t.owned.Pages()) {
    if (page >= pager_->PageCount()) continue;
    const std::uint8_t* p = pager_->Read(page);
    if (p[0] != 0x01 || Get32(p + 4) != t.tdefPage) continue;
    unsigned slots = RowCount(p);
    if (slots > kMaxRowsPerPage + 1 || kDataHeaderSize + 2 * slots > kPageSize) ThrowCorrupt(page, "too many rows on a page");
    for (unsigned r = 0; r < slots; ++r) {
      StoredRow row = GetRow(p, page, r);
      if (row.flags & kRowDeleted) continue;
      if (row.flags & kRowOverflow) {
        if (row.bytes.size() < 4) ThrowCorrupt(page, "overflow row too short");
        RowPointer target = Get32(row.bytes.data());
        out.push_back(target);
        p = pager_->Read(page);  // the pager may have loaded another page meanwhile
        continue;
      }
      out.push_back(MakeRowPointer(page, r));
    }
  }
}

std::vector<std::uint8_t> Database::ReadLongValue(std::span<const std::uint8_t> stored, PageNumber page) {
  ByteView v(stored, page);
  std::uint32_t length = v.U24(0);
  std::uint8_t kind = v.U8(3);
  std::vector<std::uint8_t> out;
  if (kind == kLvInline) {
    auto data = v.Sub(12, length);
    out.assign(data.begin(), data.end());
    return out;
  }
  RowPointer ptr = v.U32(4);
  auto readRow = [&](RowPointer p) {
    PageNumber pg = PointerPage(p);
    if (pg == 0 || pg >= pager_->PageCount()) ThrowCorrupt(page, "long value points beyond the file");
    const std::uint8_t* lp = pager_->Read(pg);
    if (lp[0] != 0x01 || std::memcmp(lp + 4, "LVAL", 4) != 0) ThrowCorrupt(pg, "long value on a page that is not a long-value page");
    StoredRow row = GetRow(lp, pg, PointerRow(p));
    return std::vector<std::uint8_t>(row.bytes.begin(), row.bytes.end());
  };
  if (kind == kLvSingle) {
    auto row = readRow(ptr);
    if (row.size() < length) ThrowCorrupt(PointerPage(ptr), "long value shorter than its length");
    row.resize(length);
    return row;
  }
  if (kind != kLvChain) ThrowCorrupt(page, "unknown long value storage type");
  out.reserve(length);
  std::size_t hops = 0;
  while (out.size() < length) {
    if (ptr == 0 || ++hops > length + 1) ThrowCorrupt(page, "long value chain ends early or loops");
    auto row = readRow(ptr);
    if (row.size() < 4) ThrowCorrupt(PointerPage(ptr), "long value chain row too short");
    std::size_t take = std::min(row.size() - 4, length - out.size());
    out.insert(out.end(), row.begin() + 4, row.begin() + 4 + static_cast<std::ptrdiff_t>(take));
    ptr = Get32(row.data());
  }
  return out;
}

void Database::ReadRow(Table& t, RowPointer rp, std::vector<dao::Value>& out, std::vector<bool>* undecodable) {
  PageNumber page = PointerPage(rp);
  if (page == 0 || page >= pager_->PageCount()) ThrowCorrupt(page, "row pointer beyond the file");
  const std::uint8_t* p = pager_->Read(page);
  if (p[0] != 0x01) ThrowCorrupt(page, "row on a page that is not a data page");
  StoredRow row = GetRow(p, page, PointerRow(rp));
  // Copy: reading long values may evict nothing, but keep the row independent of the cache.
  std::vector<std::uint8_t> bytes(row.bytes.begin(), row.bytes.end());
  std::vector<Cell> cells;
  DecodeRow(t.def, bytes, page, cells);
  out.assign(t.def.columns.size(), dao::Value());
  if (undecodable) undecodable->assign(t.def.columns.size(), false);
  for (std::size_t i = 0; i < t.def.columns.size(); ++i) {
    const ColumnDef& c = t.def.columns[i];
    if (!CanDecode(c.type)) {
      if (undecodable) (*undecodable)[i] = true;
      continue;
    }
    if (c.IsBoolean()) {
      out[i] = dao::Value(static_cast<std::int16_t>(cells[i].present ? -1 : 0));
      continue;
    }
    if (!cells[i].present) continue;
    if (c.IsLong()) {
      if (cells[i].bytes.size() < 12) {
        if (cells[i].bytes.empty()) continue;
        ThrowCorrupt(page, "long value header of column '" + c.name + "' is too short");
      }
      auto data = ReadLongValue(cells[i].bytes, page);
      if (c.type == ColumnType::Memo) out[i] = dao::Value(DecodeText(data));
      else out[i] = dao::Value(std::string(data.begin(), data.end()));
      continue;
    }
    out[i] = DecodeStoredValue(c, cells[i].bytes, page);
  }
}

// ---------------------------------------------------------------------------------- writing

RowPointer Database::PlaceLongValueRow(LongValueColumn& lc, std::span<const std::uint8_t> row, bool mayUseCurrent) {
  if (!(mayUseCurrent && lc.current != 0 && RowFits(pager_->Read(lc.current), row.size()))) {
    if (lc.current != 0) lc.free.Remove(lc.current);
    lc.current = pager_->Allocate();
    InitDataPage(pager_->Write(lc.current), 0, true);
    lc.owned.Add(lc.current);
    lc.free.Add(lc.current);
  }
  std::uint8_t* p = pager_->Write(lc.current);
  unsigned r = AppendRowToPage(p, row);
  if (FreeSpace(p) < kFreeMapThreshold) lc.free.Remove(lc.current);
  return MakeRowPointer(lc.current, r);
}

void Database::StoreLongValue(Table&, LongValueColumn& lc, std::span<const std::uint8_t> data, std::uint8_t* header) {
  std::memset(header, 0, 12);
  if (data.size() <= kLongValueRowMax) {
    RowPointer ptr = PlaceLongValueRow(lc, data, true);
    Put24(header, static_cast<std::uint32_t>(data.size()));
    header[3] = kLvSingle;
    Put32(header + 4, ptr);
    return;
  }
  // A chain: rows of (next pointer, up to 4,072 bytes), placed last chunk first so that each row
  // knows its successor.
  std::size_t chunks = (data.size() + kChainChunkData - 1) / kChainChunkData;
  RowPointer next = 0;
  std::vector<std::uint8_t> row;
  for (std::size_t k = chunks; k-- > 0;) {
    std::size_t from = k * kChainChunkData;
    std::size_t n = std::min(kChainChunkData, data.size() - from);
    row.resize(4 + n);
    Put32(row.data(), next);
    std::memcpy(row.data() + 4, data.data() + from, n);
    next = PlaceLongValueRow(lc, row, n < kChainChunkData);
  }
  Put24(header, static_cast<std::uint32_t>(data.size()));
  header[3] = kLvChain;
  Put32(header + 4, next);
}

void Database::AppendRow(Table& t, std::span<const dao::Value> values, const std::vector<bool>* assigned) {
  RequireWritable();
  LoadTable(t);
  if (t.fixedAreaSize == Table::kUnknownSize) t.fixedAreaSize = t.def.FixedAreaSize();
  for (auto& ix : t.indexes) LoadIndex(t, ix);
  const auto& cols = t.def.columns;
  const std::size_t n = cols.size();
  if (values.size() != n) ThrowError(dao::kErrOperationNotSupported, "Wrong number of values for table '" + t.name + "'.");
  cellBytes_.clear();
  cellOffsets_.assign(n, 0);
  cellLengths_.assign(n, 0);
  if (longData_.size() < n) longData_.resize(n);
  cells_.assign(n, Cell{});
  static const dao::Value kNull;
  auto valueAt = [&](std::size_t i) -> const dao::Value& {
    return assigned && !(*assigned)[i] ? kNull : values[i];
  };
  // 1. Each column's stored bytes; long values aside.
  std::size_t rowSize = 2 + t.fixedAreaSize + (t.def.maxColumns + 7u) / 8u +
                        (t.def.variableColumns ? 4u + 2u * t.def.variableColumns : 0u);
  for (std::size_t i = 0; i < n; ++i) {
    const ColumnDef& c = cols[i];
    const dao::Value& v = valueAt(i);
    if (c.IsBoolean()) {
      cells_[i].present = BooleanValue(v);
      continue;
    }
    if (v.IsNull()) continue;
    cells_[i].present = true;
    cellOffsets_[i] = cellBytes_.size();
    if (c.IsFixed()) {
      cellBytes_.resize(cellBytes_.size() + c.length);
      EncodeFixedValue(c, v, cellBytes_.data() + cellOffsets_[i]);
    } else if (c.type == ColumnType::Text) {
      if (!v.IsText()) throw FieldError(dao::kErrDataTypeConversion, "Data type conversion error.", t, c);
      const std::string& s = v.AsText();
      if (Utf16Length(s) * 2 > c.length)
        throw FieldError(dao::kErrFieldTooSmall,
                         "The field is too small to accept the amount of data you attempted to add.", t, c);
      EncodeText(s, c.Compressible(), cellBytes_);
    } else if (c.IsLong()) {
      auto& data = longData_[i];
      data.clear();
      if (v.IsText()) {
        if (c.type == ColumnType::Memo) {
          bool compress = c.Compressible() && Utf16Length(v.AsText()) <= kCompressMemoMaxChars;
          EncodeText(v.AsText(), compress, data);
        } else {
          data.assign(v.AsText().begin(), v.AsText().end());
        }
      }
      if (data.size() >= (1u << 24))
        throw FieldError(dao::kErrFieldTooSmall,
                         "The field is too small to accept the amount of data you attempted to add.", t, c);
    } else {  // binary
      if (!v.IsText()) throw FieldError(dao::kErrDataTypeConversion, "Data type conversion error.", t, c);
      const std::string& s = v.AsText();
      if (s.size() > c.length)
        throw FieldError(dao::kErrFieldTooSmall,
                         "The field is too small to accept the amount of data you attempted to add.", t, c);
      cellBytes_.insert(cellBytes_.end(), s.begin(), s.end());
    }
    cellLengths_[i] = cellBytes_.size() - cellOffsets_[i];
    if (!c.IsFixed() && !c.IsLong()) rowSize += cellLengths_[i];
  }
  // 2. Long values: inline when short and the row has room, else on long-value pages.
  std::size_t inlineBytes = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (!cols[i].IsLong() || !cells_[i].present) continue;
    rowSize += 12;
    if (longData_[i].size() <= kInlineLongValueMax) inlineBytes += longData_[i].size();
  }
  std::vector<bool>& goesInline = goesInline_;
  goesInline.assign(n, false);
  for (std::size_t i = 0; i < n; ++i)
    if (cols[i].IsLong() && cells_[i].present && longData_[i].size() <= kInlineLongValueMax) goesInline[i] = true;
  while (rowSize + inlineBytes > kMaxRowSize && inlineBytes > 0) {
    std::size_t best = n;
    for (std::size_t i = 0; i < n; ++i)
      if (goesInline[i] && (best == n || longData_[i].size() > longData_[best].size())) best = i;
    goesInline[best] = false;
    inlineBytes -= longData_[best].size();
  }
  if (rowSize + inlineBytes > kMaxRowSize) {
    dao::EngineError e(3047, "Record is too large.");
    e.table = t.name;
    throw e;
  }
  // 3. Index keys, before anything is stored, so that a key that cannot be encoded stores nothing.
  keyBytes_.clear();
  keyEnds_.clear();
  for (auto& ix : t.indexes) {
    if (ix.usable) {
      for (std::size_t k = 0; k < ix.columnPositions.size(); ++k) {
        std::size_t pos = ix.columnPositions[k];
        AppendIndexKey(keyBytes_, cols[pos].type, valueAt(pos), ix.ascending[k]);
      }
    }
    keyEnds_.push_back(keyBytes_.size());
  }
  // Unique and required indexes (only tables made elsewhere have them) refuse what they forbid.
  for (std::size_t k = 0, from = 0; k < t.indexes.size(); from = keyEnds_[k], ++k) {
    const IndexData& ix = t.indexes[k];
    std::uint8_t flags = t.def.realIndexes[k].flags;
    if (!ix.usable || !(flags & 0x09)) continue;
    bool anyNull = false;
    for (std::size_t pos : ix.columnPositions) anyNull = anyNull || valueAt(pos).IsNull();
    if ((flags & 0x08) && anyNull) {
      dao::EngineError e(3058, "Index or primary key cannot contain a Null value.");
      e.table = t.name;
      throw e;
    }
    if ((flags & 0x01) && !anyNull && t.indexes[k].ContainsKey(std::string_view(keyBytes_).substr(from, keyEnds_[k] - from))) {
      dao::EngineError e(3022,
                         "The changes you requested to the table were not successful because they would create "
                         "duplicate values in the index, primary key, or relationship.");
      e.table = t.name;
      throw e;
    }
  }
  // 4. From here on nothing fails: store long values, then the row.
  for (std::size_t i = 0; i < n; ++i) {
    if (!cols[i].IsLong() || !cells_[i].present) continue;
    cellOffsets_[i] = cellBytes_.size();
    cellBytes_.resize(cellBytes_.size() + 12);
    std::uint8_t* header = cellBytes_.data() + cellOffsets_[i];
    const auto& data = longData_[i];
    if (goesInline[i]) {
      std::memset(header, 0, 12);
      Put24(header, static_cast<std::uint32_t>(data.size()));
      header[3] = kLvInline;
      cellBytes_.insert(cellBytes_.end(), data.begin(), data.end());
    } else {
      LongValueColumn* lc = t.LongColumn(i);
      StoreLongValue(t, *lc, data, header);
    }
    cellLengths_[i] = cellBytes_.size() - cellOffsets_[i];
  }
  for (std::size_t i = 0; i < n; ++i)
    if (cells_[i].present && !cols[i].IsBoolean())
      cells_[i].bytes = std::span<const std::uint8_t>(cellBytes_.data() + cellOffsets_[i], cellLengths_[i]);
  rowBytes_.clear();
  EncodeRow(t.def, cells_, rowBytes_);
  if (t.lastDataPage == 0 || !RowFits(pager_->Read(t.lastDataPage), rowBytes_.size())) {
    if (t.lastDataPage != 0) t.free.Remove(t.lastDataPage);
    t.lastDataPage = pager_->Allocate();
    InitDataPage(pager_->Write(t.lastDataPage), t.tdefPage);
    t.owned.Add(t.lastDataPage);
    t.free.Add(t.lastDataPage);
  }
  std::uint8_t* page = pager_->Write(t.lastDataPage);
  unsigned r = AppendRowToPage(page, rowBytes_);
  if (FreeSpace(page) < kFreeMapThreshold) t.free.Remove(t.lastDataPage);
  RowPointer ptr = MakeRowPointer(t.lastDataPage, r);
  std::size_t from = 0;
  for (std::size_t k = 0; k < t.indexes.size(); ++k) {
    std::string_view key = std::string_view(keyBytes_).substr(from, keyEnds_[k] - from);
    from = keyEnds_[k];
    // An ignore-nulls index has no entry for a row whose key columns are all Null.
    bool skip = (t.def.realIndexes[k].flags & 0x02) && key.find_first_not_of('\0') == std::string_view::npos;
    if (t.indexes[k].usable && !skip) {
      IndexData& ix = t.indexes[k];
      ix.Add(key, ptr);
      if ((t.def.realIndexes[k].flags & 0x01) && ix.UnsortedCount() > std::max<std::size_t>(4096, ix.Size() / 8)) ix.Sort();
    }
  }
  ++t.def.rowCount;
  t.dirty = true;
  MaybeCheckpoint();
}

// ---------------------------------------------------------------------------------- checkpoints

PageNumber Database::AllocateReusable() {
  if (!freePages_.empty()) {
    PageNumber n = *freePages_.begin();
    freePages_.erase(freePages_.begin());
    pager_->Write(n);
    return n;
  }
  return pager_->Allocate();
}

void Database::WriteMap(RowPointer where, UsageMap& map) {
  if (where == 0) return;
  PageNumber page = PointerPage(where);
  std::uint8_t* p = pager_->Write(page);
  auto row = RowForUpdate(p, page, PointerRow(where));
  std::vector<std::uint8_t> bytes(row.size());
  map.Encode(bytes, [this] { return pager_->Allocate(); },
             [this](PageNumber n, std::span<const std::uint8_t> data) { std::memcpy(pager_->Write(n), data.data(), kPageSize); });
  p = pager_->Write(page);
  std::memcpy(RowForUpdate(p, page, PointerRow(where)).data(), bytes.data(), bytes.size());
}

void Database::WriteTableMetadata(Table& t) {
  for (std::size_t i = 0; i < t.indexes.size(); ++i) {
    IndexData& ix = t.indexes[i];
    if (!ix.dirty || !ix.usable) continue;
    if (ix.treeEntries.size() != ix.Size()) ix.PrepareTree();
    std::vector<IndexEntry> entries;
    entries.swap(ix.treeEntries);
    std::vector<PageNumber> old = ix.pages.Pages();
    std::size_t reuse = 0;
    UsageMap used;
    IndexPageSink sink;
    sink.allocatePage = [&]() -> PageNumber {
      PageNumber n = reuse < old.size() ? old[reuse++] : AllocateReusable();
      used.Add(n);
      return n;
    };
    sink.writePage = [&](PageNumber n, std::span<const std::uint8_t> data) {
      std::memcpy(pager_->Write(n), data.data(), kPageSize);
    };
    PageNumber root = WriteIndexTree(entries, t.tdefPage, sink);
    for (std::size_t k = reuse; k < old.size(); ++k) freePages_.insert(old[k]);
    ix.pages = used;
    t.def.realIndexes[i].rootPage = root;
    t.def.realIndexes[i].uniqueCount = ix.treeDistinct;
    t.def.realIndexes[i].rowCountField = 0;
    ix.dirty = false;
  }
  WriteMap(t.def.ownedMap, t.owned);
  WriteMap(t.def.freeMap, t.free);
  for (std::size_t i = 0; i < t.indexes.size(); ++i) WriteMap(t.def.realIndexes[i].usageMap, t.indexes[i].pages);
  for (auto& lc : t.longColumns) {
    const ColumnDef& c = t.def.columns[lc.position];
    WriteMap(c.lvOwnedMap, lc.owned);
    WriteMap(c.lvFreeMap, lc.free);
  }
  auto logical = EncodeTableDefinition(t.def);
  std::size_t need = TdefPageCount(logical.size());
  while (t.tdefPages.size() < need) t.tdefPages.push_back(pager_->Allocate());
  WriteTdefPages(logical, std::span<const PageNumber>(t.tdefPages.data(), need),
                 [this](PageNumber n, std::span<const std::uint8_t> data) { std::memcpy(pager_->Write(n), data.data(), kPageSize); });
  t.dirty = false;
}

void Database::WriteGlobalMap() {
  // Bit 1 = free. Pages past the end are free; freed pages keep their content but are free.
  for (int attempt = 0; attempt < 3; ++attempt) {
    PageNumber count = pager_->PageCount();
    std::size_t bytes = ((count + 7) / 8 + 63) / 64 * 64;
    std::uint8_t* p1 = pager_->Write(kGlobalMapPage);
    // Keep the second map row as it is.
    std::vector<std::uint8_t> second(kMapRowSize, 0);
    if (p1[0] == 0x01 && RowCount(p1) >= 2) {
      StoredRow r1 = GetRow(p1, kGlobalMapPage, 1);
      second.assign(r1.bytes.begin(), r1.bytes.end());
    }
    std::vector<std::uint8_t> row;
    if (bytes <= kGlobalInlineMaxBytes) {
      row.assign(5 + bytes, 0xFF);
      row[0] = 0x00;
      Put32(&row[1], 0);
      for (PageNumber n = 0; n < count; ++n)
        if (!freePages_.count(n)) row[5 + n / 8] &= static_cast<std::uint8_t>(~(1u << (n % 8)));
    } else {
      std::size_t needPages = (count + 4096 + kPagesPerBitmapPage - 1) / kPagesPerBitmapPage;
      if (needPages > 17) ThrowDiskIo(path_, "the database has reached its largest size");
      bool grew = false;
      while (globalBitmapPages_.size() < needPages) {
        globalBitmapPages_.push_back(pager_->Allocate());
        grew = true;
      }
      if (grew) continue;  // page count changed: recompute
      row.assign(kMapRowSize, 0);
      row[0] = 0x01;
      for (std::size_t j = 0; j < globalBitmapPages_.size(); ++j) {
        PageNumber bp = globalBitmapPages_[j];
        Put32(&row[1 + 4 * j], bp);
        std::uint8_t* b = pager_->Write(bp);
        std::memset(b, 0xFF, kPageSize);
        b[0] = 0x05;
        b[1] = 0x01;
        b[2] = b[3] = 0;
        PageNumber lo = static_cast<PageNumber>(j * kPagesPerBitmapPage);
        for (PageNumber k = 0; k < kPagesPerBitmapPage; ++k) {
          PageNumber n = lo + k;
          if (n < count && !freePages_.count(n)) b[4 + k / 8] &= static_cast<std::uint8_t>(~(1u << (k % 8)));
        }
      }
    }
    p1 = pager_->Write(kGlobalMapPage);
    InitDataPage(p1, 1);
    AppendRowToPage(p1, row);
    AppendRowToPage(p1, second);
    return;
  }
}

void Database::Checkpoint() {
  if (!open_ || readOnly_) return;
  auto start = std::chrono::steady_clock::now();
  // Sorting the index arrays is the bulk of a checkpoint's work and touches nothing shared:
  // sort them side by side, then write the trees one after the other.
  {
    std::vector<IndexData*> toSort;
    for (auto& t : tables_)
      if (t->dirty)
        for (auto& ix : t->indexes)
          if (ix.dirty && ix.usable) toSort.push_back(&ix);
    std::vector<std::thread> workers;
    for (std::size_t i = 1; i < toSort.size(); ++i)
      if (toSort[i]->Size() > 50000) workers.emplace_back([ix = toSort[i]] { ix->PrepareTree(); });
    for (std::size_t i = 0; i < toSort.size(); ++i)
      if (i == 0 || toSort[i]->Size() <= 50000) toSort[i]->PrepareTree();
    for (auto& w : workers) w.join();
  }
  bool any = false;
  for (auto& t : tables_) {
    if (!t->dirty) continue;
    WriteTableMetadata(*t);
    any = true;
  }
  if (any || pager_->HasDirtyPages()) {
    WriteGlobalMap();
    pager_->Checkpoint();
  }
  lastCheckpoint_ = std::chrono::steady_clock::now();
  lastCheckpointCost_ = std::chrono::duration_cast<std::chrono::milliseconds>(lastCheckpoint_ - start);
}

void Database::MaybeCheckpoint() {
  if (++appendsSinceClockCheck_ < 1024) return;
  appendsSinceClockCheck_ = 0;
  pager_->Trim();
  auto now = std::chrono::steady_clock::now();
  // Writing the indexes costs more as tables grow: never spend more than a third of the time on it.
  auto interval = std::max(checkpointInterval, 2 * lastCheckpointCost_);
  if (now - lastCheckpoint_ >= interval) Checkpoint();
}

void Database::Close() {
  if (!open_) return;
  try {
    Checkpoint();
  } catch (...) {
    open_ = false;
    pager_.reset();
    lock_.reset();
    throw;
  }
  open_ = false;
  pager_.reset();
  lock_.reset();
}

}  // namespace jet
