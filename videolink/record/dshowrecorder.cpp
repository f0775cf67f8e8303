/*
 * Builds and runs a DirectShow graph that captures video and sound as an ini file configures them.
 * The constructor starts COM and reads the settings; Init then creates the graph and the stream
 * controller and calls InitVideo and InitAudio, which choose devices and compressors by name and
 * connect them. Compressed video and sound both end in the stream controller, while a second video
 * branch feeds the on-screen preview. RunGraph and StopGraph only change the state of the finished
 * graph, and the destructor takes it apart. The interface pointers are shared members, so a partly
 * failed Init is cleaned up by the destructor too.
 */
#include "videolink/record/dshowrecorder.h"

#include <charconv>
#include <cstring>
#include <string_view>

#include "platform/base/encoding.h"
#include "platform/base/privateprofile.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/windowplace.h"
#include "videolink/record/crossbar.h"
#include "videolink/record/graphrot.h"
#include "videolink/record/kviolink.h"

namespace {

const char kConfiguration[] = "Configuration";
const char kMonitorCaption[] = "Korvanta Video Monitor";
// The picture sizes of "Video Resolution"; the second height is the PAL one where it differs.
const struct {
  LONG width, height, palHeight;
} kPictureSizes[] = {{160, 120, 120}, {320, 240, 240}, {352, 288, 288}, {720, 240, 288},
                     {640, 480, 480}, {704, 576, 576}, {720, 480, 576}, {720, 486, 576}};

// Nulls the pointer as well, so releasing the same variable twice does no harm.
template <class T>
void Release(T*& p) {
  if (p) p->Release();
  p = nullptr;
}

// A text of the settings (at most 99 characters), widened from Windows-1252.
template <size_t N>
void ReadText(const char* section, const char* key, const char* file, WCHAR (&out)[N]) {
  char text[N] = {};
  GetPrivateProfileString(section, key, "", text, N, file);
  const std::u16string wide = platform::Cp1252ToUtf16(text);
  // Keeps the last element free for the terminator.
  const size_t length = wide.size() < N ? wide.size() : N - 1;
  std::memcpy(out, wide.data(), length * sizeof(WCHAR));
  out[length] = 0;
}

int ReadInt(const char* section, const char* key, int fallback, const char* file) {
  return static_cast<int>(GetPrivateProfileInt(section, key, fallback, file));
}

// The friendly name of a device or compressor; empty when it has none.
std::u16string FriendlyName(IMoniker* moniker) {
  std::u16string name;
  IPropertyBag* bag = nullptr;
  if (FAILED(moniker->BindToStorage(nullptr, nullptr, __uuidof(IPropertyBag), reinterpret_cast<void**>(&bag))))
    return name;
  VARIANT value;
  VariantInit(&value);
  if (SUCCEEDED(bag->Read(u"FriendlyName", &value, nullptr)) && value.vt == VT_BSTR && value.bstrVal)
    name = value.bstrVal;
  // The name holds its own copy of the text by now, so the variant's string can be freed.
  VariantClear(&value);
  bag->Release();
  return name;
}

// Calls `visit` (moniker, friendly name) for each device of the category whose friendly name contains the
// text (case-sensitive; an empty text matches every one), in the system's order, until it returns true.
template <class Visit>
void ForEachNamedDevice(REFCLSID category, const WCHAR* part, Visit visit) {
  ICreateDevEnum* devices = nullptr;
  if (FAILED(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, __uuidof(ICreateDevEnum),
                              reinterpret_cast<void**>(&devices))))
    return;
  IEnumMoniker* monikers = nullptr;
  // An empty category answers S_FALSE with a null enumerator, so testing for success alone would
  // not do.
  if (devices->CreateClassEnumerator(category, &monikers, 0) == S_OK && monikers) {
    IMoniker* moniker = nullptr;
    bool done = false;
    while (!done && monikers->Next(1, &moniker, nullptr) == S_OK) {
      const std::u16string name = FriendlyName(moniker);
      // A device without a friendly name has an empty one here, which only an empty search text
      // matches.
      if (name.find(part) != std::u16string::npos) done = visit(moniker, name);
      // The moniker is released after each visit, so a visitor that wants the device must bind to
      // it during the call.
      moniker->Release();
    }
    monikers->Release();
  }
  devices->Release();
}

