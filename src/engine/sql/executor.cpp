// Query executor (see executor.h).
//
// Plan: the FROM tree is walked as a spine (the leftmost table, then one join step per
// enclosing join); each table of the query gets a slot. A row of the join is a tuple of row
// numbers, one per slot (-1: the slot is unmatched in a left join, its columns read Null).
// Each table's rows are copied once into a per-slot store, only the columns the query uses (as
// stored bytes where the values lie in the row, decoded when read).
// The WHERE conditions joined by And are split and each is tested as soon as every table it
// names is joined, which drops rows early without changing the result: a spine step only adds
// columns, it never changes the ones a condition already saw.
#include "engine/sql/executor.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>

#include "engine/base/engine_error.h"
#include "engine/jet/value_codec.h"
#include "engine/sql/compare.h"
#include "engine/table_recordset.h"

namespace dao::sql {
namespace {

constexpr std::size_t kMaxTables = 64;

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

bool IsTextType(DataType t) { return t == dbText || t == dbMemo; }

[[noreturn]] void Fail(ErrorNumber number, const std::string& text) { ThrowError(number, text); }

// One table of the query and the columns of it the query reads.
struct Slot {
  std::string alias;
  TableDef* table = nullptr;
  std::vector<std::string> columns;  // as the table spells them
  std::vector<DataType> types;
  std::vector<int> sizes;
  ResultSet::Store store;  // the rows read, columns.size() values per row
  std::size_t rowCount = 0;

  int ColumnIndex(std::string_view name) {
    for (std::size_t i = 0; i < columns.size(); ++i)
      if (SameName(columns[i], name)) return static_cast<int>(i);
    Field* f = table->Fields.Find(name);
    if (f == nullptr) return -1;
    columns.push_back(f->Name());
    types.push_back(f->Type());
    sizes.push_back(f->Size());
    return static_cast<int>(columns.size() - 1);
  }
  const dao::Value& At(std::size_t row, int column, dao::Value& scratch) const {
    return store.At(row, static_cast<std::size_t>(column), scratch);
  }
};

struct ColumnRef {
  int slot = -1;
  int column = -1;
};

// A condition or value with its columns bound to slots.
struct Bound {
  Expr::Kind kind = Expr::Kind::Literal;
  ColumnRef ref;
  dao::Value literal;
  std::string literalKey;  // ComparisonKey of a non-null literal
  CompareOp op = CompareOp::Equal;
  std::vector<Bound> operands;
  std::uint64_t slots = 0;  // the slots it reads
};

struct Step {
  const Source* right = nullptr;  // null for the first (leftmost table) step
  Source::JoinKind kind = Source::JoinKind::Inner;
  ColumnRef outer;  // the join column on the side already joined
  ColumnRef inner;  // the join column of the side being added
  std::uint64_t innerSlots = 0;
  std::vector<const Bound*> conditions;  // tested once this step is done
};

using Tuples = std::vector<std::int32_t>;  // slotCount entries per tuple

class Executor {
 public:
  Executor(dao::Database& db, const Query& q) : db_(db), q_(q) {}

  ResultSet Run() {
    AddSlots(*q_.from);
    std::vector<Step> steps;
    BuildSpine(*q_.from, steps);
    BindOutput();
    BindOrder();
    if (q_.where) {
      where_ = Bind(*q_.where);
      std::vector<const Bound*> conjuncts;
      SplitAnd(where_, conjuncts);
      PlaceConditions(conjuncts, steps);
    }
    Tuples tuples = RunSpine(steps);
    return Produce(tuples);
  }

 private:
  std::size_t SlotCount() const { return slots_.size(); }

