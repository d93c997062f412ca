// The one exception type of the engine: a DAO-style error number and description, plus where it
// happened (file, table, field, page). Callers report it as
//   "Error " + number + "  ---  " + description.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace dao {

// DAO error numbers the engine raises. Descriptions are DAO's own texts.
enum ErrorNumber : int {
  kErrDataTypeConversion = 3421,  // "Data type conversion error."
  kErrItemNotFound = 3265,        // "Item not found in this collection."
  kErrFileNotFound = 3024,        // "Could not find file '<path>'."
  kErrFileExists = 3204,          // "Database already exists."
  kErrNotADatabase = 3343,        // "Unrecognized database format '<path>'."
  kErrTableNotFound =
      3078,  // "The Microsoft Jet database engine cannot find the input table or query '<name>'..."
  kErrFieldTooSmall = 3163,    // "The field is too small to accept the amount of data you attempted to add."
  kErrNumericOverflow = 3349,  // "Numeric field overflow."
  kErrFileInUse = 3045,        // "Could not use '<path>'; file already in use."
  kErrCorrupt =
      3049,  // "Cannot open database '<path>'. It may not be a database ..., or the file may be corrupt."
  kErrNoCurrentRecord = 3021,        // "No current record."
  kErrUpdateWithoutAddNew = 3020,    // "Update or CancelUpdate without AddNew or Edit."
  kErrObjectExists = 3010,           // "Table '<name>' already exists."
  kErrOperationNotSupported = 3251,  // "Operation is not supported for this type of object."
  kErrSqlSyntax = 3000,              // a query text the engine does not understand (description says what)
  kErrDiskIo = 3043,                 // "Disk or network error."
  kErrIndexNotFound = 3800,          // "'<name>' is not an index in this table."
};

// How a damaged page is described where the file is not known yet (then "page N: what.").
inline constexpr std::string_view kCorruptPageText = "The database file is corrupt: ";

// DAO's text of error 3049 for a file.
inline std::string CorruptFileText(const std::string& path) {
  return "Cannot open database '" + path +
         "'. It may not be a database that your application recognizes, or the file may be corrupt.";
}

class EngineError : public std::runtime_error {
 public:
  EngineError(int number, std::string description)
      : std::runtime_error(description), number_(number), description_(std::move(description)) {}

  int Number() const { return number_; }
  const std::string& Description() const { return description_; }

  // Where it happened; empty / 0 when unknown. Set by the layer that knows.
  std::string file;
  std::string table;
  std::string field;
  std::uint32_t page = 0;

  // "Error 3163  ---  The field is too small ..." as the program reports it.
  std::string Report() const { return "Error " + std::to_string(number_) + "  ---  " + description_; }
  // Report() followed by the known context, e.g. " (file x.mdb, table RegHs, field Date)".
  std::string ReportWithContext() const;
  // True when the failure lies in the database file itself (its disk, its size limit, its
  // damage, its lock) rather than in a value being stored: reports then name that file.
  bool IsFileFault() const {
    switch (number_) {
      case kErrDiskIo:
      case kErrCorrupt:
      case kErrNotADatabase:
      case kErrFileInUse:
      case kErrFileNotFound: return !file.empty();
      default: return false;
    }
  }
  // Names the database path where nothing more exact is known yet. A damaged-file error (3049)
  // takes DAO's text naming the file, followed by what was found wrong.
  void NameFile(const std::string& path) {
    if (!file.empty() || path.empty()) return;
    file = path;
    if (number_ != kErrCorrupt || description_.rfind("Cannot open database", 0) == 0) return;
    std::string_view detail = description_;
    if (detail.substr(0, kCorruptPageText.size()) == kCorruptPageText)
      detail.remove_prefix(kCorruptPageText.size());
    EngineError named(number_, CorruptFileText(path) + " (" + std::string(detail) + ")");
    named.file = file;
    named.table = table;
    named.field = field;
    named.page = page;
    *this = std::move(named);
  }

 private:
  int number_;
  std::string description_;
};

}  // namespace dao
