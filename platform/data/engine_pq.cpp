// The PostgreSQL engine: a catalogue on a server shared by the workstations. Statements run through the
// extended protocol with parameters, results come back as text (bytes as escaped bytea) and are converted to
// values here. Application locks are session-level advisory locks keyed by the 64-bit hash of the resource
// name; the server drops them when the session ends, also when the holder's process dies.
#include <libpq-fe.h>

#include <strings.h>

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <list>
#include <unordered_map>

#include "platform/base/encoding.h"
#include "platform/data/engine.h"

namespace Ado::detail {
namespace {

CString FromUtf8(const char* text) { return CString(platform::Utf8ToCp1252(text ? text : "")); }
std::string ToUtf8(const CString& text) { return platform::Cp1252ToUtf8(text.str()); }

// Column type by the server's type id.
void TypeFromOid(Oid oid, int typmod, ColumnMeta& meta) {
  meta.definedSize = 0;
  meta.fixedLength = oid == 1042;
  switch (oid) {
    case 16: meta.type = adBoolean; meta.definedSize = 2; break;
    case 20: meta.type = adBigInt; meta.definedSize = 8; break;
    case 21: meta.type = adSmallInt; meta.definedSize = 2; break;
    case 23: case 26: meta.type = adInteger; meta.definedSize = 4; break;
    case 700: meta.type = adSingle; meta.definedSize = 4; break;
    case 701: meta.type = adDouble; meta.definedSize = 8; break;
    case 790: meta.type = adCurrency; meta.definedSize = 8; break;
    case 1700: meta.type = adNumeric; meta.definedSize = 19; break;
    case 25: meta.type = adLongVarWChar; break;
    case 1043: case 1042:
      meta.type = adVarWChar;
      meta.definedSize = typmod > 4 ? typmod - 4 : 0;
      break;
    case 17: meta.type = adLongVarBinary; break;
    case 1082: case 1114: case 1184: meta.type = adDBTimeStamp; meta.definedSize = 16; break;
    case 2950: meta.type = adGUID; meta.definedSize = 16; break;
    default: meta.type = adVarWChar; break;
  }
}

Value ParseValue(const char* text, int length, int type) {
  switch (type) {
    case adBoolean: return Value(text[0] == 't');
    case adBigInt: case adSmallInt: case adInteger: {
      int64_t v = 0;
      std::from_chars(text, text + length, v);
      return Value(v);
    }
    case adSingle: case adDouble: case adCurrency: case adNumeric: {
      double v = 0;
      const char* p = text;
      if (*p == '$') ++p;
      std::from_chars(p, text + length, v);
      return Value(v);
    }
    case adLongVarBinary: {
      size_t size = 0;
      unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(text), &size);
      std::vector<BYTE> data(bytes, bytes + size);
      PQfreemem(bytes);
      return Value(std::move(data));
    }
    default: return Value(FromUtf8(text));
  }
}

class PqEngine : public Engine {
 public:
  explicit PqEngine(ConnectParams& params) {
    // 0 waits without limit, as libpq reads it.
    std::string timeout = std::to_string(params.connectTimeout > 0 ? params.connectTimeout : 0);
    // Every value text outlives the connect call, which reads them all at once.
    const std::string encoding = "UTF8";
    std::vector<const char*> keys, values;
    auto add = [&](const char* key, const std::string& value) {
      if (!value.empty()) {
        keys.push_back(key);
        values.push_back(value.c_str());
      }
    };
    add("host", params.host);
    add("port", params.port);
    add("dbname", params.database);
    add("user", params.user);
    add("password", params.password);
    add("connect_timeout", timeout);
    add("client_encoding", encoding);
    // SSL is used when the server offers it unless the data source asks for more (or for less).
    const std::string sslMode = params.sslMode.empty() ? std::string("prefer") : params.sslMode;
    add("sslmode", sslMode);
    add("sslrootcert", params.sslRootCert);
    keys.push_back(nullptr);
    values.push_back(nullptr);
    m_conn = PQconnectdbParams(keys.data(), values.data(), 0);
    // The password is needed for the log-in only.
    std::fill(params.password.begin(), params.password.end(), '\0');
    params.password.clear();
    if (!m_conn) ThrowError(kEFail, "Out of memory connecting to the catalogue server", Source());
    if (PQstatus(m_conn) != CONNECTION_OK) {
      CString message = FromUtf8(PQerrorMessage(m_conn));
      HRESULT code = kEFail;
      if (PQconnectionNeedsPassword(m_conn) ||
          (PQconnectionUsedPassword(m_conn) && message.Find("authentication") >= 0))
        code = kLoginRefused;
      else if (message.Find("timeout") >= 0)
        code = kTimeout;
      PQfinish(m_conn);
      m_conn = nullptr;
      ThrowError(code, message.Trim(), Source());
    }
    PQsetNoticeProcessor(m_conn, [](void*, const char*) {}, nullptr);
  }

