// The identifiers of the main frame's bars, and the order in which they are docked on the top dock bar,
// which the shipped default bar layout ("RevDockState.cfg") keeps too.
#pragma once

#include <cstdint>

// Bar and pane identifiers of the main frame.
enum : std::uint32_t {
  kEventBarId = 32930,
  kMainToolBarId = 32931,
  kSensitivityBarId = 32945,
  kFilterBarId = 32946,
  kHypnogramBarId = 32977,
  kGoToBarId = 33063,
  kSliderBarId = 33156,
  kTraceToolBarId = 59392,
  kBookmarkBarId = 61216,
  kStatusBarId = 59393,
};

// The nine bars in their docking order: main, trace, go-to, event, sensitivity, filter, slider, hypnogram,
// bookmark.
inline constexpr std::uint32_t kBarDockOrder[] = {kMainToolBarId,    kTraceToolBarId, kGoToBarId,
                                                  kEventBarId,       kSensitivityBarId, kFilterBarId,
                                                  kSliderBarId,      kHypnogramBarId, kBookmarkBarId};
