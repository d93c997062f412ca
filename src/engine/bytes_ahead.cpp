/*
 * Hands out, in order, bytes that a source makes in blocks ahead of the reader, each block filled
 * by Fill and then drained by Read.
 */
#include "engine/bytes_ahead.h"

#include <algorithm>
#include <cstring>

namespace dao {

BytesAhead::BytesAhead(ByteSource& source, std::size_t blockSize, std::size_t blocks)
    : source_(source), blocks_(std::max<std::size_t>(blocks, 2)) {
  for (std::size_t b = 0; b < blocks_.size(); ++b) blocks_[b].bytes.resize(blockSize);
  // Made last, since filling may begin at once and needs the blocks at full size.
  ahead_.emplace(static_cast<AheadWork&>(*this), blocks_.size());
}

BytesAhead::~BytesAhead() { ahead_.reset(); }

bool BytesAhead::Fill(std::size_t b) {
  Block& block = blocks_[b];
  block.size = 0;
  block.taken = 0;
  block.size = source_.Make(block.bytes.data(), block.bytes.size());
  return block.size > 0;
}

std::size_t BytesAhead::Read(char* to, std::size_t size) {
  while (block_ == nullptr || block_->taken == block_->size) {
    if (failure_) std::rethrow_exception(failure_);  // a failed stream stays failed
    std::size_t b = 0;
    try {
      if (ended_ || !ahead_->Next(b)) {
        ended_ = true;
        block_ = nullptr;
        return 0;
      }
    } catch (...) {
      failure_ = std::current_exception();
      throw;
    }
    block_ = &blocks_[b];
  }
  // One call stays within one block: with 10 bytes left and size 100 it returns 10, and the next
  // call moves on.
  const std::size_t n = std::min(size, block_->size - block_->taken);
  std::memcpy(to, block_->bytes.data() + block_->taken, n);
  block_->taken += n;
  return n;
}

}  // namespace dao
