// An open Jet 4 database file: the pager, the catalog and every table, with the operations the
// DAO layer needs: create a file from nothing, open one, create tables, append rows, scan and
// read rows, index lookups, and atomic checkpoints (at Close, and every few seconds of writing).
//
// jet::Database owns its Pager and Tables; a Table reference stays valid until Close. Files are
// locked against a second writer while open; a file that cannot be written (read-only on disk)
// opens read-only and refuses changes.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/engine_error.h"
#include "engine/base/value.h"
#include "engine/jet/page_file.h"
#include "engine/jet/pager.h"
#include "engine/jet/row_codec.h"
#include "engine/jet/row_encoder.h"
#include "engine/jet/table.h"

namespace jet {

class FileLock;

// The value of a cell of a column whose values lie in the row itself (not Memo or OLE; a type
// CanDecode accepts), as Database::DecodeCell gives it, into out (whose text storage is reused).
void DecodeInRowCell(const ColumnDef& column, const Cell& cell, PageNumber page, dao::Value& out);

struct NewColumn {
  std::string name;
  ColumnType type = ColumnType::Text;
  std::uint16_t characters = 0;  // text only
  bool allowZeroLength = false;
};

struct NewIndex {
  std::string name;
  std::vector<std::string> columns;
  bool unique = false;
  bool primary = false;
  bool ignoreNulls = false;
};

class Database {
 public:
  static std::unique_ptr<Database> Create(const std::string& path);
  static std::unique_ptr<Database> Open(const std::string& path);
  // Reads without locking or writing anything (every change is refused). A file whose journal
  // holds a sealed checkpoint (interrupted, or being written by another process) cannot be
  // restored from here and is refused with 3051 naming the journal; Open does the same when the
  // file cannot be written.
  static std::unique_ptr<Database> OpenReadOnly(const std::string& path);
  // On a page file the caller made (tests: memory files, fault injection). No lock, no journal.
  static std::unique_ptr<Database> CreateOn(std::unique_ptr<PageFile> file);
  static std::unique_ptr<Database> OpenOn(std::unique_ptr<PageFile> file);
  ~Database();

  const std::string& Path() const { return path_; }
  bool ReadOnly() const { return readOnly_; }
  bool IsOpen() const { return open_; }
  PageNumber PageCount() const { return pager_->PageCount(); }

  // Tables in catalog order, system tables included.
  const std::vector<std::unique_ptr<Table>>& Tables() const { return tables_; }
  Table* FindTable(std::string_view name);

  Table& CreateTable(const std::string& name, const std::vector<NewColumn>& columns,
                     const std::vector<NewIndex>& indexes);

  // Appends one row; values has one entry per column (in definition order), each already in the
  // column's kind (see value_codec.h); with assigned (a flag per column), columns flagged 0 are
  // Null whatever values holds. Either the whole row is stored or nothing is.
  void AppendRow(Table& table, std::span<const dao::Value> values,
                 const std::vector<std::uint8_t>* assigned = nullptr);
  // What encoding the table's new rows takes (its indexes loaded), for encoding them elsewhere,
  // possibly on another thread (row_encoder.h). Refuses as AppendRow does for a table that
  // cannot take rows.
  std::shared_ptr<const RowShape> RowShapeOf(Table& table);
  // Appends a row encoded by RowEncoder::Finish for the table's current shape (an error
  // otherwise), as AppendRow stores the values it was encoded from.
  void AppendPreparedRow(Table& table, const PreparedRow& row);

  // Pointers of every row in storage order. A row that was moved (its slot holds a forwarding
  // pointer) is listed under its original slot, which is where index entries point; reading
  // follows the pointer.
  void ScanRows(Table& table, std::vector<RowPointer>& out);
  // The row's values, one per column. Columns of a type this engine cannot decode read as Null
  // and are flagged in undecodable (when given).
  void ReadRow(Table& table, RowPointer row, std::vector<dao::Value>& out,
               std::vector<bool>* undecodable = nullptr);
  // The row split into cells without decoding them: bytes receives a copy of the stored row (the
  // cells point into it) and the page it lives on is returned (for messages). A moved row is read
  // from where it lives now.
  PageNumber ReadRowCells(Table& table, RowPointer row, std::vector<std::uint8_t>& bytes,
                          std::vector<Cell>& cells);
  // The same without the copy and without splitting: the layout refers to the row in the cached
  // page, which is returned with the page's number in page. It stays valid while
  // PageStillCached(page, returned) holds (the cache drops pages only at a trim or a checkpoint;
  // appending rows to a page leaves the rows already on it where they are).
  const std::uint8_t* ReadRowInPlace(Table& table, RowPointer row, RowLayout& layout, PageNumber& page);
  bool PageStillCached(PageNumber page, const std::uint8_t* bytes) {
    return page < pager_->PageCount() && pager_->Read(page) == bytes;
  }
  // The value of one column from its cell, as ReadRow gives it; undecodable (when given) is set
  // for a column of a type this engine cannot decode (the value is then Null).
  dao::Value DecodeCell(const Table& table, std::size_t column, const Cell& cell, PageNumber page,
                        bool* undecodable = nullptr);
  // The same into out, whose text storage is reused (a value decoded row after row allocates
  // only when a text outgrows every earlier one).
  void DecodeCellInto(const Table& table, std::size_t column, const Cell& cell, PageNumber page,
                      dao::Value& out, bool* undecodable = nullptr);
  // Stored bytes of a long value from its 12-byte header onward.
  std::vector<std::uint8_t> ReadLongValue(std::span<const std::uint8_t> stored, PageNumber page);

