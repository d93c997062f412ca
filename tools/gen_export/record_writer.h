// RecordWriter: turns the records of one export file into bytes, each record one line ended by
// CR LF, and, when edge cases are asked for, bends the layout the way real exports are bent:
// records broken over several lines, lone line feeds, repeats, blank lines, stray spaces, lines
// ended by a CR alone, record starts that are not recognised as such, and a file end without a
// terminator or with blank lines after the last record. Every bend keeps the file importable:
// breaks and extra separators go only into free-text fields, where the joined text still fits.
//
// The writer owns its output buffer and flushes it to the FILE it was given (not owned) when it
// grows large; Finish() writes the rest.
#pragma once

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>

#include "random.h"

namespace pylorak::gen {

// Layout bends, applied to whole records.
enum Bend : int {
  kBreakMemo,         // free text continued on the next line(s), with a blank line between at times
  kLoneLineFeed,      // a line feed without CR inside free text (it stays in the line)
  kRepeat,            // the same record twice in a row
  kRepeatAfterBlank,  // the same record, a blank line, the record again
  kBlankBefore,       // an empty line or a line of spaces before the record
  kTrailingSpaces,    // spaces after the last piece
  kCrOnly,            // the line ends with a CR alone
  kSeparatorInText,   // "|" inside free text that is the last piece
  kLowerCaseStart,    // free text broken before a lower-case "xx|", which starts no record
  kIndentedStart,     // spaces before the record type: the line joins the record before it
  kBendCount,
};

// Value quirks, applied by the record builders to single pieces.
enum Quirk : int {
  kCp1252Text,         // names and texts with code page 1252 letters and punctuation
  kEmptyPieces,        // empty dates, numbers or codes
  kSignedNumbers,      // "+", "-", spaces inside numbers, trailing letters, &H numbers
  kShortDate,          // a date without leading zeros (rewritten by position)
  kOddCodes,           // lower-case or empty type codes, upper-case e-mail, long state/attention
  kPaddedPieces,       // pieces with spaces around them
  kOtherContent,       // a content indicator other than REG / an entity type neither O nor R
  kZeroPaddedId,       // a unique system identifier with leading zeros
  kFilledExtraPieces,  // today's layout: text in a piece of unknown meaning
  kQuirkCount,
};

inline constexpr int kKinds = static_cast<int>(kBendCount) + static_cast<int>(kQuirkCount);

// Where a record's free-text piece lies in its text (end = begin when there is none). Only a
// field without a size limit (a memo field) is marked, since breaks and joins lengthen it.
struct Record {
  std::string text;
  std::size_t memoBegin = 0;
  std::size_t memoEnd = 0;
  bool memoIsLast = false;  // the free text is the last piece (extra separators stay in it)
};

// Decides for one file which records get an edge case: each kind at least once (at a place
// fixed by the seed) and then at the given rate.
class EdgePlan {
 public:
  EdgePlan(bool enabled, std::uint32_t perMillion, std::uint64_t seed, int file, std::uint64_t count)
      : enabled_(enabled), perMillion_(perMillion) {
    for (int k = 0; k < kKinds; ++k) {
      forced_[k] = count == 0
                       ? 0
                       : StreamKey(seed, kForcedStreamKey, static_cast<std::uint64_t>(file * 64 + k)) % count;
      done_[k] = false;
    }
  }

  bool Enabled() const { return enabled_; }

  // kind: a Bend, or kBendCount + a Quirk. index: the registration being written.
  bool Take(int kind, std::uint64_t index, Rng& rng, std::uint32_t rateDivisor = 1) {
    if (!enabled_) return false;
    if (!done_[kind] && index >= forced_[kind]) {
      done_[kind] = true;
      return true;
    }
    return rng.Below(1'000'000) < perMillion_ / rateDivisor;
  }
  bool Bent(Bend b, std::uint64_t index, Rng& rng) { return Take(b, index, rng); }
  bool Quirked(Quirk q, std::uint64_t index, Rng& rng, std::uint32_t rateDivisor = 1) {
    return Take(static_cast<int>(kBendCount) + static_cast<int>(q), index, rng, rateDivisor);
  }

 private:
  static constexpr std::uint64_t kForcedStreamKey = 5;
  bool enabled_;
  std::uint32_t perMillion_;
  std::uint64_t forced_[kKinds];
  bool done_[kKinds];
};

class RecordWriter {
 public:
  RecordWriter(std::FILE* out, std::string_view code, EdgePlan& plan) : out_(out), code_(code), plan_(plan) {
    buffer_.reserve(kFlushAt + 65536);
  }

