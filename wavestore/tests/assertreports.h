// Counts the failed-precondition reports of Wavestore while it lives, instead of showing the assertion
// dialog, so that tests can say how many reports a call made.
#pragma once

#include "bedrock/assertion.h"

namespace wstest {

class AssertReports {
 public:
  AssertReports() : previous_(KvtSetAssertHook(&Count)) { Counter() = 0; }
  ~AssertReports() { KvtSetAssertHook(previous_); }
  AssertReports(const AssertReports&) = delete;
  AssertReports& operator=(const AssertReports&) = delete;

  int Reports() const { return Counter(); }
  void Reset() { Counter() = 0; }

 private:
  static int& Counter() {
    static int count = 0;
    return count;
  }
  static int Count(const char*, LONG, BOOL) {
    ++Counter();
    return 0;
  }

  KvtAssertHook previous_;
};

}  // namespace wstest
