// Filter graphs for playback: the graph manager (CLSID_FilterGraph) with its control, seeking, event,
// video-window and basic-video interfaces, filters and pins, and the class ids of the standard filters.
//
// Everything is created through COM-lite (CoCreateInstance with CLSCTX_INPROC_SERVER): the graph and the
// standard filters are classes built into this library, registered with the platform's class table when
// the library loads. A graph plays through a GStreamer pipeline; tests may switch the whole process to a
// scripted backend that plays nothing (mediatest.h). Filters of the suite's own, written on the base
// classes (baseclasses.h), join the same graphs: their samples cross into and out of the pipeline at the
// pins where they meet standard filters.
//
// Threading: a graph may be called from any thread; it locks itself. Events are queued by the graph's
// streaming threads and announced by posting the notify message to the notify window's thread.
// Time values are 100-ns units (REFERENCE_TIME) unless the time format says frames or bytes.
#pragma once

#include "platform/base/com.h"
#include "platform/base/oleauto.h"
#include "platform/media/mediatype.h"

typedef LONG_PTR OAHWND;
typedef LONG OAFilterState;
#define OATRUE (-1)
#define OAFALSE (0)

enum FILTER_STATE { State_Stopped = 0, State_Paused = 1, State_Running = 2 };
enum PIN_DIRECTION { PINDIR_INPUT = 0, PINDIR_OUTPUT = 1 };

#define MAX_PIN_NAME 128
#define MAX_FILTER_NAME 128

// Success and failure codes of the graphs (facility ITF).
#define VFW_S_PARTIAL_RENDER ((HRESULT)0x00040242)
#define VFW_S_AUDIO_NOT_RENDERED ((HRESULT)0x00040258)
#define VFW_S_VIDEO_NOT_RENDERED ((HRESULT)0x00040257)
#define VFW_S_STATE_INTERMEDIATE ((HRESULT)0x00040237)
#define VFW_S_CANT_CUE ((HRESULT)0x00040268)
#define VFW_E_INVALIDMEDIATYPE ((HRESULT)0x80040200)
#define VFW_E_NOT_CONNECTED ((HRESULT)0x80040209)
#define VFW_E_NO_ACCEPTABLE_TYPES ((HRESULT)0x80040207)
#define VFW_E_ALREADY_CONNECTED ((HRESULT)0x80040204)
#define VFW_E_NOT_STOPPED ((HRESULT)0x80040224)
#define VFW_E_WRONG_STATE ((HRESULT)0x80040227)
#define VFW_E_CANNOT_CONNECT ((HRESULT)0x80040217)
#define VFW_E_CANNOT_RENDER ((HRESULT)0x80040218)
#define VFW_E_NOT_FOUND ((HRESULT)0x80040216)
#define VFW_E_TYPE_NOT_ACCEPTED ((HRESULT)0x8004022A)
#define VFW_E_NOT_IN_GRAPH ((HRESULT)0x8004025F)
#define VFW_E_UNSUPPORTED_STREAM ((HRESULT)0x80040265)
#define VFW_E_NO_AUDIO_HARDWARE ((HRESULT)0x80040256)
#define VFW_E_INVALID_DIRECTION ((HRESULT)0x80040208)
#define VFW_E_NOT_COMMITTED ((HRESULT)0x80040211)

// Event codes and the default handling a graph applies (IMediaEvent::CancelDefaultHandling). The graph
// raises no EC_DISPLAY_CHANGED of its own: the picture follows the display by itself.
#define EC_COMPLETE 0x01                 // every renderer reached the stop position or the end
#define EC_USERABORT 0x02
#define EC_ERRORABORT 0x03               // param1: the failure; the graph stopped
#define EC_TIME 0x04
#define EC_STREAM_ERROR_STOPPED 0x06     // param1: the failure
#define EC_STREAM_ERROR_STILLPLAYING 0x07
#define EC_ERROR_STILLPLAYING 0x08
#define EC_PAUSED 0x0E                   // param1: the result of the pause
#define EC_DISPLAY_CHANGED 0x16

