// Writing AVI files from a filter graph: the capture graph builder's output file (an AVI multiplexer and a
// file writer put into the graph), the multiplexer's settings and the file writer's file.
//
// The multiplexer takes one MPEG-4 video or MPEG audio stream per input pin (a new input pin appears
// whenever the last free one is connected); its output is the AVI file's bytes, which the file writer writes to its file. The file is
// written in place while the graph runs and finished when both streams ended (end of stream on every
// input), which the graph announces with EC_COMPLETE, or when the graph stops: a stop ends the streams
// first, so the file is whole. A stopped graph (after EC_COMPLETE, or after a pause and its EC_PAUSED)
// can be given a new file name and run again, which writes a new file.
#pragma once

#include "platform/media/dshow.h"

// The multiplexer's index and master stream. The file always carries the compatibility index (idx1); the
// master stream is kept as set (the streams' own time stamps place the samples).
struct IConfigAviMux : IUnknown {
  STDMETHOD(SetMasterStream)(LONG stream) PURE;  // -1: none
  STDMETHOD(GetMasterStream)(LONG* stream) PURE;
  STDMETHOD(SetOutputCompatibilityIndex)(BOOL oldIndex) PURE;
  STDMETHOD(GetOutputCompatibilityIndex)(BOOL* oldIndex) PURE;
};
QM_DEFINE_IID(IConfigAviMux, "{5ACD6AA0-F482-11CE-8B67-00AA00A3F1A6}");

// int-sized with every value valid: put_Mode refuses what lies outside the four modes.
enum InterleavingMode : int { INTERLEAVE_NONE = 0, INTERLEAVE_CAPTURE = 1, INTERLEAVE_FULL = 2, INTERLEAVE_NONE_BUFFERED = 3 };

// The mode is kept as set; the file's chunks follow the samples' time stamps in every mode.
struct IConfigInterleaving : IUnknown {
  STDMETHOD(put_Mode)(InterleavingMode mode) PURE;  // E_INVALIDARG outside 0 to 3
  STDMETHOD(get_Mode)(InterleavingMode* mode) PURE;
  STDMETHOD(put_Interleaving)(const REFERENCE_TIME* leaving, const REFERENCE_TIME* preroll) PURE;
  STDMETHOD(get_Interleaving)(REFERENCE_TIME* leaving, REFERENCE_TIME* preroll) PURE;
};
QM_DEFINE_IID(IConfigInterleaving, "{BEE3D220-157B-11D0-BD23-00A0C911CE86}");

// The file writer's file: a suite path, resolved when the graph starts. Only while the graph is stopped.
struct IFileSinkFilter : IUnknown {
  STDMETHOD(SetFileName)(LPCWSTR fileName, const AM_MEDIA_TYPE* type) PURE;
  // The name is allocated with CoTaskMemAlloc; the type (may be null) gets the stream type.
  STDMETHOD(GetCurFile)(LPWSTR* fileName, AM_MEDIA_TYPE* type) PURE;
};
QM_DEFINE_IID(IFileSinkFilter, "{A2104830-7C70-11CF-8BCE-00AA00A3F1A6}");

// AM_FILE_OVERWRITE: a file of the name is replaced. Without it a graph whose writer's file exists does
// not start (HRESULT_FROM_WIN32(ERROR_FILE_EXISTS)) and the file stays as it is: the writer never writes
// into an older file's bytes.
#define AM_FILE_OVERWRITE 0x00000001
struct IFileSinkFilter2 : IFileSinkFilter {
  STDMETHOD(SetMode)(DWORD flags) PURE;
  STDMETHOD(GetMode)(DWORD* flags) PURE;
};
QM_DEFINE_IID(IFileSinkFilter2, "{00855B90-CE1B-11D0-BD4F-00A0C911CE86}");

struct IAMCopyCaptureFileProgress;

// The capture graph builder: the output file, the search for pins and interfaces of capture filters
// (devices.h), and the rendering of their streams with the graph's own Connect.
struct ICaptureGraphBuilder2 : IUnknown {
  STDMETHOD(SetFiltergraph)(IGraphBuilder* graph) PURE;
  STDMETHOD(GetFiltergraph)(IGraphBuilder** graph) PURE;
  // Subtype MEDIASUBTYPE_Avi only (E_INVALIDARG otherwise): adds an AVI multiplexer ("AVI Mux") and a file
  // writer (named after the file) to the graph, connects them and returns both with a reference each
  // (either pointer may be null). A graph is made when none was set.
  STDMETHOD(SetOutputFileName)(const GUID* type, LPCWSTR file, IBaseFilter** multiplexer, IFileSinkFilter** sink) PURE;
  // With a category (PIN_CATEGORY_CAPTURE, PIN_CATEGORY_PREVIEW): the interface on the filter's output pin
  // of that category (and major type, when given), else on the filter or a filter upstream of it; E_FAIL
  // when the filter has no such pin. Without one: on the filter, its pins, or upstream. The first call
  // on a video capture device whose device has inputs puts its crossbar into the graph.
  STDMETHOD(FindInterface)(const GUID* category, const GUID* type, IBaseFilter* filter, REFIID riid, void** object) PURE;
  // Connects the source filter's first free output pin (of the category and the major type, when given;
  // VFW_E_NOT_FOUND when there is none) through the
  // intermediate filter (when given) to the sink with the graph's Connect.
  STDMETHOD(RenderStream)(const GUID* category, const GUID* type, IUnknown* source, IBaseFilter* intermediate,
                          IBaseFilter* sink) PURE;
  // The num-th pin (from 0) of the direction; with `unconnected`, among the free ones only. The category and
  // the type are not looked at.
  STDMETHOD(FindPin)(IUnknown* source, PIN_DIRECTION direction, const GUID* category, const GUID* type,
                     BOOL unconnected, int num, IPin** pin) PURE;
};
QM_DEFINE_IID(ICaptureGraphBuilder2, "{93E5A4E0-2D50-11D2-ABFA-00A0C9C6E38D}");

constexpr CLSID CLSID_CaptureGraphBuilder2 = platform::GuidFromText("{BF87B6E1-8C27-11D0-B3F0-00AA003761C5}");
constexpr CLSID CLSID_AviDest = platform::GuidFromText("{E2510970-F137-11CE-8B67-00AA00A3F1A6}");
constexpr CLSID CLSID_FileWriter = platform::GuidFromText("{8596E5F0-0DA5-11D0-BD21-00A0C911CE86}");
