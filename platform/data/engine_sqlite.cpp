// The SQLite engine: the embedded catalogue file. The session runs in WAL mode so that readers on other
// connections are not blocked by a writer; a writer waits for another writer up to the command time-out.
// Application locks are open-file-description locks on one byte each of a lock file beside the catalogue
// ("<file>.locks"): they belong to this session's descriptor, conflict between sessions of one process as
// between processes, and the kernel drops them when the holder closes or dies.
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <list>
#include <unordered_map>
#include <vector>

#include "platform/base/encoding.h"
#include "platform/base/systime.h"
#include "platform/data/engine.h"

namespace Ado::detail {
namespace {

using Clock = std::chrono::steady_clock;

CString FromSqliteUtf8(const char* text) { return CString(platform::Utf8ToCp1252(text ? text : "")); }
std::string ToSqliteUtf8(const CString& text) { return platform::Cp1252ToUtf8(text.str()); }

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The column type from a declared type, by the names the catalogue's schema uses.
void TypeFromDecl(const char* decl, ColumnMeta& meta) {
  std::string d = Upper(decl ? decl : "");
  LONG size = 0;
  size_t paren = d.find('(');
  if (paren != std::string::npos) {
    size = static_cast<LONG>(std::atol(d.c_str() + paren + 1));
    d = d.substr(0, paren);
  }
  while (!d.empty() && d.back() == ' ') d.pop_back();
  struct Map { const char* name; int type; LONG width; };
  static const Map kMap[] = {
      {"INTEGER", adInteger, 4}, {"INT", adInteger, 4}, {"SMALLINT", adSmallInt, 2},
      {"TINYINT", adUnsignedTinyInt, 1}, {"BIGINT", adBigInt, 8}, {"BIT", adBoolean, 2},
      {"BOOLEAN", adBoolean, 2}, {"REAL", adSingle, 4}, {"FLOAT", adDouble, 8},
      {"DOUBLE", adDouble, 8}, {"DOUBLE PRECISION", adDouble, 8}, {"MONEY", adCurrency, 8},
      {"DECIMAL", adNumeric, 19}, {"NUMERIC", adNumeric, 19}, {"DATETIME", adDBTimeStamp, 16},
      {"TIMESTAMP", adDBTimeStamp, 16}, {"DATE", adDBTimeStamp, 16}, {"UNIQUEIDENTIFIER", adGUID, 16},
      {"VARCHAR", adVarWChar, 0}, {"NVARCHAR", adVarWChar, 0}, {"CHAR", adVarWChar, 0},
      {"NCHAR", adVarWChar, 0}, {"TEXT", adLongVarWChar, 0}, {"NTEXT", adLongVarWChar, 0},
      {"BLOB", adLongVarBinary, 0}, {"IMAGE", adLongVarBinary, 0}, {"VARBINARY", adLongVarBinary, 0},
      {"BINARY", adBinary, 0},
  };
  meta.type = adVarWChar;
  meta.definedSize = size;
  meta.fixedLength = d == "CHAR" || d == "NCHAR";
  for (const Map& m : kMap) {
    if (d == m.name) {
      meta.type = m.type;
      if (m.width) meta.definedSize = m.width;
      if (meta.type == adVarWChar && size == 0) meta.definedSize = 0;
      return;
    }
  }
}

// For expressions without a declared type, the type of the first value decides.
int TypeFromValue(int sqliteType) {
  switch (sqliteType) {
    case SQLITE_INTEGER: return adInteger;
    case SQLITE_FLOAT: return adDouble;
    case SQLITE_BLOB: return adLongVarBinary;
    default: return adVarWChar;
  }
}

// A new catalogue file holds patients' data: it is made readable by its owner and, when its folder belongs to
// one of the suite's groups ("quilmara-..."), by that group; never by others. SQLite gives its journal files
// the mode of the file they belong to. An existing file is left as it is.
void CreateCatalogueFile(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  struct stat folderInfo {};
  bool shared = false;
  if (stat(folder.c_str(), &folderInfo) == 0) {
    group entry{}, *found = nullptr;
    std::vector<char> buffer(16384);
    if (getgrgid_r(folderInfo.st_gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr)
      shared = std::string(found->gr_name).rfind("quilmara-", 0) == 0;
  }
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return;  // it exists (or cannot be made: the open below says why)
  if (shared && fchown(fd, static_cast<uid_t>(-1), folderInfo.st_gid) == 0) fchmod(fd, 0660);
  close(fd);
}

class SqliteEngine : public Engine {
 public:
  explicit SqliteEngine(ConnectParams& params) : m_path(params.path) {
    params.password.clear();
    CreateCatalogueFile(m_path);
    int rc = sqlite3_open_v2(m_path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    if (rc != SQLITE_OK) {
      CString why = FromSqliteUtf8(m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc));
      sqlite3_close(m_db);
      m_db = nullptr;
      ThrowError(kEFail, "Cannot open the catalogue file: " + why, Source());
    }
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_progress_handler(m_db, 1000, &SqliteEngine::Progress, this);
    SetCommandTimeout(params.connectTimeout > 0 ? params.connectTimeout : 30);
    // A file that is no catalogue fails here; the destructor does not run for a constructor that throws.
    try {
      Run("PRAGMA journal_mode=WAL", {});
    } catch (...) {
      DropCache();
      sqlite3_close_v2(m_db);
      m_db = nullptr;
      throw;
    }
  }

  ~SqliteEngine() override {
    if (m_lockFd >= 0) close(m_lockFd);
    DropCache();
    sqlite3_close_v2(m_db);
  }

  Dialect GetDialect() const override { return Dialect::SQLite; }
  const char* Source() const override { return "SQLite"; }
  bool IsBroken() const override { return m_broken; }

  void SetCommandTimeout(int seconds) override {
    m_timeoutSeconds = seconds;
    // Waiting for another writer counts against the same time-out.
    sqlite3_busy_timeout(m_db, seconds > 0 ? seconds * 1000 : 0);
  }

  ResultData Run(const CString& sql, const std::vector<Value>& params) override {
    m_timedOut = false;
    m_deadline = m_timeoutSeconds > 0 ? Clock::now() + std::chrono::seconds(m_timeoutSeconds) : Clock::time_point::max();
    size_t nextParam = 0;
    ResultData result;
    if (Prepared* cached = Lookup(sql.str())) {
      result = Execute(*cached, params, nextParam);
    } else {
      std::string text = ToSqliteUtf8(sql);
      const char* tail = text.c_str();
      while (*tail) {
        sqlite3_stmt* stmt = nullptr;
        const char* rest = nullptr;
        int rc = sqlite3_prepare_v3(m_db, tail, -1, SQLITE_PREPARE_PERSISTENT, &stmt, &rest);
        if (rc != SQLITE_OK) Fail(rc);
        bool whole = tail == text.c_str() && IsBlank(rest);
        tail = rest;
        if (!stmt) continue;  // blanks or a comment
        if (whole) {
          // A text of one statement is kept prepared for the next time it comes.
          result = Execute(Keep(sql.str(), stmt), params, nextParam);
        } else {
          Prepared once(stmt);
          Finalizer guard{stmt};
          result = Execute(once, params, nextParam);
        }
      }
    }
    if (nextParam != params.size()) ThrowError(kInvalidArgument, "More parameter values than placeholders", Source());
    return result;
  }

  std::vector<CString> Tables() override {
    std::vector<CString> names;
    for (auto& row : Run("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%' ORDER BY name",
                         {}).rows)
      names.push_back(row[0].AsText());
    return names;
  }

  std::vector<ColumnMeta> Columns(const CString& table) override {
    std::vector<ColumnMeta> columns;
    auto rows = Run("SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?) ORDER BY cid",
                    {Value(table)}).rows;
    int keyCount = 0;
    for (auto& row : rows) keyCount += row[4].AsInt() > 0;
    for (auto& row : rows) {
      ColumnMeta meta;
      meta.name = row[0].AsText();
      TypeFromDecl(row[1].AsText(), meta);
      meta.nullable = row[2].AsInt() == 0;
      meta.defaultValue = row[3].AsText();
      meta.primaryKey = row[4].AsInt() > 0;
      // An INTEGER PRIMARY KEY alone is the row id, which SQLite numbers itself.
      meta.autoIncrement = meta.primaryKey && keyCount == 1 && Upper(row[1].AsText().str()) == "INTEGER";
      if (meta.primaryKey) meta.nullable = false;
      columns.push_back(meta);
    }
    return columns;
  }

  std::vector<IndexMeta> Indexes(const CString& table) override {
    std::vector<IndexMeta> indexes;
    for (auto& row : Run("SELECT name, \"unique\", origin FROM pragma_index_list(?) ORDER BY name", {Value(table)}).rows) {
      IndexMeta index;
      index.name = row[0].AsText();
      index.unique = row[1].AsInt() != 0;
      index.primaryKey = row[2].AsText() == "pk";
      for (auto& col : Run("SELECT name FROM pragma_index_info(?) ORDER BY seqno", {Value(index.name)}).rows)
        index.columns.push_back(col[0].AsText());
      indexes.push_back(index);
    }
    bool hasPrimary = false;
    for (auto& index : indexes) hasPrimary |= index.primaryKey;
    if (!hasPrimary) {
      // A row-id key has no index of its own in SQLite; report it as the primary key index.
      IndexMeta key;
      key.name = "PrimaryKey";
      key.unique = key.primaryKey = true;
      for (auto& col : Columns(table))
        if (col.primaryKey) key.columns.push_back(col.name);
      if (!key.columns.empty()) indexes.insert(indexes.begin(), key);
    }
    return indexes;
  }

  int GetAppLock(const CString& resource, bool shared, int timeoutMs) override {
    uint64_t key = HashResource(resource);
    auto it = m_locks.find(key);
    if (it != m_locks.end()) {
      ++it->second;
      return 0;
    }
    OpenLockFile();
    struct flock fl{};
    fl.l_type = shared ? F_RDLCK : F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(key & 0x3FFFFFFFFFFFFFFFull);
    fl.l_len = 1;
    // The kernel offers no timed wait for these locks; poll at a short interval until the time-out, on the
    // process's clock (a test's clock lets the time-out pass without waiting for it).
    platform::Clock& clock = platform::CurrentClock();
    const ULONGLONG deadline = clock.MonotonicNanoseconds() + static_cast<ULONGLONG>(timeoutMs > 0 ? timeoutMs : 0) * 1'000'000ULL;
    bool waited = false;
    while (fcntl(m_lockFd, F_OFD_SETLK, &fl) != 0) {
      if (errno != EAGAIN && errno != EACCES && errno != EINTR)
        ThrowError(kEFail, "Cannot lock the catalogue's lock file", Source());
      if (timeoutMs >= 0 && clock.MonotonicNanoseconds() >= deadline) return -1;
      waited = true;
      clock.SleepMilliseconds(5);
    }
    m_locks[key] = 1;
    return waited ? 1 : 0;
  }

  int ReleaseAppLock(const CString& resource) override {
    uint64_t key = HashResource(resource);
    auto it = m_locks.find(key);
    if (it == m_locks.end()) return -999;
    if (--it->second > 0) return 0;
    m_locks.erase(it);
    struct flock fl{};
    fl.l_type = F_UNLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(key & 0x3FFFFFFFFFFFFFFFull);
    fl.l_len = 1;
    fcntl(m_lockFd, F_OFD_SETLK, &fl);
    return 0;
  }

 private:
  // A prepared statement and what is known of its result columns. The column metadata is read at the
  // first execution and again only after SQLite prepared the statement anew (the schema changed, also
  // through another connection).
  struct Prepared {
    explicit Prepared(sqlite3_stmt* statement) : stmt(statement) {}
    sqlite3_stmt* stmt;
    std::vector<ColumnMeta> columns;
    int preparedAs = -1;   // SQLite's re-preparation count when the columns were read; -1: not read yet
    bool write = false;    // INSERT, UPDATE, DELETE or REPLACE
    bool schema = false;   // CREATE, DROP or ALTER
    std::list<std::string>::iterator age;  // place in m_byAge (cached statements only)
  };
  struct Finalizer {
    sqlite3_stmt* stmt;
    ~Finalizer() { sqlite3_finalize(stmt); }
  };
  // Leaves a statement ready for its next execution, also when this one failed: a statement stopped
  // between rows would keep its read transaction open.
  struct Resetter {
    sqlite3_stmt* stmt;
    ~Resetter() {
      sqlite3_reset(stmt);
      sqlite3_clear_bindings(stmt);
    }
  };

  // Statements kept prepared, by their text (the engine's dialect, Windows-1252 as given), at most this
  // many; the one used longest ago goes first.
  static constexpr size_t kCacheSize = 64;

  static bool IsBlank(const char* text) {
    while (*text == ' ' || *text == '\t' || *text == '\r' || *text == '\n' || *text == ';') ++text;
    return *text == '\0';
  }

  Prepared* Lookup(const std::string& text) {
    auto it = m_cache.find(text);
    if (it == m_cache.end()) return nullptr;
    m_byAge.splice(m_byAge.begin(), m_byAge, it->second.age);
    return &it->second;
  }

  Prepared& Keep(const std::string& text, sqlite3_stmt* stmt) {
    Finalizer guard{stmt};
    if (m_cache.size() >= kCacheSize) {
      auto oldest = m_cache.find(m_byAge.back());
      sqlite3_finalize(oldest->second.stmt);
      m_cache.erase(oldest);
      m_byAge.pop_back();
    }
    m_byAge.push_front(text);
    Prepared& kept = m_cache.emplace(text, Prepared(stmt)).first->second;
    kept.age = m_byAge.begin();
    guard.stmt = nullptr;
    return kept;
  }

  void DropCache() {
    for (auto& [text, prepared] : m_cache) sqlite3_finalize(prepared.stmt);
    m_cache.clear();
    m_byAge.clear();
  }

  void ReadColumns(Prepared& p) {
    sqlite3_stmt* stmt = p.stmt;
    int columns = sqlite3_column_count(stmt);
    p.columns.assign(static_cast<size_t>(columns), ColumnMeta{});
    for (int c = 0; c < columns; ++c) {
      ColumnMeta& meta = p.columns[static_cast<size_t>(c)];
      meta.name = FromSqliteUtf8(sqlite3_column_name(stmt, c));
      const char* decl = sqlite3_column_decltype(stmt, c);
      if (decl) TypeFromDecl(decl, meta);
      else meta.type = -1;
      const char* table = sqlite3_column_table_name(stmt, c);
      const char* origin = sqlite3_column_origin_name(stmt, c);
      if (table && origin) {
        int notNull = 0, primaryKey = 0, autoInc = 0;
        if (sqlite3_table_column_metadata(m_db, sqlite3_column_database_name(stmt, c), table, origin, nullptr,
                                          nullptr, &notNull, &primaryKey, &autoInc) == SQLITE_OK) {
          meta.nullable = !notNull;
          meta.primaryKey = primaryKey;
          meta.autoIncrement = autoInc || (primaryKey && meta.type == adInteger);
        }
      }
    }
    p.write = !sqlite3_stmt_readonly(stmt) && IsWrite(stmt);
    p.schema = IsSchemaChange(stmt);
    p.preparedAs = sqlite3_stmt_status(stmt, SQLITE_STMTSTATUS_REPREPARE, 0);
  }

  // Binds the parameters from params[nextParam] on, runs the statement and collects its rows.
  ResultData Execute(Prepared& p, const std::vector<Value>& params, size_t& nextParam) {
    sqlite3_stmt* stmt = p.stmt;
    bool schema = false;
    ResultData result;
    {
      Resetter reset{stmt};
      int count = sqlite3_bind_parameter_count(stmt);
      for (int i = 1; i <= count; ++i) {
        if (nextParam >= params.size()) ThrowError(kInvalidArgument, "Fewer parameter values than placeholders", Source());
        Bind(stmt, i, params[nextParam++]);
      }
      int rc = sqlite3_step(stmt);
      if (rc != SQLITE_ROW && rc != SQLITE_DONE) Fail(rc);
      // The first step prepares the statement anew when the schema changed since it was prepared.
      if (p.preparedAs != sqlite3_stmt_status(stmt, SQLITE_STMTSTATUS_REPREPARE, 0)) ReadColumns(p);
      result.columns = p.columns;
      size_t columns = result.columns.size();
      for (; rc == SQLITE_ROW; rc = sqlite3_step(stmt)) {
        std::vector<Value> row(columns);
        for (size_t c = 0; c < columns; ++c) {
          ColumnMeta& meta = result.columns[c];
          int kind = sqlite3_column_type(stmt, static_cast<int>(c));
          if (meta.type == -1 && kind != SQLITE_NULL) meta.type = TypeFromValue(kind);
          row[c] = Read(stmt, static_cast<int>(c), kind, meta.type);
        }
        result.rows.push_back(std::move(row));
      }
      if (rc != SQLITE_DONE) Fail(rc);
      for (ColumnMeta& meta : result.columns)
        if (meta.type == -1) meta.type = adVarWChar;
      if (p.write) result.affected = sqlite3_changes64(m_db);
      schema = p.schema;
    }
    // Statements prepared against the former schema are not kept: SQLite would prepare them anew, and
    // those on a dropped table would only hold memory.
    if (schema) DropCache();
    return result;
  }

  static int Progress(void* self) {
    auto* engine = static_cast<SqliteEngine*>(self);
    if (Clock::now() > engine->m_deadline) {
      engine->m_timedOut = true;
      return 1;
    }
    return 0;
  }

  // The statement's first word, in upper case.
  static std::string FirstWord(sqlite3_stmt* stmt) {
    std::string head = Upper(std::string(sqlite3_sql(stmt)).substr(0, 16));
    size_t start = head.find_first_not_of(" \t\r\n");
    return start == std::string::npos ? "" : head.substr(start);
  }
  static bool IsWrite(sqlite3_stmt* stmt) {
    std::string head = FirstWord(stmt);
    return head.rfind("INSERT", 0) == 0 || head.rfind("UPDATE", 0) == 0 || head.rfind("DELETE", 0) == 0 ||
           head.rfind("REPLACE", 0) == 0;
  }
  static bool IsSchemaChange(sqlite3_stmt* stmt) {
    std::string head = FirstWord(stmt);
    return head.rfind("CREATE", 0) == 0 || head.rfind("DROP", 0) == 0 || head.rfind("ALTER", 0) == 0;
  }

  void OpenLockFile() {
    if (m_lockFd >= 0) return;
    if (m_path.empty() || m_path == ":memory:")
      ThrowError(kEFail, "An in-memory catalogue has no lock file", Source());
    std::string lockPath = m_path + ".locks";
    // Whoever may write the catalogue may lock its rows: the lock file takes the catalogue's permissions.
    struct stat st{};
    mode_t mode = stat(m_path.c_str(), &st) == 0 ? (st.st_mode & 0666) : 0600;
    m_lockFd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, mode);
    if (m_lockFd < 0) ThrowError(kEFail, "Cannot open the catalogue's lock file", Source());
  }

  void Bind(sqlite3_stmt* stmt, int index, const Value& value) {
    int rc = SQLITE_OK;
    switch (value.GetKind()) {
      case Value::Empty:
      case Value::Null: rc = sqlite3_bind_null(stmt, index); break;
      case Value::Bool:
      case Value::Int: rc = sqlite3_bind_int64(stmt, index, value.AsInt()); break;
      case Value::Double: rc = sqlite3_bind_double(stmt, index, value.AsDouble()); break;
      case Value::Text: {
        std::string utf8 = ToSqliteUtf8(value.AsText());
        rc = sqlite3_bind_text64(stmt, index, utf8.data(), utf8.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        break;
      }
      case Value::Binary:
        rc = sqlite3_bind_blob64(stmt, index, value.AsBytes().data(), value.AsBytes().size(), SQLITE_TRANSIENT);
        break;
    }
    if (rc != SQLITE_OK) Fail(rc);
  }

  static Value Read(sqlite3_stmt* stmt, int c, int kind, int type) {
    switch (kind) {
      case SQLITE_NULL: return Value::MakeNull();
      case SQLITE_INTEGER:
        if (type == adBoolean) return Value(sqlite3_column_int64(stmt, c) != 0);
        if (type == adDouble || type == adSingle || type == adNumeric || type == adCurrency)
          return Value(static_cast<double>(sqlite3_column_int64(stmt, c)));
        return Value(static_cast<int64_t>(sqlite3_column_int64(stmt, c)));
      case SQLITE_FLOAT: return Value(sqlite3_column_double(stmt, c));
      case SQLITE_BLOB: {
        const BYTE* p = static_cast<const BYTE*>(sqlite3_column_blob(stmt, c));
        return Value(std::vector<BYTE>(p, p + sqlite3_column_bytes(stmt, c)));
      }
      default: return Value(FromSqliteUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c))));
    }
  }

