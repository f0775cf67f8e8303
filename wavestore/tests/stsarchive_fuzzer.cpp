// Fuzz target of the status archive reader and the upgrade that runs after every read: the input is read
// as a .STS archive from a memory file, upgraded when it reads whole, then every object read is visited
// (names, dates, groups of events) and deleted. Leaks, double deletes and dangling references show up
// under the address sanitizer.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzzseed.h"
#include "stsfixture.h"
#include "wavestore/files/intstsfile.h"
#include "wavestore/files/stdcodec.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/reformmtg.h"

namespace {

// Reads through every pointer it can reach, so that an object freed too early or left dangling by
// the reader or the upgrade is touched while the sanitizer watches. It also runs after a failed
// read, when header and montage may be null and the arrays only partly filled. The sum has no
// meaning of its own.
size_t Visit(const CFileHeader* header, const CPhysicalMontage* montage, const CObArray& groups,
             const CStatusItemArray& items) {
  size_t seen = 0;
  if (header) seen += std::strlen(header->GetCreationDateTime().AsString(0x11));
  if (montage) {
    for (UINT e = 0; e < montage->GetNumElectrodes(); ++e) seen += std::strlen(montage->GetElectrodeName(e));
    for (UINT m = 0; m < montage->GetNumRecordingMontages(); ++m) {
      const CRecordingMontage* recording = montage->GetRecordingMontageAt(static_cast<int>(m));
      // Reading the back pointer is the point here: a match adds 1, and a mismatch fails nothing.
      seen += recording->GetPhysicalMontage() == montage;
      for (UINT r = 0; r < recording->GetNumReformatedMontages(); ++r)
        seen += recording->GetReformatedMontageAt(static_cast<int>(r))->GetRecordingMontage() == recording;
    }
  }
  for (INT_PTR g = 0; g < groups.GetSize(); ++g)
    seen += static_cast<const CStatusGroup*>(groups.GetAt(g))->GetGroupName().GetLength();
  for (INT_PTR i = 0; i < items.GetSize(); ++i) {
    // An event may have no group. One that has is followed through its own pointer rather than
    // through the groups array, so a group deleted while an event still refers to it shows up
    // here.
    const CStatusGroup* group = static_cast<const CStatusItem*>(items.GetAt(i))->GetGroup();
    if (group) seen += group->GetGroupName().GetLength();
  }
  return seen;
}

}  // namespace

// Seeds the corpus with the same small recording in file versions 0 and 1, so that mutation starts
// from archives with groups and events.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  wstest::FixtureRecording rec(3, 10);
  CStatusGroup* notes = rec.AddGroup("6F80B696-F252-4D4E-8B70-CCBBA0AB2374", "Annotation", 3, 0);
  CStatusGroup* spikes = rec.AddGroup("0A1B2C3D-0000-4000-8000-00000000ABCD", "Spike Detection", 2, 1, 0, "E1");
  rec.AddGroup("0A1B2C3D-0000-4000-8000-00000000ABCE", "Spike Section", 1, 1);
  rec.AddEvent(notes, 100, 100, "", "Notiz");
  rec.AddEvent(spikes, 200, 260, "E1", "Spike");
  wstest::SeedCorpus(*argc, *argv, {{"version0", rec.StatusBytes(0)}, {"version1", rec.StatusBytes(1)}});
  return 0;
}

// The pointers start as null because a read that throws can leave some of them unset; the deletes
// at the end then do nothing for those.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CFileHeader* header = nullptr;
  CPatientInfo* patient = nullptr;
  CSigCoDec* codec = nullptr;
  CCalibration* calibration = nullptr;
  CPhysicalMontage* montage = nullptr;
  LONG records = 0;
  CObArray groups;
  CStatusItemArray items;
  CMemFile file(const_cast<BYTE*>(data), static_cast<UINT>(size));
  try {
    CArchive ar(&file, CArchive::load);
    const WORD version = CIntStsFile::LoadStsArchive(ar, 1, RUNTIME_CLASS(CStdCoDec), header, patient, codec,
                                                     calibration, montage, records, groups, items);
    // Reached only when the load has returned, since an exception skips it; the upgrade depends on
    // the version the load reports.
    CIntStsFile::PatchStsInfo(header, patient, montage, calibration, groups, items, version);
    ar.Close();
  } catch (CException* e) {
    e->Delete();
  }
  // The volatile result keeps the compiler from dropping the visit, which has to come before the
  // deletes.
  volatile size_t seen = Visit(header, montage, groups, items);
  (void)seen;
  delete header;
  delete patient;
  delete codec;
  delete calibration;
  delete montage;
  // The arrays hold plain pointers and do not delete what they point to, so each element is
  // deleted here.
  for (INT_PTR g = 0; g < groups.GetSize(); ++g) delete groups.GetAt(g);
  for (INT_PTR i = 0; i < items.GetSize(); ++i) delete items.GetAt(i);
  return 0;
}
