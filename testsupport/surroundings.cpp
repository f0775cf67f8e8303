#include "testsupport/surroundings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

namespace testsupport {

namespace {

const PrivateSurroundings* g_current = nullptr;

}  // namespace

PrivateSurroundings::PrivateSurroundings() {
  if (g_current) throw std::logic_error("a test process has one set of private surroundings");
  struct Folder {
    const char* name;
    const char* variable;
    mode_t mode;
  };
  // The global folder is the group's, setgid and closed to others, as the machine's is.
  const Folder folders[] = {
      {"config", "XDG_CONFIG_HOME", 0700},      {"data", "XDG_DATA_HOME", 0700},
      {"runtime", "XDG_RUNTIME_DIR", 0700},     {"machine", "QUILMARA_MACHINE_DIR", 0700},
      {"global", "QUILMARA_GLOBAL_DIR", 02770}, {"program", nullptr, 0700},
  };
  for (const Folder& f : folders) {
    const std::string path = m_folder / f.name;
    if (::mkdir(path.c_str(), 0700) != 0 || ::chmod(path.c_str(), f.mode) != 0)
      throw std::runtime_error("cannot make the private folder " + path);
    if (f.variable) m_variables.push_back(std::make_unique<ScopedVariable>(f.variable, path));
  }
  g_current = this;
}

PrivateSurroundings::~PrivateSurroundings() {
  g_current = nullptr;
  // The variables go back before the folders go (members end in reverse order of declaration).
  m_variables.clear();
}

const PrivateSurroundings& PrivateSurroundings::Current() {
  if (!g_current) throw std::logic_error("this test program made no private surroundings");
  return *g_current;
}

std::string PrivateSurroundings::OwnName(const std::string& base) {
  // Process ids are unique among the processes that run at once; a name a crashed test left behind is
  // taken over by the next process of that id, which makes its things anew.
  return base + "_p" + std::to_string(::getpid());
}

}  // namespace testsupport
