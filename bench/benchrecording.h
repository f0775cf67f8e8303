// A native recording for the storage benchmarks: written by the signal-file layer (one channel at 256 Hz),
// then grown to the size a benchmark wants, with a video of its own size beside it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "wavestore/files/sigfile.h"
#include "wavestore/model/calib.h"
#include "wavestore/model/fileheader.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/ptntinfo.h"
#include "wavestore/model/recmtg.h"

namespace benchrecording {

// The recording at the suite path (its drive mapped, its folder made).
inline bool MakeRecording(const char* suitePath) {
  CSDateTime created;
  created.Set(2020, 5, 4, 10, 0, 0, 0);
  auto* montage = new CPhysicalMontage("Bench", 0);
  CRecordingMontage* recording = montage->CreateRecordingMontage();
  recording->SetBaseFrequency(256);
  montage->AddElectrode("E1", CPhysicalMontage::GetStdElecPosition("Cz"));
  recording->AddChannel("E1", "", 1, 1, 256, 0, 1, "");
  LONG error = 0;
  CSigFile* file = CSigFile::Create(suitePath, new CFileHeader("Bench", "Klinik", 1, created), new CPatientInfo, montage,
                                    new CCalibration(1, -2048, -0.5f, 2047, 0.5f, 256.0), 1, &error);
  return file && file->Close();
}

// Appends bytes to the local file up to the size (the copies move bytes, whatever they hold).
inline bool Grow(const std::string& path, std::uintmax_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::app);
  std::vector<char> block(1 << 20, 'q');
  std::error_code error;
  std::uintmax_t have = std::filesystem::exists(path, error) ? std::filesystem::file_size(path, error) : 0;
  while (out && have < size) {
    const std::uintmax_t n = std::min<std::uintmax_t>(block.size(), size - have);
    out.write(block.data(), static_cast<std::streamsize>(n));
    have += n;
  }
  return static_cast<bool>(out);
}

// Half the bytes in the sample file, half in the video ("<base>.MPG"), and a frame index of 1 MiB.
inline bool MakeRecordingWithVideo(const char* suitePath, const std::string& localBase, std::uintmax_t bytes) {
  return MakeRecording(suitePath) && Grow(localBase + ".SIG", bytes / 2) && Grow(localBase + ".MPG", bytes / 2) &&
         Grow(localBase + ".MPX", 1024 * 1024);
}

}  // namespace benchrecording