// Seeking flags of IMediaSeeking::SetPositions.
#define AM_SEEKING_NoPositioning 0x0
#define AM_SEEKING_AbsolutePositioning 0x1
#define AM_SEEKING_RelativePositioning 0x2
#define AM_SEEKING_IncrementalPositioning 0x3
#define AM_SEEKING_PositioningBitsMask 0x3
#define AM_SEEKING_SeekToKeyFrame 0x4
#define AM_SEEKING_ReturnTime 0x8

constexpr GUID TIME_FORMAT_NONE = GUID{};
constexpr GUID TIME_FORMAT_FRAME = platform::GuidFromText("{7B785570-8C82-11CF-BC0C-00AA00AC74F6}");
constexpr GUID TIME_FORMAT_BYTE = platform::GuidFromText("{7B785571-8C82-11CF-BC0C-00AA00AC74F6}");
constexpr GUID TIME_FORMAT_MEDIA_TIME = platform::GuidFromText("{7B785574-8C82-11CF-BC0C-00AA00AC74F6}");

struct IBaseFilter;
struct IFilterGraph;
struct IEnumMediaTypes;

struct PIN_INFO {
  IBaseFilter* pFilter;  // a reference the caller releases
  PIN_DIRECTION dir;
  WCHAR achName[MAX_PIN_NAME];
};

struct FILTER_INFO {
  WCHAR achName[MAX_FILTER_NAME];
  IFilterGraph* pGraph;  // a reference the caller releases; null outside a graph
};

struct IPin : IUnknown {
  // Connects this output pin to the input pin, with the given type when it is fully specified.
  STDMETHOD(Connect)(IPin* receivePin, const AM_MEDIA_TYPE* type) PURE;
  // Called on an input pin by the output pin that connects to it.
  STDMETHOD(ReceiveConnection)(IPin* connector, const AM_MEDIA_TYPE* type) PURE;
  STDMETHOD(Disconnect)() PURE;
  STDMETHOD(ConnectedTo)(IPin** pin) PURE;
  STDMETHOD(ConnectionMediaType)(AM_MEDIA_TYPE* type) PURE;
  STDMETHOD(QueryPinInfo)(PIN_INFO* info) PURE;
  STDMETHOD(QueryDirection)(PIN_DIRECTION* direction) PURE;
  STDMETHOD(QueryAccept)(const AM_MEDIA_TYPE* type) PURE;
  STDMETHOD(EnumMediaTypes)(IEnumMediaTypes** types) PURE;
  // Stream notices an output pin passes to the input pin it is connected to, on its streaming thread
  // (NewSegment: the start, stop and rate of the samples that follow).
  STDMETHOD(EndOfStream)() PURE;
  STDMETHOD(BeginFlush)() PURE;
  STDMETHOD(EndFlush)() PURE;
  STDMETHOD(NewSegment)(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) PURE;
};
QM_DEFINE_IID(IPin, "{56A86891-0AD4-11CE-B03A-0020AF0BA770}");

struct IEnumPins : IUnknown {
  STDMETHOD(Next)(ULONG count, IPin** pins, ULONG* fetched) PURE;
  STDMETHOD(Skip)(ULONG count) PURE;
  STDMETHOD(Reset)() PURE;
  STDMETHOD(Clone)(IEnumPins** clone) PURE;
};
QM_DEFINE_IID(IEnumPins, "{56A86892-0AD4-11CE-B03A-0020AF0BA770}");

struct IEnumMediaTypes : IUnknown {
  // Each type handed out is allocated with CreateMediaType; the caller frees it with DeleteMediaType.
  STDMETHOD(Next)(ULONG count, AM_MEDIA_TYPE** types, ULONG* fetched) PURE;
  STDMETHOD(Skip)(ULONG count) PURE;
  STDMETHOD(Reset)() PURE;
  STDMETHOD(Clone)(IEnumMediaTypes** clone) PURE;
};
QM_DEFINE_IID(IEnumMediaTypes, "{89C31040-846B-11CE-97D3-00AA0055595A}");

