// A software three-dimensional device with the interfaces of the version 9 device: one adapter with the
// desktop's mode, a windowed device with one X8R8G8B8 back buffer and an automatic depth buffer, vertex and
// 16-bit index buffers, the fixed-function transform (lighting off) or a version 1.1 vertex program, and a
// rasteriser for triangle lists and strips. Presenting copies the back buffer into the device window through
// a DIB section, so the window's own drawing done afterwards lands on top.
//
// Only what the head model uses is there; anything else a caller asks for fails with D3DERR_INVALIDCALL or
// E_NOTIMPL. The device is never lost. Every object is reference counted and owned by whoever holds a
// reference; a device keeps a reference to the buffers, declaration and shader set on it. All calls on one
// device belong to one thread; the rasteriser itself may spread a draw over the shared work pool, and the
// picture never depends on how many threads it used.
#pragma once

#include "platform/base/com.h"
#include "platform/base/types.h"
#include "platform/ui/gdi.h"

#define D3D_SDK_VERSION 32
#define D3DADAPTER_DEFAULT 0

// Result codes (facility 0x876).
#define D3D_OK S_OK
#define D3DERR_NOTFOUND ((HRESULT)0x88760866)
#define D3DERR_DEVICELOST ((HRESULT)0x88760868)
#define D3DERR_DEVICENOTRESET ((HRESULT)0x88760869)
#define D3DERR_NOTAVAILABLE ((HRESULT)0x8876086A)
#define D3DERR_INVALIDCALL ((HRESULT)0x8876086C)
#define D3DERR_OUTOFVIDEOMEMORY ((HRESULT)0x8876017C)
#define D3DERR_DRIVERINTERNALERROR ((HRESULT)0x88760827)

typedef DWORD D3DCOLOR;
#define D3DCOLOR_ARGB(a, r, g, b) \
  ((D3DCOLOR)((((a) & 0xFF) << 24) | (((r) & 0xFF) << 16) | (((g) & 0xFF) << 8) | ((b) & 0xFF)))
#define D3DCOLOR_XRGB(r, g, b) D3DCOLOR_ARGB(0xFF, r, g, b)

enum D3DDEVTYPE { D3DDEVTYPE_HAL = 1, D3DDEVTYPE_REF = 2, D3DDEVTYPE_SW = 3, D3DDEVTYPE_NULLREF = 4 };

enum D3DFORMAT {
  D3DFMT_UNKNOWN = 0,
  D3DFMT_A8R8G8B8 = 21,
  D3DFMT_X8R8G8B8 = 22,
  D3DFMT_A4R4G4B4 = 26,
  D3DFMT_D24S8 = 75,
  D3DFMT_D16 = 80,
  D3DFMT_VERTEXDATA = 100,
  D3DFMT_INDEX16 = 101,
  D3DFMT_INDEX32 = 102,
};

enum D3DPOOL { D3DPOOL_DEFAULT = 0, D3DPOOL_MANAGED = 1, D3DPOOL_SYSTEMMEM = 2, D3DPOOL_SCRATCH = 3 };
enum D3DRESOURCETYPE { D3DRTYPE_SURFACE = 1, D3DRTYPE_TEXTURE = 3, D3DRTYPE_VERTEXBUFFER = 6, D3DRTYPE_INDEXBUFFER = 7 };
enum D3DMULTISAMPLE_TYPE { D3DMULTISAMPLE_NONE = 0, D3DMULTISAMPLE_NONMASKABLE = 1 };
enum D3DSWAPEFFECT { D3DSWAPEFFECT_DISCARD = 1, D3DSWAPEFFECT_FLIP = 2, D3DSWAPEFFECT_COPY = 3 };
enum D3DBACKBUFFER_TYPE { D3DBACKBUFFER_TYPE_MONO = 0 };
enum D3DTRANSFORMSTATETYPE { D3DTS_VIEW = 2, D3DTS_PROJECTION = 3, D3DTS_WORLD = 256 };
enum D3DPRIMITIVETYPE {
  D3DPT_POINTLIST = 1,
  D3DPT_LINELIST = 2,
  D3DPT_LINESTRIP = 3,
  D3DPT_TRIANGLELIST = 4,
  D3DPT_TRIANGLESTRIP = 5,
  D3DPT_TRIANGLEFAN = 6,
};

