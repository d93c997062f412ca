// Query parser: the two query texts the program builds parse to the intended tree; what the
// engine does not run is refused with a message naming it.
#include "engine/sql/parser.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/base/engine_error.h"
#include "sql_query_texts.h"

namespace {

using dao::sql::Expr;
using dao::sql::Parse;
using dao::sql::Source;

// Walks the tree from the last join written back to the first: the joins nest to the left, so each
// outer join holds the earlier ones in its left source. Kinds are checked with ASSERT before child
// pointers are followed, which ends the test rather than reading a node of the wrong shape.
TEST(SqlParserTest, OwnerSiteQueryParses) {
  dao::sql::Query q = Parse(pylorak::sqltexts::OwnerSiteQueryText());
  // Asserted, not just expected, because the lines below index elements 0 and 20, the first and
  // last of 21.
  ASSERT_EQ(q.select.size(), 21u);
  EXPECT_EQ(q.select[0].column.Text(), "RegEnO.FileNumber");
  EXPECT_EQ(q.select[20].column.Text(), "RegCoTower.LonTotalSecT");

  // ((RegEnO LEFT RegRa) LEFT RegCoArray) LEFT RegCoTower
  const Source& top = *q.from;
  ASSERT_EQ(top.kind, Source::Kind::Join);
  EXPECT_EQ(top.joinKind, Source::JoinKind::Left);
  EXPECT_EQ(top.right->table, "RegCoTower");
  EXPECT_EQ(top.onRight.Text(), "RegCoTower.FileNumberT");
  const Source& mid = *top.left;
  ASSERT_EQ(mid.kind, Source::Kind::Join);
  EXPECT_EQ(mid.right->table, "RegCoArray");
  const Source& low = *mid.left;
  ASSERT_EQ(low.kind, Source::Kind::Join);
  EXPECT_EQ(low.left->table, "RegEnO");
  EXPECT_EQ(low.right->table, "RegRa");
  EXPECT_EQ(low.onLeft.Text(), "RegEnO.FileNumber");

  // (CI = "REG" And (SC = "C" Or SC = "G")) And AF = "C"
  const Expr& w = *q.where;
  // The last And written is the outermost node, so its second operand is the archive flag test and
  // its first holds the other two conditions.
  ASSERT_EQ(w.kind, Expr::Kind::And);
  const Expr& af = *w.operands[1];
  ASSERT_EQ(af.kind, Expr::Kind::Compare);
  EXPECT_EQ(af.operands[0]->column.Text(), "RegRa.ArchiveFlagCode");
  EXPECT_EQ(af.operands[1]->literal, dao::Value("C"));
  ASSERT_EQ(w.operands[0]->kind, Expr::Kind::And);
  EXPECT_EQ(w.operands[0]->operands[1]->kind, Expr::Kind::Or);

  ASSERT_EQ(q.orderBy.size(), 1u);
  EXPECT_EQ(q.orderBy[0].column.Text(), "RegEnO.FileNumber");
  EXPECT_FALSE(q.orderBy[0].descending);
}

// Covers lower-case keywords, bracketed names, an alias with "as", a negative number, both sort
// directions and a closing semicolon, mostly in one statement.
TEST(SqlParserTest, SiteQueryAndSmallForms) {
  dao::sql::Query q = Parse(pylorak::sqltexts::SiteQueryText());
  EXPECT_EQ(q.select.size(), 4u);
  EXPECT_EQ(q.from->table, "AntSiteInfo");
  // A query without a condition has a null where, so code that walks the tree must test the
  // pointer first.
  EXPECT_EQ(q.where, nullptr);

  q = Parse(
      "select * from [Ant Site] as s where not s.N >= -5 and s.[Name] is not null "
      "order by s.N desc, Name asc;");
  EXPECT_EQ(q.select[0].kind, dao::sql::SelectItem::Kind::AllTables);
  // The brackets are dropped and the space inside them stays part of the name.
  EXPECT_EQ(q.from->table, "Ant Site");
  EXPECT_EQ(q.from->alias, "s");
  ASSERT_EQ(q.where->kind, Expr::Kind::And);
  EXPECT_EQ(q.where->operands[0]->kind, Expr::Kind::Not);  // Not binds tighter than And
  // The path runs Not, then its comparison, then the right operand. The minus sign is folded into
  // the literal, giving one value of -5 and no separate negation node.
  EXPECT_EQ(q.where->operands[0]->operands[0]->operands[1]->literal, dao::Value(std::int32_t{-5}));
  // "is not null" has a kind of its own; it is not a Not wrapped round an Is Null.
  EXPECT_EQ(q.where->operands[1]->kind, Expr::Kind::IsNotNull);
  ASSERT_EQ(q.orderBy.size(), 2u);
  EXPECT_TRUE(q.orderBy[0].descending);
  EXPECT_FALSE(q.orderBy[1].descending);
}

TEST(SqlParserTest, Literals) {
  struct Case {
    std::string text;
    dao::Value value;
  };
  // Either quote character delimits text, and doubling it inside stands for one. Whole numbers
  // become 32-bit integers while they fit; 3000000000 is past 2147483647 and so is expected as a
  // double, as are numbers with a decimal point or an exponent.
  const Case cases[] = {
      {"\"say \"\"hi\"\"\"", dao::Value("say \"hi\"")},
      {"'it''s'", dao::Value("it's")},
      {"\"\"", dao::Value("")},
      {"42", dao::Value(std::int32_t{42})},
      {"-7", dao::Value(std::int32_t{-7})},
      {"1.5", dao::Value(1.5)},
      {"3000000000", dao::Value(3000000000.0)},
      {"2E3", dao::Value(2000.0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The literal is placed to the right of a comparison, so it comes back as operand 1 of the
    // where node.
    dao::sql::Query q = Parse("SELECT a FROM t WHERE a = " + c.text);
    EXPECT_EQ(q.where->operands[1]->literal, c.value);
  }
}

TEST(SqlParserTest, RefusedTextNamesWhatWasNotUnderstood) {
  struct Case {
    const char* sql;
    // A fragment the error text must contain; it shows that the parser stopped at the intended
    // construct and not at some other one.
    const char* named;
  };
  const Case cases[] = {
      {"DELETE FROM t", "expected SELECT"},
      {"SELECT DISTINCT a FROM t", "DISTINCT"},
      {"SELECT TOP 5 a FROM t", "TOP"},
      {"SELECT Count(a) FROM t", "function 'Count'"},
      {"SELECT a, FROM t", "expected a column name"},
      {"SELECT a FROM t, u", "','"},
      {"SELECT a FROM t GROUP BY a", "GROUP"},
      {"SELECT a FROM t RIGHT JOIN u ON t.a = u.a", "RIGHT JOIN"},
      {"SELECT a FROM t INNER JOIN u ON t.a < u.a", "other than '='"},
      {"SELECT a FROM t LEFT JOIN u ON t.a = u.a AND t.b = u.b", "more than one comparison"},
      {"SELECT a FROM t INNER JOIN u", "expected ON"},
      {"SELECT a FROM (SELECT a FROM t)", "subquery"},
      {"SELECT a FROM t WHERE a LIKE \"x*\"", "LIKE"},
      {"SELECT a FROM t WHERE a", "a value used as a condition"},
      {"SELECT a FROM t WHERE (a = 1", "expected ')'"},
      {"SELECT a FROM t WHERE a = \"open", "unclosed text literal"},
      {"SELECT a FROM t WHERE a = 1 extra", "expected end of statement"},
      {"SELECT a FROM t WHERE a = #1/1/2000#", "unexpected character '#'"},
      {"SELECT a FROM t; DROP TABLE t", "expected end of statement"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    try {
      Parse(c.sql);
      // A non-fatal failure, so the remaining cases still run when one text is wrongly accepted.
      ADD_FAILURE() << "accepted";
    } catch (const dao::EngineError& e) {
      // Every refusal here carries the same number, so only the description tells the cases apart.
      // It must also give a position in the text.
      EXPECT_EQ(e.Number(), dao::kErrSqlSyntax);
      EXPECT_NE(e.Description().find(c.named), std::string::npos) << e.Description();
      EXPECT_NE(e.Description().find("position"), std::string::npos) << e.Description();
    }
  }
}

}  // namespace
