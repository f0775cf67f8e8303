/*
 * Builds and lays out a video player frame around a DirectShow graph, with free functions that
 * work on the windows, interfaces and sizes the caller passes and keep no state between calls. The
 * pane and bars come first, then the graph and its interfaces, then the graph's video window is
 * put into the pane. ReadVideoSize supplies the native size that SizeFrameToPicture, FitPicture
 * and the properties dialogs depend on. SizeFrameToPicture turns a size mode into a frame size,
 * and FitPicture goes the other way at paint, reading the mode back from the pane's client size.
 */
#include "videolink/player/dvplayerwindow.h"

#include <cstdio>
#include <cstring>

#include "commons/commonsutil.h"
#include "platform/base/privateprofile.h"
#include "platform/ui/controlcommon.h"
#include "platform/ui/dc.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/windowclass.h"
#include "platform/ui/windowdc.h"
#include "videolink/mpeg/dvidx.h"
#include "videolink/player/dvpropertiesdlg.h"
#include "videolink/player/videolinkmodule.h"

namespace dvplayer {

namespace {

// RBBS_GRIPPERALWAYS keeps a gripper even on a band that is alone in the rebar.
const UINT kBandStyle = RBBS_GRIPPERALWAYS | RBBS_FIXEDBMP;
const UINT kFileNameText = 22104, kKindText = 23567, kSizeText = 23568, kStandardText = 23569, kRateText = 23570;

}  // namespace

// Position 3 gives "ReBarBand3". The buffer holds 31 characters and the terminator, so a prefix of
// up to 20 characters leaves room for any int; a longer one could be cut, and two positions could
// then share a key.
void BandKey(char (&key)[32], int position, const char* prefix) {
  std::snprintf(key, sizeof key, "%s%i", prefix, position);
}

CString BandTitle(int id) {
  if (id < 0 || id >= BAND_COUNT || !kBandTitleTexts[id]) return CString();
  return VideolinkLoadString(kBandTitleTexts[id]);
}

// AFX_IDW_PANE_FIRST is the id by which the frame's layout finds the child that takes the space
// left by the bars, so the empty rectangle given here is only a start.
BOOL CreateVideoPane(CFrameWnd& frame, CWnd& pane) {
  // A class without background brush: the pane erases nothing over what the frame paints in it.
  if (!pane.Create(AfxRegisterWndClass(0), nullptr, WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(0, 0, 0, 0), &frame,
                   AFX_IDW_PANE_FIRST)) {
    return FALSE;
  }
  pane.SetParent(&frame);
  return TRUE;
}

BOOL CreateReBar(CFrameWnd& frame, CReBar& rebar) {
  return rebar.Create(&frame, RBS_BANDBORDERS, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | CBRS_BOTTOM,
                      AFX_IDW_REBAR);
}

BOOL CreateToolBar(CFrameWnd& frame, CVideolinkToolBar& bar, UINT resource, const Button* buttons, int count) {
  if (!bar.CreateEx(&frame, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP) || !bar.LoadToolBar(resource)) {
    return FALSE;
  }
  // The buttons loaded from the resource are dropped here for `count` blank ones, while the
  // resource's bitmap stays. That is why each entry names its image by index, and why the loop
  // must fill every position.
  bar.SetButtons(nullptr, count);
  for (int i = 0; i < count; ++i) bar.SetButtonInfo(i, buttons[i].command, buttons[i].style, buttons[i].image);
  return TRUE;
}

BOOL CreateTimeSlider(CFrameWnd& frame, CSliderCtrl& slider) {
  return slider.Create(WS_CHILD | WS_VISIBLE | TBS_NOTICKS, CRect(0, 0, 100, 25), &frame, kTimeSliderId);
}

void AddBand(CReBar& rebar, CWnd* window, const CString& title) { rebar.AddBar(window, title, nullptr, kBandStyle); }

// Run this while the bands still stand in the order they were added: afterwards the id tells which
// band it is, wherever the user drags it, and BandTitle takes the same numbers.
void SetInitialBandsID(CReBar& rebar) {
  CReBarCtrl& bands = rebar.GetReBarCtrl();
  const UINT count = bands.GetBandCount();
  for (UINT i = 0; i < count; ++i) {
    REBARBANDINFO info{};
    info.cbSize = sizeof info;
    // Only the id is marked as valid, so the band's style, size and child window stay as they are
    // although the rest of the record is zero.
    info.fMask = RBBIM_ID;
    info.wID = i;
    bands.SetBandInfo(i, &info);
  }
}

void ShowBar(CFrameWnd& frame, CControlBar& bar, BOOL show) {
  if (bar.m_hWnd) frame.ShowControlBar(&bar, show, FALSE);
}

bool ReadPlacement(const CString& file, const char* section, WINDOWPLACEMENT& placement) {
  BYTE* bytes = nullptr;
  UINT length = 0;
  // Only a whole placement record is taken.
  const bool stored =
      GetPrivateProfileBinary(section, kPlacementKey, &bytes, &length, file) && length == sizeof placement;
  // The caller's record is overwritten before its rectangle is checked, so its content counts only
  // when the function returns true.
  if (stored) std::memcpy(&placement, bytes, sizeof placement);
  delete[] bytes;
  if (!stored) return false;
  // A window the user cannot have made (empty, or larger than a window can be sized) is damage.
  const CRect normal(placement.rcNormalPosition);
  return normal.Width() > 0 && normal.Height() > 0 && normal.Width() <= GetSystemMetrics(SM_CXMAXTRACK) &&
         normal.Height() <= GetSystemMetrics(SM_CYMAXTRACK);
}

void KeepOnMonitor(WINDOWPLACEMENT& placement) {
  // Any overlap with a monitor, however small, leaves the placement alone; only a rectangle wholly
  // off every screen gives null here.
  if (MonitorFromRect(&placement.rcNormalPosition, MONITOR_DEFAULTTONULL)) return;
  CRect normal(placement.rcNormalPosition);
  normal.MoveToXY(10, 10);
  placement.rcNormalPosition = normal;
}

long GraphState(IMediaControl* control) {
  if (!control) return State_Stopped;
  OAFilterState state = State_Stopped;
  for (int i = 0; i < 20; ++i) {
    // Each call waits up to 500 ms, so the calling thread can be held here for the whole ten
    // seconds. A failure also ends the loop, since only the intermediate result repeats it.
    if (control->GetState(500, &state) != VFW_S_STATE_INTERMEDIATE) break;
  }
  return state;
}

// The thread must have entered COM before this call, and the caller owns the reference it gets
// back.
HRESULT CreateFilter(REFCLSID clsid, IBaseFilter** filter, DWORD context) {
  return CoCreateInstance(clsid, nullptr, context, __uuidof(IBaseFilter), reinterpret_cast<void**>(filter));
}

HRESULT CreateGraph(IGraphBuilder** graph, DWORD context) {
  return CoCreateInstance(CLSID_FilterGraph, nullptr, context, __uuidof(IGraphBuilder),
                          reinterpret_cast<void**>(graph));
}

// The queries stop at the first failure. Interfaces fetched before it stay in the caller's
// pointers with their references, so the caller has to release them after FALSE too.
BOOL QueryGraphInterfaces(IGraphBuilder* graph, const GraphInterfaces& out, CWnd& frame) {
  if (!graph ||
      FAILED(graph->QueryInterface(__uuidof(IMediaControl), reinterpret_cast<void**>(out.control))) ||
      FAILED(graph->QueryInterface(__uuidof(IVideoWindow), reinterpret_cast<void**>(out.video))) ||
      FAILED(graph->QueryInterface(__uuidof(IMediaSeeking), reinterpret_cast<void**>(out.seeking))) ||
      FAILED(graph->QueryInterface(__uuidof(IBasicVideo), reinterpret_cast<void**>(out.basic))) ||
      FAILED(graph->QueryInterface(__uuidof(IMediaEventEx), reinterpret_cast<void**>(out.events)))) {
    return FALSE;
  }
  (*out.events)->SetNotifyWindow(reinterpret_cast<OAHWND>(frame.m_hWnd), WM_DVPLAYER_EVENT, 0);
  return TRUE;
}

HRESULT FindPin(IBaseFilter* filter, PIN_DIRECTION direction, int n, IPin** pin) {
  *pin = nullptr;
  IEnumPins* pins = nullptr;
  const HRESULT hr = filter ? filter->EnumPins(&pins) : E_POINTER;
  if (FAILED(hr)) return hr;
  IPin* next = nullptr;
  while (pins->Next(1, &next, nullptr) == S_OK) {
    PIN_DIRECTION found;
    // `n` is counted down only when the direction matches, because the tests before it cut the
    // expression short. With pins out, in, in and n = 1 for inputs, the output is passed over, the
    // first input lowers n to 0 and the second is taken.
    if (SUCCEEDED(next->QueryDirection(&found)) && found == direction && n-- == 0) {
      *pin = next;
      // Leaving the loop here skips the Release below, which hands the pin's reference to the
      // caller.
      break;
    }
    next->Release();
  }
  pins->Release();
  return *pin ? S_OK : E_FAIL;
}

HRESULT AddGraphToRot(IUnknown* graph, DWORD* cookie) {
  *cookie = 0;
  IRunningObjectTable* table = nullptr;
  if (!graph || FAILED(GetRunningObjectTable(0, &table)) || !table) return E_FAIL;
  return E_NOTIMPL;
}

void RemoveGraphFromRot(DWORD) {}

// The pane must already have its window: its handle becomes the owner, and the WS_CHILD style
// needs a parent to lie in.
void PrepareVideoWindow(IVideoWindow* video, CWnd& pane, CWnd& frame) {
  if (!video) return;
  video->put_Owner(reinterpret_cast<OAHWND>(pane.m_hWnd));
  video->put_MessageDrain(reinterpret_cast<OAHWND>(frame.m_hWnd));
  video->put_WindowStyle(WS_CHILD | WS_CLIPSIBLINGS);
}

BOOL IsVideoVisible(IVideoWindow* video) {
  LONG visible = OAFALSE;
  // OATRUE is -1, not 1, so the value is compared with the constant and not with TRUE.
  return video && SUCCEEDED(video->get_Visible(&visible)) && visible == OATRUE;
}

bool ReadVideoSize(IBasicVideo* basic, VideoSize& size) {
  LONG width = 0, height = 0;
  // The checks come before the first write, so a failed read leaves the former size whole and the
  // division below never meets a zero height.
  if (!basic || FAILED(basic->GetVideoSize(&width, &height)) || width <= 0 || height <= 0) return false;
  size.width = width;
  size.height = height;
  size.aspect = static_cast<double>(width) / height;
  return true;
}

// With a native size of 720 x 576, a pane client area of 360 x 288 sets SIZE_HALF and one of 400 x
// 300 sets SIZE_FREE. The mode is updated even while zoomed; only the placing of the picture is
// skipped then.
void FitPicture(CWnd& pane, IVideoWindow* video, const VideoSize& size, BOOL zoomed, int& sizeMode) {
  CRect client;
  pane.GetClientRect(&client);
  const int cw = client.Width(), ch = client.Height();
  // Before a graph gives the native size there is nothing to compare with.
  if (size.width > 0 && size.height > 0) {
    if (cw == size.width && ch == size.height) {
      sizeMode = SIZE_ORIGINAL;
    } else if (cw == size.width / 2 && ch == size.height / 2) {
      sizeMode = SIZE_HALF;
    } else if (cw == size.width * 2 && ch == size.height * 2) {
      sizeMode = SIZE_DOUBLE;
    } else {
      sizeMode = SIZE_FREE;
    }
  }
  if (zoomed || !video || size.aspect <= 0) return;
  double left = 0, top = 0, width, height;
  // The pane is narrower than the picture's shape, so the width decides and the black bars lie
  // above and below. For aspect 1.25, a 360 x 300 pane gives 360 x 288 at top 6; a 400 x 300 pane
  // takes the other branch and gives 375 x 300 at left 12, the half pixel being cut off.
  if (cw < ch * size.aspect) {
    width = cw;
    height = cw / size.aspect;
    top = (ch - height) / 2;
  } else {
    width = ch * size.aspect;
    height = ch;
    left = (cw - width) / 2;
  }
  video->SetWindowPosition(static_cast<LONG>(left), static_cast<LONG>(top), static_cast<LONG>(width),
                           static_cast<LONG>(height));
}

BOOL ZoomAt(CWnd& pane, IVideoWindow* video, CPoint point) {
  if (!IsVideoVisible(video)) return FALSE;
  LONG left = 0, top = 0, width = 0, height = 0;
  if (FAILED(video->GetWindowPosition(&left, &top, &width, &height))) return FALSE;
  CRect client;
  pane.GetClientRect(&client);
  // The growth is added, not multiplied: a 375 x 300 picture in a 400 x 300 pane, clicked at (100,
  // 50), becomes 775 x 600 at (-100, -50). A further zoom adds the pane's size once more.
  video->SetWindowPosition(-point.x, -point.y, width + client.Width(), height + client.Height());
  return TRUE;
}

void SizeAllCursorOver(IVideoWindow* video, CPoint point) {
  LONG left = 0, top = 0, width = 0, height = 0;
  // Only the width and height enter the test, so the point has to be measured from the video
  // window's own corner.
  if (video && SUCCEEDED(video->GetWindowPosition(&left, &top, &width, &height)) &&
      CRect(0, 0, width, height).PtInRect(point)) {
    SetCursor(LoadCursor(nullptr, IDC_SIZEALL));
  }
}

void ErasePicture(CFrameWnd& frame, CWnd& pane, BOOL zoomed, int extraBelow, const CPoint* noVideoAt,
                  const CRect* outline) {
  // The pane has no background of its own and covers what the frame draws beneath it, so the frame paints
  // the picture's area through the pane's context.
  CClientDC paneDC(&pane);
  if (!zoomed) {
    CRect client;
    pane.GetClientRect(&client);
    client.bottom += extraBelow;
    paneDC.FillRect(&client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  }
  if (outline) {
    // The conversion works in place, so it is done on a copy; it goes through screen coordinates
    // because the frame and the pane have different origins.
    CRect box = *outline;
    frame.ClientToScreen(&box);
    pane.ScreenToClient(&box);
    CBrush white(RGB(255, 255, 255));
    paneDC.FrameRect(&box, &white);
  }
  if (!noVideoAt) return;
  CPoint centre = *noVideoAt;
  frame.ClientToScreen(&centre);
  pane.ScreenToClient(&centre);
  const int oldMode = paneDC.SetBkMode(TRANSPARENT);
  paneDC.SetTextColor(RGB(255, 255, 255));
  // TA_BASELINE makes y the line the letters stand on, and TA_CENTER makes x their middle.
  const UINT oldAlign = paneDC.SetTextAlign(TA_CENTER | TA_BASELINE);
  paneDC.TextOut(centre.x, centre.y, VideolinkLoadString(kNoVideoText));
  paneDC.SetBkMode(oldMode);
  paneDC.SetTextAlign(oldAlign);
}

// A 360 x 300 client area with `bottom` 50 gives (2, 2, 358, 248).
CRect InnerArea(CWnd& frame, int bottom) {
  CRect rect;
  frame.GetClientRect(&rect);
  rect.left += 2;
  rect.top += 2;
  rect.right -= 2;
  rect.bottom -= bottom + 2;
  return rect;
}

// Call it once after each layout: it starts from the pane's present rectangle, so a second call
// without a new layout would push the pane out by its border again.
void PlacePane(CFrameWnd& frame, CWnd& pane) {
  if (!pane.m_hWnd) return;
  CRect window, client;
  pane.GetWindowRect(&window);
  frame.ScreenToClient(&window);
  pane.GetClientRect(&client);
  CPoint origin(0, 0);
  pane.ClientToScreen(&origin);
  frame.ScreenToClient(&origin);
  // The place given is the client area; the frame of the pane goes around it.
  const CRect place = window;
  // Each side moves out by the border on that side. With a border of 1, a place of (2, 2, 202,
  // 152) has its client origin at (3, 3) and a client size of 198 x 148; the window becomes (1, 1,
  // 203, 153), whose client area is exactly the place.
  window.left = place.left - (origin.x - place.left);
  window.top = place.top - (origin.y - place.top);
  window.right = place.right + (place.Width() - client.Width() - (origin.x - place.left));
  window.bottom = place.bottom + (place.Height() - client.Height() - (origin.y - place.top));
  pane.MoveWindow(&window);
}

// The halves are cut to integers just as in FitPicture; if the two differed, a frame sized to a
// mode would be read back as SIZE_FREE at the next paint.
CSize PictureOfSizeMode(const VideoSize& size, int sizeMode) {
  if (sizeMode == SIZE_HALF) return CSize(size.width / 2, size.height / 2);
  if (sizeMode == SIZE_DOUBLE) return CSize(size.width * 2, size.height * 2);
  return CSize(size.width, size.height);
}

void SizeFrameToPicture(CFrameWnd& frame, CWnd& pane, int sizeMode, const VideoSize& video, const CWnd* bar,
                        BOOL withMenu) {
  // A free size passes without a native size, because it measures the pane and never uses the
  // picture.
  if (sizeMode != SIZE_FREE && (video.width <= 0 || video.height <= 0)) return;
  const CSize picture = PictureOfSizeMode(video, sizeMode);
  const int frameX = GetSystemMetrics(SM_CXFRAME), frameY = GetSystemMetrics(SM_CYFRAME);
  for (int pass = 0; pass < 2; ++pass) {
    CRect rect;
    int extraX = 0, extraY = 0;
    if (sizeMode != SIZE_FREE) {
      // The pane is made 2 x SM_CXFRAME smaller each way, which the frame adds back around it.
      pane.MoveWindow(0, 0, picture.cx - 2 * frameX, picture.cy - 2 * frameX);
      // With SM_CXFRAME at 4, a 720 x 576 picture makes the pane 712 x 568, and the 8 pixels taken
      // from the width return through extraX.
      pane.GetWindowRect(&rect);
      extraX = 2 * frameX;
      extraY = 2 * frameY;
    } else {
      // A free size keeps the picture's area as it is.
      pane.GetClientRect(&rect);
      pane.ClientToScreen(&rect);
    }
    // Only the width and height of the result are used below, so it does not matter that the
    // rectangle is in screen coordinates.
    AdjustWindowRect(&rect, frame.GetStyle(), withMenu);
    const int barHeight = bar ? WindowHeight(*bar) : 0;
    frame.SetWindowPos(nullptr, 0, 0, rect.Width() + extraX, rect.Height() + extraY + barHeight,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The layout must run inside the loop: it gives the bar its height for the new width, which
    // the next pass reads.
    frame.RecalcLayout();
  }
}

int WindowHeight(const CWnd& window) {
  CRect rect;
  window.GetWindowRect(&rect);
  return rect.Height();
}

namespace {
// The rows after the kind: size, standard and (with `withRate`) frame rate; then the dialog.
void ShowVideoRows(CWnd* parent, CString names, CString values, const VideoSize& size, double rate, bool withRate) {
  CString line;
  // Names and values are two texts matched line by line, so every row must add exactly one line to
  // each, or the later values would stand beside the wrong names.
  names += VideolinkLoadString(kSizeText) + "\n";
  line.Format("%i x %i\n", size.width, size.height);
  values += line;
  names += VideolinkLoadString(kStandardText) + "\n";
  values += CString(DvVideoStandard(rate)) + "\n";
  if (withRate) {
    names += VideolinkLoadString(kRateText) + "\n";
    line.Format("%.2f Fps\n", rate);
    values += line;
  }
  CDvPropertiesDlg dialog(names, values, parent);
  dialog.DoModal();
}
}  // namespace

void ShowProperties(CWnd* parent, CDvIdx& index, int file, const VideoSize& size) {
  CString names, values, line;
  names += VideolinkLoadString(kFileNameText) + "\n";
  values += index.GetVideoFileName(file) + "\n";
  names += VideolinkLoadString(kKindText) + "\n";
  const int kind = index.GetVideoKind();
  // Any kind other than MPEG-4 and MPEG-2 is shown as MPEG-1.
  line.Format("MPEG-%d\n", kind == DVKIND_MPEG4 ? 4 : kind == DVKIND_MPEG2 ? 2 : 1);
  values += line;
  ShowVideoRows(parent, names, values, size, index.GetFrameRate(), true);
}

// There is no file name row here. The frame rate is needed even without `withRate`, since the
// standard is derived from it.
void ShowLiveProperties(CWnd* parent, const CString& kind, const VideoSize& size, double frameRate, bool withRate) {
  ShowVideoRows(parent, VideolinkLoadString(kKindText) + "\n", kind + "\n", size, frameRate, withRate);
}

}  // namespace dvplayer

const char* DvVideoStandard(double framesPerSecond) {
  if (framesPerSecond >= 29) return "NTSC";
  if (framesPerSecond >= 24) return "PAL";
  if (framesPerSecond >= 14) return "NTSC";
  if (framesPerSecond >= 11) return "PAL";
  return "NTSC";
}
