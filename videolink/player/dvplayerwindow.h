// The window pieces that Videolink's player frames share: the command ids of menu 8 and the tool bars, the
// resources and texts the frames are made of, the bars and bands at the frame's bottom, the settings kept
// per player (band records, placement, size and tools modes), the video pane with the graph's video window
// in it (letterbox, size modes, right-click zoom, cursor), "KEIN VIDEO", the frame sized around the pane,
// and the video properties dialog. Each player keeps its own members and calls these with them.
#pragma once

#include "platform/base/cstring.h"
#include "platform/media/dshow.h"
#include "platform/ui/controlcommon.h"
#include "platform/ui/frame.h"
#include "platform/ui/rebar.h"
#include "platform/ui/windowplace.h"
#include "videolink/player/videolinkbars.h"

class CDvIdx;

namespace dvplayer {

// Commands of menu 8 and of the tool bars.
inline constexpr UINT ID_VIEW_ALLTOOLS = 32787, ID_VIEW_MINIMALTOOLS = 32788, ID_VIEW_NOTOOLS = 32789;
inline constexpr UINT ID_VIEW_HALFSIZE = 32791, ID_VIEW_ORIGINALSIZE = 32792, ID_VIEW_DOUBLESIZE = 32793;
inline constexpr UINT ID_PLAY = 32794, ID_PAUSE = 32795, ID_REWIND = 32796, ID_FORWARD = 32797;
inline constexpr UINT ID_SPEED_QUARTER = 32798, ID_SPEED_HALF = 32799, ID_SPEED_ONE = 32806, ID_SPEED_TWO = 32800,
                      ID_SPEED_FIVE = 32801, ID_SPEED_TEN = 32802;
inline constexpr UINT ID_FRAME_PREV = 32804, ID_FRAME_NEXT = 32805;
inline constexpr UINT ID_ZOOM_RESET = 32807, ID_SPEAKER = 32808, ID_HELP_PLAYER = 32809, ID_VIDEO_PROPERTIES = 32810;

// Videolink's resources of the player frames.
inline constexpr UINT kMenu = 8;
inline constexpr UINT kZoomToolBar = 7, kTransportToolBar = 8, kSpeedToolBar = 9, kFrameToolBar = 10,
                      kLargeTransportToolBar = 11;
inline constexpr UINT kTimeBarTemplate = 1, kNameBarTemplate = 2;
inline constexpr int kNameText = 12, kTimeText = 13;
inline constexpr UINT kTimeSliderId = 2000;
inline constexpr UINT kNoVideoText = 22110;
// The time bar's form: year-month-day hours:minutes:seconds.milliseconds.
inline constexpr UINT kTimeForm = 0x11;

// The names the players give the filters of their graphs, where they use the same filters (the sound
// renderer and the audio decoder are found again by them), and the decoder scripts they run before building
// a graph.
inline constexpr char16_t kMpegSplitterName[] = u"MPEG Splitter";
inline constexpr char16_t kAviSplitterName[] = u"AVI Splitter";
inline constexpr char16_t kMpegVideoDecoderName[] = u"MPEG Video Decoder";
inline constexpr char16_t kMpeg4DecoderName[] = u"Korvanta MPEG Video Decoder";
inline constexpr char16_t kAudioNullName[] = u"Elecard Audio Null";
inline constexpr char16_t kAudioDecoderName[] = u"Moonlight Odio Dekoda";
inline constexpr char16_t kSoundRendererName[] = u"Default DirectSound Device";
inline constexpr char16_t kVideoRendererName[] = u"Video Renderer";
inline constexpr char kMpeg2ReviewScript[] = "MPEG2LoadRevDec.bat";
inline constexpr char kMpeg1Script[] = "MPEG2UnloadDec.bat";
inline constexpr char kMpeg4Script[] = "MPEG4LoadDec.bat";

// Tools modes and size modes; kept in the settings as these numbers.
enum { TOOLS_ALL = 0, TOOLS_MINIMAL = 1, TOOLS_NONE = 2 };
enum { SIZE_FREE = 0, SIZE_HALF = 1, SIZE_ORIGINAL = 2, SIZE_DOUBLE = 3 };

// The bands of a player with all its tools: transport bar, speed bar, frame bar, zoom bar, time slider, name
// bar, time bar; their titles (the last two have none).
enum { BAND_COUNT = 7 };
inline constexpr UINT kBandTitleTexts[BAND_COUNT] = {23598, 23599, 23600, 23601, 23602, 0, 0};
// The title of band `id` from Videolink's texts.
CString BandTitle(int id);

// Keys of a player's settings section.
inline constexpr char kToolsKey[] = "ToolsToView";
inline constexpr char kSizeKey[] = "SizeToView";
inline constexpr char kPlacementKey[] = "MainFrame";
inline constexpr char kBandCountKey[] = "ReBarNbBands";
inline constexpr char kBandKey[] = "ReBarBand";
// The band fields kept in the settings: style, size, id, ideal size and header size.
inline constexpr UINT kStoredBandMask = RBBIM_STYLE | RBBIM_SIZE | RBBIM_ID | RBBIM_IDEALSIZE | RBBIM_HEADERSIZE;
static_assert(kStoredBandMask == 0xB41);
// The key of the band record at a position: "ReBarBand" (or the prefix given) and the position in decimal.
void BandKey(char (&key)[32], int position, const char* prefix = kBandKey);

// A button of a tool bar: its command, its style and the image it shows.
struct Button {
  UINT command;
  UINT style;
  int image;
};
inline constexpr Button kTransportButtons[] = {
    {ID_PLAY, TBBS_GROUP, 0}, {ID_PAUSE, TBBS_GROUP, 1}, {ID_REWIND, TBBS_BUTTON, 2}, {ID_FORWARD, TBBS_BUTTON, 3}};
inline constexpr Button kFrameButtons[] = {{ID_FRAME_PREV, TBBS_BUTTON, 0}, {ID_FRAME_NEXT, TBBS_BUTTON, 1}};
inline constexpr Button kZoomButtons[] = {{ID_ZOOM_RESET, TBBS_BUTTON, 0}};

// The video pane: a child of the frame with a border, id AFX_IDW_PANE_FIRST, of a class without background
// (the frame paints the picture's area through it). FALSE when it cannot be made.
BOOL CreateVideoPane(CFrameWnd& frame, CWnd& pane);
// The rebar along the frame's bottom, with band borders; FALSE when it cannot be made.
BOOL CreateReBar(CFrameWnd& frame, CReBar& rebar);
// A flat tool bar of Videolink's resource, its buttons replaced by those given; FALSE when it cannot be made
// or loaded.
BOOL CreateToolBar(CFrameWnd& frame, CVideolinkToolBar& bar, UINT resource, const Button* buttons, int count);
template <int N>
BOOL CreateToolBar(CFrameWnd& frame, CVideolinkToolBar& bar, UINT resource, const Button (&buttons)[N]) {
  return CreateToolBar(frame, bar, resource, buttons, N);
}
// The time slider without tick marks, (0, 0, 100, 25), id 2000.
BOOL CreateTimeSlider(CFrameWnd& frame, CSliderCtrl& slider);
// A band appended to the rebar: the window, its title, no bitmap, a gripper always.
void AddBand(CReBar& rebar, CWnd* window, const CString& title);
// Gives every band of the rebar its position as id.
void SetInitialBandsID(CReBar& rebar);

// Shows or hides a bar (with its band, for one in the rebar); a bar never made is left alone.
void ShowBar(CFrameWnd& frame, CControlBar& bar, BOOL show);
// The stored placement; false when there is none, when the value is not one whole placement record, or when
// its normal rectangle is empty or larger than a window can be sized (SM_CXMAXTRACK, SM_CYMAXTRACK).
bool ReadPlacement(const CString& file, const char* section, WINDOWPLACEMENT& placement);
// A placement whose normal rectangle lies on no monitor is moved to (10, 10), keeping its size.
void KeepOnMonitor(WINDOWPLACEMENT& placement);

// Releases an interface held and forgets it.
template <class T>
void ReleaseInterface(T*& p) {
  if (p) p->Release();
  p = nullptr;
}

// The graph's state, asked again (for ten seconds at most) while it is still changing; stopped without a graph.
long GraphState(IMediaControl* control);

// The graph's events reach the player's frame as this message (instance data 0).
inline constexpr UINT WM_DVPLAYER_EVENT = WM_USER + 224;
// A filter made in-process by its class, as IBaseFilter.
HRESULT CreateFilter(REFCLSID clsid, IBaseFilter** filter, DWORD context = CLSCTX_INPROC_SERVER);
// The filter graph made in-process, as IGraphBuilder.
HRESULT CreateGraph(IGraphBuilder** graph, DWORD context = CLSCTX_INPROC_SERVER);
// The interfaces a player takes from its graph (media control, video window, media seeking, basic video,
// media event, in that order), the events sent to the frame as WM_DVPLAYER_EVENT. FALSE at the first that
// cannot be had.
struct GraphInterfaces {
  IMediaControl** control;
  IVideoWindow** video;
  IMediaSeeking** seeking;
  IBasicVideo** basic;
  IMediaEventEx** events;
};
BOOL QueryGraphInterfaces(IGraphBuilder* graph, const GraphInterfaces& out, CWnd& frame);
// The n-th pin (from 0) of that direction with its reference, S_OK; E_FAIL and null when there is none; the
// failure of the pin enumeration when it fails.
HRESULT FindPin(IBaseFilter* filter, PIN_DIRECTION direction, int n, IPin** pin);
// The platform has no running object table for debugging tools to attach through: the registration fails
// as the table's creation does (cookie 0), and the players go on without it. Revoking 0 does nothing.
HRESULT AddGraphToRot(IUnknown* graph, DWORD* cookie);
void RemoveGraphFromRot(DWORD cookie);

// The graph's video window made a child of the pane, its mouse and key messages drained to the frame.
void PrepareVideoWindow(IVideoWindow* video, CWnd& pane, CWnd& frame);
// The graph's video window exists and is visible.
BOOL IsVideoVisible(IVideoWindow* video);
// The native video: its size in the picture's area, and its aspect ratio.
struct VideoSize {
  int width = 0;
  int height = 0;
  double aspect = 0.0;
};
// The native size from the graph; false (nothing changed) when it has none.
bool ReadVideoSize(IBasicVideo* basic, VideoSize& size);
// At paint: the size mode that the pane's client size stands for (native, half or double size, or free), and
// unless zoomed the picture fitted into the pane keeping the aspect ratio, centred.
void FitPicture(CWnd& pane, IVideoWindow* video, const VideoSize& size, BOOL zoomed, int& sizeMode);
// The right-click zoom at a point: the video window enlarged by the pane's size and moved so that the point
// is its corner. TRUE when the video window was visible and zoomed.
BOOL ZoomAt(CWnd& pane, IVideoWindow* video, CPoint point);
// The four-headed arrow over the video window.
void SizeAllCursorOver(IVideoWindow* video, CPoint point);
// The picture's area erased: unless zoomed, the pane's client area (with `extraBelow` pixels more at its
// bottom) filled black; with `outline` (frame client coordinates), that rectangle outlined in white; with
// `noVideoAt` (frame client coordinates), "KEIN VIDEO" in white, centred on that point and standing on it.
void ErasePicture(CFrameWnd& frame, CWnd& pane, BOOL zoomed, int extraBelow, const CPoint* noVideoAt,
                  const CRect* outline = nullptr);
// The frame's client area less 2 pixels at the left, the top and the right and `bottom` + 2 at the bottom.
CRect InnerArea(CWnd& frame, int bottom);
// After the frame's layout: the pane's client area takes the place the layout gave the pane, its border
// lying outside it.
void PlacePane(CFrameWnd& frame, CWnd& pane);
// Sizes the frame around the pane, keeping its top-left corner, so that the pane shows the picture of the
// size mode: for a size mode other than free the pane first becomes that picture less 2 x SM_CXFRAME each way
// and the frame takes 2 x SM_CXFRAME and 2 x SM_CYFRAME more; a free size keeps the pane's client area. The
// frame holds the bar's height more (none without a bar). Twice: a rebar may lay its bands out anew at the
// new width, and the second pass starts from the layout the first one left. Until the graph gives the native
// size there is no size to take (the window is hidden then).
void SizeFrameToPicture(CFrameWnd& frame, CWnd& pane, int sizeMode, const VideoSize& video, const CWnd* bar,
                        BOOL withMenu);
// The picture of a size mode: the native size halved (integer halves), as it is, or doubled.
CSize PictureOfSizeMode(const VideoSize& size, int sizeMode);
// A window's height on screen.
int WindowHeight(const CWnd& window);

// The video properties dialog over the index: the file's name, the kind, the native size, the standard and
// the frame rate.
void ShowProperties(CWnd* parent, CDvIdx& index, int file, const VideoSize& size);
// The video properties dialog of a live picture: the kind as given, the native size, the standard and, with
// `withRate`, the frame rate.
void ShowLiveProperties(CWnd* parent, const CString& kind, const VideoSize& size, double frameRate, bool withRate);

}  // namespace dvplayer

// The video standard a frame rate (frames per second) stands for: "NTSC" or "PAL".
const char* DvVideoStandard(double framesPerSecond);
