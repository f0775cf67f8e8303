// The capture graph builder: the AVI output file of a graph, and the search for pins and interfaces.
#include <algorithm>

#include "platform/media/internal/capturedevices.h"

namespace platform::media {
namespace {

// The pins of the filter, held, in the filter's order.
std::vector<CComPtr<IPin>> PinsOf(IBaseFilter* filter) {
  // A null filter, or one that fails to enumerate, gives an empty list, so callers can loop
  // without a check. The list is complete before a caller acts on a pin, so connecting pins later
  // cannot disturb the enumeration.
  std::vector<CComPtr<IPin>> pins;
  CComPtr<IEnumPins> list;
  if (!filter || FAILED(filter->EnumPins(&list))) return pins;
  IPin* pin = nullptr;
  while (list->Next(1, &pin, nullptr) == S_OK) {
    CComPtr<IPin> held;
    // Next hands over a counted reference. Attach takes it as it is, and push_back then adds the
    // list's own.
    held.Attach(pin);
    pins.push_back(held);
  }
  return pins;
}

// ConnectedTo fails on a free pin, and that is the whole test. The peer it returns on success is
// released at the end of the function.
bool IsConnected(IPin* pin) {
  CComPtr<IPin> peer;
  return SUCCEEDED(pin->ConnectedTo(&peer));
}

// Goes through the types the pin enumerates until one has the major type. Next allocates each of
// them, so each is freed after its comparison. A pin that cannot enumerate counts as not offering
// the type.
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

// The pin's category (PIN_CATEGORY_*), GUID_NULL when it has none.
GUID CategoryOf(IPin* pin) {
  // A MediaPin answers directly; another pin is asked through its property set.
  if (MediaPin* own = AsMediaPinOf(pin)) return own->Category();
  GUID category{};
  CComPtr<IKsPropertySet> properties;
  DWORD returned = 0;
  // The pin may lack the property set, refuse the property or return another size; in each case
  // the buffer must not be taken for a category.
  if (SUCCEEDED(pin->QueryInterface(__uuidof(IKsPropertySet), reinterpret_cast<void**>(&properties))) &&
      SUCCEEDED(properties->Get(AMPROPSETID_Pin, AMPROPERTY_PIN_CATEGORY, nullptr, 0, &category, sizeof category,
                                &returned)) &&
      returned == sizeof category)
    return category;
  return GUID{};
}

// The first output pin of the filter in the category (any, when null) that offers the major type (any,
// when null); with `unconnected`, among the free ones only.
CComPtr<IPin> OutputOf(IBaseFilter* filter, const GUID* category, const GUID* type, bool unconnected) {
  for (const CComPtr<IPin>& pin : PinsOf(filter)) {
    PIN_DIRECTION direction;
    pin->QueryDirection(&direction);
    if (direction != PINDIR_OUTPUT || (unconnected && IsConnected(pin))) continue;
    if (category && CategoryOf(pin) != *category) continue;
    if (type && !Offers(pin, *type)) continue;
    return pin;
  }
  return nullptr;
}

// The interface on the filter or on a filter upstream of it (through its connected input pins).
HRESULT FindUpstream(IBaseFilter* filter, REFIID riid, void** object, std::vector<IBaseFilter*>& seen) {
  // The search is depth first, and `seen` holds the filters it has visited, so a filter reached
  // along two paths is asked once and a loop ends. The error only sends the caller on to its next
  // input pin.
  if (std::find(seen.begin(), seen.end(), filter) != seen.end()) return E_NOINTERFACE;
  seen.push_back(filter);
  if (SUCCEEDED(filter->QueryInterface(riid, object))) return S_OK;
  for (const CComPtr<IPin>& pin : PinsOf(filter)) {
    PIN_DIRECTION direction;
    CComPtr<IPin> peer;
    if (FAILED(pin->QueryDirection(&direction)) || direction != PINDIR_INPUT || FAILED(pin->ConnectedTo(&peer)))
      continue;
    PIN_INFO info{};
    if (FAILED(peer->QueryPinInfo(&info)) || !info.pFilter) continue;
    CComPtr<IBaseFilter> upstream;
    // QueryPinInfo returns pFilter with a reference, which Attach takes over so that it is dropped
    // after the recursive call.
    upstream.Attach(info.pFilter);
    if (SUCCEEDED(FindUpstream(upstream, riid, object, seen))) return S_OK;
  }
  return E_NOINTERFACE;
}

// Holds at most one graph, passed to SetFiltergraph or created by SetOutputFileName. RenderStream
// fails without it, while FindPin and FindInterface work from the filter they are given and need
// no graph here.
class CaptureGraphBuilder final : public UnknownImpl<ICaptureGraphBuilder2> {
 public:
  STDMETHOD(SetFiltergraph)(IGraphBuilder* graph) override {
    if (!graph) return E_POINTER;
    // The graph can be set once. A second call is refused, and so is one made after
    // SetOutputFileName has created a graph.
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
    // Both results are cleared before the first check, so each error return leaves them null.
    if (multiplexer) *multiplexer = nullptr;
    if (sink) *sink = nullptr;
    if (!type || !file) return E_POINTER;
    if (*type != MEDIASUBTYPE_Avi) return E_INVALIDARG;
    // A file may be named before a graph is set. The graph made here is then the builder's, and
    // GetFiltergraph returns it.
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
    // The multiplexer is in the graph from here on, so a failure no longer returns at once but
    // falls through to the removal of both filters below.
    hr = m_graph->AddFilter(writer, file);
    CComPtr<IPin> muxOut, writerIn;
    if (SUCCEEDED(hr)) hr = FindPin(mux, PINDIR_OUTPUT, nullptr, nullptr, FALSE, 0, &muxOut);
    if (SUCCEEDED(hr)) hr = FindPin(writer, PINDIR_INPUT, nullptr, nullptr, FALSE, 0, &writerIn);
    // ConnectDirect joins the two pins with nothing between them, whereas the Connect used in
    // RenderStream may insert further filters.
    if (SUCCEEDED(hr)) hr = m_graph->ConnectDirect(muxOut, writerIn, nullptr);
    if (FAILED(hr)) {
      m_graph->RemoveFilter(writer);
      m_graph->RemoveFilter(mux);
      return hr;
    }
    // Detach passes the local reference to the caller. A result that was not asked for is released
    // here, and the graph still holds its filter.
    if (multiplexer) *multiplexer = mux.Detach();
    if (sink) *sink = fileSink.Detach();
    return S_OK;
  }

