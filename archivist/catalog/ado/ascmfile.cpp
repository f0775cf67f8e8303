/*
 * Keeps bytes in a memory file as pairs of hexadecimal characters and turns them back when they
 * are read. Write and Read encode and decode at the base file's position, which counts characters,
 * while GetPosition, Seek and SetLength convert between bytes and characters by the factor 2.
 * Writing and reading share that one position, so a caller moves back before reading what it has
 * just written.
 */
#include "archivist/catalog/ado/ascmfile.h"

#include <algorithm>
#include <vector>

#include "bedrock/assertion.h"

IMPLEMENT_DYNAMIC(CAsciiMemFile, CMemFile)

namespace {

constexpr ULONGLONG kMostCharacters = 32767;

}  // namespace

CAsciiMemFile::CAsciiMemFile(UINT growBytes) : CMemFile(growBytes) {}

void CAsciiMemFile::Write(const void* buffer, UINT count) {
  KVT_ASSERT(buffer != nullptr, "ASCMFILE");
  if (!buffer || count == 0) return;
  static const char kDigits[] = "0123456789ABCDEF";
  const BYTE* bytes = static_cast<const BYTE*>(buffer);
  std::vector<char> text(static_cast<size_t>(count) * 2);
  // The high half comes first: 0x4F gives "4" from 0x4F >> 4 and "F" from 0x4F & 0x0F.
  for (UINT i = 0; i < count; ++i) {
    text[2 * i] = kDigits[bytes[i] >> 4];
    text[2 * i + 1] = kDigits[bytes[i] & 0x0F];
  }
  CMemFile::Write(text.data(), static_cast<UINT>(text.size()));
}

UINT CAsciiMemFile::Read(void* buffer, UINT count) {
  KVT_ASSERT(buffer != nullptr, "ASCMFILE");
  if (!buffer) return 0;
  const ULONGLONG position = CMemFile::GetPosition();
  // GetLength is the base's and counts characters, so it is compared with the base's position.
  // With 5 characters left, 5 / 2 allows 2 bytes and the odd character stays unread.
  const ULONGLONG left = GetLength() > position ? GetLength() - position : 0;
  const UINT bytes = static_cast<UINT>(std::min<ULONGLONG>(count, left / 2));
  BYTE* out = static_cast<BYTE*>(buffer);
  for (UINT i = 0; i < bytes; ++i) {
    char pair[3] = {};
    CMemFile::Read(pair, 2);
    out[i] = static_cast<BYTE>(ahtoi(pair));
  }
  return bytes;
}

ULONGLONG CAsciiMemFile::GetPosition() const { return CMemFile::GetPosition() / 2; }

LONG CAsciiMemFile::Seek(LONG offset, UINT from) {
  // The offset is widened before it is doubled, because 2 * offset would overflow a LONG above
  // 1073741823.
  return static_cast<LONG>(CMemFile::Seek(2 * static_cast<LONGLONG>(offset), from) / 2);
}

void CAsciiMemFile::SetLength(ULONG length) {
  KVT_ASSERT(length <= kMostCharacters, "ASCMFILE");
  CMemFile::SetLength(2 * static_cast<ULONGLONG>(length));
}

CString CAsciiMemFile::AsString() {
  const ULONGLONG length = GetLength();
  KVT_ASSERT(length <= kMostCharacters, "ASCMFILE");
  // The position is saved in characters, so an odd one is restored exactly too.
  const ULONGLONG position = CMemFile::GetPosition();
  CString text;
  CMemFile::Seek(0, CFile::begin);
  char* characters = text.GetBufferSetLength(static_cast<int>(length));
  const UINT read = CMemFile::Read(characters, static_cast<UINT>(length));
  text.ReleaseBuffer(static_cast<int>(read));
  CMemFile::Seek(static_cast<LONGLONG>(position), CFile::begin);
  return text;
}

int ahtoi(LPCSTR text) {
  KVT_ASSERT(text != nullptr, "AHTOI");
  if (!text) return 0;
  unsigned value = 0;
  for (const char* c = text; *c && *c != '\n'; ++c) {
    CString one(*c);
    one.MakeUpper();
    unsigned digit = static_cast<unsigned>(static_cast<BYTE>(one[0])) - '0';
    // "F" is 70 - 48 = 22, less 7 gives 15, so "4F" becomes 4 * 16 + 15 = 79. The signed
    // comparison keeps codes below "0", which have wrapped to huge unsigned values, from losing 7
    // as well.
    if (static_cast<int>(digit) > 9) digit -= 7;
    value = value * 16 + digit;
  }
  return static_cast<int>(value);
}