  void AddSlots(const Source& s) {
    if (s.kind == Source::Kind::Join) {
      AddSlots(*s.left);
      AddSlots(*s.right);
      return;
    }
    for (const Slot& existing : slots_)
      if (SameName(existing.alias, s.alias))
        Fail(kErrSqlSyntax, "Query not supported by this engine: the table name '" + s.alias +
                                "' is used twice (give each use its own alias).");
    if (slots_.size() >= kMaxTables)
      Fail(kErrSqlSyntax, "Query not supported by this engine: too many tables.");
    TableDef* td = db_.TableDefs.Find(s.table);
    if (td == nullptr) {
      ThrowError(kErrTableNotFound, ErrorText(kErrTableNotFound, s.table), {.table = s.table});
    }
    Slot slot;
    slot.alias = s.alias;
    slot.table = td;
    slots_.push_back(std::move(slot));
  }

  std::uint64_t SlotsOf(const Source& s) const {
    if (s.kind == Source::Kind::Join) return SlotsOf(*s.left) | SlotsOf(*s.right);
    for (std::size_t i = 0; i < slots_.size(); ++i)
      if (SameName(slots_[i].alias, s.alias)) return std::uint64_t{1} << i;
    return 0;
  }

  ColumnRef Resolve(const ColumnName& c) {
    ColumnRef ref;
    if (!c.table.empty()) {
      for (std::size_t i = 0; i < slots_.size(); ++i) {
        if (SameName(slots_[i].alias, c.table)) {
          ref.slot = static_cast<int>(i);
          ref.column = slots_[i].ColumnIndex(c.column);
          break;
        }
      }
      if (ref.slot < 0)
        Fail(kErrSqlSyntax, "Query not understood: '" + c.Text() +
                                "' names a table that is not in the FROM clause (position " +
                                std::to_string(c.position) + ").");
    } else {
      for (std::size_t i = 0; i < slots_.size(); ++i) {
        if (slots_[i].table->Fields.Find(c.column) == nullptr) continue;
        if (ref.slot >= 0)
          Fail(kErrSqlSyntax, "Query not understood: the column '" + c.column +
                                  "' is in more than one table (position " + std::to_string(c.position) +
                                  "); qualify it with its table.");
        ref.slot = static_cast<int>(i);
        ref.column = slots_[i].ColumnIndex(c.column);
      }
    }
    if (ref.column < 0)
      Fail(kErrSqlSyntax, "Query not understood: no column '" + c.Text() + "' (position " +
                              std::to_string(c.position) + ").");
    return ref;
  }

  DataType TypeOf(ColumnRef r) const { return slots_[r.slot].types[r.column]; }

  void BuildSpine(const Source& s, std::vector<Step>& steps) {
    if (s.kind == Source::Kind::Table) {
      steps.push_back(Step{});
      return;
    }
    BuildSpine(*s.left, steps);
    Step step;
    step.right = s.right.get();
    step.kind = s.joinKind;
    step.innerSlots = SlotsOf(*s.right);
    const std::uint64_t outerSlots = SlotsOf(*s.left);
    ColumnRef a = Resolve(s.onLeft), b = Resolve(s.onRight);
    const std::uint64_t aBit = std::uint64_t{1} << a.slot, bBit = std::uint64_t{1} << b.slot;
    if ((aBit & outerSlots) && (bBit & step.innerSlots)) {
      step.outer = a;
      step.inner = b;
    } else if ((bBit & outerSlots) && (aBit & step.innerSlots)) {
      step.outer = b;
      step.inner = a;
    } else {
      Fail(kErrSqlSyntax, "Query not supported by this engine: the join condition '" + s.onLeft.Text() +
                              " = " + s.onRight.Text() + "' must compare a column of each side of its JOIN.");
    }
    if (IsTextType(TypeOf(step.outer)) != IsTextType(TypeOf(step.inner)))
      Fail(kErrJoinTypeMismatch,
           "Type mismatch in JOIN expression '" + s.onLeft.Text() + " = " + s.onRight.Text() + "'.");
    steps.push_back(step);
  }