// Whether the pin's category is the one given.
bool PinHasCategory(IPin* pin, const GUID& category) {
  IKsPropertySet* properties = nullptr;
  // A pin without a property set counts as having no category, which is not an error.
  if (FAILED(pin->QueryInterface(__uuidof(IKsPropertySet), reinterpret_cast<void**>(&properties)))) return false;
  GUID found{};
  DWORD returned = 0;
  const bool match = SUCCEEDED(properties->Get(AMPROPSETID_Pin, AMPROPERTY_PIN_CATEGORY, nullptr, 0, &found,
                                               sizeof found, &returned)) &&
                     returned == sizeof found && found == category;
  properties->Release();
  return match;
}

// Takes over the caller's references on both pins, so the results of GetOutPin and GetInPin can be
// passed straight in. If one pin is null the other is still released, and the answer is E_POINTER.
HRESULT Connect(IGraphBuilder* graph, IPin* from, IPin* to) {
  HRESULT hr = from && to ? graph->Connect(from, to) : E_POINTER;
  if (from) from->Release();
  if (to) to->Release();
  return hr;
}

void Trace(const char* step, HRESULT hr) {
  DebugPrintf("DShowRecorder: %s (0x%08x)\n", step, static_cast<unsigned>(hr));
}

}  // namespace

// ---- pin and graph utilities ----

IPin* GetNthPin(IBaseFilter* filter, PIN_DIRECTION direction, int n, HRESULT* result) {
  if (result) *result = E_FAIL;
  IEnumPins* pins = nullptr;
  if (!filter || FAILED(filter->EnumPins(&pins)) || !pins) return nullptr;
  IPin* found = nullptr;
  IPin* pin = nullptr;
  while (!found && pins->Next(1, &pin, nullptr) == S_OK) {
    PIN_DIRECTION d;
    // The count falls only for pins of the wanted direction, because && evaluates n-- last. With
    // pins in, out, out and n = 1 for outputs, the first output lowers n to 0 and the second is
    // found.
    if (SUCCEEDED(pin->QueryDirection(&d)) && d == direction && n-- == 0) {
      // The reference from Next passes to the caller; pins that are passed over are released at
      // once.
      found = pin;
    } else {
      pin->Release();
    }
  }
  pins->Release();
  if (found && result) *result = S_OK;
  return found;
}

IPin* FindPinByName(const WCHAR* name, PIN_DIRECTION direction, IBaseFilter* filter, HRESULT* result) {
  if (result) *result = E_FAIL;
  if (!name || !filter) return nullptr;
  IPin* found = nullptr;
  // Each step enumerates the filter's pins afresh and asks for the next index, until a name
  // matches or GetNthPin runs out of pins.
  for (int i = 0; !found; ++i) {
    IPin* pin = GetNthPin(filter, direction, i);
    if (!pin) break;
    PIN_INFO info{};
    if (SUCCEEDED(pin->QueryPinInfo(&info))) {
      // QueryPinInfo hands out a reference on the owning filter, which has to be released even
      // though only the name is wanted.
      if (info.pFilter) info.pFilter->Release();
      if (std::u16string_view(info.achName) == std::u16string_view(name)) found = pin;
    }
    if (!found) pin->Release();
  }
  if (found && result) *result = S_OK;
  return found;
}

// Removes everything fed by the filter but leaves the filter itself in the graph. A null graph or
// filter is ignored, so the destructor may call this after an Init that stopped early.
void TearDownDownstream(IGraphBuilder* graph, IBaseFilter* filter) {
  if (!graph || !filter) return;
  IEnumPins* pins = nullptr;
  if (FAILED(filter->EnumPins(&pins)) || !pins) return;
  IPin* pin = nullptr;
  while (pins->Next(1, &pin, nullptr) == S_OK) {
    IPin* peer = nullptr;
    if (SUCCEEDED(pin->ConnectedTo(&peer)) && peer) {
      PIN_INFO info{};
      // A peer that is an input lies downstream. For the filter's own input pins the peer is an
      // output, and skipping it keeps the walk from climbing back to the source.
      if (SUCCEEDED(peer->QueryPinInfo(&info)) && info.dir == PINDIR_INPUT) {
        // Goes to the far end of the branch first, while the links that lead there still exist, so
        // filters are removed from the last one back.
        TearDownDownstream(graph, info.pFilter);
        // Disconnect breaks only one side of a connection, so both pins need a call.
        graph->Disconnect(peer);
        graph->Disconnect(pin);
        graph->RemoveFilter(info.pFilter);
      }
      // The reference from QueryPinInfo keeps the filter alive through its removal, so it is given
      // up last.
      if (info.pFilter) info.pFilter->Release();
      peer->Release();
    }
    pin->Release();
  }
  pins->Release();
}

// ---- the recorder ----

