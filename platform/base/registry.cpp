// The registry store: two hive files, loaded whole, changed under a lock and replaced atomically.
//
// Hive file format (UTF-8 text, one item per line; lines that cannot be read are skipped, and are gone
// after the next write of the hive):
//
//   QUILMARA REGISTRY 1
//   "Version"=dword:00000002          values before the first key line belong to the hive's root
//   [Software\Classes\.rep]           a key: its full path, components separated by backslashes
//   @=sz:"Report\0"                   the default value; the data are the exact bytes set, escaped
//   "Size"=dword:0000002a             REG_DWORD of exactly four bytes, as 8 hex digits
//   "Raw"=hex:01,ff                   REG_BINARY
//   "Other"=hex(11):00,01             any other type, by number
//
// Quoted texts (value names and string data) escape \\ \" \0 \n \r \t and other control bytes as \xHH;
// key path components escape '%' and control bytes as %HH. Text is stored as the UTF-8 form of the
// Windows-1252 bytes, which maps every byte back unchanged. Every key is written, empty ones too, parents
// before their subkeys.
#include "platform/base/registry.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/encoding.h"

namespace {

constexpr char kHeader[] = "QUILMARA REGISTRY 1";

// The order in which the system lists key names: byte order of the upper-cased names.
int CompareUpper(std::string_view a, std::string_view b) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    int ca = static_cast<unsigned char>(platform::ToUpper1252(a[i]));
    int cb = static_cast<unsigned char>(platform::ToUpper1252(b[i]));
    if (ca != cb) return ca - cb;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool SameName(std::string_view a, std::string_view b) { return platform::CompareNoCase1252(a, b) == 0; }

struct Value {
  std::string name;
  DWORD type = REG_NONE;
  std::string data;
};

struct Key {
  std::string name;
  std::vector<Value> values;                  // in the order first set
  std::vector<std::unique_ptr<Key>> subkeys;  // in the system's order (CompareUpper)

  Key* Sub(std::string_view n) const {
    for (const auto& k : subkeys)
      if (SameName(k->name, n)) return k.get();
    return nullptr;
  }
  Key* AddSub(std::string_view n) {
    auto it = subkeys.begin();
    while (it != subkeys.end() && CompareUpper((*it)->name, n) < 0) ++it;
    auto key = std::make_unique<Key>();
    key->name = std::string(n);
    return subkeys.insert(it, std::move(key))->get();
  }
  Value* FindValue(std::string_view n) {
    for (Value& v : values)
      if (SameName(v.name, n)) return &v;
    return nullptr;
  }
};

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
      if (created) *created = true;
    }
    key = sub;
  }
  return key;
}

// ---- The text form of a hive ----

const char kHex[] = "0123456789abcdef";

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
      AppendQuoted(out, v.data);
    } else if (v.type == REG_DWORD && v.data.size() == 4) {
      DWORD d;
      std::memcpy(&d, v.data.data(), 4);
      char text[9];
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

std::string FormatHive(const Key& root) {
  std::string out = std::string(kHeader) + "\n";
  AppendValues(out, root);
  AppendKeys(out, root, "");
  return out;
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
      if (pos == text.size()) return false;
    }
  }
  return true;
}

bool ParseValueLine(std::string_view line, Value* value) {
  size_t pos = 0;
  if (line[0] == '@') {
    pos = 1;
  } else if (!ParseQuoted(line, pos, &value->name)) {
    return false;
  }
  if (pos >= line.size() || line[pos] != '=') return false;
  ++pos;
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
    value->data.assign(reinterpret_cast<const char*>(&d), 4);
    return true;
  }
  if (type == "hex") {
    value->type = REG_BINARY;
    return ParseHexBytes(data, &value->data);
  }
  if (type.size() > 5 && type.substr(0, 4) == "hex(" && type.back() == ')') {
    std::string_view number = type.substr(4, type.size() - 5);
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
    i += 2;
  }
  *path += platform::Utf8ToCp1252(literal);
  return true;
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
    if (Value* existing = current->FindValue(value.name)) {
      existing->type = value.type;
      existing->data = std::move(value.data);
    } else {
      current->values.push_back(std::move(value));
    }
  }
}

