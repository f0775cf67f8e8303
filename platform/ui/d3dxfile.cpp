/*
 * Moves programs and pictures between files and the device: program text becomes a blob of tokens,
 * a BMP file becomes a texture with its chain of smaller levels, and a locked surface becomes a
 * BMP file. Both loaders pull the whole file into memory through ReadWholeFile and parse that
 * buffer, so a read error is told apart from bad contents by the HRESULT. They clear their output
 * pointers before any check, so a caller that passed one finds null after a failure. Saving builds
 * the complete file image in memory before anything is written to disk.
 */
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/exceptions.h"
#include "platform/base/file.h"
#include "platform/base/replacefile.h"
#include "platform/ui/d3ddevice.h"
#include "platform/ui/d3dvertexprogram.h"
#include "platform/ui/d3dx9.h"
#include "platform/ui/dibformat.h"

namespace {

constexpr HRESULT kFileNotFound = static_cast<HRESULT>(0x80070002);
// Files the library reads are small (a program text, a floor picture); anything larger is refused.
constexpr ULONGLONG kMaxFileBytes = 64u << 20;

class Blob final : public platform::ui::d3d::ComObject<ID3DXBuffer> {
 public:
  explicit Blob(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) {}
  STDMETHOD_(void*, GetBufferPointer)() override { return m_bytes.data(); }
  STDMETHOD_(DWORD, GetBufferSize)() override { return static_cast<DWORD>(m_bytes.size()); }

 private:
  std::vector<uint8_t> m_bytes;
};

// A missing file and a missing folder both become kFileNotFound; other open errors give E_FAIL.
// The file is opened without denying others access, so an editor may still hold it.
HRESULT ReadWholeFile(LPCSTR path, std::vector<uint8_t>& bytes) {
  if (!path) return D3DERR_INVALIDCALL;
  CFile file;
  CFileException error;
  if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone, &error))
    return error.m_cause == CFileException::fileNotFound || error.m_cause == CFileException::badPath ? kFileNotFound
                                                                                                       : E_FAIL;
  const ULONGLONG length = file.GetLength();
  // This check must come before the resize: it bounds the allocation and keeps the casts to size_t
  // and UINT lossless.
  if (length > kMaxFileBytes) return D3DXERR_INVALIDDATA;
  bytes.resize(static_cast<size_t>(length));
  // An empty file skips the read and succeeds with no bytes, leaving the parsers to reject it. A
  // short read counts as a failure.
  if (length && file.Read(bytes.data(), static_cast<UINT>(length)) != length) return E_FAIL;
  return S_OK;
}

}  // namespace

HRESULT D3DXAssembleShaderFromFileA(LPCSTR file, const D3DXMACRO* defines, LPD3DXINCLUDE include, DWORD flags,
                                    LPD3DXBUFFER* shader, LPD3DXBUFFER* errors) {
  if (shader) *shader = nullptr;
  if (errors) *errors = nullptr;
  if (!shader) return D3DERR_INVALIDCALL;
  // The macro list ends at an entry with a null Name, so a list holding only that entry is the
  // same as none and is accepted.
  if ((defines && defines[0].Name) || include || (flags & ~DWORD{D3DXSHADER_DEBUG})) return E_NOTIMPL;
  std::vector<uint8_t> text;
  HRESULT hr = ReadWholeFile(file, text);
  if (FAILED(hr)) return hr;
  std::string error;
  std::vector<uint32_t> tokens =
      platform::ui::d3d::AssembleVertexProgram(reinterpret_cast<const char*>(text.data()), text.size(), error);
  // Even the shortest program has a version and an end token, so an empty vector can only mean
  // failure.
  if (tokens.empty()) {
    if (errors) {
      std::string message = std::string(file) + "(" + error + ")";
      *errors = new Blob(std::vector<uint8_t>(message.c_str(), message.c_str() + message.size() + 1));
    }
    return D3DXERR_INVALIDDATA;
  }
  std::vector<uint8_t> bytes(tokens.size() * 4);
  // The tokens are copied in memory order, so the buffer pointer can be read back as 32-bit
  // tokens.
  std::memcpy(bytes.data(), tokens.data(), bytes.size());
  *shader = new Blob(std::move(bytes));
  return S_OK;
}

