// The session behind a Connection handle, shared by the record sets, commands and schema objects on it.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <utility>

#include "platform/data/connection.h"
#include "platform/data/engine.h"

namespace Ado::detail {

struct ConnectionState {
  std::unique_ptr<Engine> engine;
  std::vector<Error> errors;
  CString connectionString;  // without the password
  CString provider;
  LONG connectionTimeout = 15;
  LONG commandTimeout = 30;
  bool inTransaction = false;

  // The open engine, or kEFail (recorded) when the connection is closed or broke earlier.
  Engine& Require();
  // Records a failure in the error collection and closes the session when the link broke.
  void Record(const ComError& error);

  // The statement in the engine's dialect (RewriteSql), remembered for texts that come again: the
  // catalogue runs the same few statements with new parameters over and over.
  CString Rewrite(const CString& sql, Dialect dialect);
  std::unordered_map<std::string, CString> rewritten;  // catalogue text -> engine text
  Dialect rewrittenFor = Dialect::SQLite;              // the dialect of rewritten

  // Runs fn(engine) with the error handling above; errors are rethrown to the caller.
  template <typename Fn>
  auto Guard(Fn&& fn) -> decltype(fn(std::declval<Engine&>())) {
    Engine& engine = Require();
    try {
      return fn(engine);
    } catch (const ComError& e) {
      Record(e);
      throw;
    }
  }
};

}  // namespace Ado::detail
