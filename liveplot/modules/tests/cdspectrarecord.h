// The settings records of the colour density spectral array module as a workspace file holds them, written
// field by field from the stored layout (the tests and the module-record fuzz target's seeds).
#pragma once

#include <vector>

#include "kitmodule.h"
#include "liveplot/modules/dedmodulecdspectra.h"
#include "platform/base/archive.h"

namespace cdspectrarecord {

// The eighteen fields in their stored order; the defaults are those of a channel at 256 Hz.
struct Fields {
  LONG version = 2;
  LONG type = 7;
  CString name = "CDSA";
  LONG montage = 0;
  CString montageName;
  LONG channel = 0;
  CString label;
  LONG sync = 0;
  LONG segment = 30;
  LONG overlap = 0;
  double fftLength = 1.0;
  LONG minimum = 0;
  LONG maximum = 128;
  LONG low = 0;
  LONG high = 100;
  LONG linear = 1;
  double top = -1;
  double height = -1;
};

// The object record: the module's class, then the fields.
inline std::vector<BYTE> Record(const Fields& f) {
  return WriteModuleRecord(RUNTIME_CLASS(CDedModuleCDSpectra), [&](CArchive& ar) {
    ar << f.version << f.type << f.name << f.montage << f.montageName << f.channel << f.label << f.sync << f.segment
       << f.overlap << f.fftLength << f.minimum << f.maximum << f.low << f.high << f.linear << f.top << f.height;
  });
}

// A record of every setting the module has: synchronised, an FFT length that is raised, a reformatted
// montage's channel, a placement, the logarithmic colour map.
inline Fields Full() {
  Fields f;
  f.version = 1;
  f.name = "CDSA Nacht";
  f.montage = 1;
  f.montageName = "Bipolar";
  f.channel = 2;
  f.label = "C3-C4";
  f.sync = 1;
  f.segment = 20;
  f.overlap = 75;
  f.fftLength = 2.5;
  f.minimum = 1;
  f.maximum = 30;
  f.low = -2;
  f.high = 3;
  f.linear = 0;
  f.top = 0.25;
  f.height = 0.5;
  return f;
}

}  // namespace cdspectrarecord
