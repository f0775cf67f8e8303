// Fixtures of the calibration tests: montages described channel by channel, calibration recordings written
// by the suite's own writer with the three calibration groups and their events, the build's calibration
// folder, and the calibration dialog with its inner operations in view.
#pragma once

#include <string>
#include <vector>

#include "commons/datetime.h"
#include "platform/base/types.h"
#include "workbench/calibration/calibrationdlg.h"

class CPhysicalMontage;
class CSigFile;

namespace caltest {

// The three calibration groups and a group of annotations, which calibration copies leave out.
constexpr char kStartGroup[] = "6F80B696-F252-4D4E-8B70-CCBBA0AB2374";
constexpr char kSectionGroup[] = "566C42BA-7D61-4E14-B164-A6C0E292EA63";
constexpr char kLabelGroup[] = "AA5870D6-55DC-41AA-BDDA-3A896B5A18CE";
constexpr char kOtherGroup[] = "99E65CBA-9E82-417A-90A7-B398116464A2";

struct Channel {
  const char* electrode1;
  const char* electrode2;  // "" for none
  UINT type;
  UINT unit;
};

// A physical montage of the channels' electrodes with one recording montage of the channels at the rate
// (64 samples per record).
CPhysicalMontage* MakeMontage(const char* name, const char* recordingName, const std::vector<Channel>& channels,
                              UINT rate = 256);
// Three EEG channels in uV: E1, E2, E3.
std::vector<Channel> ThreeEeg();

// A calibration recording at the path (a local or suite path) of the channels, with `records` records whose
// samples tell their record, channel and position (Sample), each record 0.25 s after the one before from
// the start time; the three calibration groups and the annotation group; a recording-start event at 0, a
// section event over every record, one label event per channel named by the channel's label at sample
// 10 of each record, and an annotation at sample 5. Every channel's calibration is 1 uV per count. The
// recording is left open (read-write) when `keepOpen`, else closed (null returned).
CSigFile* MakeCalibrationFile(const std::string& path, const std::vector<Channel>& channels, LONG records,
                              bool keepOpen);
short Sample(LONG record, UINT channel, UINT index);
// The start time of the fixture recordings.
CSDateTime StartTime();

// The build's calibration folder in local form, with a trailing "/"; made when missing.
std::string CalibrationFolder();
// The recording's two files in the calibration folder (any letter case), removed.
void RemoveRecording(const std::string& name);
// Removes everything in the calibration folder.
void EmptyCalibrationFolder();
// Whether the recording's sample file lies in the calibration folder (any letter case).
bool RecordingExists(const std::string& name);
// The dialogs' working folder (the user's private temporary folder) in local form, with a trailing "/".
std::string WorkingFolder();
// Whether the working copy's sample file lies in the working folder (any letter case).
bool WorkingCopyExists(const std::string& name);

// "hwsetup.ini" in the template folder naming the simulated amplifier, with further lines (each with its
// line end) of the section "Device Information".
void WriteHwSetup(const std::string& extraLines = "");

// The calibration dialog with its inner state and operations in view.
class TestCalibrationDlg : public CCalibrationDlg {
 public:
  using CCalibrationDlg::CCalibrationDlg;
  using CCalibrationDlg::Append;
  using CCalibrationDlg::AppendOverFlow;
  using CCalibrationDlg::CopyRecords;
  using CCalibrationDlg::CopyStatusItems;
  using CCalibrationDlg::CreateTempSigFileCopy;
  using CCalibrationDlg::IsGainOutOfRange;
  using CCalibrationDlg::PrepareToEditFile;
  using CCalibrationDlg::PrintList;
  using CCalibrationDlg::ReadExtCalFlag;
  using CCalibrationDlg::UpdateStatusLabelAt;
  using CCalibrationDlg::WriteSections;
  CSigFile* WorkingCopy() const { return m_pTempSigFile; }
  int FirstRecord() const { return m_nFirstRecord; }
  int ExternalCalibration() const { return m_bExtCal; }
  CCalListBox& Channels() { return m_lstChannels; }
  const std::vector<_KVTADD_Channel_Properties>& SetupRecords() const { return m_arrChanProps; }
};

}  // namespace caltest