enum D3DRENDERSTATETYPE {
  D3DRS_ZENABLE = 7,
  D3DRS_SHADEMODE = 9,
  D3DRS_ZWRITEENABLE = 14,
  D3DRS_SRCBLEND = 19,
  D3DRS_DESTBLEND = 20,
  D3DRS_CULLMODE = 22,
  D3DRS_ZFUNC = 23,
  D3DRS_ALPHABLENDENABLE = 27,
  D3DRS_LIGHTING = 137,
  D3DRS_COLORVERTEX = 141,
  D3DRS_POINTSIZE = 154,
  D3DRS_POINTSPRITEENABLE = 156,
  D3DRS_POINTSCALEENABLE = 157,
};
enum D3DBLEND {
  D3DBLEND_ZERO = 1,
  D3DBLEND_ONE = 2,
  D3DBLEND_SRCCOLOR = 3,
  D3DBLEND_INVSRCCOLOR = 4,
  D3DBLEND_SRCALPHA = 5,
  D3DBLEND_INVSRCALPHA = 6,
  D3DBLEND_DESTALPHA = 7,
  D3DBLEND_INVDESTALPHA = 8,
  D3DBLEND_DESTCOLOR = 9,
  D3DBLEND_INVDESTCOLOR = 10,
};
enum D3DCULL { D3DCULL_NONE = 1, D3DCULL_CW = 2, D3DCULL_CCW = 3 };
enum D3DCMPFUNC {
  D3DCMP_NEVER = 1,
  D3DCMP_LESS = 2,
  D3DCMP_EQUAL = 3,
  D3DCMP_LESSEQUAL = 4,
  D3DCMP_GREATER = 5,
  D3DCMP_NOTEQUAL = 6,
  D3DCMP_GREATEREQUAL = 7,
  D3DCMP_ALWAYS = 8,
};
enum D3DSHADEMODE { D3DSHADE_FLAT = 1, D3DSHADE_GOURAUD = 2 };
enum D3DZBUFFERTYPE { D3DZB_FALSE = 0, D3DZB_TRUE = 1 };

// Flexible vertex format bits: only position, normal and diffuse colour are drawn.
#define D3DFVF_XYZ 0x002
#define D3DFVF_NORMAL 0x010
#define D3DFVF_DIFFUSE 0x040

#define D3DCLEAR_TARGET 0x1
#define D3DCLEAR_ZBUFFER 0x2
#define D3DCLEAR_STENCIL 0x4

#define D3DUSAGE_RENDERTARGET 0x1
#define D3DUSAGE_DEPTHSTENCIL 0x2
#define D3DUSAGE_WRITEONLY 0x8
#define D3DUSAGE_SOFTWAREPROCESSING 0x10
#define D3DUSAGE_POINTS 0x40
#define D3DUSAGE_DYNAMIC 0x200
#define D3DUSAGE_QUERY_POSTPIXELSHADER_BLENDING 0x80000

#define D3DLOCK_READONLY 0x10
#define D3DLOCK_NOOVERWRITE 0x1000
#define D3DLOCK_DISCARD 0x2000

#define D3DCREATE_FPU_PRESERVE 0x2
#define D3DCREATE_MULTITHREADED 0x4
#define D3DCREATE_PUREDEVICE 0x10
#define D3DCREATE_SOFTWARE_VERTEXPROCESSING 0x20
#define D3DCREATE_HARDWARE_VERTEXPROCESSING 0x40
#define D3DCREATE_MIXED_VERTEXPROCESSING 0x80

#define D3DPRESENT_INTERVAL_DEFAULT 0x0
#define D3DPRESENT_INTERVAL_ONE 0x1
#define D3DPRESENT_INTERVAL_IMMEDIATE 0x80000000
#define D3DPRESENTFLAG_DISCARD_DEPTHSTENCIL 0x2

