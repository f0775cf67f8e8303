// C3DVoltMap: a child window that draws a head in three dimensions on the software 3-D device
// (platform/ui/d3d9.h): a scalp whose vertex colours stand for voltages, a face, a small sphere at each
// electrode contact and, while a focus is set, a larger sphere at the focus. The user turns the head by
// dragging with the left mouse button. Over the presented picture the window's own context draws the colour
// bar of the caller's colour scale with the minimum and maximum, as the topographic map draws it (kvtmap.h),
// and while a focus is set its value.
//
// The caller computes the colours (the records below carry them); the view turns them into vertex colours,
// which the vertex program "brain.vsh" of the user's template folder lights. Model units: the coordinates of
// the caller's model files, about 256 per head.
//
// Life: construct, CreateEx (a visible child), InitializeDrawEnvironment (the device), SetContactsPoints
// (device objects and contacts), SetFacePoints and SetScalpPoints, SetColorScale and SetMinMaxValues, Render;
// then updates and renders. Mouse and move messages go on to the parent, marked with the instance number:
// button-down and move messages carry wParam + instance x 1,000,000, WM_MOVE's low word x + instance x 3000.
//
// Failed preconditions are reported with the source name "3DVoltageMap" and the call goes on. Everything
// runs on the thread of the view's window; the device is made without multithreading support.
#pragma once

#include <memory>

#include "platform/base/cstring.h"
#include "platform/ui/d3d9.h"
#include "platform/ui/d3dx9.h"
#include "platform/ui/window.h"
#include "workbench/reviewbars/colrscal.h"

// Contacts a scalp vertex carries a weight for.
constexpr int KVT_MAX_CONTACTS = 78;

// A vertex of the scalp or the face as the caller keeps it. The view reads only position, normal and colour.
struct tagKVTSCALPV {
  float value;                     // the caller's value at the vertex
  float weights[KVT_MAX_CONTACTS]; // the caller's weight per contact
  float x, y, z;                   // position, model units
  float nx, ny, nz;                // normal
  DWORD color;                     // byte order: see SetScalpPoints and UpdateScalpPoints
};
static_assert(sizeof(tagKVTSCALPV) == 86 * 4, "the scalp vertex record has 86 fields of 32 bits");

// An electrode contact. The view reads the channel index, the position and the colour (0x00RRGGBB).
struct tagKVTELECT {
  CString name;
  float value;
  int channel;          // negative: the contact has no channel of the montage
  float x, y, z;        // position, model units
  float unused[3];
  float radius, theta, phi;  // the flat map's position (not read here)
  DWORD color;
};

// One vertex of the view's buffers: position, normal and ARGB colour (offsets 0, 12 and 24).
struct POINTVERTEX {
  float x, y, z;
  float nx, ny, nz;
  DWORD color;
};
static_assert(sizeof(POINTVERTEX) == 28, "the vertex layout has offsets 0, 12 and 24");

struct tagVECTOR3D {
  int x, y, z;
};
// A line of sight: its point on the near plane and its point on the far plane, model units.
struct tagLINE3DF {
  float x0, y0, z0;
  float x1, y1, z1;
};
struct tagMATRIX4X4 {
  float m[4][4];  // row-major
};

