// The head model's frame on the software device: a 20,000-triangle scalp and 78 electrode spheres of 928
// triangles at 800 x 600 through the stand-in vertex program, on one thread and on all of them. The goal is
// under 50 ms per frame on one core, so that turning the head by mouse stays interactive.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/ui/d3d9.h"
#include "platform/ui/d3dx9.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/window.h"
#include "testsupport/buildtree.h"

namespace {

struct Vertex {
  float x, y, z, nx, ny, nz;
  DWORD colour;
};

// An ellipsoid of 101 x 101 vertices (20,000 triangles) in model units, about as large as the head.
void Scalp(std::vector<Vertex>& vertices, std::vector<WORD>& indices) {
  constexpr int n = 100;
  for (int i = 0; i <= n; ++i)
    for (int j = 0; j <= n; ++j) {
      const float theta = 3.14159265f * i / n, phi = 6.2831853f * j / n;
      const float nx = std::sin(theta) * std::cos(phi), ny = std::cos(theta), nz = std::sin(theta) * std::sin(phi);
      vertices.push_back({90 + 80 * nx, 120 + 100 * ny, 125 + 95 * nz, nx, ny, nz, 0xB2404080u + (i % 64) * 0x20000u});
    }
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const WORD a = static_cast<WORD>(i * (n + 1) + j), b = static_cast<WORD>(a + n + 1);
      indices.insert(indices.end(), {a, b, static_cast<WORD>(a + 1), static_cast<WORD>(a + 1), b, static_cast<WORD>(b + 1)});
    }
}

void Sphere(std::vector<Vertex>& v, float r, float cx, float cy, float cz) {
  const float step = 0.20943952f;
  for (int i = 0; i < 15; ++i)
    for (int j = 0; j <= 30; ++j)
      for (int k : {i + 1, i}) {
        const float nx = std::sin(k * step) * std::sin(j * step), ny = std::cos(k * step),
                    nz = std::sin(k * step) * std::cos(j * step);
        v.push_back({cx + r * nx, cy + r * ny, cz + r * nz, nx, ny, nz, 0xB2A0A0A0u});
      }
}

template <class T>
T* Filled(IDirect3DDevice9* device, const std::vector<T>& data, bool index) {
  void* p = nullptr;
  const UINT bytes = static_cast<UINT>(data.size() * sizeof(T));
  if (index) {
    IDirect3DIndexBuffer9* ib = nullptr;
    device->CreateIndexBuffer(bytes, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib, nullptr);
    ib->Lock(0, 0, &p, 0);
    std::memcpy(p, data.data(), bytes);
    ib->Unlock();
    return reinterpret_cast<T*>(ib);
  }
  IDirect3DVertexBuffer9* vb = nullptr;
  device->CreateVertexBuffer(bytes, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &vb, nullptr);
  vb->Lock(0, 0, &p, 0);
  std::memcpy(p, data.data(), bytes);
  vb->Unlock();
  return reinterpret_cast<T*>(vb);
}

