// A block of memory shared by the processes of this user that open it by the same name: the place for
// the few values that every running process of the suite must see (counts of processes using a
// resource). Use the interlocked operations of sync.h on it.
//
// Lifetime: the block exists while at least one process has it open, as a data section shared by all
// processes that load a library did. The first process to open it while no other has it open finds it
// zeroed, even when an earlier generation of processes left values behind (a process that was killed
// never gave back what it counted). It is a file in the user's runtime folder (runtimefolder.h), mapped
// into each process; the system drops a dead process's hold on it.
#pragma once

#include <cstddef>

#include "platform/base/types.h"

namespace platform {

class SharedMemoryBlock {
 public:
  SharedMemoryBlock() = default;
  ~SharedMemoryBlock() { Close(); }
  SharedMemoryBlock(const SharedMemoryBlock&) = delete;
  SharedMemoryBlock& operator=(const SharedMemoryBlock&) = delete;

  // Maps the block of that name, at least `size` bytes (a block that another process opened smaller
  // grows, with zeros). FALSE with the last error set when the runtime folder or the file cannot be had.
  // Threads of one process must not open and close the same object at the same time.
  BOOL Open(LPCSTR name, size_t size);
  void Close();

  void* Data() const { return m_data; }
  size_t Size() const { return m_size; }
  // TRUE when no other process had the block open when this one opened it (it was zeroed).
  BOOL IsFirst() const { return m_first; }

 private:
  int m_fd = -1;
  void* m_data = nullptr;
  size_t m_size = 0;
  BOOL m_first = FALSE;
};

}  // namespace platform