  Bound Bind(const Expr& e) {
    Bound b;
    b.kind = e.kind;
    switch (e.kind) {
      case Expr::Kind::Column:
        b.ref = Resolve(e.column);
        b.slots = std::uint64_t{1} << b.ref.slot;
        break;
      case Expr::Kind::Literal:
        b.literal = e.literal;
        if (!b.literal.IsNull()) b.literalKey = ComparisonKey(b.literal);
        break;
      default:
        for (const auto& operand : e.operands) {
          b.operands.push_back(Bind(*operand));
          b.slots |= b.operands.back().slots;
        }
        b.op = e.op;
        if (e.kind == Expr::Kind::Compare) CheckComparable(b, e.position);
        break;
    }
    return b;
  }

  // 0: Null, 1: text, 2: number.
  int ValueClass(const Bound& b) const {
    if (b.kind == Expr::Kind::Column) return IsTextType(TypeOf(b.ref)) ? 1 : 2;
    if (b.literal.IsNull()) return 0;
    return b.literal.IsText() ? 1 : 2;
  }

  void CheckComparable(const Bound& b, std::size_t position) const {
    int l = ValueClass(b.operands[0]), r = ValueClass(b.operands[1]);
    if (l != 0 && r != 0 && l != r)
      Fail(kErrTypeMismatch,
           "Data type mismatch in criteria expression (text compared with a number at position " +
               std::to_string(position) + ").");
  }

  static void SplitAnd(const Bound& b, std::vector<const Bound*>& out) {
    if (b.kind == Expr::Kind::And) {
      SplitAnd(b.operands[0], out);
      SplitAnd(b.operands[1], out);
    } else {
      out.push_back(&b);
    }
  }

  void PlaceConditions(const std::vector<const Bound*>& conjuncts, std::vector<Step>& steps) const {
    for (const Bound* c : conjuncts) {
      std::uint64_t bound = SlotsOf(*LeftmostTable(*q_.from));
      for (Step& step : steps) {
        bound |= step.innerSlots;
        if ((c->slots & ~bound) == 0) {
          step.conditions.push_back(c);
          break;
        }
      }
    }
  }

  static const Source* LeftmostTable(const Source& s) {
    return s.kind == Source::Kind::Join ? LeftmostTable(*s.left) : &s;
  }

  void BindOutput() {
    struct Item {
      ColumnRef ref;
      std::string alias;
    };
    std::vector<Item> items;
    for (const SelectItem& s : q_.select) {
      if (s.kind == SelectItem::Kind::Column) {
        items.push_back({Resolve(s.column), s.alias});
        continue;
      }
      bool found = false;
      for (std::size_t i = 0; i < slots_.size(); ++i) {
        if (s.kind == SelectItem::Kind::AllOfTable && !SameName(slots_[i].alias, s.column.table)) continue;
        found = true;
        for (int f = 0; f < slots_[i].table->Fields.Count(); ++f) {
          Field& field = slots_[i].table->Fields[f];
          items.push_back({ColumnRef{static_cast<int>(i), slots_[i].ColumnIndex(field.Name())}, {}});
        }
      }
      if (!found)
        Fail(kErrSqlSyntax, "Query not understood: '" + s.column.table +
                                ".*' names a table that is not in the FROM clause.");
    }
    for (const Item& item : items) {
      ResultColumn c;
      const Slot& slot = slots_[item.ref.slot];
      c.name = item.alias.empty() ? slot.columns[item.ref.column] : item.alias;
      c.type = slot.types[item.ref.column];
      c.size = slot.sizes[item.ref.column];
      output_.push_back(item.ref);
      columns_.push_back(std::move(c));
    }
    // Two columns of one name are told apart by their tables, as Jet does.
    std::vector<bool> qualify(columns_.size(), false);
    for (std::size_t i = 0; i < columns_.size(); ++i)
      for (std::size_t j = i + 1; j < columns_.size(); ++j)
        if (SameName(columns_[i].name, columns_[j].name)) qualify[i] = qualify[j] = true;
    for (std::size_t i = 0; i < columns_.size(); ++i)
      if (qualify[i] && items[i].alias.empty())
        columns_[i].name = slots_[output_[i].slot].alias + "." + columns_[i].name;
  }

