// Little-endian integer access on byte buffers, and a bounds-checked view used by every decoder:
// a field that would lie outside its buffer raises the corrupt-file error instead of being read.
// Owns nothing; the bytes must outlive the view.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "engine/jet/errors.h"

namespace jet {

inline std::uint16_t Get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
inline std::uint32_t Get24(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0] | (p[1] << 8) | (p[2] << 16));
}
inline std::uint32_t Get32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline void Put16(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void Put24(std::uint8_t* p, std::uint32_t v) {
  Put16(p, v);
  p[2] = static_cast<std::uint8_t>(v >> 16);
}
inline void Put32(std::uint8_t* p, std::uint32_t v) {
  Put16(p, v);
  Put16(p + 2, v >> 16);
}
inline void PutDouble(std::uint8_t* p, double v) { std::memcpy(p, &v, 8); }
inline double GetDouble(const std::uint8_t* p) {
  double v;
  std::memcpy(&v, p, 8);
  return v;
}

// Raises EngineError 3049 (corrupt) with the page and a short reason.

// A read-only window on bytes that checks every access.
class ByteView {
 public:
  ByteView(std::span<const std::uint8_t> bytes, std::uint32_t page) : bytes_(bytes), page_(page) {}
  std::size_t size() const { return bytes_.size(); }
  const std::uint8_t* data() const { return bytes_.data(); }
  void Need(std::size_t offset, std::size_t length) const {
    if (offset > bytes_.size() || length > bytes_.size() - offset)
      ThrowCorrupt(page_, "field beyond the end of its data");
  }
  std::uint8_t U8(std::size_t o) const {
    Need(o, 1);
    return bytes_[o];
  }
  std::uint16_t U16(std::size_t o) const {
    Need(o, 2);
    return Get16(bytes_.data() + o);
  }
  std::uint32_t U24(std::size_t o) const {
    Need(o, 3);
    return Get24(bytes_.data() + o);
  }
  std::uint32_t U32(std::size_t o) const {
    Need(o, 4);
    return Get32(bytes_.data() + o);
  }
  std::span<const std::uint8_t> Sub(std::size_t o, std::size_t length) const {
    Need(o, length);
    return bytes_.subspan(o, length);
  }
  std::uint32_t Page() const { return page_; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::uint32_t page_;
};

}  // namespace jet