CDShowRecorder::CDShowRecorder(const char* settingsPath) {
  const HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  // S_FALSE means COM was already running on this thread, but it still counts as an initialisation
  // that needs its own CoUninitialize. A failure must not be balanced.
  m_bComInitialized = hr == S_OK || hr == S_FALSE;
  std::strncpy(m_szSettingsPath, settingsPath ? settingsPath : "", sizeof m_szSettingsPath - 1);
  ReadSettings();
}

void CDShowRecorder::ReadSettings() {
  const char* file = m_szSettingsPath;
  ReadText(kConfiguration, "Audio Device", file, m_wszAudioDevice);
  ReadText(kConfiguration, "Audio Codec", file, m_wszAudioCodec);
  ReadText(kConfiguration, "Audio Input", file, m_wszAudioInput);
  m_nSampleRate = ReadInt(kConfiguration, "Audio Sample Rate", 11000, file);
  m_nChannels = ReadInt(kConfiguration, "Audio Channels", 2, file);
  m_nBitsPerSample = ReadInt(kConfiguration, "Audio Bits/Sample", 16, file);
  const int level = ReadInt(kConfiguration, "Audio Input Level", -1, file);
  // The setting is a percentage: 75 becomes 0.75. Any negative number, as well as a missing key,
  // becomes -1.0.
  m_dInputLevel = level < 0 ? -1.0 : level / 100.0;
  m_nFileDuration = ReadInt(kConfiguration, "FileDuration", 120, file);
  m_nQueueSize = ReadInt(kConfiguration, "QueSize", 12, file);
  m_nVideoInput = ReadInt(kConfiguration, "Video Input", 1, file);
  m_VidFormat = ReadInt(kConfiguration, "Video Resolution", 1, file);
  ReadText(kConfiguration, "Video Codec", file, m_wszVideoCodec);

  // The device section is named by the "Video Device" text as it stands in the file.
  char device[100] = {};
  GetPrivateProfileString(kConfiguration, "Video Device", "", device, sizeof device, file);
  ReadText(kConfiguration, "Video Device", file, m_wszVideoDevice);
  char rate[10] = {}, deviceRate[10] = {};
  GetPrivateProfileString(kConfiguration, "Video Frame Rate", "29.97", rate, sizeof rate, file);
  // The general rate is the fallback for the device's own: if neither is in the file, the text is
  // "29.97".
  GetPrivateProfileString(device, "Video Frame Rate", rate, deviceRate, sizeof deviceRate, file);
  // A decimal point whatever the locale; no number reads as 0.
  float value = 0.0f;
  const char* begin = deviceRate;
  while (*begin == ' ' || *begin == '\t') ++begin;
  // from_chars does not skip leading blanks, hence the loop before it. It stops at the first
  // character that is not part of the number, so "25 fps" reads as 25.
  if (std::from_chars(begin, deviceRate + std::strlen(deviceRate), value).ec != std::errc()) value = 0.0f;
  // InitVideo turns the rate into a frame time in units of 100 ns, so 25 becomes 400,000. A rate
  // of 0 leaves the device's own frame time in place.
  m_fFrameRate = value;
  // The device's section wins over the general one, and 0 is used when neither has the key.
  // InitVideo then leaves the decoder's standard alone.
  m_VidStd = ReadInt(device, "Video Standard", ReadInt(kConfiguration, "Video Standard", 0, file), file);
  m_nSmartTee = ReadInt(device, "SmartTee", 0, file);
}

CDShowRecorder::~CDShowRecorder() {
  RemoveGraphFromRot(m_dwRotRegistration);
  // Filters can be disconnected only while the graph is stopped, so this must come before the
  // teardown.
  if (m_pMediaControl) m_pMediaControl->Stop();
  Release(m_pMediaControl);
  // Needs the graph and the source filters, so it has to run before those pointers are released
  // below.
  TearDownDownstream(m_pFilterGraph, m_pVideoSrcFltr);
  TearDownDownstream(m_pFilterGraph, m_pAudioSrcFltr);
  if (m_pVideoWindow) {
    // Hidden first, because a window without an owner would otherwise show up on the desktop. The
    // owner must be cleared before the interface is released, or the video window could go on
    // sending messages to it.
    m_pVideoWindow->put_Visible(OAFALSE);
    m_pVideoWindow->put_Owner(0);
  }
  Release(m_pVideoWindow);
  Release(m_pBasicVideo);
  Release(m_pAspectRatio);
  Release(m_pMediaEvent);
  Release(m_pStreamCtlr);
  Release(m_pDroppedFrames);
  Release(m_pAudioSrcFltr);
  Release(m_pAudioCodecFltr);
  Release(m_pVideoSrcFltr);
  Release(m_pSmartTee);
  Release(m_pVideoCodecFltr);
  Release(m_pRenderer);
  Release(m_pCaptureBuilder);
  Release(m_pFilterGraph);
  // The router releases its crossbars as it is destroyed, so it has to go before COM is shut down.
  delete m_pCrossbar;
  m_pCrossbar = nullptr;
  // Comes after every interface has been released. It balances the constructor's call, so the
  // recorder must be destroyed on the thread that created it.
  if (m_bComInitialized) CoUninitialize();
}