#define D3DPBLENDCAPS_ZERO 0x1
#define D3DPBLENDCAPS_ONE 0x2
#define D3DPBLENDCAPS_SRCCOLOR 0x4
#define D3DPBLENDCAPS_INVSRCCOLOR 0x8
#define D3DPBLENDCAPS_SRCALPHA 0x10
#define D3DPBLENDCAPS_INVSRCALPHA 0x20
#define D3DPBLENDCAPS_DESTALPHA 0x40
#define D3DPBLENDCAPS_INVDESTALPHA 0x80
#define D3DPBLENDCAPS_DESTCOLOR 0x100
#define D3DPBLENDCAPS_INVDESTCOLOR 0x200
#define D3DDEVCAPS_HWTRANSFORMANDLIGHT 0x10000
#define D3DPCMPCAPS_ALL 0xFF
#define D3DPSHADECAPS_COLORGOURAUDRGB 0x8
#define D3DPMISCCAPS_CULLNONE 0x10
#define D3DPMISCCAPS_CULLCW 0x20
#define D3DPMISCCAPS_CULLCCW 0x40

#define D3DVS_VERSION(major, minor) (0xFFFE0000 | ((major) << 8) | (minor))
#define D3DSHADER_VERSION_MAJOR(version) (((version) >> 8) & 0xFF)
#define D3DSHADER_VERSION_MINOR(version) ((version) & 0xFF)

// Vertex declarations.
enum D3DDECLTYPE { D3DDECLTYPE_FLOAT3 = 2, D3DDECLTYPE_FLOAT4 = 3, D3DDECLTYPE_D3DCOLOR = 4, D3DDECLTYPE_UNUSED = 17 };
enum D3DDECLMETHOD { D3DDECLMETHOD_DEFAULT = 0 };
enum D3DDECLUSAGE { D3DDECLUSAGE_POSITION = 0, D3DDECLUSAGE_NORMAL = 3, D3DDECLUSAGE_COLOR = 10 };
struct D3DVERTEXELEMENT9 {
  WORD Stream;
  WORD Offset;
  BYTE Type;
  BYTE Method;
  BYTE Usage;
  BYTE UsageIndex;
};
#define D3DDECL_END() {0xFF, 0, D3DDECLTYPE_UNUSED, 0, 0, 0}

struct D3DMATRIX {
  union {
    struct {
      float _11, _12, _13, _14;
      float _21, _22, _23, _24;
      float _31, _32, _33, _34;
      float _41, _42, _43, _44;
    };
    float m[4][4];
  };
};

struct D3DDISPLAYMODE {
  UINT Width;
  UINT Height;
  UINT RefreshRate;
  D3DFORMAT Format;
};

struct D3DADAPTER_IDENTIFIER9 {
  char Driver[512];
  char Description[512];
  char DeviceName[32];
  LONGLONG DriverVersion;
  DWORD VendorId;
  DWORD DeviceId;
  DWORD SubSysId;
  DWORD Revision;
  GUID DeviceIdentifier;
  DWORD WHQLLevel;
};

// The capabilities the head model's confirmation reads; the rest of the record is left out.
struct D3DCAPS9 {
  D3DDEVTYPE DeviceType;
  UINT AdapterOrdinal;
  DWORD PresentationIntervals;
  DWORD DevCaps;
  DWORD PrimitiveMiscCaps;
  DWORD ZCmpCaps;
  DWORD SrcBlendCaps;
  DWORD DestBlendCaps;
  DWORD ShadeCaps;
  DWORD MaxTextureWidth;
  DWORD MaxTextureHeight;
  DWORD MaxPrimitiveCount;
  DWORD MaxVertexIndex;
  DWORD MaxStreams;
  DWORD MaxStreamStride;
  float MaxPointSize;
  DWORD VertexShaderVersion;
  DWORD MaxVertexShaderConst;
  DWORD PixelShaderVersion;
};

