// The routes from the physical video connectors of a capture card to its capture filter, through the chain
// of crossbars upstream of the capture filter's analog-video-in pin, and the switching of a chosen route.
// The routes are found once, at construction; every stored route holds a reference on each of its crossbars
// until the router is destroyed.
#pragma once

#include <memory>
#include <vector>

#include "platform/media/devices.h"

// One crossbar on a route. The right neighbour is nearer the capture filter.
struct CrossbarHop {
  CrossbarHop* left;
  CrossbarHop* right;
  LONG VideoInputIndex;
  LONG VideoOutputIndex;
  LONG AudioInputIndex;   // the video input's related pin, or -1
  LONG AudioOutputIndex;  // the video output's related pin, or -1
  IAMCrossbar* pXbar;
  LONG InputPhysicalType;
  LONG OutputPhysicalType;
  LONG Depth;  // 0 next to the capture filter
};

class CCrossbarRouting {
 public:
  // startingPin: the capture filter's analog-video-in pin (no reference held). The result is E_FAIL when
  // nothing is connected upstream of it (the router then has no routes).
  CCrossbarRouting(IPin* startingPin, HRESULT* result);
  ~CCrossbarRouting();
  CCrossbarRouting(const CCrossbarRouting&) = delete;
  CCrossbarRouting& operator=(const CCrossbarRouting&) = delete;

  HRESULT CountRoutes(LONG* count);
  // The physical connector type at the start of the route; E_FAIL for an index at or beyond the count.
  HRESULT GetRouteConnector(LONG index, LONG* type);
  // Switches the first route whose connector has the type: S_FALSE without routes, E_FAIL when no route
  // has the type (nothing switched), else the last routing call's result.
  HRESULT SelectInputType(LONG type);
  HRESULT SelectRoute(LONG index);
  HRESULT GetSelectedRoute(LONG* index);
  // The connector's name ("Video SVideo", "Unknown"), at most size - 1 characters and a terminator.
  HRESULT GetRouteName(LONG index, char* buffer, LONG size);

  static const char* ConnectorName(LONG type);

 private:
  using Route = std::vector<CrossbarHop>;
  HRESULT BuildRoutingList(IPin* pin, CrossbarHop* record, LONG depth);
  void SaveRouting(const CrossbarHop* record);
  HRESULT Switch(const Route& route);

  IPin* m_startingPin;
  CrossbarHop m_working{};
  std::unique_ptr<std::vector<Route>> m_routingList;  // "RoutingList"
  LONG m_currentIndex = 0;
};
