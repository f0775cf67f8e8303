/*
 * Walks upstream from a capture filter's pin through linked crossbar filters and records one route
 * for each usable video input that leads into no further crossbar. BuildRoutingList recurses into
 * each crossbar it meets, keeping a chain of records on the stack, and SaveRouting copies that
 * chain into m_routingList where it ends. The Select methods look up a stored route and hand it to
 * Switch, which sets the crossbars along it. Only construction fills the list, so a route's index
 * stays the same for the router's lifetime.
 */
#include "videolink/record/crossbar.h"

#include <cstring>
#include <new>

namespace {

// The pin at the position in the filter's enumeration (a reference), or null.
IPin* PinAt(IBaseFilter* filter, LONG position) {
  IEnumPins* pins = nullptr;
  if (position < 0 || FAILED(filter->EnumPins(&pins)) || !pins) return nullptr;
  IPin* pin = nullptr;
  // Skip does not answer S_OK when too few pins remain, so a position past the end yields null.
  // The caller must release a pin it gets.
  if (pins->Skip(static_cast<ULONG>(position)) != S_OK || pins->Next(1, &pin, nullptr) != S_OK) pin = nullptr;
  pins->Release();
  return pin;
}

// The position of the pin in the filter's enumeration, or -1.
LONG PositionOf(IBaseFilter* filter, IPin* wanted) {
  IEnumPins* pins = nullptr;
  if (FAILED(filter->EnumPins(&pins)) || !pins) return -1;
  LONG position = -1;
  IPin* pin = nullptr;
  for (LONG i = 0; position < 0 && pins->Next(1, &pin, nullptr) == S_OK; ++i) {
    if (pin == wanted) position = i;
    pin->Release();
  }
  pins->Release();
  return position;
}

}  // namespace

CCrossbarRouting::CCrossbarRouting(IPin* startingPin, HRESULT* result) : m_startingPin(startingPin) {
  // A failed allocation leaves the list null, which the destructor and the public methods that
  // read the list test for.
  m_routingList.reset(new (std::nothrow) std::vector<Route>);
  HRESULT hr = m_routingList ? BuildRoutingList(m_startingPin, &m_working, 0) : E_OUTOFMEMORY;
  if (result) *result = hr;
}

CCrossbarRouting::~CCrossbarRouting() {
  if (!m_routingList) return;
  // SaveRouting took one reference per stored hop, so a crossbar shared by several routes is
  // released once for each of them.
  for (Route& route : *m_routingList)
    for (CrossbarHop& hop : route)
      if (hop.pXbar) hop.pXbar->Release();
}

HRESULT CCrossbarRouting::BuildRoutingList(IPin* pin, CrossbarHop* record, LONG depth) {
  if (!pin || !record) return E_POINTER;
  // S_FALSE tells the calling level that its input ends the chain and the route is to be saved.
  // Depth 0 has no calling level, so there the same case is a failure.
  const HRESULT notCrossbar = depth > 0 ? S_FALSE : E_FAIL;  // a physical connector, or nothing upstream
  IPin* connected = nullptr;
  if (FAILED(pin->ConnectedTo(&connected)) || !connected) return notCrossbar;
  PIN_INFO info{};
  HRESULT hr = connected->QueryPinInfo(&info);
  IBaseFilter* filter = SUCCEEDED(hr) ? info.pFilter : nullptr;
  IAMCrossbar* crossbar = nullptr;
  if (!filter || FAILED(filter->QueryInterface(__uuidof(IAMCrossbar), reinterpret_cast<void**>(&crossbar)))) {
    if (filter) filter->Release();
    connected->Release();
    return notCrossbar;
  }
  long outputs = 0, inputs = 0;
  crossbar->get_PinCounts(&outputs, &inputs);
  // Relies on the filter listing its input pins before its outputs: with 5 inputs, the pin at
  // position 6 is output 1.
  const LONG output = PositionOf(filter, connected) - static_cast<LONG>(inputs);
  long outputRelated = -1, outputType = 0;
  crossbar->get_CrossbarPinInfo(FALSE, output, &outputRelated, &outputType);
  for (long input = 0; input < inputs; ++input) {
    long related = -1, type = 0;
    if (FAILED(crossbar->get_CrossbarPinInfo(TRUE, input, &related, &type))) continue;
    // Audio connectors never start a route.
    if (type >= PhysConn_Audio_Tuner || crossbar->CanRoute(output, input) != S_OK) continue;
    // The one record is refilled for each input, so a route must be copied out before the loop
    // moves on. Its crossbar pointer carries no reference of its own.
    record->VideoInputIndex = static_cast<LONG>(input);
    record->VideoOutputIndex = output;
    record->AudioInputIndex = static_cast<LONG>(related);
    record->AudioOutputIndex = static_cast<LONG>(outputRelated);
    record->pXbar = crossbar;
    record->InputPhysicalType = static_cast<LONG>(type);
    record->OutputPhysicalType = static_cast<LONG>(outputType);
    record->Depth = depth;
    CrossbarHop fresh{};
    fresh.right = record;
    IPin* inputPin = PinAt(filter, static_cast<LONG>(input));
    if (inputPin) {
      // S_OK means that another crossbar was found upstream and has dealt with its own routes, so
      // nothing is saved at this level.
      if (BuildRoutingList(inputPin, &fresh, depth + 1) == S_FALSE) {
        record->left = nullptr;
        SaveRouting(record);
      }
      inputPin->Release();
    }
  }
  // A saved route holds its own reference by now, so the crossbar outlives this release wherever a
  // route uses it.
  crossbar->Release();
  filter->Release();
  connected->Release();
  return S_OK;
}

