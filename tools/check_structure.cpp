// check-structure: the engine's strict structure check of database files, as they stand on disk
// (nothing is written, no journal is applied). Prints each problem found under the file's name
// and exits 1 when any file has one, 0 when every file is sound. With --open each file is first
// opened for writing and closed, as the program opens it (restoring what its journal saved, or
// cutting off the pages written ahead of its last checkpoint).
//
//   check-structure [--open] FILE.mdb...
#include <cstdio>
#include <string>
#include <vector>

#include "engine/base/engine_error.h"
#include "engine/jet/database.h"

int main(int argc, char** argv) {
  const bool open = argc > 1 && std::string(argv[1]) == "--open";
  const int first = open ? 2 : 1;
  if (argc <= first) {
    std::fprintf(stderr, "usage: check-structure [--open] FILE.mdb...\n");
    return 2;
  }
  int status = 0;
  for (int i = first; i < argc; ++i) {
    if (open) {
      try {
        jet::Database::Open(argv[i])->Close();
      } catch (const dao::EngineError& e) {
        std::printf("%s: does not open: %s\n", argv[i], e.Description().c_str());
        status = 1;
        continue;
      }
    }
    const std::vector<std::string> problems = jet::CheckFileStructure(argv[i]);
    std::printf("%s: %s\n", argv[i],
                problems.empty() ? "sound" : (std::to_string(problems.size()) + " problems").c_str());
    for (const std::string& p : problems) std::printf("  %s\n", p.c_str());
    if (!problems.empty()) status = 1;
  }
  return status;
}
