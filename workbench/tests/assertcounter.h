// Failed preconditions of the Workbench tests: counted with their source names instead of the assertion
// dialog while a counter lives.
#pragma once

#include <string>
#include <vector>

#include "bedrock/assertion.h"

namespace wbtest {

class AssertCounter {
 public:
  AssertCounter() : m_previous(KvtSetAssertHook(&Note)) { Seen().clear(); }
  ~AssertCounter() { KvtSetAssertHook(m_previous); }
  AssertCounter(const AssertCounter&) = delete;
  AssertCounter& operator=(const AssertCounter&) = delete;
  // The source names reported so far, in order.
  const std::vector<std::string>& Units() const { return Seen(); }

 private:
  static std::vector<std::string>& Seen() {
    static std::vector<std::string> seen;
    return seen;
  }
  static int Note(const char* sourceFile, LONG, BOOL) {
    Seen().emplace_back(sourceFile ? sourceFile : "");
    return 0;
  }
  KvtAssertHook m_previous;
};

}  // namespace wbtest
