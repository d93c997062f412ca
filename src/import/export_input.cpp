#include "import/export_input.h"

#ifdef PYLORAK_HAVE_ZIP
#include <zip.h>
#endif

#include <algorithm>
#include <cstring>
#include <exception>
#include <filesystem>
#include <optional>
#include <vector>

#include "common/run_error.h"
#include "common/settings.h"
#include "engine/work_ahead.h"
#include "platform/file_lookup.h"
#include "platform/letter_case.h"

namespace pylorak {
namespace {

#ifdef PYLORAK_HAVE_ZIP
// An open archive, discarded (never written) on destruction.
class Archive {
 public:
  Archive(const std::string& path, const std::string& heading) : path_(path), heading_(heading) {
    int code = 0;
    zip_ = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (zip_ == nullptr) {
      zip_error_t error;
      zip_error_init_with_code(&error, code);
      const std::string why = zip_error_strerror(&error);
      zip_error_fini(&error);
      Fail("the zip archive cannot be read: " + why);
    }
  }
  ~Archive() {
    if (zip_ != nullptr) zip_discard(zip_);
  }
  Archive(const Archive&) = delete;
  Archive& operator=(const Archive&) = delete;

  // The index of the member holding `name`: at the top, else in one folder; -1 when none.
  zip_int64_t Find(std::string_view name) const {
    const zip_int64_t count = zip_get_num_entries(zip_, 0);
    zip_int64_t inFolder = -1;
    for (zip_int64_t i = 0; i < count; ++i) {
      const char* entry = zip_get_name(zip_, static_cast<zip_uint64_t>(i), 0);
      if (entry == nullptr) continue;
      const std::string_view text(entry);
      const std::size_t slash = text.find('/');
      if (slash == std::string_view::npos) {
        if (EqualsIgnoringCase(text, name)) return i;
      } else if (inFolder < 0 && slash > 0 && text.find('/', slash + 1) == std::string_view::npos &&
                 EqualsIgnoringCase(text.substr(slash + 1), name)) {
        inFolder = i;
      }
    }
    return inFolder;
  }
  std::string Name(zip_int64_t index) const {
    return zip_get_name(zip_, static_cast<zip_uint64_t>(index), 0);
  }
  std::int64_t Size(zip_int64_t index) const {
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(zip_, static_cast<zip_uint64_t>(index), 0, &stat) != 0 ||
        (stat.valid & ZIP_STAT_SIZE) == 0) {
      Fail("the size of member " + Name(index) + " cannot be read: " + zip_strerror(zip_));
    }
    return static_cast<std::int64_t>(stat.size);
  }
  zip_t* Handle() const { return zip_; }
  [[noreturn]] void Fail(const std::string& why) const {
    throw RunError(heading_, path_, 0, "", "", kErrDeviceIo, "Device I/O error (" + why + ")");
  }

 private:
  std::string path_;
  std::string heading_;
  zip_t* zip_ = nullptr;
};

// One member, read from its own open archive. The engine's read-ahead (engine/work_ahead.h)
// inflates the member a few blocks ahead of the reader, so that decompressing overlaps with what
// the reader does with the bytes. A member whose bytes cannot be inflated, that is longer or
// shorter than its recorded size, or whose check sum does not match is damaged: the failure
// reaches the reader once it has taken the bytes inflated before it was found, and at the latest
// instead of the member's end (line repair, which reads a member whole before any of it is
// stored, thus fails before a row is written).
class MemberStream final : public InputStream, private dao::AheadWork {
 public:
  MemberStream(const std::string& archive, const std::string& member, const std::string& heading)
      : archive_(archive, heading) {
    const zip_int64_t index = zip_name_locate(archive_.Handle(), member.c_str(), 0);
    if (index < 0) archive_.Fail("member " + member + " is missing");
    size_ = archive_.Size(index);
    file_ = zip_fopen_index(archive_.Handle(), static_cast<zip_uint64_t>(index), 0);
    if (file_ == nullptr) {
      archive_.Fail("member " + member + " cannot be opened: " + zip_strerror(archive_.Handle()));
    }
    for (Block& block : blocks_) block.bytes.resize(kBlockSize);
    ahead_.emplace(static_cast<dao::AheadWork&>(*this), kBlocks);
  }
  ~MemberStream() override {
    ahead_.reset();
    zip_fclose(file_);
  }