class C3DVoltMap : public CWnd {
 public:
  // Vertices of one sphere: 15 rings of 31 pairs, one triangle strip of 928 triangles.
  static constexpr UINT kSphereVertices = 930;
  // Set-up error codes (DisplayErrorMsg shows their texts).
  static constexpr HRESULT kErrNoDirect3D = static_cast<HRESULT>(0x82000001);
  static constexpr HRESULT kErrNoCompatibleDevices = static_cast<HRESULT>(0x82000003);
  static constexpr HRESULT kErrNoWindowableDevices = static_cast<HRESULT>(0x82000004);
  static constexpr HRESULT kErrNoHardwareDevice = static_cast<HRESULT>(0x82000005);
  static constexpr HRESULT kErrHalNotCompatible = static_cast<HRESULT>(0x82000006);
  static constexpr HRESULT kErrNoWindowedHal = static_cast<HRESULT>(0x82000007);
  static constexpr HRESULT kErrNoDesktopHal = static_cast<HRESULT>(0x82000008);
  static constexpr HRESULT kErrNoHalThisMode = static_cast<HRESULT>(0x82000009);
  static constexpr HRESULT kErrNonZeroRefCount = static_cast<HRESULT>(0x8200000A);
  static constexpr HRESULT kErrMediaNotFound = static_cast<HRESULT>(0x8200000B);
  static constexpr HRESULT kErrResetFailed = static_cast<HRESULT>(0x8200000C);
  static constexpr HRESULT kErrNullRefDevice = static_cast<HRESULT>(0x8200000D);
  // Message kinds of DisplayErrorMsg.
  enum { MsgNone = 0, MsgErrAppMustExit = 1, MsgWarningSwitchToRef = 2 };

