/*
 * Loads bitmap files into DIB sections and copies pixels in and out of them. LoadBitmapA and
 * CreateBitmap both prepare an aligned header with its colour table and pass it to
 * CreateBitmapIndirect, which replaces the held object and fills the new section's memory. The
 * file checks come before that step, so a rejected file leaves the current bitmap in place.
 * Loading and creating return 1 for success and 0 for failure, while the bit copies return the
 * number of bytes copied.
 */
#include "commons/bitmapfile.h"

#include <algorithm>
#include <cstring>

#include "bedrock/assertion.h"
#include "commons/commonsmodule.h"
#include "platform/base/file.h"
#include "platform/ui/dc.h"
#include "platform/ui/dialog.h"
#include "platform/ui/dibformat.h"

IMPLEMENT_DYNAMIC(CBitmapFile, CGdiObject)

namespace {

constexpr char kBitmapFileUnit[] = "BitmapFile";
constexpr UINT kNoBitmapText = 51;  // "Kein Bitmap gefunden."
// The size of BITMAPFILEHEADER: two signature bytes, a 4-byte file size, two reserved words and a
// 4-byte offset to the pixels.
constexpr size_t kFileHeaderBytes = 14;

void ReportNoBitmap() { AfxMessageBox(CommonsLoadString(kNoBitmapText), MB_OK | MB_ICONERROR); }

// The whole file, once its first bytes show a bitmap file that states its own length; false otherwise.
bool ReadCandidate(const char* path, std::vector<uint8_t>& bytes) {
  CFile file;
  // Denying others write access keeps the length measured below valid until the file has been
  // read. The CFile destructor closes the file on each way out.
  if (!path || !file.Open(path, CFile::modeRead | CFile::shareDenyWrite)) return false;
  try {
    const ULONGLONG length = file.GetLength();
    uint8_t header[kFileHeaderBytes];
    if (length < kFileHeaderBytes || file.Read(header, sizeof header) != sizeof header) return false;
    // The size is stored low byte first: 36 10 00 00 (hex) means 0x1036 = 4,150 bytes. The cast on
    // the top byte keeps a value of 0x80 or more from being shifted into the sign bit of an int.
    const uint32_t stated = header[2] | (header[3] << 8) | (header[4] << 16) | (static_cast<uint32_t>(header[5]) << 24);
    // Demanding the exact length rejects truncated files and files with trailing data, and it
    // bounds the resize below by what is really on disk. As the length is at least 14, the
    // subtraction for `rest` cannot wrap.
    if (header[0] != 'B' || header[1] != 'M' || stated != length) return false;
    bytes.assign(header, header + sizeof header);
    bytes.resize(stated);
    const UINT rest = stated - static_cast<UINT>(kFileHeaderBytes);
    return file.Read(bytes.data() + kFileHeaderBytes, rest) == rest;
  } catch (CFileException* e) {
    // MFC file exceptions are thrown as pointers, and the handler has to release them with
    // Delete().
    e->Delete();
    return false;
  }
}

}  // namespace

namespace commons {

bool ReadBitmapFile(const uint8_t* data, size_t size, BitmapFileParts& out) {
  platform::ui::DibFile file;
  if (!platform::ui::ReadDibFile(data, size, file)) return false;
  // Only the plain 40-byte header is accepted; files with a longer or older header type are
  // refused.
  if (file.statedSize != size || file.headerSize != sizeof(BITMAPINFOHEADER)) return false;
  BitmapFileParts parts;
  // Rounds up to whole 4-byte elements, so 42 bytes would take 11. The result is built in a local
  // and moved at the end, which leaves `out` untouched on failure.
  parts.info.resize((file.infoBytes + 3) / 4);
  std::memcpy(parts.info.data(), data + file.infoOffset, file.infoBytes);
  parts.bitsOffset = file.bitsOffset;
  out = std::move(parts);
  return true;
}

}  // namespace commons

int CBitmapFile::LoadBitmapA(const char* path) {
  std::vector<uint8_t> bytes;
  commons::BitmapFileParts parts;
  if (!ReadCandidate(path, bytes) || !commons::ReadBitmapFile(bytes.data(), bytes.size(), parts)) {
    ReportNoBitmap();
    return 0;
  }
  // `bytes` and `parts` only need to live through this call, because the pixels are copied into
  // the section.
  return CreateBitmapIndirect(reinterpret_cast<BITMAPINFO*>(parts.info.data()), bytes.data() + parts.bitsOffset);
}