  std::size_t Read(char* to, std::size_t size) override {
    while (block_ == nullptr || block_->taken == block_->size) {
      std::size_t b = 0;
      if (failure_) std::rethrow_exception(failure_);  // a damaged member stays damaged
      try {
        if (ended_ || !ahead_->Next(b)) {
          ended_ = true;
          block_ = nullptr;
          return 0;
        }
      } catch (...) {
        failure_ = std::current_exception();
        throw;
      }
      block_ = &blocks_[b];
    }
    const std::size_t n = std::min(size, block_->size - block_->taken);
    std::memcpy(to, block_->bytes.data() + block_->taken, n);
    block_->taken += n;
    return n;
  }
  std::int64_t Size() const override { return size_; }

 private:
  static constexpr std::size_t kBlockSize = std::size_t{1} << 20;
  static constexpr std::size_t kBlocks = 4;
  struct alignas(64) Block {  // on a cache line of its own: the two sides use different blocks
    std::vector<char> bytes;
    std::size_t size = 0;   // bytes inflated into it
    std::size_t taken = 0;  // of those, bytes the reader has taken
  };

  // Ahead of the reader: inflates the next block; false at the member's end.
  bool Fill(std::size_t b) override {
    Block& block = blocks_[b];
    block.size = 0;
    block.taken = 0;
    const zip_int64_t got = zip_fread(file_, block.bytes.data(), block.bytes.size());
    if (got < 0)
      throw InputStreamError(std::string("the zip archive is damaged: ") + zip_file_strerror(file_));
    if (got == 0 && inflated_ < size_)
      throw InputStreamError("the zip archive is damaged: its member ends early");
    if (inflated_ + got > size_)
      throw InputStreamError("the zip archive is damaged: its member is longer than recorded");
    block.size = static_cast<std::size_t>(got);
    inflated_ += got;
    return got > 0;
  }

  Archive archive_;
  zip_file_t* file_ = nullptr;
  std::int64_t size_ = 0;
  std::int64_t inflated_ = 0;  // by Fill
  Block blocks_[kBlocks];
  Block* block_ = nullptr;      // the block the reader takes from
  bool ended_ = false;          // the member's end has been handed out
  std::exception_ptr failure_;  // what made it unreadable, once handed out
  std::optional<dao::WorkAhead> ahead_;
};

#else
// A build without libzip reads exports from folders only: an archive is refused as one it cannot
// read, naming it.
class Archive {
 public:
  Archive(const std::string& path, const std::string& heading) {
    throw RunError(heading, path, 0, "", "", kErrDeviceIo,
                   "Device I/O error (this build of the program cannot read zip archives: unpack the archive "
                   "and choose its ra.dat)");
  }
  std::int64_t Find(std::string_view) const { return -1; }
  std::string Name(std::int64_t) const { return {}; }
  std::int64_t Size(std::int64_t) const { return 0; }
};

class MemberStream final : public InputStream {
 public:
  MemberStream(const std::string& archive, const std::string& /*member*/, const std::string& heading)
      : archive_(archive, heading) {}
  std::int64_t Size() const override { return 0; }
  std::size_t Read(char*, std::size_t) override { return 0; }

 private:
  Archive archive_;
};
#endif

}  // namespace

std::optional<ExportInput> FindExportInput(const Global& g, std::string_view name,
                                           const std::string& heading) {
  if (NamesZipArchive(g.RaInputPath)) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(g.RaInputPath, ec)) return std::nullopt;
    const Archive archive(g.RaInputPath, heading);
    const auto index = archive.Find(name);
    if (index < 0) return std::nullopt;
    return ExportInput{g.RaInputPath, archive.Name(index), archive.Size(index)};
  }
  const auto found = FindNameIgnoringCase(g.DataFolder, std::string(name));
  if (!found) return std::nullopt;
  ExportInput input{g.DataFolder + *found, "", 0};
  std::error_code ec;
  const auto size = std::filesystem::file_size(input.path, ec);
  input.size = ec ? 0 : static_cast<std::int64_t>(size);
  return input;
}

std::unique_ptr<InputStream> OpenExportStream(const std::string& archive, const std::string& member,
                                              const std::string& heading) {
  if (archive.empty() || member.empty()) return nullptr;
  return std::make_unique<MemberStream>(archive, member, heading);
}

}  // namespace pylorak
