// DBEngine::CompactDatabase: a new, complete copy of a closed database, built table by table:
// each table is defined anew through the engine interface (fields, their properties, indexes),
// so the copy has a fresh catalog; then its rows are copied in storage order onto tightly packed
// data pages, its indexes are built in one pass, and no free pages are carried over.
//
// Rows of a table whose new definition lays rows out as the source's does (every table this
// engine made) are copied as stored bytes (jet/table_copy.h), reading the source sequentially
// with small caches on both files; other tables (made by other programs) go value by value.
//
// A source that holds nothing compaction would drop (no free page, no deleted or moved row) and
// only tables laid out as their copies would be is copied as it stands, by the system: the
// rebuild would only write the same tables, rows and keys again, at several times the cost.
//
// A caller that replaces the source with its copy may ask for no copy at all when it would be
// the source as it stands: the rows are then only read through, as the copy would read them.
//
// The copy is written under a temporary name beside the destination and renamed to the
// destination only once it is complete and closed, so a failure (a full disk, an unreadable
// row) never leaves a partial file under the destination's name; the source is only read.
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/base/engine_error.h"
#include "engine/dao.h"
#include "engine/database_impl.h"
#include "engine/jet/table_copy.h"
#include "platform/platform.h"

namespace dao {
namespace {

namespace fs = std::filesystem;

// Cache bounds while compacting, in pages: the source is read once, in order, so its cache only
// serves long values; the copy's new pages go to its file as they fill.
constexpr std::size_t kSourceCleanPages = 512;
constexpr std::size_t kCopyCleanPages = 512;
constexpr std::size_t kCopyDirtyPages = 1024;

bool SamePath(const std::string& a, const std::string& b) {
  std::error_code ec1, ec2;
  fs::path pa = fs::weakly_canonical(a, ec1);
  fs::path pb = fs::weakly_canonical(b, ec2);
  if (ec1 || ec2) return a == b;
  return pa == pb;
}

void RemoveQuietly(const std::string& path) {
  std::error_code ignored;
  fs::remove(path, ignored);
  fs::remove(path + "-journal", ignored);
}

void CopyDefinition(Database& dst, const TableDef& src) {
  TableDef& td = dst.CreateTableDef(src.Name());
  for (int i = 0; i < src.Fields.Count(); ++i) {
    const Field& f = src.Fields[i];
    Field& copy = td.CreateField(f.Name(), f.Type(), f.Type() == dbText ? f.Size() : 0);
    copy.AllowZeroLength = f.AllowZeroLength;
    td.Fields.Append(copy);
  }
  for (int i = 0; i < src.Indexes.Count(); ++i) {
    const Index& x = src.Indexes[i];
    Index& copy = td.CreateIndex(x.Name());
    copy.Fields = x.Fields;
    copy.Primary = x.Primary;
    copy.Unique = x.Unique;
    copy.IgnoreNulls = x.IgnoreNulls;
    td.Indexes.Append(copy);
  }
  dst.TableDefs.Append(td);
}

void CopyRows(Database& src, Database& dst, const std::string& table) {
  std::unique_ptr<Recordset> in = src.OpenRecordset(table, dbOpenTable);
  std::unique_ptr<Recordset> out = dst.OpenRecordset(table, dbOpenTable);
  const int count = in->FieldCount();
  std::vector<Field*> from, to;
  for (int i = 0; i < count; ++i) {
    from.push_back(&in->Fields(i));
    to.push_back(&out->Fields(from.back()->Name()));
  }
  while (!in->Eof()) {
    out->AddNew();
    for (int i = 0; i < count; ++i) {
      const Value& v = from[static_cast<std::size_t>(i)]->Value();
      if (!v.IsNull()) *to[static_cast<std::size_t>(i)] = v;
    }
    out->Update();
    in->MoveNext();
  }
  out->Close();
  in->Close();
}

// Writes the first `bytes` bytes of source to the new file path and makes them durable.
void CopyFileAsItStands(const std::string& source, std::uint64_t bytes, const std::string& path) {
  const auto fail = [&](const platform::Outcome& r) {
    ThrowError(kErrDiskIo, "Disk or network error. (" + r.message + ")", {.file = path});
  };
  platform::File in, out;
  if (platform::Outcome r = platform::File::Open(source, platform::OpenFor::ReadOnly, in); !r.Ok()) {
    ThrowError(kErrDiskIo, "Disk or network error. (" + r.message + ")", {.file = source});
  }
  if (platform::Outcome r = platform::File::Open(path, platform::OpenFor::CreateNew, out); !r.Ok()) fail(r);
  if (platform::Outcome r = in.CopyTo(out, bytes); !r.Ok()) fail(r);
  if (platform::Outcome r = out.SyncData(); !r.Ok()) fail(r);
  out.Close();
  platform::SyncFolderOf(path);
}

// 1. The destination must be a new file, the source an existing one that no database of this
// process has open.
void RefuseUnusablePaths(const std::string& source, const std::string& destination,
                         const std::vector<Database*>& open) {
  std::error_code ec;
  if (fs::exists(destination, ec) || fs::is_symlink(destination, ec)) {
    ThrowError(kErrFileExists, ErrorText(kErrFileExists), {.file = destination});
  }
  if (!fs::exists(source, ec)) {
    ThrowError(kErrFileNotFound, ErrorText(kErrFileNotFound, source), {.file = source});
  }
  for (Database* db : open) {
    if (db != nullptr && db->IsOpen() && SamePath(db->Name(), source)) {
      ThrowError(kErrFileInUse, ErrorText(kErrFileInUse, source), {.file = source});
    }
  }
}

// 3a. The source's pages as they stand, copied to path by the system while this thread checks
// every row of the tables (the source stays locked until both are done).
void CopyAsItStandsCheckingRows(jet::Database& from, const std::vector<jet::Table*>& tables,
                                const std::string& source, std::uint64_t bytes, const std::string& path) {
  std::exception_ptr copyFailure;
  std::thread copier([&] {
    try {
      CopyFileAsItStands(source, bytes, path);
    } catch (...) {
      copyFailure = std::current_exception();
    }
  });
  try {
    jet::CheckTableRows(from, tables);
  } catch (...) {
    copier.join();
    throw;
  }
  copier.join();
  if (copyFailure) std::rethrow_exception(copyFailure);
}

// 4. The finished copy under the destination's name. Hard-link then unlink: unlike rename, link
// never replaces a destination that appeared in the meantime.
void MoveIntoPlace(const std::string& temp, const std::string& destination) {
  const platform::Outcome linked = platform::LinkNew(temp, destination);
  if (linked.Ok()) {
    platform::RemoveFile(temp);
    return;
  }
  if (linked.fault == platform::Fault::Exists) {
    ThrowError(kErrFileExists, ErrorText(kErrFileExists), {.file = destination});
  }
  // File systems without hard links: a plain rename after a last check.
  std::error_code ec;
  if (fs::exists(destination, ec)) ThrowError(kErrFileExists, ErrorText(kErrFileExists), {.file = destination});
  std::error_code renameError;
  fs::rename(temp, destination, renameError);
  if (renameError) {
    ThrowError(kErrDiskIo, "Disk or network error. (" + renameError.message() + ")", {.file = destination});
  }
}

// A failure of the temporary copy, which is ours, not the caller's: named for the destination
// asked for.
[[noreturn]] void ThrowNamingDestination(const EngineError& e, const std::string& temp,
                                         const std::string& destination) {
  std::string description = e.Description();
  for (std::size_t at = description.find(temp); at != std::string::npos; at = description.find(temp, at)) {
    description.replace(at, temp.size(), destination);
    at += destination.size();
  }
  ThrowError(static_cast<ErrorNumber>(e.Number()), description,
             {.file = destination, .table = e.table, .field = e.field, .page = e.page});
}

}  // namespace

void DBEngine::CompactDatabase(const std::string& source, const std::string& destination,
                               std::string_view locale) {
  Compact(source, destination, locale, false);
}

bool DBEngine::CompactDatabaseIfItChanges(const std::string& source, const std::string& destination,
                                          std::string_view locale) {
  return Compact(source, destination, locale, true);
}

bool DBEngine::Compact(const std::string& source, const std::string& destination, std::string_view locale,
                       bool skipIfUnchanged) {
  RefuseUnusablePaths(source, destination, workspace_.open_);

  // Opening takes the source's lock: a database another process has open is refused here.
  std::unique_ptr<Database> src = workspace_.OpenDatabase(source);
  const std::string temp = destination + ".compacting";
  RemoveQuietly(temp);  // left by a compaction that died; never a user's file name
  try {
    // 2. The copy's tables, defined anew; per table the source's and the copy's, and whether its
    // rows can go as stored bytes.
    std::unique_ptr<Database> dst = workspace_.CreateDatabase(temp, locale);
    std::vector<TableDef*> tables;
    for (int i = 0; i < src->TableDefs.Count(); ++i) {
      TableDef& td = src->TableDefs[i];
      if (!td.IsSystem()) tables.push_back(&td);
    }
    for (TableDef* td : tables) CopyDefinition(*dst, *td);
    jet::Database& from = *src->impl_->jet;
    jet::Database& to = *dst->impl_->jet;
    std::vector<jet::Table*> ins, outs;
    std::vector<bool> asStored;
    bool sameLayouts = from.DefaultSortOrder() == to.DefaultSortOrder();
    for (TableDef* td : tables) {
      ins.push_back(from.FindTable(td->Name()));
      outs.push_back(to.FindTable(td->Name()));
      asStored.push_back(ins.back() && outs.back() && jet::SameRowLayout(ins.back()->def, outs.back()->def));
      sameLayouts = sameLayouts && asStored.back();
    }
    if (sameLayouts && from.HasNothingToReclaim()) {
      // 3a. Rebuilding would write the same tables, rows and keys again: the copy is the
      // source's pages as they stand.
      dst->Close();
      RemoveQuietly(temp);
      std::error_code ec;
      const std::uint64_t bytes = std::uint64_t{from.PageCount()} * jet::kPageSize;
      if (skipIfUnchanged && fs::file_size(source, ec) == bytes && !ec) {
        // The copy would be the source itself: only its rows are read.
        jet::CheckTableRows(from, ins);
        src->Close();
        return false;
      }
      CopyAsItStandsCheckingRows(from, ins, source, bytes, temp);
    } else {
      // 3b. The rows, table by table. The copy's index keys are the largest thing it holds;
      // memory the caller freed before (an import's caches) goes back to the system first, so
      // the process peaks at the copy's own need rather than at that plus what the allocator
      // kept.
      platform::ReturnFreedMemory();
      from.SetCacheLimits(kSourceCleanPages, kSourceCleanPages);
      to.SetCacheLimits(kCopyCleanPages, kCopyDirtyPages);
      for (std::size_t i = 0; i < tables.size(); ++i) {
        if (asStored[i])
          jet::CopyTableRows(from, *ins[i], to, *outs[i]);
        else
          CopyRows(*src, *dst, tables[i]->Name());
      }
      dst->Close();
    }
    src->Close();
    MoveIntoPlace(temp, destination);
    return true;
  } catch (const EngineError& e) {
    if (src && src->IsOpen()) src->Close();
    RemoveQuietly(temp);
    if (e.file != temp) throw;
    ThrowNamingDestination(e, temp, destination);
  } catch (...) {
    if (src && src->IsOpen()) src->Close();
    RemoveQuietly(temp);
    throw;
  }
}

}  // namespace dao
