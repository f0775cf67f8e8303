// The capture recorder of the MPEG-4 recording: the DirectShow graph of the camera and the sound, and what
// its stream controller asks of it.
//
// So far the recorder offers the capture pin's frame counters; the graph itself comes with the rest of this
// class.
#pragma once

#include "platform/media/devices.h"

class CDShowRecorder {
 public:
  CDShowRecorder() = default;
  virtual ~CDShowRecorder();
  CDShowRecorder(const CDShowRecorder&) = delete;
  CDShowRecorder& operator=(const CDShowRecorder&) = delete;

  // The capture pin's counters since the graph last started; both 0 without the counters. Called by the
  // stream controller for every video sample, on the capture graph's streaming thread.
  void GetFrameCounts(int* notDropped, int* dropped);

 protected:
  IAMDroppedFrames* m_pDroppedFrames = nullptr;  // of the video capture pin, one reference; null without
};
