// Lexer of the query language (see lexer.h).
#include "engine/sql/lexer.h"

#include <cctype>

#include "engine/base/engine_error.h"

namespace dao::sql {
namespace {

[[noreturn]] void Fail(const std::string& what, std::size_t position) {
  ThrowError(kErrSqlSyntax,
             "Syntax error in query: " + what + " at position " + std::to_string(position) + ".");
}

bool IsWordStart(unsigned char c) { return std::isalpha(c) || c == '_' || c >= 0x80; }
bool IsWordChar(unsigned char c) { return std::isalnum(c) || c == '_' || c >= 0x80; }

}  // namespace

std::vector<Token> Tokenize(std::string_view sql) {
  std::vector<Token> out;
  std::size_t i = 0;
  const std::size_t n = sql.size();
  while (true) {
    while (i < n && std::isspace(static_cast<unsigned char>(sql[i]))) ++i;
    Token t;
    t.position = i + 1;
    if (i >= n) {
      out.push_back(t);
      return out;
    }
    const unsigned char c = static_cast<unsigned char>(sql[i]);
    if (IsWordStart(c)) {
      std::size_t start = i;
      while (i < n && IsWordChar(static_cast<unsigned char>(sql[i]))) ++i;
      t.kind = Token::Kind::Word;
      t.text = std::string(sql.substr(start, i - start));
    } else if (c == '[') {
      std::size_t close = sql.find(']', i + 1);
      if (close == std::string_view::npos) Fail("unclosed '['", t.position);
      t.kind = Token::Kind::Name;
      t.text = std::string(sql.substr(i + 1, close - i - 1));
      if (t.text.empty()) Fail("empty name '[]'", t.position);
      i = close + 1;
    } else if (std::isdigit(c) ||
               (c == '.' && i + 1 < n && std::isdigit(static_cast<unsigned char>(sql[i + 1])))) {
      std::size_t start = i;
      while (i < n && std::isdigit(static_cast<unsigned char>(sql[i]))) ++i;
      if (i < n && sql[i] == '.') {
        ++i;
        while (i < n && std::isdigit(static_cast<unsigned char>(sql[i]))) ++i;
      }
      if (i < n && (sql[i] == 'e' || sql[i] == 'E')) {
        std::size_t e = i + 1;
        if (e < n && (sql[e] == '+' || sql[e] == '-')) ++e;
        if (e < n && std::isdigit(static_cast<unsigned char>(sql[e]))) {
          i = e;
          while (i < n && std::isdigit(static_cast<unsigned char>(sql[i]))) ++i;
        }
      }
      if (i < n && IsWordChar(static_cast<unsigned char>(sql[i]))) {
        Fail("malformed number '" + std::string(sql.substr(start, i - start + 1)) + "'", t.position);
      }
      t.kind = Token::Kind::Number;
      t.text = std::string(sql.substr(start, i - start));
    } else if (c == '"' || c == '\'') {
      const char quote = static_cast<char>(c);
      ++i;
      t.kind = Token::Kind::Text;
      while (true) {
        if (i >= n) Fail("unclosed text literal", t.position);
        if (sql[i] == quote) {
          if (i + 1 < n && sql[i + 1] == quote) {
            t.text += quote;
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        t.text += sql[i++];
      }
    } else {
      t.kind = Token::Kind::Symbol;
      if ((c == '<' || c == '>') && i + 1 < n && (sql[i + 1] == '=' || (c == '<' && sql[i + 1] == '>'))) {
        t.text = std::string(sql.substr(i, 2));
        i += 2;
      } else if (std::string_view("(),.;*=<>-").find(static_cast<char>(c)) != std::string_view::npos) {
        t.text = std::string(1, static_cast<char>(c));
        ++i;
      } else {
        Fail("unexpected character '" + std::string(1, static_cast<char>(c)) + "'", t.position);
      }
    }
    out.push_back(std::move(t));
  }
}

std::string Describe(const Token& t) {
  switch (t.kind) {
    case Token::Kind::End: return "end of statement";
    case Token::Kind::Text: return "\"" + t.text + "\"";
    case Token::Kind::Name: return "[" + t.text + "]";
    default: return "'" + t.text + "'";
  }
}

}  // namespace dao::sql
