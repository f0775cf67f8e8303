// A graph of the scripted backend with a file rendered, and the interfaces a player window takes from it;
// for the player tests and fuzz targets.
#pragma once

#include "platform/media/dshow.h"

namespace vltest {

struct GraphInterfaces {
  IGraphBuilder** graph;
  IMediaControl** control;
  IVideoWindow** video;
  IMediaSeeking** seeking;
  IBasicVideo** basic;
  IMediaEventEx** events;
};

// False when the graph or one of the interfaces cannot be had.
inline bool OpenScriptedGraph(const GraphInterfaces& out) {
  if (CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, __uuidof(IGraphBuilder),
                       reinterpret_cast<void**>(out.graph)) != S_OK) {
    return false;
  }
  IGraphBuilder* graph = *out.graph;
  return SUCCEEDED(graph->RenderFile(u"/recordings/DV/dv.mpg", nullptr)) &&
         graph->QueryInterface(__uuidof(IMediaControl), reinterpret_cast<void**>(out.control)) == S_OK &&
         graph->QueryInterface(__uuidof(IVideoWindow), reinterpret_cast<void**>(out.video)) == S_OK &&
         graph->QueryInterface(__uuidof(IMediaSeeking), reinterpret_cast<void**>(out.seeking)) == S_OK &&
         graph->QueryInterface(__uuidof(IBasicVideo), reinterpret_cast<void**>(out.basic)) == S_OK &&
         graph->QueryInterface(__uuidof(IMediaEventEx), reinterpret_cast<void**>(out.events)) == S_OK;
}

}  // namespace vltest
