/*
 * Turns a record set's columns and rows into one flat byte string on disk and back. WriteRowFile
 * gathers the whole file in memory through the Put helpers before handing it over; ReadRowFile
 * loads the whole file and takes it apart through Reader, which checks the bytes left before it
 * moves on. Apart from the kind byte of a value, nothing in the file tells what comes next, so
 * both functions must go through the fields in the same order.
 */
#include "platform/data/rowstore.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/base/lasterror.h"
#include "platform/base/paths.h"
#include "platform/base/replacefile.h"

namespace Ado::detail {
namespace {

// Eight characters with no terminating zero, so sizeof gives exactly the bytes written and
// compared.
constexpr char kMagic[8] = {'Q', 'M', 'R', 'S', 'E', 'T', '0', '1'};

void PutU32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}
void PutU64(std::string& out, uint64_t v) {
  for (int i = 0; i < 8; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}
void PutBytes(std::string& out, const char* data, size_t size) {
  PutU32(out, static_cast<uint32_t>(size));
  out.append(data, size);
}

class Reader {
 public:
  Reader(const std::string& data, const CString& path) : m_data(data), m_path(path) {}
  uint32_t U32() {
    Need(4);
    uint32_t v = 0;
    // Without the step through unsigned char, a byte of 0x80 or more would be sign-extended where
    // char is signed and spoil the higher bits of v.
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<unsigned char>(m_data[m_pos + i])) << (8 * i);
    m_pos += 4;
    return v;
  }
  uint64_t U64() {
    Need(8);
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(static_cast<unsigned char>(m_data[m_pos + i])) << (8 * i);
    m_pos += 8;
    return v;
  }
  uint8_t U8() {
    Need(1);
    return static_cast<uint8_t>(m_data[m_pos++]);
  }
  std::string Bytes() {
    uint32_t n = U32();
    // Checked before the copy, since substr would quietly return less and m_pos would then run
    // past the end.
    Need(n);
    std::string s = m_data.substr(m_pos, n);
    m_pos += n;
    return s;
  }
  void Need(size_t n) {
    // m_pos never exceeds the size, so this difference cannot wrap.
    if (m_data.size() - m_pos < n) Bad("the file ends early");
  }
  [[noreturn]] void Bad(const char* what) {
    ThrowError(kEFail, m_path + ": not a saved record set at offset " + CString(std::to_string(m_pos)) + ": " + what);
  }
  size_t Left() const { return m_data.size() - m_pos; }

 private:
  const std::string& m_data;
  CString m_path;
  size_t m_pos = 0;
};

}  // namespace

void WriteRowFile(const CString& path, const RowStore& store) {
  std::string out(kMagic, sizeof kMagic);
  PutU32(out, static_cast<uint32_t>(store.columns.size()));
  for (const ColumnMeta& c : store.columns) {
    PutBytes(out, c.name.GetString(), static_cast<size_t>(c.name.GetLength()));
    PutU32(out, static_cast<uint32_t>(c.type));
    PutU32(out, static_cast<uint32_t>(c.definedSize));
    out += static_cast<char>((c.nullable ? 1 : 0) | (c.primaryKey ? 2 : 0) | (c.autoIncrement ? 4 : 0));
  }
  // The count stands before the rows, so live rows are counted first; both loops must skip the
  // same ones. Five rows with two deleted give 3.
  uint32_t rows = 0;
  for (const Row& r : store.rows) rows += !r.deleted;
  PutU32(out, rows);
  for (const Row& r : store.rows) {
    if (r.deleted) continue;
    for (const Value& v : r.values) {
      // The numbers of Value::Kind are thereby part of the format: renumbering them would make
      // files saved earlier read wrongly.
      out += static_cast<char>(v.GetKind());
      switch (v.GetKind()) {
        case Value::Bool: case Value::Int: PutU64(out, static_cast<uint64_t>(v.AsInt())); break;
        case Value::Double: {
          double d = v.AsDouble();
          uint64_t bits;
          std::memcpy(&bits, &d, sizeof bits);
          PutU64(out, bits);
          break;
        }
        case Value::Text: PutBytes(out, v.AsText().GetString(), static_cast<size_t>(v.AsText().GetLength())); break;
        case Value::Binary:
          PutBytes(out, reinterpret_cast<const char*>(v.AsBytes().data()), v.AsBytes().size());
          break;
        default: break;
      }
    }
  }
  // A failed save leaves the former file whole.
  if (!platform::ReplaceFileContents(path, out.data(), out.size())) {
    ThrowError(kEFail, path + (GetLastError() == ERROR_PATH_NOT_FOUND ? ": the folder does not exist"
                                                                      : ": cannot write the record set"));
  }
}