struct D3DPRESENT_PARAMETERS {
  UINT BackBufferWidth;
  UINT BackBufferHeight;
  D3DFORMAT BackBufferFormat;
  UINT BackBufferCount;
  D3DMULTISAMPLE_TYPE MultiSampleType;
  DWORD MultiSampleQuality;
  D3DSWAPEFFECT SwapEffect;
  HWND hDeviceWindow;
  BOOL Windowed;
  BOOL EnableAutoDepthStencil;
  D3DFORMAT AutoDepthStencilFormat;
  DWORD Flags;
  UINT FullScreen_RefreshRateInHz;
  UINT PresentationInterval;
};

struct D3DSURFACE_DESC {
  D3DFORMAT Format;
  D3DRESOURCETYPE Type;
  DWORD Usage;
  D3DPOOL Pool;
  D3DMULTISAMPLE_TYPE MultiSampleType;
  DWORD MultiSampleQuality;
  UINT Width;
  UINT Height;
};

struct D3DLOCKED_RECT {
  INT Pitch;
  void* pBits;
};

struct IDirect3DDevice9;
struct IDirect3DSurface9;

struct IDirect3DVertexBuffer9 : IUnknown {
  STDMETHOD(Lock)(UINT offset, UINT size, void** data, DWORD flags) PURE;
  STDMETHOD(Unlock)() PURE;
};
struct IDirect3DIndexBuffer9 : IUnknown {
  STDMETHOD(Lock)(UINT offset, UINT size, void** data, DWORD flags) PURE;
  STDMETHOD(Unlock)() PURE;
};
struct IDirect3DSurface9 : IUnknown {
  STDMETHOD(GetDesc)(D3DSURFACE_DESC* desc) PURE;
  STDMETHOD(LockRect)(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) PURE;
  STDMETHOD(UnlockRect)() PURE;
};
struct IDirect3DBaseTexture9 : IUnknown {};
struct IDirect3DTexture9 : IDirect3DBaseTexture9 {
  STDMETHOD_(DWORD, GetLevelCount)() PURE;
  STDMETHOD(GetLevelDesc)(UINT level, D3DSURFACE_DESC* desc) PURE;
  STDMETHOD(LockRect)(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) PURE;
  STDMETHOD(UnlockRect)(UINT level) PURE;
};
struct IDirect3DVertexDeclaration9 : IUnknown {
  // The elements it was made from, with the end marker: *count is set to their number; with elements, as
  // many are copied (D3DERR_INVALIDCALL when *count was smaller).
  STDMETHOD(GetDeclaration)(D3DVERTEXELEMENT9* elements, UINT* count) PURE;
};
struct IDirect3DVertexShader9 : IUnknown {};

