// What the EEG zoom and the channel zoom share about their zoom window (CEEGZoomFrame): the settings kept
// in the configuration between uses, the window made or refused, placed at fractions of the view's client
// area and closed with its settings stored. Main thread only.
#pragma once

#include "platform/base/geometry.h"
#include "platform/base/types.h"

class CAppCfg;
class CEEGZoomFrame;
class CWnd;

namespace zoomframes {

// The four stored values of a zoom tool: the zoom factor, the two factors of the cursor (EEG zoom) or of
// the window (channel zoom) and whether the zoom window's tool bar shows.
struct Settings {
  UINT zoom = 2;
  float factorX = 0.0f;
  float factorY = 0.0f;
  int showBar = 0;
};

// Whether the last cursor position is (-1, -1): no cursor drawn yet, or its window gone.
inline bool IsNoCursor(const CPoint& point) { return point.x == -1 && point.y == -1; }

// The EEG zoom's and the channel zoom's stored settings. Either factor not positive gives zoom factor 2 and
// the fallback factors (the tool bar flag as stored).
Settings ReadEEGZoom(const CAppCfg& cfg);
Settings ReadChannelZoom(const CAppCfg& cfg);

// The window as made: kept when its zoom window exists; otherwise taken down, and null.
CEEGZoomFrame* Adopt(CEEGZoomFrame* frame);

// The window's rectangle in screen coordinates; empty without a window.
CRect ScreenRect(const CEEGZoomFrame* frame);

// Moves the window, keeping its size, to (x × client width, y × client height) of the view. Nothing while
// the view has no client area.
void MoveTo(CEEGZoomFrame* frame, CWnd* view, float x, float y);

// Stores the window's zoom factor and tool bar state with the factors (the EEG zoom's settings, or the
// channel zoom's) and forgets the window, destroying it unless it is already going.
void Close(CEEGZoomFrame*& frame, BOOL alreadyGone, BOOL channelZoom, float factorX, float factorY);

}  // namespace zoomframes
