#include "testsupport/filesizelimit.h"

#include <signal.h>
#include <sys/resource.h>

namespace testsupport {

FileSizeLimit::FileSizeLimit(std::uint64_t bytes) {
  rlimit saved;
  if (::getrlimit(RLIMIT_FSIZE, &saved) != 0) return;
  if (saved.rlim_max != RLIM_INFINITY && bytes > saved.rlim_max) return;
  m_savedCurrent = saved.rlim_cur;
  m_savedMaximum = saved.rlim_max;
  // Ignored, so a write beyond the limit fails with EFBIG instead of ending the process.
  m_savedHandler = ::signal(SIGXFSZ, SIG_IGN);
  rlimit small = {static_cast<rlim_t>(bytes), saved.rlim_max};
  if (::setrlimit(RLIMIT_FSIZE, &small) != 0) {
    ::signal(SIGXFSZ, m_savedHandler);
    return;
  }
  m_active = true;
}

FileSizeLimit::~FileSizeLimit() {
  if (!m_active) return;
  rlimit saved = {static_cast<rlim_t>(m_savedCurrent), static_cast<rlim_t>(m_savedMaximum)};
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, m_savedHandler);
}

}  // namespace testsupport
