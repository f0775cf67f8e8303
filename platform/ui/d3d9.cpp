/*
 * Implements a subset of Direct3D 9 on the CPU, behind the COM interfaces that callers of the real
 * API use. Direct3DCreate9 gives an object that answers capability queries and creates devices; a
 * device holds the render state, the bound buffers and the colour and depth arrays. A draw call
 * checks its ranges, turns vertices into clip-space positions with the matrices or a decoded
 * vertex program, and passes a plain triangle list to DrawTriangles. Draws are accepted between
 * BeginScene and EndScene with a vertex buffer, a non-zero stride and a vertex layout set. Present
 * then copies the colour array to a window through GDI.
 */
#include "platform/ui/d3d9.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "platform/ui/d3ddevice.h"
#include "platform/ui/d3drasterizer.h"
#include "platform/ui/dc.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/window.h"
#include "platform/ui/windowdc.h"

namespace platform::ui {
namespace {
// Shared by the devices of the process and read again at each draw, so a new value counts from the
// next draw on. It is atomic because the setter may run on another thread than the drawing.
std::atomic<unsigned> g_threads{0};
}
void SetSoftwareDeviceThreads(unsigned threads) { g_threads = threads; }
}  // namespace platform::ui

namespace platform::ui::d3d {
namespace {

// SetFVF and CreateVertexBuffer refuse a format with a bit outside this mask. A new bit here also
// needs its offset worked out in SetFVF.
constexpr DWORD kKnownFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE;
// The bound keeps VertexCount's arithmetic inside 32 bits: 0xFFFFF triangles of a list need
// 3,145,725 vertices. SoftwareCaps reports the same number.
constexpr DWORD kMaxPrimitives = 0xFFFFF;

// Bytes per texel of the texture formats the device keeps.
int TexelBytes(D3DFORMAT format) {
  // The 0 for other formats doubles as "not supported": CreateTexture and CheckDeviceFormat refuse
  // a format by testing for it.
  switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8: return 4;
    case D3DFMT_A4R4G4B4: return 2;
    default: return 0;
  }
}

// The vertex and index buffers: bytes that Lock hands out a pointer into.
template <class Interface>
class BufferObject final : public ComObject<Interface> {
 public:
  // The length is fixed for the life of the object, so a pointer from Lock stays good while the
  // buffer exists, and the range checks of the draw calls can rely on the size.
  explicit BufferObject(UINT length) : m_bytes(length) {}
  STDMETHOD(Lock)(UINT offset, UINT size, void** data, DWORD) override {
    // A size of 0 locks everything from offset on.
    if (!data || offset > m_bytes.size()) return D3DERR_INVALIDCALL;
    // The offset has been checked by now, so the subtraction cannot wrap. In a buffer of 100
    // bytes, offset 40 with size 0 locks the last 60 bytes, and offset 40 with size 61 is refused.
    if (size == 0) size = static_cast<UINT>(m_bytes.size() - offset);
    if (size > m_bytes.size() - offset) return D3DERR_INVALIDCALL;
    *data = m_bytes.data() + offset;
    // Locks may nest. The count serves Unlock alone, which refuses a call without a matching Lock;
    // as the caller writes straight into the buffer, there is nothing to copy back.
    ++m_locks;
    return D3D_OK;
  }
  STDMETHOD(Unlock)() override {
    if (m_locks == 0) return D3DERR_INVALIDCALL;
    --m_locks;
    return D3D_OK;
  }
  const std::vector<uint8_t>& Bytes() const { return m_bytes; }

 private:
  std::vector<uint8_t> m_bytes;
  int m_locks = 0;
};
using VertexBuffer = BufferObject<IDirect3DVertexBuffer9>;
using IndexBuffer = BufferObject<IDirect3DIndexBuffer9>;

class Texture final : public ComObject<IDirect3DTexture9> {
 public:
  // Each level halves the one before, with neither side going below 1, and the chain ends at 1x1
  // even if more levels were asked for. With levels 0, an 8x2 texture gets 8x2, 4x1, 2x1 and 1x1.
  // CreateTexture has to rule out zero sizes and formats without a texel size first.
  Texture(UINT width, UINT height, UINT levels, D3DFORMAT format, D3DPOOL pool) : m_format(format), m_pool(pool) {
    UINT w = width, h = height;
    for (UINT i = 0; levels == 0 || i < levels; ++i) {
      m_levels.push_back({w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h * TexelBytes(format))});
      if (w == 1 && h == 1) break;
      w = std::max(1u, w / 2);
      h = std::max(1u, h / 2);
    }
  }
  STDMETHOD_(DWORD, GetLevelCount)() override { return static_cast<DWORD>(m_levels.size()); }
  STDMETHOD(GetLevelDesc)(UINT level, D3DSURFACE_DESC* desc) override {
    if (level >= m_levels.size() || !desc) return D3DERR_INVALIDCALL;
    *desc = D3DSURFACE_DESC{m_format, D3DRTYPE_SURFACE, 0, m_pool, D3DMULTISAMPLE_NONE, 0, m_levels[level].width,
                            m_levels[level].height};
    return D3D_OK;
  }
  // The pointer leads into the level's own storage. The levels are built in the constructor and
  // not resized later, so it holds for as long as the texture does.
  STDMETHOD(LockRect)(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD) override {
    if (level >= m_levels.size() || !locked) return D3DERR_INVALIDCALL;
    Level& l = m_levels[level];
    const int texel = TexelBytes(m_format);
    return LockSurfaceRect(l.bytes.data(), static_cast<int>(l.width), static_cast<int>(l.height), texel, rect, locked);
  }
  // Writes through the locked pointer land in the level directly, so this just checks the level
  // number.
  STDMETHOD(UnlockRect)(UINT level) override { return level < m_levels.size() ? D3D_OK : D3DERR_INVALIDCALL; }

 private:
  // One mip level, with its rows packed without padding: the pitch is width times the texel size,
  // which is what LockSurfaceRect assumes.
  struct Level {
    UINT width, height;
    std::vector<uint8_t> bytes;
  };
  D3DFORMAT m_format;
  D3DPOOL m_pool;
  std::vector<Level> m_levels;
};

