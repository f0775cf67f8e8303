// The settings records of the spectral function module as a workspace file holds them, written field by
// field from the stored layout (the tests and the module-record fuzz target's seeds).
#pragma once

#include <utility>
#include <vector>

#include "kitmodule.h"
#include "liveplot/modules/dedmodulewavepower.h"
#include "platform/base/archive.h"

namespace wavepowerrecord {

// The 35 fields in their stored order, with the values of a module set to its defaults; the colours are
// the two stored ones (the reader keeps the second).
struct Fields {
  LONG marker = 5;
  LONG version = 2;
  LONG type = 5;
  CString name = "Spektralfunktion";
  LONG groupIndex = 0;
  CString groupName;
  LONG single = 1;
  std::vector<std::pair<LONG, CString>> wave1;
  std::vector<std::pair<LONG, CString>> wave2;
  LONG n1 = -1, n2 = -1;  // -1: the pairs' counts
  DWORD color = 0xFF0000;
  DWORD colorAgain = 0xFF0000;
  LONG measure = 0;
  LONG reserved = 1;
  LONG combination = 0;
  LONG display = -1;
  CString unit;
  double barMin = 0, barMax = 10;
  LONG barZoom = 20;
  double lineMin = 0, lineMax = 10;
  LONG lineZoom = 20;
  LONG decimals = 2;
  LONG graphType = -1;
  LONG lineDrawing = 0;
  double top = -1, height = -1;
  // From version 2 on.
  double amax = 999999.0, amin = -999999.0;
  LONG t1 = 999, t2 = 999;
  LONG status = 2;
  LONG flash = 0;
};

// The object record: the module's class, then the fields (those of version 2 only when the version is 2
// or more).
inline std::vector<BYTE> Record(const Fields& f) {
  return WriteModuleRecord(RUNTIME_CLASS(CDedModuleSpectral), [&](CArchive& ar) {
    ar << f.marker << f.version << f.type << f.name << f.groupIndex << f.groupName << f.single;
    ar << (f.n1 < 0 ? static_cast<LONG>(f.wave1.size()) : f.n1) << (f.n2 < 0 ? static_cast<LONG>(f.wave2.size()) : f.n2);
    for (const auto& [index, key] : f.wave1) ar << index << key;
    for (const auto& [index, key] : f.wave2) ar << index << key;
    ar << f.color << f.colorAgain << f.measure << f.reserved << f.combination << f.display << f.unit;
    ar << f.barMin << f.barMax << f.barZoom << f.lineMin << f.lineMax << f.lineZoom << f.decimals << f.graphType;
    ar << f.lineDrawing << f.top << f.height;
    if (f.version >= 2) ar << f.amax << f.amin << f.t1 << f.t2 << f.status << f.flash;
  });
}

// A record of every setting: two waves in a ratio shown as a read-out, every scale, alarm and placement set.
inline Fields Full() {
  Fields f;
  f.name = "Theta/Alpha";
  f.groupIndex = 3;
  f.groupName = "Spektrum";
  f.single = 0;
  f.wave1 = {{2, "Theta"}, {4, "Theta2"}};
  f.wave2 = {{1, "Alpha"}};
  f.color = 0x000000FF;
  f.colorAgain = 0x00336699;
  f.measure = 2;
  f.combination = 2;
  f.display = 2;
  f.unit = "uV\xB2";
  f.barMin = -1;
  f.barMax = 40;
  f.barZoom = 15;
  f.lineMin = -2.5;
  f.lineMax = 12.25;
  f.lineZoom = 30;
  f.decimals = 3;
  f.graphType = 3;
  f.lineDrawing = 1;
  f.top = 0.25;
  f.height = 0.5;
  f.amax = 4.5;
  f.amin = 0.5;
  f.t1 = 3;
  f.t2 = 0;
  f.status = 1;
  f.flash = 1;
  return f;
}

}  // namespace wavepowerrecord
