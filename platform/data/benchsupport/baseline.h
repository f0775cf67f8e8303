// Baselines for the catalogue benchmark: the benchmark's queries through SQLite's and libpq's own C
// interfaces with prepared statements, so that the data-access objects can be measured against them in one
// program. Plain C++ (the engines' headers stay in baseline.cpp); built only with the benchmarks.
#pragma once

#include <memory>
#include <string>

namespace Ado::bench {

// One session on an engine, with the two statements of the benchmark prepared on a table
// <table>(id INTEGER key, name text, score INTEGER) that the benchmark made. Every failure throws
// std::runtime_error with the engine's message.
class BaselineSession {
 public:
  virtual ~BaselineSession() = default;
  // Reads the row with this key, all three columns; returns the name.
  virtual std::string Lookup(int id) = 0;
  // Inserts rows with the keys 1 to count in one transaction (names "Patient <key>", scores key % 97).
  virtual void InsertRows(int count) = 0;
};

// path: the catalogue file (UTF-8).
std::unique_ptr<BaselineSession> OpenSqliteBaseline(const std::string& path, const std::string& table);
// A cluster listening on a socket in the folder, its login "catalogue" with the password in passwordFile.
std::unique_ptr<BaselineSession> OpenPostgresBaseline(const std::string& socketFolder, const std::string& database,
                                                      const std::string& passwordFile, const std::string& table);

}  // namespace Ado::bench
