// The head view's device: enumeration, confirmation, creation, reset and release, the device objects that do
// not depend on the model, the media files of the user's template folder and the set-up messages.
#include <algorithm>
#include <cstring>
#include <vector>

#include "commons/commonsutil.h"
#include "platform/base/file.h"
#include "platform/base/paths.h"
#include "platform/ui/dialog.h"
#include "workbench/framework/workbenchmodule.h"
#include "workbench/reviewbars/3dvoltmapsetup.h"

namespace {

// These three are Win32 error codes wrapped as HRESULTs: 0x8007 is failure plus the Win32
// facility, and the low word is the code, so 0x0002 is file not found, 0x000E out of memory and
// 0x007A (122) insufficient buffer.
constexpr HRESULT kFileNotFound = static_cast<HRESULT>(0x80070002);
constexpr HRESULT kOutOfMemory = static_cast<HRESULT>(0x8007000E);
constexpr HRESULT kBufferTooSmall = static_cast<HRESULT>(0x8007007A);

// The view whose ConfirmDevice the enumeration asks (the most recently constructed; window thread only).
C3DVoltMap* g_pConfirmingView = nullptr;

constexpr D3DFORMAT kAdapterFormats[] = {D3DFMT_X8R8G8B8};
constexpr D3DFORMAT kBackBufferFormats[] = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8};
// The order is a preference: FindBestWindowedMode takes the front of the list CompleteCombo builds
// from this, so D16 wins whenever the device supports it and D24S8 is used only when it does not.
constexpr D3DFORMAT kDepthStencilFormats[] = {D3DFMT_D16, D3DFMT_D24S8};
// The order matters here too. FindBestWindowedMode keeps the first usable combination and lets
// only a HAL one replace it, so on an adapter without HAL a software device is chosen ahead of the
// reference device.
constexpr D3DDEVTYPE kDeviceTypes[] = {D3DDEVTYPE_HAL, D3DDEVTYPE_SW, D3DDEVTYPE_REF};

// String ids of the messages (resources/workbench/headmodel.rc).
constexpr UINT kMustExitText = 24816;
constexpr UINT kSwitchToRefText = 24817;
struct MessageText {
  HRESULT code;
  UINT id;
};
// DisplayErrorMsg looks codes up here; a code that is absent gets kGenericText. Two codes may
// share one text, as the two kinds of missing file do.
constexpr MessageText kMessageTexts[] = {
    {C3DVoltMap::kErrNoDirect3D, 24800},       {C3DVoltMap::kErrNoCompatibleDevices, 24801},
    {C3DVoltMap::kErrNoWindowableDevices, 24802}, {C3DVoltMap::kErrNoHardwareDevice, 24803},
    {C3DVoltMap::kErrHalNotCompatible, 24804}, {C3DVoltMap::kErrNoWindowedHal, 24805},
    {C3DVoltMap::kErrNoDesktopHal, 24806},     {C3DVoltMap::kErrNoHalThisMode, 24807},
    {C3DVoltMap::kErrNonZeroRefCount, 24808},  {C3DVoltMap::kErrMediaNotFound, 24809},
    {kFileNotFound, 24809},                    {C3DVoltMap::kErrResetFailed, 24810},
    {C3DVoltMap::kErrNullRefDevice, 24811},    {kOutOfMemory, 24812},
    {D3DERR_OUTOFVIDEOMEMORY, 24813},          {D3DERR_DRIVERINTERNALERROR, 24814},
};
constexpr UINT kGenericText = 24815;