struct IBaseFilter : IUnknown {
  STDMETHOD(GetClassID)(CLSID* clsid) PURE;
  STDMETHOD(Stop)() PURE;
  STDMETHOD(Pause)() PURE;
  STDMETHOD(Run)(REFERENCE_TIME start) PURE;
  STDMETHOD(GetState)(DWORD timeoutMs, FILTER_STATE* state) PURE;
  STDMETHOD(EnumPins)(IEnumPins** pins) PURE;
  STDMETHOD(FindPin)(LPCWSTR id, IPin** pin) PURE;
  STDMETHOD(QueryFilterInfo)(FILTER_INFO* info) PURE;
  // Called by the graph when the filter is added (graph and name) or removed (both null). The graph holds
  // the filter; the filter does not hold the graph.
  STDMETHOD(JoinFilterGraph)(IFilterGraph* graph, LPCWSTR name) PURE;
};
QM_DEFINE_IID(IBaseFilter, "{56A86895-0AD4-11CE-B03A-0020AF0BA770}");

struct IEnumFilters : IUnknown {
  STDMETHOD(Next)(ULONG count, IBaseFilter** filters, ULONG* fetched) PURE;
  STDMETHOD(Skip)(ULONG count) PURE;
  STDMETHOD(Reset)() PURE;
  STDMETHOD(Clone)(IEnumFilters** clone) PURE;
};
QM_DEFINE_IID(IEnumFilters, "{56A86893-0AD4-11CE-B03A-0020AF0BA770}");

struct IFilterGraph : IUnknown {
  // A null or empty name gets a generated one; a name already in the graph gets a number appended and the
  // answer VFW_S_DUPLICATE_NAME. Only while the graph is stopped (VFW_E_NOT_STOPPED).
  STDMETHOD(AddFilter)(IBaseFilter* filter, LPCWSTR name) PURE;
  // Disconnects the filter's pins first. Only while stopped.
  STDMETHOD(RemoveFilter)(IBaseFilter* filter) PURE;
  STDMETHOD(EnumFilters)(IEnumFilters** filters) PURE;
  STDMETHOD(FindFilterByName)(LPCWSTR name, IBaseFilter** filter) PURE;
  // Connects the two pins directly, with the type when one is given, without other filters.
  STDMETHOD(ConnectDirect)(IPin* output, IPin* input, const AM_MEDIA_TYPE* type) PURE;
  // Disconnects one pin (its partner must be disconnected too).
  STDMETHOD(Disconnect)(IPin* pin) PURE;
};
QM_DEFINE_IID(IFilterGraph, "{56A8689F-0AD4-11CE-B03A-0020AF0BA770}");
#define VFW_S_DUPLICATE_NAME ((HRESULT)0x0004022D)

struct IGraphBuilder : IFilterGraph {
  // Connects the output to the input, directly or through transform filters: those already in the graph
  // first, in the order they were added, then the library's standard filters (which are then added).
  STDMETHOD(Connect)(IPin* output, IPin* input) PURE;
  // Renders the output pin through the graph's filters first, then the standard ones, down to renderers.
  STDMETHOD(Render)(IPin* output) PURE;
  // Adds a source for the file and renders each of its outputs. VFW_S_AUDIO_NOT_RENDERED or
  // VFW_S_VIDEO_NOT_RENDERED when one kind had no renderer (no audio output, for instance);
  // VFW_E_NOT_FOUND when the file does not exist, VFW_E_UNSUPPORTED_STREAM when its contents are unknown.
  STDMETHOD(RenderFile)(LPCWSTR file, LPCWSTR playList) PURE;
};
QM_DEFINE_IID(IGraphBuilder, "{56A868A9-0AD4-11CE-B03A-0020AF0BA770}");

struct IMediaControl : IUnknown {
  STDMETHOD(Run)() PURE;
  STDMETHOD(Pause)() PURE;
  STDMETHOD(Stop)() PURE;
  // The state, waiting up to the time-out for a change under way; VFW_S_STATE_INTERMEDIATE (with the
  // target state) when it is not done by then.
  STDMETHOD(GetState)(LONG timeoutMs, OAFilterState* state) PURE;
  // Pauses (so every renderer shows its data), then stops.
  STDMETHOD(StopWhenReady)() PURE;
};
QM_DEFINE_IID(IMediaControl, "{56A868B1-0AD4-11CE-B03A-0020AF0BA770}");

