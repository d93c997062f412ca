// Rollback journal and file lock (see journal.h for the protocol and the journal layout).
#include "engine/jet/journal.h"

#include <chrono>
#include <cstring>
#include <random>

#include "engine/base/engine_error.h"
#include "engine/jet/errors.h"

namespace jet {
namespace {

constexpr char kMagic[8] = {'P', 'Y', 'L', 'J', 'R', 'N', 'L', '1'};
constexpr std::size_t kHeaderSize = 512;
// Header offsets.
constexpr std::size_t kOffMagic = 0;
constexpr std::size_t kOffPageSize = 8;
constexpr std::size_t kOffOriginalCount = 12;
constexpr std::size_t kOffRecordCount = 16;
constexpr std::size_t kOffSalt = 20;
constexpr std::size_t kOffSealed = 24;  // 1 once the records are synced
constexpr std::size_t kOffHeaderSum = 28;
constexpr std::size_t kHeaderSummed = 28;  // bytes covered by the header checksum
// Record layout.
constexpr std::size_t kRecordSize = 4 + kPageSize + 8;
constexpr std::size_t kRecordsPerWrite = 256;

void PutU32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void PutU64(std::uint8_t* p, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint32_t GetU32(const std::uint8_t* p) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(p[i]) << (8 * i);
  return v;
}
std::uint64_t GetU64(const std::uint8_t* p) {
  std::uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v |= static_cast<std::uint64_t>(p[i]) << (8 * i);
  return v;
}

// A fast 64-bit checksum, eight bytes at a time, seeded with the journal's salt so that records
// of an older journal never verify in a newer one.
std::uint64_t Checksum(const std::uint8_t* data, std::size_t size, std::uint64_t seed) {
  std::uint64_t h = 0x9E3779B97F4A7C15ull ^ (seed * 0xFF51AFD7ED558CCDull) ^ size;
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    std::uint64_t w;
    std::memcpy(&w, data + i, 8);
    h = (h ^ w) * 0x100000001B3ull;
    h ^= h >> 29;
  }
  for (; i < size; ++i) h = (h ^ data[i]) * 0x100000001B3ull;
  h ^= h >> 32;
  return h * 0xC4CEB9FE1A85EC53ull;
}

[[noreturn]] void IoError(const std::string& path, const char* what, const platform::Outcome& why) {
  ThrowDiskIo(path, std::string(what) + ": " + why.message);
}

[[noreturn]] void CorruptJournal(const std::string& dbPath) {
  dao::ThrowError(dao::kErrCorrupt,
                  "Cannot open database '" + dbPath +
                      "'. Its rollback journal is damaged; the database and '" +
                      RollbackJournal::JournalPath(dbPath) + "' were left as they are.",
                  {.file = dbPath});
}

using platform::SyncFolderOf;

bool ReadFull(const platform::File& file, void* data, std::size_t size, std::uint64_t offset) {
  return file.ReadAt(data, size, offset).Ok();
}

}  // namespace

std::string RollbackJournal::JournalPath(const std::string& dbPath) { return dbPath + "-journal"; }

