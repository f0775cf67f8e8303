#include "testsupport/environment.h"

#include <cstdlib>

namespace testsupport {

ScopedVariable::ScopedVariable(const std::string& name, const std::string& value) : m_name(name) {
  if (const char* old = std::getenv(name.c_str())) {
    m_wasSet = true;
    m_old = old;
  }
  ::setenv(name.c_str(), value.c_str(), 1);
}

ScopedVariable::~ScopedVariable() {
  if (m_wasSet)
    ::setenv(m_name.c_str(), m_old.c_str(), 1);
  else
    ::unsetenv(m_name.c_str());
}

}  // namespace testsupport