  void BindOrder() {
    for (const OrderItem& o : q_.orderBy) order_.push_back({Resolve(o.column), o.descending});
  }

  // ---- running ----

  // A column's value in a tuple; a value decoded on the way is put in scratch.
  const dao::Value& ValueOf(ColumnRef r, const std::int32_t* tuple, dao::Value& scratch) const {
    static const dao::Value kNull;
    std::int32_t row = tuple[r.slot];
    return row < 0 ? kNull : slots_[r.slot].At(static_cast<std::size_t>(row), r.column, scratch);
  }

  std::optional<bool> Test(const Bound& b, const std::int32_t* tuple) const {
    switch (b.kind) {
      case Expr::Kind::Compare: {
        const Bound& l = b.operands[0];
        const Bound& r = b.operands[1];
        const dao::Value& lv = l.kind == Expr::Kind::Column ? ValueOf(l.ref, tuple, leftValue_) : l.literal;
        const dao::Value& rv = r.kind == Expr::Kind::Column ? ValueOf(r.ref, tuple, rightValue_) : r.literal;
        if (lv.IsNull() || rv.IsNull()) return std::nullopt;
        if (lv.IsText() != rv.IsText()) return std::nullopt;  // refused when binding
        if (lv.IsText()) {
          // A literal's key is made once; a column's goes into a reused buffer.
          const std::string* lk = &l.literalKey;
          const std::string* rk = &r.literalKey;
          if (l.kind != Expr::Kind::Literal) {
            ComparisonKey(lv, leftKey_);
            lk = &leftKey_;
          }
          if (r.kind != Expr::Kind::Literal) {
            ComparisonKey(rv, rightKey_);
            rk = &rightKey_;
          }
          int c = lk->compare(*rk);
          return ApplyCompare(b.op, c < 0 ? -1 : (c > 0 ? 1 : 0));
        }
        return ApplyCompare(b.op, CompareValues(lv, rv));
      }
      case Expr::Kind::And: {
        std::optional<bool> l = Test(b.operands[0], tuple);
        if (l == false) return false;
        std::optional<bool> r = Test(b.operands[1], tuple);
        if (r == false) return false;
        if (l && r) return true;
        return std::nullopt;
      }
      case Expr::Kind::Or: {
        std::optional<bool> l = Test(b.operands[0], tuple);
        if (l == true) return true;
        std::optional<bool> r = Test(b.operands[1], tuple);
        if (r == true) return true;
        if (l && r) return false;
        return std::nullopt;
      }
      case Expr::Kind::Not: {
        std::optional<bool> v = Test(b.operands[0], tuple);
        if (!v) return std::nullopt;
        return !*v;
      }
      case Expr::Kind::IsNull:
      case Expr::Kind::IsNotNull: {
        const Bound& v = b.operands[0];
        bool isNull =
            v.kind == Expr::Kind::Column ? ValueOf(v.ref, tuple, leftValue_).IsNull() : v.literal.IsNull();
        return b.kind == Expr::Kind::IsNull ? isNull : !isNull;
      }
      case Expr::Kind::Column:
      case Expr::Kind::Literal: break;
    }
    return std::nullopt;
  }

  bool Passes(const Step& step, const std::int32_t* tuple) const {
    for (const Bound* c : step.conditions)
      if (Test(*c, tuple) != true) return false;
    return true;
  }

