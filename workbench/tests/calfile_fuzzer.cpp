// Fuzz target of the calibration dialog's reading of a calibration file: a calibration recording written
// once by the suite's own writer (three records, the three calibration groups, an annotation group and their
// events) is damaged by the input's edits (4 bytes each: what, where low, where high, value), opened from a
// temporary folder and prepared for editing as the dialog does it: the working copy in the calibration
// folder with the file's records and calibration events, its section events written and each channel's
// labels removed; and, as a recording template's calibration choice, checked against the template's montage
// from the calibration folder. A refusal (with its message) and a full preparation are both fine; the
// sanitizers watch for the rest.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "bedrock/assertion.h"
#include "caltest.h"
#include "platform/ui/testdriver.h"
#include "testroot.h"
#include "testsupport/surroundings.h"
#include "testsupport/tempfolder.h"
#include "wavestore/files/sigfile.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/recmtg.h"
#include "workbench/recording/rectemplate.h"

namespace {

// Precondition reports are expected for damaged input; they go nowhere.
int Quiet(const char*, LONG, BOOL) { return 0; }

struct Fixture {
  // The process's own user root and settings, which the template reads.
  testsupport::PrivateSurroundings surroundings;
  testsupport::TempFolder folder{"calfile-fuzz"};
  std::string sts;
  std::string sig;
  // A template of the recording's three channels that names "PRUEF.SIG" as its calibration.
  std::unique_ptr<CRecordingTemplate> checked;
};

Fixture* g_fixture = nullptr;

void Edit(std::string& sts, std::string& sig, const uint8_t* edits, size_t size) {
  for (size_t at = 0; at + 4 <= size; at += 4) {
    const uint8_t what = edits[at] % 6;
    std::string& bytes = what == 5 ? sig : sts;
    if (bytes.empty()) continue;
    const size_t where = (edits[at + 1] | static_cast<size_t>(edits[at + 2]) << 8) % bytes.size();
    const char value = static_cast<char>(edits[at + 3]);
    switch (what) {
      case 0: bytes.resize(where); break;                                               // cut
      case 1: bytes[where] = static_cast<char>(bytes[where] ^ (1 << (value & 7))); break;  // flip a bit
      case 2: bytes[where] = value; break;                                               // a byte replaced
      case 3: bytes.replace(where, 2, "\xFF\xFF"); break;                                 // a large count
      case 4: bytes.insert(where, static_cast<size_t>(value & 15) + 1, value); break;     // bytes inserted
      case 5: bytes.resize(where); break;                                               // samples cut short
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  uitest::StartToolkit();
  KvtSetAssertHook(&Quiet);
  g_fixture = new Fixture;  // lives as long as the process
  caltest::MakeCalibrationFile(g_fixture->folder / "SOURCE.SIG", caltest::ThreeEeg(), 3, false);
  g_fixture->sts = testsupport::ReadBytes(g_fixture->folder / "SOURCE.STS");
  g_fixture->sig = testsupport::ReadBytes(g_fixture->folder / "SOURCE.SIG");
  std::unique_ptr<CPhysicalMontage> montage(caltest::MakeMontage("Kal", "Ableitung", caltest::ThreeEeg()));
  wbtest::Templates();  // the template reads its defaults in the private template folder
  g_fixture->checked = std::make_unique<CRecordingTemplate>("Pruef");
  g_fixture->checked->SetMontage(montage.get(), 0);
  g_fixture->checked->SetCalibrationFileName("PRUEF.SIG");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string sts = g_fixture->sts, sig = g_fixture->sig;
  Edit(sts, sig, data, size);
  testsupport::WriteBytes(g_fixture->folder / "X.STS", sts);
  testsupport::WriteBytes(g_fixture->folder / "X.SIG", sig);
  CSigFile* file = CSigFile::Open((g_fixture->folder / "X.SIG").c_str(), 1, nullptr, 0);
  if (file) {
    // The dialog owns the file it edits and closes it when it goes.
    caltest::TestCalibrationDlg dialog(nullptr, file, nullptr, nullptr, 0, 0, nullptr, 1, 1, -1);
    if (dialog.PrepareToEditFile()) {
      CSigFile* working = dialog.WorkingCopy();
      if (working->GetNumRecords() > 0) dialog.WriteSections();
      const CRecordingMontage* recording = working->GetPhysicalMontage()->GetRecordingMontageAt(0);
      for (UINT c = 0; c < recording->GetNumChannels(); ++c) dialog.UpdateStatusLabelAt(c);
    }
  }
  CSigFile::Delete((caltest::WorkingFolder() + "Tempcalibrationfile.SIG").c_str());
  testsupport::WriteBytes(caltest::CalibrationFolder() + "PRUEF.STS", sts);
  testsupport::WriteBytes(caltest::CalibrationFolder() + "PRUEF.SIG", sig);
  CString message;
  g_fixture->checked->ValidateCalibrationFile(nullptr, message);
  uitest::TakeMessageBoxes();
  uitest::TakeUnexpectedDialogs();
  return 0;
}
