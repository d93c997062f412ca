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

// Bytes from 0x80 up count as word characters, so a non-ASCII name stays in one token. The
// parameter is unsigned because std::isalpha is undefined for negative char values.
bool IsWordStart(unsigned char c) { return std::isalpha(c) || c == '_' || c >= 0x80; }
bool IsWordChar(unsigned char c) { return std::isalnum(c) || c == '_' || c >= 0x80; }

bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// Each reader takes the token that starts at sql[i], fills t and returns where the next begins.

// A bare word.
std::size_t ReadWord(std::string_view sql, std::size_t i, Token& t) {
  const std::size_t start = i;
  while (i < sql.size() && IsWordChar(static_cast<unsigned char>(sql[i]))) ++i;
  t.kind = Token::Kind::Word;
  t.text = std::string(sql.substr(start, i - start));
  return i;
}

// A [bracketed] name, sql[i] being the '['.
std::size_t ReadName(std::string_view sql, std::size_t i, Token& t) {
  // The search stops at the first ']' and there is no escape for one, so a bracketed name cannot
  // contain ']'.
  const std::size_t close = sql.find(']', i + 1);
  if (close == std::string_view::npos) Fail("unclosed '['", t.position);
  t.kind = Token::Kind::Name;
  t.text = std::string(sql.substr(i + 1, close - i - 1));
  if (t.text.empty()) Fail("empty name '[]'", t.position);
  return close + 1;
}

// Digits, an optional fraction and an optional exponent; a letter right after is refused.
std::size_t ReadNumber(std::string_view sql, std::size_t i, Token& t) {
  const std::size_t n = sql.size();
  const std::size_t start = i;
  while (i < n && IsDigit(sql[i])) ++i;
  if (i < n && sql[i] == '.') {
    ++i;
    while (i < n && IsDigit(sql[i])) ++i;
  }
  if (i < n && (sql[i] == 'e' || sql[i] == 'E')) {
    // The exponent is tried ahead of i, which moves only once a digit is found. For "1e5" i passes
    // the 5; for "1e+" it stays on the 'e', and the check below then refuses the number.
    std::size_t e = i + 1;
    if (e < n && (sql[e] == '+' || sql[e] == '-')) ++e;
    if (e < n && IsDigit(sql[e])) {
      i = e;
      while (i < n && IsDigit(sql[i])) ++i;
    }
  }
  // Without this check "12ab" would split into the number 12 and the word ab. The message quotes
  // the text up to the first offending byte, here '12a'.
  if (i < n && IsWordChar(static_cast<unsigned char>(sql[i]))) {
    Fail("malformed number '" + std::string(sql.substr(start, i - start + 1)) + "'", t.position);
  }
  t.kind = Token::Kind::Number;
  t.text = std::string(sql.substr(start, i - start));
  return i;
}

// A quoted literal, sql[i] being its opening quote; a doubled quote stands for one.
std::size_t ReadText(std::string_view sql, std::size_t i, Token& t) {
  const std::size_t n = sql.size();
  const char quote = sql[i++];
  t.kind = Token::Kind::Text;
  while (true) {
    if (i >= n) Fail("unclosed text literal", t.position);
    if (sql[i] == quote) {
      // A doubled quote must be tested before the literal is closed: 'it''s' gives it's. The other
      // kind of quote is ordinary text inside the literal.
      if (i + 1 < n && sql[i + 1] == quote) {
        t.text += quote;
        i += 2;
        continue;
      }
      return i + 1;
    }
    t.text += sql[i++];
  }
}

// A symbol of one or two characters.
std::size_t ReadSymbol(std::string_view sql, std::size_t i, Token& t) {
  const char c = sql[i];
  t.kind = Token::Kind::Symbol;
  // The longer symbol is tried first, so "<=" is one token and never "<" followed by "=". "><" is
  // not a pair and gives two tokens.
  if ((c == '<' || c == '>') && i + 1 < sql.size() &&
      (sql[i + 1] == '=' || (c == '<' && sql[i + 1] == '>'))) {
    t.text = std::string(sql.substr(i, 2));
    return i + 2;
  }
  if (std::string_view("(),.;*=<>-").find(c) != std::string_view::npos) {
    t.text = std::string(1, c);
    return i + 1;
  }
  Fail("unexpected character '" + std::string(1, c) + "'", t.position);
}

}  // namespace

std::vector<Token> Tokenize(std::string_view sql) {
  std::vector<Token> out;
  std::size_t i = 0;
  const std::size_t n = sql.size();
  while (true) {
    while (i < n && std::isspace(static_cast<unsigned char>(sql[i]))) ++i;
    Token t;
    // Set before a reader runs, since the readers report errors at t.position, and after the
    // blanks are skipped, so it points at the token itself.
    t.position = i + 1;
    // The list always ends with an End token, even for empty text, and the parser relies on it to
    // stop.
    if (i >= n) {
      out.push_back(t);
      return out;
    }
    const unsigned char c = static_cast<unsigned char>(sql[i]);
    // The number test must come before the symbol fallback, or ".5" would become "." and 5. A '.'
    // with no digit after it is the symbol between table and column.
    if (IsWordStart(c))
      i = ReadWord(sql, i, t);
    else if (c == '[')
      i = ReadName(sql, i, t);
    else if (IsDigit(sql[i]) || (c == '.' && i + 1 < n && IsDigit(sql[i + 1])))
      i = ReadNumber(sql, i, t);
    else if (c == '"' || c == '\'')
      i = ReadText(sql, i, t);
    else
      i = ReadSymbol(sql, i, t);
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