  // Copies the current row of a recordset into the slot's store: the stored bytes of its raw
  // columns, the values of the others. table is the recordset as the table recordset it is, or
  // null; the values of a table recordset are moved out of it (the recordset moves on to another
  // row next).
  static void CopyRow(Slot& slot, TableRecordset* table, const std::vector<Field*>& fields) {
    ResultSet::Store& store = slot.store;
    for (std::size_t c = 0; c < fields.size(); ++c) {
      Field* f = fields[c];
      if (store.raw[c]) {
        ResultSet::Store::RawCell raw;
        const jet::Cell cell = table->CurrentCell(f->ordinal_, raw.page);
        raw.offset = static_cast<std::uint32_t>(store.bytes.size());
        raw.length = static_cast<std::uint32_t>(cell.bytes.size());
        raw.present = cell.present;
        store.bytes.insert(store.bytes.end(), cell.bytes.begin(), cell.bytes.end());
        store.cells.push_back(raw);
      } else if (table != nullptr) {
        store.values.push_back(table->TakeFieldValue(f->ordinal_));
      } else {
        store.values.push_back(f->Value());
      }
    }
    ++slot.rowCount;
  }

  // The fields of the slot's columns on rs, and the slot's store made ready for rows of rs: a
  // column is kept raw when rs is a table recordset and the column's values lie in the row.
  std::vector<Field*> FieldsOf(Slot& slot, Recordset& rs, std::size_t expectedRows) {
    std::vector<Field*> fields;
    for (const std::string& c : slot.columns) fields.push_back(&rs.Fields(c));
    ResultSet::Store& store = slot.store;
    if (slot.rowCount == 0) {
      auto* table = dynamic_cast<TableRecordset*>(&rs);
      store = ResultSet::Store{};
      store.width = fields.size();
      for (Field* f : fields) {
        jet::ColumnDef c;
        if (table != nullptr) c = table->ColumnDefinition(f->ordinal_);
        const bool raw = table != nullptr && !c.IsLong() && jet::CanDecode(c.type);
        store.raw.push_back(raw);
        store.place.push_back(raw ? store.rawWidth++ : store.valueWidth++);
        store.columns.push_back(std::move(c));
      }
    }
    store.cells.reserve(store.cells.size() + expectedRows * store.rawWidth);
    store.values.reserve(store.values.size() + expectedRows * store.valueWidth);
    return fields;
  }

  // Reads every row of a slot's table.
  void LoadAll(int slotIndex) {
    Slot& slot = slots_[slotIndex];
    std::unique_ptr<Recordset> rs = db_.OpenRecordset(slot.table->Name(), dbOpenTable);
    std::vector<Field*> fields = FieldsOf(slot, *rs, static_cast<std::size_t>(rs->RecordCount()));
    auto* table = dynamic_cast<TableRecordset*>(rs.get());
    while (!rs->Eof()) {
      CopyRow(slot, table, fields);
      rs->MoveNext();
    }
    rs->Close();
  }

  Tuples ScanFirst(int slotIndex, const Step& step) {
    LoadAll(slotIndex);
    const std::size_t n = SlotCount();
    Tuples out;
    std::vector<std::int32_t> tuple(n, -1);
    for (std::size_t row = 0; row < slots_[slotIndex].rowCount; ++row) {
      tuple[slotIndex] = static_cast<std::int32_t>(row);
      if (Passes(step, tuple.data())) out.insert(out.end(), tuple.begin(), tuple.end());
    }
    return out;
  }

  // A source of join partners: for a key, the partner tuples (slot rows of the inner side).
  class Partners {
   public:
    virtual ~Partners() = default;
    // The tuples (full width, only the inner slots set) whose inner join column equals key.
    virtual const std::vector<std::int32_t>& Find(const dao::Value& key) = 0;
  };

