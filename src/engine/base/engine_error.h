// The one exception type of the engine: a DAO-style error number and description, plus where it
// happened (file, table, field, page). Callers report it as
//   "Error " + number + "  ---  " + description.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace dao {

// DAO error numbers the engine raises; kErrorTexts (engine_error.cpp) holds DAO's text of each.
enum ErrorNumber : int {
  kErrSqlSyntax = 3000,              // a query text the engine does not understand (the text says what)
  kErrInvalidArgument = 3001,        // "Invalid argument."
  kErrObjectExists = 3010,           // "Table '|' already exists."
  kErrNoCurrentIndex = 3019,         // "Operation invalid without a current index."
  kErrUpdateWithoutAddNew = 3020,    // "Update or CancelUpdate without AddNew or Edit."
  kErrNoCurrentRecord = 3021,        // "No current record."
  kErrDuplicateKey = 3022,           // "The changes you requested to the table were not successful ..."
  kErrFileNotFound = 3024,           // "Could not find file '|'."
  kErrReadOnly = 3027,               // "Cannot update. Database or object is read-only."
  kErrNoTransaction = 3034,          // "You tried to commit or rollback a transaction without first ..."
  kErrDiskIo = 3043,                 // "Disk or network error."
  kErrFileInUse = 3045,              // "Could not use '|'; file already in use."
  kErrRecordTooLarge = 3047,         // "Record is too large."
  kErrCorrupt = 3049,                // "Cannot open database '|'. It may not be a database ..."
  kErrCannotOpenFile = 3051,         // "The Microsoft Jet database engine cannot open the file '|'. ..."
  kErrNullInIndex = 3058,            // "Index or primary key cannot contain a Null value."
  kErrTableNotFound = 3078,          // "The Microsoft Jet database engine cannot find the input table ..."
  kErrInvalidName = 3125,            // "'|' is not a valid name."
  kErrFieldTooSmall = 3163,          // "The field is too small to accept the amount of data ..."
  kErrTooManyFields = 3190,          // "Too many fields defined."
  kErrFieldDefinedTwice = 3191,      // "Cannot define field more than once."
  kErrFileExists = 3204,             // "Database already exists."
  kErrOperationNotSupported = 3251,  // "Operation is not supported for this type of object."
  kErrInvalidFieldType = 3259,       // "Invalid field data type."
  kErrNoFieldDefined = 3264,         // "No field defined--cannot append TableDef or Index."
  kErrItemNotFound = 3265,           // "Item not found in this collection."
  kErrIndexExists = 3284,            // "Index already exists."
  kErrZeroLengthNotAllowed = 3315,   // "Field '|' cannot be a zero-length string."
  kErrNotADatabase = 3343,           // "Unrecognized database format '|'."
  kErrNumericOverflow = 3349,        // "Numeric field overflow."
  kErrObjectInvalid = 3420,          // "Object invalid or no longer set."
  kErrDataTypeConversion = 3421,     // "Data type conversion error."
  kErrTypeMismatch = 3464,           // "Data type mismatch in criteria expression."
  kErrJoinTypeMismatch = 3615,       // "Type mismatch in JOIN expression."
  kErrTooManyIndexes = 3626,         // "The operation failed. There are too many indexes on table '|'. ..."
  kErrIndexNotFound = 3800,          // "'|' is not an index in this table."
};

// DAO's text of an error number, with the name the error is about (a file, table, field or
// index) put in where DAO's text names it. Empty for a number without a text of its own.
std::string ErrorText(ErrorNumber number, std::string_view name = {});

// How a damaged page is described where the file is not known yet (then "page N: what.").
inline constexpr std::string_view kCorruptPageText = "The database file is corrupt: ";

// DAO's text of error 3049 for a file.
inline std::string CorruptFileText(const std::string& path) { return ErrorText(kErrCorrupt, path); }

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

// Where an error happened, as much as the raising code knows; empty / 0 when unknown.
struct ErrorPlace {
  std::string file{};
  std::string table{};
  std::string field{};
  std::uint32_t page = 0;
};

// Throws the error with its place filled in: every failure of the engine is raised through here.
[[noreturn]] void ThrowError(ErrorNumber number, std::string description, ErrorPlace where = {});
// The same with DAO's own text of the number, for the texts that name nothing (with a place:
// ThrowError(number, ErrorText(number), place)).
[[noreturn]] void ThrowError(ErrorNumber number);

}  // namespace dao
