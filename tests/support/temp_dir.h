// TempDir: a fresh, empty folder under the system's temporary folder for one test.
// The object owns the folder and everything in it: the destructor removes it all, so keep the
// object alive as long as the test uses the files. Copies are not allowed; moves hand over
// ownership. Set PYLORAK_KEEP_TEMP=1 in the environment to keep the folders for a post-mortem.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

namespace pylorak {

class TempDir {
 public:
  // prefix shows in the folder name, to tell the folders of different tests apart.
  explicit TempDir(std::string_view prefix = "pylorak-test") {
    std::string pattern = (std::filesystem::temp_directory_path() / std::string(prefix)).string();
    pattern += "-XXXXXX";
#ifdef _WIN32
    // No mkdtemp on Windows: random names until one is new.
    std::random_device random;
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
      std::string name = pattern;
      for (std::size_t i = name.size() - 6; i < name.size(); ++i)
        name[i] = "abcdefghijklmnopqrstuvwxyz0123456789"[random() % 36];
      std::error_code ec;
      if (std::filesystem::create_directory(name, ec)) path_ = name;
    }
    if (path_.empty()) throw std::runtime_error("cannot create a temporary folder from " + pattern);
#else
    if (::mkdtemp(pattern.data()) == nullptr) {
      throw std::runtime_error("cannot create a temporary folder from " + pattern);
    }
    path_ = pattern;
#endif
  }

  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  TempDir(TempDir&& other) noexcept : path_(std::exchange(other.path_, {})) {}
  TempDir& operator=(TempDir&& other) noexcept {
    if (this != &other) {
      Remove();
      path_ = std::exchange(other.path_, {});
    }
    return *this;
  }
  ~TempDir() { Remove(); }

  const std::filesystem::path& Path() const { return path_; }

  // The path of name inside the folder (nothing is created).
  std::filesystem::path operator/(std::string_view name) const { return path_ / std::string(name); }

  // Writes bytes exactly as given (no newline translation) to name inside the folder and
  // returns its path. Sub-folders in name are created.
  std::filesystem::path Write(std::string_view name, std::string_view bytes) const {
    std::filesystem::path file = path_ / std::string(name);
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + file.string());
    return file;
  }

  // The whole content of a file, as bytes.
  static std::string Read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  void Remove() noexcept {
    if (path_.empty()) return;
    const char* keep = std::getenv("PYLORAK_KEEP_TEMP");
    if (keep == nullptr || std::string_view(keep) != "1") {
      std::error_code ignored;
      std::filesystem::remove_all(path_, ignored);
    }
    path_.clear();
  }

  std::filesystem::path path_;
};

}  // namespace pylorak
