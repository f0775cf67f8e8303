// An environment variable set for one scope and given back as it was (set to its old value, or removed).
// The environment is the whole process's: take it on the test's own thread, not while other threads read it.
#pragma once

#include <string>

namespace testsupport {

class ScopedVariable {
 public:
  ScopedVariable(const std::string& name, const std::string& value);
  ~ScopedVariable();
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  std::string m_name;
  bool m_wasSet = false;
  std::string m_old;
};

}  // namespace testsupport
