// The tables of every database the program creates, as data: name, the label text shown while the
// table is defined, the fields in order of creation with type and size, and the indexes in order of
// creation. One table recipe (table_recipe.h) reads these; nothing else spells a table out.
//
// The lists are built once, on first use, and live for the whole program; callers keep references.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/dao.h"

namespace pylorak {

struct FieldSpec {
  std::string name;
  dao::DataType type;
  int size = 0;  // characters, dbText only
};

// Every index covers one field, ascending, and is neither primary nor unique.
struct IndexSpec {
  std::string name;
  std::string field;
};

struct TableSpec {
  std::string name;
  std::string label;  // shown in lblTableName while the table is defined
  std::vector<FieldSpec> fields;
  std::vector<IndexSpec> indexes;
};

// The registration database, in order of creation: ProcessLog, Lice, Site, then the eight record
// tables RegCoTower, RegCoArray, RegEnO, RegEnR, RegHs, RegRa, RegRe, RegSc.
const std::vector<TableSpec>& RegistrationTables();

// The owner and site database: AntSiteOwner, AntSiteInfo.
const std::vector<TableSpec>& OwnerSiteTables();

// The five tower site databases A to E, one table each: AntSite_A .. AntSite_E.
const std::vector<TableSpec>& TowerTables();

// Any of the tables above by name (exact); nullptr when there is none.
const TableSpec* FindTableSpec(std::string_view name);

}  // namespace pylorak
