#include "platform/data/testsupport/clusteradmin.h"

#include <libpq-fe.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <mutex>

namespace pgtest {
namespace {

constexpr char kAdministrator[] = "catalogue";
constexpr char kConnectCommand[] = "\\connect ";

PGconn* Connect(const std::string& cluster, const std::string& password, const std::string& database,
                std::string* errors) {
  const std::string name = SessionName();
  const char* keys[] = {"host", "user", "password", "dbname", "application_name", nullptr};
  const char* values[] = {cluster.c_str(), kAdministrator, password.c_str(), database.c_str(), name.c_str(), nullptr};
  PGconn* conn = PQconnectdbParams(keys, values, 0);
  if (conn && PQstatus(conn) == CONNECTION_OK) return conn;
  *errors += conn ? PQerrorMessage(conn) : "out of memory\n";
  PQfinish(conn);
  return nullptr;
}

// The sessions kept on each cluster's "postgres" database, by cluster folder, with the process that opened
// them: a child forked by a test shares the parent's socket and never uses (or closes) the parent's session.
// They live as long as the process; its end closes them.
struct KeptSession {
  PGconn* conn = nullptr;
  pid_t owner = 0;
};
std::mutex g_lock;
std::map<std::string, KeptSession>* g_kept = new std::map<std::string, KeptSession>;

// A session on the database for one run: the kept one for "postgres" (opened when missing or ended by the
// server), else a new one that the run closes.
class Session {
 public:
  Session(const std::string& cluster, const std::string& password, const std::string& database)
      : m_cluster(cluster), m_password(password), m_database(database) {}
  ~Session() {
    if (!m_kept) PQfinish(m_conn);
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Runs one statement; a kept session that the server has ended meanwhile is opened anew, and the
  // statement (which never reached the server) sent once more.
  bool Run(const std::string& statement, std::string* errors) {
    if (!Open(errors)) return false;
    if (Exec(statement, errors)) return true;
    if (!m_kept || PQstatus(m_conn) != CONNECTION_BAD || m_fresh) return false;
    Forget();
    errors->clear();
    return Open(errors) && Exec(statement, errors);
  }

 private:
  bool Open(std::string* errors) {
    if (m_conn) return true;
    if (m_database != "postgres") {
      m_conn = Connect(m_cluster, m_password, m_database, errors);
      return m_conn != nullptr;
    }
    KeptSession& kept = (*g_kept)[m_cluster];
    if (kept.conn && kept.owner == getpid() && PQstatus(kept.conn) == CONNECTION_OK) {
      m_conn = kept.conn;
      m_kept = true;
      return true;
    }
    if (kept.owner == getpid()) PQfinish(kept.conn);
    kept = {};
    m_conn = Connect(m_cluster, m_password, m_database, errors);
    if (!m_conn) return false;
    kept = {m_conn, getpid()};
    m_kept = true;
    m_fresh = true;
    return true;
  }
  void Forget() {
    KeptSession& kept = (*g_kept)[m_cluster];
    if (kept.conn == m_conn) {
      PQfinish(m_conn);
      kept = {};
    }
    m_conn = nullptr;
    m_kept = false;
  }
  bool Exec(const std::string& statement, std::string* errors) {
    PGresult* result = PQexec(m_conn, statement.c_str());
    const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    const bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK || status == PGRES_EMPTY_QUERY;
    if (!ok) *errors += result ? PQresultErrorMessage(result) : PQerrorMessage(m_conn);
    PQclear(result);
    return ok;
  }

  std::string m_cluster;
  std::string m_password;
  std::string m_database;
  PGconn* m_conn = nullptr;
  bool m_kept = false;
  bool m_fresh = false;  // opened for this run: a failure is the statement's, not an ended session's
};

// The database named by "\connect <database>", without the quotes around it.
std::string ConnectTarget(const std::string& statement) {
  std::string name = statement.substr(sizeof(kConnectCommand) - 1);
  if (name.size() >= 2 && name.front() == '"' && name.back() == '"') {
    std::string unquoted;
    for (std::size_t i = 1; i + 1 < name.size(); ++i) {
      unquoted += name[i];
      if (name[i] == '"' && name[i + 1] == '"') ++i;
    }
    name = unquoted;
  }
  return name;
}

}  // namespace

std::string SessionName() { return "qm-test-admin-" + std::to_string(getpid()); }

bool RunAsAdministrator(const std::string& cluster, const std::string& password, const std::string& database,
                        const std::vector<std::string>& statements, std::string* errors) {
  const std::lock_guard<std::mutex> hold(g_lock);
  errors->clear();
  auto session = std::make_unique<Session>(cluster, password, database);
  for (const std::string& statement : statements) {
    if (statement.rfind(kConnectCommand, 0) == 0) {
      session = std::make_unique<Session>(cluster, password, ConnectTarget(statement));
      continue;
    }
    if (!session->Run(statement, errors)) return false;
  }
  return true;
}

}  // namespace pgtest
