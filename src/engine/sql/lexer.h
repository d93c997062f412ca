// The lexer of the query language: splits query text into words, names, literals and symbols.
// Words are not classified here; the parser compares them with keywords, letter case ignored.
// A name in square brackets ([Ant Site]) is a name whatever it holds.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dao::sql {

struct Token {
  enum class Kind {
    Word,    // a bare word: keyword or name
    Name,    // a [bracketed] name
    Number,  // digits, with an optional fraction and exponent
    Text,    // a "double-quoted" or 'single-quoted' literal, quotes removed, doubled ones undone
    Symbol,  // ( ) , . ; * = <> < > <= >= -
    End,
  };
  Kind kind = Kind::End;
  std::string text;
  std::size_t position = 0;  // 1-based character position in the query text
};

// Throws EngineError 3000 naming the position of a character it cannot read (an unclosed
// literal or bracket, a stray character).
std::vector<Token> Tokenize(std::string_view sql);

// How a token reads in a message: the word itself, or "end of statement".
std::string Describe(const Token& t);

}  // namespace dao::sql