bool RollbackJournal::Recover(const std::string& dbPath, PageFile& file) {
  const std::string path = JournalPath(dbPath);
  platform::File journal;
  if (const platform::Outcome r = platform::File::Open(path, platform::OpenFor::ReadOnly, journal); !r.Ok()) {
    if (r.fault == platform::Fault::NotFound) return false;
    IoError(path, "open journal", r);
  }

  std::uint8_t header[kHeaderSize];
  bool sealed = false;
  std::uint32_t originalCount = 0, recordCount = 0, salt = 0;
  if (ReadFull(journal, header, kHeaderSize, 0) &&
      std::memcmp(header + kOffMagic, kMagic, sizeof kMagic) == 0 &&
      GetU64(header + kOffHeaderSum) == Checksum(header, kHeaderSummed, 0)) {
    originalCount = GetU32(header + kOffOriginalCount);
    recordCount = GetU32(header + kOffRecordCount);
    salt = GetU32(header + kOffSalt);
    sealed = GetU32(header + kOffSealed) == 1 && GetU32(header + kOffPageSize) == kPageSize;
  }
  if (!sealed) {
    // Never sealed: the pages the database had were not written yet. Pages beyond them may
    // have been written ahead of the checkpoint; a header that can be trusted says where the
    // committed file ends.
    const bool headerValid = originalCount != 0 && GetU32(header + kOffPageSize) == kPageSize;
    if (headerValid && file.PageCount() > originalCount) {
      file.Truncate(originalCount);
      file.Sync();
    }
    journal.Close();
    platform::RemoveFile(path);
    SyncFolderOf(path);
    return false;
  }

  // Verify every record before touching the database.
  std::vector<std::uint8_t> record(kRecordSize);
  for (std::uint32_t i = 0; i < recordCount; ++i) {
    if (!ReadFull(journal, record.data(), kRecordSize, kHeaderSize + std::uint64_t{i} * kRecordSize))
      CorruptJournal(dbPath);
    if (GetU64(record.data() + 4 + kPageSize) != Checksum(record.data(), 4 + kPageSize, salt) ||
        GetU32(record.data()) >= originalCount)
      CorruptJournal(dbPath);
  }
  if (file.PageCount() < originalCount) {
    // The checkpoint only grows the file; a shorter file is not one this journal belongs to.
    CorruptJournal(dbPath);
  }
  for (std::uint32_t i = 0; i < recordCount; ++i) {
    if (!ReadFull(journal, record.data(), kRecordSize, kHeaderSize + std::uint64_t{i} * kRecordSize))
      CorruptJournal(dbPath);
    file.WritePage(GetU32(record.data()), std::span<const std::uint8_t>(record.data() + 4, kPageSize));
  }
  // Always: a page appended half-way is not counted in PageCount but still lies in the file.
  file.Truncate(originalCount);
  file.Sync();
  journal.Close();
  platform::RemoveFile(path);
  SyncFolderOf(path);
  return true;
}

RollbackJournal::RollbackJournal(std::string dbPath, PageNumber originalPageCount)
    : dbPath_(std::move(dbPath)),
      path_(JournalPath(dbPath_)),
      originalPageCount_(originalPageCount),
      saved_(originalPageCount, false) {
  std::random_device rd;
  salt_ = rd() ^ static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  OpenFile();
}

RollbackJournal::~RollbackJournal() { file_.Close(); }

void RollbackJournal::OpenFile() {
  // A journal already there (the committed length, sealed before pages were written ahead) is
  // written over in place rather than emptied first: emptying it would leave a moment with no
  // committed length on disk.
  platform::Outcome r = platform::File::Open(path_, platform::OpenFor::ReadWrite, file_);
  if (!r.Ok() && r.fault == platform::Fault::NotFound)
    r = platform::File::Open(path_, platform::OpenFor::CreateOrTruncate, file_);
  if (!r.Ok()) IoError(path_, "create journal", r);
  // An unsealed header first: if we die before Seal, recovery only cuts off the pages beyond
  // the original count.
  std::uint8_t header[kHeaderSize] = {};
  std::memcpy(header + kOffMagic, kMagic, sizeof kMagic);
  PutU32(header + kOffPageSize, static_cast<std::uint32_t>(kPageSize));
  PutU32(header + kOffOriginalCount, originalPageCount_);
  PutU32(header + kOffRecordCount, 0);
  PutU32(header + kOffSalt, salt_);
  PutU64(header + kOffHeaderSum, Checksum(header, kHeaderSummed, 0));
  WriteAll(header, kHeaderSize, 0);
  writeOffset_ = kHeaderSize;
}