ResultData ReadRowFile(const CString& path) {
  std::string native;
  if (!platform::NativePath(path, &native)) ThrowError(kEFail, path + ": the file does not exist");
  std::ifstream file(native, std::ios::binary);
  if (!file) ThrowError(kEFail, path + ": cannot open the file");
  std::string data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  Reader in(data, path);
  // Must come before memcmp, which would read past the end of a file shorter than the signature.
  in.Need(sizeof kMagic);
  if (std::memcmp(data.data(), kMagic, sizeof kMagic) != 0) in.Bad("the signature is wrong");
  Reader body(data, path);
  for (size_t i = 0; i < sizeof kMagic; ++i) body.U8();
  ResultData result;
  // The least size of a column is an empty name's length (4), type (4), defined size (4) and flags
  // (1). With 100 bytes left, at most 7 columns are accepted.
  uint32_t columns = body.U32();
  // Every column takes at least 13 bytes: a bound against absurd counts before reserving.
  if (columns > body.Left() / 13) body.Bad("the column count is larger than the file");
  for (uint32_t c = 0; c < columns; ++c) {
    ColumnMeta meta;
    meta.name = CString(body.Bytes());
    meta.type = static_cast<int>(body.U32());
    meta.definedSize = static_cast<LONG>(body.U32());
    uint8_t flags = body.U8();
    meta.nullable = flags & 1;
    meta.primaryKey = flags & 2;
    meta.autoIncrement = flags & 4;
    result.columns.push_back(meta);
  }
  uint32_t rows = body.U32();
  // Keeps zero out of the division below.
  if (columns == 0 && rows != 0) body.Bad("rows without columns");
  // Each value takes at least its kind byte: with 3 columns and 10 bytes left, a count above 3 is
  // refused. Dividing avoids the overflow that rows * columns could bring.
  if (columns != 0 && rows > body.Left() / columns) body.Bad("the row count is larger than the file");
  for (uint32_t r = 0; r < rows; ++r) {
    std::vector<Value> values;
    for (uint32_t c = 0; c < columns; ++c) {
      uint8_t kind = body.U8();
      switch (kind) {
        case Value::Empty: values.emplace_back(); break;
        case Value::Null: values.push_back(Value::MakeNull()); break;
        case Value::Bool: values.emplace_back(body.U64() != 0); break;
        case Value::Int: values.emplace_back(static_cast<int64_t>(body.U64())); break;
        case Value::Double: {
          uint64_t bits = body.U64();
          double d;
          std::memcpy(&d, &bits, sizeof d);
          values.emplace_back(d);
          break;
        }
        case Value::Text: values.emplace_back(CString(body.Bytes())); break;
        case Value::Binary: {
          std::string b = body.Bytes();
          values.emplace_back(std::vector<BYTE>(b.begin(), b.end()));
          break;
        }
        default: body.Bad("unknown value kind");
      }
    }
    result.rows.push_back(std::move(values));
  }
  if (body.Left() != 0) body.Bad("bytes after the last row");
  return result;
}

}  // namespace Ado::detail
