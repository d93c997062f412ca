// Database: creating and opening files, the catalog, and creating tables.
#include "engine/jet/database.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>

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
#include "platform/platform.h"

namespace jet {
namespace {

constexpr PageNumber kGlobalMapPage = 1;

// Writes an index leaf with no entries: its free-space field holds the full entry capacity and its
// owner is the table's definition page. CreateStorage uses it as the root of each new index.
void InitEmptyLeaf(std::uint8_t* page, PageNumber tdef) {
  std::memset(page, 0, kPageSize);
  page[0] = kIndexLeafPage;
  page[1] = 0x01;
  Put16(page + 2, static_cast<std::uint32_t>(kIndexEntryCapacity));
  Put32(page + 4, tdef);
}

bool IsSystemName(std::string_view name) { return name.size() >= 4 && NamesEqual(name.substr(0, 4), "MSys"); }

// A read-only open cannot restore a database from its journal, and a sealed journal means the
// file may hold a half-written checkpoint: such a file is refused, naming the journal, until an
// open with write access restores it (or the writer still at work finishes). A journal that was
// never sealed (see journal.h for its header) means the file was not touched yet, and one
// without records only names the committed length: the pages beyond it that a writer put there
// ahead of its checkpoint are referenced by nothing the reader sees.
void RefuseSealedJournal(const std::string& path) {
  const std::string journal = RollbackJournal::JournalPath(path);
  platform::File in;
  if (!platform::File::Open(journal, platform::OpenFor::ReadOnly, in).Ok()) return;
  constexpr std::size_t kMagicSize = 8, kOffRecordCount = 16, kOffSealed = 24;
  std::array<std::uint8_t, kOffSealed + 4> header{};
  if (!in.ReadAt(header.data(), header.size(), 0).Ok()) return;
  if (std::memcmp(header.data(), "PYLJRNL1", kMagicSize) != 0 || Get32(header.data() + kOffSealed) != 1 ||
      Get32(header.data() + kOffRecordCount) == 0)
    return;
  dao::ThrowError(dao::kErrCannotOpenFile,
                  "Cannot open '" + path + "' read-only: the journal '" + journal +
                      "' holds a checkpoint that was interrupted or is still being written. Open the "
                      "database once with write access to restore it.",
                  {.file = path});
}

// The first page at or past pageCount that the global map row (bit 1 = free) marks in use, or 0
// when there is none: a file cut short of the pages its map says it has (a bitmap page of the
// map that lies past the end is one of them).
PageNumber InUseBeyondEnd(std::span<const std::uint8_t> row, PageNumber pageCount,
                          const PageReader& readPage) {
  if (row.size() < 5) return 0;
  if (row[0] == 0x00) {
    const std::uint64_t start = Get32(row.data() + 1);
    for (std::uint64_t i = 0; i < (row.size() - 5) * 8; ++i) {
      const std::uint64_t page = start + i;
      if (page >= pageCount && page <= 0xFFFFFFu && !((row[5 + i / 8] >> (i % 8)) & 1))
        return static_cast<PageNumber>(page);
    }
    return 0;
  }
  if (row[0] != 0x01) return 0;
  std::array<std::uint8_t, kPageSize> bitmap{};
  constexpr std::size_t kMaxBitmapPages = (kMapRowSize - 1) / 4;  // 17 cover the largest file
  for (std::size_t j = 0; j < kMaxBitmapPages && 1 + 4 * j + 4 <= row.size(); ++j) {
    const PageNumber bp = Get32(row.data() + 1 + 4 * j);
    const std::uint64_t lo = std::uint64_t{j} * kPagesPerBitmapPage;
    if (bp >= pageCount) return bp;
    if (bp == 0 || lo + kPagesPerBitmapPage <= pageCount) continue;
    readPage(bp, bitmap);
    if (bitmap[0] != 0x05) continue;
    for (std::uint64_t k = pageCount > lo ? pageCount - lo : 0; k < kPagesPerBitmapPage; ++k)
      if (!((bitmap[4 + k / 8] >> (k % 8)) & 1)) return static_cast<PageNumber>(lo + k);
  }
  return 0;
}

}  // namespace

double NowAsOleDate() {
  std::time_t t = std::time(nullptr);
  // OLE dates count days from 30 December 1899 in local time, and 25569 is the day number of 1
  // January 1970. With a zero offset, t = 129600 gives 1.5 + 25569 = 25570.5, noon on 2 January
  // 1970.
  double seconds = static_cast<double>(t) + static_cast<double>(platform::LocalOffsetSeconds(t));
  return seconds / 86400.0 + 25569.0;
}

// ---------------------------------------------------------------------------------- opening

std::unique_ptr<Database> Database::Create(const std::string& path) {
  // The new file is built under a temporary name and appears under its own name only once its
  // first checkpoint is complete, so a process killed while creating never leaves a file that
  // does not open. A temporary file or journal that a killed creation left behind goes first:
  // no database of that name exists for them to belong to.
  if (platform::PathExists(path)) ThrowFileExists(path);
  const std::string building = path + ".creating";
  std::error_code ignored;
  // The journal is looked up under the final path, not the building name, because the pager below
  // is also given the final path. A stale one left here would be handed to Recover by a later
  // Open.
  for (const std::string& stale : {building, RollbackJournal::JournalPath(path)}) {
    if (std::filesystem::is_regular_file(stale, ignored)) std::filesystem::remove(stale, ignored);
  }
  auto file = OpenDiskPageFile(building, OpenMode::CreateNew, path);
  std::unique_ptr<Database> db(new Database());
  db->path_ = path;
  try {
    db->lock_ = std::make_unique<FileLock>(building);
    db->pager_ = std::make_unique<Pager>(std::move(file), path, true);
    db->open_ = true;
    // InitNew ends with a checkpoint, so the pages are written before PublishNewFile gives the
    // file its real name. Swapping the two would expose an incomplete database.
    db->InitNew();
    PublishNewFile(building, path);
  } catch (...) {
    // Clearing open_ first keeps the destructor from calling Close on a half-built database. The
    // object is then destroyed before the removal so that its file and lock are released; some
    // platforms refuse to delete a file that is still open.
    db->open_ = false;
    db.reset();
    std::filesystem::remove(building, ignored);
    throw;
  }
  return db;
}

std::unique_ptr<Database> Database::Open(const std::string& path) {
  std::unique_ptr<Database> db(new Database());
  db->path_ = path;
  std::unique_ptr<PageFile> file;
  if (!platform::PathExists(path)) ThrowFileNotFound(path);
  // A file without write permission is not an error here: the open falls back to read-only, takes
  // no lock and attempts no recovery, and RequireWritable later rejects changes.
  if (!platform::CanWrite(path)) {
    db->readOnly_ = true;
    RefuseSealedJournal(path);
    file = OpenDiskPageFile(path, OpenMode::ReadOnly);
  } else {
    // The order matters: the lock is held before Recover may write to the file, and recovery
    // finishes before the pager exists, so the pager cannot read pages that are about to be
    // restored.
    db->lock_ = std::make_unique<FileLock>(path);
    file = OpenDiskPageFile(path, OpenMode::ReadWrite);
    RollbackJournal::Recover(path, *file);
  }
  db->pager_ = std::make_unique<Pager>(std::move(file), path, !db->readOnly_);
  db->OpenCatalog();
  return db;
}

// Forces read-only access even when the file could be written. Like the fallback in Open it takes
// no lock, so the sealed-journal check is what stops it from reading an interrupted checkpoint.
std::unique_ptr<Database> Database::OpenReadOnly(const std::string& path) {
  std::unique_ptr<Database> db(new Database());
  db->path_ = path;
  db->readOnly_ = true;
  RefuseSealedJournal(path);
  db->pager_ = std::make_unique<Pager>(OpenDiskPageFile(path, OpenMode::ReadOnly), path, false);
  db->OpenCatalog();
  return db;
}

void Database::OpenCatalog() {
  open_ = true;
  try {
    ReadCatalog();
  } catch (dao::EngineError& e) {
    open_ = false;
    e.NameFile(path_);
    throw;
  }
}

// Runs on a page file supplied by the caller, taking ownership of it, with no lock, temporary name
// or journal recovery. The path is copied out first because the pointer is empty after the move.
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
  if (!open_) dao::ThrowError(dao::kErrOperationNotSupported, "The database is closed.");
  if (readOnly_) {
    dao::ThrowError(dao::kErrReadOnly, dao::ErrorText(dao::kErrReadOnly), {.file = path_});
  }
}