  [[noreturn]] void Fail(int rc) {
    CString message = FromSqliteUtf8(sqlite3_errmsg(m_db));
    int primary = rc & 0xFF;
    HRESULT code = kErrorsInCommand;
    if (m_timedOut || primary == SQLITE_INTERRUPT || primary == SQLITE_BUSY || primary == SQLITE_LOCKED) {
      m_timedOut = false;
      code = kTimeout;
    } else if (primary == SQLITE_CONSTRAINT) {
      code = kIntegrityViolation;
    } else if (primary == SQLITE_IOERR || primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB ||
               primary == SQLITE_CANTOPEN) {
      // The file went away or became unreadable: the embedded counterpart of a lost server.
      m_broken = true;
      code = kConnectionBroken;
    } else if (message.Find("no such table") >= 0) {
      code = kNoSuchTable;
    }
    Error error{code, message, Source(), "", rc};
    throw ComError(error);
  }

  std::string m_path;
  sqlite3* m_db = nullptr;
  int m_timeoutSeconds = 30;
  Clock::time_point m_deadline = Clock::time_point::max();
  bool m_timedOut = false;
  bool m_broken = false;
  int m_lockFd = -1;
  std::map<uint64_t, int> m_locks;  // resource key -> times taken by this session
  std::unordered_map<std::string, Prepared> m_cache;
  std::list<std::string> m_byAge;  // texts of m_cache, used last first
};

}  // namespace

std::unique_ptr<Engine> OpenSqlite(ConnectParams& params) { return std::make_unique<SqliteEngine>(params); }

uint64_t HashResource(const CString& resource) {
  uint64_t hash = 1469598103934665603ull;
  for (int i = 0; i < resource.GetLength(); ++i) {
    hash ^= static_cast<unsigned char>(resource[i]);
    hash *= 1099511628211ull;
  }
  return hash;
}

}  // namespace Ado::detail