// The depth-stencil formats, multisample types and presentation intervals a combination admits.
void CompleteCombo(IDirect3D9* d3d, const D3DDeviceInfo& device, D3DDeviceCombo& combo) {
  // A depth format must pass both tests: the adapter can create such a surface, and it can be
  // paired with this back-buffer format.
  for (D3DFORMAT depth : kDepthStencilFormats) {
    if (SUCCEEDED(d3d->CheckDeviceFormat(combo.adapterOrdinal, combo.deviceType, combo.adapterFormat,
                                         D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, depth)) &&
        SUCCEEDED(d3d->CheckDepthStencilMatch(combo.adapterOrdinal, combo.deviceType, combo.adapterFormat,
                                              combo.backBufferFormat, depth)))
      combo.depthStencilFormats.push_back(depth);
  }
  for (D3DMULTISAMPLE_TYPE type : {D3DMULTISAMPLE_NONE, D3DMULTISAMPLE_NONMASKABLE}) {
    DWORD qualities = 0;
    if (SUCCEEDED(d3d->CheckDeviceMultiSampleType(combo.adapterOrdinal, combo.deviceType, combo.backBufferFormat,
                                                  combo.windowed, type, &qualities))) {
      // Both lists grow together, so index i of the qualities belongs to index i of the types.
      combo.multiSampleTypes.push_back(type);
      combo.multiSampleQualities.push_back(qualities);
    }
  }
  // The immediate interval first: the view presents each frame as soon as it is drawn.
  const DWORD intervals = device.caps.PresentationIntervals;
  if (intervals & D3DPRESENT_INTERVAL_IMMEDIATE) combo.presentIntervals.push_back(D3DPRESENT_INTERVAL_IMMEDIATE);
  // The default interval is added without a capability test, so the list is never empty and its
  // front is the immediate interval where the device offers it, otherwise the default.
  combo.presentIntervals.push_back(D3DPRESENT_INTERVAL_DEFAULT);
  if (intervals & D3DPRESENT_INTERVAL_ONE) combo.presentIntervals.push_back(D3DPRESENT_INTERVAL_ONE);
}

}  // namespace

// Shared by every view: once a must-exit message has been shown, DisplayErrorMsg shows no more
// boxes for any of them.
bool C3DVoltMap::s_bMustExitShown = false;

// ---- Enumeration and confirmation ----

HRESULT C3DVoltMap::ConfirmDevice(D3DCAPS9* caps, DWORD behavior, D3DFORMAT adapterFormat,
                                  D3DFORMAT backBufferFormat) {
  if (!caps) return E_INVALIDARG;
  // Additive blending (source ONE, destination ONE) is a condition for every device, whatever its
  // vertex processing.
  if (!(caps->SrcBlendCaps & D3DPBLENDCAPS_ONE) || !(caps->DestBlendCaps & D3DPBLENDCAPS_ONE)) return E_FAIL;
  // Point size and vertex shader version are checked only where the hardware may process vertices.
  // Direct3D runs vertex shaders on the CPU under software processing, so a card without shader
  // 1.1 can still be confirmed for SOFTWARE_VP.
  if (behavior & (D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MIXED_VERTEXPROCESSING)) {
    if (caps->MaxPointSize <= 1.0f) return E_FAIL;
    if (caps->VertexShaderVersion < D3DVS_VERSION(1, 1)) return E_FAIL;
  }
  // Asks whether the back-buffer format can be a render target that still blends after the pixel
  // shader; a format that can be drawn to but not blended is refused.
  if (!m_pD3D || FAILED(m_pD3D->CheckDeviceFormat(caps->AdapterOrdinal, caps->DeviceType, adapterFormat,
                                                  D3DUSAGE_RENDERTARGET | D3DUSAGE_QUERY_POSTPIXELSHADER_BLENDING,
                                                  D3DRTYPE_SURFACE, backBufferFormat)))
    return E_FAIL;
  return S_OK;
}

// Translates a vertex processing type into device creation flags and passes the question to the
// current confirming view. With no such view the answer is false, so an enumeration run without
// one would find no combinations at all.
bool C3DVoltMap::ConfirmDeviceHelper(D3DCAPS9* caps, VertexProcessingType type, D3DFORMAT adapterFormat,
                                     D3DFORMAT backBufferFormat) {
  DWORD behavior = 0;
  switch (type) {
    case SOFTWARE_VP: behavior = D3DCREATE_SOFTWARE_VERTEXPROCESSING; break;
    case MIXED_VP: behavior = D3DCREATE_MIXED_VERTEXPROCESSING; break;
    case HARDWARE_VP: behavior = D3DCREATE_HARDWARE_VERTEXPROCESSING; break;
    // A pure device is a variant of hardware processing, so both flags are set and ConfirmDevice
    // applies its hardware checks.
    case PURE_HARDWARE_VP: behavior = D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE; break;
  }
  return g_pConfirmingView && SUCCEEDED(g_pConfirmingView->ConfirmDevice(caps, behavior, adapterFormat, backBufferFormat));
}

HRESULT C3DVoltMap::ChooseInitialD3DSettings() {
  return FindBestWindowedMode(false, false) ? S_OK : kErrNoCompatibleDevices;
}