// Lays out a new file in a fixed order that readers depend on: header on page 0, global map on
// page 1, system table definitions from page 2. Storage, catalog rows and access-control rows
// follow, and a checkpoint writes the result.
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
  // All definition pages are taken before any storage is created. CreateStorage allocates map and
  // index pages of its own, which would otherwise land between the definitions and move them off
  // their expected numbers.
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
  // The date comes from a constant rather than the clock, so the built-in objects carry the same
  // creation date in every new file.
  double created = GetDouble(kTemplateCreationDate.data());
  // Relies on the order of SystemTableSpecs: the object catalog first, the access-control table
  // second. The numeric column positions below likewise depend on the column order of those specs.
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
    // The four values follow the table's column order, and a true inheritable flag is stored as
    // -1, not 1.
    std::vector<dao::Value> v{dao::Value(a.objectId), dao::Value(a.sid), dao::Value(a.acm),
                              dao::Value(static_cast<std::int16_t>(a.inheritable ? -1 : 0))};
    AppendRow(aces, v);
  }
  Checkpoint();
}

void Database::ReadCatalog() {
  std::array<std::uint8_t, kPageSize> page0{};
  if (pager_->PageCount() < 3) {
    dao::ThrowError(dao::kErrNotADatabase, dao::ErrorText(dao::kErrNotADatabase, path_), {.file = path_});
  }
  std::memcpy(page0.data(), pager_->Read(0), kPageSize);
  defaultSortOrder_ = ParseHeaderPage(page0, path_).sortOrder;
  auto readPage = [this](PageNumber n, std::span<std::uint8_t> out) {
    if (n >= pager_->PageCount()) ThrowCorrupt(n, "global map page beyond the end of the file");
    std::memcpy(out.data(), pager_->Read(n), kPageSize);
  };
  // A file shorter than its global map says it is was cut short: every page past the cut that
  // the map has in use is lost.
  PageNumber lost = 0;
  try {
    const std::uint8_t* p1 = pager_->Read(kGlobalMapPage);
    if (p1[0] == 0x01 && RowCount(p1) > 0)
      lost = InUseBeyondEnd(GetRow(p1, kGlobalMapPage, 0).bytes, pager_->PageCount(), readPage);
  } catch (const dao::EngineError&) {
    // A map that cannot be read tells nothing about the length.
  }
  if (lost != 0) {
    Corrupt(lost, "the file ends at page " + std::to_string(pager_->PageCount()) +
                      ", but its global map has page " + std::to_string(lost) + " in use");
  }
  // The global map: pages it marks free may be reused for index pages. A map that cannot be
  // read only costs that reuse (it is rewritten whole at the next checkpoint).
  if (!readOnly_) {
    try {
      const std::uint8_t* p1 = pager_->Read(kGlobalMapPage);
      if (p1[0] == 0x01 && RowCount(p1) > 0) {
        StoredRow row = GetRow(p1, kGlobalMapPage, 0);
        std::vector<std::uint8_t> copy(row.bytes.begin(), row.bytes.end());
        UsageMap freeMap;
        freeMap.Decode(copy, kGlobalMapPage, readPage, true, pager_->PageCount());
        for (PageNumber n : freeMap.Pages())
          if (n > 5) freePages_.insert(n);
        if (!copy.empty() && copy[0] == 1)
          for (PageNumber bp : freeMap.BitmapPages()) globalBitmapPages_.push_back(bp);
        globalMapRead_ = true;
      }
    } catch (const dao::EngineError&) {
      freePages_.clear();
      globalBitmapPages_.clear();
      globalMapRead_ = false;
    }
  }
  // MSysObjects is always on page 2.
  auto objects = std::make_unique<Table>();
  objects->name = "MSysObjects";
  objects->tdefPage = 2;
  auto reader = [this](PageNumber n, std::span<std::uint8_t> out) {
    std::memcpy(out.data(), pager_->Read(n), kPageSize);
  };
  auto logical = ReadTdefChain(2, pager_->PageCount(), reader, &objects->tdefPages);
  objects->def = DecodeTableDefinition(logical, 2);
  objects->system = true;
  objects->catalogFlags = kSystemObjectFlags;
  Table& cat = *objects;
  std::vector<std::unique_ptr<Table>> found;
  int idCol = cat.ColumnPosition("Id"), parentCol = cat.ColumnPosition("ParentId"),
      nameCol = cat.ColumnPosition("Name"), typeCol = cat.ColumnPosition("Type"),
      flagsCol = cat.ColumnPosition("Flags"), propCol = cat.ColumnPosition("LvProp");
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
    // The catalog's columns have the types its own (stored) definition gives them: a damaged
    // definition can make them anything.
    const dao::Value& flagsValue = values[static_cast<std::size_t>(flagsCol)];
    if (type.kind() != dao::Value::Kind::Integer || parent.kind() != dao::Value::Kind::Long ||
        values[static_cast<std::size_t>(idCol)].kind() != dao::Value::Kind::Long ||
        (!flagsValue.IsNull() && flagsValue.kind() != dao::Value::Kind::Long))
      ThrowCorrupt(2, "the catalog table's columns have the wrong types");
    if ((type.AsInteger() & 0x7F) != kObjectTypeTable || parent.AsLong() != kTablesContainerId) continue;
    auto id = static_cast<std::uint32_t>(values[static_cast<std::size_t>(idCol)].AsLong());
    PageNumber tdef = id & 0x00FFFFFF;
    std::string name = values[static_cast<std::size_t>(nameCol)].IsText()
                           ? values[static_cast<std::size_t>(nameCol)].AsText()
                           : "";
    std::int32_t flags = values[static_cast<std::size_t>(flagsCol)].IsNull()
                             ? 0
                             : values[static_cast<std::size_t>(flagsCol)].AsLong();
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
  // Free pages are reused for index pages: the ones the global map has free must be free.
  if (!readOnly_) CheckFreePages();
}