  // The index's entries, complete and sorted. Throws when its keys cannot be encoded.
  IndexData& Index(Table& table, std::size_t realIndex);
  // The same, leaving entries added since the last sort where they are (see IndexData::Sort).
  IndexData& UnsortedIndex(Table& table, std::size_t realIndex);
  // The key of the given column values (one per index column).
  std::string KeyFor(const Table& table, const IndexData& index, std::span<const dao::Value> values) const;
  // The same into key (its storage reused).
  void KeyFor(const Table& table, const IndexData& index, std::span<const dao::Value> values,
              std::string& key) const;

  // Reads the table's usage maps (once) and checks them against the file and each other: every
  // page they name lies in the file, no page is named by two of them, and the row count of the
  // definition fits the data pages. A map or count that fails is a damaged file (3049).
  void LoadTable(Table& table);

  // A strict check of the whole file as it stands (nothing is changed): every page a structure
  // names lies in the file, no page belongs to two structures, each page is of the kind its
  // owner says, every page in use is owned by a map or a definition and every owned page is in
  // use in the global map, no free page lies after the last page in use (the committed length),
  // and each table holds the rows its definition counts, its indexes one entry per row. Returns
  // one line per problem found; none for a sound file. It is meant for the files this engine
  // writes: Access itself sometimes leaves a free last page, and some files hold pages it never
  // freed.
  std::vector<std::string> CheckStructure();

  void Checkpoint();
  void Close();  // checkpoint, then release the file

  // The sort order new text columns get (the header's).
  std::uint16_t DefaultSortOrder() const { return defaultSortOrder_; }
  // True when compaction would drop nothing from this file as it stands on disk: nothing is
  // waiting to be written, the global map was read and marks no page free, and no data page
  // holds a deleted or a moved row. Reads every page straight from the file, in large runs.
  bool HasNothingToReclaim();

  // Cache bounds (see Pager::SetLimits).
  void SetCacheLimits(std::size_t maxCleanPages, std::size_t maxDirtyPages) {
    pager_->SetLimits(maxCleanPages, maxDirtyPages);
  }

  // Writing more than this long without a checkpoint triggers one (tests may shorten it).
  std::chrono::milliseconds checkpointInterval{5000};

 private:
  friend class TableCopier;  // the bulk row copy of compaction (table_copy.cpp)
  Database() = default;
  void InitNew();
  void ReadCatalog();
  // Marks the database open and reads its catalog; a failure closes it again, naming the file.
  void OpenCatalog();
  Table& CreateStorage(std::unique_ptr<Table> table, PageNumber tdefPage);
  RowPointer AddMapRow();
  void LoadIndex(Table& table, IndexData& index);
  // Refuses an index whose usage map names a page that is not one of its index pages (pages in
  // known, sorted, are known to be).
  void CheckIndexMap(const Table& table, const IndexData& index, const std::vector<PageNumber>& known);
  [[noreturn]] void Corrupt(PageNumber page, const std::string& what) const;
  void WriteTableMetadata(Table& table);
  void WriteMap(RowPointer where, UsageMap& map);
  void ReadMap(RowPointer where, UsageMap& map);
  void WriteGlobalMap();
  PageNumber AllocateReusable();
  // Refuses a file whose global map has a page free that a structure owns: reusing it would
  // overwrite that structure. Loads every table (only when some page is free).
  void CheckFreePages();
  void StoreLongValue(Table& table, LongValueColumn& column, std::span<const std::uint8_t> data,
                      std::uint8_t* header);
  RowPointer PlaceLongValueRow(LongValueColumn& column, std::span<const std::uint8_t> row,
                               bool mayUseCurrent);
  void RequireWritable() const;
  void MaybeCheckpoint();
  // The table's shape, its indexes loaded; refuses a table that cannot take rows.
  const RowShape& ShapeOf(Table& table);
  // Refuses a new row's keys that a unique or required index forbids.
  void CheckNewKeys(const Table& table, std::string_view keys, std::span<const std::size_t> keyEnds,
                    std::span<const std::uint8_t> keyHasNull) const;
  // Stores an encoded row on the table's last data page (or a new one) and adds its keys.
  void PlaceRow(Table& table, std::span<const std::uint8_t> rowBytes, std::string_view keys,
                std::span<const std::size_t> keyEnds);

  std::string path_;
  std::unique_ptr<FileLock> lock_;
  std::unique_ptr<Pager> pager_;
  std::vector<std::unique_ptr<Table>> tables_;
  std::set<PageNumber> freePages_;
  bool globalMapRead_ = false;  // the global map was read at open (freePages_ holds what it marks)
  std::vector<PageNumber> globalBitmapPages_;
  PageNumber mapPage_ = 0;                   // usage-map page receiving new map rows
  std::uint16_t defaultSortOrder_ = 0x0409;  // the file's, for text columns that name none
  bool readOnly_ = false;
  bool open_ = false;
  std::uint32_t appendsSinceClockCheck_ = 0;
  std::chrono::steady_clock::time_point lastCheckpoint_ = std::chrono::steady_clock::now();
  std::chrono::milliseconds lastCheckpointCost_{0};

  // Scratch buffers of the append path, kept to avoid allocating per row.
  RowEncoder encoder_;
  PreparedRow newRow_;
  std::vector<std::uint8_t> rowBytes_;
};

// Opens the file read-only and runs Database::CheckStructure on it; a file that does not open
// gives the reason as its one problem.
std::vector<std::string> CheckFileStructure(const std::string& path);

// Days since 1899-12-30 for the current local time.
double NowAsOleDate();

}  // namespace jet
