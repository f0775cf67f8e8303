// Values that travel between the suite and the catalogue database, and the data-type codes the data-access
// objects report for columns. Texts are Windows-1252 bytes, as everywhere above platform/; the engines
// convert to and from UTF-8 at their edges. Date and time values are texts "YYYY-MM-DD HH:MM:SS", the form
// the catalogue writes and reads.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/base/cstring.h"
#include "platform/base/types.h"

namespace Ado {

// Column data types, with the numeric values the catalogue compares against.
enum DataTypeEnum : int {
  adEmpty = 0,
  adSmallInt = 2,
  adInteger = 3,
  adSingle = 4,
  adDouble = 5,
  adCurrency = 6,
  adDate = 7,
  adBoolean = 11,
  adDecimal = 14,
  adUnsignedTinyInt = 17,
  adBigInt = 20,
  adGUID = 72,
  adBinary = 128,
  adChar = 129,
  adNumeric = 131,
  adDBTimeStamp = 135,
  adVarChar = 200,
  adLongVarChar = 201,
  adVarWChar = 202,
  adLongVarWChar = 203,
  adVarBinary = 204,
  adLongVarBinary = 205,
};

// One value: empty (never set), NULL, or a boolean, integer, floating-point, text or byte value.
class Value {
 public:
  enum Kind { Empty, Null, Bool, Int, Double, Text, Binary };

  Value() = default;
  static Value MakeNull() { Value v; v.m_kind = Null; return v; }
  Value(bool b) : m_kind(Bool), m_int(b ? 1 : 0) {}
  Value(int i) : m_kind(Int), m_int(i) {}
  Value(unsigned int i) : m_kind(Int), m_int(i) {}
  Value(int64_t i) : m_kind(Int), m_int(i) {}
  Value(double d) : m_kind(Double), m_double(d) {}
  Value(LPCSTR text) : m_kind(Text), m_text(text ? text : "") {}
  Value(const CString& text) : m_kind(Text), m_text(text) {}
  Value(std::vector<BYTE> bytes) : m_kind(Binary), m_bytes(std::move(bytes)) {}

  Kind GetKind() const { return m_kind; }
  bool IsEmpty() const { return m_kind == Empty; }
  bool IsNull() const { return m_kind == Null; }
  bool IsNullOrEmpty() const { return m_kind == Null || m_kind == Empty; }

  // Conversions as the catalogue reads columns: numbers from text are parsed in the "C" locale; a byte array
  // as text holds its bytes (NULs included); a value of another kind gives 0, the empty text or no bytes.
  int64_t AsInt() const;
  double AsDouble() const;
  CString AsText() const;
  const std::vector<BYTE>& AsBytes() const { return m_bytes; }
  // Appends to a byte value (the data layer's AppendChunk); nothing for a value of another kind.
  void AppendBytes(const std::vector<BYTE>& bytes) {
    if (m_kind == Binary) m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
  }

  // Size in bytes of the value as stored: text and byte lengths, 0 for NULL, the width of a number.
  LONG ActualSize() const;

  friend bool operator==(const Value& a, const Value& b);
  friend bool operator!=(const Value& a, const Value& b) { return !(a == b); }

 private:
  Kind m_kind = Empty;
  int64_t m_int = 0;
  double m_double = 0;
  CString m_text;
  std::vector<BYTE> m_bytes;
};

// Orders two values as the server's default collation does: NULL first, numbers by value, texts without
// regard to case (Windows-1252 rules), bytes by content. Returns <0, 0 or >0.
int CompareValues(const Value& a, const Value& b);

}  // namespace Ado