  ~PqEngine() override { PQfinish(m_conn); }

  Dialect GetDialect() const override { return Dialect::PostgreSQL; }
  const char* Source() const override { return "PostgreSQL"; }
  bool IsBroken() const override { return m_broken; }

  void SetCommandTimeout(int seconds) override {
    Run("SELECT set_config('statement_timeout', $1, false)", {Value(CString(std::to_string(
                                                                 seconds > 0 ? seconds * 1000 : 0)))});
  }

  ResultData Run(const CString& sql, const std::vector<Value>& params) override {
    std::string text = ToUtf8(sql);
    std::vector<std::string> storage(params.size());
    std::vector<const char*> values(params.size());
    std::vector<int> lengths(params.size()), formats(params.size());
    std::vector<Oid> types(params.size());
    for (size_t i = 0; i < params.size(); ++i) {
      const Value& v = params[i];
      switch (v.GetKind()) {
        case Value::Empty: case Value::Null: values[i] = nullptr; break;
        case Value::Bool: storage[i] = v.AsInt() ? "1" : "0"; break;
        case Value::Binary:
          storage[i].assign(v.AsBytes().begin(), v.AsBytes().end());
          formats[i] = 1;
          types[i] = 17;
          break;
        case Value::Text: storage[i] = ToUtf8(v.AsText()); break;
        default: storage[i] = v.AsText().str(); break;
      }
      if (v.GetKind() != Value::Empty && v.GetKind() != Value::Null) {
        values[i] = storage[i].data();
        lengths[i] = static_cast<int>(storage[i].size());
      }
    }
    // Statements are prepared once per session under a name, for their text and the kinds of their
    // parameters (a byte parameter is declared bytea when prepared).
    std::string key = text;
    key += '\0';
    for (Oid type : types) key += type == 17 ? 'b' : '-';
    Prepared& prepared = Prepare(key, text, types);
    PGresult* res = PQexecPrepared(m_conn, prepared.name.c_str(), static_cast<int>(params.size()), values.data(),
                                   lengths.data(), formats.data(), 0);
    if (res && PQresultStatus(res) == PGRES_FATAL_ERROR && IsStalePlan(res)) {
      // Another session changed a table so that this statement's rows changed shape. Outside a
      // transaction it is prepared anew and run again; inside one, the transaction is already aborted and
      // the caller sees the failure (the statement is forgotten either way).
      bool idle = PQtransactionStatus(m_conn) == PQTRANS_IDLE;
      Forget(key);
      if (idle) {
        PQclear(res);
        Prepared& again = Prepare(key, text, types);
        res = PQexecPrepared(m_conn, again.name.c_str(), static_cast<int>(params.size()), values.data(),
                             lengths.data(), formats.data(), 0);
      }
    }
    Result guard{res};
    ExecStatusType status = res ? PQresultStatus(res) : PGRES_FATAL_ERROR;
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK && status != PGRES_EMPTY_QUERY) Fail(res);
    ResultData result;
    Prepared* current = Lookup(key);
    if (current && current->columnsRead) {
      result.columns = current->columns;
    } else {
      int columns = PQnfields(res);
      result.columns.resize(static_cast<size_t>(columns));
      for (int c = 0; c < columns; ++c) {
        result.columns[static_cast<size_t>(c)].name = FromUtf8(PQfname(res, c));
        TypeFromOid(PQftype(res, c), PQfmod(res, c), result.columns[static_cast<size_t>(c)]);
      }
      if (current) {
        current->columns = result.columns;
        current->columnsRead = true;
      }
    }
    int columns = static_cast<int>(result.columns.size());
    int rows = PQntuples(res);
    result.rows.reserve(static_cast<size_t>(rows));
    for (int r = 0; r < rows; ++r) {
      std::vector<Value> row(static_cast<size_t>(columns));
      for (int c = 0; c < columns; ++c) {
        if (PQgetisnull(res, r, c)) row[static_cast<size_t>(c)] = Value::MakeNull();
        else
          row[static_cast<size_t>(c)] =
              ParseValue(PQgetvalue(res, r, c), PQgetlength(res, r, c), result.columns[static_cast<size_t>(c)].type);
      }
      result.rows.push_back(std::move(row));
    }
    const char* tuples = PQcmdTuples(res);
    if (tuples && *tuples) result.affected = std::atoll(tuples);
    // Prepared statements are bound to the schema they were prepared against; after a change made here
    // they are all made anew (the server's names are released too).
    if (IsSchemaChange(text)) ForgetAll();
    return result;
  }

