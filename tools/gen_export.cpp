// gen-export: writes a QEL register export (ra.dat, co.dat, en.dat, hs.dat, re.dat, sc.dat) of
// any size from a seed, for tests, samples and benchmarks. The same seed and options always give
// the same bytes. With --edge-cases the files also carry the irregularities real exports have
// (see gen_export/record_writer.h); every generated export imports without failure. --layout
// today writes the wider layout the register publishes today (the same seed gives the same
// values in both layouts); --zip writes the six files into one zip archive, as the register
// hands them out.
//
//   gen-export --out DIR|FILE.zip [--registrations N] [--seed S] [--edge-cases] [--edge-rate R]
//              [--layout described|today] [--zip [--zip-folder NAME]] [--quiet]
//
// The six files are written in parallel, one thread each; a registration's facts are derived
// from the seed and its index alone, so the files agree with each other.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#ifdef PYLORAK_HAVE_ZIP
#include <zip.h>
#endif

#include "gen_export/export_files.h"

namespace pylorak::gen {
namespace {

struct Options {
  std::filesystem::path out;
  std::uint64_t registrations = 150'000;
  std::uint64_t seed = 20'261'221;
  bool edgeCases = false;
  double edgeRate = 0.001;  // share of records that get each further edge case
  LayoutChoice layout = LayoutChoice::Described;
  bool zip = false;       // out names a zip archive to write the files into
  std::string zipFolder;  // the folder of the archive that holds them ("": its top)
  bool quiet = false;
};

constexpr std::string_view kUsage =
    "usage: gen-export --out DIR|FILE.zip [--registrations N] [--seed S] [--edge-cases] [--edge-rate R]\n"
    "                  [--layout described|today] [--zip [--zip-folder NAME]] [--quiet]\n"
    "  --registrations N  registrations (RA records) to write, default 150000\n"
    "  --seed S           seed of the random numbers, default 20261221\n"
    "  --edge-cases       add the irregularities of real exports (each kind at least once)\n"
    "  --edge-rate R      share of records that get each kind again, 0 to 1, default 0.001\n"
    "  --layout L         described (default) or today (the wider ra, en and co lines of today)\n"
    "  --zip              write one zip archive (--out names it) holding the six files\n"
    "  --zip-folder NAME  put them in folder NAME of the archive instead of its top\n";

// Digits alone are accepted, so a sign, a space or an empty text fails. The limit of 19 digits
// keeps the sum from overflowing, since 9999999999999999999 still fits in 64 bits. After a failure
// value may hold a part: "12x" leaves 12.
bool ParseNumber(std::string_view text, std::uint64_t& value) {
  if (text.empty() || text.size() > 19) return false;
  value = 0;
  for (char ch : text) {
    if (ch < '0' || ch > '9') return false;
    value = value * 10 + static_cast<std::uint64_t>(ch - '0');
  }
  return true;
}

// Returns false (after a message) on bad usage.
bool ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    auto value = [&](std::string_view& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    std::string_view text;
    if (arg == "--out" && value(text)) {
      options.out = std::string(text);
    } else if (arg == "--registrations" && value(text)) {
      if (!ParseNumber(text, options.registrations) || options.registrations > 9'000'000) {
        std::cerr << "gen-export: --registrations takes a whole number from 0 to 9000000\n";
        return false;
      }
    } else if (arg == "--seed" && value(text)) {
      if (!ParseNumber(text, options.seed)) {
        std::cerr << "gen-export: --seed takes a whole number\n";
        return false;
      }
    } else if (arg == "--edge-rate" && value(text)) {
      char* end = nullptr;
      std::string copy(text);
      options.edgeRate = std::strtod(copy.c_str(), &end);
      if (end == copy.c_str() || *end != '\0' || !(options.edgeRate >= 0 && options.edgeRate <= 1)) {
        std::cerr << "gen-export: --edge-rate takes a number from 0 to 1\n";
        return false;
      }
    } else if (arg == "--layout" && value(text)) {
      if (text == "described") {
        options.layout = LayoutChoice::Described;
      } else if (text == "today") {
        options.layout = LayoutChoice::Today;
      } else {
        std::cerr << "gen-export: --layout takes described or today\n";
        return false;
      }
    } else if (arg == "--zip") {
      options.zip = true;
    } else if (arg == "--zip-folder" && value(text)) {
      options.zipFolder = std::string(text);
    } else if (arg == "--edge-cases") {
      options.edgeCases = true;
    } else if (arg == "--quiet") {
      options.quiet = true;
    } else if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      std::exit(0);
    } else {
      std::cerr << "gen-export: unknown or incomplete option " << arg << "\n" << kUsage;
      return false;
    }
  }
  if (options.out.empty()) {
    std::cerr << "gen-export: --out DIR is required\n" << kUsage;
    return false;
  }
  if (!options.zipFolder.empty() && !options.zip) {
    std::cerr << "gen-export: --zip-folder needs --zip\n";
    return false;
  }
  return true;
}

