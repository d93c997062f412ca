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
#include "engine/bytes_ahead.h"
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

// One member, read from its own open archive. The engine inflates the member a few blocks ahead
// of the reader (engine/bytes_ahead.h), so that decompressing overlaps with what the reader does
// with the bytes. A member whose bytes cannot be inflated, that is longer or shorter than its
// recorded size, or whose check sum does not match is damaged: the failure reaches the reader
// once it has taken the bytes inflated before it was found, and at the latest instead of the
// member's end (line repair, which reads a member whole before any of it is stored, thus fails
// before a row is written).
class MemberStream final : public InputStream, private dao::ByteSource {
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
    ahead_.emplace(static_cast<dao::ByteSource&>(*this));
  }
  ~MemberStream() override {
    ahead_.reset();
    zip_fclose(file_);
  }

  std::size_t Read(char* to, std::size_t size) override { return ahead_->Read(to, size); }
  std::int64_t Size() const override { return size_; }

 private:
  // Ahead of the reader: inflates the next bytes; 0 at the member's end.
  std::size_t Make(char* to, std::size_t size) override {
    const zip_int64_t got = zip_fread(file_, to, size);
    if (got < 0)
      throw InputStreamError(std::string("the zip archive is damaged: ") + zip_file_strerror(file_));
    if (got == 0 && inflated_ < size_)
      throw InputStreamError("the zip archive is damaged: its member ends early");
    if (inflated_ + got > size_)
      throw InputStreamError("the zip archive is damaged: its member is longer than recorded");
    inflated_ += got;
    return static_cast<std::size_t>(got);
  }

  Archive archive_;
  zip_file_t* file_ = nullptr;
  std::int64_t size_ = 0;
  std::int64_t inflated_ = 0;             // by Make
  std::optional<dao::BytesAhead> ahead_;  // last: it stops before the rest goes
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