struct IMediaSeeking : IUnknown {
  STDMETHOD(IsFormatSupported)(const GUID* format) PURE;
  STDMETHOD(GetTimeFormat)(GUID* format) PURE;
  // Positions read afterwards are in the new format; the graph goes on playing. Byte positions map linearly
  // onto the time of the graph's file (a file source's, or a pull source's behind a splitter), so they need
  // its length and its duration.
  STDMETHOD(SetTimeFormat)(const GUID* format) PURE;
  STDMETHOD(GetDuration)(LONGLONG* duration) PURE;
  STDMETHOD(GetStopPosition)(LONGLONG* stop) PURE;
  STDMETHOD(GetCurrentPosition)(LONGLONG* current) PURE;
  // Current and stop in the time format; the flags of each say absolute, relative or none, and whether
  // the current position snaps to the key frame before it.
  STDMETHOD(SetPositions)(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) PURE;
  // The range that can be sought to: 0 and the duration for a file.
  STDMETHOD(GetAvailable)(LONGLONG* earliest, LONGLONG* latest) PURE;
  // 1.0 is normal speed; 0 is E_INVALIDARG, negative rates are not supported (E_NOTIMPL).
  STDMETHOD(SetRate)(double rate) PURE;
  STDMETHOD(GetRate)(double* rate) PURE;
};
QM_DEFINE_IID(IMediaSeeking, "{36B73880-C2C8-11CF-8B46-00805F6CEF60}");

struct IMediaEvent : IUnknown {
  // The next event, waiting up to the time-out (INFINITE waits); E_ABORT when none came. The parameters
  // are released with FreeEventParams.
  STDMETHOD(GetEvent)(LONG* code, LONG_PTR* param1, LONG_PTR* param2, LONG timeoutMs) PURE;
  // Passes the event code to the application instead of the graph's own handling of it (EC_COMPLETE: one
  // event per renderer instead of one for the graph).
  STDMETHOD(CancelDefaultHandling)(LONG code) PURE;
  STDMETHOD(FreeEventParams)(LONG code, LONG_PTR param1, LONG_PTR param2) PURE;
};
QM_DEFINE_IID(IMediaEvent, "{56A868B6-0AD4-11CE-B03A-0020AF0BA770}");

struct IMediaEventEx : IMediaEvent {
  // Posts the message (wParam 0, lParam the parameter) to the window's thread whenever an event is
  // queued; a null window stops the notification.
  STDMETHOD(SetNotifyWindow)(OAHWND window, LONG message, LONG_PTR param) PURE;
};
QM_DEFINE_IID(IMediaEventEx, "{56A868C0-0AD4-11CE-B03A-0020AF0BA770}");

// The video renderer's window: a child window of the owner that shows the decoded frames scaled to the
// window's rectangle. Mouse and key messages of the window are posted to the message drain.
struct IVideoWindow : IUnknown {
  STDMETHOD(put_Caption)(BSTR caption) PURE;
  STDMETHOD(put_WindowStyle)(LONG style) PURE;
  STDMETHOD(put_WindowStyleEx)(LONG style) PURE;
  STDMETHOD(put_AutoShow)(LONG autoShow) PURE;
  STDMETHOD(put_Visible)(LONG visible) PURE;
  STDMETHOD(get_Visible)(LONG* visible) PURE;
  STDMETHOD(put_Owner)(OAHWND owner) PURE;
  STDMETHOD(put_MessageDrain)(OAHWND drain) PURE;
  // In the owner's client coordinates.
  STDMETHOD(SetWindowPosition)(LONG left, LONG top, LONG width, LONG height) PURE;
  STDMETHOD(GetWindowPosition)(LONG* left, LONG* top, LONG* width, LONG* height) PURE;
};
QM_DEFINE_IID(IVideoWindow, "{56A868B4-0AD4-11CE-B03A-0020AF0BA770}");

struct IBasicVideo : IUnknown {
  // Seconds per frame of the video stream.
  STDMETHOD(get_AvgTimePerFrame)(REFTIME* time) PURE;
  STDMETHOD(get_SourceWidth)(LONG* width) PURE;
  STDMETHOD(get_SourceHeight)(LONG* height) PURE;
  STDMETHOD(get_VideoWidth)(LONG* width) PURE;
  STDMETHOD(get_VideoHeight)(LONG* height) PURE;
  STDMETHOD(GetVideoSize)(LONG* width, LONG* height) PURE;
};
QM_DEFINE_IID(IBasicVideo, "{56A868B5-0AD4-11CE-B03A-0020AF0BA770}");