void HeadFrame(benchmark::State& state) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  uitest::StartToolkit();
  CWnd window;
  window.CreateEx(0, nullptr, "head", WS_POPUP | WS_VISIBLE, CRect(0, 0, 800, 600), nullptr, 0);
  IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
  D3DPRESENT_PARAMETERS params{};
  params.Windowed = TRUE;
  params.SwapEffect = D3DSWAPEFFECT_DISCARD;
  params.EnableAutoDepthStencil = TRUE;
  params.AutoDepthStencilFormat = D3DFMT_D16;
  params.hDeviceWindow = window.m_hWnd;
  IDirect3DDevice9* device = nullptr;
  if (d3d->CreateDevice(0, D3DDEVTYPE_HAL, window.m_hWnd, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &params, &device) != D3D_OK) {
    state.SkipWithError("no device");
    return;
  }
  ID3DXBuffer* code = nullptr;
  if (D3DXAssembleShaderFromFile(testsupport::SourcePath("standins/headmodel/brain.vsh").c_str(), nullptr, nullptr, 0,
                                 &code, nullptr) != D3D_OK) {
    state.SkipWithError("no program");
    return;
  }
  IDirect3DVertexShader9* shader = nullptr;
  device->CreateVertexShader(static_cast<const DWORD*>(code->GetBufferPointer()), &shader);
  code->Release();
  const D3DVERTEXELEMENT9 layout[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                      {0, 12, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_NORMAL, 0},
                                      {0, 24, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0},
                                      D3DDECL_END()};
  IDirect3DVertexDeclaration9* declaration = nullptr;
  device->CreateVertexDeclaration(layout, &declaration);

  std::vector<Vertex> scalp, spheres;
  std::vector<WORD> indices;
  Scalp(scalp, indices);
  for (int e = 0; e < 78; ++e) {
    const float a = 6.2831853f * e / 78, b = 0.3f + 1.2f * (e % 6) / 6;
    Sphere(spheres, 3, 90 + 82 * std::sin(b) * std::cos(a), 120 + 102 * std::cos(b), 125 + 97 * std::sin(b) * std::sin(a));
  }
  auto* scalpVb = reinterpret_cast<IDirect3DVertexBuffer9*>(Filled(device, scalp, false));
  auto* scalpIb = reinterpret_cast<IDirect3DIndexBuffer9*>(Filled(device, indices, true));
  auto* sphereVb = reinterpret_cast<IDirect3DVertexBuffer9*>(Filled(device, spheres, false));

  // The head model's transforms and constants.
  D3DXMATRIX world, turn, move, view, projection, worldView, all;
  D3DXMatrixScaling(&world, 1 / 256.0f, 1 / 256.0f, 1 / 256.0f);
  D3DXMatrixTranslation(&move, -0.35546875f, -0.46875f, -0.4921875f);
  D3DXMatrixRotationX(&turn, -D3DX_PI / 2);
  world = world * move * turn;
  D3DXMatrixTranslation(&view, 0, 0, 3.2f);
  D3DXMatrixPerspectiveFovLH(&projection, 0.39269909f, 800.0f / 600, 1, 50);
  worldView = world * view;
  all = worldView * projection;
  D3DXMatrixTranspose(&all, &all);
  const float c7[4] = {0.4f, 0.4f, 0.4f, 0.7f}, c8[4] = {0.2f, 0.2f, 0.2f, 0.7f}, c9[4] = {200, 250, 2600, 1},
              c10[4] = {0.55f, 1, 0, 0};
  device->SetVertexShaderConstantF(7, c7, 1);
  device->SetVertexShaderConstantF(8, c8, 1);
  device->SetVertexShaderConstantF(9, c9, 1);
  device->SetVertexShaderConstantF(10, c10, 1);
  device->SetVertexShaderConstantF(16, &all._11, 4);
  device->SetVertexShaderConstantF(20, &worldView._11, 4);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device->SetVertexDeclaration(declaration);
  device->SetVertexShader(shader);
  platform::ui::SetSoftwareDeviceThreads(static_cast<unsigned>(state.range(0)));
  for (auto _ : state) {
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF646464, 1.0f, 0);
    device->BeginScene();
    device->SetStreamSource(0, scalpVb, 0, sizeof(Vertex));
    device->SetIndices(scalpIb);
    device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, static_cast<UINT>(scalp.size()), 0, 20000);
    device->SetStreamSource(0, sphereVb, 0, sizeof(Vertex));
    for (UINT e = 0; e < 78; ++e) device->DrawPrimitive(D3DPT_TRIANGLESTRIP, e * 930, 928);
    device->EndScene();
    device->Present(nullptr, nullptr, nullptr, nullptr);
  }
  platform::ui::SetSoftwareDeviceThreads(0);
  scalpVb->Release();
  scalpIb->Release();
  sphereVb->Release();
  declaration->Release();
  shader->Release();
  device->Release();
  d3d->Release();
  window.DestroyWindow();
}
// Argument: rendering threads (1: one core; 0: every processor).
BENCHMARK(HeadFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