void Database::Corrupt(PageNumber page, const std::string& what) const {
  ThrowCorruptFile(path_, page, what);
}

Table* Database::FindTable(std::string_view name) {
  for (auto& t : tables_)
    if (NamesEqual(t->name, name)) return t.get();
  return nullptr;
}

// ---------------------------------------------------------------------------------- creating

RowPointer Database::AddMapRow() {
  std::vector<std::uint8_t> zero(kMapRowSize, 0);
  // Map rows share a page until it is full. A mapPage_ of 0 means there is no current page, so
  // callers reset it to 0 to make the next table start on a fresh one.
  if (mapPage_ == 0 || !RowFits(pager_->Read(mapPage_), kMapRowSize)) {
    mapPage_ = pager_->Allocate();
    InitDataPage(pager_->Write(mapPage_), 0);
  }
  unsigned r = AppendRowToPage(pager_->Write(mapPage_), zero);
  return MakeRowPointer(mapPage_, r);
}

// Takes ownership of a laid-out table and gives it its pages: extra definition pages if the
// encoded definition needs them, map rows, and an empty root per index. It then fills the
// in-memory state by hand, as there is nothing on disk to load, and registers the table.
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
      // The column number is used directly as a position in the column list, which requires a new
      // table's columns to be numbered in list order from 0.
      ix.columnPositions.push_back(static_cast<std::size_t>(col.number));
      ix.ascending.push_back(col.ascending);
    }
    ix.pages.Add(t->def.realIndexes[i].rootPage);
    ix.loaded = true;
    // Marked dirty although it has no entries, as the table itself is below, because neither has
    // been written in its final form yet.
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
  auto fail = [&](dao::ErrorNumber number, const std::string& text) {
    dao::ThrowError(number, text, {.file = path_, .table = name});
  };

  if (name.empty() || name.size() > 64 || name.front() == ' ' ||
      name.find_first_of(".!`[]") != std::string::npos)
    fail(dao::kErrInvalidName, dao::ErrorText(dao::kErrInvalidName, name));
  if (FindTable(name)) fail(dao::kErrObjectExists, dao::ErrorText(dao::kErrObjectExists, name));
  if (columns.empty()) fail(dao::kErrNoFieldDefined, dao::ErrorText(dao::kErrNoFieldDefined));
  if (columns.size() > 255) fail(dao::kErrTooManyFields, dao::ErrorText(dao::kErrTooManyFields));
  if (indexes.size() > 32) fail(dao::kErrTooManyIndexes, dao::ErrorText(dao::kErrTooManyIndexes, name));
  TableSpec spec;
  spec.name = name;
  std::vector<bool> zeroLength;
  auto validName = [](const std::string& n) {
    return !n.empty() && n.size() <= 64 && n.front() != ' ' && n.find_first_of(".!`[]") == std::string::npos;
  };
  for (const auto& c : columns) {
    if (!validName(c.name)) fail(dao::kErrInvalidName, dao::ErrorText(dao::kErrInvalidName, c.name));
    for (const auto& other : spec.columns)
      if (NamesEqual(other.name, c.name))
        fail(dao::kErrFieldDefinedTwice, dao::ErrorText(dao::kErrFieldDefinedTwice));
    ColumnSpec s;
    s.name = c.name;
    s.type = c.type;
    s.compress = c.type == ColumnType::Text || c.type == ColumnType::Memo;
    if (c.type == ColumnType::Text) s.length = static_cast<std::uint16_t>(2 * c.characters);
    if (c.type == ColumnType::Binary) s.length = c.characters;
    spec.columns.push_back(s);
    zeroLength.push_back(c.allowZeroLength);
  }
  for (const auto& ix : indexes) {
    if (!validName(ix.name)) fail(dao::kErrInvalidName, dao::ErrorText(dao::kErrInvalidName, ix.name));
    IndexSpec s;
    s.name = ix.name;
    for (const auto& colName : ix.columns) {
      std::uint16_t found = 0xFFFF;
      for (std::size_t i = 0; i < spec.columns.size(); ++i)
        if (NamesEqual(spec.columns[i].name, colName)) found = static_cast<std::uint16_t>(i);
      if (found == 0xFFFF) fail(dao::kErrItemNotFound, dao::ErrorText(dao::kErrItemNotFound));
      s.columns.push_back(found);
    }
    s.flags = static_cast<std::uint8_t>(0x80 | (ix.unique || ix.primary ? 0x01 : 0) |
                                        (ix.ignoreNulls ? 0x02 : 0) | (ix.primary ? 0x08 : 0));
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
  // Every column stored with the compression flag says so in its properties too, as Access's own
  // tables do; the table designer shows the flag only through the property.
  std::vector<ColumnProperties> properties;
  for (std::size_t i = 0; i < table.def.columns.size(); ++i)
    properties.push_back({table.def.columns[i].name, zeroLength[table.def.columns[i].number],
                          table.def.columns[i].Compressible()});
  table.properties = ColumnPropertiesBlob(properties);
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
  if (!table.properties.empty()) set("LvProp", dao::Value(table.properties));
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

}  // namespace jet
