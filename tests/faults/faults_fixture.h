// Shared pieces of the fault tests: where pylorak-cli and the sample export are, a scene holding
// the first lines of every sample file, and the checks every failed run must pass: the message
// names the file (and the line and field where there is one), exit status 1, no temporary file
// left behind, and every database opening in every reader with the rows committed before.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/export_scene.h"
#include "support/reader_census.h"

namespace pylorak::faults {

inline const std::filesystem::path kSample = PYLORAK_SAMPLE_EXPORT;
inline const std::vector<std::string> kExportFiles{"co.dat", "en.dat", "hs.dat",
                                                   "ra.dat", "re.dat", "sc.dat"};

// The first count lines (CR LF ended) of a sample file.
std::string SampleLines(const std::string& name, std::size_t count);

// A scene whose export holds the first count lines of every sample file, settings written.
ExportScene SmallScene(const std::string& prefix, std::size_t count = 20);
// A scene with the whole sample export.
ExportScene SampleScene(const std::string& prefix);

inline std::set<std::string> Set(std::vector<std::string> names) { return {names.begin(), names.end()}; }

// The files a run may leave: the export folder as it was, databases and nothing else (no
// repaired file, no compaction copy, no journal).
void ExpectNoLeftovers(const ExportScene& scene, const std::set<std::string>& exportNames,
                       const std::set<std::string>& databaseNames = {"qeldb.mdb", "pylorak.mdb"});

// Once the child (a command started by the caller) has printed `marker` to err, stops it with
// SIGSTOP, so that the timing of what follows is the test's and not the machine's. Returns
// false when it ended before it could be stopped (it was too quick), so that the caller can try
// again.
bool StopAtMarker(ChildProcess& child, const std::filesystem::path& err, const std::string& marker);
// The same once `file` exists (for a program that prints no progress).
bool StopWhenExists(ChildProcess& child, const std::filesystem::path& file);

// Every reader opens file and agrees, and then it passes the engine's strict structure check;
// returns our row counts.
census::RowCounts ExpectOpensEverywhere(const std::filesystem::path& file);
// The engine's strict structure check finds nothing wrong with file (opened as it is).
void ExpectSoundStructure(const std::filesystem::path& file);

}  // namespace pylorak::faults
