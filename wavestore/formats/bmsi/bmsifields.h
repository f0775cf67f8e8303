// Field access on the bytes of a BMSI file: little-endian integers and fixed-width texts at byte offsets.
//
// A view does not own its bytes. Every read checks its range: a field that does not lie whole inside the
// bytes reads as 0 (texts as empty), so a crafted or cut file never makes a reader go past its buffer.
// Readers that must tell a missing field from a zero one ask Has first.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/base/cstring.h"
#include "platform/base/types.h"

namespace bmsi {

class CByteView {
 public:
  CByteView() = default;
  CByteView(const BYTE* data, size_t size) : m_pData(size ? data : nullptr), m_nSize(data ? size : 0) {}
  explicit CByteView(const std::vector<BYTE>& bytes) : CByteView(bytes.data(), bytes.size()) {}

  const BYTE* Data() const { return m_pData; }
  size_t Size() const { return m_nSize; }
  // True when the `length` bytes at `offset` lie inside the view.
  bool Has(size_t offset, size_t length) const { return offset <= m_nSize && length <= m_nSize - offset; }
  // The bytes from `offset` on (empty when the offset lies outside).
  CByteView From(size_t offset) const;
  CByteView Part(size_t offset, size_t length) const;

  BYTE U8(size_t offset) const { return Has(offset, 1) ? m_pData[offset] : 0; }
  signed char I8(size_t offset) const { return static_cast<signed char>(U8(offset)); }
  WORD U16(size_t offset) const;
  short I16(size_t offset) const { return static_cast<short>(U16(offset)); }
  LONG I32(size_t offset) const;
  // At most `width` characters up to the first zero byte, leading and trailing white space removed; the
  // part of the field outside the view is left out.
  CString Text(size_t offset, size_t width) const;

 private:
  const BYTE* m_pData = nullptr;
  size_t m_nSize = 0;
};

// Removes leading and trailing white space (blanks, tabs, line ends).
void TrimString(CString& text);
// Cuts the text to its first n characters.
void LimitString(CString& text, int n);

}  // namespace bmsi
