// The classes this library serves through COM-lite, the choice of the playback backend, and the running
// object table that is not offered.
#include "platform/media/internal/capturedevices.h"

namespace platform::media {
namespace {

class ClassFactory : public UnknownImpl<IClassFactory> {
 public:
  explicit ClassFactory(const CLSID& clsid) : m_clsid(clsid) {}
  STDMETHOD(CreateInstance)(IUnknown* outer, REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    if (m_clsid == CLSID_FilterGraph) return CreateFilterGraph(riid, object);
    if (m_clsid == CLSID_CaptureGraphBuilder2) return CreateCaptureGraphBuilder(riid, object);
    if (m_clsid == CLSID_SystemDeviceEnum) return CreateDeviceEnumerator(riid, object);
    MediaFilter* filter = nullptr;
    HRESULT hr = CreateStandardFilter(m_clsid, &filter);
    if (FAILED(hr)) return hr;
    hr = filter->QueryInterface(riid, object);
    filter->Release();
    return hr;
  }
  STDMETHOD(LockServer)(BOOL) override { return S_OK; }

 private:
  CLSID m_clsid;
};

HRESULT GetClassObject(REFCLSID clsid, REFIID riid, LPVOID* object) {
  auto* factory = new ClassFactory(clsid);
  HRESULT hr = factory->QueryInterface(riid, object);
  factory->Release();
  return hr;
}

// The graph and the filters a player creates by class id; the file reader and the wave parser are made
// by the graph itself.
[[maybe_unused]] const bool kRegistered = [] {
  for (const CLSID& clsid :
       {CLSID_FilterGraph, CLSID_MPEG1Splitter, CLSID_MPEG2Splitter, CLSID_MPEG2StreamSplitter, CLSID_CMpegVideoCodec,
        CLSID_MPEG2VideoDecoder, CLSID_MPEGAudioDecoder, CLSID_MPEG2AudioNull, CLSID_AviSplitter,
        CLSID_MPEG4VideoDecoder, CLSID_DSoundRender, CLSID_VideoRenderer, CLSID_AviDest, CLSID_FileWriter,
        CLSID_CaptureGraphBuilder2, CLSID_SystemDeviceEnum, CLSID_SmartTee, CLSID_Mpeg4VideoEncoder,
        CLSID_MpegLayer2Encoder, CLSID_MpegLayer3Encoder})
    platform::RegisterBuiltinClass(clsid, &GetClassObject);
  return true;
}();

std::mutex& BackendMutex() {
  static std::mutex mutex;
  return mutex;
}
std::unique_ptr<PlaybackBackend>& ScriptedBackend() {
  static std::unique_ptr<PlaybackBackend> backend;
  return backend;
}

}  // namespace

PlaybackBackend& Backend() {
  std::lock_guard<std::mutex> lock(BackendMutex());
  if (ScriptedBackend()) return *ScriptedBackend();
  return GStreamerBackend();
}

// A backend once handed out stays alive: graphs made under a script keep using it after the test switched
// back, so the replaced ones are kept rather than destroyed.
void UseScriptedBackend(MediaScript* script) {
  std::lock_guard<std::mutex> lock(BackendMutex());
  static std::vector<std::unique_ptr<PlaybackBackend>> retired;
  if (ScriptedBackend()) retired.push_back(std::move(ScriptedBackend()));
  if (script) ScriptedBackend() = MakeScriptedBackend(script);
}

}  // namespace platform::media

HRESULT GetRunningObjectTable(DWORD, IRunningObjectTable** table) {
  if (table) *table = nullptr;
  return E_NOTIMPL;
}
