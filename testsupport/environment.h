// An environment variable set for one scope and given back as it was (set to its old value, or removed).
// The environment is the whole process's. Other threads may read it meanwhile (getenv); it is changed from
// one thread at a time, here or by the C library's setenv and unsetenv, which are not to run beside it.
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
  char* m_old = nullptr;  // the process's entry before (not owned), or null
};

}  // namespace testsupport