// Returns the first matching device that can be bound, with a reference for the caller, or null.
IBaseFilter* CDShowRecorder::ChooseFilter(REFCLSID category, const WCHAR* part, bool nextOnFailedAdd) {
  IBaseFilter* chosen = nullptr;
  ForEachNamedDevice(category, part, [&](IMoniker* moniker, const std::u16string& name) {
    if (SUCCEEDED(moniker->BindToObject(nullptr, nullptr, __uuidof(IBaseFilter), reinterpret_cast<void**>(&chosen)))) {
      // With nextOnFailedAdd, a filter the graph refuses is dropped and nulled, so the search goes
      // on to the next match. Without it, the first filter that binds is kept even if it was not
      // added.
      if (FAILED(m_pFilterGraph->AddFilter(chosen, name.c_str())) && nextOnFailedAdd) Release(chosen);
    }
    return chosen != nullptr;
  });
  return chosen;
}

// Looks only at the name and does not bind the compressor, so a found one may still fail in
// InitVideo. An empty setting matches any compressor. COM must already be initialised on the
// calling thread, otherwise the answer is false.
BOOL HasConfiguredVideoCompressor(const char* settingsPath) {
  WCHAR codec[100] = {};
  ReadText(kConfiguration, "Video Codec", settingsPath ? settingsPath : "", codec);
  bool found = false;
  // The assignment both records the match and returns true, which ends the search at the first
  // one.
  ForEachNamedDevice(CLSID_VideoCompressorCategory, codec, [&](IMoniker*, const std::u16string&) { return found = true; });
  return found;
}

HRESULT CDShowRecorder::Init(const char* basePath) {
  // The stream controller's links and pools have four times the queue size of buffers: a negative size
  // means none, and one beyond kLargestQueueSize pools that no input could be given (kLargestPoolBytes).
  if (m_nQueueSize < 0 || m_nQueueSize > kLargestQueueSize)
    return Trace("the settings' queue size lies outside 0 to 1024", E_INVALIDARG), kDShowRecorderFailed;
  HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, __uuidof(IGraphBuilder),
                                reinterpret_cast<void**>(&m_pFilterGraph));
  // The comma operator traces the step and then yields kDShowRecorderFailed as the result; the
  // later checks do the same.
  if (FAILED(hr)) return Trace("no filter graph", hr), kDShowRecorderFailed;
  hr = CoCreateInstance(CLSID_CaptureGraphBuilder2, nullptr, CLSCTX_INPROC_SERVER, __uuidof(ICaptureGraphBuilder2),
                        reinterpret_cast<void**>(&m_pCaptureBuilder));
  if (FAILED(hr)) return Trace("no capture graph builder", hr), kDShowRecorderFailed;
  // The tee and the renderer are optional here: a failure leaves the pointer null, and it is
  // tested before the filter is used directly.
  CoCreateInstance(CLSID_SmartTee, nullptr, CLSCTX_INPROC_SERVER, __uuidof(IBaseFilter),
                   reinterpret_cast<void**>(&m_pSmartTee));
  CoCreateInstance(CLSID_VideoRenderer, nullptr, CLSCTX_INPROC_SERVER, __uuidof(IBaseFilter),
                   reinterpret_cast<void**>(&m_pRenderer));
  hr = m_pFilterGraph->QueryInterface(__uuidof(IMediaControl), reinterpret_cast<void**>(&m_pMediaControl));
  if (FAILED(hr)) return Trace("no media control", hr), kDShowRecorderFailed;
  hr = m_pFilterGraph->QueryInterface(__uuidof(IMediaEvent), reinterpret_cast<void**>(&m_pMediaEvent));
  if (FAILED(hr)) return Trace("no media event", hr), kDShowRecorderFailed;
  // Takes display changes out of the filter graph manager's own handling, so the event is left to
  // the application.
  m_pMediaEvent->CancelDefaultHandling(EC_DISPLAY_CHANGED);
  // The builder needs the graph before InitVideo and InitAudio call FindInterface and RenderStream
  // on it.
  hr = m_pCaptureBuilder->SetFiltergraph(m_pFilterGraph);
  if (FAILED(hr)) return Trace("the capture graph builder refused the graph", hr), kDShowRecorderFailed;
  if (m_pRenderer) m_pFilterGraph->AddFilter(m_pRenderer, u"VidRenderer");

  HRESULT made = S_OK;
  // Must exist before the branches are built, since both of them connect to it. A failure reported
  // through made is traced but does not stop Init.
  m_pStreamCtlr = new CDSStreamCtlr(basePath, m_nFileDuration, m_nQueueSize, &made, nullptr, this);
  if (FAILED(made)) Trace("the stream controller has no file graph", made);
  hr = m_pFilterGraph->AddFilter(m_pStreamCtlr, u"Stream Controller");
  if (FAILED(hr)) Trace("the stream controller could not be added", hr);

  // Sound is set up only once video has succeeded. InitAudio also registers the graph as its last
  // step, so a graph without working video never reaches the running object table.
  if (InitVideo() != S_OK) return kDShowRecorderFailed;
  return InitAudio();
}

