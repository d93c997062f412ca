/*
 * Builds the table layouts, first catalog rows and column-property bytes of a database file.
 * SystemTableSpecs describes the system tables as data, and LayoutTable turns such a spec into
 * column offsets and index definitions. InitialCatalogObjects and InitialAces supply the rows
 * about those tables and their containers, tied together by object id; NewTableAces does the same
 * for a table added later. ColumnPropertiesBlob and ColumnsWithProperty write and read one byte
 * format, so a change to one needs the other.
 */
#include "engine/jet/catalog.h"

#include <algorithm>
#include <utility>

#include "engine/jet/byte_order.h"
#include "engine/jet/index_key.h"
#include "engine/jet/text_codec.h"

namespace jet {

const std::string kEngineOwner("\x06\xEA", 2);
const std::string kAdminSid("\x07\xE8", 2);
const std::string kUsersSid("\x06\xE8", 2);
const std::string kCreatorSid("\x06\xED", 2);

namespace {

constexpr std::uint8_t kSys = 0x12;     // updatable + system-table bit
constexpr std::uint8_t kSysSid = 0x32;  // the SID-like binary columns

// The length counts only for variable types other than Memo and Ole: LayoutTable takes FixedSize
// for fixed types and 0 for those two.
ColumnSpec Col(const char* name, ColumnType type, std::uint8_t flags = kSys, std::uint16_t length = 0) {
  ColumnSpec c;
  c.name = name;
  c.type = type;
  c.flags = flags;
  c.length = length;
  return c;
}

// The string carries raw bytes, so its size() is a byte count, as the length prefixes of the
// property blob need: "Ab" gives 4.
std::string Ucs2(const std::string& s) {
  std::vector<std::uint8_t> b;
  EncodeUcs2(s, b);
  return std::string(b.begin(), b.end());
}

// Low byte first, so 0x0080 is stored as 80 00. Bits above the lowest 16 are dropped.
void Put16To(std::string& out, std::uint32_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void Put32To(std::string& out, std::uint32_t v) {
  Put16To(out, v & 0xFFFF);
  Put16To(out, v >> 16);
}

}  // namespace

// LayoutTable treats a type not listed here as variable. A type added here needs a size in
// FixedSize too, or it gets length 0 and the next fixed column lands on the same offset.
bool IsFixedType(ColumnType t) {
  switch (t) {
    case ColumnType::Boolean:
    case ColumnType::Byte:
    case ColumnType::Integer:
    case ColumnType::Long:
    case ColumnType::Money:
    case ColumnType::Float:
    case ColumnType::Double:
    case ColumnType::DateTime:
    case ColumnType::Guid:
    case ColumnType::Numeric: return true;
    default: return false;
  }
}

// Bytes per value, and 0 for the types IsFixedType rejects. Boolean reports 1 although LayoutTable
// reserves no room for it among the fixed columns.
std::uint16_t FixedSize(ColumnType t) {
  switch (t) {
    case ColumnType::Boolean:
    case ColumnType::Byte: return 1;
    case ColumnType::Integer: return 2;
    case ColumnType::Long:
    case ColumnType::Float: return 4;
    case ColumnType::Money:
    case ColumnType::Double:
    case ColumnType::DateTime: return 8;
    case ColumnType::Guid: return 16;
    case ColumnType::Numeric: return 17;
    default: return 0;
  }
}

// Numbers the columns by their position in the spec and keeps two running counters: fixed, the
// next free byte of the fixed area, and var, the next variable slot. Long, Text, Boolean, Integer
// gives Long offset 0, Text slot 0, Boolean no offset, and Integer offset 4; the last two record
// varIndex 1 because one variable column precedes them.
TableDefinition LayoutTable(const TableSpec& spec) {
  TableDefinition def;
  def.tableType = spec.tableType;
  std::uint16_t var = 0, fixed = 0;
  for (std::size_t i = 0; i < spec.columns.size(); ++i) {
    const ColumnSpec& s = spec.columns[i];
    ColumnDef c;
    c.type = s.type;
    c.name = s.name;
    c.number = static_cast<std::uint16_t>(i);
    c.flags = s.flags;
    bool isText = s.type == ColumnType::Text || s.type == ColumnType::Memo;
    c.sortOrder = 0x0409;
    c.extraFlags = s.compress && isText ? kColumnCompressedUnicode : 0;
    if (IsFixedType(s.type)) {
      // The fixed bit follows from the type alone: it is set here and cleared in the other branch,
      // whatever the spec's flags said.
      c.flags |= kColumnFixed;
      c.length = FixedSize(s.type);
      c.varIndex = var;  // variable columns before it
      // A Boolean leaves the counter alone and keeps the default fixedOffset, so the next fixed
      // column starts where the Boolean would have.
      if (s.type != ColumnType::Boolean) {
        c.fixedOffset = fixed;
        fixed = static_cast<std::uint16_t>(fixed + c.length);
      }
    } else {
      c.flags = static_cast<std::uint8_t>(c.flags & ~kColumnFixed);
      c.length = s.type == ColumnType::Memo || s.type == ColumnType::Ole ? 0 : s.length;
      c.varIndex = var++;
    }
    def.columns.push_back(c);
  }
  def.maxColumns = static_cast<std::uint16_t>(def.columns.size());
  def.variableColumns = var;
  // Each spec index yields one real and one logical definition with the same number. The link is
  // stored as a number, so the sort below can reorder the logical list while realIndexes stays in
  // spec order.
  for (std::size_t i = 0; i < spec.indexes.size(); ++i) {
    const IndexSpec& s = spec.indexes[i];
    RealIndexDef r;
    for (auto col : s.columns) r.columns.push_back({col, true});
    r.flags = s.flags;
    def.realIndexes.push_back(r);
    LogicalIndexDef l;
    l.number = static_cast<std::uint32_t>(i);
    l.realIndex = static_cast<std::uint32_t>(i);
    l.indexType = s.indexType;
    l.name = s.name;
    def.logicalIndexes.push_back(l);
  }
  // Logical blocks in the General sort order of their names, as Access stores them.
  std::stable_sort(def.logicalIndexes.begin(), def.logicalIndexes.end(),
                   [](const LogicalIndexDef& a, const LogicalIndexDef& b) {
                     return IndexKey(ColumnType::Text, dao::Value(a.name)) <
                            IndexKey(ColumnType::Text, dao::Value(b.name));
                   });
  return def;
}

// Built once, on the first call, and shared by reference afterwards. The numbers in an index's
// braces are positions in the column list just above it: {1, 2} in MSysObjects means ParentId and
// Name. Inserting or moving a column therefore means renumbering the indexes.
const std::vector<TableSpec>& SystemTableSpecs() {
  static const std::vector<TableSpec> specs = [] {
    std::vector<TableSpec> v;
    const std::uint8_t f = kSys | kColumnFixed;
    TableSpec objects{
        "MSysObjects",
        kTableSystem,
        {Col("Id", ColumnType::Long, f), Col("ParentId", ColumnType::Long, f),
         Col("Name", ColumnType::Text, kSys, 510), Col("Type", ColumnType::Integer, f),
         Col("DateCreate", ColumnType::DateTime, f), Col("DateUpdate", ColumnType::DateTime, f),
         Col("Owner", ColumnType::Binary, kSysSid, 510), Col("Flags", ColumnType::Long, f),
         Col("Database", ColumnType::Memo), Col("Connect", ColumnType::Memo),
         Col("ForeignName", ColumnType::Text, kSys, 510), Col("RmtInfoShort", ColumnType::Binary, kSys, 510),
         Col("RmtInfoLong", ColumnType::Ole), Col("Lv", ColumnType::Ole), Col("LvProp", ColumnType::Ole),
         Col("LvModule", ColumnType::Ole), Col("LvExtra", ColumnType::Ole)},
        {{"ParentIdName", {1, 2}, 0x81, 0}, {"Id", {0}, 0x81, 1}}};
    TableSpec aces{"MSysACEs",
                   kTableSystem,
                   {Col("ObjectId", ColumnType::Long, f), Col("SID", ColumnType::Binary, kSysSid, 510),
                    Col("ACM", ColumnType::Long, f), Col("FInheritable", ColumnType::Boolean, f)},
                   {{"ObjectId", {0}, 0x88, 0}}};
    TableSpec queries{"MSysQueries",
                      kTableSystem,
                      {Col("ObjectId", ColumnType::Long, f), Col("Attribute", ColumnType::Byte, f),
                       Col("Order", ColumnType::Binary, kSys, 510), Col("Name1", ColumnType::Text, kSys, 510),
                       Col("Name2", ColumnType::Text, kSys, 510), Col("Expression", ColumnType::Memo),
                       Col("Flag", ColumnType::Integer, f), Col("LvExtra", ColumnType::Long, f)},
                      {{"ObjectIdAttribute", {0, 1, 2}, 0x81, 1}}};
    TableSpec relationships{
        "MSysRelationships",
        kTableSystem,
        {Col("szRelationship", ColumnType::Text, kSys, 510), Col("grbit", ColumnType::Long, f),
         Col("ccolumn", ColumnType::Long, f), Col("icolumn", ColumnType::Long, f),
         Col("szObject", ColumnType::Text, kSys, 510), Col("szColumn", ColumnType::Text, kSys, 510),
         Col("szReferencedObject", ColumnType::Text, kSys, 510),
         Col("szReferencedColumn", ColumnType::Text, kSys, 510)},
        {{"szRelationship", {0}, 0x82, 0}, {"szObject", {4}, 0x82, 0}, {"szReferencedObject", {6}, 0x82, 0}}};
    v.push_back(objects);
    v.push_back(aces);
    v.push_back(queries);
    v.push_back(relationships);
    return v;
  }();
  return specs;
}

// Each row gives id, parent id, name, type and owner. The system tables have ids 2 to 5, in the
// same order and under the same names as in SystemTableSpecs, and InitialAces refers to them by
// these ids.
std::vector<CatalogObject> InitialCatalogObjects() {
  return {
      {kTablesContainerId, kRootId, "Tables", 3, kEngineOwner},
      {kDatabasesContainerId, kRootId, "Databases", 3, kEngineOwner},
      {kRelationshipsContainerId, kRootId, "Relationships", 3, kEngineOwner},
      {kMSysDbId, kDatabasesContainerId, "MSysDb", 2, kAdminSid},
      {2, kTablesContainerId, "MSysObjects", 1, kEngineOwner},
      {3, kTablesContainerId, "MSysACEs", 1, kEngineOwner},
      {4, kTablesContainerId, "MSysQueries", 1, kEngineOwner},
      {5, kTablesContainerId, "MSysRelationships", 1, kEngineOwner},
  };
}

// Rows follow the column order of MSysACEs: object id, SID, access mask, inheritable. Each object
// of InitialCatalogObjects has at least one row here, so an object added there needs its entries
// here. Table 3 and the Databases container have an Admin row only.
std::vector<AceRow> InitialAces() {
  return {
      {2, kAdminSid, 0x00060000, false},
      {3, kAdminSid, 0x00060000, false},
      {4, kAdminSid, 0x00060000, false},
      {5, kAdminSid, 0x000E0000, false},
      {kTablesContainerId, kCreatorSid, 0x000F00FE, true},
      {kTablesContainerId, kAdminSid, 0x00060001, false},
      {kRelationshipsContainerId, kCreatorSid, 0x000F00FE, true},
      {kRelationshipsContainerId, kAdminSid, 0x00060001, false},
      {kDatabasesContainerId, kAdminSid, 0x00060000, false},
      {kMSysDbId, kAdminSid, 0x0006000E, false},
      {kMSysDbId, kUsersSid, 0x0000000E, false},
      {4, kUsersSid, 0x00000014, false},
      {5, kUsersSid, 0x00000014, false},
      {2, kUsersSid, 0x00000014, false},
      {kTablesContainerId, kUsersSid, 0x000FFEFF, true},
      {kRelationshipsContainerId, kUsersSid, 0x000FFFFF, true},
  };
}

// The masks equal those of the inheritable Creator and Users rows that InitialAces gives the
// Tables container, so the two places have to stay in step. The new rows themselves are not
// inheritable.
std::vector<AceRow> NewTableAces(std::int32_t tableId) {
  // The creating user (Admin) receives the container's Creator template; Users its own entry.
  return {{tableId, kAdminSid, 0x000F00FE, false}, {tableId, kUsersSid, 0x000FFEFF, false}};
}

// Writes a signature, one block of property names, then one block for each column with a flag set.
// Block lengths include their own 6-byte header. For a single column "Ab" with only
// allowZeroLength, the name list is 2 + 30 bytes, so its block says 38; the column block holds a
// 10-byte name part and a 9-byte entry, so it says 25.
std::string ColumnPropertiesBlob(const std::vector<ColumnProperties>& columns) {
  // The Boolean properties, in the order Access lists them and writes a column's entries.
  const std::pair<std::string_view, bool ColumnProperties::*> booleans[] = {
      {"AllowZeroLength", &ColumnProperties::allowZeroLength},
      {"UnicodeCompression", &ColumnProperties::unicodeCompression},
  };
  // The name list holds only the names the entries use.
  std::vector<std::string_view> propertyNames;
  for (const auto& [property, flag] : booleans)
    if (std::any_of(columns.begin(), columns.end(),
                    [flag = flag](const ColumnProperties& c) { return c.*flag; }))
      propertyNames.push_back(property);
  // With no flag set on any column the result is an empty string, not a bare signature.
  if (propertyNames.empty()) return {};
  // The explicit length keeps the trailing zero byte, which a plain C string conversion would cut
  // off.
  std::string blob("MR2\0", 4);
  std::string names;
  for (std::string_view property : propertyNames) {
    const std::string name = Ucs2(std::string(property));
    Put16To(names, static_cast<std::uint32_t>(name.size()));
    names += name;
  }
  Put32To(blob, static_cast<std::uint32_t>(6 + names.size()));
  Put16To(blob, 0x0080);
  blob += names;
  for (const ColumnProperties& column : columns) {
    std::string entries;
    for (const auto& [property, flag] : booleans) {
      if (!(column.*flag)) continue;
      // The index counts within the names actually written, not within booleans: when only
      // UnicodeCompression is in use, its index is 0.
      const auto index =
          std::find(propertyNames.begin(), propertyNames.end(), property) - propertyNames.begin();
      // Entry: length, DDL flag, type Boolean, name index, value length 1, value True.
      Put16To(entries, 9);
      entries.push_back('\x01');
      entries.push_back('\x01');
      Put16To(entries, static_cast<std::uint32_t>(index));
      Put16To(entries, 1);
      entries.push_back('\x01');
    }
    // A column without flags gets no block, so a missing entry is how False is expressed.
    if (entries.empty()) continue;
    const std::string colName = Ucs2(column.name);
    std::string body;
    // This inner length covers itself, the name size and the name, but not the entries; the reader
    // adds it to its position to reach the first entry.
    Put32To(body, static_cast<std::uint32_t>(6 + colName.size()));
    Put16To(body, static_cast<std::uint32_t>(colName.size()));
    body += colName;
    body += entries;
    Put32To(blob, static_cast<std::uint32_t>(6 + body.size()));
    Put16To(blob, 0x0001);
    blob += body;
  }
  return blob;
}

// Returns the columns whose entry for the property is true, in blob order. A wrong signature gives
// an empty list, and damaged lengths end the reading while keeping what was found so far. The name
// block has to precede the column blocks, since entries refer to names by index.
std::vector<std::string> ColumnsWithProperty(const std::string& blob, std::string_view property) {
  std::vector<std::string> out;
  // The cast matters where char is signed: a byte such as 0xE8 would otherwise widen to a negative
  // number and spoil the lengths built from it.
  auto u8 = [&](std::size_t o) { return static_cast<std::uint8_t>(blob[o]); };
  auto u16 = [&](std::size_t o) { return static_cast<std::uint32_t>(u8(o) | (u8(o + 1) << 8)); };
  auto u32 = [&](std::size_t o) { return u16(o) | (u16(o + 2) << 16); };
  if (blob.size() < 4 || blob.compare(0, 4, std::string("MR2\0", 4)) != 0) return out;
  std::vector<std::string> names;
  std::size_t pos = 4;
  while (pos + 6 <= blob.size()) {
    std::size_t len = u32(pos);
    std::uint32_t type = u16(pos + 4);
    // A length below 6 could not cover the block's own header, and a length of 0 would keep the
    // loop at the same position forever.
    if (len < 6 || pos + len > blob.size()) break;
    std::size_t end = pos + len, p = pos + 6;
    if (type == 0x0080) {
      while (p + 2 <= end) {
        std::size_t n = u16(p);
        if (p + 2 + n > end) break;
        names.push_back(DecodeUcs2({reinterpret_cast<const std::uint8_t*>(blob.data()) + p + 2, n}));
        p += 2 + n;
      }
    } else if (p + 6 <= end) {
      std::size_t blockLen = u32(p);
      std::size_t nameLen = u16(p + 4);
      if (p + 6 + nameLen > end || blockLen < 6) break;
      std::string column = DecodeUcs2({reinterpret_cast<const std::uint8_t*>(blob.data()) + p + 6, nameLen});
      p += blockLen;
      while (p + 8 <= end) {
        std::size_t entryLen = u16(p);
        // Leaves only the entry loop; the next block is still read, because its position comes
        // from the outer length.
        if (entryLen < 8 || p + entryLen > end) break;
        std::size_t nameIndex = u16(p + 4), valueLen = u16(p + 6);
        // The two length tests come before the value is read, so the byte at p + 8 is known to lie
        // inside the entry. A writer's entry has length 9 and value length 1, which just fits: 8 +
        // 1 <= 9.
        if (nameIndex < names.size() && names[nameIndex] == property && valueLen >= 1 &&
            8 + valueLen <= entryLen && u8(p + 8) != 0 && type == 0x0001)
          out.push_back(column);
        p += entryLen;
      }
    }
    // Moves on by the block's stated length, however much of its content was understood.
    pos = end;
  }
  return out;
}

}  // namespace jet