// Searches the enumeration for the best windowed combination in the desktop's format and fills
// m_pSettings from it. Both flags narrow the search to one device type, so setting both matches
// nothing. On failure the previous m_pSettings is left as it was.
bool C3DVoltMap::FindBestWindowedMode(bool requireHardware, bool requireReference) {
  if (!m_pD3D || !m_pEnumeration) return false;
  D3DDISPLAYMODE desktop{};
  if (FAILED(m_pD3D->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &desktop))) return false;
  m_DesktopMode = desktop;
  const D3DAdapterInfo* bestAdapter = nullptr;
  const D3DDeviceInfo* bestDevice = nullptr;
  const D3DDeviceCombo* bestCombo = nullptr;
  for (const D3DAdapterInfo& adapter : m_pEnumeration->adapters) {
    for (const D3DDeviceInfo& device : adapter.devices) {
      if (requireHardware && device.deviceType != D3DDEVTYPE_HAL) continue;
      if (requireReference && device.deviceType != D3DDEVTYPE_REF) continue;
      for (const D3DDeviceCombo& combo : device.combos) {
        // A window shares the desktop's display mode, so only combinations for the desktop's
        // current format are candidates.
        if (!combo.windowed || combo.adapterFormat != desktop.Format) continue;
        const bool matches = combo.backBufferFormat == combo.adapterFormat;
        const bool hardware = device.deviceType == D3DDEVTYPE_HAL;
        // The first candidate is taken, a HAL one replaces a non-HAL one, and a HAL one whose back
        // buffer equals the desktop format ends the search. With an X8R8G8B8 desktop and a HAL
        // device, the A8R8G8B8 back buffer comes first and is kept provisionally, then the
        // X8R8G8B8 one replaces it and stops all three loops. bestDevice is read only once
        // bestCombo is set, so it is not null there.
        if (!bestCombo || (bestDevice->deviceType != D3DDEVTYPE_HAL && hardware) || (hardware && matches)) {
          bestAdapter = &adapter;
          bestDevice = &device;
          bestCombo = &combo;
          if (hardware && matches) goto found;
        }
      }
    }
  }
found:
  // The front() calls below need non-empty lists; the depth list alone may be empty, which is
  // turned into D3DFMT_UNKNOWN.
  if (!bestCombo || bestCombo->vertexProcessingTypes.empty() || bestCombo->multiSampleTypes.empty() ||
      bestCombo->presentIntervals.empty())
    return false;
  m_pSettings = std::make_unique<Settings>();
  // These three point into the vectors of m_pEnumeration and do not own anything. Adding to those
  // vectors or replacing the enumeration leaves them dangling, so settings have to be chosen again
  // afterwards.
  m_pSettings->adapter = bestAdapter;
  m_pSettings->device = bestDevice;
  m_pSettings->combo = bestCombo;
  m_pSettings->displayMode = desktop;
  // Takes the client rectangle as last measured, which is why InitializeDrawEnvironment calls
  // GetClientRect before choosing settings.
  m_pSettings->width = static_cast<UINT>(m_rcWindowClient.Width());
  m_pSettings->height = static_cast<UINT>(m_rcWindowClient.Height());
  m_pSettings->depthStencilFormat =
      bestCombo->depthStencilFormats.empty() ? D3DFMT_UNKNOWN : bestCombo->depthStencilFormats.front();
  m_pSettings->multiSampleType = bestCombo->multiSampleTypes.front();
  m_pSettings->multiSampleQuality = 0;
  m_pSettings->vertexProcessingType = bestCombo->vertexProcessingTypes.front();
  m_pSettings->presentInterval = bestCombo->presentIntervals.front();
  return true;
}

// ---- The device ----

