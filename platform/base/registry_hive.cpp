/*
 * Turns a tree of registry keys into the hive's text and back, and finds or creates keys by path.
 * Writing escapes names and data so that each item fits on one line. Reading goes line by line,
 * undoes the escapes and puts each value into the key named by the last key line. A line the
 * parsers refuse is dropped and the load goes on. Nothing here locks, so callers sharing a tree
 * between threads must do that themselves.
 */
#include "platform/base/registry_hive.h"

#include <cstring>

#include "platform/base/encoding.h"
#include "platform/base/registry.h"

namespace platform::hive {

namespace {

constexpr char kHeader[] = "QUILMARA REGISTRY 1";


const char kHex[] = "0123456789abcdef";

// Line breaks must be escaped because ParseHive cuts the text at every newline before it looks at
// quotes. Other control bytes become two hex digits, so 0x1B is written as \x1b.
void AppendQuoted(std::string& out, std::string_view bytes) {
  out += '"';
  for (char c : bytes) {
    unsigned char b = static_cast<unsigned char>(c);
    switch (b) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case 0: out += "\\0"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (b < 0x20 || b == 0x7F) {
          out += "\\x";
          out += kHex[b >> 4];
          out += kHex[b & 15];
        } else if (b >= 0x80) {
          out += platform::Cp1252ToUtf8(std::string_view(&c, 1));
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

void AppendKeyComponent(std::string& out, std::string_view name) {
  for (char c : name) {
    unsigned char b = static_cast<unsigned char>(c);
    // A bracket inside a name is written as %5d, so the last ']' of a key line is the one that
    // closes it. The percent sign becomes %25 to keep it apart from an escape.
    if (b < 0x20 || b == 0x7F || b == '%' || b == ']') {
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 15];
    } else if (b >= 0x80) {
      out += platform::Cp1252ToUtf8(std::string_view(&c, 1));
    } else {
      out += c;
    }
  }
}

void AppendHexBytes(std::string& out, std::string_view bytes) {
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i) out += ',';
    unsigned char b = static_cast<unsigned char>(bytes[i]);
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
}

void AppendValues(std::string& out, const Key& key) {
  for (const Value& v : key.values) {
    if (v.name.empty())
      out += '@';
    else
      AppendQuoted(out, v.name);
    out += '=';
    if (v.type == REG_SZ || v.type == REG_EXPAND_SZ || v.type == REG_MULTI_SZ) {
      out += v.type == REG_SZ ? "sz:" : v.type == REG_EXPAND_SZ ? "expand_sz:" : "multi_sz:";
      // The data may hold zero bytes, as REG_MULTI_SZ does between its strings; each becomes \0,
      // so the exact length survives.
      AppendQuoted(out, v.data);
    } else if (v.type == REG_DWORD && v.data.size() == 4) {
      // A REG_DWORD of another size fails the test above and goes out as hex(4) with its bytes, so
      // odd data is not lost.
      DWORD d;
      std::memcpy(&d, v.data.data(), 4);
      char text[9];
      // Fills the digits from the right, lowest four bits first: 42 gives 0000002a.
      for (int i = 7; i >= 0; --i, d >>= 4) text[i] = kHex[d & 15];
      text[8] = 0;
      out += "dword:";
      out += text;
    } else {
      out += v.type == REG_BINARY ? std::string("hex:") : "hex(" + std::to_string(v.type) + "):";
      AppendHexBytes(out, v.data);
    }
    out += '\n';
  }
}

// Walks depth first. The path passed down is already escaped, so only the new component is escaped
// at each level and the backslashes between components stay plain.
void AppendKeys(std::string& out, const Key& key, const std::string& path) {
  for (const auto& sub : key.subkeys) {
    std::string subPath = path;
    if (!subPath.empty()) subPath += '\\';
    AppendKeyComponent(subPath, sub->name);
    out += '[' + subPath + "]\n";
    AppendValues(out, *sub);
    AppendKeys(out, *sub, subPath);
  }
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads a quoted text at line[pos] (the opening quote); on success pos is past the closing quote.
bool ParseQuoted(std::string_view line, size_t& pos, std::string* bytes) {
  if (pos >= line.size() || line[pos] != '"') return false;
  ++pos;
  // Only literal text goes through the UTF-8 conversion. Escapes stand for raw bytes, so the
  // pending run is flushed before one is added, which also keeps the order.
  std::string literal;  // UTF-8 run not yet converted
  auto flush = [&] {
    *bytes += platform::Utf8ToCp1252(literal);
    literal.clear();
  };
  while (pos < line.size()) {
    char c = line[pos++];
    if (c == '"') {
      flush();
      return true;
    }
    if (c != '\\') {
      literal += c;
      continue;
    }
    if (pos >= line.size()) return false;
    flush();
    char e = line[pos++];
    switch (e) {
      case '\\': *bytes += '\\'; break;
      case '"': *bytes += '"'; break;
      case '0': *bytes += '\0'; break;
      case 'n': *bytes += '\n'; break;
      case 'r': *bytes += '\r'; break;
      case 't': *bytes += '\t'; break;
      case 'x': {
        if (pos + 2 > line.size()) return false;
        int hi = HexDigit(line[pos]), lo = HexDigit(line[pos + 1]);
        if (hi < 0 || lo < 0) return false;
        *bytes += static_cast<char>(hi * 16 + lo);
        pos += 2;
        break;
      }
      default: return false;
    }
  }
  return false;
}

bool ParseHexBytes(std::string_view text, std::string* bytes) {
  size_t pos = 0;
  while (pos < text.size()) {
    if (pos + 2 > text.size()) return false;
    int hi = HexDigit(text[pos]), lo = HexDigit(text[pos + 1]);
    if (hi < 0 || lo < 0) return false;
    *bytes += static_cast<char>(hi * 16 + lo);
    pos += 2;
    if (pos < text.size()) {
      if (text[pos] != ',') return false;
      ++pos;
      // A comma must be followed by another byte: "01," is refused, while an empty text is valid
      // and means no data.
      if (pos == text.size()) return false;
    }
  }
  return true;
}

// The line must not be empty, which ParseHive ensures. On failure the value may be half filled and
// has to be thrown away.
bool ParseValueLine(std::string_view line, Value* value) {
  size_t pos = 0;
  if (line[0] == '@') {
    pos = 1;
  } else if (!ParseQuoted(line, pos, &value->name)) {
    return false;
  }
  if (pos >= line.size() || line[pos] != '=') return false;
  ++pos;
  // Type names contain no colon, so the first one after '=' ends the type even when the data has
  // colons of its own.
  size_t colon = line.find(':', pos);
  if (colon == std::string_view::npos) return false;
  std::string_view type = line.substr(pos, colon - pos);
  std::string_view data = line.substr(colon + 1);
  if (type == "sz" || type == "expand_sz" || type == "multi_sz") {
    value->type = type == "sz" ? REG_SZ : type == "expand_sz" ? REG_EXPAND_SZ : REG_MULTI_SZ;
    size_t p = 0;
    return ParseQuoted(data, p, &value->data) && p == data.size();
  }
  if (type == "dword") {
    if (data.size() != 8) return false;
    DWORD d = 0;
    for (char c : data) {
      int h = HexDigit(c);
      if (h < 0) return false;
      d = (d << 4) | static_cast<DWORD>(h);
    }
    value->type = REG_DWORD;
    // Stores the number in the machine's own byte order, matching the memcpy in AppendValues.
    value->data.assign(reinterpret_cast<const char*>(&d), 4);
    return true;
  }
  if (type == "hex") {
    value->type = REG_BINARY;
    return ParseHexBytes(data, &value->data);
  }
  if (type.size() > 5 && type.substr(0, 4) == "hex(" && type.back() == ')') {
    std::string_view number = type.substr(4, type.size() - 5);
    // Ten digits hold the largest DWORD, 4294967295, and cannot overflow the 64-bit sum; the range
    // is checked after the loop.
    if (number.size() > 10) return false;
    unsigned long long n = 0;
    for (char c : number) {
      if (c < '0' || c > '9') return false;
      n = n * 10 + static_cast<unsigned>(c - '0');
    }
    if (n > 0xFFFFFFFFULL) return false;
    value->type = static_cast<DWORD>(n);
    return ParseHexBytes(data, &value->data);
  }
  return false;
}

bool ParseKeyLine(std::string_view line, std::string* path) {
  size_t close = line.rfind(']');
  if (close == std::string_view::npos || close == 0) return false;
  std::string_view inner = line.substr(1, close - 1);
  std::string literal;
  for (size_t i = 0; i < inner.size(); ++i) {
    if (inner[i] != '%') {
      literal += inner[i];
      continue;
    }
    int hi = i + 1 < inner.size() ? HexDigit(inner[i + 1]) : -1;
    int lo = i + 2 < inner.size() ? HexDigit(inner[i + 2]) : -1;
    if (hi < 0 || lo < 0) return false;
    *path += platform::Utf8ToCp1252(literal);
    literal.clear();
    *path += static_cast<char>(hi * 16 + lo);
    // Together with the loop's own step this passes the three characters of an escape such as %5d.
    i += 2;
  }
  *path += platform::Utf8ToCp1252(literal);
  return true;
}

}  // namespace

bool SameName(std::string_view a, std::string_view b) { return platform::CompareNoCase1252(a, b) == 0; }

Key* Key::Sub(std::string_view n) const {
  for (const auto& k : subkeys)
    if (SameName(k->name, n)) return k.get();
  return nullptr;
}

Key* Key::AddSub(std::string_view n) {
  auto it = subkeys.begin();
  while (it != subkeys.end() && platform::CompareUpper1252((*it)->name, n) < 0) ++it;
  auto key = std::make_unique<Key>();
  key->name = std::string(n);
  // The vector holds pointers to keys, so a Key* stays valid when siblings are inserted and the
  // vector moves its elements.
  return subkeys.insert(it, std::move(key))->get();
}

// The result points into the values vector; adding or removing a value can invalidate it.
Value* Key::FindValue(std::string_view n) {
  for (Value& v : values)
    if (SameName(v.name, n)) return &v;
  return nullptr;
}

// The parts are views into the given path, which must outlive them. An empty path gives no parts,
// so FindPath and CreatePath then return the root itself.
std::vector<std::string_view> SplitPath(std::string_view path) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('\\', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

Key* FindPath(Key& root, std::string_view path) {
  Key* key = &root;
  for (std::string_view part : SplitPath(path)) {
    key = key->Sub(part);
    if (!key) return nullptr;
  }
  return key;
}

Key* CreatePath(Key& root, std::string_view path, bool* created) {
  Key* key = &root;
  for (std::string_view part : SplitPath(path)) {
    Key* sub = key->Sub(part);
    if (!sub) {
      sub = key->AddSub(part);
      // Never set to false here, so the caller must clear it first.
      if (created) *created = true;
    }
    key = sub;
  }
  return key;
}

std::string FormatHive(const Key& root) {
  std::string out = std::string(kHeader) + "\n";
  AppendValues(out, root);
  AppendKeys(out, root, "");
  return out;
}

void ParseHive(std::string_view text, Key& root) {
  root.values.clear();
  root.subkeys.clear();
  Key* current = &root;
  size_t start = 0;
  bool first = true;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (first) {
      first = false;
      // The header is optional: a first line that differs is read like the others.
      if (line == kHeader) continue;
    }
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      std::string path;
      // A key line that cannot be read hides its values too, rather than moving them to another key.
      current = ParseKeyLine(line, &path) ? CreatePath(root, path, nullptr) : nullptr;
      continue;
    }
    if (!current || (line[0] != '@' && line[0] != '"')) continue;
    Value value;
    if (!ParseValueLine(line, &value)) continue;
    // For a repeated name the last line's type and data win, while the first line's spelling and
    // position stay.
    if (Value* existing = current->FindValue(value.name)) {
      existing->type = value.type;
      existing->data = std::move(value.data);
    } else {
      current->values.push_back(std::move(value));
    }
  }
}

}  // namespace platform::hive

namespace platform {

std::string NormalizeRegistryHive(std::string_view text) {
  hive::Key root;
  hive::ParseHive(text, root);
  return hive::FormatHive(root);
}

}  // namespace platform
