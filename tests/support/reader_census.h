// Reader census: what three Jet readers see in a database file a run left behind: ours (the DAO
// layer; opening the file first rolls back a checkpoint that was cut off, from its journal),
// mdbtools (mdb-export of every user table) and mdb-reader (every table, every row). A file
// passes when every reader that is installed opens it and all of them count the same rows in
// every user table.
//
// Our reader opens the file read-write (that is what recovers it), so call it only when no other
// process has the file open. Free functions; nothing is kept between calls.
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace pylorak::census {

// User table -> row count.
using RowCounts = std::map<std::string, std::size_t>;

struct Census {
  RowCounts rows;                    // as our reader counted them
  std::string problem;               // empty when every reader agrees; else what went wrong, reader by reader
  std::vector<std::string> readers;  // the readers that took part
  bool Ok() const { return problem.empty(); }
};

// Our reader: every value of every row of every user table is read (so that a damaged row or
// long value fails here), and the rows counted. Throws dao::EngineError.
RowCounts OurRowCounts(const std::filesystem::path& file);

// Every row of one table as our reader gives it, each row's values as text joined by '|'
// (Null as "<null>"), in storage order. Throws dao::EngineError.
std::vector<std::string> OurRowTexts(const std::filesystem::path& file, const std::string& table);

// Our reader first (it recovers), then mdbtools and mdb-reader when installed.
Census Take(const std::filesystem::path& file);

// The same on a copy of the file alone, without its journal: the file as a reader that knows
// nothing of the journal finds it (Access, say), with nothing rolled back. The file itself is
// not touched.
Census TakeAsLeft(const std::filesystem::path& file);

}  // namespace pylorak::census