long C3DVoltMap::InitializeDrawEnvironment(int) {
  m_pD3D = Direct3DCreate9(D3D_SDK_VERSION);
  // DisplayErrorMsg returns the code it is given, so this both tells the user and hands the
  // failure to the caller.
  if (!m_pD3D) return DisplayErrorMsg(kErrNoDirect3D, MsgErrAppMustExit);

  // Every adapter, device type and format the view can draw with, each device confirmed for each way of
  // vertex processing.
  g_pConfirmingView = this;
  m_pEnumeration = std::make_unique<Enumeration>();
  const UINT adapters = m_pD3D->GetAdapterCount();
  for (UINT a = 0; a < adapters; ++a) {
    D3DAdapterInfo adapter;
    adapter.ordinal = a;
    m_pD3D->GetAdapterIdentifier(a, 0, &adapter.identifier);
    std::vector<D3DFORMAT> adapterFormats;
    for (D3DFORMAT format : kAdapterFormats) {
      const UINT modes = m_pD3D->GetAdapterModeCount(a, format);
      for (UINT m = 0; m < modes; ++m) {
        D3DDISPLAYMODE mode{};
        if (FAILED(m_pD3D->EnumAdapterModes(a, format, m, &mode))) continue;
        adapter.displayModes.push_back(mode);
        // The same format comes back for each resolution and refresh rate, so it is recorded once;
        // otherwise every combination below would be repeated for each mode.
        if (std::find(adapterFormats.begin(), adapterFormats.end(), mode.Format) == adapterFormats.end())
          adapterFormats.push_back(mode.Format);
      }
    }
    for (D3DDEVTYPE type : kDeviceTypes) {
      D3DDeviceInfo device;
      device.deviceType = type;
      // A device type the adapter does not offer, such as SW with no software rasterizer
      // registered, fails here and is skipped.
      if (FAILED(m_pD3D->GetDeviceCaps(a, type, &device.caps))) continue;
      for (D3DFORMAT adapterFormat : adapterFormats) {
        for (D3DFORMAT backBuffer : kBackBufferFormats) {
          // The view draws into a window only.
          if (FAILED(m_pD3D->CheckDeviceType(a, type, adapterFormat, backBuffer, TRUE))) continue;
          D3DDeviceCombo combo;
          combo.adapterOrdinal = a;
          combo.deviceType = type;
          combo.adapterFormat = adapterFormat;
          combo.backBufferFormat = backBuffer;
          combo.windowed = TRUE;
          // Types are added in the order hardware, mixed, software, and the settings take the
          // front one, so this order is the preference. Software is tried for every device, with
          // or without hardware transform and lighting.
          if (device.caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) {
            for (VertexProcessingType vp : {HARDWARE_VP, MIXED_VP})
              if (ConfirmDeviceHelper(&device.caps, vp, adapterFormat, backBuffer))
                combo.vertexProcessingTypes.push_back(vp);
          }
          if (ConfirmDeviceHelper(&device.caps, SOFTWARE_VP, adapterFormat, backBuffer))
            combo.vertexProcessingTypes.push_back(SOFTWARE_VP);
          if (combo.vertexProcessingTypes.empty()) continue;
          CompleteCombo(m_pD3D, device, combo);
          // A combination without a depth format or multisample type is dropped, and devices and
          // adapters left with nothing are dropped in turn, so whatever remains in the enumeration
          // has at least one usable combination.
          if (combo.depthStencilFormats.empty() || combo.multiSampleTypes.empty()) continue;
          device.combos.push_back(std::move(combo));
        }
      }
      if (!device.combos.empty()) adapter.devices.push_back(std::move(device));
    }
    if (!adapter.devices.empty()) m_pEnumeration->adapters.push_back(std::move(adapter));
  }

  m_dwWindowStyle = GetStyle();
  GetWindowRect(&m_rcWindowBounds);
  GetClientRect(&m_rcWindowClient);

  HRESULT hr = ChooseInitialD3DSettings();
  if (SUCCEEDED(hr)) hr = Initialize3DEnvironment();
  // m_pD3D is set to null after its release because ConfirmDevice and FindBestWindowedMode test it
  // before use.
  if (FAILED(hr)) {
    m_pD3D->Release();
    m_pD3D = nullptr;
    return DisplayErrorMsg(hr, MsgErrAppMustExit);
  }
  return 0;
}