// ---- Hive files ----

std::string UserHiveFile() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  std::string folder;
  if (xdg && xdg[0] == '/') {
    folder = xdg;
  } else {
    const char* home = std::getenv("HOME");
    if (home && *home) {
      folder = home;
    } else if (const passwd* pw = getpwuid(getuid())) {
      folder = pw->pw_dir;
    }
    folder += "/.config";
  }
  return folder + "/quilmara/user.reg";
}

std::string MachineHiveFile() {
  const char* dir = std::getenv("QUILMARA_MACHINE_DIR");
  return std::string(dir && *dir ? dir : "/etc/quilmara") + "/machine.reg";
}

LONG ErrnoCode(int err) { return static_cast<LONG>(platform::Win32ErrorFromErrno(err)); }

bool MakeFolders(const std::string& folder) {
  if (folder.empty()) return true;
  struct stat st;
  if (::stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  size_t slash = folder.find_last_of('/');
  if (slash != std::string::npos && slash > 0 && !MakeFolders(folder.substr(0, slash))) return false;
  return ::mkdir(folder.c_str(), 0777) == 0 || errno == EEXIST;
}

class Hive {
 public:
  // `mode`: permissions of the hive file; the user's hive is for the user's eyes only.
  Hive(std::string file, mode_t mode) : m_file(std::move(file)), m_mode(mode) {}
  ~Hive() {
    if (m_fd >= 0) ::close(m_fd);
  }

  // The hive as on disk now (loaded again when the file was replaced since).
  LONG Current(Key** root) {
    if (!IsFresh()) {
      LONG rc = Load();
      if (rc != ERROR_SUCCESS) return rc;
    }
    *root = &m_root;
    return ERROR_SUCCESS;
  }

  // Loads the hive under the writers' lock, lets `change` work on it and writes it back when `change`
  // succeeded and set `changed`. A failure leaves the file as it was.
  LONG Modify(const std::function<LONG(Key& root, bool& changed)>& change) {
    size_t slash = m_file.find_last_of('/');
    std::string folder = slash == std::string::npos ? std::string() : m_file.substr(0, slash);
    if (!MakeFolders(folder)) return ErrnoCode(errno);
    int lock = ::open((m_file + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (lock < 0) return ErrnoCode(errno);
    while (::flock(lock, LOCK_EX) != 0 && errno == EINTR) {
    }
    LONG rc = Load();
    bool changed = false;
    if (rc == ERROR_SUCCESS) rc = change(m_root, changed);
    if (rc == ERROR_SUCCESS && changed) rc = Save(folder);
    // A change refused half-way, or not written, must not stay in memory as if it were on disk.
    if (rc != ERROR_SUCCESS && changed) m_loaded = false;
    ::close(lock);
    return rc;
  }

  FILETIME WriteTime() const {
    FILETIME ft{0, 0};
    if (m_fd < 0) return ft;
    ULONGLONG t = static_cast<ULONGLONG>(m_stat.st_mtim.tv_sec) * 10000000ULL +
                  static_cast<ULONGLONG>(m_stat.st_mtim.tv_nsec) / 100 + 116444736000000000ULL;
    ft.dwLowDateTime = static_cast<DWORD>(t);
    ft.dwHighDateTime = static_cast<DWORD>(t >> 32);
    return ft;
  }

 private:
  // The loaded file stays open, so its inode cannot be reused by a later replacement: a different inode
  // (or size or time, for a file edited in place) at the path means the hive changed.
  bool IsFresh() const {
    if (!m_loaded) return false;
    struct stat st;
    if (::stat(m_file.c_str(), &st) != 0) return m_fd < 0;
    return m_fd >= 0 && st.st_dev == m_stat.st_dev && st.st_ino == m_stat.st_ino && st.st_size == m_stat.st_size &&
           st.st_mtim.tv_sec == m_stat.st_mtim.tv_sec && st.st_mtim.tv_nsec == m_stat.st_mtim.tv_nsec;
  }

  LONG Load() {
    int fd = ::open(m_file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      if (errno != ENOENT) return ErrnoCode(errno);
      Replace(-1);
      m_root.values.clear();
      m_root.subkeys.clear();
      m_loaded = true;
      return ERROR_SUCCESS;
    }
    std::string text;
    char buffer[65536];
    for (;;) {
      ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        int err = errno;
        ::close(fd);
        return ErrnoCode(err);
      }
      if (n == 0) break;
      text.append(buffer, static_cast<size_t>(n));
    }
    Replace(fd);
    ParseHive(text, m_root);
    m_loaded = true;
    return ERROR_SUCCESS;
  }

  LONG Save(const std::string& folder) {
    std::string text = FormatHive(m_root);
    std::string temp = m_file + ".XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0) return ErrnoCode(errno);
    size_t done = 0;
    int err = 0;
    while (done < text.size()) {
      ssize_t n = ::write(fd, text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        err = errno;
        break;
      }
      done += static_cast<size_t>(n);
    }
    if (!err && (::fchmod(fd, m_mode) != 0 || ::fsync(fd) != 0)) err = errno;
    if (!err && ::rename(temp.c_str(), m_file.c_str()) != 0) err = errno;
    if (err) {
      ::close(fd);
      ::unlink(temp.c_str());
      return ErrnoCode(err);
    }
    int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
      ::fsync(dir);
      ::close(dir);
    }
    Replace(fd);
    return ERROR_SUCCESS;
  }

  void Replace(int fd) {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = fd;
    if (fd >= 0) ::fstat(fd, &m_stat);
  }

  std::string m_file;
  mode_t m_mode;
  Key m_root;
  bool m_loaded = false;
  int m_fd = -1;  // the file the hive was loaded from or last written to
  struct stat m_stat {};
};

// ---- Handles ----

struct OpenKey {
  Hive* hive;
  std::string path;  // below the hive's root, components as stored
  REGSAM access;
  bool predefined;
};

std::mutex g_mutex;
std::map<std::string, std::unique_ptr<Hive>> g_hives;  // by file; never removed, open keys point in
std::set<OpenKey*> g_open;

Hive* HiveFor(const std::string& file, mode_t mode) {
  auto& hive = g_hives[file];
  if (!hive) hive = std::make_unique<Hive>(file, mode);
  return hive.get();
}

bool Resolve(HKEY hKey, OpenKey* out) {
  if (hKey == HKEY_LOCAL_MACHINE || hKey == HKEY_CLASSES_ROOT) {
    *out = {HiveFor(MachineHiveFile(), 0644), hKey == HKEY_CLASSES_ROOT ? "Software\\Classes" : "", KEY_ALL_ACCESS, true};
    return true;
  }
  if (hKey == HKEY_CURRENT_USER) {
    *out = {HiveFor(UserHiveFile(), 0600), "", KEY_ALL_ACCESS, true};
    return true;
  }
  OpenKey* key = reinterpret_cast<OpenKey*>(hKey);
  if (!hKey || !g_open.count(key)) return false;
  *out = *key;
  return true;
}

// The key a handle stands for, for reading. A predefined key that does not exist yet (Software\Classes in
// a new hive) reads as empty.
LONG KeyForRead(const OpenKey& handle, Key** key) {
  static Key empty;
  Key* root;
  LONG rc = handle.hive->Current(&root);
  if (rc != ERROR_SUCCESS) return rc;
  *key = FindPath(*root, handle.path);
  if (*key) return ERROR_SUCCESS;
  if (!handle.predefined) return ERROR_KEY_DELETED;
  empty.values.clear();
  empty.subkeys.clear();
  *key = &empty;
  return ERROR_SUCCESS;
}

// The same within Hive::Modify; a predefined key is created when missing.
Key* KeyForChange(Key& root, const OpenKey& handle, bool& changed) {
  return handle.predefined ? CreatePath(root, handle.path, &changed) : FindPath(root, handle.path);
}

// Copies a name with its terminator into a buffer of *size characters; false when it does not fit.
bool CopyName(const std::string& name, LPSTR buffer, LPDWORD size) {
  if (name.size() + 1 > *size) return false;
  std::memcpy(buffer, name.c_str(), name.size() + 1);
  *size = static_cast<DWORD>(name.size());
  return true;
}

// Gives a value's type and data as RegQueryValueEx does.
LONG GiveData(const Value& value, LPDWORD type, LPBYTE data, LPDWORD dataSize) {
  if (data && !dataSize) return ERROR_INVALID_PARAMETER;
  if (type) *type = value.type;
  if (!dataSize) return ERROR_SUCCESS;
  DWORD needed = static_cast<DWORD>(value.data.size());
  if (data && *dataSize < needed) {
    *dataSize = needed;
    return ERROR_MORE_DATA;
  }
  if (data) std::memcpy(data, value.data.data(), needed);
  *dataSize = needed;
  return ERROR_SUCCESS;
}

std::string Join(const std::string& path, const std::string& name) { return path.empty() ? name : path + '\\' + name; }

}  // namespace

