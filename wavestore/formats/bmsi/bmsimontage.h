// The montages of a BMSI recording: one physical montage with an electrode per recorded channel (after the
// common reference "ref"), one recording montage of every channel against "ref", and one reformatted
// montage per BMSI montage structure, whose average and Laplacian references are global formulas.
#pragma once

#include "platform/base/cstring.h"
#include "platform/base/types.h"
#include "wavestore/formats/bmsi/bmsiprotocol.h"
#include "wavestore/model/physmtg.h"

class CStsFile;

namespace bmsi {

// What the montages need of the recording.
struct SMontageInput {
  int nChannels = 0;
  int nFrequency = 0;  // Hz
};

struct SStandardElectrode {
  const char* pszName;
  CPolar3D position;
};

// The electrodes with a standard position (27, matched without regard to case).
extern const SStandardElectrode seaStandardElectrodes[27];
// The electrodes with a Laplacian reference (matched with regard to case) and its formula over the other
// electrodes' names (empty: none).
extern const char* const pcszaLaplacianElectrodes[32];
extern const char* const pcszaLaplacianFormulas[32];
// The trace palette (Windows colour values) by a trace's colour index.
extern const COLORREF craTraceColors[16];

// The protocol structure of a recording without one: version 7, the channel count, name "<Default>" and the
// labels "C1", "C2", ... padded to 4 characters.
SStructInfo MakeDefaultProtocol(int channels);

// Builds the montages and hands the physical montage to the status file. `defaultProtocol` tells that the
// protocol is the one MakeDefaultProtocol made. The file's read-only flag is cleared for the duration and
// restored. False with the failure's text in `error`; what was built so far stays in the status file.
bool InitMontages(CStsFile& sts, const SMontageInput& input, const SStructInfo& protocol, bool defaultProtocol,
                  const CStructInfoArray& montages, CString& error);

}  // namespace bmsi