  // The key as the inner column stores it, for Seek: text without trailing spaces (they do not
  // count in comparisons), numbers in the column's own kind. std::nullopt when no value of the
  // column can equal the key (a text longer than the column, a fraction or an out-of-range
  // number for an integer column), so that Seek is not asked to store what the column refuses.
  static std::optional<dao::Value> SeekKey(const dao::Value& key, DataType type, int size) {
    if (key.IsText()) {
      std::string text = key.AsText();
      while (!text.empty() && text.back() == ' ') text.pop_back();
      if (type == dbText) {
        std::size_t chars = 0;
        for (unsigned char c : text) chars += (c & 0xC0) != 0x80;
        if (chars > static_cast<std::size_t>(size)) return std::nullopt;
      }
      return dao::Value(std::move(text));
    }
    double d = 0;
    switch (key.kind()) {
      case dao::Value::Kind::Integer: d = key.AsInteger(); break;
      case dao::Value::Kind::Long: d = key.AsLong(); break;
      case dao::Value::Kind::Single: d = key.AsSingle(); break;
      case dao::Value::Kind::Double: d = key.AsDouble(); break;
      default: return key;
    }
    auto integral = [&](double lo, double hi) {
      return d >= lo && d <= hi && d == static_cast<double>(static_cast<long long>(d));
    };
    switch (type) {
      case dbByte:
        if (!integral(0, 255)) return std::nullopt;
        return dao::Value(static_cast<std::int16_t>(d));
      case dbInteger:
        if (!integral(-32768, 32767)) return std::nullopt;
        return dao::Value(static_cast<std::int16_t>(d));
      case dbLong:
        if (!integral(-2147483648.0, 2147483647.0)) return std::nullopt;
        return dao::Value(static_cast<std::int32_t>(d));
      case dbSingle: {
        const float f = static_cast<float>(d);
        if (static_cast<double>(f) != d) return std::nullopt;
        return dao::Value(f);
      }
      default: return dao::Value(d);
    }
  }

  // Partners from an index of a single table: Seek "=" then MoveNext while the key holds.
  // Outer rows come in runs of one key often enough (several rows of one registration) that
  // the last answer is kept; other repeats seek again.
  class IndexPartners : public Partners {
   public:
    IndexPartners(Executor& ex, int slotIndex, int column, const std::string& indexName)
        : ex_(ex), slotIndex_(slotIndex), column_(column) {
      Slot& slot = ex.slots_[slotIndex];
      rs_ = ex.db_.OpenRecordset(slot.table->Name(), dbOpenTable);
      rs_->SetIndex(indexName);
      table_ = dynamic_cast<TableRecordset*>(rs_.get());
      // Room for every row of the table once (only the pages used are ever touched).
      fields_ = ex.FieldsOf(slot, *rs_, static_cast<std::size_t>(rs_->RecordCount()));
    }
    ~IndexPartners() override {
      if (rs_) rs_->Close();
    }
    const std::vector<std::int32_t>& Find(const dao::Value& key) override {
      // Identical values need no key: the common case of a run of one registration. Keys equal
      // only when compared (letter case, trailing spaces) seek again, to the same partners.
      if (haveLast_ && key == lastValue_) return last_;
      lastValue_ = key;
      haveLast_ = true;
      haveLastKey_ = false;
      last_.clear();
      Slot& slot = ex_.slots_[slotIndex_];
      std::optional<dao::Value> seekKey = SeekKey(key, slot.types[column_], slot.sizes[column_]);
      if (!seekKey) return last_;  // the column cannot hold a value equal to the key
      rs_->Seek("=", *seekKey);
      if (rs_->NoMatch()) return last_;
      const std::size_t n = ex_.SlotCount();
      while (!rs_->Eof()) {
        const dao::Value& v = fields_[static_cast<std::size_t>(column_)]->Value();
        if (v.IsNull()) break;
        if (!(v == key)) {
          // The key's comparison form, made only when a partner differs from it at all.
          if (!haveLastKey_) {
            ComparisonKey(key, lastKey_);
            haveLastKey_ = true;
          }
          ComparisonKey(v, probe_);
          if (probe_ != lastKey_) break;
        }
        std::size_t row = slot.rowCount;
        CopyRow(slot, table_, fields_);
        std::size_t base = last_.size();
        last_.resize(base + n, -1);
        last_[base + static_cast<std::size_t>(slotIndex_)] = static_cast<std::int32_t>(row);
        // The last row of the key in the index ends the run without reading the next row.
        const bool lastOfKey = table_ != nullptr && table_->MatchesLeft() == 1;
        rs_->MoveNext();
        if (lastOfKey) break;
      }
      return last_;
    }

