// gen-export: writes a QEL register export (ra.dat, co.dat, en.dat, hs.dat, re.dat, sc.dat) of
// any size from a seed, for tests, samples and benchmarks. The same seed and options always give
// the same bytes. With --edge-cases the files also carry the irregularities real exports have
// (see gen_export/record_writer.h); every generated export imports without failure.
//
//   gen-export --out DIR [--registrations N] [--seed S] [--edge-cases] [--edge-rate R] [--quiet]
//
// The six files are written in parallel, one thread each; a registration's facts are derived
// from the seed and its index alone, so the files agree with each other.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "gen_export/export_files.h"

namespace pylorak::gen {
namespace {

// Reads the command line, makes the output directory, runs one WriteFile thread per entry of
// kExportFiles and adds up what they report. The threads share constant data alone: each builds
// its own plan and writer and fills its own FileResult, so no lock is needed. An exception inside
// a thread comes back as text in FileResult::error, which Run reads after the joins. The exit
// status is 0 for success, 1 when the directory or a file fails and 2 for bad usage.
struct Options {
  std::filesystem::path out;
  std::uint64_t registrations = 150'000;
  std::uint64_t seed = 20'261'221;
  bool edgeCases = false;
  double edgeRate = 0.001;  // share of records that get each further edge case
  bool quiet = false;
};

constexpr std::string_view kUsage =
    "usage: gen-export --out DIR [--registrations N] [--seed S] [--edge-cases] [--edge-rate R] [--quiet]\n"
    "  --registrations N  registrations (RA records) to write, default 150000\n"
    "  --seed S           seed of the random numbers, default 20261221\n"
    "  --edge-cases       add the irregularities of real exports (each kind at least once)\n"
    "  --edge-rate R      share of records that get each kind again, 0 to 1, default 0.001\n";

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
    // Steps i onto the option's value, so the loop goes on behind it. As && stops early, a value
    // is consumed only once the name has matched; with none left, the chain falls through to the
    // "unknown or incomplete" message.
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
      // strtod needs a terminated string, which a string_view does not promise.
      std::string copy(text);
      options.edgeRate = std::strtod(copy.c_str(), &end);
      // The first two tests reject text without a number and text after it, such as "0.5x". The
      // negated range test also rejects NaN, for which both comparisons are false.
      if (end == copy.c_str() || *end != '\0' || !(options.edgeRate >= 0 && options.edgeRate <= 1)) {
        std::cerr << "gen-export: --edge-rate takes a number from 0 to 1\n";
        return false;
      }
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
  return true;
}

struct FileResult {
  std::uint64_t records = 0;
  std::uint64_t lines = 0;
  std::uint64_t bytes = 0;
  std::string error;
};

void WriteFile(const Options& options, int file, FileResult& result) {
  try {
    const ExportFile& exportFile = kExportFiles[file];
    std::filesystem::path path = options.out / std::string(exportFile.name);
    // Binary mode keeps line ends from being translated on Windows. The deleter closes the file on
    // an exception too.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::fopen(path.string().c_str(), "wb"), &std::fclose);
    if (!out) throw std::runtime_error("cannot create " + path.string());
    // The cast truncates, so adding 0.5 rounds to the nearest: 0.001 becomes 1000. A rate under
    // half a millionth becomes 0, which leaves the forced edge cases alone.
    const auto perMillion = static_cast<std::uint32_t>(options.edgeRate * 1'000'000.0 + 0.5);
    EdgePlan plan(options.edgeCases, perMillion, options.seed, file, options.registrations);
    RecordWriter writer(out.get(), exportFile.code, plan);
    FileContext context{options.seed, options.registrations, plan, writer};
    // The index must ascend: EdgePlan forces a kind at the first request whose index has reached
    // its chosen place.
    for (std::uint64_t i = 0; i < options.registrations; ++i) {
      WriteRegistration(file, MakeRegistration(options.seed, i, options.registrations), context);
    }
    // Comes before the counts are read, because Finish can add or drop bytes at the end.
    writer.Finish(file);
    result.records = writer.Records();
    result.lines = writer.Lines();
    result.bytes = writer.Bytes();
    // Checked here because the deleter discards the result of fclose, and a full disk may show
    // only when the C library's buffer goes out.
    if (std::fflush(out.get()) != 0) throw std::runtime_error("cannot write " + path.string());
  } catch (const std::exception& e) {
    result.error = e.what();
  }
}

int Run(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) return 2;
  std::error_code ec;
  // Must precede the threads, as fopen makes no directories. A directory that exists already is no
  // error.
  std::filesystem::create_directories(options.out, ec);
  if (ec) {
    std::cerr << "gen-export: cannot create " << options.out.string() << ": " << ec.message() << "\n";
    return 1;
  }
  constexpr int kFiles = sizeof kExportFiles / sizeof kExportFiles[0];
  // Sized once up front, so the references handed to the threads stay valid.
  std::vector<FileResult> results(kFiles);
  std::vector<std::thread> threads;
  for (int file = 0; file < kFiles; ++file) {
    threads.emplace_back(WriteFile, std::cref(options), file, std::ref(results[static_cast<std::size_t>(file)]));
  }
  for (std::thread& t : threads) t.join();

  int status = 0;
  std::uint64_t lines = 0, bytes = 0;
  for (int file = 0; file < kFiles; ++file) {
    const FileResult& r = results[static_cast<std::size_t>(file)];
    // A failed file is reported even with --quiet and left out of the sums; the other files still
    // get their line.
    if (!r.error.empty()) {
      std::cerr << "gen-export: " << r.error << "\n";
      status = 1;
      continue;
    }
    lines += r.lines;
    bytes += r.bytes;
    if (!options.quiet) {
      std::fprintf(stderr, "%-7s %10llu records %10llu lines %12llu bytes\n", std::string(kExportFiles[file].name).c_str(),
                   static_cast<unsigned long long>(r.records), static_cast<unsigned long long>(r.lines),
                   static_cast<unsigned long long>(r.bytes));
    }
  }
  if (!options.quiet && status == 0) {
    std::fprintf(stderr, "total   %10llu registrations %7llu lines %12llu bytes in %s\n",
                 static_cast<unsigned long long>(options.registrations), static_cast<unsigned long long>(lines),
                 static_cast<unsigned long long>(bytes), options.out.string().c_str());
  }
  return status;
}

}  // namespace
}  // namespace pylorak::gen

int main(int argc, char** argv) { return pylorak::gen::Run(argc, argv); }