HRESULT CDShowRecorder::InitVideo() {
  m_pVideoSrcFltr = ChooseFilter(CLSID_VideoInputDeviceCategory, m_wszVideoDevice, true);
  if (!m_pVideoSrcFltr) return Trace("no video capture device", E_FAIL), kDShowRecorderFailed;
  // Tests the configured text, not the name of the device found, and is case-sensitive. A match
  // overrides the "SmartTee" setting and forces the tee branch below.
  if (std::u16string_view(m_wszVideoDevice).substr(0, 6) == u"Osprey") m_nSmartTee = 1;
  m_pVideoCodecFltr = ChooseFilter(CLSID_VideoCompressorCategory, m_wszVideoCodec, true);
  if (!m_pVideoCodecFltr) return Trace("no video compressor", E_FAIL), kDShowRecorderFailed;

  IAMStreamConfig* captureConfig = nullptr;
  IAMStreamConfig* previewConfig = nullptr;
  m_pCaptureBuilder->FindInterface(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video, m_pVideoSrcFltr,
                                   __uuidof(IAMStreamConfig), reinterpret_cast<void**>(&captureConfig));
  // This flag has two later uses: it decides whether PAL is kept and whether the device's own
  // preview pin can be used in place of the tee.
  const bool preview = SUCCEEDED(m_pCaptureBuilder->FindInterface(&PIN_CATEGORY_PREVIEW, &MEDIATYPE_Video,
                                                                  m_pVideoSrcFltr, __uuidof(IAMStreamConfig),
                                                                  reinterpret_cast<void**>(&previewConfig)));

  // The crossbar sits upstream of the first analog-video-in pin.
  for (int i = 0; !m_pCrossbar; ++i) {
    IPin* pin = GetInPin(m_pVideoSrcFltr, i);
    if (!pin) break;
    if (PinHasCategory(pin, PIN_CATEGORY_ANALOGVIDEOIN)) {
      HRESULT routed = S_OK;
      // The router uses the pin only while it is being constructed and holds no reference, so the
      // pin can be released right after. A router without routes is kept and still ends the loop.
      m_pCrossbar = new CCrossbarRouting(pin, &routed);
      if (FAILED(routed)) Trace("the crossbar's routes could not be found", routed);
      LONG routes = 0;
      m_pCrossbar->CountRoutes(&routes);
    }
    pin->Release();
  }

  // The TV standard. A device whose decoder offers no standard at all (a camera) counts as one without a
  // decoder: its standard and frame rate stay as configured.
  IAMAnalogVideoDecoder* decoder = nullptr;
  if (m_pCaptureBuilder->FindInterface(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video, m_pVideoSrcFltr,
                                       __uuidof(IAMAnalogVideoDecoder), reinterpret_cast<void**>(&decoder)) == S_OK) {
    long available = 0;
    if (SUCCEEDED(decoder->get_AvailableTVFormats(&available)) && available != 0) {
      HRESULT set = S_OK;
      // Runs before the picture format is set, because it may change m_VidStd and m_fFrameRate,
      // which the height and the frame time are taken from.
      switch (m_VidStd) {
        case 1:
          set = decoder->put_TVFormat(AnalogVideo_NTSC_M);
          break;
        case 2:
          if (preview) {
            set = decoder->put_TVFormat(AnalogVideo_PAL_B);
          } else {
            // Without a preview interface the PAL setting is replaced by NTSC. Standard and rate
            // change along with it, so the format below gets the NTSC height and frame time.
            set = decoder->put_TVFormat(AnalogVideo_NTSC_M);
            m_VidStd = 1;
            m_fFrameRate = 29.97f;
          }
          break;
        case 3:
          set = decoder->put_TVFormat(AnalogVideo_SECAM_B);
          // Both SECAM settings continue as 2, which makes the format below use the PAL height.
          m_VidStd = 2;
          break;
        case 4:
          set = decoder->put_TVFormat(AnalogVideo_SECAM_G);
          m_VidStd = 2;
          break;
        default:
          break;
      }
      if (FAILED(set)) Trace("the TV standard was refused", set);
    }
    decoder->Release();
  }

  // The picture size and frame time.
  AM_MEDIA_TYPE* format = nullptr;
  if (captureConfig && SUCCEEDED(captureConfig->GetFormat(&format)) && format) {
    // The format block may be of another kind or too short, so type and size are checked before
    // the cast.
    if (format->formattype == FORMAT_VideoInfo && format->pbFormat && format->cbFormat >= sizeof(VIDEOINFOHEADER)) {
      auto* info = reinterpret_cast<VIDEOINFOHEADER*>(format->pbFormat);
      // A resolution outside the table keeps the size the device reported.
      if (m_VidFormat >= 0 && m_VidFormat < static_cast<int>(std::size(kPictureSizes))) {
        const auto& size = kPictureSizes[m_VidFormat];
        // Resolution 3 gives 720 x 240, or 720 x 288 when the standard is 2.
        const LONG height = m_VidStd == 2 ? size.palHeight : size.height;
        info->rcTarget = {0, 0, size.width, height};
        info->bmiHeader.biWidth = size.width;
        info->bmiHeader.biHeight = height;
      }
      // A rate so small that its frame time leaves the 64-bit range is no rate (the device's time stays).
      if (m_fFrameRate > 0 && 10'000'000 / m_fFrameRate < 9.0e18f)
        info->AvgTimePerFrame = static_cast<REFERENCE_TIME>(10'000'000 / m_fFrameRate);
      HRESULT set = captureConfig->SetFormat(format);
      if (FAILED(set)) Trace("the capture format was refused", set);
      // The preview gets the same changed format block, so both streams ask for one size and rate.
      if (previewConfig && FAILED(set = previewConfig->SetFormat(format))) Trace("the preview format was refused", set);
    }
    // GetFormat allocated the block for the caller, so it is freed here whether or not it was
    // used.
    DeleteMediaType(format);
  }
  Release(captureConfig);
  Release(previewConfig);

  if (m_pCrossbar) {
    // 0 selects the tuner and 2 S-Video; every other number, including the default 1, selects
    // composite.
    const LONG connector = m_nVideoInput == 0   ? PhysConn_Video_Tuner
                           : m_nVideoInput == 2 ? PhysConn_Video_SVideo
                                                : PhysConn_Video_Composite;
    const HRESULT selected = m_pCrossbar->SelectInputType(connector);
    // Only failures end the set-up. A router without routes answers S_FALSE and passes, while
    // routes that lack the wanted connector give E_FAIL and stop here.
    if (FAILED(selected)) return Trace("the video input could not be selected", selected), kDShowRecorderFailed;
  }

  // The video branch; a connection that fails shows when the graph runs.
  IBaseFilter* controller = m_pStreamCtlr;
  // A device with its own preview pin feeds both branches directly, unless the tee is asked for.
  // Otherwise the tee splits the one output into capture and preview.
  if (preview && m_nSmartTee == 0) {
    m_pCaptureBuilder->RenderStream(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video, m_pVideoSrcFltr, m_pVideoCodecFltr,
                                    controller);
    // Interleaved is tried first for devices that deliver sound and picture as one stream, such as
    // DV; plain video is the second attempt.
    if (FAILED(m_pCaptureBuilder->RenderStream(&PIN_CATEGORY_PREVIEW, &MEDIATYPE_Interleaved, m_pVideoSrcFltr, nullptr,
                                               m_pRenderer)))
      m_pCaptureBuilder->RenderStream(&PIN_CATEGORY_PREVIEW, &MEDIATYPE_Video, m_pVideoSrcFltr, nullptr, m_pRenderer);
  } else if (m_pSmartTee) {
    m_pFilterGraph->AddFilter(m_pSmartTee, u"Tee Filter");
    Connect(m_pFilterGraph, GetOutPin(m_pVideoSrcFltr, 0), GetInPin(m_pSmartTee, 0));
    // The tee's first output is its capture side and goes through the compressor to input 0 of the
    // controller. The second one serves the preview.
    Connect(m_pFilterGraph, GetOutPin(m_pSmartTee, 0), GetInPin(m_pVideoCodecFltr, 0));
    Connect(m_pFilterGraph, GetOutPin(m_pVideoCodecFltr, 0), GetInPin(controller, 0));
    IPin* second = GetOutPin(m_pSmartTee, 1);
    // Render adds whatever filters the preview needs and tries those already in the graph first,
    // so the renderer added in Init can be picked.
    const HRESULT rendered = second ? m_pFilterGraph->Render(second) : E_FAIL;
    if (FAILED(rendered)) Trace("the smart tee's preview could not be rendered", rendered);
    Release(second);
  }

  HRESULT hr = m_pCaptureBuilder->FindInterface(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video, m_pVideoSrcFltr,
                                                __uuidof(IAMDroppedFrames), reinterpret_cast<void**>(&m_pDroppedFrames));
  // The counters are optional: without them GetFrameCounts reports zeros.
  if (FAILED(hr)) Trace("no dropped-frame counters", hr);
  hr = m_pFilterGraph->QueryInterface(__uuidof(IVideoWindow), reinterpret_cast<void**>(&m_pVideoWindow));
  if (FAILED(hr)) return Trace("no video window", hr), kDShowRecorderFailed;
  hr = m_pFilterGraph->QueryInterface(__uuidof(IBasicVideo), reinterpret_cast<void**>(&m_pBasicVideo));
  if (FAILED(hr)) return Trace("no basic video", hr), kDShowRecorderFailed;
  // Only a renderer that offers this interface gets letterboxing; for others the pointer stays
  // null and the set-up goes on.
  if (m_pRenderer && SUCCEEDED(m_pRenderer->QueryInterface(__uuidof(IVMRAspectRatioControl),
                                                           reinterpret_cast<void**>(&m_pAspectRatio))))
    m_pAspectRatio->SetAspectRatioMode(VMR_ARMODE_LETTER_BOX);
  return S_OK;
}