   private:
    Executor& ex_;
    int slotIndex_;
    int column_;
    std::unique_ptr<Recordset> rs_;
    TableRecordset* table_ = nullptr;  // rs_ as the table recordset it is
    std::vector<Field*> fields_;
    std::string probe_, lastKey_;
    dao::Value lastValue_;
    bool haveLast_ = false;
    bool haveLastKey_ = false;  // lastKey_ is the comparison key of lastValue_
    std::vector<std::int32_t> last_;
  };

  // Partners from a whole table or a nested join, read once and matched by key in memory.
  class HashPartners : public Partners {
   public:
    HashPartners(Executor& ex, const Tuples& tuples, ColumnRef column) {
      const std::size_t n = ex.SlotCount();
      dao::Value scratch;
      for (std::size_t i = 0; i + n <= tuples.size(); i += n) {
        const dao::Value& v = ex.ValueOf(column, &tuples[i], scratch);
        if (v.IsNull()) continue;
        auto& list = map_[ComparisonKey(v)];
        list.insert(list.end(), tuples.begin() + static_cast<std::ptrdiff_t>(i),
                    tuples.begin() + static_cast<std::ptrdiff_t>(i + n));
      }
    }
    const std::vector<std::int32_t>& Find(const dao::Value& key) override {
      auto it = map_.find(ComparisonKey(key));
      return it == map_.end() ? empty_ : it->second;
    }

   private:
    std::unordered_map<std::string, std::vector<std::int32_t>> map_;
    std::vector<std::int32_t> empty_;
  };

  // The index of a table whose one field is the given column, or "".
  static std::string IndexOn(const TableDef& td, const std::string& column) {
    for (int i = 0; i < td.Indexes.Count(); ++i) {
      std::string f = td.Indexes[i].Fields;
      if (!f.empty() && (f[0] == '+' || f[0] == '-')) {
        if (f[0] == '-') continue;  // a descending index would need a different walk
        f.erase(0, 1);
      }
      if (SameName(f, column)) return td.Indexes[i].Name();
    }
    return {};
  }

  // Runs a nested join (the right side of a spine step) on its own, without WHERE conditions.
  Tuples RunNested(const Source& s) {
    std::vector<Step> steps;
    BuildSpine(s, steps);
    return RunSpine(steps, &s);
  }

  Tuples RunSpine(std::vector<Step>& steps, const Source* root = nullptr) {
    const Source* first = LeftmostTable(root ? *root : *q_.from);
    int firstSlot = SlotIndex(first->alias);
    Tuples tuples = ScanFirst(firstSlot, steps[0]);
    const std::size_t n = SlotCount();
    for (std::size_t s = 1; s < steps.size(); ++s) {
      const Step& step = steps[s];
      std::unique_ptr<Partners> partners;
      if (step.right->kind == Source::Kind::Table) {
        int slotIndex = step.inner.slot;
        Slot& slot = slots_[slotIndex];
        std::string index = IndexOn(*slot.table, slot.columns[step.inner.column]);
        if (!index.empty()) {
          partners = std::make_unique<IndexPartners>(*this, slotIndex, step.inner.column, index);
        } else {
          LoadAll(slotIndex);
          Tuples all;
          for (std::size_t row = 0; row < slot.rowCount; ++row) {
            std::size_t base = all.size();
            all.resize(base + n, -1);
            all[base + static_cast<std::size_t>(slotIndex)] = static_cast<std::int32_t>(row);
          }
          partners = std::make_unique<HashPartners>(*this, all, step.inner);
        }
      } else {
        Tuples nested = RunNested(*step.right);
        partners = std::make_unique<HashPartners>(*this, nested, step.inner);
      }
      Tuples next;
      next.reserve(tuples.size());
      std::vector<std::int32_t> tuple(n);
      dao::Value keyScratch;
      for (std::size_t i = 0; i + n <= tuples.size(); i += n) {
        const std::int32_t* outer = &tuples[i];
        const dao::Value& key = ValueOf(step.outer, outer, keyScratch);
        bool matched = false;
        if (!key.IsNull()) {
          const std::vector<std::int32_t>& found = partners->Find(key);
          for (std::size_t j = 0; j + n <= found.size(); j += n) {
            for (std::size_t k = 0; k < n; ++k)
              tuple[k] = (step.innerSlots >> k) & 1 ? found[j + k] : outer[k];
            matched = true;
            if (Passes(step, tuple.data())) next.insert(next.end(), tuple.begin(), tuple.end());
          }
        }
        if (!matched && step.kind == Source::JoinKind::Left) {
          for (std::size_t k = 0; k < n; ++k) tuple[k] = (step.innerSlots >> k) & 1 ? -1 : outer[k];
          if (Passes(step, tuple.data())) next.insert(next.end(), tuple.begin(), tuple.end());
        }
      }
      tuples.swap(next);
    }
    return tuples;
  }