  std::vector<CString> Tables() override {
    std::vector<CString> names;
    for (auto& row : Run("SELECT table_name::text FROM information_schema.tables WHERE table_schema = current_schema() "
                         "AND table_type = 'BASE TABLE' ORDER BY 1", {}).rows)
      names.push_back(row[0].AsText());
    return names;
  }

  std::vector<ColumnMeta> Columns(const CString& table) override {
    static const char* kSql =
        "SELECT a.attname::text, a.atttypid::int, a.atttypmod, NOT a.attnotnull, "
        "coalesce(pg_get_expr(d.adbin, d.adrelid), ''), "
        "a.attidentity <> '' OR coalesce(pg_get_expr(d.adbin, d.adrelid), '') LIKE 'nextval(%', "
        "coalesce(a.attnum = ANY(i.indkey), false) "
        "FROM pg_attribute a LEFT JOIN pg_attrdef d ON d.adrelid = a.attrelid AND d.adnum = a.attnum "
        "LEFT JOIN pg_index i ON i.indrelid = a.attrelid AND i.indisprimary "
        "WHERE a.attrelid = to_regclass($1) AND a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attnum";
    std::vector<ColumnMeta> columns;
    for (auto& row : Run(kSql, {Value(table)}).rows) {
      ColumnMeta meta;
      meta.name = row[0].AsText();
      TypeFromOid(static_cast<Oid>(row[1].AsInt()), static_cast<int>(row[2].AsInt()), meta);
      meta.nullable = row[3].AsInt() != 0;
      meta.defaultValue = row[4].AsText();
      meta.autoIncrement = row[5].AsInt() != 0;
      meta.primaryKey = row[6].AsInt() != 0;
      columns.push_back(meta);
    }
    return columns;
  }

  std::vector<IndexMeta> Indexes(const CString& table) override {
    static const char* kSql =
        "SELECT ic.relname::text, i.indisunique, i.indisprimary, "
        "(SELECT string_agg(a.attname::text, ',' ORDER BY k.n) FROM unnest(i.indkey) WITH ORDINALITY k(attnum, n) "
        "JOIN pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = k.attnum) "
        "FROM pg_index i JOIN pg_class ic ON ic.oid = i.indexrelid WHERE i.indrelid = to_regclass($1) "
        "ORDER BY i.indisprimary DESC, 1";
    std::vector<IndexMeta> indexes;
    for (auto& row : Run(kSql, {Value(table)}).rows) {
      IndexMeta index;
      index.name = row[0].AsText();
      index.unique = row[1].AsInt() != 0;
      index.primaryKey = row[2].AsInt() != 0;
      CString list = row[3].AsText();
      int start = 0;
      while (start <= list.GetLength() && !list.IsEmpty()) {
        int comma = list.Find(',', start);
        if (comma < 0) comma = list.GetLength();
        index.columns.push_back(list.Mid(start, comma - start));
        start = comma + 1;
      }
      indexes.push_back(index);
    }
    return indexes;
  }

  int GetAppLock(const CString& resource, bool shared, int timeoutMs) override {
    Value key(static_cast<int64_t>(HashResource(resource)));
    auto granted = Run(shared ? "SELECT pg_try_advisory_lock_shared($1::bigint)" : "SELECT pg_try_advisory_lock($1::bigint)",
                       {key});
    if (granted.rows[0][0].AsInt()) return 0;
    if (timeoutMs == 0) return -1;
    // lock_timeout bounds the wait on the server; 0 there means no limit, as -1 does for the caller.
    Run("SELECT set_config('lock_timeout', $1, false)",
        {Value(CString(std::to_string(timeoutMs > 0 ? timeoutMs : 0)))});
    int result = 1;
    try {
      Run(shared ? "SELECT pg_advisory_lock_shared($1::bigint)" : "SELECT pg_advisory_lock($1::bigint)", {key});
    } catch (const ComError& e) {
      if (m_broken) throw;
      if (e.Detail().sqlState != "55P03" && e.Error() != kTimeout) throw;
      result = -1;
    }
    Run("SELECT set_config('lock_timeout', '0', false)", {});
    return result;
  }

  int ReleaseAppLock(const CString& resource) override {
    Value key(static_cast<int64_t>(HashResource(resource)));
    if (Run("SELECT pg_advisory_unlock($1::bigint)", {key}).rows[0][0].AsInt()) return 0;
    if (Run("SELECT pg_advisory_unlock_shared($1::bigint)", {key}).rows[0][0].AsInt()) return 0;
    return -999;
  }