HRESULT CDShowRecorder::InitAudio() {
  // Passing false accepts a sound device or compressor even if adding it to the graph fails,
  // unlike the video filters.
  m_pAudioSrcFltr = ChooseFilter(CLSID_AudioInputDeviceCategory, m_wszAudioDevice, false);
  if (!m_pAudioSrcFltr) return Trace("no audio capture device", E_FAIL), kDShowRecorderFailed;
  m_pAudioCodecFltr = ChooseFilter(CLSID_AudioCompressorCategory, m_wszAudioCodec, false);
  if (!m_pAudioCodecFltr) return Trace("no audio compressor", E_FAIL), kDShowRecorderFailed;

  // The PCM format of the settings.
  WAVEFORMATEX wave{};
  wave.wFormatTag = WAVE_FORMAT_PCM;
  wave.nChannels = static_cast<WORD>(m_nChannels);
  wave.nSamplesPerSec = static_cast<DWORD>(m_nSampleRate);
  // Bytes per sample frame: 2 channels of 16 bits give 4, and at the default 11000 samples per
  // second that makes 44000 bytes per second.
  wave.nBlockAlign = static_cast<WORD>(m_nChannels * m_nBitsPerSample / 8);
  wave.nAvgBytesPerSec = static_cast<DWORD>(wave.nBlockAlign) * wave.nSamplesPerSec;
  wave.wBitsPerSample = static_cast<WORD>(m_nBitsPerSample);
  wave.cbSize = 0;
  CMediaType pcm(&MEDIATYPE_Audio);
  pcm.SetSubtype(&MEDIASUBTYPE_PCM);
  pcm.SetSampleSize(wave.nBlockAlign);
  pcm.SetTemporalCompression(FALSE);
  pcm.SetFormatType(&FORMAT_WaveFormatEx);
  // The 16 bytes run up to and including wBitsPerSample and leave out cbSize, which plain PCM does
  // not need.
  pcm.SetFormat(reinterpret_cast<const BYTE*>(&wave), 16);
  IAMStreamConfig* config = nullptr;
  if (SUCCEEDED(m_pCaptureBuilder->FindInterface(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Audio, m_pAudioSrcFltr,
                                                 __uuidof(IAMStreamConfig), reinterpret_cast<void**>(&config)))) {
    const HRESULT set = config->SetFormat(&pcm);
    // A refused format is only traced, and the device goes on with the one it has.
    if (FAILED(set)) Trace("the sound format was refused", set);
    config->Release();
  }

  HRESULT found = E_FAIL;
  // The pin's name must equal the configured text exactly. When none does, the device's input
  // selection and level are left as they are.
  if (IPin* line = FindPinByName(m_wszAudioInput, PINDIR_INPUT, m_pAudioSrcFltr, &found)) {
    IAMAudioInputMixer* mixer = nullptr;
    if (SUCCEEDED(line->QueryInterface(__uuidof(IAMAudioInputMixer), reinterpret_cast<void**>(&mixer)))) {
      mixer->put_Enable(TRUE);
      const HRESULT set = mixer->put_MixLevel(m_dInputLevel);
      if (FAILED(set)) Trace("the input level was refused", set);
      mixer->Release();
    }
    line->Release();
  }

  Connect(m_pFilterGraph, GetOutPin(m_pAudioSrcFltr, 0), GetInPin(m_pAudioCodecFltr, 0));
  // Sound goes to the controller's second input. The results of both connections are not looked
  // at, so InitAudio succeeds even if one fails.
  Connect(m_pFilterGraph, GetOutPin(m_pAudioCodecFltr, 0), GetInPin(m_pStreamCtlr, 1));
  // Registration only makes the graph visible to other tools, so its failure does not affect
  // recording. The value stored here is what the destructor revokes.
  const HRESULT registered = AddGraphToRot(m_pFilterGraph, &m_dwRotRegistration);
  if (FAILED(registered)) Trace("the graph is not in the running object table", registered);
  return S_OK;
}