namespace platform::ui::d3d {

// Width and height are set only after every check has passed; on false the caller must ignore the
// outputs.
bool ReadBmpFile(const uint8_t* data, size_t size, int& width, int& height, std::vector<uint32_t>& pixels) {
  BITMAPFILEHEADER file;
  if (size < sizeof file) return false;
  std::memcpy(&file, data, sizeof file);
  // The letters BM read as a little-endian word.
  if (file.bfType != 0x4D42) return false;
  DibLayout layout;
  if (!ReadDibHeader(data + sizeof file, size - sizeof file, layout)) return false;
  // The order matters: bfOffBits is known not to exceed size before it is subtracted, so the
  // unsigned difference cannot wrap. With size 70 and bfOffBits 54, at most 16 image bytes are
  // accepted.
  if (file.bfOffBits < sizeof file || file.bfOffBits > size || layout.ImageBytes() > size - file.bfOffBits)
    return false;
  pixels = DibToPixels(layout, data + file.bfOffBits);
  width = layout.width;
  height = layout.height;
  return true;
}

}  // namespace platform::ui::d3d

HRESULT D3DXCreateTextureFromFileExA(IDirect3DDevice9* device, LPCSTR file, UINT width, UINT height, UINT mipLevels,
                                     DWORD usage, D3DFORMAT format, D3DPOOL pool, DWORD filter, DWORD mipFilter,
                                     D3DCOLOR colourKey, void* info, void* palette, IDirect3DTexture9** texture) {
  if (texture) *texture = nullptr;
  if (!device || !texture) return D3DERR_INVALIDCALL;
  // Both 0 and D3DX_DEFAULT mean the file's own size and a full chain. Other requests are refused
  // rather than ignored.
  if ((width != 0 && width != D3DX_DEFAULT) || (height != 0 && height != D3DX_DEFAULT) ||
      (mipLevels != 0 && mipLevels != D3DX_DEFAULT) || usage != 0 || format != D3DFMT_UNKNOWN || colourKey != 0 ||
      info || palette)
    return E_NOTIMPL;
  std::vector<uint8_t> bytes;
  HRESULT hr = ReadWholeFile(file, bytes);
  if (FAILED(hr)) return hr;
  int w = 0, h = 0;
  std::vector<uint32_t> pixels;
  if (!platform::ui::d3d::ReadBmpFile(bytes.data(), bytes.size(), w, h, pixels)) return D3DXERR_INVALIDDATA;
  IDirect3DTexture9* made = nullptr;
  // A level count of 0 asks the device for the whole chain down to 1 x 1.
  hr = device->CreateTexture(static_cast<UINT>(w), static_cast<UINT>(h), 0, 0, D3DFMT_X8R8G8B8, pool, &made, nullptr);
  if (FAILED(hr)) return hr;
  for (uint32_t& p : pixels) p |= 0xFF000000u;  // X8R8G8B8: the unused byte reads as opaque
  // Each level halves the one before with a 2 x 2 box (edge texels repeated for odd sizes).
  int lw = w, lh = h;
  // On entry to each pass, pixels holds the picture for this level, lw x lh in size. The halving
  // with a floor of 1 has to match the level sizes of the device: 5 x 3 is followed by 2 x 1 and 1
  // x 1. Rows are copied one by one because Pitch may be larger than lw * 4.
  for (DWORD level = 0; level < made->GetLevelCount(); ++level) {
    D3DLOCKED_RECT locked{};
    made->LockRect(level, &locked, nullptr, 0);
    for (int y = 0; y < lh; ++y)
      std::memcpy(static_cast<uint8_t*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch,
                  &pixels[static_cast<size_t>(y) * lw], static_cast<size_t>(lw) * 4);
    made->UnlockRect(level);
    const int nw = std::max(1, lw / 2), nh = std::max(1, lh / 2);
    std::vector<uint32_t> next(static_cast<size_t>(nw) * nh);
    for (int y = 0; y < nh; ++y)
      for (int x = 0; x < nw; ++x) {
        uint32_t sum[3] = {};
        for (int dy = 0; dy < 2; ++dy)
          for (int dx = 0; dx < 2; ++dx) {
            // The clamp keeps a side of one texel in range: with lw 1, x 0 and dx 1, index 1
            // becomes 0. That texel is then counted twice, so the divisor stays 4.
            const uint32_t p = pixels[static_cast<size_t>(std::min(lh - 1, 2 * y + dy)) * lw + std::min(lw - 1, 2 * x + dx)];
            for (int c = 0; c < 3; ++c) sum[c] += (p >> (8 * c)) & 0xFF;
          }
        // Adding 2 rounds to nearest: 10, 10, 10 and 12 sum to 42 and give 11. Four times 255
        // still gives 255, so no channel spills into the next.
        next[static_cast<size_t>(y) * nw + x] = 0xFF000000u | ((sum[2] + 2) / 4) << 16 | ((sum[1] + 2) / 4) << 8 | (sum[0] + 2) / 4;
      }
    pixels.swap(next);
    lw = nw;
    lh = nh;
  }
  (void)filter;
  (void)mipFilter;
  *texture = made;
  return S_OK;
}

