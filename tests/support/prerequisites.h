// Prerequisites: what some tests need from outside the build, the outside readers (mdbtools,
// mdb-reader) and the Access-made fixtures in the shared folder. A test that finds one missing
// skips with one line saying what it left out and why. In CI (CI=true in the environment) it
// fails instead, so that a CI run never passes with those checks left out.
//
//   PYLORAK_NEED(pylorak::MissingOutsideReaders());
//   PYLORAK_NEED(pylorak::MissingFixture(file));
//
// The reader folder (tests/outside, or the one given by the cache variable
// PYLORAK_MDB_READER_MODULES) and the shared folder (PYLORAK_SHARED_DIR) are set when configuring.
//
// The Windows build runs no outside reader (its files are checked on Linux): there the readers'
// tests skip, in CI too.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace pylorak {

// What a test found missing: why, in a few words naming it (empty: nothing is missing), and
// whether a CI run must have it.
struct Missing {
  std::string why;
  bool neededInCi = true;
};

// True when CI=true (or 1) is in the environment.
bool InCi();

// The outside readers: mdbtools' four programs on PATH; node on PATH and mdb-reader in the
// reader folder; both.
Missing MissingMdbTools();
Missing MissingMdbReader();
Missing MissingOutsideReaders();

// A file or folder of the shared fixtures that does not exist.
Missing MissingFixture(const std::filesystem::path& path);

// For a check that is a part of a test: true when nothing is missing. Otherwise the check is left
// out, with one line saying so (`what` names it), and in CI the test fails (not fatally).
bool Have(const Missing& missing, const std::string& what);

}  // namespace pylorak

// Ends the test when something it needs is missing (`missing`: an expression giving a Missing):
// a failure in CI, a skip elsewhere.
#define PYLORAK_NEED(missing)                                                         \
  do {                                                                                \
    const ::pylorak::Missing pylorakMissing = (missing);                              \
    if (!pylorakMissing.why.empty()) {                                                \
      if (pylorakMissing.neededInCi && ::pylorak::InCi())                             \
        GTEST_FAIL() << pylorakMissing.why << " (a CI run needs it: CI=true is set)"; \
      GTEST_SKIP() << "skipped: " << pylorakMissing.why;                              \
    }                                                                                 \
  } while (false)