HRESULT CDShowRecorder::RunGraph(HWND owner) {
  // The media control is null until Init has got that far, so this refuses to run a recorder that
  // was never set up.
  if (!m_pMediaControl) return kDShowRecorderFailed;
  if (m_pVideoWindow) {
    if (owner) {
      if (FAILED(m_pVideoWindow->put_Owner(reinterpret_cast<OAHWND>(owner)))) return kDShowRecorderFailed;
      // The window becomes a child of the owner and fills its client area, less one border width
      // at the right and bottom: 640 x 480 with a border of 1 gives 639 x 479.
      m_pVideoWindow->put_WindowStyle(WS_CHILD);
      RECT client{};
      ::GetClientRect(owner, &client);
      const int border = GetSystemMetrics(SM_CYBORDER);
      m_pVideoWindow->SetWindowPosition(0, 0, client.right - border, client.bottom - border);
      m_pVideoWindow->put_AutoShow(OATRUE);
      m_pVideoWindow->put_Visible(OATRUE);
    } else {
      // Without an owner the video stays a top-level window of its own, kept above the others and
      // given a caption.
      m_pVideoWindow->put_WindowStyleEx(WS_EX_TOPMOST);
      BSTR caption = SysAllocString(platform::Cp1252ToUtf16(kMonitorCaption).c_str());
      m_pVideoWindow->put_Caption(caption);
      // The caption was an input argument, so the string still belongs to this method.
      SysFreeString(caption);
    }
  }
  // A graph that does not run records nothing: its failure is the answer.
  const HRESULT hr = m_pMediaControl->Run();
  if (FAILED(hr)) return hr;
  OAFilterState state = State_Stopped;
  // Run may return before the filters have finished changing state. Each GetState call waits up to
  // 500 ms, and the loop repeats it while the change is still under way, so the caller is blocked
  // until then.
  while (m_pMediaControl->GetState(500, &state) == VFW_S_STATE_INTERMEDIATE) {
  }
  return S_OK;
}