struct IDirect3DDevice9 : IUnknown {
  STDMETHOD(TestCooperativeLevel)() PURE;
  STDMETHOD(GetDeviceCaps)(D3DCAPS9* caps) PURE;
  STDMETHOD(Reset)(D3DPRESENT_PARAMETERS* params) PURE;
  STDMETHOD(Present)(const RECT* source, const RECT* dest, HWND overrideWindow, const void* dirtyRegion) PURE;
  STDMETHOD(GetBackBuffer)(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** surface) PURE;
  STDMETHOD(CreateTexture)(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                           IDirect3DTexture9** texture, HANDLE* shared) PURE;
  STDMETHOD(CreateVertexBuffer)(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** buffer,
                                HANDLE* shared) PURE;
  STDMETHOD(CreateIndexBuffer)(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                               IDirect3DIndexBuffer9** buffer, HANDLE* shared) PURE;
  STDMETHOD(BeginScene)() PURE;
  STDMETHOD(EndScene)() PURE;
  STDMETHOD(Clear)(DWORD count, const RECT* rects, DWORD flags, D3DCOLOR colour, float z, DWORD stencil) PURE;
  STDMETHOD(SetTransform)(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) PURE;
  STDMETHOD(GetTransform)(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) PURE;
  STDMETHOD(SetRenderState)(D3DRENDERSTATETYPE state, DWORD value) PURE;
  STDMETHOD(GetRenderState)(D3DRENDERSTATETYPE state, DWORD* value) PURE;
  STDMETHOD(SetTexture)(DWORD stage, IDirect3DBaseTexture9* texture) PURE;
  STDMETHOD(DrawPrimitive)(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) PURE;
  STDMETHOD(DrawIndexedPrimitive)(D3DPRIMITIVETYPE type, INT baseVertex, UINT minIndex, UINT numVertices,
                                  UINT startIndex, UINT primitiveCount) PURE;
  STDMETHOD(CreateVertexDeclaration)(const D3DVERTEXELEMENT9* elements, IDirect3DVertexDeclaration9** decl) PURE;
  STDMETHOD(SetVertexDeclaration)(IDirect3DVertexDeclaration9* decl) PURE;
  STDMETHOD(SetFVF)(DWORD fvf) PURE;
  STDMETHOD(CreateVertexShader)(const DWORD* function, IDirect3DVertexShader9** shader) PURE;
  STDMETHOD(SetVertexShader)(IDirect3DVertexShader9* shader) PURE;
  STDMETHOD(SetVertexShaderConstantF)(UINT startRegister, const float* data, UINT vector4fCount) PURE;
  STDMETHOD(GetVertexShaderConstantF)(UINT startRegister, float* data, UINT vector4fCount) PURE;
  STDMETHOD(SetStreamSource)(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) PURE;
  STDMETHOD(SetIndices)(IDirect3DIndexBuffer9* indices) PURE;
};

struct IDirect3D9 : IUnknown {
  STDMETHOD_(UINT, GetAdapterCount)() PURE;
  STDMETHOD(GetAdapterIdentifier)(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER9* identifier) PURE;
  STDMETHOD_(UINT, GetAdapterModeCount)(UINT adapter, D3DFORMAT format) PURE;
  STDMETHOD(EnumAdapterModes)(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* out) PURE;
  STDMETHOD(GetAdapterDisplayMode)(UINT adapter, D3DDISPLAYMODE* mode) PURE;
  STDMETHOD(CheckDeviceType)(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, D3DFORMAT backBufferFormat,
                             BOOL windowed) PURE;
  STDMETHOD(CheckDeviceFormat)(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                               D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) PURE;
  STDMETHOD(CheckDeviceMultiSampleType)(UINT adapter, D3DDEVTYPE type, D3DFORMAT surfaceFormat, BOOL windowed,
                                        D3DMULTISAMPLE_TYPE multiSample, DWORD* qualityLevels) PURE;
  STDMETHOD(CheckDepthStencilMatch)(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                    D3DFORMAT renderTargetFormat, D3DFORMAT depthStencilFormat) PURE;
  STDMETHOD(GetDeviceCaps)(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) PURE;
  STDMETHOD(CreateDevice)(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviour,
                          D3DPRESENT_PARAMETERS* params, IDirect3DDevice9** device) PURE;
};

typedef IDirect3D9* LPDIRECT3D9;
typedef IDirect3DDevice9* LPDIRECT3DDEVICE9;
typedef IDirect3DVertexBuffer9* LPDIRECT3DVERTEXBUFFER9;
typedef IDirect3DIndexBuffer9* LPDIRECT3DINDEXBUFFER9;
typedef IDirect3DTexture9* LPDIRECT3DTEXTURE9;
typedef IDirect3DSurface9* LPDIRECT3DSURFACE9;
typedef IDirect3DVertexDeclaration9* LPDIRECT3DVERTEXDECLARATION9;
typedef IDirect3DVertexShader9* LPDIRECT3DVERTEXSHADER9;

// The object behind every device; null for another SDK version.
IDirect3D9* Direct3DCreate9(UINT sdkVersion);

namespace platform::ui {
// How many threads the rasteriser may use for one draw (0: as many as the shared work pool has). For tests
// and measurements; the picture is the same for every value.
void SetSoftwareDeviceThreads(unsigned threads);
}  // namespace platform::ui
