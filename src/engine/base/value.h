// A field value as the engine interface passes it: Null, a 16-bit or 32-bit integer, a single or
// double, or text (UTF-8). Values are small and copied freely.
//
// Conversions follow DAO: a text assigned to a number field is parsed (or refused with an
// EngineError), a number assigned to a text field takes its plain text form.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace dao {

class Value {
 public:
  enum class Kind { Null, Integer, Long, Single, Double, Text };

  Value() = default;  // Null
  Value(std::int16_t v) : data_(v) {}
  Value(std::int32_t v) : data_(v) {}
  Value(float v) : data_(v) {}
  Value(double v) : data_(v) {}
  Value(std::string v) : data_(std::move(v)) {}
  Value(std::string_view v) : data_(std::string(v)) {}
  Value(const char* v) : data_(std::string(v)) {}

  static Value Null() { return Value(); }

  Kind kind() const { return static_cast<Kind>(data_.index()); }
  bool IsNull() const { return kind() == Kind::Null; }
  bool IsText() const { return kind() == Kind::Text; }
  bool IsNumber() const { return !IsNull() && !IsText(); }

  // Raw access; the caller has checked kind().
  std::int16_t AsInteger() const { return std::get<std::int16_t>(data_); }
  std::int32_t AsLong() const { return std::get<std::int32_t>(data_); }
  float AsSingle() const { return std::get<float>(data_); }
  double AsDouble() const { return std::get<double>(data_); }
  const std::string& AsText() const { return std::get<std::string>(data_); }

  // Makes the value this text (or appends to it, Null and numbers counting as no text yet),
  // reusing the storage of a value that already holds text: a value assigned row after row
  // allocates only when a text outgrows every earlier one.
  void SetText(std::string_view text);
  void AppendText(std::string_view text);

  // Any number as a double (Null and text are 0). Inline: the file-format layer below uses it.
  double ToDouble() const {
    switch (kind()) {
      case Kind::Integer: return AsInteger();
      case Kind::Long: return AsLong();
      case Kind::Single: return AsSingle();
      case Kind::Double: return AsDouble();
      default: return 0;
    }
  }
  // The plain text form DAO gives a value: "" for Null, numbers as VB's Str$ without the
  // leading blank (single to 7 significant digits, double to 15), text as it is.
  std::string ToText() const;

  friend bool operator==(const Value&, const Value&) = default;

 private:
  std::variant<std::monostate, std::int16_t, std::int32_t, float, double, std::string> data_;
};

}  // namespace dao