// Leaves the filters connected; only the destructor takes the graph apart.
HRESULT CDShowRecorder::StopGraph() { return m_pMediaControl ? m_pMediaControl->Stop() : E_POINTER; }

int CDShowRecorder::GetTotalFrames() {
  int kept = 0, lost = 0;
  GetFrameCounts(&kept, &lost);
  return kept + lost;
}

void CDShowRecorder::GetFrameCounts(int* notDropped, int* dropped) {
  long kept = 0, lost = 0;
  if (m_pDroppedFrames) {
    // Each counter falls back to 0 on its own, so one failing query does not spoil the other.
    // Either output pointer may be null, and without the interface both counts are 0.
    if (FAILED(m_pDroppedFrames->GetNumNotDropped(&kept))) kept = 0;
    if (FAILED(m_pDroppedFrames->GetNumDropped(&lost))) lost = 0;
  }
  if (notDropped) *notDropped = static_cast<int>(kept);
  if (dropped) *dropped = static_cast<int>(lost);
}

// The callback is stored in the stream controller, which exists only once Init has created it. Set
// earlier, it is dropped without notice, so call this after Init; the same holds for
// SetSampleCallback.
void CDShowRecorder::SetFileCallback(DSFileCallback callback) {
  if (m_pStreamCtlr) m_pStreamCtlr->m_pfnFileCallback = callback;
}

void CDShowRecorder::SetSampleCallback(DSSampleCallback callback) {
  if (m_pStreamCtlr) m_pStreamCtlr->m_pfnSampleCallback = callback;
}
