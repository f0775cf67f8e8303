// CAsciiMemFile: a memory file that keeps every byte written to it as two upper-case hexadecimal characters,
// so that binary content (an object stream written through an archive, say) can be handed out as one
// printable text. Positions, offsets and lengths given to and returned by this class count bytes; the
// memory file underneath counts characters, and its own Seek and SetLength, reached through a reference to
// CMemFile or CFile, keep counting characters.
//
// Failed preconditions (a null buffer, a length above 32767 bytes, a text above 32767 characters) are
// reported with the assertion dialog; the operation then does what it safely can.
#pragma once

#include "platform/base/file.h"

// Seek and SetLength in bytes stand beside the character-counting ones of the base on purpose.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Woverloaded-virtual"
#endif

class CAsciiMemFile : public CMemFile {
  DECLARE_DYNAMIC(CAsciiMemFile)
 public:
  // growBytes: the characters by which the buffer grows.
  explicit CAsciiMemFile(UINT growBytes = 1024);

  // Each byte as "%02X".
  void Write(const void* buffer, UINT count) override;
  // Up to count bytes, each from the next two characters; stops when fewer than two remain. The bytes read.
  UINT Read(void* buffer, UINT count) override;
  // The character position divided by 2.
  ULONGLONG GetPosition() const override;
  // Moves by twice the offset from the origin (CFile::begin, current, end); the new position in bytes.
  virtual LONG Seek(LONG offset, UINT from);
  // The length in bytes, at most 32767: twice as many characters.
  virtual void SetLength(ULONG length);
  // Every character written, whatever the position.
  CString AsString();
};

#if defined(__clang__)
#pragma clang diagnostic pop
#endif

// The value of a hexadecimal text up to its end or its first line feed. Characters are not checked: one that
// is no hexadecimal digit adds its computed value (its code less that of "0", less 7 again above 9) as it
// comes, and the value wraps at 32 bits. 0 for a null text (reported).
int ahtoi(LPCSTR text);
