/*
 * Works out which outside programs and fixture files a test can use, and lets part of a test be
 * left out when one is absent. The lookups go to PATH and the file system afresh on each call and
 * return a Missing whose empty why means present. Have turns that answer into a test failure in CI
 * or a printed note elsewhere.
 */
#include "support/prerequisites.h"

#include <cstdlib>
#include <iostream>
#include <string_view>
#include <system_error>

#include "support/outside_readers.h"

namespace pylorak {

bool InCi() {
  const char* ci = std::getenv("CI");
  if (ci == nullptr) return false;
  const std::string_view value(ci);
  return value == "true" || value == "1";
}

Missing MissingMdbTools() {
#ifdef _WIN32
  return {"the outside readers run on Linux, not in the Windows build", false};
#else
  for (const char* program : {"mdb-ver", "mdb-tables", "mdb-schema", "mdb-export"})
    if (!outside::OnPath(program))
      return {std::string("mdbtools is not installed (") + program + " is not on PATH)"};
  return {};
#endif
}

Missing MissingMdbReader() {
#ifdef _WIN32
  return {"the outside readers run on Linux, not in the Windows build", false};
#else
  if (!outside::OnPath("node")) return {"mdb-reader cannot run: node is not on PATH"};
  // With an error code, exists does not throw: a path that cannot be checked comes back false and
  // counts as not installed.
  std::error_code ec;
  const std::filesystem::path module =
      outside::ReaderFolder() / "node_modules" / "mdb-reader" / "package.json";
  if (!std::filesystem::exists(module, ec))
    return {"mdb-reader is not installed (no " + module.string() + "; bash scripts/setup.sh installs it)"};
  return {};
#endif
}

Missing MissingOutsideReaders() {
  Missing missing = MissingMdbTools();
  // Only the first gap is told: with mdb-ver and node both absent, the answer names mdb-ver.
  return missing.why.empty() ? MissingMdbReader() : missing;
}

Missing MissingFixture(const std::filesystem::path& path) {
  std::error_code ec;
  if (std::filesystem::exists(path, ec)) return {};
  return {"the Access-made fixture " + path.string() +
          " is not there (the shared folder is set by PYLORAK_SHARED_DIR)"};
}

bool Have(const Missing& missing, const std::string& what) {
  if (missing.why.empty()) return true;
  if (missing.neededInCi && InCi())
    ADD_FAILURE() << what << ": " << missing.why << " (a CI run needs it: CI=true is set)";
  else
    std::cout << "[   NOTE   ] " << what << " left out: " << missing.why << std::endl;
  return false;
}

}  // namespace pylorak