  // Writes one record (with the bends the plan picks for it).
  void Write(Record& record, std::uint64_t index, Rng& rng) {
    ++records_;
    if (!plan_.Enabled()) {
      Line(record.text, "\r\n");
      return;
    }
    const bool hasMemo = record.memoEnd > record.memoBegin;
    if (plan_.Bent(kBlankBefore, index, rng)) Line(rng.PerMille(500) ? "" : "     ", "\r\n");
    if (hasMemo && plan_.Bent(kSeparatorInText, index, rng) && record.memoIsLast) {
      Insert(record, MemoSpace(record, rng), " | ");
    }
    if (hasMemo && plan_.Bent(kLoneLineFeed, index, rng)) {
      std::size_t at = MemoSpace(record, rng);
      if (at < record.memoEnd && record.text[at] == ' ') record.text[at] = '\n';
    }
    if (plan_.Bent(kIndentedStart, index, rng) && record.memoIsLast && records_ > 1) {
      record.text.insert(0, "  ");
      record.memoBegin += 2;
      record.memoEnd += 2;
    }
    if (plan_.Bent(kTrailingSpaces, index, rng)) record.text += "   ";

    std::string terminator = plan_.Bent(kCrOnly, index, rng) ? "\r" : "\r\n";
    if (hasMemo && plan_.Bent(kBreakMemo, index, rng)) {
      Broken(record, rng, terminator, "");
    } else if (hasMemo && record.memoIsLast && plan_.Bent(kLowerCaseStart, index, rng)) {
      std::string lower(code_);
      for (char& ch : lower) ch = static_cast<char>(ch - 'A' + 'a');
      Broken(record, rng, terminator, lower + "| ");
    } else {
      Line(record.text, terminator);
    }
    if (plan_.Bent(kRepeat, index, rng)) {
      Line(record.text, "\r\n");
      ++repeats_;
    } else if (plan_.Bent(kRepeatAfterBlank, index, rng)) {
      Line("", "\r\n");
      Line(record.text, "\r\n");
    }
  }

  // Ends the file: edge cases end some files without a terminator on the last line, others with
  // blank lines after it.
  void Finish(int file) {
    if (plan_.Enabled() && !buffer_.empty()) {
      if (file % 2 == 0) {
        buffer_ += "\r\n    \r\n";
      } else if (buffer_.size() >= 2 && buffer_.compare(buffer_.size() - 2, 2, "\r\n") == 0) {
        buffer_.resize(buffer_.size() - 2);
      }
    }
    Flush();
  }

  std::uint64_t Records() const { return records_; }
  std::uint64_t Lines() const { return lines_; }
  std::uint64_t Bytes() const { return bytes_ + buffer_.size(); }

 private:
  static constexpr std::size_t kFlushAt = 8u << 20;

  void Line(std::string_view text, std::string_view terminator) {
    buffer_.append(text);
    buffer_.append(terminator);
    ++lines_;
    if (buffer_.size() >= kFlushAt) Flush();
  }

  void Flush() {
    if (!buffer_.empty() && std::fwrite(buffer_.data(), 1, buffer_.size(), out_) != buffer_.size()) {
      throw std::runtime_error("cannot write the " + std::string(code_) + " file");
    }
    bytes_ += buffer_.size();
    buffer_.clear();
  }

  // A space inside the free text (or its end when it has none).
  static std::size_t MemoSpace(const Record& record, Rng& rng) {
    std::size_t length = record.memoEnd - record.memoBegin;
    std::size_t start =
        record.memoBegin + (length > 2 ? 1 + rng.Below(static_cast<std::uint32_t>(length - 2)) : 0);
    std::size_t at = record.text.find(' ', start);
    if (at != std::string::npos && at < record.memoEnd) return at;
    at = record.text.rfind(' ', start);
    return at == std::string::npos || at < record.memoBegin ? record.memoEnd : at;
  }

  static void Insert(Record& record, std::size_t at, std::string_view text) {
    record.text.insert(at, text);
    record.memoEnd += text.size();
  }

  // Writes the record over two or three lines, broken at spaces of its free text; the pieces
  // after a break may carry spaces around them or a blank line before them, and the first may
  // begin with lead (a lower-case record code, which starts no record).
  void Broken(const Record& record, Rng& rng, std::string_view terminator, const std::string& lead) {
    std::size_t first = MemoSpace(record, rng);
    if (first >= record.memoEnd) {
      Line(record.text, terminator);
      return;
    }
    std::size_t second = rng.PerMille(300) ? record.text.find(' ', first + 1) : std::string::npos;
    if (second != std::string::npos && second >= record.memoEnd) second = std::string::npos;
    std::string_view text = record.text;
    Line(text.substr(0, first), "\r\n");
    if (rng.PerMille(300)) Line("", "\r\n");
    std::string middle(
        text.substr(first + 1, (second == std::string::npos ? text.size() : second) - first - 1));
    if (rng.PerMille(400)) middle = "  " + middle + "  ";
    middle.insert(0, lead);
    if (second == std::string::npos) {
      Line(middle, terminator);
      return;
    }
    Line(middle, "\r\n");
    Line(text.substr(second + 1), terminator);
  }

  std::FILE* out_;
  std::string_view code_;
  EdgePlan& plan_;
  std::string buffer_;
  std::uint64_t records_ = 0;
  std::uint64_t lines_ = 0;
  std::uint64_t repeats_ = 0;
  std::uint64_t bytes_ = 0;
};

}  // namespace pylorak::gen