// Rebuilds m_d3dpp from zero out of m_pSettings and the client rectangle. Both must be current,
// and m_pSettings must not be null, which is not checked here.
void C3DVoltMap::BuildPresentParamsFromSettings() {
  m_d3dpp = D3DPRESENT_PARAMETERS{};
  m_d3dpp.Windowed = TRUE;
  m_d3dpp.BackBufferCount = 1;
  m_d3dpp.MultiSampleType = m_pSettings->multiSampleType;
  m_d3dpp.MultiSampleQuality = m_pSettings->multiSampleQuality;
  // Discard leaves the back buffer undefined after each Present, so every frame has to be drawn in
  // full. It is also the only swap effect Direct3D 9 allows with multisampling.
  m_d3dpp.SwapEffect = D3DSWAPEFFECT_DISCARD;
  m_d3dpp.EnableAutoDepthStencil = m_pSettings->depthStencilFormat != D3DFMT_UNKNOWN;
  m_d3dpp.hDeviceWindow = m_hWnd;
  if (m_d3dpp.EnableAutoDepthStencil) {
    // The depth contents are not kept across Present either, so a frame must clear depth before
    // relying on it.
    m_d3dpp.Flags = D3DPRESENTFLAG_DISCARD_DEPTHSTENCIL;
    m_d3dpp.AutoDepthStencilFormat = m_pSettings->depthStencilFormat;
  }
  m_d3dpp.BackBufferWidth = static_cast<UINT>(m_rcWindowClient.Width());
  m_d3dpp.BackBufferHeight = static_cast<UINT>(m_rcWindowClient.Height());
  m_d3dpp.BackBufferFormat = m_pSettings->adapter ? m_pSettings->displayMode.Format : D3DFMT_UNKNOWN;
  // Direct3D requires a refresh rate of zero for a windowed device.
  m_d3dpp.FullScreen_RefreshRateInHz = 0;
  m_d3dpp.PresentationInterval = m_pSettings->presentInterval;
}

HRESULT C3DVoltMap::Initialize3DEnvironment() {
  if (!m_pSettings) return E_FAIL;
  BuildPresentParamsFromSettings();
  if (m_pSettings->device->deviceType == D3DDEVTYPE_NULLREF) DisplayErrorMsg(kErrNullRefDevice, MsgNone);
  // Without D3DCREATE_FPU_PRESERVE, Direct3D 9 switches the calling thread's FPU to single
  // precision, which would quietly degrade double arithmetic elsewhere on that thread.
  const HRESULT hr =
      m_pD3D->CreateDevice(m_pSettings->adapter->ordinal, m_pSettings->device->deviceType, m_hWnd,
                           D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_FPU_PRESERVE, &m_d3dpp, &m_pd3dDevice);
  if (FAILED(hr)) {
    m_pd3dDevice = nullptr;
    return hr;
  }
  // InitDeviceObjects reads these capabilities to decide on alpha blending, so they must be
  // fetched before it runs.
  m_pd3dDevice->GetDeviceCaps(&m_d3dCaps);
  IDirect3DSurface9* backBuffer = nullptr;
  if (SUCCEEDED(m_pd3dDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer))) {
    backBuffer->GetDesc(&m_d3dsdBackBuffer);
    // GetBackBuffer adds a reference. Keeping it would make a later Reset fail and leave the
    // device with a non-zero count in Cleanup3DEnvironment.
    backBuffer->Release();
  }
  return S_OK;
}

// Resets with m_d3dpp exactly as it stands, so a new window size must be written there first. The
// view becomes active only after RestoreDeviceObjects succeeds; on an earlier failure m_bActive is
// not touched.
HRESULT C3DVoltMap::Reset3DEnvironment() {
  if (!m_pd3dDevice) return E_FAIL;
  HRESULT hr = m_pd3dDevice->Reset(&m_d3dpp);
  if (FAILED(hr)) return hr;
  IDirect3DSurface9* backBuffer = nullptr;
  if (SUCCEEDED(m_pd3dDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer))) {
    // Refreshed before RestoreDeviceObjects, which computes the aspect ratio from this
    // description.
    backBuffer->GetDesc(&m_d3dsdBackBuffer);
    backBuffer->Release();
  }
  hr = RestoreDeviceObjects();
  if (FAILED(hr)) return hr;
  m_bActive = true;
  return S_OK;
}

void C3DVoltMap::Cleanup3DEnvironment() {
  m_bActive = false;
  if (!m_pd3dDevice) return;
  // The device objects go first, since each holds a reference to the device. Any count left after
  // the final Release means something else still holds one, and that is reported without stopping
  // the clean-up.
  if (m_bDeviceObjectsInited) {
    DeleteDeviceObjects();
    m_bDeviceObjectsInited = false;
  }
  const ULONG left = m_pd3dDevice->Release();
  m_pd3dDevice = nullptr;
  if (left > 0) DisplayErrorMsg(kErrNonZeroRefCount, MsgNone);
}

// ---- Device objects ----

