#include "tracescope/tools/zoomframes.h"

#include "tracescope/shell/appcfg.h"
#include "tracescope/shell/sigapp.h"
#include "workbench/reviewbars/eegzoomframe.h"

namespace zoomframes {

namespace {

Settings WithFallback(Settings stored, float fallback) {
  if (stored.factorX > 0.0f && stored.factorY > 0.0f) return stored;
  stored.zoom = 2;
  stored.factorX = stored.factorY = fallback;
  return stored;
}

}  // namespace

Settings ReadEEGZoom(const CAppCfg& cfg) {
  Settings s;
  cfg.GetZoomSettings(s.zoom, s.factorX, s.factorY, s.showBar);
  // The cursor's factors: an eighth of the client area, for a window a quarter of the page at factor 2.
  return WithFallback(s, 0.125f);
}

Settings ReadChannelZoom(const CAppCfg& cfg) {
  Settings s;
  cfg.GetChannelZoomSettings(s.zoom, s.factorX, s.factorY, s.showBar);
  return WithFallback(s, 0.25f);
}

CEEGZoomFrame* Adopt(CEEGZoomFrame* frame) {
  if (frame->IsCreated()) return frame;
  // The frame deletes itself once its window is gone.
  if (frame->GetSafeHwnd()) frame->DestroyWindow();
  return nullptr;
}

CRect ScreenRect(const CEEGZoomFrame* frame) {
  CRect rect;
  if (frame && frame->GetSafeHwnd()) frame->GetWindowRect(&rect);
  return rect;
}

void MoveTo(CEEGZoomFrame* frame, CWnd* view, float x, float y) {
  if (!frame || !view) return;
  CRect client;
  view->GetClientRect(&client);
  if (client.IsRectEmpty()) return;
  const CRect window = ScreenRect(frame);
  frame->MoveWindow(static_cast<int>(x * static_cast<float>(client.Width())),
                    static_cast<int>(y * static_cast<float>(client.Height())), window.Width(), window.Height());
}

void Close(CEEGZoomFrame*& frame, BOOL alreadyGone, BOOL channelZoom, float factorX, float factorY) {
  if (!frame) return;
  CAppCfg& cfg = GetRunningAppCfg();
  const int showBar = frame->GetBarHeight() != 0 ? 1 : 0;
  if (channelZoom)
    cfg.SetChannelZoomSettings(frame->GetZoomFactor(), factorX, factorY, showBar);
  else
    cfg.SetZoomSettings(frame->GetZoomFactor(), factorX, factorY, showBar);
  // Forgotten first: destroying the window tells the view, which tells the tool again.
  CEEGZoomFrame* going = frame;
  frame = nullptr;
  if (!alreadyGone) going->DestroyWindow();
}

}  // namespace zoomframes
