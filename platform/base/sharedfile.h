// CSharedFile: a memory file kept in one global memory block (globalmem.h), the form in which the clipboard
// and data exchange pass bytes between owners.
#pragma once

#include "platform/base/file.h"
#include "platform/base/globalmem.h"

class CSharedFile : public CMemFile {
  DECLARE_DYNAMIC(CSharedFile)
 public:
  // The block is allocated with allocFlags on the first write and grows in steps of growBytes.
  explicit CSharedFile(UINT allocFlags = GMEM_DDESHARE | GMEM_MOVEABLE, UINT growBytes = 4096);
  // Frees the file's own block; a block given with SetHandle is only unlocked.
  ~CSharedFile() override;

  // Gives the file's block to the caller, unlocked (null when there is none), and empties the file. The block
  // grew in steps, so it may be longer than what was written: GetLength() tells the length before this.
  HGLOBAL Detach();
  // Reads (and writes within) the caller's block, whose whole size is the file's content. The block stays
  // the caller's: it is locked until Detach, Close or the destructor, which leave it allocated; a write past
  // its end fails with CFileException::diskFull. An earlier block of the file's own is freed first.
  void SetHandle(HGLOBAL memory);

  void Close() override;

 protected:
  BYTE* Alloc(SIZE_T bytes) override;
  BYTE* Realloc(BYTE* block, SIZE_T bytes) override;
  void Free(BYTE* block) override;

 private:
  UINT m_allocFlags;
  UINT m_growStep;
  HGLOBAL m_memory = nullptr;  // locked while the file uses it
};
