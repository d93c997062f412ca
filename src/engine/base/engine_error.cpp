/*
 * Turns an error number into a message and throws it as an EngineError. A search of a constant
 * table yields the text pattern, ErrorText puts the name into it, and the short ThrowError builds
 * its description that way before passing on to the full one. ReportWithContext adds whatever
 * place the exception carries by the time it is called.
 */
#include "engine/base/engine_error.h"

namespace dao {
namespace {

struct ErrorEntry {
  ErrorNumber number;
  std::string_view text;
};

// DAO's texts, "|" for the name. A few carry the engine's own detail after them where raised.
constexpr ErrorEntry kErrorTexts[] = {
    {kErrInvalidArgument, "Invalid argument."},
    {kErrObjectExists, "Table '|' already exists."},
    {kErrNoCurrentIndex, "Operation invalid without a current index."},
    {kErrUpdateWithoutAddNew, "Update or CancelUpdate without AddNew or Edit."},
    {kErrNoCurrentRecord, "No current record."},
    {kErrDuplicateKey,
     "The changes you requested to the table were not successful because they would create duplicate "
     "values in the index, primary key, or relationship."},
    {kErrFileNotFound, "Could not find file '|'."},
    {kErrReadOnly, "Cannot update. Database or object is read-only."},
    {kErrNoTransaction,
     "You tried to commit or rollback a transaction without first beginning a transaction."},
    {kErrDiskIo, "Disk or network error."},
    {kErrFileInUse, "Could not use '|'; file already in use."},
    {kErrRecordTooLarge, "Record is too large."},
    {kErrCorrupt,
     "Cannot open database '|'. It may not be a database that your application recognizes, or the file "
     "may be corrupt."},
    {kErrCannotOpenFile,
     "The Microsoft Jet database engine cannot open the file '|'. It is already opened exclusively by "
     "another user, or you need permission to view its data."},
    {kErrNullInIndex, "Index or primary key cannot contain a Null value."},
    {kErrTableNotFound,
     "The Microsoft Jet database engine cannot find the input table or query '|'.  Make sure it exists "
     "and that its name is spelled correctly."},
    {kErrInvalidName, "'|' is not a valid name."},
    {kErrFieldTooSmall, "The field is too small to accept the amount of data you attempted to add."},
    {kErrTooManyFields, "Too many fields defined."},
    {kErrFieldDefinedTwice, "Cannot define field more than once."},
    {kErrFileExists, "Database already exists."},
    {kErrOperationNotSupported, "Operation is not supported for this type of object."},
    {kErrInvalidFieldType, "Invalid field data type."},
    {kErrNoFieldDefined, "No field defined--cannot append TableDef or Index."},
    {kErrItemNotFound, "Item not found in this collection."},
    {kErrIndexExists, "Index already exists."},
    {kErrZeroLengthNotAllowed, "Field '|' cannot be a zero-length string."},
    {kErrNotADatabase, "Unrecognized database format '|'."},
    {kErrNumericOverflow, "Numeric field overflow."},
    {kErrObjectInvalid, "Object invalid or no longer set."},
    {kErrDataTypeConversion, "Data type conversion error."},
    {kErrTypeMismatch, "Data type mismatch in criteria expression."},
    {kErrJoinTypeMismatch, "Type mismatch in JOIN expression."},
    {kErrTooManyIndexes,
     "The operation failed. There are too many indexes on table '|'. Delete some of the indexes on the "
     "table and try the operation again."},
    {kErrIndexNotFound, "'|' is not an index in this table."},
};

// A number without an entry, such as kErrSqlSyntax, gives an empty view, not an error. The view
// points at a string literal, so it stays valid for the whole run.
std::string_view ErrorTextPattern(ErrorNumber number) {
  for (const ErrorEntry& entry : kErrorTexts)
    if (entry.number == number) return entry.text;
  return {};
}

}  // namespace

std::string ErrorText(ErrorNumber number, std::string_view name) {
  const std::string_view pattern = ErrorTextPattern(number);
  std::string text;
  text.reserve(pattern.size() + name.size());
  // Only the pattern is scanned, so a '|' inside the name stays as it is. kErrObjectExists with
  // "Orders" gives "Table 'Orders' already exists."; without a name the quotes stay empty.
  for (char c : pattern) {
    if (c == '|')
      text += name;
    else
      text += c;
  }
  return text;
}

void ThrowError(ErrorNumber number, std::string description, ErrorPlace where) {
  EngineError e(number, std::move(description));
  // The constructor takes only number and description, so the place is set before the throw. A
  // caller who leaves out where gets empty strings and page 0, which count as unknown.
  e.file = std::move(where.file);
  e.table = std::move(where.table);
  e.field = std::move(where.field);
  e.page = where.page;
  throw e;
}

// Fits listed texts without a '|': the marker would be replaced by nothing, and an unlisted number
// would give an empty description.
void ThrowError(ErrorNumber number) { ThrowError(number, ErrorText(number)); }

std::string EngineError::ReportWithContext() const {
  std::string context;
  auto add = [&](const char* what, const std::string& value) {
    if (value.empty()) return;
    // The first known item opens the parenthesis and later ones add a comma, so unknown items
    // leave no stray separators: file a.mdb and page 12 alone give " (file a.mdb, page 12)".
    context += context.empty() ? " (" : ", ";
    context += what;
    context += ' ';
    context += value;
  };
  add("file", file);
  add("table", table);
  add("field", field);
  if (page != 0) add("page", std::to_string(page));
  // Closed only if an item opened it; with no place known the result equals Report().
  if (!context.empty()) context += ')';
  return Report() + context;
}

}  // namespace dao