// Copies the records from this one (at the connector) along the right neighbours to depth 0.
void CCrossbarRouting::SaveRouting(const CrossbarHop* record) {
  Route route;
  // A chain that starts at depth 1 gives two hops: sizes 0 and 1 pass the test and size 2 ends it.
  // The records lie in the stack frames of the recursion, so only copies may be kept.
  for (const CrossbarHop* hop = record; hop && static_cast<LONG>(route.size()) <= record->Depth; hop = hop->right)
    route.push_back(*hop);
  for (CrossbarHop& hop : route)
    if (hop.pXbar) hop.pXbar->AddRef();
  m_routingList->push_back(std::move(route));
  // The neighbours point into the stored copy.
  Route& stored = m_routingList->back();
  // The addresses survive growth of the list, because moving a Route keeps its element buffer.
  // Adding hops to a stored route could invalidate them.
  for (size_t i = 0; i < stored.size(); ++i) {
    stored[i].left = i > 0 ? &stored[i - 1] : nullptr;
    stored[i].right = i + 1 < stored.size() ? &stored[i + 1] : nullptr;
  }
}

HRESULT CCrossbarRouting::CountRoutes(LONG* count) {
  if (!count || !m_routingList) return E_POINTER;
  *count = static_cast<LONG>(m_routingList->size());
  return S_OK;
}

HRESULT CCrossbarRouting::GetRouteConnector(LONG index, LONG* type) {
  if (!type || !m_routingList) return E_POINTER;
  // A stored route has at least one hop, so front() exists; it is the hop at the physical
  // connector.
  if (index < 0 || index >= static_cast<LONG>(m_routingList->size())) return E_FAIL;
  *type = (*m_routingList)[static_cast<size_t>(index)].front().InputPhysicalType;
  return S_OK;
}

HRESULT CCrossbarRouting::Switch(const Route& route) {
  HRESULT hr = S_OK;
  for (const CrossbarHop& hop : route) {
    hr = hop.pXbar->Route(hop.VideoOutputIndex, hop.VideoInputIndex);
    // Audio follows the video only where both video pins have a related pin.
    if (hop.AudioOutputIndex != -1 && hop.AudioInputIndex != -1)
      hr = hop.pXbar->Route(hop.AudioOutputIndex, hop.AudioInputIndex);
  }
  return hr;
}

HRESULT CCrossbarRouting::SelectInputType(LONG type) {
  if (!m_routingList) return E_POINTER;
  if (m_routingList->empty()) return S_FALSE;
  for (size_t i = 0; i < m_routingList->size(); ++i) {
    if ((*m_routingList)[i].front().InputPhysicalType != type) continue;
    HRESULT hr = Switch((*m_routingList)[i]);
    m_currentIndex = static_cast<LONG>(i);
    return hr;
  }
  return E_FAIL;
}

HRESULT CCrossbarRouting::SelectRoute(LONG index) {
  if (!m_routingList) return E_POINTER;
  if (index < 0 || index >= static_cast<LONG>(m_routingList->size())) return E_FAIL;
  HRESULT hr = Switch((*m_routingList)[static_cast<size_t>(index)]);
  m_currentIndex = index;
  return hr;
}

HRESULT CCrossbarRouting::GetSelectedRoute(LONG* index) {
  if (!index) return E_POINTER;
  *index = m_currentIndex;
  return S_OK;
}

const char* CCrossbarRouting::ConnectorName(LONG type) {
  static const char* const video[] = {"Video Tuner",   "Video Composite",      "Video SVideo",
                                      "Video RGB",     "Video YRYBY",          "Video SerialDigital",
                                      "Video ParallelDigital", "Video SCSI",   "Video AUX",
                                      "Video 1394",    "Video USB",            "Video Decoder",
                                      "Video Encoder"};
  static const char* const audio[] = {"Audio Tuner", "Audio Line", "Audio Mic",  "Audio AESDigital",
                                      "Audio SPDIFDigital", "Audio SCSI", "Audio AUX", "Audio 1394",
                                      "Audio USB", "Audio Decoder"};
  // Type 3 gives video[2], "Video SVideo", and type 4097 gives audio[1], "Audio Line".
  if (type >= 1 && type <= 13) return video[type - 1];
  if (type >= 4096 && type <= 4105) return audio[type - 4096];
  return "Unknown";
}

HRESULT CCrossbarRouting::GetRouteName(LONG index, char* buffer, LONG size) {
  if (!buffer || size <= 0 || !m_routingList) return E_FAIL;
  if (index < 0 || index >= static_cast<LONG>(m_routingList->size())) return E_FAIL;
  const char* name = ConnectorName((*m_routingList)[static_cast<size_t>(index)].front().InputPhysicalType);
  // With a size of 6, "Video SVideo" is cut to the 5 characters "Video" and the terminator takes
  // the sixth byte.
  const size_t n = std::min(std::strlen(name), static_cast<size_t>(size - 1));
  std::memcpy(buffer, name, n);
  buffer[n] = 0;
  return S_OK;
}
