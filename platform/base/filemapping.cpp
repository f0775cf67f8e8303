/*
 * Emulates Win32 memory sections that have no file behind them, using an anonymous memfd for each.
 * CreateFileMapping sizes the memfd and wraps it in a SectionObject behind a handle; MapViewOfFile
 * looks the object up again and maps part of it shared, so views of one section see each other's
 * writes. Each view's length is recorded by address, because munmap needs a length and
 * UnmapViewOfFile is given only the address.
 */
#include "platform/base/filemapping.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "platform/base/lasterror.h"

namespace {

constexpr uint64_t kViewGranularity = 65536;

class SectionObject : public platform::HandleObject {
 public:
  SectionObject(int fd, uint64_t size, bool writable) : m_fd(fd), m_size(size), m_writable(writable) {}
  // Views already mapped outlive the descriptor, since a mapping keeps its own reference to the
  // memory.
  ~SectionObject() override { ::close(m_fd); }
  int fd() const { return m_fd; }
  uint64_t size() const { return m_size; }
  bool writable() const { return m_writable; }

 private:
  int m_fd;
  uint64_t m_size;
  bool m_writable;
};

// The views of the process by address, with their lengths, for UnmapViewOfFile.
std::mutex g_viewsLock;
// Hold g_viewsLock for as long as the returned map is in use.
std::map<const void*, size_t>& Views() {
  static std::map<const void*, size_t> views;
  return views;
}

}  // namespace

HANDLE CreateFileMapping(HANDLE file, LPSECURITY_ATTRIBUTES, DWORD protect, DWORD maximumSizeHigh,
                         DWORD maximumSizeLow, LPCSTR name) {
  if (file != INVALID_HANDLE_VALUE || (name && *name)) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  const uint64_t size = (static_cast<uint64_t>(maximumSizeHigh) << 32) | maximumSizeLow;
  if (size == 0 || (protect != PAGE_READWRITE && protect != PAGE_READONLY)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const int fd = ::memfd_create("section", MFD_CLOEXEC);
  if (fd < 0) {
    platform::SetLastErrorFromErrno(errno);
    return nullptr;
  }
  // A new memfd is empty; this gives it its length, reading as zeros. A size of 2^63 or more turns
  // negative as off_t and fails with EINVAL, reported as lack of memory.
  if (::ftruncate(fd, static_cast<off_t>(size)) != 0) {
    const int err = errno;
    ::close(fd);
    SetLastError(err == EFBIG || err == EINVAL ? ERROR_NOT_ENOUGH_MEMORY : platform::Win32ErrorFromErrno(err));
    return nullptr;
  }
  HANDLE handle = platform::NewHandle(std::make_shared<SectionObject>(fd, size, protect == PAGE_READWRITE));
  if (handle) SetLastError(0);
  return handle;
}

LPVOID MapViewOfFile(HANDLE mapping, DWORD desiredAccess, DWORD fileOffsetHigh, DWORD fileOffsetLow, SIZE_T bytes) {
  auto section = std::dynamic_pointer_cast<SectionObject>(platform::ObjectFromHandle(mapping));
  if (!section) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  const uint64_t offset = (static_cast<uint64_t>(fileOffsetHigh) << 32) | fileOffsetLow;
  if (offset % kViewGranularity != 0) {
    SetLastError(ERROR_MAPPED_ALIGNMENT);
    return nullptr;
  }
  const bool write = (desiredAccess & FILE_MAP_WRITE) != 0;
  // The order matters: once offset < size is known, the subtraction cannot wrap, whereas offset +
  // bytes could. With size 100000 and offset 65536, up to 34464 bytes may be asked for.
  if ((write && !section->writable()) || offset >= section->size() || bytes > section->size() - offset) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  const size_t length = bytes ? bytes : static_cast<size_t>(section->size() - offset);
  void* address = ::mmap(nullptr, length, write ? PROT_READ | PROT_WRITE : PROT_READ, MAP_SHARED, section->fd(),
                         static_cast<off_t>(offset));
  if (address == MAP_FAILED) {
    SetLastError(errno == ENOMEM ? ERROR_NOT_ENOUGH_MEMORY : platform::Win32ErrorFromErrno(errno));
    return nullptr;
  }
  std::lock_guard<std::mutex> lock(g_viewsLock);
  Views()[address] = length;
  return address;
}

BOOL UnmapViewOfFile(LPCVOID baseAddress) {
  size_t length = 0;
  {
    std::lock_guard<std::mutex> lock(g_viewsLock);
    auto view = Views().find(baseAddress);
    if (view == Views().end()) {
      SetLastError(ERROR_INVALID_ADDRESS);
      return FALSE;
    }
    length = view->second;
    // Erased before munmap: once the address is free, another thread may map and record a new view
    // there, and a later erase would drop that entry.
    Views().erase(view);
  }
  ::munmap(const_cast<void*>(baseAddress), length);
  return TRUE;
}
