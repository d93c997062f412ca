// The system catalog: the definitions of the four engine tables (MSysObjects, MSysACEs,
// MSysQueries, MSysRelationships), the rows a new database starts with (containers, MSysDb,
// access-control entries), what a new user table adds, and the property blob format.
//
// The owner and SID bytes of the catalog are encoded per file together with page 0's creation
// date; this engine writes one consistent set (the date in header_page.h and the bytes here).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/jet/table_definition.h"

namespace jet {

// Column and index recipe of a table, laid out by LayoutTable.
struct ColumnSpec {
  std::string name;
  ColumnType type;
  std::uint16_t length = 0;               // bytes; text: 2 x characters; 0 = the type's own size
  std::uint8_t flags = kColumnUpdatable;  // kColumnFixed is added for fixed types
  bool compress = false;
};

struct IndexSpec {
  std::string name;
  std::vector<std::uint16_t> columns;  // column numbers, ascending
  std::uint8_t flags = 0x80;
  std::uint8_t indexType = 0;
};

struct TableSpec {
  std::string name;
  std::uint8_t tableType = kTableUser;
  std::vector<ColumnSpec> columns;
  std::vector<IndexSpec> indexes;  // real index i has logical number i
};

// Column numbers, variable slots and fixed offsets in column order; logical index blocks sorted
// by name. Map pointers and root pages are left for the caller.
TableDefinition LayoutTable(const TableSpec& spec);

// Fixed storage size of a type (0 for variable types).
std::uint16_t FixedSize(ColumnType type);
bool IsFixedType(ColumnType type);

const std::vector<TableSpec>& SystemTableSpecs();  // in TDEF page order 2..5

inline constexpr std::int32_t kTablesContainerId = 0x0F000001;
inline constexpr std::int32_t kDatabasesContainerId = 0x0F000002;
inline constexpr std::int32_t kRelationshipsContainerId = 0x0F000003;
inline constexpr std::int32_t kRootId = 0x0F000000;
inline constexpr std::int32_t kMSysDbId = 0x10000000;
inline constexpr std::int32_t kSystemObjectFlags = static_cast<std::int32_t>(0x80000000u);
inline constexpr std::int16_t kObjectTypeTable = 1;

// Owner and SID bytes consistent with the header date.
extern const std::string kEngineOwner;
extern const std::string kAdminSid;
extern const std::string kUsersSid;
extern const std::string kCreatorSid;

struct CatalogObject {
  std::int32_t id;
  std::int32_t parentId;
  std::string name;
  std::int16_t type;
  std::string owner;
};
// The MSysObjects rows of a new database, in storage order (table Ids are their TDEF pages).
std::vector<CatalogObject> InitialCatalogObjects();

struct AceRow {
  std::int32_t objectId;
  std::string sid;
  std::int32_t acm;
  bool inheritable;
};
std::vector<AceRow> InitialAces();
// The entries a new user table gets.
std::vector<AceRow> NewTableAces(std::int32_t tableId);

// The engine properties a new column carries in the table's property blob, each a Boolean set to
// True (with the DDL flag) where it is true and left out where it is false, as Access leaves out
// properties at their defaults.
struct ColumnProperties {
  std::string name;
  bool allowZeroLength = false;
  bool unicodeCompression = false;  // stored with the compression flag in the definition
};

// A property blob ("MR2\0", name list, one chunk per column with a property, in column order);
// empty when no column has one.
std::string ColumnPropertiesBlob(const std::vector<ColumnProperties>& columns);
// The columns whose Boolean property `property` is True in a blob (columns not named read as false).
std::vector<std::string> ColumnsWithProperty(const std::string& blob, std::string_view property);
inline std::vector<std::string> ColumnsAllowingZeroLength(const std::string& blob) {
  return ColumnsWithProperty(blob, "AllowZeroLength");
}

}  // namespace jet
