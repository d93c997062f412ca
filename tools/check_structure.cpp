// check-structure: the engine's strict structure check of database files, as they stand on disk
// (nothing is written, no journal is applied). Prints each problem found under the file's name
// and exits 1 when any file has one, 0 when every file is sound.
//
//   check-structure FILE.mdb...
#include <cstdio>
#include <string>
#include <vector>

#include "engine/jet/database.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: check-structure FILE.mdb...\n");
    return 2;
  }
  int status = 0;
  for (int i = 1; i < argc; ++i) {
    const std::vector<std::string> problems = jet::CheckFileStructure(argv[i]);
    std::printf("%s: %s\n", argv[i], problems.empty() ? "sound" : (std::to_string(problems.size()) + " problems").c_str());
    for (const std::string& p : problems) std::printf("  %s\n", p.c_str());
    if (!problems.empty()) status = 1;
  }
  return status;
}