 private:
  struct Result {
    PGresult* res;
    ~Result() { PQclear(res); }
  };

  // A statement prepared on the server, and its result columns once read from a first result.
  struct Prepared {
    std::string name;
    std::vector<ColumnMeta> columns;
    bool columnsRead = false;
    std::list<std::string>::iterator age;  // place in m_byAge
  };

  // Statements kept prepared, by text and parameter kinds, at most this many; the one used longest ago
  // is released first.
  static constexpr size_t kCacheSize = 64;

  static bool IsSchemaChange(const std::string& text) {
    size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string::npos) return false;
    auto starts = [&](const char* word) { return strncasecmp(text.c_str() + start, word, std::strlen(word)) == 0; };
    return starts("CREATE") || starts("DROP") || starts("ALTER");
  }

  // "cached plan must not change result type"
  static bool IsStalePlan(const PGresult* res) {
    const char* state = PQresultErrorField(res, PG_DIAG_SQLSTATE);
    const char* function = PQresultErrorField(res, PG_DIAG_SOURCE_FUNCTION);
    return state && std::strcmp(state, "0A000") == 0 && function && std::strcmp(function, "RevalidateCachedQuery") == 0;
  }

  Prepared* Lookup(const std::string& key) {
    auto it = m_cache.find(key);
    if (it == m_cache.end()) return nullptr;
    m_byAge.splice(m_byAge.begin(), m_byAge, it->second.age);
    return &it->second;
  }

  // The prepared statement for the key, preparing it first when needed. A failure to prepare (a fault in
  // the statement, a lost link) is reported as the statement's own failure.
  Prepared& Prepare(const std::string& key, const std::string& text, const std::vector<Oid>& types) {
    if (Prepared* known = Lookup(key)) return *known;
    if (m_cache.size() >= kCacheSize) Forget(m_byAge.back());
    std::string name = "qm_" + std::to_string(++m_prepared);
    PGresult* res = PQprepare(m_conn, name.c_str(), text.c_str(), static_cast<int>(types.size()), types.data());
    Result guard{res};
    if (!res || PQresultStatus(res) != PGRES_COMMAND_OK) Fail(res);
    m_byAge.push_front(key);
    Prepared& kept = m_cache[key];
    kept.name = name;
    kept.age = m_byAge.begin();
    return kept;
  }

  // Releases a statement on the server. In an aborted transaction the server refuses that; the name then
  // stays taken until the session ends, which costs only its memory there.
  void Forget(const std::string& key) {
    auto it = m_cache.find(key);
    if (it == m_cache.end()) return;
    PQclear(PQexec(m_conn, ("DEALLOCATE " + it->second.name).c_str()));
    m_byAge.erase(it->second.age);
    m_cache.erase(it);
  }

  void ForgetAll() {
    if (m_cache.empty()) return;
    PQclear(PQexec(m_conn, "DEALLOCATE ALL"));
    m_cache.clear();
    m_byAge.clear();
  }

  [[noreturn]] void Fail(PGresult* res) {
    const char* state = res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
    CString sqlState(state ? state : "");
    CString message = FromUtf8(res ? PQresultErrorMessage(res) : PQerrorMessage(m_conn));
    if (message.IsEmpty()) message = FromUtf8(PQerrorMessage(m_conn));
    HRESULT code = kErrorsInCommand;
    if (PQstatus(m_conn) == CONNECTION_BAD || sqlState.Left(2) == "08" || sqlState == "57P01" ||
        sqlState == "57P02" || sqlState == "57P03") {
      m_broken = true;
      code = kConnectionBroken;
    } else if (sqlState == "57014" || sqlState == "55P03") {
      code = kTimeout;
    } else if (sqlState.Left(2) == "23") {
      code = kIntegrityViolation;
    } else if (sqlState == "42P01") {
      code = kNoSuchTable;
    }
    // A failed statement inside a transaction leaves it aborted; the caller decides to roll back.
    Error error{code, message.Trim(), Source(), sqlState, 0};
    throw ComError(error);
  }

  PGconn* m_conn = nullptr;
  bool m_broken = false;
  std::unordered_map<std::string, Prepared> m_cache;
  std::list<std::string> m_byAge;  // keys of m_cache, used last first
  uint64_t m_prepared = 0;         // statements prepared so far, for their names
};

}  // namespace

std::unique_ptr<Engine> OpenPostgres(ConnectParams& params) { return std::make_unique<PqEngine>(params); }

}  // namespace Ado::detail
