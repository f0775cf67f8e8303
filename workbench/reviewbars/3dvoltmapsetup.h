// What the head view (3dvoltmap.h) knows of the device enumeration and its chosen settings. Internal to the
// view's two source files.
#pragma once

#include <vector>

#include "workbench/reviewbars/3dvoltmap.h"

// One way of using a device: adapter format, back-buffer format and windowed, with what each admits.
struct D3DDeviceCombo {
  UINT adapterOrdinal = 0;
  D3DDEVTYPE deviceType = D3DDEVTYPE_HAL;
  D3DFORMAT adapterFormat = D3DFMT_UNKNOWN;
  D3DFORMAT backBufferFormat = D3DFMT_UNKNOWN;
  BOOL windowed = TRUE;
  std::vector<D3DFORMAT> depthStencilFormats;
  std::vector<D3DMULTISAMPLE_TYPE> multiSampleTypes;
  std::vector<DWORD> multiSampleQualities;  // quality levels per multisample type
  std::vector<int> vertexProcessingTypes;    // C3DVoltMap::VertexProcessingType values, confirmed
  std::vector<UINT> presentIntervals;
};

struct D3DDeviceInfo {
  D3DDEVTYPE deviceType = D3DDEVTYPE_HAL;
  D3DCAPS9 caps{};
  std::vector<D3DDeviceCombo> combos;
};

struct D3DAdapterInfo {
  UINT ordinal = 0;
  D3DADAPTER_IDENTIFIER9 identifier{};
  std::vector<D3DDISPLAYMODE> displayModes;
  std::vector<D3DDeviceInfo> devices;
};

// The adapters, devices and combinations the view can use.
struct C3DVoltMap::Enumeration {
  std::vector<D3DAdapterInfo> adapters;
};

// The windowed settings chosen.
struct C3DVoltMap::Settings {
  const D3DAdapterInfo* adapter = nullptr;
  const D3DDeviceInfo* device = nullptr;
  const D3DDeviceCombo* combo = nullptr;
  D3DDISPLAYMODE displayMode{};
  D3DFORMAT depthStencilFormat = D3DFMT_UNKNOWN;
  D3DMULTISAMPLE_TYPE multiSampleType = D3DMULTISAMPLE_NONE;
  DWORD multiSampleQuality = 0;
  int vertexProcessingType = 0;
  UINT presentInterval = 0;
  UINT width = 0;
  UINT height = 0;
};

// The view the device enumeration's confirmation reaches: set when a view is constructed (and while it
// enumerates), cleared when that view goes.
void C3DVoltMapSetConfirmingView(C3DVoltMap* view, bool constructed);
