// The lines of a file read as an import step reads them: through the engine's bulk append, each
// line made ready by a LinePreparer on a preparing thread (one per converter given, or one that
// only splits when none is).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/bulk_append.h"
#include "import/line_preparer.h"
#include "import/line_reader.h"

namespace pylorak {

class PreparedLines {
 public:
  PreparedLines(const std::string& path, const std::string& heading, int pieceLimit,
                std::size_t blockSize = LineReader::kBlockSize, std::vector<LineConverter*> converters = {})
      : reader_(path, heading, blockSize), records_(reader_) {
    if (converters.empty()) converters.push_back(nullptr);
    preparers_.reserve(converters.size());
    std::vector<dao::RecordPreparer*> preparers;
    for (LineConverter* converter : converters)
      preparers.push_back(&preparers_.emplace_back(pieceLimit, converter));
    append_ = std::make_unique<dao::BulkAppend>(engine_, records_, std::move(preparers));
  }
  bool Next(dao::BulkRecord& line) { return append_->Next(line); }
  std::int64_t LineNumber() const { return append_->Number(); }
  std::int64_t FileSize() const { return reader_.FileSize(); }
  void Close() { append_->Close(); }

 private:
  dao::DBEngine engine_;
  LineReader reader_;
  LineRecords records_;
  std::vector<LinePreparer> preparers_;
  std::unique_ptr<dao::BulkAppend> append_;  // last: it stops before what it reads goes
};

}  // namespace pylorak