  // The starting pose: the head turned about x by -pi/2, with a pending yaw of -pi/2.
  explicit C3DVoltMap(unsigned instance = 0);
  ~C3DVoltMap() override;
  BOOL CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                UINT id, LPVOID param = nullptr) override;
  using CWnd::CreateEx;

  // Sets up the device for the window (the argument is not used): 0, or the error code after its message.
  long InitializeDrawEnvironment(int unused);

  // The contacts as spheres of radius 3 (0.6 for a contact without a channel); the first call makes the
  // device objects. 0 when they or the buffer cannot be made.
  int SetContactsPoints(unsigned count, tagKVTELECT* contacts);
  // New colours for the first count contacts (at most those set), shaded by each sphere vertex's normal;
  // 0 without contacts.
  int UpdateContactPoints(unsigned count, tagKVTELECT* contacts);
  // The scalp: colours read with red in bits 0 to 7. 0 when a count does not fit the 16-bit indices or the
  // device's buffers, an index lies beyond the vertices, or a buffer cannot be made; the scalp set before
  // then stays.
  int SetScalpPoints(unsigned long numVertices, unsigned long numTriangles, tagKVTSCALPV* vertices,
                     unsigned short* indices);
  // The face: colours copied unchanged (ARGB). Counts checked as for the scalp.
  int SetFacePoints(unsigned long numVertices, unsigned long numTriangles, tagKVTSCALPV* vertices,
                    unsigned short* indices);
  // New colours for every vertex set before (the count given is not used): the scalp's read with red in
  // bits 16 to 23, the face's copied unchanged. 0 without a buffer.
  int UpdateScalpPoints(unsigned long unused, tagKVTSCALPV* vertices);
  int UpdateFacePoints(unsigned long unused, tagKVTSCALPV* vertices);

  // The caller's scale (not owned) for the bar; the range of its labels.
  void SetColorScale(CColorScale* scale) { m_pColorScale = scale; }
  void SetMinMaxValues(float min, float max);
  void SetShowElec(int show) { m_bShowContacts = show; }
  void SetNotAllFound(int notAllFound) { m_bNotAllFound = notAllFound; }

  // Draws the head and presents it, then the colour bar and the focus value over it. false when a draw
  // failed.
  bool Render();

  // A focus sphere of radius 2 at the position with its value, then a render; Remove3DFocus takes it away.
  void Set3DFocus(tagVECTOR3D position, float value);
  void Remove3DFocus();
  void ResetPosition();
  // The accumulated rotation and the pending yaw and pitch (radians).
  void GetRotationData(tagMATRIX4X4* rotation, float& yaw, float& pitch);
  void SetRotationData(tagMATRIX4X4* rotation, float yaw, float pitch);
  // The world and view matrices and the light of the last render; Render computes all three again.
  void GetRenderMatrice(D3DXMATRIX& world, D3DXMATRIX& view, float light[4]);
  void SetRenderMatrice(D3DXMATRIX world, D3DXMATRIX view, float light[4]);
  // The line of sight through a client pixel, model units.
  void ConvertPixel2ObjectLine(CPoint pixel, tagLINE3DF& line);
  // Renders and writes the back buffer to name + ".bmp".
  void SaveToFile(CString name);
  // Copies the back buffer's pixels (rows of 4-byte pixels, top row first) into buffer: the back buffer's
  // bytes, 1,048,576 at most; the rest of the buffer stays as it was.
  void GetBmpBits(unsigned char* buffer);
  void SetTranslation(tagVECTOR3D) {}

 protected:
  // Vertex-processing types of the device enumeration.
  enum VertexProcessingType { SOFTWARE_VP, MIXED_VP, HARDWARE_VP, PURE_HARDWARE_VP };
  struct Enumeration;
  struct Settings;

  long HandlePossibleSizeChange() { return 0; }
  long Render3DEnvironment() { return 0; }
  long InvalidateDeviceObjects() { return 0; }
  // Writes one sphere of 930 vertices at vertices[cursor] on, and moves the cursor past it. The radius is
  // divided by 5 unless fullSize; the colour is not used (the vertices are grey by their normals).
  void AddSphere(float radius, float x, float y, float z, DWORD color, POINTVERTEX* vertices, UINT& cursor,
                 BOOL fullSize);
  void UpdateCamera();

  // ---- Device set-up (3dvoltmapsetup.cpp) ----
  HRESULT ConfirmDevice(D3DCAPS9* caps, DWORD behavior, D3DFORMAT adapterFormat, D3DFORMAT backBufferFormat);
  static bool ConfirmDeviceHelper(D3DCAPS9* caps, VertexProcessingType type, D3DFORMAT adapterFormat,
                                  D3DFORMAT backBufferFormat);
  HRESULT ChooseInitialD3DSettings();
  bool FindBestWindowedMode(bool requireHardware, bool requireReference);
  void BuildPresentParamsFromSettings();
  HRESULT Initialize3DEnvironment();
  HRESULT Reset3DEnvironment();
  void Cleanup3DEnvironment();
  HRESULT InitDeviceObjects();
  HRESULT RestoreDeviceObjects();
  HRESULT DeleteDeviceObjects();
  HRESULT CreateTexture(IDirect3DDevice9* device, LPCSTR fileName, IDirect3DTexture9** texture, D3DFORMAT format);
  // The absolute path of a file of the user's template folder in buffer (cch characters with the
  // terminator): E_INVALIDARG for a null argument or cch below 10, failure when the path does not fit or
  // the file cannot be opened.
  HRESULT FindMediaFileCb(char* buffer, int cb, LPCSTR fileName);
  HRESULT FindMediaFileCch(char* buffer, int cch, LPCSTR fileName);
  // Shows the message of a code (kind: MsgErrAppMustExit, MsgWarningSwitchToRef or another); returns the
  // code. After one message of kind 1 every later call in the process shows nothing.
  HRESULT DisplayErrorMsg(HRESULT code, DWORD kind);
  // Set once a message of kind 1 was shown: the process shows no further set-up message.
  static bool s_bMustExitShown;

  afx_msg void OnPaint();
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg void OnMove(int x, int y);
  afx_msg void OnLButtonDown(UINT flags, CPoint point);
  afx_msg void OnLButtonUp(UINT flags, CPoint point);
  afx_msg void OnRButtonDown(UINT flags, CPoint point);
  afx_msg void OnRButtonUp(UINT flags, CPoint point);
  afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
  afx_msg void OnMouseMove(UINT flags, CPoint point);
  afx_msg void OnClose();
  DECLARE_MESSAGE_MAP()

 protected:
  // The mouse message being handled goes to the parent, its wParam increased by addToWParam.
  void PassToParent(WPARAM addToWParam);
  // The full path of a file of the user's template folder, through FindMediaFileCb with a buffer as long as
  // the path needs.
  HRESULT FindMediaFile(LPCSTR fileName, CString& path);
  // Writes a model's vertices into a new buffer pair; the buffers are replaced only when every count fits.
  int MakeModelBuffers(unsigned long numVertices, unsigned long numTriangles, const tagKVTSCALPV* vertices,
                       const unsigned short* indices, bool scalpColors, IDirect3DVertexBuffer9*& vertexBuffer,
                       IDirect3DIndexBuffer9*& indexBuffer, DWORD& vertexCount, DWORD& triangleCount);
  int UpdateModelColors(IDirect3DVertexBuffer9* buffer, DWORD count, const tagKVTSCALPV* vertices,
                        bool scalpColors);
  void SetProjection(float aspect);

  unsigned m_nInstance;

  // Device state.
  IDirect3D9* m_pD3D = nullptr;
  IDirect3DDevice9* m_pd3dDevice = nullptr;
  std::unique_ptr<Enumeration> m_pEnumeration;
  std::unique_ptr<Settings> m_pSettings;
  D3DDISPLAYMODE m_DesktopMode{};
  D3DPRESENT_PARAMETERS m_d3dpp{};
  D3DCAPS9 m_d3dCaps{};
  D3DSURFACE_DESC m_d3dsdBackBuffer{};
  DWORD m_dwWindowStyle = 0;
  CRect m_rcWindowBounds;
  CRect m_rcWindowClient;
  bool m_bDeviceObjectsInited = false;
  bool m_bActive = false;
  bool m_bDeviceLost = false;
  bool m_bAlphaBlending = false;

  // Buffers.
  IDirect3DVertexBuffer9* m_pScalpVB = nullptr;
  IDirect3DIndexBuffer9* m_pScalpIB = nullptr;
  DWORD m_dwScalpVertices = 0;
  DWORD m_dwScalpTriangles = 0;
  IDirect3DVertexBuffer9* m_pFaceVB = nullptr;
  IDirect3DIndexBuffer9* m_pFaceIB = nullptr;
  DWORD m_dwFaceVertices = 0;
  DWORD m_dwFaceTriangles = 0;
  IDirect3DVertexBuffer9* m_pContactVB = nullptr;
  UINT m_nContacts = 0;        // contacts drawn
  UINT m_nContactsMade = 0;    // contacts the buffer holds
  IDirect3DVertexBuffer9* m_pFocusVB = nullptr;
  UINT m_nSphereVertices = kSphereVertices;
  IDirect3DVertexDeclaration9* m_pVertexDeclaration = nullptr;
  IDirect3DVertexShader9* m_pVertexShader = nullptr;
  IDirect3DTexture9* m_pFloorTexture = nullptr;
  IDirect3DTexture9* m_pTexture = nullptr;

  // Transformations.
  D3DXMATRIX m_matWorld;
  D3DXMATRIX m_matView;
  D3DXMATRIX m_matProj;
  D3DXMATRIX m_matCamera;
  D3DXMATRIX m_matRotation;
  float m_fPendingYaw = 0;
  float m_fPendingPitch = 0;
  float m_vLight[4] = {};

  // Camera.
  D3DXVECTOR3 m_vCameraPosition{0, 0, -2};
  float m_fCameraYaw = 0.03f;
  float m_fCameraPitch = 0.2f;
  float m_fFieldOfView = 0.39269909f;
  float m_fNearPlane = 1;
  float m_fFarPlane = 50;
  float m_fAspect = 1;
  float m_fPointSize = 0.0125f;

  tagVECTOR3D m_vFocus{-1, -1, -1};
  float m_fFocusValue = 0;

  CColorScale* m_pColorScale = nullptr;
  float m_fMin = 0;
  float m_fMax = 0;
  int m_bShowContacts = 1;
  int m_bNotAllFound = 0;

  // Colour-bar geometry of the last render.
  int m_nClientWidth = 0;
  int m_nClientHeight = 0;
  int m_bLandscape = 1;
  int m_nBarThickness = 0;

  CPoint m_ptLast;
};