// Keeps the declaration in two forms: the offsets that a draw reads, and the caller's elements,
// word for word, for GetDeclaration.
class VertexDeclaration final : public ComObject<IDirect3DVertexDeclaration9> {
 public:
  VertexDeclaration(const VertexLayout& layout, std::vector<D3DVERTEXELEMENT9> elements)
      : m_layout(layout), m_elements(std::move(elements)) {}
  const VertexLayout& Layout() const { return m_layout; }
  // With a null array this just reports how many elements there are, end marker included, so
  // position plus colour gives 3. Otherwise count must hold the room in the array on entry, and
  // too little room fails without writing anything.
  STDMETHOD(GetDeclaration)(D3DVERTEXELEMENT9* elements, UINT* count) override {
    if (!count) return D3DERR_INVALIDCALL;
    const UINT have = static_cast<UINT>(m_elements.size());
    if (elements) {
      if (*count < have) return D3DERR_INVALIDCALL;
      std::copy(m_elements.begin(), m_elements.end(), elements);
    }
    *count = have;
    return D3D_OK;
  }

 private:
  VertexLayout m_layout;
  std::vector<D3DVERTEXELEMENT9> m_elements;  // with the end marker
};

class VertexShader final : public ComObject<IDirect3DVertexShader9> {
 public:
  // The program must not be null, as Program dereferences it unchecked; CreateVertexShader turns
  // away a failed decode before it gets here.
  explicit VertexShader(std::shared_ptr<const VertexProgram> program) : m_program(std::move(program)) {}
  const VertexProgram& Program() const { return *m_program; }

 private:
  std::shared_ptr<const VertexProgram> m_program;
};

// Declared ahead because the surface stores a pointer to the device while the device creates
// surfaces. The surface methods that look inside the device are defined after the class for the
// same reason.
class Device;

