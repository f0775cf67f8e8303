// For the tests of writes that fail: while a FileSizeLimit lives, no file this process writes may grow
// beyond the given size, and a write that would grow one fails (EFBIG) as on a full disk, after writing what
// still fits. The limit holds for the whole process, so a test keeps it no longer than the writes it tests.
#pragma once

#include <csignal>
#include <sys/resource.h>

class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &previous_);
    rlimit limited = previous_;
    limited.rlim_cur = bytes;
    ok_ = setrlimit(RLIMIT_FSIZE, &limited) == 0;
    // The signal would end the process; ignored, the write returns its error instead.
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previousHandler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  bool Ok() const { return ok_; }

 private:
  rlimit previous_{};
  bool ok_ = false;
  void (*previousHandler_)(int) = nullptr;
};