// Writes the files of folder `from` into a new zip archive `to` (compressed), replacing it.
bool WriteArchive(const std::filesystem::path& from, const std::filesystem::path& to,
                  const std::string& folder) {
#ifndef PYLORAK_HAVE_ZIP
  (void)from, (void)folder;
  std::cerr << "gen-export: cannot write " << to.string() << ": this build has no zip support\n";
  return false;
#else
  constexpr std::time_t kArchiveTime = 1'767'225'600;  // 2026-01-01
  int code = 0;
  zip_t* archive = zip_open(to.string().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (archive == nullptr) {
    std::cerr << "gen-export: cannot create " << to.string() << " (libzip error " << code << ")\n";
    return false;
  }
  for (const ExportFile& file : kExportFiles) {
    const std::string path = (from / std::string(file.name)).string();
    const std::string name = folder.empty() ? std::string(file.name) : folder + "/" + std::string(file.name);
    zip_source_t* source = zip_source_file(archive, path.c_str(), 0, -1);
    const zip_int64_t index =
        source == nullptr ? -1 : zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    // A fixed time stamp, so that the same options give the same archive.
    if (index < 0 || zip_file_set_mtime(archive, static_cast<zip_uint64_t>(index), kArchiveTime, 0) != 0) {
      if (source != nullptr && index < 0) zip_source_free(source);
      std::cerr << "gen-export: cannot add " << path << ": " << zip_strerror(archive) << "\n";
      zip_discard(archive);
      return false;
    }
  }
  if (zip_close(archive) != 0) {
    std::cerr << "gen-export: cannot write " << to.string() << ": " << zip_strerror(archive) << "\n";
    zip_discard(archive);
    return false;
  }
  return true;
#endif
}

struct FileResult {
  std::uint64_t records = 0;
  std::uint64_t lines = 0;
  std::uint64_t bytes = 0;
  std::string error;
};

// Where the files are written: the output folder, or beside the archive while it is made.
std::filesystem::path Folder(const Options& options) {
  if (!options.zip) return options.out;
  std::filesystem::path parts = options.out;
  parts += ".parts";
  return parts;
}

void WriteFile(const Options& options, int file, FileResult& result) {
  try {
    const ExportFile& exportFile = kExportFiles[file];
    std::filesystem::path path = Folder(options) / std::string(exportFile.name);
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::fopen(path.string().c_str(), "wb"),
                                                        &std::fclose);
    if (!out) throw std::runtime_error("cannot create " + path.string());
    const auto perMillion = static_cast<std::uint32_t>(options.edgeRate * 1'000'000.0 + 0.5);
    EdgePlan plan(options.edgeCases, perMillion, options.seed, file, options.registrations);
    RecordWriter writer(out.get(), exportFile.code, plan);
    FileContext context{options.seed, options.registrations, plan, writer,
                        LayoutOf(exportFile, options.layout)};
    for (std::uint64_t i = 0; i < options.registrations; ++i) {
      WriteRegistration(file, MakeRegistration(options.seed, i, options.registrations), context);
    }
    writer.Finish(file);
    result.records = writer.Records();
    result.lines = writer.Lines();
    result.bytes = writer.Bytes();
    if (std::fflush(out.get()) != 0) throw std::runtime_error("cannot write " + path.string());
  } catch (const std::exception& e) {
    result.error = e.what();
  }
}

int Run(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) return 2;
  std::error_code ec;
  const std::filesystem::path folder = Folder(options);
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    std::cerr << "gen-export: cannot create " << folder.string() << ": " << ec.message() << "\n";
    return 1;
  }
  constexpr int kFiles = sizeof kExportFiles / sizeof kExportFiles[0];
  std::vector<FileResult> results(kFiles);
  std::vector<std::thread> threads;
  for (int file = 0; file < kFiles; ++file) {
    threads.emplace_back(WriteFile, std::cref(options), file,
                         std::ref(results[static_cast<std::size_t>(file)]));
  }
  for (std::thread& t : threads) t.join();

  int status = 0;
  std::uint64_t lines = 0, bytes = 0;
  for (int file = 0; file < kFiles; ++file) {
    const FileResult& r = results[static_cast<std::size_t>(file)];
    if (!r.error.empty()) {
      std::cerr << "gen-export: " << r.error << "\n";
      status = 1;
      continue;
    }
    lines += r.lines;
    bytes += r.bytes;
    if (!options.quiet) {
      std::fprintf(stderr, "%-7s %10llu records %10llu lines %12llu bytes\n",
                   std::string(kExportFiles[file].name).c_str(), static_cast<unsigned long long>(r.records),
                   static_cast<unsigned long long>(r.lines), static_cast<unsigned long long>(r.bytes));
    }
  }
  if (options.zip) {
    if (status == 0 && !WriteArchive(folder, options.out, options.zipFolder)) status = 1;
    std::filesystem::remove_all(folder, ec);
  }
  if (!options.quiet && status == 0) {
    std::fprintf(stderr, "total   %10llu registrations %7llu lines %12llu bytes in %s\n",
                 static_cast<unsigned long long>(options.registrations),
                 static_cast<unsigned long long>(lines), static_cast<unsigned long long>(bytes),
                 options.out.string().c_str());
  }
  return status;
}

}  // namespace
}  // namespace pylorak::gen

int main(int argc, char** argv) { return pylorak::gen::Run(argc, argv); }
