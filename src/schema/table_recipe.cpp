/*
 * Turns a TableSpec into a table on an open database: fields first, then the indexes that refer to
 * them by name, with the finished definition appended last.
 */
#include "schema/table_recipe.h"

namespace pylorak {

void DefineTable(dao::Database& db, const TableSpec& table) {
  dao::TableDef& def = db.CreateTableDef(table.name);
  for (const FieldSpec& spec : table.fields) {
    const bool isText = spec.type == dao::dbText;
    // Only text passes its size: a City field of 20 passes 20, a memo or number passes 0.
    dao::Field& field = def.CreateField(spec.name, spec.type, isText ? spec.size : 0);
    if (isText || spec.type == dao::dbMemo) field.AllowZeroLength = true;
    def.Fields.Append(field);
  }
  for (const IndexSpec& spec : table.indexes) {
    dao::Index& index = def.CreateIndex(spec.name);
    index.Fields = spec.field;
    def.Indexes.Append(index);
  }
  db.TableDefs.Append(def);
  db.TableDefs.Refresh();
}

}  // namespace pylorak