// The video renderer's picture: VMR_ARMODE_NONE stretches it over the whole window, VMR_ARMODE_LETTER_BOX
// keeps its proportions, centred, with black bars where it does not fill the window.
enum VMR_ASPECT_RATIO_MODE { VMR_ARMODE_NONE = 0, VMR_ARMODE_LETTER_BOX = 1 };
struct IVMRAspectRatioControl : IUnknown {
  STDMETHOD(GetAspectRatioMode)(LPDWORD mode) PURE;
  // E_INVALIDARG for another mode.
  STDMETHOD(SetAspectRatioMode)(DWORD mode) PURE;
};
QM_DEFINE_IID(IVMRAspectRatioControl, "{EDE80B5C-BAD6-4623-B537-65586C9F8DFD}");

// The running object table is not offered: there is no process that could attach to a graph.
struct IRunningObjectTable;
// Always E_NOTIMPL, table null.
HRESULT GetRunningObjectTable(DWORD reserved, IRunningObjectTable** table);

// Class ids of the graph and the standard filters.
constexpr CLSID CLSID_FilterGraph = platform::GuidFromText("{E436EBB3-524F-11CE-9F53-0020AF0BA770}");
constexpr CLSID CLSID_MPEG1Splitter = platform::GuidFromText("{336475D0-942A-11CE-A870-00AA002FEAB5}");
constexpr CLSID CLSID_MPEG2Splitter = platform::GuidFromText("{3AE86B20-7BE8-11D1-ABE6-00A0C905F375}");
constexpr CLSID CLSID_MPEG2StreamSplitter = platform::GuidFromText("{731B8592-4001-46D4-B1A5-33EC792B4501}");
constexpr CLSID CLSID_CMpegVideoCodec = platform::GuidFromText("{FEB50740-7BEF-11CE-9BD9-0000E202599C}");
constexpr CLSID CLSID_MPEG2VideoDecoder = platform::GuidFromText("{F50B3F13-19C4-11CF-AA9A-02608C9BABA2}");
constexpr CLSID CLSID_MPEGAudioDecoder = platform::GuidFromText("{E32C3B01-C81B-4D01-8AD4-2B93F7FA544C}");
constexpr CLSID CLSID_MPEG2AudioNull = platform::GuidFromText("{731B8590-4001-46D4-B1A5-33EC792B4501}");
constexpr CLSID CLSID_AviSplitter = platform::GuidFromText("{1B544C20-FD0B-11CE-8C63-00AA0044B51E}");
constexpr CLSID CLSID_MPEG4VideoDecoder = platform::GuidFromText("{0E6772C0-DD80-11D4-B58F-A86B66D0611C}");
constexpr CLSID CLSID_DSoundRender = platform::GuidFromText("{79376820-07D0-11CF-A24D-0020AFD79767}");
constexpr CLSID CLSID_VideoRenderer = platform::GuidFromText("{70E102B0-5556-11CE-97C0-00AA0055595A}");
// The private settings interface of the CLSID_MPEG2StreamSplitter class, answered by its objects (a splitter
// made through CoCreateInstance with this interface is the configuration object the real-time player keeps).
// Only the fourth own method is served: the stream mode, 0 for a stored file and 1 for a stream that grows
// while it plays (both play alike here); the others answer E_NOTIMPL.
struct IMpeg2SplitterSettings : IUnknown {
  STDMETHOD(Reserved1)() PURE;
  STDMETHOD(Reserved2)() PURE;
  STDMETHOD(Reserved3)() PURE;
  // E_INVALIDARG for a mode other than 0 or 1.
  STDMETHOD(SetStreamMode)(LONG mode) PURE;
};
QM_DEFINE_IID(IMpeg2SplitterSettings, "{82D6E770-5C82-11D4-8E7E-0050040F5390}");

// Made by RenderFile for the file it renders (not created by class id).
constexpr CLSID CLSID_AsyncReader = platform::GuidFromText("{E436EBB5-524F-11CE-9F53-0020AF0BA770}");
constexpr CLSID CLSID_WAVEParser = platform::GuidFromText("{D51BD5A1-7548-11CF-A520-0080C77EF58A}");