// The back buffer as a surface: keeps the device alive and reads its pixels in place.
class BackBufferSurface final : public ComObject<IDirect3DSurface9> {
 public:
  BackBufferSurface(Device* device);
  ~BackBufferSurface() override;
  STDMETHOD(GetDesc)(D3DSURFACE_DESC* desc) override;
  STDMETHOD(LockRect)(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
  // Nothing to write back: LockRect hands out the device's own pixels.
  STDMETHOD(UnlockRect)() override { return D3D_OK; }

 private:
  Device* m_device;
};

// Replaces a counted reference. The new object is retained before the old one is released, so that
// setting the same object again cannot destroy it when the slot holds its last reference. To clear
// a slot, name T explicitly, since it cannot be deduced from nullptr.
template <class T>
void Assign(T*& slot, T* value) {
  if (value) value->AddRef();
  if (slot) slot->Release();
  slot = value;
}

D3DMATRIX Identity() {
  D3DMATRIX m{};
  m._11 = m._22 = m._33 = m._44 = 1;
  return m;
}

// Vectors are rows multiplied from the left, so the product applies a first and then b. That is
// why TransformVertices multiplies world, view and projection in this order.
D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b) {
  D3DMATRIX r{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
  return r;
}

// Copied with memcpy because the caller chooses offset and stride, so the address need not be a
// multiple of 4.
float ReadFloat(const uint8_t* p) {
  float f;
  std::memcpy(&f, p, sizeof f);
  return f;
}

// A D3DCOLOR is 0xAARRGGBB, while the result is in the order red, green, blue, alpha. 0xFF8000FF
// becomes about 0.502, 0, 1, 1.
Vec4 ReadColour(const uint8_t* p) {
  uint32_t c;
  std::memcpy(&c, p, sizeof c);
  return {((c >> 16) & 0xFF) / 255.0f, ((c >> 8) & 0xFF) / 255.0f, (c & 0xFF) / 255.0f, (c >> 24) / 255.0f};
}

// Holds one reference to its owner and one to each bound object. Bound buffers, declarations and
// shaders are cast to the classes above when drawing, so they must have been made by the Create
// methods of this implementation.
class Device final : public ComObject<IDirect3DDevice9> {
 public:
  // The window has to be known before Allocate runs, because a back buffer size of 0 is taken from
  // the window's client area.
  Device(IDirect3D9* owner, const D3DPRESENT_PARAMETERS& params, HWND window) : m_owner(owner), m_window(window) {
    m_owner->AddRef();
    m_world = m_view = m_projection = Identity();
    Allocate(params);
  }
  ~Device() override {
    Assign<IDirect3DVertexBuffer9>(m_stream, nullptr);
    Assign<IDirect3DIndexBuffer9>(m_indices, nullptr);
    Assign<IDirect3DVertexDeclaration9>(m_declaration, nullptr);
    Assign<IDirect3DVertexShader9>(m_shader, nullptr);
    ReleaseSection();
    m_owner->Release();
  }

  int Width() const { return static_cast<int>(m_params.BackBufferWidth); }
  int Height() const { return static_cast<int>(m_params.BackBufferHeight); }
  // The pointer holds until the next Reset, where Allocate fills the array anew and may move it.
  uint32_t* Pixels() { return m_colour.data(); }

  STDMETHOD(TestCooperativeLevel)() override { return D3D_OK; }
  STDMETHOD(GetDeviceCaps)(D3DCAPS9* caps) override {
    if (!caps) return D3DERR_INVALIDCALL;
    *caps = SoftwareCaps();
    return D3D_OK;
  }
  // The parameters are checked before anything changes, so a refused Reset leaves the device as it
  // was. The new window is stored before Allocate, which may measure it. The caller gets back the
  // sizes and format actually chosen; render states, transforms and bound objects stay.
  STDMETHOD(Reset)(D3DPRESENT_PARAMETERS* params) override {
    if (!params || !AcceptParameters(*params)) return D3DERR_INVALIDCALL;
    if (params->hDeviceWindow) m_window = params->hDeviceWindow;
    Allocate(*params);
    *params = m_params;
    return D3D_OK;
  }
  // Just whole-buffer presentation is built, so a source, destination or dirty region is refused
  // rather than ignored.
  STDMETHOD(Present)(const RECT* source, const RECT* dest, HWND overrideWindow, const void* dirty) override {
    if (source || dest || dirty) return E_NOTIMPL;
    return PresentTo(overrideWindow ? overrideWindow : m_window);
  }
  // Each call makes a new surface object over the same pixels, so comparing two returned pointers
  // does not tell whether they show the same buffer.
  STDMETHOD(GetBackBuffer)(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** surface) override {
    if (swapChain != 0 || index != 0 || type != D3DBACKBUFFER_TYPE_MONO || !surface) return D3DERR_INVALIDCALL;
    *surface = new BackBufferSurface(this);
    return D3D_OK;
  }
  // The 4096 limit matches the one in SoftwareCaps. The usage bits and the pool have no effect on
  // where the texels are kept.
  STDMETHOD(CreateTexture)(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                           IDirect3DTexture9** texture, HANDLE* shared) override {
    if (!texture || shared || width == 0 || height == 0 || width > 4096 || height > 4096 || TexelBytes(format) == 0 ||
        (usage & ~(D3DUSAGE_DYNAMIC | D3DUSAGE_SOFTWAREPROCESSING)) != 0)
      return D3DERR_INVALIDCALL;
    *texture = new Texture(width, height, levels, format, pool);
    return D3D_OK;
  }
  // The FVF is checked but not stored: a draw takes its layout from SetFVF or the vertex
  // declaration.
  STDMETHOD(CreateVertexBuffer)(UINT length, DWORD usage, DWORD fvf, D3DPOOL, IDirect3DVertexBuffer9** buffer,
                                HANDLE* shared) override {
    if (!buffer || shared || length == 0 || (fvf & ~kKnownFvf) != 0 || !AcceptBufferUsage(usage)) return D3DERR_INVALIDCALL;
    *buffer = new VertexBuffer(length);
    return D3D_OK;
  }
  STDMETHOD(CreateIndexBuffer)(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL, IDirect3DIndexBuffer9** buffer,
                               HANDLE* shared) override {
    if (!buffer || shared || length == 0 || !AcceptBufferUsage(usage)) return D3DERR_INVALIDCALL;
    // DrawIndexedPrimitive reads two bytes per index, so 32-bit indices are refused here.
    if (format != D3DFMT_INDEX16) return E_NOTIMPL;
    *buffer = new IndexBuffer(length);
    return D3D_OK;
  }
  // The flag is tested in TransformVertices, so a draw outside a scene fails there. Scenes do not
  // nest.
  STDMETHOD(BeginScene)() override {
    if (m_inScene) return D3DERR_INVALIDCALL;
    m_inScene = true;
    return D3D_OK;
  }
  STDMETHOD(EndScene)() override {
    if (!m_inScene) return D3DERR_INVALIDCALL;
    m_inScene = false;
    return D3D_OK;
  }
  // The count and the rectangles must come together: a count without an array fails, and so does
  // an array with count 0. All checks come before the first pixel is written.
  STDMETHOD(Clear)(DWORD count, const RECT* rects, DWORD flags, D3DCOLOR colour, float z, DWORD) override {
    if ((count != 0) != (rects != nullptr) || (flags & ~(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER)) != 0)
      return D3DERR_INVALIDCALL;
    if ((flags & D3DCLEAR_ZBUFFER) && m_depth.empty()) return D3DERR_INVALIDCALL;
    const RECT whole{0, 0, Width(), Height()};
    // With count 0 the loop still runs once, over the whole buffer.
    for (DWORD i = 0; i < std::max<DWORD>(count, 1); ++i) {
      const RECT& r = count ? rects[i] : whole;
      // A rectangle reaching past the edges is cut to the buffer: on one 640 pixels wide, -10 to
      // 700 becomes 0 to 640.
      const int left = std::clamp<int>(r.left, 0, Width()), right = std::clamp<int>(r.right, 0, Width());
      const int top = std::clamp<int>(r.top, 0, Height()), bottom = std::clamp<int>(r.bottom, 0, Height());
      for (int y = top; y < bottom; ++y) {
        const size_t row = static_cast<size_t>(y) * Width();
        if (flags & D3DCLEAR_TARGET) std::fill(m_colour.begin() + row + left, m_colour.begin() + row + right, colour);
        if (flags & D3DCLEAR_ZBUFFER)
          std::fill(m_depth.begin() + row + left, m_depth.begin() + row + right, std::clamp(z, 0.0f, 1.0f));
      }
    }
    return D3D_OK;
  }
  // World, view and projection are the transforms kept here; Transform gives null for another
  // state, which is refused.
  STDMETHOD(SetTransform)(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override {
    D3DMATRIX* slot = Transform(state);
    if (!slot || !matrix) return D3DERR_INVALIDCALL;
    *slot = *matrix;
    return D3D_OK;
  }
  STDMETHOD(GetTransform)(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override {
    D3DMATRIX* slot = Transform(state);
    if (!slot || !matrix) return D3DERR_INVALIDCALL;
    *matrix = *slot;
    return D3D_OK;
  }
  // A value out of range is refused before it is stored, so the old one stays. The m_raster fields
  // go to DrawTriangles as they are at each draw, and the ranges here keep other values from
  // reaching it.
  STDMETHOD(SetRenderState)(D3DRENDERSTATETYPE state, DWORD value) override {
    auto inRange = [&](DWORD low, DWORD high) { return value >= low && value <= high; };
    switch (state) {
      case D3DRS_ZENABLE: if (!inRange(0, 1)) return D3DERR_INVALIDCALL; m_raster.depthTest = value != 0; break;
      case D3DRS_ZWRITEENABLE: m_raster.depthWrite = value != 0; break;
      case D3DRS_ZFUNC: if (!inRange(1, 8)) return D3DERR_INVALIDCALL; m_raster.depthFunc = value; break;
      case D3DRS_CULLMODE: if (!inRange(1, 3)) return D3DERR_INVALIDCALL; m_raster.cull = value; break;
      case D3DRS_SHADEMODE: if (!inRange(1, 2)) return D3DERR_INVALIDCALL; m_raster.flat = value == D3DSHADE_FLAT; break;
      case D3DRS_ALPHABLENDENABLE: m_raster.blend = value != 0; break;
      // The ten blend factors run from D3DBLEND_ZERO, 1, to D3DBLEND_INVDESTCOLOR, 10, the same
      // ten that the 0x3FF in SoftwareCaps announces.
      case D3DRS_SRCBLEND: if (!inRange(1, 10)) return D3DERR_INVALIDCALL; m_raster.srcBlend = value; break;
      case D3DRS_DESTBLEND: if (!inRange(1, 10)) return D3DERR_INVALIDCALL; m_raster.destBlend = value; break;
      // Lighting starts switched on, and TransformVertices refuses to draw with it on unless a
      // vertex shader is set. Callers without a shader must therefore switch it off first.
      case D3DRS_LIGHTING: m_lighting = value != 0; break;
      case D3DRS_COLORVERTEX: m_colourVertex = value != 0; break;
      // The point states are stored just so that GetRenderState can return them; VertexCount
      // refuses point primitives.
      case D3DRS_POINTSIZE: m_pointSize = value; break;
      case D3DRS_POINTSPRITEENABLE: m_pointSprite = value; break;
      case D3DRS_POINTSCALEENABLE: m_pointScale = value; break;
      default: return D3DERR_INVALIDCALL;
    }
    return D3D_OK;
  }
  // Switches held as bool read back as 0 or 1, whatever was set: D3DRS_ZWRITEENABLE set to 5
  // returns 1.
  STDMETHOD(GetRenderState)(D3DRENDERSTATETYPE state, DWORD* value) override {
    if (!value) return D3DERR_INVALIDCALL;
    switch (state) {
      case D3DRS_ZENABLE: *value = m_raster.depthTest; break;
      case D3DRS_ZWRITEENABLE: *value = m_raster.depthWrite; break;
      case D3DRS_ZFUNC: *value = m_raster.depthFunc; break;
      case D3DRS_CULLMODE: *value = m_raster.cull; break;
      case D3DRS_SHADEMODE: *value = m_raster.flat ? D3DSHADE_FLAT : D3DSHADE_GOURAUD; break;
      case D3DRS_ALPHABLENDENABLE: *value = m_raster.blend; break;
      case D3DRS_SRCBLEND: *value = m_raster.srcBlend; break;
      case D3DRS_DESTBLEND: *value = m_raster.destBlend; break;
      case D3DRS_LIGHTING: *value = m_lighting; break;
      case D3DRS_COLORVERTEX: *value = m_colourVertex; break;
      case D3DRS_POINTSIZE: *value = m_pointSize; break;
      case D3DRS_POINTSPRITEENABLE: *value = m_pointSprite; break;
      case D3DRS_POINTSCALEENABLE: *value = m_pointScale; break;
      default: return D3DERR_INVALIDCALL;
    }
    return D3D_OK;
  }
  // Clearing a stage succeeds, so that callers which reset their stages with null keep working.
  STDMETHOD(SetTexture)(DWORD stage, IDirect3DBaseTexture9* texture) override {
    if (stage >= 8) return D3DERR_INVALIDCALL;
    return texture ? E_NOTIMPL : D3D_OK;  // nothing is drawn with textures
  }
  // The vertices used are transformed into slots counted from 0, whatever startVertex is. The
  // order list is then simply 0, 1, 2 and so on, which lets Rasterise serve this call and the
  // indexed one alike.
  STDMETHOD(DrawPrimitive)(D3DPRIMITIVETYPE type, UINT startVertex, UINT count) override {
    const UINT vertices = VertexCount(type, count);
    if (vertices == 0) return D3DERR_INVALIDCALL;
    std::vector<ClipVertex> transformed;
    HRESULT hr = TransformVertices(startVertex, vertices, transformed);
    if (FAILED(hr)) return hr;
    std::vector<uint32_t> order(vertices);
    for (UINT i = 0; i < vertices; ++i) order[i] = i;
    Rasterise(type, count, transformed, order);
    return D3D_OK;
  }
  STDMETHOD(DrawIndexedPrimitive)(D3DPRIMITIVETYPE type, INT baseVertex, UINT minIndex, UINT numVertices,
                                  UINT startIndex, UINT count) override {
    const UINT indexCount = VertexCount(type, count);
    if (indexCount == 0 || numVertices == 0 || !m_indices) return D3DERR_INVALIDCALL;
    // Worked out in 64 bits because the base may be negative as long as the sum is not: base -10
    // with minIndex 10 starts at vertex 0.
    const int64_t first = int64_t{baseVertex} + minIndex;
    if (first < 0 || first > 0xFFFFFFFF) return D3DERR_INVALIDCALL;
    const std::vector<uint8_t>& bytes = static_cast<IndexBuffer*>(m_indices)->Bytes();
    // Two bytes per index. The sum is widened first, so a huge startIndex cannot wrap around and
    // pass the check.
    if ((static_cast<uint64_t>(startIndex) + indexCount) * 2 > bytes.size()) return D3DERR_INVALIDCALL;
    std::vector<ClipVertex> transformed;
    HRESULT hr = TransformVertices(static_cast<UINT>(first), numVertices, transformed);
    if (FAILED(hr)) return hr;
    std::vector<uint32_t> order(indexCount);
    for (UINT i = 0; i < indexCount; ++i) {
      uint16_t index;
      std::memcpy(&index, bytes.data() + (static_cast<size_t>(startIndex) + i) * 2, 2);
      // An index outside the range the caller promised would read vertices that were never transformed.
      if (index < minIndex || index - minIndex >= numVertices) return D3DERR_INVALIDCALL;
      // The transformed list begins at baseVertex + minIndex. With base 100 and minIndex 4 it
      // starts at vertex 104, so index 6 becomes slot 2, which is vertex 106. Rasterise runs after
      // the loop, so one bad index means nothing is drawn.
      order[i] = index - minIndex;
    }
    Rasterise(type, count, transformed, order);
    return D3D_OK;
  }
  // Reduces the element list to one byte offset each for position, normal and colour. If a usage
  // appears twice, the later offset wins.
  STDMETHOD(CreateVertexDeclaration)(const D3DVERTEXELEMENT9* elements, IDirect3DVertexDeclaration9** decl) override {
    if (!elements || !decl) return D3DERR_INVALIDCALL;
    VertexLayout layout;
    std::vector<D3DVERTEXELEMENT9> kept;
    for (int i = 0;; ++i) {
      const D3DVERTEXELEMENT9& e = elements[i];
      kept.push_back(e);
      if (e.Stream == 0xFF) break;
      // Sixteen elements may come before the end marker. The limit on i also stops the walk
      // through an array that has no marker.
      if (i >= 16 || e.Stream != 0 || e.UsageIndex != 0 || e.Method != D3DDECLMETHOD_DEFAULT) return D3DERR_INVALIDCALL;
      if (e.Usage == D3DDECLUSAGE_POSITION && e.Type == D3DDECLTYPE_FLOAT3)
        layout.position = e.Offset;
      else if (e.Usage == D3DDECLUSAGE_NORMAL && e.Type == D3DDECLTYPE_FLOAT3)
        layout.normal = e.Offset;
      else if (e.Usage == D3DDECLUSAGE_COLOR && e.Type == D3DDECLTYPE_D3DCOLOR)
        layout.colour = e.Offset;
      else
        return E_NOTIMPL;
    }
    // A negative offset means that the element is absent. A position is required, because a draw
    // cannot do without one.
    if (layout.position < 0) return D3DERR_INVALIDCALL;
    *decl = new VertexDeclaration(layout, std::move(kept));
    return D3D_OK;
  }
  // Null returns to the layout of the last SetFVF.
  STDMETHOD(SetVertexDeclaration)(IDirect3DVertexDeclaration9* decl) override {
    Assign(m_declaration, decl);
    return D3D_OK;
  }
  // Position takes 12 bytes, a normal another 12, and the colour comes last. With all three the
  // offsets are 0, 12 and 24; without a normal the colour is at 12. The declaration is cleared
  // because Layout would otherwise prefer it to the new format.
  STDMETHOD(SetFVF)(DWORD fvf) override {
    if ((fvf & ~kKnownFvf) != 0 || !(fvf & D3DFVF_XYZ)) return D3DERR_INVALIDCALL;
    VertexLayout layout;
    int offset = 0;
    layout.position = offset, offset += 12;
    if (fvf & D3DFVF_NORMAL) layout.normal = offset, offset += 12;
    if (fvf & D3DFVF_DIFFUSE) layout.colour = offset;
    Assign<IDirect3DVertexDeclaration9>(m_declaration, nullptr);
    m_fvfLayout = layout;
    return D3D_OK;
  }
  // The program is decoded once here, and draws run the decoded form. The error text is dropped,
  // as the caller gets just the result code.
  STDMETHOD(CreateVertexShader)(const DWORD* function, IDirect3DVertexShader9** shader) override {
    if (!function || !shader) return D3DERR_INVALIDCALL;
    std::string error;
    // The token stream carries no length: its end token ends it, and no assembled program of the
    // supported instructions comes near this bound.
    auto program = VertexProgram::Decode(function, 65536, error);
    if (!program) return D3DERR_INVALIDCALL;
    *shader = new VertexShader(std::move(program));
    return D3D_OK;
  }
  // Null brings back the fixed-function path through the three matrices.
  STDMETHOD(SetVertexShader)(IDirect3DVertexShader9* shader) override {
    Assign(m_shader, shader);
    return D3D_OK;
  }
  // Each register takes four floats: start 4 with count 2 fills registers 4 and 5 from the first
  // eight floats. The range test subtracts instead of adding start and count, since their sum
  // could wrap.
  STDMETHOD(SetVertexShaderConstantF)(UINT start, const float* data, UINT count) override {
    if (!data || start > kConstantRegisters || count > kConstantRegisters - start) return D3DERR_INVALIDCALL;
    for (UINT i = 0; i < count; ++i) std::memcpy(m_constants[start + i].data(), data + 4 * i, sizeof(Vec4));
    return D3D_OK;
  }
  STDMETHOD(GetVertexShaderConstantF)(UINT start, float* data, UINT count) override {
    if (!data || start > kConstantRegisters || count > kConstantRegisters - start) return D3DERR_INVALIDCALL;
    for (UINT i = 0; i < count; ++i) std::memcpy(data + 4 * i, m_constants[start + i].data(), sizeof(Vec4));
    return D3D_OK;
  }
  // Offset and stride are stored unchecked. TransformVertices tests them at the draw, when the
  // number of vertices is known.
  STDMETHOD(SetStreamSource)(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) override {
    if (stream != 0) return D3DERR_INVALIDCALL;
    Assign(m_stream, buffer);
    m_streamOffset = offset;
    m_stride = stride;
    return D3D_OK;
  }
  STDMETHOD(SetIndices)(IDirect3DIndexBuffer9* indices) override {
    Assign(m_indices, indices);
    return D3D_OK;
  }

 private:
  static bool AcceptBufferUsage(DWORD usage) {
    return (usage & ~(D3DUSAGE_WRITEONLY | D3DUSAGE_POINTS | D3DUSAGE_DYNAMIC | D3DUSAGE_SOFTWAREPROCESSING)) == 0;
  }

  // Turns the caller's parameters into final ones and makes the buffers anew, so earlier contents
  // are lost. Both the constructor and Reset must have passed them through AcceptParameters first.
  void Allocate(const D3DPRESENT_PARAMETERS& params) {
    m_params = params;
    // Each side given as 0 is replaced on its own. The minimum of 1 keeps the arrays from being
    // empty for a window with no client area, and a handle without a CWnd also gives 1.
    if (m_params.BackBufferWidth == 0 || m_params.BackBufferHeight == 0) {
      RECT client{0, 0, 1, 1};
      if (CWnd* wnd = CWnd::FromHandle(m_window)) wnd->GetClientRect(&client);
      if (m_params.BackBufferWidth == 0) m_params.BackBufferWidth = std::max<LONG>(1, client.right - client.left);
      if (m_params.BackBufferHeight == 0) m_params.BackBufferHeight = std::max<LONG>(1, client.bottom - client.top);
    }
    if (m_params.BackBufferFormat == D3DFMT_UNKNOWN) m_params.BackBufferFormat = D3DFMT_X8R8G8B8;
    m_params.BackBufferCount = 1;
    const size_t pixels = static_cast<size_t>(Width()) * Height();
    // Opaque black, in the same 0xAARRGGBB form that Clear writes.
    m_colour.assign(pixels, 0xFF000000u);
    // An empty depth array is the sign that there is no depth buffer; Clear and Rasterise test for
    // it. The initial 1.0 is the far end of the range that Clear allows.
    if (m_params.EnableAutoDepthStencil)
      m_depth.assign(pixels, 1.0f);
    else
      m_depth.clear();
  }

  D3DMATRIX* Transform(D3DTRANSFORMSTATETYPE state) {
    switch (state) {
      case D3DTS_WORLD: return &m_world;
      case D3DTS_VIEW: return &m_view;
      case D3DTS_PROJECTION: return &m_projection;
      default: return nullptr;
    }
  }

  // How many vertices or indices the primitives use: two triangles need 6 as a list and 4 as a
  // strip. The result 0 means a refused count or primitive type, and both draw calls test for it.
  static UINT VertexCount(D3DPRIMITIVETYPE type, UINT count) {
    if (count == 0 || count > kMaxPrimitives) return 0;
    if (type == D3DPT_TRIANGLELIST) return count * 3;
    if (type == D3DPT_TRIANGLESTRIP) return count + 2;
    return 0;
  }

  // A declaration, when set, goes before the FVF layout.
  const VertexLayout& Layout() const {
    return m_declaration ? static_cast<VertexDeclaration*>(m_declaration)->Layout() : m_fvfLayout;
  }

  // Reads count vertices from the bound stream and leaves clip-space positions, not yet divided by
  // w, and colours in out. Both callers pass a count of at least 1, which the range check below
  // relies on. The checks come before out is touched.
  HRESULT TransformVertices(UINT first, UINT count, std::vector<ClipVertex>& out) {
    if (!m_inScene || !m_stream || m_stride == 0) return D3DERR_INVALIDCALL;
    const VertexLayout& layout = Layout();
    if (layout.position < 0) return D3DERR_INVALIDCALL;
    // The bytes of one vertex that are actually read. A negative offset for a missing normal or
    // colour cannot raise the maximum, because the position alone already needs at least 12.
    const int need = std::max({layout.position + 12, layout.normal + 12, layout.colour + 4});
    const std::vector<uint8_t>& bytes = static_cast<VertexBuffer*>(m_stream)->Bytes();
    // The last vertex needs just the bytes that are read, not a full stride. With offset 0, first
    // 10, count 3, stride 16 and need 16, the end is 12 * 16 + 16 = 208. The 64-bit sum keeps
    // large values from wrapping.
    const uint64_t end = m_streamOffset + (static_cast<uint64_t>(first) + count - 1) * m_stride + need;
    if (end > bytes.size()) return D3DERR_INVALIDCALL;
    const VertexProgram* program = m_shader ? &static_cast<VertexShader*>(m_shader)->Program() : nullptr;
    if (!program && m_lighting) return E_NOTIMPL;  // fixed-function lighting is not built
    const D3DMATRIX all = Multiply(Multiply(m_world, m_view), m_projection);
    out.resize(count);
    for (UINT i = 0; i < count; ++i) {
      const uint8_t* v = bytes.data() + m_streamOffset + (static_cast<size_t>(first) + i) * m_stride;
      const Vec4 position{ReadFloat(v + layout.position), ReadFloat(v + layout.position + 4),
                          ReadFloat(v + layout.position + 8), 1.0f};
      // A vertex without a colour counts as opaque white.
      const Vec4 colour = layout.colour >= 0 ? ReadColour(v + layout.colour) : Vec4{1, 1, 1, 1};
      if (program) {
        // Inputs start at zero, so a program that reads a normal the layout lacks gets zeros. The
        // program says which register takes which element, and a negative number means it does not
        // use that one.
        Vec4 inputs[kInputRegisters] = {};
        const ProgramInputs& in = program->Inputs();
        if (in.position >= 0) inputs[in.position] = position;
        if (in.normal >= 0 && layout.normal >= 0)
          inputs[in.normal] = {ReadFloat(v + layout.normal), ReadFloat(v + layout.normal + 4),
                               ReadFloat(v + layout.normal + 8), 1.0f};
        if (in.colour >= 0) inputs[in.colour] = colour;
        ProgramOutputs result;
        program->Run(inputs, m_constants, result);
        out[i] = {result.position, result.diffuse};
      } else {
        // Row vector times matrix. The position's w is 1, so the fourth row is added without a
        // multiplication.
        Vec4 p;
        for (int c = 0; c < 4; ++c)
          p[c] = position[0] * all.m[0][c] + position[1] * all.m[1][c] + position[2] * all.m[2][c] + all.m[3][c];
        out[i] = {p, m_colourVertex ? colour : Vec4{1, 1, 1, 1}};
      }
    }
    return D3D_OK;
  }

  // Both primitive types end up as a list of three slots per triangle, so DrawTriangles needs no
  // knowledge of strips. The slots in order must already be valid positions in vertices.
  void Rasterise(D3DPRIMITIVETYPE type, UINT count, const std::vector<ClipVertex>& vertices,
                 const std::vector<uint32_t>& order) {
    std::vector<uint32_t> triangles;
    if (type == D3DPT_TRIANGLELIST) {
      triangles = order;
    } else {
      // A strip's odd triangles are turned back so that every triangle keeps the first one's winding.
      triangles.reserve(static_cast<size_t>(count) * 3);
      // The strip 0, 1, 2, 3 gives the triangles 0 1 2 and 2 1 3.
      for (UINT k = 0; k < count; ++k) {
        if (k % 2 == 0)
          triangles.insert(triangles.end(), {order[k], order[k + 1], order[k + 2]});
        else
          triangles.insert(triangles.end(), {order[k + 1], order[k], order[k + 2]});
      }
    }
    // The target borrows the device's arrays for this one call. A null depth pointer stands for no
    // depth buffer.
    RenderTarget target{Width(), Height(), m_colour.data(), m_depth.empty() ? nullptr : m_depth.data()};
    DrawTriangles(target, m_raster, vertices, triangles, g_threadsForDraw());
  }

  static unsigned g_threadsForDraw();

  // Copies the back buffer into a DIB section and blits that to the window's client area, unscaled
  // from the top left corner. The window needs a CWnd.
  HRESULT PresentTo(HWND window) {
    CWnd* wnd = CWnd::FromHandle(window);
    if (!wnd || !::IsWindow(window)) return D3DERR_INVALIDCALL;
    CClientDC dc(wnd);
    // The section is kept from one presentation to the next while the back buffer keeps its size: making
    // one per frame costs more than the copy.
    if (!m_section || m_sectionWidth != Width() || m_sectionHeight != Height()) {
      // The old bitmap goes before a new one is made, so at most one section is held.
      ReleaseSection();
      BITMAPINFO info{};
      info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
      info.bmiHeader.biWidth = Width();
      info.bmiHeader.biHeight = -Height();  // top-down, as the back buffer
      info.bmiHeader.biPlanes = 1;
      info.bmiHeader.biBitCount = 32;
      info.bmiHeader.biCompression = BI_RGB;
      m_section = ::CreateDIBSection(dc, &info, DIB_RGB_COLORS, &m_sectionBits, nullptr, 0);
      // On failure handle and pointer are both cleared, so the next Present tries again.
      if (!m_section || !m_sectionBits) {
        ReleaseSection();
        return E_OUTOFMEMORY;
      }
      m_sectionWidth = Width();
      m_sectionHeight = Height();
    }
    CDC memory;
    if (!memory.CreateCompatibleDC(&dc)) return E_FAIL;
    // Rows of 32-bit pixels need no padding in a DIB, so both sides have the same layout and one
    // copy does for the whole image.
    std::memcpy(m_sectionBits, m_colour.data(), m_colour.size() * sizeof(uint32_t));
    // The previous bitmap is selected back after the blit, because GDI does not delete a bitmap
    // that is still selected into a DC, and ReleaseSection must be able to delete this one later.
    HGDIOBJ old = memory.SelectObject(static_cast<HGDIOBJ>(m_section));
    BOOL done = dc.BitBlt(0, 0, Width(), Height(), &memory, 0, 0, SRCCOPY);
    memory.SelectObject(old);
    return done ? D3D_OK : E_FAIL;
  }

  // Also works with nothing held. The stored size is left alone, as a null handle is enough to
  // make PresentTo create a new section.
  void ReleaseSection() {
    if (m_section) ::DeleteObject(m_section);
    m_section = nullptr;
    m_sectionBits = nullptr;
  }

  // The surface's GetDesc reads m_params directly.
  friend class BackBufferSurface;

  IDirect3D9* m_owner;
  // Where Present draws unless the call names another window, and where Allocate takes missing
  // sizes from.
  HWND m_window;
  // The final values after Allocate, with no size left at 0; Width and Height come from here and
  // must agree with the arrays below.
  D3DPRESENT_PARAMETERS m_params{};
  // Width * Height pixels, top row first, without gaps between rows.
  std::vector<uint32_t> m_colour;
  std::vector<float> m_depth;
  D3DMATRIX m_world, m_view, m_projection;
  RasterState m_raster;
  bool m_lighting = true;
  bool m_colourVertex = true;
  DWORD m_pointSize = 0x3F800000;  // 1.0f
  DWORD m_pointSprite = 0;
  DWORD m_pointScale = 0;
  bool m_inScene = false;
  IDirect3DVertexBuffer9* m_stream = nullptr;
  UINT m_streamOffset = 0;
  UINT m_stride = 0;
  IDirect3DIndexBuffer9* m_indices = nullptr;
  IDirect3DVertexDeclaration9* m_declaration = nullptr;
  VertexLayout m_fvfLayout;
  IDirect3DVertexShader9* m_shader = nullptr;
  // Belongs to the device, not to a shader, so the values stay when another shader is set.
  Vec4 m_constants[kConstantRegisters] = {};
  HBITMAP m_section = nullptr;  // what Present copies the back buffer into
  void* m_sectionBits = nullptr;
  int m_sectionWidth = 0, m_sectionHeight = 0;
};

// The count lives in an unnamed namespace of platform::ui, hence the qualified name.
unsigned Device::g_threadsForDraw() { return platform::ui::g_threads.load(); }

// The surface keeps the device alive, but the device holds no reference to the surface, so the two
// cannot keep each other alive for ever.
BackBufferSurface::BackBufferSurface(Device* device) : m_device(device) { m_device->AddRef(); }
BackBufferSurface::~BackBufferSurface() { m_device->Release(); }
HRESULT BackBufferSurface::GetDesc(D3DSURFACE_DESC* desc) {
  if (!desc) return D3DERR_INVALIDCALL;
  *desc = D3DSURFACE_DESC{m_device->m_params.BackBufferFormat, D3DRTYPE_SURFACE, D3DUSAGE_RENDERTARGET,
                          D3DPOOL_DEFAULT, D3DMULTISAMPLE_NONE, 0, m_device->m_params.BackBufferWidth,
                          m_device->m_params.BackBufferHeight};
  return D3D_OK;
}
// Gives direct access to the colour array, so writes are part of the next Present without a copy.
HRESULT BackBufferSurface::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD) {
  if (!locked) return D3DERR_INVALIDCALL;
  return LockSurfaceRect(reinterpret_cast<uint8_t*>(m_device->Pixels()), m_device->Width(), m_device->Height(), 4,
                         rect, locked);
}

// Keeps no state of its own: there is one adapter, number 0, and D3DDEVTYPE_HAL is the one device
// type reported as available.
class Direct3D final : public ComObject<IDirect3D9> {
 public:
  STDMETHOD_(UINT, GetAdapterCount)() override { return 1; }
  STDMETHOD(GetAdapterIdentifier)(UINT adapter, DWORD, D3DADAPTER_IDENTIFIER9* identifier) override {
    if (adapter != 0 || !identifier) return D3DERR_INVALIDCALL;
    *identifier = D3DADAPTER_IDENTIFIER9{};
    // The structure was zeroed and the copy stops one byte short of the field, so the text stays
    // terminated.
    std::strncpy(identifier->Driver, "software", sizeof identifier->Driver - 1);
    std::strncpy(identifier->Description, "Software rasteriser", sizeof identifier->Description - 1);
    std::strncpy(identifier->DeviceName, "DISPLAY1", sizeof identifier->DeviceName - 1);
    return D3D_OK;
  }
  STDMETHOD_(UINT, GetAdapterModeCount)(UINT adapter, D3DFORMAT format) override {
    return adapter == 0 && format == D3DFMT_X8R8G8B8 ? 1 : 0;
  }
  STDMETHOD(EnumAdapterModes)(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* out) override {
    if (adapter != 0 || format != D3DFMT_X8R8G8B8 || mode != 0 || !out) return D3DERR_INVALIDCALL;
    return GetAdapterDisplayMode(adapter, out);
  }
  // Reports the current screen size with a fixed refresh rate of 60. EnumAdapterModes passes its
  // single mode through here, so the two agree.
  STDMETHOD(GetAdapterDisplayMode)(UINT adapter, D3DDISPLAYMODE* mode) override {
    if (adapter != 0 || !mode) return D3DERR_INVALIDCALL;
    *mode = D3DDISPLAYMODE{static_cast<UINT>(::GetSystemMetrics(SM_CXSCREEN)),
                           static_cast<UINT>(::GetSystemMetrics(SM_CYSCREEN)), 60, D3DFMT_X8R8G8B8};
    return D3D_OK;
  }
  STDMETHOD(CheckDeviceType)(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, D3DFORMAT backBufferFormat,
                             BOOL) override {
    if (adapter != 0) return D3DERR_INVALIDCALL;
    return type == D3DDEVTYPE_HAL && adapterFormat == D3DFMT_X8R8G8B8 &&
                   (backBufferFormat == D3DFMT_X8R8G8B8 || backBufferFormat == D3DFMT_A8R8G8B8)
               ? D3D_OK
               : D3DERR_NOTAVAILABLE;
  }
  // The usage decides which test applies: depth first, then render target, then plain texture or
  // surface. D3DFMT_A4R4G4B4, for example, passes as a texture but not as a render target.
  STDMETHOD(CheckDeviceFormat)(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                               D3DRESOURCETYPE resourceType, D3DFORMAT format) override {
    if (adapter != 0) return D3DERR_INVALIDCALL;
    if (type != D3DDEVTYPE_HAL || adapterFormat != D3DFMT_X8R8G8B8) return D3DERR_NOTAVAILABLE;
    const bool colour = format == D3DFMT_X8R8G8B8 || format == D3DFMT_A8R8G8B8;
    const bool depth = format == D3DFMT_D16 || format == D3DFMT_D24S8;
    if (usage & D3DUSAGE_DEPTHSTENCIL)
      return depth && resourceType == D3DRTYPE_SURFACE && !(usage & ~D3DUSAGE_DEPTHSTENCIL) ? D3D_OK : D3DERR_NOTAVAILABLE;
    if (usage & D3DUSAGE_RENDERTARGET)
      return colour && (usage & ~(D3DUSAGE_RENDERTARGET | D3DUSAGE_QUERY_POSTPIXELSHADER_BLENDING)) == 0 ? D3D_OK
                                                                                                        : D3DERR_NOTAVAILABLE;
    if (resourceType == D3DRTYPE_TEXTURE || resourceType == D3DRTYPE_SURFACE) return TexelBytes(format) ? D3D_OK : D3DERR_NOTAVAILABLE;
    return D3DERR_NOTAVAILABLE;
  }
  STDMETHOD(CheckDeviceMultiSampleType)(UINT adapter, D3DDEVTYPE type, D3DFORMAT, BOOL, D3DMULTISAMPLE_TYPE multiSample,
                                        DWORD* quality) override {
    if (adapter != 0) return D3DERR_INVALIDCALL;
    if (quality) *quality = 1;
    return type == D3DDEVTYPE_HAL && multiSample == D3DMULTISAMPLE_NONE ? D3D_OK : D3DERR_NOTAVAILABLE;
  }
  // Either colour format goes with either depth format, since the device stores depth as floats
  // whichever was named.
  STDMETHOD(CheckDepthStencilMatch)(UINT adapter, D3DDEVTYPE type, D3DFORMAT, D3DFORMAT target,
                                    D3DFORMAT depth) override {
    if (adapter != 0) return D3DERR_INVALIDCALL;
    return type == D3DDEVTYPE_HAL && (target == D3DFMT_X8R8G8B8 || target == D3DFMT_A8R8G8B8) &&
                   (depth == D3DFMT_D16 || depth == D3DFMT_D24S8)
               ? D3D_OK
               : D3DERR_NOTAVAILABLE;
  }
  STDMETHOD(GetDeviceCaps)(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) override {
    if (adapter != 0 || !caps) return D3DERR_INVALIDCALL;
    if (type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
    *caps = SoftwareCaps();
    return D3D_OK;
  }
  STDMETHOD(CreateDevice)(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviour,
                          D3DPRESENT_PARAMETERS* params, IDirect3DDevice9** device) override {
    if (!device) return D3DERR_INVALIDCALL;
    *device = nullptr;
    if (adapter != 0 || !params) return D3DERR_INVALIDCALL;
    if (type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
    // Masking and then comparing with single flags demands exactly one of the three: none, or two
    // together, is refused. The choice is not passed on, as vertices are processed in the same way
    // in each case.
    const DWORD processing = behaviour & (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING |
                                          D3DCREATE_MIXED_VERTEXPROCESSING);
    if (processing != D3DCREATE_SOFTWARE_VERTEXPROCESSING && processing != D3DCREATE_HARDWARE_VERTEXPROCESSING &&
        processing != D3DCREATE_MIXED_VERTEXPROCESSING)
      return D3DERR_INVALIDCALL;
    HWND window = params->hDeviceWindow ? params->hDeviceWindow : focusWindow;
    if (!window || !::IsWindow(window) || !AcceptParameters(*params)) return D3DERR_INVALIDCALL;
    auto* made = new Device(this, *params, window);
    *device = made;
    return D3D_OK;
  }
};

}  // namespace

// Answers for both the device and the Direct3D object, so they cannot disagree. The numbers must
// follow the code: raising a limit here means changing the check that enforces it too.
D3DCAPS9 SoftwareCaps() {
  D3DCAPS9 caps{};
  caps.DeviceType = D3DDEVTYPE_HAL;
  caps.PresentationIntervals = D3DPRESENT_INTERVAL_IMMEDIATE | D3DPRESENT_INTERVAL_ONE;
  caps.DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
  caps.PrimitiveMiscCaps = D3DPMISCCAPS_CULLNONE | D3DPMISCCAPS_CULLCW | D3DPMISCCAPS_CULLCCW;
  caps.ZCmpCaps = D3DPCMPCAPS_ALL;
  caps.SrcBlendCaps = caps.DestBlendCaps = 0x3FF;  // zero to inverse destination colour
  caps.ShadeCaps = D3DPSHADECAPS_COLORGOURAUDRGB;
  caps.MaxTextureWidth = caps.MaxTextureHeight = 4096;
  caps.MaxPrimitiveCount = kMaxPrimitives;
  caps.MaxVertexIndex = 0xFFFF;
  caps.MaxStreams = 1;
  caps.MaxStreamStride = 255;
  caps.MaxPointSize = 64.0f;
  caps.VertexShaderVersion = D3DVS_VERSION(1, 1);
  caps.MaxVertexShaderConst = kConstantRegisters;
  caps.PixelShaderVersion = 0;
  return caps;
}

// Run before a device is made and before Reset changes one. Sizes of 0 and an unknown format pass,
// because Allocate fills them in.
bool AcceptParameters(const D3DPRESENT_PARAMETERS& params) {
  if (!params.Windowed || params.BackBufferCount > 1 || params.MultiSampleType != D3DMULTISAMPLE_NONE) return false;
  if (params.BackBufferFormat != D3DFMT_UNKNOWN && params.BackBufferFormat != D3DFMT_X8R8G8B8 &&
      params.BackBufferFormat != D3DFMT_A8R8G8B8)
    return false;
  // At the limit the colour array takes 16384 * 16384 * 4 bytes, which is 1 GiB.
  if (params.BackBufferWidth > 16384 || params.BackBufferHeight > 16384) return false;
  if (params.EnableAutoDepthStencil && params.AutoDepthStencilFormat != D3DFMT_D16 &&
      params.AutoDepthStencilFormat != D3DFMT_D24S8)
    return false;
  return params.SwapEffect == D3DSWAPEFFECT_DISCARD || params.SwapEffect == D3DSWAPEFFECT_COPY;
}

// Points into the surface at the rectangle's top left corner and copies nothing. The pitch is that
// of the full surface, not of the rectangle: at 640 pixels of 4 bytes it is 2560, and a rectangle
// from left 10, top 2 starts at byte 5160. An empty rectangle or one past the edges is refused,
// leaving locked untouched.
HRESULT LockSurfaceRect(uint8_t* bits, int width, int height, int bytesPerPixel, const RECT* rect,
                        D3DLOCKED_RECT* locked) {
  RECT r = rect ? *rect : RECT{0, 0, width, height};
  if (r.left < 0 || r.top < 0 || r.right > width || r.bottom > height || r.left >= r.right || r.top >= r.bottom)
    return D3DERR_INVALIDCALL;
  locked->Pitch = width * bytesPerPixel;
  locked->pBits = bits + static_cast<size_t>(r.top) * locked->Pitch + static_cast<size_t>(r.left) * bytesPerPixel;
  return D3D_OK;
}

}  // namespace platform::ui::d3d

// Null means that the caller was built for another SDK version, so the result must be tested
// before use.
IDirect3D9* Direct3DCreate9(UINT sdkVersion) {
  if (sdkVersion != D3D_SDK_VERSION) return nullptr;
  return new platform::ui::d3d::Direct3D();
}