  // A video capture device's crossbar is put in front of it first, so that it is found upstream. With a
  // category, the interface is looked for on the output pin of that category (and type), then on the
  // filter and upstream of it; without one on the filter, its pins, and upstream.
  STDMETHOD(FindInterface)(const GUID* category, const GUID* type, IBaseFilter* filter, REFIID riid,
                           void** object) override {
    if (!filter || !object) return E_POINTER;
    *object = nullptr;
    // The result is ignored on purpose of the search: when no crossbar can be placed, for example
    // outside a graph, the lookup goes on without one.
    if (MediaFilter* own = AsMediaFilter(filter); own && own->Role() == FilterRole::VideoCapture) PlaceCrossbar(own);
    std::vector<IBaseFilter*> seen;
    if (category) {
      CComPtr<IPin> pin = OutputOf(filter, category, type, false);
      // The category must match a pin: without one the call fails even if the filter itself has
      // the interface. Connected pins match too, so the lookup still works once the graph is
      // built.
      if (!pin) return E_FAIL;
      if (SUCCEEDED(pin->QueryInterface(riid, object))) return S_OK;
      return FindUpstream(filter, riid, object, seen);
    }
    if (SUCCEEDED(filter->QueryInterface(riid, object))) return S_OK;
    for (const CComPtr<IPin>& pin : PinsOf(filter))
      if (SUCCEEDED(pin->QueryInterface(riid, object))) return S_OK;
    return FindUpstream(filter, riid, object, seen);
  }

  STDMETHOD(RenderStream)(const GUID* category, const GUID* type, IUnknown* source, IBaseFilter* intermediate,
                          IBaseFilter* sink) override {
    if (!source) return E_POINTER;
    if (!m_graph) return E_UNEXPECTED;
    CComPtr<IPin> output;
    // The source may be a pin or a filter. A pin is used as given, and the category and type play
    // no part; on a filter they choose among its free outputs.
    if (FAILED(source->QueryInterface(__uuidof(IPin), reinterpret_cast<void**>(&output)))) {
      CComPtr<IBaseFilter> filter;
      if (FAILED(source->QueryInterface(__uuidof(IBaseFilter), reinterpret_cast<void**>(&filter)))) return E_NOINTERFACE;
      CComPtr<IPin> found = OutputOf(filter, category, type, true);
      output = found;
    }
    if (!output) return VFW_E_NOT_FOUND;
    if (intermediate) {
      CComPtr<IPin> in, out;
      HRESULT hr = FindPin(intermediate, PINDIR_INPUT, nullptr, nullptr, TRUE, 0, &in);
      if (SUCCEEDED(hr)) hr = m_graph->Connect(output, in);
      if (FAILED(hr)) return hr;
      // The output is looked up after the input is connected, since a filter may have a usable
      // output only then. It replaces the source pin for the steps below.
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
    // Counts `num` down over the matching pins. With num 1, unconnected set and outputs A
    // (connected), B and C, A is skipped, B lowers num to 0 and C is returned. Too large a num
    // ends in E_FAIL.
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
  // The new object starts with one reference. QueryInterface adds the caller's and Release drops
  // the first, so a failed query destroys the builder.
  auto* builder = new CaptureGraphBuilder;
  HRESULT hr = builder->QueryInterface(riid, object);
  builder->Release();
  return hr;
}

}  // namespace platform::media
