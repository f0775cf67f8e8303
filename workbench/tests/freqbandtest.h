// Band files of the frequency band tests and fuzz target, byte by byte as the band file layout gives them.
#pragma once

#include <cstdlib>
#include <string>

#include "platform/base/archive.h"
#include "platform/base/file.h"
#include "workbench/csa/freqband.h"

namespace freqbandtest {

// A new set: version 1, 200.0 Hz, no band, two empty ratios, total band 0.
inline const std::string kEmptySet("\x01\x00\x00\x00\x48\x43\x00\x00\x00\x00\x00\x00\x00\x00", 14);

// 256 Hz, "Delta" 0.5 to 4 Hz in 0x000000FF, "Theta" 4 to 8 Hz in 0x0000FF00, ratio "Delta" over "Theta",
// total band 1.
inline const std::string kTwoBands(
    "\x01\x00"                  // version
    "\x00\x00\x80\x43"          // 256.0
    "\x02\x00"                  // two bands
    "\x05" "Delta" "\x05" "Theta"
    "\x00\x00\x00\x3F" "\x00\x00\x80\x40"  // 0.5, 4.0
    "\x00\x00\x80\x40" "\x00\x00\x00\x41"  // 4.0, 8.0
    "\xFF\x00\x00\x00" "\x00\xFF\x00\x00"  // colours
    "\x05" "Delta" "\x05" "Theta"
    "\x01\x00\x00\x00",         // total band
    60);

// The set that kTwoBands holds.
inline void FillTwoBands(CFrequencyBands& bands) {
  bands.SetBaseFrequency(256.0f);
  bands.AddBand("Delta", 0x000000FF, 0.5f, 4.0f);
  bands.AddBand("Theta", 0x0000FF00, 4.0f, 8.0f);
  bands.SetRatio1("Delta");
  bands.SetRatio2("Theta");
  bands.SetTotalBand(1);
}

// The set written as an object (class header, then the band file's fields) into an object stream.
inline std::string ObjectBytes(const CFrequencyBands& bands) {
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    ar << &bands;
    ar.Close();
  }
  const UINT length = static_cast<UINT>(file.GetLength());
  BYTE* data = file.Detach();
  std::string bytes(reinterpret_cast<const char*>(data), length);
  std::free(data);
  return bytes;
}

}  // namespace freqbandtest
