// The head model's scene on the software device, drawn by the device alone: a 20,000-triangle scalp
// (an ellipsoid of 101 x 101 vertices, about as large as the head, in model units) and 78 electrode spheres
// of 928 triangles, at 800 x 600 through the stand-in vertex program with the head model's transforms and
// constants. bench/headmodel.cpp measures its frame; bench/workbench_maps.cpp measures the head view's
// cursor step against it.
#pragma once

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/ui/d3d9.h"
#include "platform/ui/d3dx9.h"
#include "platform/ui/window.h"

namespace headscene {

// The projection takes its aspect ratio from these two, so a change here resizes the window and
// keeps the head in proportion.
constexpr int kWidth = 800;
constexpr int kHeight = 600;
// At 930 vertices a sphere, 78 spheres make 72,540, more than a 16-bit index can address, so they
// are drawn without an index buffer.
constexpr int kContacts = 78;

// 28 bytes without padding: position at 0, normal at 12, colour at 24. The vertex declaration in
// Scene repeats these offsets, so change both together.
struct Vertex {
  float x, y, z, nx, ny, nz;
  DWORD colour;
};

// Appends rings from pole to pole. Column 100 repeats column 0 to close the seam, and each pole is
// a ring of 101 coinciding vertices. The 100 x 100 cells of two triangles give the 20,000 that
// Frame draws.
inline void Scalp(std::vector<Vertex>& vertices, std::vector<WORD>& indices) {
  constexpr int n = 100;
  for (int i = 0; i <= n; ++i)
    for (int j = 0; j <= n; ++j) {
      const float theta = 3.14159265f * i / n, phi = 6.2831853f * j / n;
      const float nx = std::sin(theta) * std::cos(phi), ny = std::cos(theta), nz = std::sin(theta) * std::sin(phi);
      // Each ring adds 2 to the red byte. The remainder keeps the sum at 0x40 + 126 = 0xBE at
      // most, so it never carries into alpha.
      vertices.push_back({90 + 80 * nx, 120 + 100 * ny, 125 + 95 * nz, nx, ny, nz, 0xB2404080u + (i % 64) * 0x20000u});
    }
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      // a and b are the same column on neighbouring rings: i = 1, j = 2 gives a = 103, b = 204 and
      // the triangles 103, 204, 104 and 104, 204, 205. The highest index is 10,200, which fits a
      // WORD.
      const WORD a = static_cast<WORD>(i * (n + 1) + j), b = static_cast<WORD>(a + n + 1);
      indices.insert(indices.end(), {a, b, static_cast<WORD>(a + 1), static_cast<WORD>(a + 1), b, static_cast<WORD>(b + 1)});
    }
}

// The centre of electrode e on the scalp.
inline void ContactCentre(int e, float& x, float& y, float& z) {
  // The electrodes go once round the y axis while the angle from it cycles through 0.3, 0.5 to
  // 1.3. That stays below a right angle, so each centre lies on the +y side.
  const float a = 6.2831853f * e / kContacts, b = 0.3f + 1.2f * (e % 6) / 6;
  x = 90 + 82 * std::sin(b) * std::cos(a);
  y = 120 + 102 * std::cos(b);
  z = 125 + 97 * std::sin(b) * std::sin(a);
}

// Appends one strip of 15 bands with 62 vertices each, 930 in all. The bands give 15 * 60
// triangles and the 14 joins two each, together 928. The join triangles lie in the plane of the
// seam, inside the sphere, where they don't show.
inline void Sphere(std::vector<Vertex>& v, float r, float cx, float cy, float cz) {
  // This is pi / 15: 15 steps reach from pole to pole and 30 go once round.
  const float step = 0.20943952f;
  for (int i = 0; i < 15; ++i)
    for (int j = 0; j <= 30; ++j)
      for (int k : {i + 1, i}) {
        const float nx = std::sin(k * step) * std::sin(j * step), ny = std::cos(k * step),
                    nz = std::sin(k * step) * std::cos(j * step);
        v.push_back({cx + r * nx, cy + r * ny, cz + r * nz, nx, ny, nz, 0xB2A0A0A0u});
      }
}