  int SlotIndex(const std::string& alias) const {
    for (std::size_t i = 0; i < slots_.size(); ++i)
      if (SameName(slots_[i].alias, alias)) return static_cast<int>(i);
    return -1;
  }

  ResultSet Produce(const Tuples& tuples) {
    const std::size_t n = SlotCount();
    const std::size_t count = n == 0 ? 0 : tuples.size() / n;
    std::vector<std::size_t> order(count);
    for (std::size_t i = 0; i < count; ++i) order[i] = i;
    if (!order_.empty()) {
      // Keys once per row: "" for Null (first when ascending), else a marker and the key.
      const std::size_t m = order_.size();
      std::vector<std::string> keys(count * m);
      dao::Value scratch;
      for (std::size_t i = 0; i < count; ++i)
        for (std::size_t k = 0; k < m; ++k) {
          const dao::Value& v = ValueOf(order_[k].first, &tuples[i * n], scratch);
          if (!v.IsNull()) keys[i * m + k] = "\x01" + ComparisonKey(v);
        }
      std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        for (std::size_t k = 0; k < m; ++k) {
          int c = keys[a * m + k].compare(keys[b * m + k]);
          if (c != 0) return order_[k].second ? c > 0 : c < 0;
        }
        return false;
      });
    }
    // The stores become the result's; the tuples are put in result order.
    ResultSet result;
    result.columns = columns_;
    result.rowCount = count;
    for (const ColumnRef& r : output_)
      result.sources.push_back({static_cast<std::size_t>(r.slot), static_cast<std::size_t>(r.column)});
    result.tuples.reserve(count * n);
    for (std::size_t i : order) result.tuples.insert(result.tuples.end(), &tuples[i * n], &tuples[i * n] + n);
    result.stores.resize(n);
    for (std::size_t s = 0; s < n; ++s) {
      result.stores[s] = std::move(slots_[s].store);
      result.stores[s].width = slots_[s].columns.size();
    }
    return result;
  }

  dao::Database& db_;
  const Query& q_;
  std::vector<Slot> slots_;
  Bound where_;
  std::vector<ColumnRef> output_;
  std::vector<ResultColumn> columns_;
  std::vector<std::pair<ColumnRef, bool>> order_;
  mutable std::string leftKey_, rightKey_;     // key buffers of Test
  mutable dao::Value leftValue_, rightValue_;  // values Test decodes
};

}  // namespace

const dao::Value& ResultSet::Store::At(std::size_t row, std::size_t column, dao::Value& scratch) const {
  if (!this->raw[column]) return values[row * valueWidth + place[column]];
  const RawCell& raw = cells[row * rawWidth + place[column]];
  jet::Cell cell;
  cell.present = raw.present;
  cell.bytes = std::span<const std::uint8_t>(bytes.data() + raw.offset, raw.length);
  jet::DecodeInRowCell(columns[column], cell, raw.page, scratch);
  return scratch;
}

ResultSet Execute(dao::Database& db, const Query& query) { return Executor(db, query).Run(); }

}  // namespace dao::sql
