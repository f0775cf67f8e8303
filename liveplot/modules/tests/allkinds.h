// One recording that gives every kind of trend module its source, and one module of every kind bound to it:
// what the tests of the factory, of the kinds together and of the program's graph windows share.
//
// The recording (1-s records at 256 Hz, one section) holds the kit's "C3", "C4" (EEG) and "EKG" (an ECG at
// 72 beats a minute) and a "POS" channel (trace type 22: the five calibrated positions in turn, a minute
// each) and a "PRES" channel (trace type 18: 4 to 13 cmH2O in steps of 10 s), a calibration with the five body
// positions, sleep staging in 30-s epochs whose markers carry "Stage", "Bpos" and "PAP", a body-position
// group "Lage" with an event each minute, a PAP group "Titration" with an event every 90 s and a spectral-
// analysis group "Spektrum" with an event every 10 s carrying "Delta", "Theta", "Alpha" and "Beta".
#pragma once

#include <memory>
#include <vector>

#include "liveplot/modules/module.h"
#include "modulekit.h"

class CSigFileManager;

namespace modulekit {

// The graph names of the kinds by type code, as AllKindsModules names them.
extern const char* const kAllKindsNames[kModuleTypes];
// Their channel indexes.
constexpr int kAllKindsPos = 3;
constexpr int kAllKindsPres = 4;

class AllKindsRecording : public KitRecording {
 public:
  // `seconds` of the recording (a multiple of 30); check IsWritten.
  AllKindsRecording(std::string path, LONG seconds);
};

// One module of every kind in type-code order, each added as the add/remove dialog adds a graph: made by its
// type code, given the manager and the workspace name, its defaults, then its settings dialog (a scripted
// one) answering the recording's source and the name of kAllKindsNames. The beat-detector stand-in must be
// registered for the heart-rate module to calculate.
std::vector<std::unique_ptr<CModule>> AllKindsModules(CSigFileManager& manager, const CString& workspace);

}  // namespace modulekit