int CBitmapFile::CreateBitmap(int width, int height, UINT bitsPerPixel, const void* bits) {
  const bool known = bitsPerPixel == 1 || bitsPerPixel == 4 || bitsPerPixel == 8 || bitsPerPixel == 16 ||
                     bitsPerPixel == 24 || bitsPerPixel == 32;
  KVT_ASSERT(known, kBitmapFileUnit);
  // An unsupported depth returns before CreateBitmapIndirect, so the current bitmap survives.
  if (!known) return 0;
  // The header and the depth's colour table, left zeroed.
  const size_t entries = static_cast<size_t>(GetColorNumber(static_cast<WORD>(bitsPerPixel)));
  // For 8 bits this is (40 + 256 x 4) / 4 = 266 elements, for 24 bits 40 / 4 = 10. Using 32-bit
  // elements gives the storage the alignment a BITMAPINFO needs.
  std::vector<uint32_t> info((sizeof(BITMAPINFOHEADER) + entries * sizeof(RGBQUAD)) / 4, 0);
  auto* header = reinterpret_cast<BITMAPINFO*>(info.data());
  header->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  header->bmiHeader.biWidth = width;
  header->bmiHeader.biHeight = height;
  header->bmiHeader.biPlanes = 1;
  header->bmiHeader.biBitCount = static_cast<WORD>(bitsPerPixel);
  header->bmiHeader.biCompression = BI_RGB;
  return CreateBitmapIndirect(header, bits);
}

// The old object is deleted first, so a failed creation leaves this one empty. `bits` must supply
// full rows including their padding: 10 pixels at 24 bits are 30 bytes, stored as 32.
int CBitmapFile::CreateBitmapIndirect(BITMAPINFO* header, const void* bits) {
  DeleteObject();
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  void* pixels = nullptr;
  HBITMAP section = header ? ::CreateDIBSection(dc.GetSafeHdc(), header, DIB_RGB_COLORS, &pixels, nullptr, 0) : nullptr;
  dc.DeleteDC();
  KVT_ASSERT(section, kBitmapFileUnit);
  if (!section) return 0;
  Attach(section);
  BITMAP description{};
  GetBitmap(&description);
  const DWORD bytes = static_cast<DWORD>(description.bmWidthBytes) * static_cast<DWORD>(description.bmHeight);
  // The count equals the section's length, so a shortfall comes from missing source bits or
  // inaccessible pixel memory. The new section stays attached although 0 is returned.
  if (SetBitmapBits(bytes, bits) < bytes) {
    ReportNoBitmap();
    return 0;
  }
  return 1;
}

int CBitmapFile::GetBitmap(BITMAP* out) {
  KVT_ASSERT(m_hObject, kBitmapFileUnit);
  return m_hObject && out ? GetObject(sizeof(BITMAP), out) : 0;
}

namespace {

// The section's pixel memory and its length; null when there is no section.
uint8_t* PixelMemory(const CGdiObject& bitmap, DWORD* length) {
  BITMAP description{};
  *length = 0;
  // bmBits is set only for DIB sections, so other bitmaps yield null and the two copy functions
  // below then return 0.
  if (!bitmap.m_hObject || !bitmap.GetObject(sizeof description, &description) || !description.bmBits) return nullptr;
  *length = static_cast<DWORD>(description.bmWidthBytes) * static_cast<DWORD>(description.bmHeight);
  return static_cast<uint8_t*>(description.bmBits);
}

}  // namespace

DWORD CBitmapFile::SetBitmapBits(DWORD count, const void* bits) {
  DWORD length = 0;
  uint8_t* memory = bits ? PixelMemory(*this, &length) : nullptr;
  if (!memory) return 0;
  // Copies no more than the section holds: 100 bytes offered to a 64-byte section copy 64, and the
  // return value tells the caller so.
  const DWORD copied = std::min(count, length);
  std::memcpy(memory, bits, copied);
  return copied;
}

// The counterpart of SetBitmapBits; `out` must have room for the smaller of `count` and the
// section's length.
DWORD CBitmapFile::GetBitmapBits(DWORD count, void* out) {
  DWORD length = 0;
  const uint8_t* memory = out ? PixelMemory(*this, &length) : nullptr;
  if (!memory) return 0;
  const DWORD copied = std::min(count, length);
  std::memcpy(out, memory, copied);
  return copied;
}

CBitmapFile* CBitmapFile::FromHandle(HBITMAP handle) { return CGdiObjectTemporaries::Get<CBitmapFile>(handle); }

// Depths up to 8 bits use a table of 2 to the power of the depth, while deeper pixels hold their
// colour directly and need none. CreateBitmap sizes its header by this number.
int CBitmapFile::GetColorNumber(WORD bitsPerPixel) {
  switch (bitsPerPixel) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    case 16:
    case 24:
    case 32: return 0;
    default: KVT_ASSERT(false, kBitmapFileUnit); return 0;
  }
}
