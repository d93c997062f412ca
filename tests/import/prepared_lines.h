// The lines of a file read as an import step reads them (ImportLines), with an engine of their
// own for the bulk append's transactions.
#pragma once

#include <string>
#include <vector>

#include "engine/dao.h"
#include "import/line_preparer.h"

namespace pylorak {

class PreparedLines {
 public:
  PreparedLines(const std::string& path, const std::string& heading, int pieceLimit,
                std::size_t blockSize = LineReader::kBlockSize, std::vector<LineConverter*> converters = {})
      : lines_(engine_, nullptr, path, heading, pieceLimit, std::move(converters), 1, blockSize) {}
  bool Next(dao::BulkRecord& line) { return lines_.Records().Next(line); }
  std::int64_t LineNumber() { return lines_.Records().Number(); }
  std::int64_t FileSize() const { return lines_.FileSize(); }
  void Close() { lines_.Close(); }

 private:
  dao::DBEngine engine_;
  ImportLines lines_;
};

}  // namespace pylorak
