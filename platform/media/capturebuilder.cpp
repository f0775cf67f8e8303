// The capture graph builder: the AVI output file of a graph, and the search for pins and interfaces.
#include "platform/media/internal/graphmodel.h"

namespace platform::media {
namespace {

// The pins of the filter, held, in the filter's order.
std::vector<CComPtr<IPin>> PinsOf(IBaseFilter* filter) {
  std::vector<CComPtr<IPin>> pins;
  CComPtr<IEnumPins> list;
  if (!filter || FAILED(filter->EnumPins(&list))) return pins;
  IPin* pin = nullptr;
  while (list->Next(1, &pin, nullptr) == S_OK) {
    CComPtr<IPin> held;
    held.Attach(pin);
    pins.push_back(held);
  }
  return pins;
}

bool IsConnected(IPin* pin) {
  CComPtr<IPin> peer;
  return SUCCEEDED(pin->ConnectedTo(&peer));
}

bool Offers(IPin* pin, const GUID& major) {
  CComPtr<IEnumMediaTypes> types;
  if (FAILED(pin->EnumMediaTypes(&types))) return false;
  AM_MEDIA_TYPE* type = nullptr;
  bool found = false;
  while (!found && types->Next(1, &type, nullptr) == S_OK) {
    found = type->majortype == major;
    DeleteMediaType(type);
  }
  return found;
}

class CaptureGraphBuilder final : public UnknownImpl<ICaptureGraphBuilder2> {
 public:
  STDMETHOD(SetFiltergraph)(IGraphBuilder* graph) override {
    if (!graph) return E_POINTER;
    if (m_graph) return E_UNEXPECTED;
    m_graph = graph;
    return S_OK;
  }

  STDMETHOD(GetFiltergraph)(IGraphBuilder** graph) override {
    if (!graph) return E_POINTER;
    *graph = m_graph;
    if (!m_graph) return E_UNEXPECTED;
    m_graph->AddRef();
    return S_OK;
  }

  STDMETHOD(SetOutputFileName)(const GUID* type, LPCWSTR file, IBaseFilter** multiplexer, IFileSinkFilter** sink) override {
    if (multiplexer) *multiplexer = nullptr;
    if (sink) *sink = nullptr;
    if (!type || !file) return E_POINTER;
    if (*type != MEDIASUBTYPE_Avi) return E_INVALIDARG;
    if (!m_graph) {
      HRESULT hr = m_graph.CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER);
      if (FAILED(hr)) return hr;
    }
    CComPtr<IBaseFilter> mux, writer;
    HRESULT hr = mux.CoCreateInstance(CLSID_AviDest, nullptr, CLSCTX_INPROC_SERVER);
    if (SUCCEEDED(hr)) hr = writer.CoCreateInstance(CLSID_FileWriter, nullptr, CLSCTX_INPROC_SERVER);
    if (FAILED(hr)) return hr;
    CComPtr<IFileSinkFilter> fileSink;
    hr = writer->QueryInterface(__uuidof(IFileSinkFilter), reinterpret_cast<void**>(&fileSink));
    if (SUCCEEDED(hr)) hr = fileSink->SetFileName(file, nullptr);
    if (SUCCEEDED(hr)) hr = m_graph->AddFilter(mux, u"AVI Mux");
    if (FAILED(hr)) return hr;
    hr = m_graph->AddFilter(writer, file);
    CComPtr<IPin> muxOut, writerIn;
    if (SUCCEEDED(hr)) hr = FindPin(mux, PINDIR_OUTPUT, nullptr, nullptr, FALSE, 0, &muxOut);
    if (SUCCEEDED(hr)) hr = FindPin(writer, PINDIR_INPUT, nullptr, nullptr, FALSE, 0, &writerIn);
    if (SUCCEEDED(hr)) hr = m_graph->ConnectDirect(muxOut, writerIn, nullptr);
    if (FAILED(hr)) {
      m_graph->RemoveFilter(writer);
      m_graph->RemoveFilter(mux);
      return hr;
    }
    if (multiplexer) *multiplexer = mux.Detach();
    if (sink) *sink = fileSink.Detach();
    return S_OK;
  }

  STDMETHOD(FindInterface)(const GUID*, const GUID*, IBaseFilter* filter, REFIID riid, void** object) override {
    if (!filter || !object) return E_POINTER;
    *object = nullptr;
    if (SUCCEEDED(filter->QueryInterface(riid, object))) return S_OK;
    for (const CComPtr<IPin>& pin : PinsOf(filter))
      if (SUCCEEDED(pin->QueryInterface(riid, object))) return S_OK;
    return E_NOINTERFACE;
  }

  STDMETHOD(RenderStream)(const GUID*, const GUID* type, IUnknown* source, IBaseFilter* intermediate,
                          IBaseFilter* sink) override {
    if (!source) return E_POINTER;
    if (!m_graph) return E_UNEXPECTED;
    CComPtr<IPin> output;
    if (FAILED(source->QueryInterface(__uuidof(IPin), reinterpret_cast<void**>(&output)))) {
      CComPtr<IBaseFilter> filter;
      if (FAILED(source->QueryInterface(__uuidof(IBaseFilter), reinterpret_cast<void**>(&filter)))) return E_NOINTERFACE;
      for (const CComPtr<IPin>& pin : PinsOf(filter)) {
        PIN_DIRECTION direction;
        pin->QueryDirection(&direction);
        if (direction == PINDIR_OUTPUT && !IsConnected(pin) && (!type || Offers(pin, *type))) {
          output = pin;
          break;
        }
      }
    }
    if (!output) return VFW_E_NOT_FOUND;
    if (intermediate) {
      CComPtr<IPin> in, out;
      HRESULT hr = FindPin(intermediate, PINDIR_INPUT, nullptr, nullptr, TRUE, 0, &in);
      if (SUCCEEDED(hr)) hr = m_graph->Connect(output, in);
      if (FAILED(hr)) return hr;
      if (FAILED(FindPin(intermediate, PINDIR_OUTPUT, nullptr, nullptr, TRUE, 0, &out))) return VFW_E_NOT_FOUND;
      output = out;
    }
    if (!sink) return m_graph->Render(output);
    CComPtr<IPin> in;
    HRESULT hr = FindPin(sink, PINDIR_INPUT, nullptr, nullptr, TRUE, 0, &in);
    return SUCCEEDED(hr) ? m_graph->Connect(output, in) : hr;
  }

  STDMETHOD(FindPin)(IUnknown* source, PIN_DIRECTION direction, const GUID*, const GUID*, BOOL unconnected, int num,
                     IPin** pin) override {
    if (!source || !pin) return E_POINTER;
    *pin = nullptr;
    CComPtr<IBaseFilter> filter;
    if (FAILED(source->QueryInterface(__uuidof(IBaseFilter), reinterpret_cast<void**>(&filter)))) return E_NOINTERFACE;
    for (const CComPtr<IPin>& candidate : PinsOf(filter)) {
      PIN_DIRECTION d;
      if (FAILED(candidate->QueryDirection(&d)) || d != direction) continue;
      if (unconnected && IsConnected(candidate)) continue;
      if (num-- == 0) {
        *pin = candidate;
        (*pin)->AddRef();
        return S_OK;
      }
    }
    return E_FAIL;
  }

 private:
  CComPtr<IGraphBuilder> m_graph;
};

}  // namespace

HRESULT CreateCaptureGraphBuilder(REFIID riid, void** object) {
  auto* builder = new CaptureGraphBuilder;
  HRESULT hr = builder->QueryInterface(riid, object);
  builder->Release();
  return hr;
}

}  // namespace platform::media
