// The helper library of the software device (d3d9.h): matrix, quaternion and vector functions in float
// arithmetic and row-vector order (a point is a row multiplied from the left, so in A x B the transform A
// applies first), textures loaded from BMP files, vertex programs assembled from text files, and surfaces
// saved as BMP files. Each function returns its output argument, or null when there is no result.
#pragma once

#include "platform/ui/d3d9.h"

#define D3DX_PI 3.141592654f

struct D3DXVECTOR3 {
  float x, y, z;
  D3DXVECTOR3() = default;
  D3DXVECTOR3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
};

struct D3DXVECTOR4 {
  float x, y, z, w;
  D3DXVECTOR4() = default;
  D3DXVECTOR4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
};

struct D3DXQUATERNION {
  float x, y, z, w;
  D3DXQUATERNION() = default;
  D3DXQUATERNION(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
};

struct D3DXMATRIX : D3DMATRIX {
  D3DXMATRIX() = default;
  D3DXMATRIX(const D3DMATRIX& m) : D3DMATRIX(m) {}
  D3DXMATRIX(float m11, float m12, float m13, float m14, float m21, float m22, float m23, float m24, float m31,
             float m32, float m33, float m34, float m41, float m42, float m43, float m44);
  float& operator()(UINT row, UINT column) { return m[row][column]; }
  float operator()(UINT row, UINT column) const { return m[row][column]; }
  D3DXMATRIX operator*(const D3DXMATRIX& other) const;
  D3DXMATRIX& operator*=(const D3DXMATRIX& other);
  bool operator==(const D3DXMATRIX& other) const;
};
typedef D3DXMATRIX* LPD3DXMATRIX;

D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* out);
D3DXMATRIX* D3DXMatrixScaling(D3DXMATRIX* out, float sx, float sy, float sz);
D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* out, float x, float y, float z);
D3DXMATRIX* D3DXMatrixRotationX(D3DXMATRIX* out, float angle);
D3DXMATRIX* D3DXMatrixRotationY(D3DXMATRIX* out, float angle);
D3DXMATRIX* D3DXMatrixRotationZ(D3DXMATRIX* out, float angle);
D3DXMATRIX* D3DXMatrixRotationQuaternion(D3DXMATRIX* out, const D3DXQUATERNION* q);
D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b);
// Null (and *determinant 0) for a singular matrix.
D3DXMATRIX* D3DXMatrixInverse(D3DXMATRIX* out, float* determinant, const D3DXMATRIX* m);
D3DXMATRIX* D3DXMatrixTranspose(D3DXMATRIX* out, const D3DXMATRIX* m);
// Left-handed perspective: depth 0 at zn and 1 at zf, w = view-space z.
D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* out, float fovY, float aspect, float zn, float zf);
// scaling x (centre)^-1 x rotation x centre x translation; null pointers leave their factor out.
D3DXMATRIX* D3DXMatrixAffineTransformation(D3DXMATRIX* out, float scaling, const D3DXVECTOR3* rotationCentre,
                                           const D3DXQUATERNION* rotation, const D3DXVECTOR3* translation);
// Roll about z, then pitch about x, then yaw about y.
D3DXQUATERNION* D3DXQuaternionRotationYawPitchRoll(D3DXQUATERNION* out, float yaw, float pitch, float roll);
// (v, 1) x m with the result divided by its w.
D3DXVECTOR3* D3DXVec3TransformCoord(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m);
D3DXVECTOR4* D3DXVec3Transform(D3DXVECTOR4* out, const D3DXVECTOR3* v, const D3DXMATRIX* m);
D3DXVECTOR4* D3DXVec4Transform(D3DXVECTOR4* out, const D3DXVECTOR4* v, const D3DXMATRIX* m);

// ---- Files ------------------------------------------------------------------------------------------------

#define D3DXERR_INVALIDDATA ((HRESULT)0x88760B59)
#define D3DX_DEFAULT ((UINT)-1)
#define D3DXSHADER_DEBUG 0x1
#define D3DX_FILTER_TRIANGLE 0x4
#define D3DX_FILTER_MIRROR 0x70000

// A block of bytes the library hands back (an assembled program, the text of its errors).
struct ID3DXBuffer : IUnknown {
  STDMETHOD_(void*, GetBufferPointer)() PURE;
  STDMETHOD_(DWORD, GetBufferSize)() PURE;
};
typedef ID3DXBuffer* LPD3DXBUFFER;
struct D3DXMACRO {
  LPCSTR Name;
  LPCSTR Definition;
};
struct ID3DXInclude;
typedef ID3DXInclude* LPD3DXINCLUDE;

enum D3DXIMAGE_FILEFORMAT { D3DXIFF_BMP = 0 };

// Assembles a version 1.1 vertex program from a text file into *shader. A missing file gives 0x80070002;
// a program the device cannot run gives D3DXERR_INVALIDDATA with "line N: reason" in *errors (when
// asked for). Macros and include handlers are not supported (E_NOTIMPL); the debug flag is accepted.
HRESULT D3DXAssembleShaderFromFileA(LPCSTR file, const D3DXMACRO* defines, LPD3DXINCLUDE include, DWORD flags,
                                    LPD3DXBUFFER* shader, LPD3DXBUFFER* errors);
#define D3DXAssembleShaderFromFile D3DXAssembleShaderFromFileA

// A managed X8R8G8B8 texture of the BMP file's size with a full chain of levels, each a box-filtered half of
// the one before. Only the default size, mip levels, format and pool are accepted.
HRESULT D3DXCreateTextureFromFileExA(IDirect3DDevice9* device, LPCSTR file, UINT width, UINT height, UINT mipLevels,
                                     DWORD usage, D3DFORMAT format, D3DPOOL pool, DWORD filter, DWORD mipFilter,
                                     D3DCOLOR colourKey, void* info, void* palette, IDirect3DTexture9** texture);
HRESULT D3DXCreateTextureFromFileA(IDirect3DDevice9* device, LPCSTR file, IDirect3DTexture9** texture);
#define D3DXCreateTextureFromFileEx D3DXCreateTextureFromFileExA
#define D3DXCreateTextureFromFile D3DXCreateTextureFromFileA

// Writes an X8R8G8B8 surface as a 24-bit BMP file, replacing the file safely.
HRESULT D3DXSaveSurfaceToFileA(LPCSTR file, D3DXIMAGE_FILEFORMAT format, IDirect3DSurface9* surface,
                               const void* palette, const RECT* rect);
#define D3DXSaveSurfaceToFile D3DXSaveSurfaceToFileA
