// Statements run as the administrator of a throw-away PostgreSQL test cluster (tools/pgcluster.sh), sent as
// written: quoted names keep their case, which the data layer's own connections fold.
//
// A test process keeps one session on each cluster's "postgres" database and runs every later statement
// there: a session of the server costs far more (a server process started, the password exchange) than the
// statements the tests send. A session that the server ended (a cluster stopped and started again) is opened
// anew. Other databases get a session for the run alone, so that no session of ours keeps a database of a
// test from being dropped.
#pragma once

#include <string>
#include <vector>

namespace pgtest {

// Runs the statements on the database of the cluster (the folder of its socket) as its administrator
// "catalogue", with the password given. Each statement is a transaction of its own (a text of several
// statements is one, as the server's own client sends it); "\connect <database>" (the name may be quoted)
// moves the rest of the run to that database. The run stops at the first statement that fails; false, and
// the server's message in *errors.
bool RunAsAdministrator(const std::string& cluster, const std::string& password, const std::string& database,
                        const std::vector<std::string>& statements, std::string* errors);

// The application name of this process's sessions, as the server lists them (pg_stat_activity).
std::string SessionName();

}  // namespace pgtest
