// A stream of bytes made ahead of its reader, on the engine's reading thread: the source fills
// blocks one after another (an archive member being inflated, say) while the reader takes the
// bytes of the blocks made before, so that making the bytes overlaps with using them. At most
// `blocks` blocks of blockSize bytes are held, whatever the processors.
//
// The source is called on the reading thread only, and must touch nothing the reader uses. A
// failure of the source reaches the reader once it has taken every byte made before it, and
// from then on every Read rethrows it.
#pragma once

#include <cstddef>
#include <exception>
#include <optional>
#include <vector>

#include "engine/batches.h"
#include "engine/work_ahead.h"

namespace dao {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Up to size bytes into to; 0 at the end. Throws when the bytes cannot be made.
  virtual std::size_t Make(char* to, std::size_t size) = 0;
};

class BytesAhead : private AheadWork {
 public:
  // Starts making bytes at once. source must outlive the stream.
  explicit BytesAhead(ByteSource& source, std::size_t blockSize = std::size_t{1} << 20,
                      std::size_t blocks = 4);
  ~BytesAhead() override;  // stops the reading thread
  BytesAhead(const BytesAhead&) = delete;
  BytesAhead& operator=(const BytesAhead&) = delete;

  // Up to size bytes of the stream into to, in order; 0 at the end.
  std::size_t Read(char* to, std::size_t size);

 private:
  struct Block {
    std::vector<char> bytes;
    std::size_t size = 0;   // bytes made into it
    std::size_t taken = 0;  // of those, bytes the reader has taken
  };

  bool Fill(std::size_t block) override;  // on the reading thread

  ByteSource& source_;
  Batches<Block> blocks_;           // each on cache lines of its own: the two sides use different blocks
  Block* block_ = nullptr;          // the block the reader takes from
  bool ended_ = false;              // the end has been handed out
  std::exception_ptr failure_;      // what ended the stream, once handed out
  std::optional<WorkAhead> ahead_;  // last: it stops before the rest goes
};

}  // namespace dao