namespace platform {

std::string NormalizeRegistryHive(std::string_view text) {
  Key root;
  ParseHive(text, root);
  return FormatHive(root);
}

}  // namespace platform

LONG RegOpenKeyEx(HKEY hKey, LPCSTR subKey, DWORD, REGSAM access, PHKEY result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  std::lock_guard<std::mutex> lock(g_mutex);
  OpenKey handle;
  if (!Resolve(hKey, &handle)) return ERROR_INVALID_HANDLE;
  Key* key;
  LONG rc = KeyForRead(handle, &key);
  if (rc != ERROR_SUCCESS) return rc;
  std::string path = handle.path;
  std::vector<std::string_view> parts = SplitPath(subKey ? subKey : "");
  for (std::string_view part : parts) {
    key = key->Sub(part);
    if (!key) return ERROR_FILE_NOT_FOUND;
    path = Join(path, key->name);
  }
  // A new handle to a predefined key itself behaves as that key (it cannot be deleted, for one).
  OpenKey* opened = new OpenKey{handle.hive, path, access, handle.predefined && parts.empty()};
  g_open.insert(opened);
  *result = reinterpret_cast<HKEY>(opened);
  return ERROR_SUCCESS;
}

LONG RegCreateKeyEx(HKEY hKey, LPCSTR subKey, DWORD, LPSTR, DWORD, REGSAM access, LPSECURITY_ATTRIBUTES,
                    PHKEY result, LPDWORD disposition) {
  if (!result) return ERROR_INVALID_PARAMETER;
  if (subKey && subKey[0] == '\\') return ERROR_BAD_PATHNAME;
  std::lock_guard<std::mutex> lock(g_mutex);
  OpenKey handle;
  if (!Resolve(hKey, &handle)) return ERROR_INVALID_HANDLE;
  std::string path;
  bool created = false;
  LONG rc = handle.hive->Modify([&](Key& root, bool& changed) -> LONG {
    Key* key = KeyForChange(root, handle, changed);
    if (!key) return ERROR_KEY_DELETED;
    path = handle.path;
    for (std::string_view part : SplitPath(subKey ? subKey : "")) {
      Key* sub = key->Sub(part);
      if (!sub) {
        if (!(handle.access & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
        sub = key->AddSub(part);
        created = changed = true;
      }
      key = sub;
      path = Join(path, key->name);
    }
    return ERROR_SUCCESS;
  });
  if (rc != ERROR_SUCCESS) return rc;
  bool self = SplitPath(subKey ? subKey : "").empty();
  OpenKey* opened = new OpenKey{handle.hive, path, access, handle.predefined && self};
  g_open.insert(opened);
  *result = reinterpret_cast<HKEY>(opened);
  if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY hKey) {
  if (hKey == HKEY_LOCAL_MACHINE || hKey == HKEY_CURRENT_USER || hKey == HKEY_CLASSES_ROOT) return ERROR_SUCCESS;
  std::lock_guard<std::mutex> lock(g_mutex);
  OpenKey* key = reinterpret_cast<OpenKey*>(hKey);
  if (!g_open.erase(key)) return ERROR_INVALID_HANDLE;
  delete key;
  return ERROR_SUCCESS;
}

LONG RegQueryValueEx(HKEY hKey, LPCSTR valueName, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD dataSize) {
  std::lock_guard<std::mutex> lock(g_mutex);
  OpenKey handle;
  if (!Resolve(hKey, &handle)) return ERROR_INVALID_HANDLE;
  if (!(handle.access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  Key* key;
  LONG rc = KeyForRead(handle, &key);
  if (rc != ERROR_SUCCESS) return rc;
  const Value* value = key->FindValue(valueName ? valueName : "");
  if (!value) return ERROR_FILE_NOT_FOUND;
  return GiveData(*value, type, data, dataSize);
}

LONG RegSetValueEx(HKEY hKey, LPCSTR valueName, DWORD, DWORD type, const BYTE* data, DWORD size) {
  if (!data && size) return ERROR_INVALID_PARAMETER;
  std::lock_guard<std::mutex> lock(g_mutex);
  OpenKey handle;
  if (!Resolve(hKey, &handle)) return ERROR_INVALID_HANDLE;
  if (!(handle.access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
  std::string name = valueName ? valueName : "";
  std::string bytes(reinterpret_cast<const char*>(data), data ? size : 0);
  return handle.hive->Modify([&](Key& root, bool& changed) -> LONG {
    Key* key = KeyForChange(root, handle, changed);
    if (!key) return ERROR_KEY_DELETED;
    if (Value* value = key->FindValue(name)) {
      if (value->type == type && value->data == bytes) return ERROR_SUCCESS;
      value->type = type;
      value->data = bytes;
    } else {
      key->values.push_back(Value{name, type, bytes});
    }
    changed = true;
    return ERROR_SUCCESS;
  });
}

LONG RegDeleteValue(HKEY hKey, LPCSTR valueName) {
  std::lock_guard<std::mutex> lock(g_mutex);
  OpenKey handle;
  if (!Resolve(hKey, &handle)) return ERROR_INVALID_HANDLE;
  if (!(handle.access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
  std::string name = valueName ? valueName : "";
  return handle.hive->Modify([&](Key& root, bool& changed) -> LONG {
    Key* key = FindPath(root, handle.path);
    if (!key) return handle.predefined ? ERROR_FILE_NOT_FOUND : ERROR_KEY_DELETED;
    for (auto it = key->values.begin(); it != key->values.end(); ++it) {
      if (SameName(it->name, name)) {
        key->values.erase(it);
        changed = true;
        return ERROR_SUCCESS;
      }
    }
    return ERROR_FILE_NOT_FOUND;
  });
}

LONG RegDeleteKey(HKEY hKey, LPCSTR subKey) {
  if (!subKey) return ERROR_INVALID_PARAMETER;
  std::lock_guard<std::mutex> lock(g_mutex);
  OpenKey handle;
  if (!Resolve(hKey, &handle)) return ERROR_INVALID_HANDLE;
  std::vector<std::string_view> parts = SplitPath(subKey);
  if (parts.empty() && handle.predefined) return ERROR_ACCESS_DENIED;
  std::string target = handle.path;
  for (std::string_view part : parts) target = Join(target, std::string(part));
  return handle.hive->Modify([&](Key& root, bool& changed) -> LONG {
    if (!FindPath(root, handle.path)) return handle.predefined ? ERROR_FILE_NOT_FOUND : ERROR_KEY_DELETED;
    std::vector<std::string_view> all = SplitPath(target);
    Key* parent = &root;
    for (size_t i = 0; i + 1 < all.size(); ++i) {
      parent = parent->Sub(all[i]);
      if (!parent) return ERROR_FILE_NOT_FOUND;
    }
    for (auto it = parent->subkeys.begin(); it != parent->subkeys.end(); ++it) {
      if (!SameName((*it)->name, all.back())) continue;
      if (!(*it)->subkeys.empty()) return ERROR_ACCESS_DENIED;
      parent->subkeys.erase(it);
      changed = true;
      return ERROR_SUCCESS;
    }
    return ERROR_FILE_NOT_FOUND;
  });
}

LONG RegEnumKeyEx(HKEY hKey, DWORD index, LPSTR name, LPDWORD nameSize, LPDWORD, LPSTR keyClass, LPDWORD classSize,
                  LPFILETIME lastWriteTime) {
  if (!name || !nameSize) return ERROR_INVALID_PARAMETER;
  std::lock_guard<std::mutex> lock(g_mutex);
  OpenKey handle;
  if (!Resolve(hKey, &handle)) return ERROR_INVALID_HANDLE;
  if (!(handle.access & KEY_ENUMERATE_SUB_KEYS)) return ERROR_ACCESS_DENIED;
  Key* key;
  LONG rc = KeyForRead(handle, &key);
  if (rc != ERROR_SUCCESS) return rc;
  if (index >= key->subkeys.size()) return ERROR_NO_MORE_ITEMS;
  if (!CopyName(key->subkeys[index]->name, name, nameSize)) return ERROR_MORE_DATA;
  if (keyClass && classSize && *classSize) keyClass[0] = 0;
  if (classSize) *classSize = 0;
  if (lastWriteTime) *lastWriteTime = handle.hive->WriteTime();
  return ERROR_SUCCESS;
}

LONG RegEnumValue(HKEY hKey, DWORD index, LPSTR valueName, LPDWORD valueNameSize, LPDWORD, LPDWORD type,
                  LPBYTE data, LPDWORD dataSize) {
  if (!valueName || !valueNameSize) return ERROR_INVALID_PARAMETER;
  std::lock_guard<std::mutex> lock(g_mutex);
  OpenKey handle;
  if (!Resolve(hKey, &handle)) return ERROR_INVALID_HANDLE;
  if (!(handle.access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  Key* key;
  LONG rc = KeyForRead(handle, &key);
  if (rc != ERROR_SUCCESS) return rc;
  if (index >= key->values.size()) return ERROR_NO_MORE_ITEMS;
  const Value& value = key->values[index];
  if (!CopyName(value.name, valueName, valueNameSize)) return ERROR_MORE_DATA;
  return GiveData(value, type, data, dataSize);
}

LONG RegQueryInfoKey(HKEY hKey, LPSTR keyClass, LPDWORD classSize, LPDWORD, LPDWORD subKeys, LPDWORD maxSubKeyLength,
                     LPDWORD maxClassLength, LPDWORD values, LPDWORD maxValueNameLength, LPDWORD maxValueLength,
                     LPDWORD securityDescriptorSize, LPFILETIME lastWriteTime) {
  std::lock_guard<std::mutex> lock(g_mutex);
  OpenKey handle;
  if (!Resolve(hKey, &handle)) return ERROR_INVALID_HANDLE;
  if (!(handle.access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  Key* key;
  LONG rc = KeyForRead(handle, &key);
  if (rc != ERROR_SUCCESS) return rc;
  if (keyClass && classSize && *classSize) keyClass[0] = 0;
  if (classSize) *classSize = 0;
  DWORD maxSub = 0, maxName = 0, maxData = 0;
  for (const auto& sub : key->subkeys) maxSub = std::max(maxSub, static_cast<DWORD>(sub->name.size()));
  for (const Value& v : key->values) {
    maxName = std::max(maxName, static_cast<DWORD>(v.name.size()));
    maxData = std::max(maxData, static_cast<DWORD>(v.data.size()));
  }
  if (subKeys) *subKeys = static_cast<DWORD>(key->subkeys.size());
  if (maxSubKeyLength) *maxSubKeyLength = maxSub;
  if (maxClassLength) *maxClassLength = 0;
  if (values) *values = static_cast<DWORD>(key->values.size());
  if (maxValueNameLength) *maxValueNameLength = maxName;
  if (maxValueLength) *maxValueLength = maxData;
  if (securityDescriptorSize) *securityDescriptorSize = 0;
  if (lastWriteTime) *lastWriteTime = handle.hive->WriteTime();
  return ERROR_SUCCESS;
}
