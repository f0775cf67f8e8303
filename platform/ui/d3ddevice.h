// Pieces of the software device (d3d9.h) shared by its files. Internal to platform/ui.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/ui/d3d9.h"

namespace platform::ui::d3d {

// Reference counting for the device's objects: created with one reference, deleted when the last goes.
template <class Interface>
class ComObject : public Interface {
 public:
  virtual ~ComObject() = default;
  STDMETHOD(QueryInterface)(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!(riid == IID_IUnknown)) return E_NOINTERFACE;
    this->AddRef();
    *object = static_cast<IUnknown*>(this);
    return S_OK;
  }
  STDMETHOD_(ULONG, AddRef)() override { return ++m_references; }
  STDMETHOD_(ULONG, Release)() override {
    const ULONG left = --m_references;
    if (left == 0) delete this;
    return left;
  }

 private:
  std::atomic<ULONG> m_references{1};
};

// Where a vertex keeps its elements: byte offsets in stream 0, -1 when absent.
struct VertexLayout {
  int position = -1;
  int normal = -1;
  int colour = -1;
};

D3DCAPS9 SoftwareCaps();
bool AcceptParameters(const D3DPRESENT_PARAMETERS& params);
// Points locked at rect (the whole surface when null) of a surface whose rows are width pixels long.
HRESULT LockSurfaceRect(uint8_t* bits, int width, int height, int bytesPerPixel, const RECT* rect,
                        D3DLOCKED_RECT* locked);

// The pixels of a BMP file (file header, then a DIB) as 0x00RRGGBB, top row first; false when a count or
// length does not fit the `size` bytes.
bool ReadBmpFile(const uint8_t* data, size_t size, int& width, int& height, std::vector<uint32_t>& pixels);

}  // namespace platform::ui::d3d
