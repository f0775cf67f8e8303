/*
 * Cuts views out of a byte buffer and decodes integers and texts from them; integers are put
 * together byte by byte, so neither host byte order nor alignment matters.
 */
#include "wavestore/formats/bmsi/bmsifields.h"

namespace bmsi {

CByteView CByteView::From(size_t offset) const {
  if (offset >= m_nSize) return CByteView();
  return CByteView(m_pData + offset, m_nSize - offset);
}

// The length is clipped: Part(6, 10) of an 8-byte view gives 2 bytes.
CByteView CByteView::Part(size_t offset, size_t length) const {
  CByteView rest = From(offset);
  return CByteView(rest.m_pData, length < rest.m_nSize ? length : rest.m_nSize);
}

WORD CByteView::U16(size_t offset) const {
  if (!Has(offset, 2)) return 0;
  return static_cast<WORD>(m_pData[offset] | (m_pData[offset + 1] << 8));
}

LONG CByteView::I32(size_t offset) const {
  if (!Has(offset, 4)) return 0;
  // Unsigned before shifting, since a top byte of 0x80 or more would not fit an int; FF FF FF FF
  // gives -1.
  const DWORD value = static_cast<DWORD>(m_pData[offset]) | (static_cast<DWORD>(m_pData[offset + 1]) << 8) |
                      (static_cast<DWORD>(m_pData[offset + 2]) << 16) |
                      (static_cast<DWORD>(m_pData[offset + 3]) << 24);
  return static_cast<LONG>(value);
}

CString CByteView::Text(size_t offset, size_t width) const {
  CString text;
  // The test of the offset alone keeps out huge offsets, for which offset + i could wrap round to
  // a small index.
  for (size_t i = 0; i < width && offset + i < m_nSize && offset <= m_nSize; ++i) {
    const char c = static_cast<char>(m_pData[offset + i]);
    if (c == '\0') break;
    text += c;
  }
  TrimString(text);
  return text;
}

void TrimString(CString& text) { text.Trim(" \t\r\n\v\f"); }

void LimitString(CString& text, int n) {
  if (n >= 0 && text.GetLength() > n) text = text.Left(n);
}

}  // namespace bmsi
