// The parts of the platform layer that are the same on every system, written on top of its own
// calls.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/platform.h"

namespace platform {

File::~File() { Close(); }

File::File(File&& other) noexcept
    : handle_(std::exchange(other.handle_, kNoHandle)),
      folderLock_(std::exchange(other.folderLock_, kNoHandle)) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    Close();
    handle_ = std::exchange(other.handle_, kNoHandle);
    folderLock_ = std::exchange(other.folderLock_, kNoHandle);
  }
  return *this;
}

StorageHold::StorageHold(StorageHold&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}

StorageHold& StorageHold::operator=(StorageHold&& other) noexcept {
  StorageHold old(std::move(other));  // what this held goes with old
  std::swap(handle_, old.handle_);
  return *this;
}

Outcome RemoveFileInBackground(const std::string& path) {
  StorageHold hold = StorageHold::Of(path);
  Outcome removed = RemoveFile(path);
  hold.ReleaseInBackground();
  return removed;
}

Outcome File::CopyThroughBuffer(File& to, std::uint64_t size) const {
  std::vector<std::uint8_t> buffer(std::size_t{1} << 20);
  for (std::uint64_t at = 0; at < size;) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), size - at));
    if (Outcome r = ReadAt(buffer.data(), n, at); !r.Ok()) return r;
    if (Outcome w = to.WriteAt(buffer.data(), n, at); !w.Ok()) return w;
    at += n;
  }
  return {};
}

namespace {

// Set from a signal handler (or the console's handler thread): a lock-free atomic is safe there.
std::atomic<int> stopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);

}  // namespace

int StopRequest() { return stopSignal.load(std::memory_order_relaxed); }

void RequestStop(int signal) {
  int none = 0;
  stopSignal.compare_exchange_strong(none, signal, std::memory_order_relaxed);
}

}  // namespace platform