HRESULT C3DVoltMap::InitDeviceObjects() {
  if (!m_pd3dDevice) return E_FAIL;
  if (FAILED(CreateTexture(m_pd3dDevice, "floor.bmp", &m_pFloorTexture, D3DFMT_UNKNOWN))) return kErrMediaNotFound;

  // The managed pool keeps a system-memory copy, so the texture survives a device Reset and need
  // not be rebuilt in RestoreDeviceObjects.
  HRESULT hr = m_pd3dDevice->CreateTexture(256, 256, 1, 0, D3DFMT_A4R4G4B4, D3DPOOL_MANAGED, &m_pTexture, nullptr);
  if (FAILED(hr)) return hr;
  D3DLOCKED_RECT locked{};
  hr = m_pTexture->LockRect(0, &locked, nullptr, 0);
  if (FAILED(hr)) return hr;
  for (int y = 0; y < 256; ++y) {
    // Pitch is in bytes and may exceed the 512 bytes that 256 two-byte texels take, so the row
    // offset is added to a byte pointer before the cast to WORD.
    auto* row = reinterpret_cast<WORD*>(static_cast<BYTE*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch);
    // In A4R4G4B4 the value splits into alpha 3 and red, green and blue 12 of 15, a light grey at
    // one fifth opacity.
    for (int x = 0; x < 256; ++x) row[x] = 0x3CCC;
  }
  m_pTexture->UnlockRect(0);

  m_bAlphaBlending = (m_d3dCaps.SrcBlendCaps & D3DPBLENDCAPS_SRCALPHA) && (m_d3dCaps.DestBlendCaps & D3DPBLENDCAPS_INVSRCALPHA);

  const float ambient[4] = {0.2f, 0.2f, 0.2f, 0.7f};
  const float diffuse[4] = {0.4f, 0.4f, 0.4f, 0.7f};
  const float factors[4] = {0.55f, 1.0f, 0.0f, 0.0f};
  // Constant registers belong to the device, not to a shader, so they can be set before the shader
  // below exists. The register numbers must match those the shader reads.
  m_pd3dDevice->SetVertexShaderConstantF(8, ambient, 1);
  m_pd3dDevice->SetVertexShaderConstantF(7, diffuse, 1);
  m_pd3dDevice->SetVertexShaderConstantF(10, factors, 1);

  // Offsets follow from the sizes: position takes bytes 0 to 11, normal 12 to 23 and colour 24 to
  // 27, giving 28 bytes per vertex. The vertex data must be laid out in the same way.
  const D3DVERTEXELEMENT9 layout[] = {{0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
                                      {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
                                      {0, 24, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
                                      D3DDECL_END()};
  hr = m_pd3dDevice->CreateVertexDeclaration(layout, &m_pVertexDeclaration);
  if (FAILED(hr)) return hr;

  CString path;
  hr = FindMediaFile("brain.vsh", path);
  if (FAILED(hr)) return hr;
  ID3DXBuffer* code = nullptr;
  hr = D3DXAssembleShaderFromFile(path, nullptr, nullptr, D3DXSHADER_DEBUG, &code, nullptr);
  if (FAILED(hr)) return hr;
  hr = m_pd3dDevice->CreateVertexShader(static_cast<const DWORD*>(code->GetBufferPointer()), &m_pVertexShader);
  // The device keeps its own copy of the shader code, so the buffer is released whether or not the
  // creation succeeded, and its result is returned afterwards.
  code->Release();
  return hr;
}

HRESULT C3DVoltMap::RestoreDeviceObjects() {
  if (!m_pd3dDevice) return E_FAIL;
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  m_pd3dDevice->SetTransform(D3DTS_WORLD, &identity);
  // A height of zero keeps the previous aspect ratio instead of dividing by it. A back buffer of
  // 800 by 400 gives 2.0.
  if (m_d3dsdBackBuffer.Height > 0)
    m_fAspect = static_cast<float>(m_d3dsdBackBuffer.Width) / static_cast<float>(m_d3dsdBackBuffer.Height);
  SetProjection(m_fAspect);
  return S_OK;
}

HRESULT C3DVoltMap::DeleteDeviceObjects() {
  // Null members are skipped and released ones set to null, so this also works after a partly
  // completed InitDeviceObjects and can be called twice.
  for (IUnknown** object : {reinterpret_cast<IUnknown**>(&m_pFloorTexture), reinterpret_cast<IUnknown**>(&m_pTexture),
                            reinterpret_cast<IUnknown**>(&m_pVertexShader),
                            reinterpret_cast<IUnknown**>(&m_pVertexDeclaration)}) {
    if (*object) (*object)->Release();
    *object = nullptr;
  }
  return S_OK;
}

// ---- Media files ----

HRESULT C3DVoltMap::CreateTexture(IDirect3DDevice9* device, LPCSTR fileName, IDirect3DTexture9** texture,
                                  D3DFORMAT format) {
  CString path;
  const HRESULT hr = FindMediaFile(fileName, path);
  if (FAILED(hr)) return hr;
  // The default sizes take the image's dimensions, rounded up to powers of two, with a full mipmap
  // chain. The colour key of 0 turns keying off, so black stays opaque.
  return D3DXCreateTextureFromFileEx(device, path, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0, format,
                                     D3DPOOL_MANAGED, D3DX_FILTER_TRIANGLE | D3DX_FILTER_MIRROR,
                                     D3DX_FILTER_TRIANGLE | D3DX_FILTER_MIRROR, 0, nullptr, nullptr, texture);
}

HRESULT C3DVoltMap::FindMediaFile(LPCSTR fileName, CString& path) {
  if (!fileName) return E_INVALIDARG;
  // As long as the absolute path needs: a user root may lie deeper than the 260 characters of old.
  const CString relative = CString(KvtGetUserPath()) + fileName;
  // With no buffer, GetFullPathName returns the length needed, including the terminating null.
  const DWORD needed = GetFullPathName(relative, 0, nullptr, nullptr);
  if (needed == 0) return kFileNotFound;
  // FindMediaFileCch refuses buffers under 10 characters, hence the minimum. A path needing 8 gets
  // 11 characters, one needing 300 gets 301.
  std::vector<char> buffer(std::max<size_t>(needed, 10) + 1);
  const HRESULT hr = FindMediaFileCb(buffer.data(), static_cast<int>(buffer.size()), fileName);
  if (SUCCEEDED(hr)) path = buffer.data();
  return hr;
}

HRESULT C3DVoltMap::FindMediaFileCb(char* buffer, int cb, LPCSTR fileName) {
  // The buffer holds single-byte chars, so the size in bytes is also the size in characters.
  return FindMediaFileCch(buffer, cb, fileName);
}

HRESULT C3DVoltMap::FindMediaFileCch(char* buffer, int cch, LPCSTR fileName) {
  if (!buffer || !fileName || cch < 10) return E_INVALIDARG;
  const CString relative = CString(KvtGetUserPath()) + fileName;
  const DWORD length = GetFullPathName(relative, static_cast<DWORD>(cch), buffer, nullptr);
  if (length == 0) return kFileNotFound;
  // On success GetFullPathName returns the length without the null, which is below cch; when the
  // buffer is too small it returns the size needed, which is above it. One comparison therefore
  // tells the two apart.
  if (length >= static_cast<DWORD>(cch)) return kBufferTooSmall;
  CFile file;
  // Opening the file only proves that it exists and can be read; the CFile destructor closes it on
  // return.
  if (!file.Open(buffer, CFile::modeRead | CFile::shareDenyNone)) return kFileNotFound;
  return S_OK;
}

// ---- Messages ----

HRESULT C3DVoltMap::DisplayErrorMsg(HRESULT code, DWORD kind) {
  if (s_bMustExitShown) return code;
  UINT textId = kGenericText;
  for (const MessageText& m : kMessageTexts)
    if (m.code == code) textId = m.id;
  // A driver's internal error is treated as fatal whatever kind the caller passed.
  if (code == D3DERR_DRIVERINTERNALERROR) kind = MsgErrAppMustExit;
  CString text = KvtLoadString(textId);
  UINT icon = MB_ICONWARNING;
  if (kind == MsgErrAppMustExit) {
    // Set before the box opens, because a message box pumps messages and a failure raised
    // meanwhile would otherwise open a second one.
    s_bMustExitShown = true;
    text += KvtLoadString(kMustExitText);
    icon = MB_ICONERROR;
  } else if (kind == MsgWarningSwitchToRef) {
    text += KvtLoadString(kSwitchToRefText);
  }
  AfxMessageBox(text, MB_OK | icon);
  return code;
}

// ---- The confirming view ----

void C3DVoltMapSetConfirmingView(C3DVoltMap* view, bool constructed) {
  if (constructed)
    g_pConfirmingView = view;
  else if (g_pConfirmingView == view)
    g_pConfirmingView = nullptr;
}