// The device, its buffers and states for the scene in an 800 x 600 window; ok is false when any of it could
// not be made.
class Scene {
 public:
  // An early return leaves ok false and the later pointers null, which the destructor copes with.
  // Frame and Transform use the device unchecked, so call them only when ok is true.
  explicit Scene(const std::string& programPath) {
    m_window.CreateEx(0, nullptr, "head", WS_POPUP | WS_VISIBLE, CRect(0, 0, kWidth, kHeight), nullptr, 0);
    m_d3d = Direct3DCreate9(D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS params{};
    params.Windowed = TRUE;
    params.SwapEffect = D3DSWAPEFFECT_DISCARD;
    // The depth buffer hides the parts of the spheres that lie within or behind the scalp.
    params.EnableAutoDepthStencil = TRUE;
    params.AutoDepthStencilFormat = D3DFMT_D16;
    params.hDeviceWindow = m_window.m_hWnd;
    if (!m_d3d || m_d3d->CreateDevice(0, D3DDEVTYPE_HAL, m_window.m_hWnd, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &params,
                                      &m_device) != D3D_OK)
      return;
    ID3DXBuffer* code = nullptr;
    if (D3DXAssembleShaderFromFile(programPath.c_str(), nullptr, nullptr, 0, &code, nullptr) != D3D_OK) return;
    m_device->CreateVertexShader(static_cast<const DWORD*>(code->GetBufferPointer()), &m_shader);
    code->Release();
    const D3DVERTEXELEMENT9 layout[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                        {0, 12, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_NORMAL, 0},
                                        {0, 24, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0},
                                        D3DDECL_END()};
    m_device->CreateVertexDeclaration(layout, &m_declaration);

    std::vector<Vertex> scalp, spheres;
    std::vector<WORD> indices;
    Scalp(scalp, indices);
    // All spheres share one buffer, sphere e starting at vertex e * 930, as Frame expects.
    for (int e = 0; e < kContacts; ++e) {
      float x, y, z;
      ContactCentre(e, x, y, z);
      Sphere(spheres, 3, x, y, z);
    }
    m_scalpVertices = static_cast<UINT>(scalp.size());
    m_scalpVb = Filled(scalp);
    m_sphereVb = Filled(spheres);
    m_device->CreateIndexBuffer(static_cast<UINT>(indices.size() * sizeof(WORD)), D3DUSAGE_WRITEONLY, D3DFMT_INDEX16,
                                D3DPOOL_MANAGED, &m_scalpIb, nullptr);
    void* p = nullptr;
    m_scalpIb->Lock(0, 0, &p, 0);
    std::memcpy(p, indices.data(), indices.size() * sizeof(WORD));
    m_scalpIb->Unlock();

    // The head model's constants, and transforms of a head turned to face the camera.
    const float c7[4] = {0.4f, 0.4f, 0.4f, 0.7f}, c8[4] = {0.2f, 0.2f, 0.2f, 0.7f}, c10[4] = {0.55f, 1, 0, 0};
    m_device->SetVertexShaderConstantF(7, c7, 1);
    m_device->SetVertexShaderConstantF(8, c8, 1);
    m_device->SetVertexShaderConstantF(10, c10, 1);
    D3DXMATRIX world, turn, move, view, projection;
    // D3DX multiplies row vectors, so the factors apply from left to right: scale, move, turn. The
    // move is 91, 120 and 126 model units over 256, which brings roughly the scalp's centre to the
    // origin before it is turned.
    D3DXMatrixScaling(&world, 1 / 256.0f, 1 / 256.0f, 1 / 256.0f);
    D3DXMatrixTranslation(&move, -0.35546875f, -0.46875f, -0.4921875f);
    // The quarter turn maps model +z to up and +y towards the camera, so the side with the
    // electrodes is seen.
    D3DXMatrixRotationX(&turn, -D3DX_PI / 2);
    world = world * move * turn;
    // The head reaches about 0.4 from its centre, so at distance 3.2 it lies well between the
    // planes at 1 and 50.
    D3DXMatrixTranslation(&view, 0, 0, 3.2f);
    D3DXMatrixPerspectiveFovLH(&projection, 0.39269909f, static_cast<float>(kWidth) / kHeight, 1, 50);
    const float light[4] = {200, 250, 2600, 1};
    Transform(world, view, projection, light);
    // Without culling, the winding of the triangles doesn't matter.
    m_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // The declaration, shader and constants stay set on the device; Frame changes only the stream
    // and the indices.
    m_device->SetVertexDeclaration(m_declaration);
    m_device->SetVertexShader(m_shader);
    ok = m_scalpVb && m_scalpIb && m_sphereVb && m_shader && m_declaration;
  }
  // The resources go before the device that made them, and the window last, because the device
  // presents into it.
  ~Scene() {
    for (IUnknown* object : {static_cast<IUnknown*>(m_scalpVb), static_cast<IUnknown*>(m_scalpIb),
                             static_cast<IUnknown*>(m_sphereVb), static_cast<IUnknown*>(m_declaration),
                             static_cast<IUnknown*>(m_shader), static_cast<IUnknown*>(m_device),
                             static_cast<IUnknown*>(m_d3d)})
      if (object) object->Release();
    m_window.DestroyWindow();
  }
  // The class owns raw references, so a copy would release them twice.
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  // The transforms and light as the head model hands them to the vertex program.
  void Transform(const D3DXMATRIX& world, const D3DXMATRIX& view, const D3DXMATRIX& projection, const float light[4]) {
    const D3DXMATRIX worldView = world * view;
    D3DXMATRIX all = worldView * projection;
    // Transposing puts one column of the product in each of registers 16 to 19, so that a dot
    // product with a row vector gives one coordinate. Registers 20 to 23 receive the rows of
    // worldView untransposed.
    D3DXMatrixTranspose(&all, &all);
    m_device->SetVertexShaderConstantF(9, light, 1);
    m_device->SetVertexShaderConstantF(16, &all._11, 4);
    m_device->SetVertexShaderConstantF(20, &worldView._11, 4);
  }

  // One frame: clear, the scalp, the spheres, present.
  void Frame() {
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF646464, 1.0f, 0);
    m_device->BeginScene();
    m_device->SetStreamSource(0, m_scalpVb, 0, sizeof(Vertex));
    m_device->SetIndices(m_scalpIb);
    m_device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, m_scalpVertices, 0, 20000);
    m_device->SetStreamSource(0, m_sphereVb, 0, sizeof(Vertex));
    // One call per sphere, since a single strip over the buffer would join neighbouring spheres
    // with triangles.
    for (UINT e = 0; e < kContacts; ++e) m_device->DrawPrimitive(D3DPT_TRIANGLESTRIP, e * 930, 928);
    m_device->EndScene();
    m_device->Present(nullptr, nullptr, nullptr, nullptr);
  }

  bool ok = false;

 private:
  // Returns a buffer that the caller must release, or null if it can't be created. A lock size of
  // 0 means the whole buffer.
  IDirect3DVertexBuffer9* Filled(const std::vector<Vertex>& data) {
    IDirect3DVertexBuffer9* vb = nullptr;
    const UINT bytes = static_cast<UINT>(data.size() * sizeof(Vertex));
    if (m_device->CreateVertexBuffer(bytes, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &vb, nullptr) != D3D_OK) return nullptr;
    void* p = nullptr;
    vb->Lock(0, 0, &p, 0);
    std::memcpy(p, data.data(), bytes);
    vb->Unlock();
    return vb;
  }

  CWnd m_window;
  IDirect3D9* m_d3d = nullptr;
  IDirect3DDevice9* m_device = nullptr;
  IDirect3DVertexShader9* m_shader = nullptr;
  IDirect3DVertexDeclaration9* m_declaration = nullptr;
  IDirect3DVertexBuffer9* m_scalpVb = nullptr;
  IDirect3DIndexBuffer9* m_scalpIb = nullptr;
  IDirect3DVertexBuffer9* m_sphereVb = nullptr;
  UINT m_scalpVertices = 0;
};

}  // namespace headscene