HRESULT D3DXCreateTextureFromFileA(IDirect3DDevice9* device, LPCSTR file, IDirect3DTexture9** texture) {
  return D3DXCreateTextureFromFileExA(device, file, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN,
                                      D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, texture);
}

HRESULT D3DXSaveSurfaceToFileA(LPCSTR file, D3DXIMAGE_FILEFORMAT format, IDirect3DSurface9* surface,
                               const void* palette, const RECT* rect) {
  if (!file || !surface) return D3DERR_INVALIDCALL;
  if (format != D3DXIFF_BMP || palette || rect) return E_NOTIMPL;
  D3DSURFACE_DESC desc{};
  HRESULT hr = surface->GetDesc(&desc);
  if (FAILED(hr)) return hr;
  // Both formats keep red, green and blue in the same bits; alpha is dropped.
  if (desc.Format != D3DFMT_X8R8G8B8 && desc.Format != D3DFMT_A8R8G8B8) return E_NOTIMPL;
  D3DLOCKED_RECT locked{};
  hr = surface->LockRect(&locked, nullptr, D3DLOCK_READONLY);
  if (FAILED(hr)) return hr;
  const int width = static_cast<int>(desc.Width), height = static_cast<int>(desc.Height);
  // BMP rows are padded to a multiple of four bytes: width 3 has 9 colour bytes in a row of 12.
  // The padding stays zero from the vector's initialisation.
  const size_t rowBytes = platform::ui::DibRowBytes(width, 24);
  BITMAPFILEHEADER header{};
  BITMAPINFOHEADER info{};
  info.biSize = sizeof info;
  info.biWidth = width;
  info.biHeight = height;  // bottom-up, as BMP files usually are
  info.biPlanes = 1;
  info.biBitCount = 24;
  info.biCompression = BI_RGB;
  info.biSizeImage = static_cast<DWORD>(rowBytes * height);
  header.bfType = 0x4D42;
  header.bfOffBits = sizeof header + sizeof info;
  header.bfSize = header.bfOffBits + info.biSizeImage;
  std::vector<uint8_t> bytes(header.bfSize);
  std::memcpy(bytes.data(), &header, sizeof header);
  std::memcpy(bytes.data() + sizeof header, &info, sizeof info);
  for (int y = 0; y < height; ++y) {
    const auto* source = reinterpret_cast<const uint32_t*>(static_cast<uint8_t*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch);
    // Flips the picture for the bottom-up layout: with height 4, surface row 0 lands in file row
    // 3.
    uint8_t* row = bytes.data() + header.bfOffBits + static_cast<size_t>(height - 1 - y) * rowBytes;
    for (int x = 0; x < width; ++x) {
      // The file stores blue, green, red: 0x00112233 is written as 33 22 11.
      row[3 * x] = source[x] & 0xFF;
      row[3 * x + 1] = (source[x] >> 8) & 0xFF;
      row[3 * x + 2] = (source[x] >> 16) & 0xFF;
    }
  }
  // The pixels are copied by now, so the surface is not kept locked during the disk write.
  surface->UnlockRect();
  return platform::ReplaceFileContents(file, bytes.data(), bytes.size()) ? S_OK : E_FAIL;
}
