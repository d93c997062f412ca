// The failure of a run step, as the program reports it: the step's heading, where the input was
// (file, line, field and the offending value) and the underlying error as
// "Error " + number + "  ---  " + description. Thrown by the import steps after they have
// closed their files and databases; whoever ends the run shows what() to the user.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace pylorak {

// Error numbers of the program's own failures (the engine's are in engine/base/engine_error.h).
enum RunErrorNumber : int {
  kErrOverflow = 6,             // "Overflow"
  kErrOutOfStringSpace = 14,    // "Out of string space"
  kErrSubscriptOutOfRange = 9,  // "Subscript out of range"
  kErrFileNotFoundNumber = 53,  // "File not found"
  kErrDeviceIo = 57,            // "Device I/O error"
  kErrDiskFull = 61,            // "Disk full"
  kErrPathFileAccess = 75,      // "Path/File access error"
};

class RunError : public std::runtime_error {
 public:
  RunError(std::string heading, std::string file, std::int64_t line, std::string field, std::string value,
           int number, std::string description)
      : std::runtime_error(Compose(heading, file, line, field, value, number, description)),
        heading_(std::move(heading)),
        file_(std::move(file)),
        line_(line),
        field_(std::move(field)),
        value_(std::move(value)),
        number_(number),
        description_(std::move(description)) {}

  const std::string& Heading() const { return heading_; }
  const std::string& File() const { return file_; }
  std::int64_t Line() const { return line_; }          // 0 when no line was being handled
  const std::string& Field() const { return field_; }  // empty when no field was involved
  const std::string& OffendingValue() const { return value_; }
  int Number() const { return number_; }
  const std::string& Description() const { return description_; }

  // "Error 3163  ---  The field is too small ..."
  std::string Report() const { return ReportOf(number_, description_); }

  static std::string ReportOf(int number, const std::string& description) {
    return "Error " + std::to_string(number) + "  ---  " + description;
  }

 private:
  static std::string Compose(const std::string& heading, const std::string& file, std::int64_t line,
                             const std::string& field, const std::string& value, int number,
                             const std::string& description) {
    std::string text = heading + "\n";
    if (!file.empty()) text += "File: " + file;
    if (line > 0) text += ", line " + std::to_string(line);
    if (!field.empty()) text += ", field " + field + ", value " + Quoted(value);
    if (!file.empty() || !field.empty()) text += "\n";
    return text + ReportOf(number, description);
  }

  // A value as the message shows it: whole when short, else its first kShownValue bytes (cut at
  // a character boundary) and its length, so that a line of many megabytes gives a short report.
  static std::string Quoted(const std::string& value) {
    constexpr std::size_t kShownValue = 100;
    if (value.size() <= kShownValue) return "\"" + value + "\"";
    std::size_t cut = kShownValue;
    while (cut > 0 && (static_cast<unsigned char>(value[cut]) & 0xC0) == 0x80) --cut;
    return "\"" + value.substr(0, cut) + "...\" (" + std::to_string(value.size()) + " bytes)";
  }

  std::string heading_;
  std::string file_;
  std::int64_t line_;
  std::string field_;
  std::string value_;
  int number_;
  std::string description_;
};

}  // namespace pylorak
