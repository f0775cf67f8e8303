// Recordings for the tests of the status and signal files: a small, fully known recording (header, patient,
// calibration, physical montage with one recording montage, codec, groups and events) that writes its
// status file (any file version, optionally padded) and its native sample file with known samples.
//
//   wstest::FixtureRecording rec(3, 10);            // 3 channels "E1" ... at 256 Hz, 10 records
//   CStatusGroup* notes = rec.AddGroup(kAnnotationId, "Annotation", 3, 0);
//   rec.AddEvent(notes, 100, 100);
//   rec.WriteStatus(dir + "/TEST.STS", 2);          // as the native signal file writes it
//   rec.WriteSignal(dir + "/TEST.SIG");             // sample s of channel c in record r: Sample(r, c, s)
#pragma once

#include <memory>
#include <string>

#include "archivebytes.h"
#include "commons/datetime.h"
#include "platform/base/coll_ob.h"
#include "wavestore/files/intstsfile.h"
#include "wavestore/files/stdcodec.h"
#include "wavestore/model/calib.h"
#include "wavestore/model/fileheader.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/ptntinfo.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"

namespace wstest {

// A CIntStsFile over a path, as the formats that keep their status data in one make it.
class CTestStsFile : public CIntStsFile {
 public:
  explicit CTestStsFile(const std::string& path, bool readOnly = false) {
    m_strFileName = path.c_str();
    m_bReadOnly = readOnly ? TRUE : FALSE;
  }
};

class FixtureRecording {
 public:
  static constexpr UINT kFrequency = 256;  // base and channel frequency, Hz

  // Electrodes E1 .. En; recording montage "Rec" with channels Ei against nothing (labels "E1" ...), EEG in
  // uV at the base frequency, and from 2 channels on its reformatted montage "Bip" with the channel "B12"
  // = E1-E2; codec of that montage (64 samples per record); calibration of n channels
  // (-2048..2047 counts for -0.5..0.5 V) at 256 Hz; header "Fixture" created 2020-05-04 10:00:00;
  // patient "Muster", "Erika", ids "P-1" and "P-2", born 1970-01-02.
  explicit FixtureRecording(UINT channels = 3, LONG records = 10);
  ~FixtureRecording();
  FixtureRecording(const FixtureRecording&) = delete;
  FixtureRecording& operator=(const FixtureRecording&) = delete;

  // Appends a group (visible, colour 0x0000FF, no access bits, free event names); channel type 0 needs a
  // channel label.
  CStatusGroup* AddGroup(LPCSTR id, LPCSTR name, UINT type, UINT extent, int channelType = -1,
                         LPCSTR channel = "");
  // Inserts an event of the group in sample order, its times derived from the header's creation time.
  CStatusItem* AddEvent(CStatusGroup* group, LONG begin, LONG end, LPCSTR channel = "", LPCSTR name = "");
  // The clock time of a sample.
  CSDateTime TimeOf(LONG sample) const;

  // The whole status archive of the given file version.
  Bytes StatusBytes(WORD version) const;
  // Writes the status archive to the path, followed by zeros up to padTo bytes.
  void WriteStatus(const std::string& path, WORD version, size_t padTo = 0) const;
  // Writes the records to the path as the native sample file holds them (record i at i x record size),
  // each stamped with TimeOf(i x samples per record).
  void WriteSignal(const std::string& path) const;
  // The sample of a channel in a record that WriteSignal stores.
  static short Sample(LONG record, UINT channel, UINT sample);

  // Hands the objects to a status file (which then owns them): header, patient, calibration, codec,
  // montage, record count, groups and events. The fixture keeps nothing afterwards.
  void MoveInto(CStsFile& file);

  std::unique_ptr<CFileHeader> header;
  std::unique_ptr<CPatientInfo> patient;
  std::unique_ptr<CCalibration> calibration;
  std::unique_ptr<CPhysicalMontage> montage;
  std::unique_ptr<CStdCoDec> codec;
  LONG records;
  CObArray groups;         // owned
  CStatusItemArray items;  // owned
};

}  // namespace wstest
