#include "platform/base/crtfile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/base/lasterror.h"
#include "platform/base/localfile.h"
#include "platform/base/paths.h"

namespace platform {

namespace {

// A text-mode stream: bytes of the file pass through `raw`, read ahead from the descriptor, so that a CR
// at the end of one read can be paired with the LF at the start of the next.
struct TextStream {
  int fd;
  std::vector<char> raw;
  size_t rawPos = 0;

  size_t Buffered() const { return raw.size() - rawPos; }

  bool Refill() {
    raw.resize(4096);
    rawPos = 0;
    ssize_t n;
    do {
      n = ::read(fd, raw.data(), raw.size());
    } while (n < 0 && errno == EINTR);
    if (n <= 0) {
      raw.clear();
      return false;
    }
    raw.resize(static_cast<size_t>(n));
    return true;
  }

  // Gives back read-ahead bytes, so the descriptor stands where the reader is.
  bool DropReadAhead() {
    if (Buffered() > 0 &&
        ::lseek(fd, -static_cast<off_t>(Buffered()), SEEK_CUR) < 0)
      return false;
    raw.clear();
    rawPos = 0;
    return true;
  }
};

ssize_t TextRead(void* cookie, char* buffer, size_t size) {
  auto* s = static_cast<TextStream*>(cookie);
  size_t out = 0;
  while (out < size) {
    if (s->rawPos == s->raw.size() && (out > 0 || !s->Refill())) break;
    char ch = s->raw[s->rawPos++];
    if (ch == '\r') {
      if (s->rawPos == s->raw.size() && !s->Refill()) {
        buffer[out++] = '\r';
        break;
      }
      if (s->raw[s->rawPos] == '\n') {
        ++s->rawPos;
        ch = '\n';
      }
    }
    buffer[out++] = ch;
  }
  return static_cast<ssize_t>(out);
}

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

ssize_t TextWrite(void* cookie, const char* buffer, size_t size) {
  auto* s = static_cast<TextStream*>(cookie);
  if (!s->DropReadAhead()) return -1;
  std::string translated;
  translated.reserve(size + size / 16);
  for (size_t i = 0; i < size; ++i) {
    if (buffer[i] == '\n') translated += '\r';
    translated += buffer[i];
  }
  if (!WriteAll(s->fd, translated.data(), translated.size())) return 0;
  return static_cast<ssize_t>(size);
}

int TextSeek(void* cookie, off64_t* offset, int whence) {
  auto* s = static_cast<TextStream*>(cookie);
  off64_t target;
  if (whence == SEEK_CUR) {
    off64_t here = ::lseek(s->fd, 0, SEEK_CUR);
    if (here < 0) return -1;
    target = ::lseek(s->fd, here - static_cast<off64_t>(s->Buffered()) + *offset, SEEK_SET);
  } else {
    target = ::lseek(s->fd, *offset, whence);
  }
  if (target < 0) return -1;
  s->raw.clear();
  s->rawPos = 0;
  *offset = target;
  return 0;
}

int TextClose(void* cookie) {
  auto* s = static_cast<TextStream*>(cookie);
  int r = ::close(s->fd);
  delete s;
  return r;
}

}  // namespace

FILE* OpenCrtFile(LPCSTR path, LPCSTR mode, CrtAccess access) {
  if (!path || !mode || !strchr("rwa", mode[0])) {
    errno = EINVAL;
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  bool plus = strchr(mode, '+') != nullptr;
  bool binary = strchr(mode, 'b') != nullptr;
  int flags = O_CLOEXEC;
  switch (mode[0]) {
    case 'r': flags |= plus ? O_RDWR : O_RDONLY; break;
    // "x" with "w": a new file only; an existing name, a symbolic link included, fails (ERROR_FILE_EXISTS).
    case 'w': flags |= (plus ? O_RDWR : O_WRONLY) | O_CREAT | (strchr(mode, 'x') ? O_EXCL : O_TRUNC); break;
    case 'a': flags |= (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND; break;
  }

  std::string native;
  if (!NativePath(path, &native, mode[0] != 'r')) {
    errno = ENOENT;
    return nullptr;
  }
  int fd = OpenLocalFile(native, flags, access == CrtAccess::OwnerOnly ? 0600 : 0666);
  if (fd < 0) {
    SetLastErrorFromErrno(errno, native.c_str());
    return nullptr;
  }

  // The stream's own mode only says which directions are open; creation, truncation and appending were
  // done by open() above. Reading an "a+" file starts at its beginning, as it did on Windows.
  const char* streamMode = plus ? "r+" : (mode[0] == 'r' ? "r" : "w");
  FILE* file;
  if (binary) {
    file = ::fdopen(fd, streamMode);
  } else {
    auto* stream = new TextStream{fd, {}, 0};
    cookie_io_functions_t io{TextRead, TextWrite, TextSeek, TextClose};
    file = ::fopencookie(stream, streamMode, io);
    if (!file) delete stream;
  }
  if (!file) {
    int err = errno;
    ::close(fd);
    SetLastErrorFromErrno(err);
    errno = err;
  }
  return file;
}

}  // namespace platform