void RollbackJournal::WriteAll(const void* data, std::size_t size, std::uint64_t offset) {
  if (const platform::Outcome r = file_.WriteAt(data, size, offset); !r.Ok())
    IoError(path_, "write journal", r);
}

void RollbackJournal::SaveOriginal(PageNumber n, std::span<const std::uint8_t> original) {
  if (n >= originalPageCount_ || saved_[n]) return;
  if (sealed_ || finished_) {
    dao::ThrowError(dao::kErrDiskIo, "Disk or network error. (page saved after the journal was sealed)");
  }
  if (original.size() != kPageSize) {
    dao::ThrowError(dao::kErrDiskIo, "Disk or network error. (journal page size)");
  }
  // Records gather in memory and go to the file 1 MiB at a time, and all before the seal.
  const std::size_t at = pending_.size();
  pending_.resize(at + kRecordSize);
  std::uint8_t* record = pending_.data() + at;
  PutU32(record, n);
  std::memcpy(record + 4, original.data(), kPageSize);
  PutU64(record + 4 + kPageSize, Checksum(record, 4 + kPageSize, salt_));
  if (pending_.size() >= kRecordsPerWrite * kRecordSize) WritePending();
  saved_[n] = true;
  ++recordCount_;
}

void RollbackJournal::WritePending() {
  if (pending_.empty()) return;
  WriteAll(pending_.data(), pending_.size(), writeOffset_);
  writeOffset_ += pending_.size();
  pending_.clear();
}

bool RollbackJournal::Saved(PageNumber n) const { return n < originalPageCount_ && saved_[n]; }

void RollbackJournal::Seal() {
  if (sealed_) return;
  // Records first, then the header that names them: a sealed header never points at records
  // that might not be on disk. A journal without records still matters: recovery truncates
  // the pages the checkpoint appended.
  WritePending();
  if (const platform::Outcome r = file_.SyncAll(); !r.Ok()) IoError(path_, "sync journal", r);
  std::uint8_t header[kHeaderSize] = {};
  std::memcpy(header + kOffMagic, kMagic, sizeof kMagic);
  PutU32(header + kOffPageSize, static_cast<std::uint32_t>(kPageSize));
  PutU32(header + kOffOriginalCount, originalPageCount_);
  PutU32(header + kOffRecordCount, recordCount_);
  PutU32(header + kOffSalt, salt_);
  PutU32(header + kOffSealed, 1);
  PutU64(header + kOffHeaderSum, Checksum(header, kHeaderSummed, 0));
  WriteAll(header, kHeaderSize, 0);
  if (const platform::Outcome r = file_.SyncAll(); !r.Ok()) IoError(path_, "sync journal", r);
  SyncFolderOf(path_);
  sealed_ = true;
}

void RollbackJournal::Finish() {
  if (finished_) return;
  file_.Close();
  if (const platform::Outcome r = platform::RemoveFile(path_);
      !r.Ok() && r.fault != platform::Fault::NotFound)
    IoError(path_, "delete journal", r);
  SyncFolderOf(path_);
  finished_ = true;
}

FileLock::FileLock(const std::string& dbPath) {
  if (const platform::Outcome r = platform::File::Open(dbPath, platform::OpenFor::ReadOnly, file_); !r.Ok()) {
    if (r.fault == platform::Fault::NotFound) {
      dao::ThrowError(dao::kErrFileNotFound, dao::ErrorText(dao::kErrFileNotFound, dbPath), {.file = dbPath});
    }
    IoError(dbPath, "open for lock", r);
  }
  if (const platform::Outcome r = file_.LockExclusive(); !r.Ok()) {
    file_.Close();
    if (r.fault == platform::Fault::InUse) {
      dao::ThrowError(dao::kErrFileInUse, dao::ErrorText(dao::kErrFileInUse, dbPath), {.file = dbPath});
    }
    IoError(dbPath, "lock", r);
  }
}

FileLock::~FileLock() = default;  // closing the lock's own open releases the lock

}  // namespace jet
