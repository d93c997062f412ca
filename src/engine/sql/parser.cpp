// Recursive-descent parser of the query language (see parser.h). Grammar, keywords in any case:
//   query    := SELECT items FROM source [WHERE expr] [ORDER BY order {, order}] [;]
//   items    := * | item {, item};  item := name.* | column [AS name]
//   source   := primary {(INNER | LEFT [OUTER]) JOIN primary ON on}
//   primary  := ( source ) | table [[AS] name];  on := ( on ) | column = column
//   expr     := and {OR and};  and := not {AND not};  not := NOT not | test
//   test     := operand [op operand | IS [NOT] NULL];  op := = <> < > <= >=
//   operand  := ( expr ) | column | "text" | 'text' | [-] number
//   column   := name [. name]; a name is a word or a [bracketed name]
#include "engine/sql/parser.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <limits>

#include "engine/base/engine_error.h"
#include "engine/sql/lexer.h"

namespace dao::sql {
namespace {

// The sizes are compared first because std::equal reads as many characters from b as a has.
bool SameWord(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

// Words that end a name position or are keywords we know but do not run.
constexpr std::string_view kReserved[] = {
    "SELECT", "FROM", "WHERE", "ORDER",      "BY",        "ASC",   "DESC",     "AND",
    "OR",     "NOT",  "LEFT",  "RIGHT",      "INNER",     "OUTER", "JOIN",     "ON",
    "AS",     "IS",   "NULL",  "GROUP",      "HAVING",    "UNION", "DISTINCT", "DISTINCTROW",
    "TOP",    "INTO", "LIKE",  "BETWEEN",    "IN",        "FULL",  "CROSS",    "XOR",
    "EQV",    "IMP",  "MOD",   "PARAMETERS", "TRANSFORM", "PIVOT", "ALL",      "EXISTS"};

// Matters only for bare words: callers test the token kind first, so [Order] can still name a
// column.
bool IsReserved(std::string_view w) {
  return std::any_of(std::begin(kReserved), std::end(kReserved),
                     [&](std::string_view r) { return SameWord(r, w); });
}

// Works with one token of lookahead: the Is functions test the current token, the Accept functions
// consume it on a match, and the Expect functions throw without one. Precedence comes from the
// call chain ParseExpr, ParseAnd, ParseNot, ParseTest, ParseOperand, where the deeper call binds
// tighter. The first error throws, so no partial query is returned.
class Parser {
 public:
  // The whole text is split up front, so an unreadable character anywhere is reported before any
  // grammar error.
  explicit Parser(std::string_view sql) : tokens_(Tokenize(sql)) {}

  Query ParseQuery() {
    Query q;
    Expect("SELECT");
    // These words are reserved, so without this check the select list would report a missing
    // column name instead of an unsupported feature.
    RefuseIf({"DISTINCT", "DISTINCTROW", "TOP", "ALL"});
    ParseSelectList(q);
    Expect("FROM");
    q.from = ParseSource();
    if (IsSymbol(",")) Unsupported("a list of tables separated by ',' (use JOIN ... ON)");
    if (AcceptWord("WHERE")) {
      q.where = ParseExpr();
      RequireCondition(*q.where);
    }
    if (AcceptWord("ORDER")) {
      Expect("BY");
      do {
        OrderItem item;
        item.column = ParseColumn();
        if (AcceptWord("DESC"))
          item.descending = true;
        else
          AcceptWord("ASC");
        q.orderBy.push_back(std::move(item));
      } while (AcceptSymbol(","));
    }
    RefuseIf({"GROUP", "HAVING", "UNION", "INTO"});
    AcceptSymbol(";");
    // Anything after the optional ';' is refused, so the text holds exactly one statement.
    if (Peek().kind != Token::Kind::End) Fail("expected end of statement");
    return q;
  }

 private:
  const Token& Peek() const { return tokens_[pos_]; }
  // Does not step past End, which keeps pos_ within tokens_ however often it is called. The
  // reference returned stays valid after the step because tokens_ is not changed while parsing.
  const Token& Next() {
    const Token& t = tokens_[pos_];
    if (t.kind != Token::Kind::End) ++pos_;
    return t;
  }
  // Only bare words match, so a bracketed [FROM] is never taken for the keyword.
  bool IsWord(std::string_view w) const {
    return Peek().kind == Token::Kind::Word && SameWord(Peek().text, w);
  }
  bool IsSymbol(std::string_view s) const { return Peek().kind == Token::Kind::Symbol && Peek().text == s; }
  bool AcceptWord(std::string_view w) {
    if (!IsWord(w)) return false;
    Next();
    return true;
  }
  bool AcceptSymbol(std::string_view s) {
    if (!IsSymbol(s)) return false;
    Next();
    return true;
  }
  void Expect(std::string_view w) {
    if (!AcceptWord(w)) Fail("expected " + std::string(w));
  }
  void ExpectSymbol(std::string_view s) {
    if (!AcceptSymbol(s)) Fail("expected '" + std::string(s) + "'");
  }

  // Reports the current token, so it has to be called before the offending token is consumed.
  [[noreturn]] void Fail(const std::string& expected) const {
    ThrowError(kErrSqlSyntax, "Syntax error in query: " + expected + ", found " + Describe(Peek()) +
                                  " at position " + std::to_string(Peek().position) + ".");
  }
  [[noreturn]] void Unsupported(const std::string& what) const {
    ThrowError(kErrSqlSyntax, "Query not supported by this engine: " + what + " at position " +
                                  std::to_string(Peek().position) + ".");
  }
  void RefuseIf(std::initializer_list<std::string_view> words) const {
    for (std::string_view w : words)
      if (IsWord(w)) Unsupported(std::string(w));
  }

  // A table or column name: a bracketed name, or a word that is not a keyword.
  std::string ParseName(const char* what) {
    const Token& t = Peek();
    if (t.kind == Token::Kind::Name || (t.kind == Token::Kind::Word && !IsReserved(t.text))) {
      return Next().text;
    }
    Fail(std::string("expected ") + what);
  }

  ColumnName ParseColumn() {
    ColumnName c;
    c.position = Peek().position;
    c.column = ParseName("a column name");
    // The first name is taken as the column until a '.' shows that it was the table. Only one '.'
    // is read: in a.b.c the second one is left to the caller, which does not accept it.
    if (AcceptSymbol(".")) {
      c.table = std::move(c.column);
      c.column = ParseName("a column name");
    }
    if (IsSymbol("(")) Unsupported("function '" + c.Text() + "'");
    return c;
  }

  void ParseSelectList(Query& q) {
    if (AcceptSymbol("*")) {
      q.select.push_back(SelectItem{SelectItem::Kind::AllTables, {}, {}});
      return;
    }
    do {
      SelectItem item;
      item.column.position = Peek().position;
      std::string first = ParseName("a column name");
      if (AcceptSymbol(".")) {
        item.column.table = std::move(first);
        if (AcceptSymbol("*")) {
          item.kind = SelectItem::Kind::AllOfTable;
          q.select.push_back(std::move(item));
          // In a do-while, continue goes to the condition, so the ',' after name.* is still
          // consumed and the list goes on.
          continue;
        }
        item.column.column = ParseName("a column name");
      } else {
        item.column.column = std::move(first);
      }
      if (IsSymbol("(")) Unsupported("function '" + item.column.Text() + "'");
      if (AcceptWord("AS")) item.alias = ParseName("a column alias");
      q.select.push_back(std::move(item));
    } while (AcceptSymbol(","));
  }

  // Joins group to the left: a INNER JOIN b ON ... LEFT JOIN c ON ... becomes a left join whose
  // left side is the join of a and b. Parentheses are the way to put a join on the right side.
  std::unique_ptr<Source> ParseSource() {
    std::unique_ptr<Source> left = ParseSourcePrimary();
    while (true) {
      Source::JoinKind kind;
      if (AcceptWord("INNER")) {
        kind = Source::JoinKind::Inner;
      } else if (AcceptWord("LEFT")) {
        AcceptWord("OUTER");
        kind = Source::JoinKind::Left;
      } else if (IsWord("RIGHT") || IsWord("FULL") || IsWord("CROSS")) {
        // Tested with IsWord rather than AcceptWord, so the word is still current when the message
        // takes its text and position.
        Unsupported(Peek().text + " JOIN");
      } else {
        return left;
      }
      Expect("JOIN");
      auto join = std::make_unique<Source>();
      join->kind = Source::Kind::Join;
      join->joinKind = kind;
      join->left = std::move(left);
      join->right = ParseSourcePrimary();
      Expect("ON");
      ParseOn(*join);
      left = std::move(join);
    }
  }

  void ParseOn(Source& join) {
    if (AcceptSymbol("(")) {
      // Each level consumes one pair of parentheses and fills the same join node, so nesting
      // leaves no trace in the tree.
      ParseOn(join);
      ExpectSymbol(")");
      return;
    }
    join.onLeft = ParseColumn();
    if (!AcceptSymbol("=")) {
      if (Peek().kind == Token::Kind::Symbol) Unsupported("join condition other than '='");
      Fail("expected '='");
    }
    join.onRight = ParseColumn();
    if (IsWord("AND") || IsWord("OR")) Unsupported("join condition with more than one comparison");
  }

  std::unique_ptr<Source> ParseSourcePrimary() {
    if (AcceptSymbol("(")) {
      if (IsWord("SELECT")) Unsupported("subquery");
      std::unique_ptr<Source> inner = ParseSource();
      ExpectSymbol(")");
      return inner;
    }
    auto t = std::make_unique<Source>();
    t->table = ParseName("a table name");
    if (AcceptWord("AS")) {
      t->alias = ParseName("a table alias");
    } else if (Peek().kind == Token::Kind::Name ||
               (Peek().kind == Token::Kind::Word && !IsReserved(Peek().text))) {
      t->alias = Next().text;
    } else {
      t->alias = t->table;
    }
    return t;
  }

  std::unique_ptr<Expr> Binary(Expr::Kind kind, std::unique_ptr<Expr> l, std::unique_ptr<Expr> r,
                               std::size_t position) {
    auto e = std::make_unique<Expr>();
    e->kind = kind;
    e->position = position;
    e->operands.push_back(std::move(l));
    e->operands.push_back(std::move(r));
    return e;
  }

  // Reports the position of the expression itself, since the parser has already moved past it when
  // this is called.
  void RequireCondition(const Expr& e) const {
    if (e.IsValue()) {
      ThrowError(kErrSqlSyntax,
                 "Query not supported by this engine: a value used as a "
                 "condition at position " +
                     std::to_string(e.position) + ".");
    }
  }

  std::unique_ptr<Expr> ParseExpr() {
    std::unique_ptr<Expr> e = ParseAnd();
    // Operands are checked only once an OR is seen. A lone value passes through unchanged, which
    // lets a parenthesised value such as (a) stand in a comparison. Repeated ORs group to the
    // left.
    while (IsWord("OR")) {
      std::size_t p = Next().position;
      std::unique_ptr<Expr> r = ParseAnd();
      RequireCondition(*e);
      RequireCondition(*r);
      e = Binary(Expr::Kind::Or, std::move(e), std::move(r), p);
    }
    return e;
  }

  std::unique_ptr<Expr> ParseAnd() {
    std::unique_ptr<Expr> e = ParseNot();
    // Because ParseExpr takes its operands from here, x = 1 OR y = 2 AND z = 3 is read as x = 1 OR
    // (y = 2 AND z = 3).
    while (IsWord("AND")) {
      std::size_t p = Next().position;
      std::unique_ptr<Expr> r = ParseNot();
      RequireCondition(*e);
      RequireCondition(*r);
      e = Binary(Expr::Kind::And, std::move(e), std::move(r), p);
    }
    return e;
  }

  std::unique_ptr<Expr> ParseNot() {
    if (IsWord("NOT")) {
      auto e = std::make_unique<Expr>();
      e->kind = Expr::Kind::Not;
      e->position = Next().position;
      // The recursion allows NOT NOT, and since it ends in ParseTest, NOT a = 1 negates the whole
      // comparison.
      e->operands.push_back(ParseNot());
      RequireCondition(*e->operands[0]);
      return e;
    }
    return ParseTest();
  }

  std::unique_ptr<Expr> ParseTest() {
    std::unique_ptr<Expr> l = ParseOperand();
    static constexpr std::pair<std::string_view, CompareOp> kOps[] = {
        {"=", CompareOp::Equal},   {"<>", CompareOp::NotEqual},  {"<", CompareOp::Less},
        {">", CompareOp::Greater}, {"<=", CompareOp::LessEqual}, {">=", CompareOp::GreaterEqual}};
    // Symbols are compared as whole tokens, so "<" does not match "<=" and the order of the table
    // does not matter.
    for (const auto& [text, op] : kOps) {
      if (IsSymbol(text)) {
        std::size_t p = Next().position;
        std::unique_ptr<Expr> r = ParseOperand();
        // Both sides must be values; (a = 1) = 2 is refused here. Only one comparison is read per
        // test, so in a = b = c the second "=" is left over and fails in a caller.
        if (!l->IsValue() || !r->IsValue()) {
          ThrowError(kErrSqlSyntax,
                     "Query not supported by this engine: a comparison of "
                     "conditions at position " +
                         std::to_string(p) + ".");
        }
        auto e = Binary(Expr::Kind::Compare, std::move(l), std::move(r), p);
        e->op = op;
        return e;
      }
    }
    if (IsWord("IS")) {
      std::size_t p = Next().position;
      bool negated = AcceptWord("NOT");
      Expect("NULL");
      if (!l->IsValue()) Unsupported("IS NULL on a condition");
      auto e = std::make_unique<Expr>();
      e->kind = negated ? Expr::Kind::IsNotNull : Expr::Kind::IsNull;
      e->position = p;
      e->operands.push_back(std::move(l));
      return e;
    }
    if (IsWord("LIKE") || IsWord("BETWEEN") || IsWord("IN")) Unsupported(Peek().text);
    // May be a value or a parenthesised condition. The caller decides which of them it accepts.
    return l;
  }

  std::unique_ptr<Expr> ParseOperand() {
    auto e = std::make_unique<Expr>();
    // Taken before a sign is consumed, so a negative number is placed at its '-'. For parentheses
    // this node is dropped and the inner expression keeps its own position.
    e->position = Peek().position;
    if (AcceptSymbol("(")) {
      if (IsWord("SELECT")) Unsupported("subquery");
      std::unique_ptr<Expr> inner = ParseExpr();
      ExpectSymbol(")");
      return inner;
    }
    const Token& t = Peek();
    if (t.kind == Token::Kind::Text) {
      e->kind = Expr::Kind::Literal;
      e->literal = dao::Value(Next().text);
      return e;
    }
    bool negative = false;
    if (IsSymbol("-")) {
      Next();
      negative = true;
      // The minus belongs to a literal only: -5 is read, while -a and --5 are refused.
      if (Peek().kind != Token::Kind::Number) Fail("expected a number after '-'");
    }
    if (Peek().kind == Token::Kind::Number) {
      e->kind = Expr::Kind::Literal;
      e->literal = NumberLiteral(Next().text, negative);
      return e;
    }
    // Must come before the column case, where the reserved word NULL would be refused as a name.
    if (IsWord("NULL")) {
      Next();
      e->kind = Expr::Kind::Literal;  // Null: every comparison with it is Null
      return e;
    }
    e->kind = Expr::Kind::Column;
    e->column = ParseColumn();
    return e;
  }

  static dao::Value NumberLiteral(const std::string& text, bool negative) {
    if (text.find_first_of(".eE") == std::string::npos) {
      long long v = 0;
      auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
      if (ec == std::errc() && end == text.data() + text.size()) {
        // The sign is applied before the range test, so -2147483648 still fits 32 bits while
        // 2147483648 does not and becomes a double. The negation cannot overflow, as v is never
        // negative here.
        if (negative) v = -v;
        if (v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max())
          return dao::Value(static_cast<std::int32_t>(v));
      }
    }
    // Reached by numbers with a fraction or exponent and by whole numbers outside the 32-bit
    // range, including those too long for long long.
    double d = std::strtod(text.c_str(), nullptr);
    return dao::Value(negative ? -d : d);
  }

  // Filled once by the constructor and ended by an End token; Peek and Next hand out references
  // into it.
  std::vector<Token> tokens_;
  std::size_t pos_ = 0;
};

}  // namespace

// The parser and its tokens live only for this call, so nothing stored in the Query may refer to a
// token's text.
Query Parse(std::string_view sql) { return Parser(sql).ParseQuery(); }

}  // namespace dao::sql
