/*
 * Opens a database session from a connection description, runs statements and transactions on it,
 * and converts and compares the values it carries. A Connection forwards to a ConnectionState that
 * its copies share; a null engine there means closed, and OpenWith is what fills it. Work on the
 * engine goes through Guard, which gets the engine from Require and hands a ComError to Record
 * before passing it on. Catalogue statements run here first pass through Rewrite, while BEGIN,
 * COMMIT and ROLLBACK go out as they stand. Open must come before Execute and the transaction
 * calls, and each of these empties the error list first, so earlier errors are gone afterwards.
 */
#include "platform/data/connection.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>

#include "platform/base/encoding.h"
#include "platform/base/paths.h"
#include "platform/base/userfolders.h"
#include "platform/data/connstate.h"
#include "platform/data/recordset.h"
#include "platform/data/sqldialect.h"

namespace Ado {

// ---- values and errors ----

int64_t Value::AsInt() const {
  // A double is rounded, halves away from zero (2.5 gives 3, -2.5 gives -3), but a text is read
  // only as far as its leading whole number: " 12abc" gives 12 and "2.7" gives 2. A text without a
  // number, or with one too large for 64 bits, leaves v at 0.
  switch (m_kind) {
    case Bool: case Int: return m_int;
    case Double: return static_cast<int64_t>(std::llround(m_double));
    case Text: {
      int64_t v = 0;
      const std::string& s = m_text.str();
      size_t start = s.find_first_not_of(' ');
      if (start != std::string::npos) std::from_chars(s.data() + start, s.data() + s.size(), v);
      return v;
    }
    default: return 0;
  }
}

double Value::AsDouble() const {
  switch (m_kind) {
    case Bool: case Int: return static_cast<double>(m_int);
    case Double: return m_double;
    // As in AsInt, leading blanks are skipped by hand because from_chars does not skip them, and
    // text after the number is ignored. When nothing can be read, v keeps its 0.
    case Text: {
      double v = 0;
      const std::string& s = m_text.str();
      size_t start = s.find_first_not_of(' ');
      if (start != std::string::npos) std::from_chars(s.data() + start, s.data() + s.size(), v);
      return v;
    }
    default: return 0;
  }
}

CString Value::AsText() const {
  switch (m_kind) {
    case Bool: return CString(m_int ? "1" : "0");
    case Int: return CString(std::to_string(m_int));
    case Double: {
      char buffer[64];
      // to_chars without a precision writes the shortest text that reads back as the same double,
      // whatever the locale, so 0.1 stays "0.1". It adds no terminating zero, hence the explicit
      // length.
      auto r = std::to_chars(buffer, buffer + sizeof buffer, m_double);
      return CString(buffer, static_cast<int>(r.ptr - buffer));
    }
    case Text: return m_text;
    // One character per byte, as the suite's texts are bytes; a value beyond a text's length gives none.
    case Binary:
      // CString takes an int length, so the size is checked before the cast below.
      if (m_bytes.size() > static_cast<size_t>(std::numeric_limits<int>::max())) return CString();
      return CString(reinterpret_cast<const char*>(m_bytes.data()), static_cast<int>(m_bytes.size()));
    default: return CString();
  }
}

LONG Value::ActualSize() const {
  switch (m_kind) {
    case Bool: return 2;
    case Int: case Double: return 8;
    case Text: return m_text.GetLength();
    case Binary: return static_cast<LONG>(m_bytes.size());
    default: return 0;
  }
}

bool operator==(const Value& a, const Value& b) {
  // Equality is stricter than CompareValues: the integer 1 and the double 1.0 differ here because
  // their kinds differ, while CompareValues returns 0 for them. Two values of the same kind
  // without content are equal.
  if (a.m_kind != b.m_kind) return false;
  switch (a.m_kind) {
    case Value::Bool: case Value::Int: return a.m_int == b.m_int;
    case Value::Double: return a.m_double == b.m_double;
    case Value::Text: return a.m_text == b.m_text;
    case Value::Binary: return a.m_bytes == b.m_bytes;
    default: return true;
  }
}

// Gives -1, 0 or 1 for ordering. Missing values come first and count as equal to each other;
// numbers compare as numbers, two binaries byte by byte, and what is left as text without regard
// to case.
int CompareValues(const Value& a, const Value& b) {
  bool an = a.IsNullOrEmpty(), bn = b.IsNullOrEmpty();
  if (an || bn) return an == bn ? 0 : (an ? -1 : 1);
  auto numeric = [](const Value& v) {
    return v.GetKind() == Value::Int || v.GetKind() == Value::Double || v.GetKind() == Value::Bool;
  };
  if (numeric(a) && numeric(b)) {
    // Two whole numbers are compared as integers, since a double cannot tell neighbouring values
    // apart above 2^53.
    if (a.GetKind() != Value::Double && b.GetKind() != Value::Double)
      return a.AsInt() < b.AsInt() ? -1 : (a.AsInt() > b.AsInt() ? 1 : 0);
    return a.AsDouble() < b.AsDouble() ? -1 : (a.AsDouble() > b.AsDouble() ? 1 : 0);
  }
  if (numeric(a) != numeric(b)) {
    // A number against a text: compare as numbers when the text is one, as the server converts.
    const Value& text = numeric(a) ? b : a;
    double d = 0;
    CString textValue = text.AsText();
    const std::string& s = textValue.str();
    auto r = std::from_chars(s.data(), s.data() + s.size(), d);
    // The whole text must be a number: "12" equals the integer 12, but "12a" or " 12" fails this
    // test and goes on to the comparison as text.
    if (r.ec == std::errc() && r.ptr == s.data() + s.size()) {
      double x = a.AsDouble(), y = b.AsDouble();
      return x < y ? -1 : (x > y ? 1 : 0);
    }
  }
  if (a.GetKind() == Value::Binary && b.GetKind() == Value::Binary)
    return a.AsBytes() < b.AsBytes() ? -1 : (a.AsBytes() == b.AsBytes() ? 0 : 1);
  int c = platform::CompareNoCase1252(a.AsText().str(), b.AsText().str());
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Only throws; the error reaches the error list when a caller such as Guard or OpenWith catches
// and records it.
void ThrowError(HRESULT code, const CString& description, LPCSTR source) {
  throw ComError(Error{code, description, source, "", 0});
}

// ---- the session ----

namespace detail {

Engine& ConnectionState::Require() {
  if (!engine) {
    ComError error(Error{kEFail, "The connection to the catalogue is closed", "Data", "", 0});
    // Recorded here because Guard calls Require before its try block, so its handler does not see
    // this error and cannot add it a second time.
    errors.push_back(error.Detail());
    throw error;
  }
  return *engine;
}

CString ConnectionState::Rewrite(const CString& sql, Dialect dialect) {
  // Texts are few in practice; a program that builds unbounded numbers of them only starts over.
  constexpr size_t kRemembered = 256;
  // The map is keyed by the catalogue text alone, so it can hold one dialect at a time. Without
  // this reset, a session reopened on the other engine would get statements written for the first.
  if (dialect != rewrittenFor) {
    rewritten.clear();
    rewrittenFor = dialect;
  }
  auto it = rewritten.find(sql.str());
  if (it != rewritten.end()) return it->second;
  // The 257th different text empties the map and starts it again. Callers hold their own copy of
  // the result, so clearing takes nothing away from them.
  if (rewritten.size() >= kRemembered) rewritten.clear();
  return rewritten.emplace(sql.str(), RewriteSql(sql, dialect)).first->second;
}

// Runs in Guard's handler, after the engine call has unwound, so the engine can be destroyed here.
// Guard must not touch its engine reference after this call.
void ConnectionState::Record(const ComError& error) {
  errors.push_back(error.Detail());
  if (engine && engine->IsBroken()) {
    // Nothing more can travel on this session; later calls fail cleanly with kEFail.
    engine.reset();
    inTransaction = false;
  }
}

}  // namespace detail

namespace {

CString Lower(CString s) { return s.MakeLower(); }

// Reads the password from a file that only its owner can read; anything else is refused rather than used.
std::string ReadPasswordFile(const CString& path) {
  // Both refusals leave by exception, so only kPrivate reaches the reading below.
  switch (platform::CheckPrivateFile(path)) {
    case platform::FilePrivacy::kMissing:
      ThrowError(kLoginRefused, "The password file does not exist");
    case platform::FilePrivacy::kExposed:
      ThrowError(kLoginRefused, "The password file may be read by others; it is not used");
    case platform::FilePrivacy::kPrivate:
      break;
  }
  std::string native;
  platform::NativePath(path, &native);
  std::ifstream in(native);
  std::string line;
  // Only the first line counts. getline removes the line feed, and the loop below removes the
  // carriage return of a file with CRLF line ends, which would otherwise become part of the
  // password.
  std::getline(in, line);
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
  return line;
}

}  // namespace

CString QuoteConnectionValue(const CString& value) {
  const std::string& s = value.str();
  // The ends as the parser trims them: a value without quotes loses its trailing white space and its
  // leading blanks.
  const auto blank = [](char c) { return c != '\0' && std::strchr(" \t\n\v\f\r", c) != nullptr; };
  // An '=' inside the value needs no quotes, because the parser ends the key at the first '=' and
  // then reads up to the ';'. An empty value also stays bare and is read back as empty.
  if (s.find_first_of(";\"") == std::string::npos && (s.empty() || (!blank(s.front()) && !blank(s.back()))))
    return value;
  // For example a;b"c becomes "a;b""c".
  std::string quoted = "\"";
  for (char c : value.str()) {
    quoted += c;
    if (c == '"') quoted += '"';
  }
  quoted += '"';
  return CString(quoted);
}

// Each round of the loop reads one pair and leaves i on the ';' that ends it. For example
// Port=5432; Data Source="a;b" gives ("port", "5432") and ("data source", "a;b"). Repeated keys
// are kept as separate pairs, and it is up to the caller which one counts.
std::vector<std::pair<CString, CString>> ParseConnectionString(const CString& text) {
  if (text.GetLength() > kMaxConnectionText) {
    CString why;
    why.Format("The connection description is longer than %d characters", kMaxConnectionText);
    ThrowError(kEFail, why);
  }
  std::vector<std::pair<CString, CString>> pairs;
  const std::string& s = text.str();
  size_t i = 0;
  while (i < s.size()) {
    size_t eq = s.find('=', i);
    // What remains without an '=', such as blanks after the last ';', is dropped without an error.
    if (eq == std::string::npos) break;
    CString key(s.substr(i, eq - i));
    key.Trim();
    size_t v = eq + 1;
    while (v < s.size() && s[v] == ' ') ++v;
    std::string value;
    if (v < s.size() && s[v] == '"') {
      // Up to the first quote that is not doubled; what follows it up to the ';' is not part of the value.
      size_t close = v + 1;
      for (; close < s.size(); ++close) {
        if (s[close] != '"') {
          // A ';' or '=' between the quotes lands here as plain text, which is what lets a quoted
          // value hold them.
          value += s[close];
        } else if (close + 1 < s.size() && s[close + 1] == '"') {
          value += '"';
          // Steps over the second quote of the pair; the loop's own increment then moves to the
          // next character.
          ++close;
        } else {
          break;
        }
      }
      // With no closing quote the value runs to the end of the text, close equals the size, and
      // parsing ends after this pair.
      i = close < s.size() ? s.find(';', close) : std::string::npos;
      pairs.emplace_back(Lower(key), CString(value));
    } else {
      size_t semi = s.find(';', v);
      value = s.substr(v, semi == std::string::npos ? std::string::npos : semi - v);
      i = semi;
      CString val(value);
      val.TrimRight();
      pairs.emplace_back(Lower(key), val);
    }
    // This must come before the increment: npos + 1 wraps to 0, and the loop would read the text
    // from its start again without end.
    if (i == std::string::npos) break;
    ++i;
  }
  return pairs;
}

// The state is created at once, so time-outs can be set and the error list read before the first
// Open.
Connection::Connection() : m_state(std::make_shared<detail::ConnectionState>()) {}
Connection::~Connection() = default;

// Only stored; OpenWith copies it into the engine's parameters, so an open session is not
// affected.
void Connection::PutConnectionTimeout(LONG seconds) { m_state->connectionTimeout = seconds; }
LONG Connection::GetConnectionTimeout() const { return m_state->connectionTimeout; }

void Connection::PutCommandTimeout(LONG seconds) {
  m_state->commandTimeout = seconds;
  // The stored value is also what OpenWith gives to a new engine, so the setting outlives Close
  // and applies after the next Open.
  if (m_state->engine) m_state->Guard([&](detail::Engine& e) { e.SetCommandTimeout(seconds); });
}
LONG Connection::GetCommandTimeout() const { return m_state->commandTimeout; }

void Connection::Open(const CString& connectionString) { OpenWith(connectionString, nullptr); }

void Connection::Open(const CString& connectionString, const CString& password) {
  // The converted copy is wiped however the open ends.
  struct Wiped {
    std::string text;
    ~Wiped() { std::fill(text.begin(), text.end(), '\0'); }
  } utf8{platform::Cp1252ToUtf8(password.str())};
  OpenWith(connectionString, &utf8.text);
}

// Parses the description, sorts its values into params while rebuilding a description without the
// password, then opens the engine the provider names. A null password means that only the
// description supplies one. Failures are recorded by hand, as Guard needs an engine that is
// already open.
void Connection::OpenWith(const CString& connectionString, const std::string* password) {
  auto& st = *m_state;
  st.errors.clear();
  if (st.engine) {
    // The refusal leaves the running session as it is; call Close first to open another.
    ComError error(Error{kObjectOpen, "The connection is already open", "Data", "", 0});
    st.errors.push_back(error.Detail());
    throw error;
  }
  detail::ConnectParams params;
  CString provider = "SQLite";
  CString safe;
  CString passwordFile;
  bool hasPassword = false;
  std::vector<std::pair<CString, CString>> pairs;
  try {
    pairs = ParseConnectionString(connectionString);
  } catch (const ComError& e) {
    st.errors.push_back(e.Detail());
    throw;
  }
  // Pairs are taken in order, so a key given twice ends with its last value. Unknown keys have no
  // effect but stay in the stored description.
  for (auto& [key, value] : pairs) {
    if (key == "password") {
      params.password = platform::Cp1252ToUtf8(value.str());
      hasPassword = true;
      continue;  // never kept in the stored description
    }
    safe += key == "password file" ? CString("Password File") : key;
    // Quoting again keeps a value that holds ';' in one piece when the stored description is
    // parsed later. For example Data Source=db; Password=x is stored as data source=db; with the
    // password left out.
    safe += "=" + QuoteConnectionValue(value) + ";";
    std::string utf8 = platform::Cp1252ToUtf8(value.str());
    if (key == "provider") provider = value;
    else if (key == "data source") params.path = params.host = utf8;
    else if (key == "port") params.port = utf8;
    else if (key == "initial catalog") params.database = utf8;
    else if (key == "user id") params.user = utf8;
    else if (key == "password file") passwordFile = value;
    else if (key == "ssl mode") params.sslMode = utf8;
    else if (key == "ssl root certificate") params.sslRootCert = utf8;
  }
  // Comes after the loop so that the separate password replaces one from the description;
  // hasPassword then also keeps the password file from being read.
  if (password) {
    params.password = *password;
    hasPassword = true;
  }
  params.connectTimeout = st.connectionTimeout;
  try {
    CString engine = Lower(provider);
    // The catalogue names its server provider as it always has; the server here is PostgreSQL.
    if (engine == "postgresql" || engine == "sqloledb" || engine == "sqloledb.1") {
      params.dialect = detail::Dialect::PostgreSQL;
      // An empty "Password=" still counts as a password given, so the file is read only when that
      // key is absent.
      if (!hasPassword && !passwordFile.IsEmpty()) params.password = ReadPasswordFile(passwordFile);
      st.engine = detail::OpenPostgres(params);
      provider = "PostgreSQL";
    } else if (engine == "sqlite") {
      std::string native;
      CString path(platform::Utf8ToCp1252(params.path));
      if (path.IsEmpty() || !platform::NativePath(path, &native, true))
        ThrowError(kEFail, "The catalogue file's folder does not exist");
      params.path = native;
      st.engine = detail::OpenSqlite(params);
      provider = "SQLite";
    } else {
      ThrowError(kEFail, "Unknown provider: " + provider);
    }
    // Inside the try block, so that an engine that refuses the time-out is dropped again and the
    // connection stays closed.
    st.engine->SetCommandTimeout(st.commandTimeout);
  } catch (const ComError& e) {
    st.engine.reset();
    st.errors.push_back(e.Detail());
    throw;
  }
  // Written only once the open has succeeded; a failed open keeps the description and provider of
  // the session before. The provider is stored under its plain name, so "SQLOLEDB.1" reads back as
  // "PostgreSQL".
  st.provider = provider;
  st.connectionString = safe;
  st.inTransaction = false;
}

// Closes the session for all handles that share it. Time-outs, errors, description and provider
// stay, and a second call does nothing more.
void Connection::Close() {
  m_state->engine.reset();
  m_state->inTransaction = false;
}

LONG Connection::GetState() const { return m_state->engine ? adStateOpen : adStateClosed; }
CString Connection::GetConnectionString() const { return m_state->connectionString; }
CString Connection::GetProvider() const { return m_state->provider; }

// With adExecuteNoRecords the statement runs directly on the engine and null is returned;
// otherwise a Recordset opens itself on this connection and is handed to the caller, who owns it.
std::unique_ptr<Recordset> Connection::Execute(const CString& commandText, LONG* recordsAffected, LONG options,
                                               const std::vector<Value>& parameters) {
  auto& st = *m_state;
  st.errors.clear();
  // Set before anything can throw, so a failed statement leaves 0 in the caller's count.
  if (recordsAffected) *recordsAffected = 0;
  if (!(options & adExecuteNoRecords)) {
    auto set = std::make_unique<Recordset>();
    LONG kind = options & ~static_cast<LONG>(adExecuteNoRecords);
    set->Open(commandText, this, adOpenStatic, adLockReadOnly, kind > 0 ? kind : adCmdText, parameters);
    // -1 stands for no count, since a set of rows is returned instead.
    if (recordsAffected) *recordsAffected = -1;
    return set;
  }
  auto data = st.Guard([&](detail::Engine& e) {
    // The rewriting happens inside Guard too, so a ComError it raises is recorded like one from
    // the engine.
    return e.Run(st.Rewrite(commandText, e.GetDialect()), parameters);
  });
  if (recordsAffected) *recordsAffected = static_cast<LONG>(data.affected);
  return nullptr;
}

LONG Connection::BeginTrans() {
  auto& st = *m_state;
  st.errors.clear();
  if (st.inTransaction) {
    ComError error(Error{kEFail, "A transaction is already running on this connection", "Data", "", 0});
    st.errors.push_back(error.Detail());
    throw error;
  }
  st.Guard([](detail::Engine& e) { e.Run("BEGIN", {}); });
  // Set only after BEGIN has gone through; if it throws, the session does not count as being in a
  // transaction.
  st.inTransaction = true;
  return 1;
}

void Connection::CommitTrans() {
  auto& st = *m_state;
  st.errors.clear();
  if (!st.inTransaction) ThrowError(kEFail, "No transaction is running");
  // Cleared before COMMIT runs because the transaction counts as over either way: committed, or
  // rolled back by the handler below.
  st.inTransaction = false;
  // A commit the engine refuses (a deferred constraint) ends the transaction as rolled back, as the server
  // does by itself: SQLite would keep it open and every later statement would run inside it.
  st.Guard([](detail::Engine& e) {
    try {
      e.Run("COMMIT", {});
    } catch (...) {
      try {
        // A failure of the ROLLBACK is swallowed so that the rethrow below still carries the error
        // of the COMMIT, which is the one the caller needs.
        e.Run("ROLLBACK", {});
      } catch (...) {
      }
      throw;
    }
  });
}

void Connection::RollbackTrans() {
  auto& st = *m_state;
  st.errors.clear();
  if (!st.inTransaction) ThrowError(kEFail, "No transaction is running");
  st.inTransaction = false;
  st.Guard([](detail::Engine& e) { e.Run("ROLLBACK", {}); });
}

// The state is tested as well because a handle can be built from a null session pointer.
bool Connection::InTransaction() const { return m_state && m_state->inTransaction; }

// The reference points into the shared session, and the next Open, Execute or transaction call on
// any of its handles empties the list. Copy it to keep the errors.
const std::vector<Error>& Connection::GetErrors() const { return m_state->errors; }
void Connection::ClearErrors() { m_state->errors.clear(); }

}  // namespace Ado
