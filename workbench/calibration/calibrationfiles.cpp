// The calibration dialog's files: the working copy and its preparation, the calibration recordings of the
// calibration folder, record and event moves between them, the section events, the body-position
// thresholds and the two values of "hwsetup.ini".
#include <algorithm>
#include <memory>

#include "auxio/auxiomodule.h"
#include "bedrock/assertion.h"
#include "commons/commonsutil.h"
#include "commons/extdirw.h"
#include "commons/profile.h"
#include "platform/base/paths.h"
#include "platform/base/userfolders.h"
#include "wavestore/files/sigfile.h"
#include "wavestore/model/fileheader.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/ptntinfo.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/sigrec.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"
#include "workbench/calibration/bposcalib.h"
#include "workbench/calibration/bposthresdlg.h"
#include "workbench/calibration/calibrationdlg.h"
#include "workbench/calibration/calibrationfiles.h"
#include "workbench/framework/workbenchmodule.h"

namespace {

// Workbench's own message texts, loaded with KvtLoadString; the two hwsetup.ini texts below are
// Auxio's and go through AuxioLoadString, so the two sets of ids must not be mixed.
constexpr UINT kNoNewFile = 22185;   // "Konnte keine neue temporäre sig-Datei erstellen!"
constexpr UINT kNoFileCopy = 22186;  // "Konnte keine temporäre Kopie der sig-Datei erstellen!"
constexpr UINT kCalFilesHwSetupNotOpened = 1;  // Auxio's texts
constexpr UINT kHwSetupNotRead = 2;
constexpr char kCalFilesHwSetupFile[] = "hwsetup.ini";
constexpr char kCalFilesDeviceSection[] = "Device Information";
constexpr char kCalFilesSourceUnit[] = "CalibrationDlg";

// The three groups of a calibration recording, in the order they are made.
struct CalibrationGroup {
  LPCSTR id;
  UINT type;
  UINT flags;
  UINT extent;
  UINT channelType;
  COLORREF color;
  UINT access;
};
// Casts of -1 and -2 to an unsigned type give the two largest UINT values, which no real channel
// index reaches. They can therefore stand in the channel field of a group without naming a
// channel.
constexpr UINT kNoChannel = static_cast<UINT>(-1);
constexpr UINT kEventsNameChannel = static_cast<UINT>(-2);
// Colours are COLORREF values with red in the lowest byte: 255 is pure red, and 65535 (red and
// green at 255) is yellow. The section group is the entry with flags 1, which WriteSections relies
// on to find the old section event. Reordering the rows means adjusting kLabelGroup too.
constexpr CalibrationGroup kCalFilesGroups[] = {
    {StsGroupId::kCalibrationSection, 1, 1, 1, kNoChannel, 255, 0},
    {StsGroupId::kRecordingStart, 0, 0, 0, kNoChannel, 0, 0},
    {StsGroupId::kCalibrationLabel, 3, 0, 0, kEventsNameChannel, 65535, 7},
};
// The label group's place among them: its events name their channel and move with the records.
constexpr size_t kLabelGroup = 2;

void CalFilesShowMessage(UINT id) { AfxMessageBox(KvtLoadString(id), MB_OK); }

// "hwsetup.ini" of the user's template folder, opened to be read; false after Auxio's message.
bool OpenHwSetup(CFileProfile& profile) {
  // The file name is put directly behind the user path, so that path has to end with a separator.
  // After true the caller closes the profile.
  if (profile.Open(CString(KvtGetUserPath()) + kCalFilesHwSetupFile, 1)) return true;
  AfxMessageBox(AuxioLoadString(kCalFilesHwSetupNotOpened), MB_OK);
  return false;
}

// The groups must be in a file before events are copied into it: CopyStatusItems drops an event
// whose group the target does not have.
void AddCalibrationGroups(CSigFile* file) {
  for (const CalibrationGroup& group : kCalFilesGroups) {
    file->AddGroup(new CStatusGroup(group.id, GetDefaultGroupName(group.id), GetDefaultGroupDesc(group.id), group.type,
                                    group.flags, group.extent, group.channelType, "", group.color, group.access, 1,
                                    0));
  }
}

// Writes records first ... first + count - 1 of the source to the target's indexes at, at + 1, ... (at the
// target's record count they are appended), as raw records through a buffer shaped like the source's. It
// stops at the first record that cannot be read (a sample file shorter than its status file says: the
// records there are taken, not the last one again for each missing one) or written (the target's failure
// stays latched in it).
void TransferRecords(CSigFile* source, LONG first, LONG count, CSigFile* target, LONG at) {
  // AppendOverFlow passes a negative count when the target is already longer than the source, for
  // example 3 - 5 = -2; nothing is moved then.
  if (count <= 0) return;
  std::unique_ptr<CRawSigRec> record(source->CreateCompatibleRawCapturon());
  for (LONG i = 0; i < count; ++i) {
    // Both files are positioned explicitly for each record, so the result does not depend on where
    // an earlier read or write left them.
    source->MoveTo(first + i);
    if (!source->Read(record.get())) return;
    target->MoveTo(at + i);
    if (!target->Write(record.get())) return;
  }
}

}  // namespace

// Compares identifiers, not display names. The group found belongs to the file, so the pointer
// must not be used after the file is closed; the const is cast away because new status items take
// the group as changeable.
CStatusGroup* calfiles::FindGroup(const CSigFile* file, LPCSTR id) {
  for (UINT i = 0; i < file->GetNumGroups(); ++i) {
    const CStatusGroup* group = file->GetGroupAt(i);
    if (group && group->GetGroupID() == id) return const_cast<CStatusGroup*>(group);
  }
  return nullptr;
}

// Creates the copy through the runtime class, so it has the same class as the original even if
// that is derived from CPhysicalMontage. The assignment then goes through the base type. The
// caller owns the result until it hands it on.
CPhysicalMontage* calfiles::CopyMontage(const CPhysicalMontage& montage) {
  auto* copy = static_cast<CPhysicalMontage*>(montage.GetRuntimeClass()->CreateObject());
  *copy = montage;
  return copy;
}

// Builds a new header from four values of the old one: description, institution, file type and
// creation time. The caller owns it.
CFileHeader* calfiles::CopyHeader(const CFileHeader& header) {
  return new CFileHeader(header.GetFileDesc(), header.GetInstitution(), header.GetFileType(),
                         header.GetCreationDateTime());
}

std::vector<_KVTADD_Channel_Properties> calfiles::ChannelProperties(const CRecordingMontage& montage) {
  // The records start zeroed, and the name copies below depend on it: strncpy writes no terminator
  // when the name fills the given length, so the untouched last byte of each field has to be 0
  // already.
  std::vector<_KVTADD_Channel_Properties> records(montage.GetNumChannels(), _KVTADD_Channel_Properties{});
  for (UINT c = 0; c < records.size(); ++c) {
    _KVTADD_Channel_Properties& properties = records[c];
    // The record's name fields hold 8 characters and the terminator; longer names are cut.
    std::strncpy(properties.szElectrode1, montage.GetElectrodeName1(c), KVDRV_NAME_SIZE - 1);
    std::strncpy(properties.szElectrode2, montage.GetElectrodeName2(c), KVDRV_NAME_SIZE - 1);
    properties.nType = static_cast<int32_t>(montage.GetType(c));
    properties.nUnit = static_cast<int32_t>(montage.GetUnit(c));
    properties.nThree = 3;
  }
  return records;
}

// Two calibration points define a line only when they differ on both axes. With equal inputs the
// slope would be a division by zero, and with equal outputs it would be 0, so no input could be
// worked out from an output. The comparison is exact: values that differ by the smallest step
// pass.
bool calfiles::CanCalibrate(float inLow, float inHigh, float outLow, float outHigh) {
  return inLow != inHigh && outLow != outHigh;
}

namespace {
// A static inside a function is constructed at its first use, so the folder can be set or asked
// for at any point of the program's start. The reference lets SetCalibrationFolder write the value
// that CalibrationFolder reads.
CString& CalibrationFolderOverride() {
  static CString folder;
  return folder;
}
}  // namespace

CString CCalibrationDlg::CalibrationFolder() {
  const CString& folder = CalibrationFolderOverride();
  // The override is returned as it was given. CalibrationPath appends the name without adding a
  // separator, so a folder set without one would run into the file name.
  if (!folder.IsEmpty()) return folder;
  return CString(KvtGetModuleDir()) + "calibration\\";
}

void CCalibrationDlg::SetCalibrationFolder(const CString& folder) { CalibrationFolderOverride() = folder; }

CString CCalibrationDlg::CalibrationPath(LPCSTR name) { return CalibrationFolder() + name + ".SIG"; }

CString CCalibrationDlg::WorkingFolder() {
  std::string folder;
  // Failure becomes an empty string, which WorkingCopyPath passes on and the two CreateTempSigFile
  // methods turn into their message.
  if (!platform::UserTemporaryFolder(&folder)) return CString();
  return CString(platform::SuitePath(folder).c_str());
}

CString CCalibrationDlg::WorkingCopyPath(LPCSTR name) {
  const CString folder = WorkingFolder();
  // The empty case has to be kept apart: joined with the name, it would give a bare file name,
  // which the system resolves against the current directory instead of the private folder.
  return folder.IsEmpty() ? CString() : folder + name + ".SIG";
}

int CCalibrationDlg::PrepareNewFile(const CPhysicalMontage* montage, const CFileHeader* header) {
  m_bNewFile = 1;
  m_nFirstRecord = 0;
  // The montage and header must be set before CreateTempSigFileNew, which reads them from the
  // members. AttachWorkingCopy then points the same members at the copies inside the new file, so
  // the caller's objects are not used after that.
  m_pPhyMontage = montage;
  m_pHeader = header;
  CSigFile* file = CreateTempSigFileNew(calfiles::kWorkingCopy);
  if (!file) return 0;
  AttachWorkingCopy(file);
  CString text;
  // The suggested file name joins the names of the physical and the recording montage, with dots
  // turned into hyphens: "Lab.2" and "Night" give "Lab-2-Night". The recording montage exists
  // here, because CreateTempSigFileNew refuses a montage without one.
  text.Format("%s-%s", m_pPhyMontage->GetMontageName(), m_pRecMontage->GetMontageName());
  text.Replace('.', '-');
  m_strFileName = text;
  return 1;
}

int CCalibrationDlg::PrepareToEditFile() {
  CSigFile* copy = CreateTempSigFileCopy(m_pSigFile, calfiles::kWorkingCopy);
  if (!copy) return 0;
  AttachWorkingCopy(copy);
  // Records keep their indexes in the copy, so the events are copied without a shift and still
  // point at the same samples.
  CopyRecords(m_pSigFile, copy);
  CopyStatusItems(m_pSigFile, copy, 0);
  // The index of the last record taken over, or 0 when there was none: five records give 4.
  // WriteSections reads this value to decide whether to write a recording-start event.
  m_nFirstRecord = copy->GetNumRecords() > 0 ? copy->GetNumRecords() - 1 : 0;
  return 1;
}

int CCalibrationDlg::PrepareToEditOfflineFile() {
  m_pPhyMontage = m_pSigFile->GetPhysicalMontage();
  m_pHeader = m_pSigFile->GetFileHeader();
  // The recording's own calibration is changed in place; the backup gives it back on Cancel.
  m_pCalibration = const_cast<CCalibration*>(m_pSigFile->GetCalibration());
  // Without a calibration there is nothing to back up or edit, so this ends before the backup is
  // made.
  if (!m_pCalibration) return 0;
  // A full copy, taken before any command can change the calibration in place.
  m_pOffLineBackup = std::make_unique<CCalibration>(*m_pCalibration);
  return 1;
}

CSigFile* CCalibrationDlg::CreateTempSigFileNew(LPCSTR name) {
  // The file library would refuse a montage without a recording montage 0 only later; its channels are
  // what the calibration is made for.
  if (!m_pPhyMontage || !m_pHeader || m_pPhyMontage->GetNumRecordingMontages() == 0) {
    CalFilesShowMessage(kNoNewFile);
    return nullptr;
  }
  const CRecordingMontage* recording = m_pPhyMontage->GetRecordingMontageAt(0);
  // CSigFile::Create is given a patient record, so a calibration recording gets one filled with
  // fixed placeholder texts.
  auto patient = std::make_unique<CPatientInfo>("PatientId", "UserId", "LastName", "FirstName",
                                                CSDateTime(1995, 1, 1, 23, 59, 30, 0), 1, "Address", "City", "State",
                                                "Zip", "Country", "Phone1", "Phone2", "Comment", 0.0, 0.0, 0);
  // The device is opened only to be asked for its description. Once it is open, both ways on from
  // here close it again, so it is not held while the dialog is in use.
  if (!m_AqcDev.Open(m_strADDeviceName)) {
    m_AqcDev.GetShowLastError(1, nullptr);
    return nullptr;
  }
  _KVADD_Device_Info info{};
  double trueFrequency = 0.0;
  // The frequency stays 0 if the description cannot be read or if the device reports 0 for this
  // montage, so the single test below covers both failures. The device's true frequency, not the
  // montage's nominal one, goes into the calibration.
  if (m_AqcDev.GetDeviceInfo(&info))
    trueFrequency = m_AqcDev.GetTrueFrequency(calfiles::DeviceWord(recording->GetBaseFrequency()),
                                              calfiles::DeviceChannels(recording->GetNumChannels()));
  if (trueFrequency == 0.0) {
    // No description, or a montage the device cannot acquire (more than 128 channels among them).
    m_AqcDev.GetShowLastError(1, nullptr);
    m_AqcDev.Close();
    return nullptr;
  }
  m_AqcDev.Close();
  auto calibration = std::make_unique<CCalibration>(recording->GetNumChannels(), info.nAdc1, info.fVoltage1,
                                                    info.nAdc2, info.fVoltage2, trueFrequency);
  const CString path = WorkingCopyPath(name);
  // The release calls are evaluated only when there is a path. With an empty path the unique
  // pointers keep their objects and free them on return.
  CSigFile* file = path.IsEmpty() ? nullptr
                                  : CSigFile::Create(path, calfiles::CopyHeader(*m_pHeader), patient.release(),
                                                     calfiles::CopyMontage(*m_pPhyMontage), calibration.release(), 1,
                                                     nullptr);
  if (!file) {
    CalFilesShowMessage(kNoNewFile);
    return nullptr;
  }
  AddCalibrationGroups(file);
  // The working calibration is now the object inside the file, not a separate copy. It lives only
  // as long as the file is open, which is why CloseWorkingCopy saves its values first.
  m_pCalibration = const_cast<CCalibration*>(file->GetCalibration());
  return file;
}

CSigFile* CCalibrationDlg::CreateTempSigFileCopy(const CSigFile* source, LPCSTR name) {
  // A null source makes all four pointers null, so the one test below handles a missing source, a
  // missing part and a montage without a recording montage alike.
  const CFileHeader* header = source ? source->GetFileHeader() : nullptr;
  const CPatientInfo* patient = source ? source->GetPatientInfo() : nullptr;
  const CCalibration* calibration = source ? source->GetCalibration() : nullptr;
  const CPhysicalMontage* montage = source ? source->GetPhysicalMontage() : nullptr;
  if (!header || !patient || !calibration || !montage || montage->GetNumRecordingMontages() == 0) {
    CalFilesShowMessage(kNoFileCopy);
    return nullptr;
  }
  auto patientCopy = std::make_unique<CPatientInfo>();
  *patientCopy = *patient;
  auto calibrationCopy = std::make_unique<CCalibration>();
  *calibrationCopy = *calibration;
  const CString path = WorkingCopyPath(name);
  CSigFile* file = path.IsEmpty() ? nullptr
                                  : CSigFile::Create(path, calfiles::CopyHeader(*header), patientCopy.release(),
                                                     calfiles::CopyMontage(*montage), calibrationCopy.release(), 1,
                                                     nullptr);
  if (!file) {
    CalFilesShowMessage(kNoFileCopy);
    return nullptr;
  }
  // The groups are made afresh and the source's events are left behind; a caller that wants them
  // uses CopyStatusItems. Unlike CreateTempSigFileNew, this method leaves m_pCalibration alone, so
  // a further copy can be made without switching the working calibration.
  AddCalibrationGroups(file);
  return file;
}

// From here on the dialog's montage, header, calibration and group pointers all point into this
// file. They have to be changed together, and CloseWorkingCopy is the counterpart that lets go of
// them.
void CCalibrationDlg::AttachWorkingCopy(CSigFile* file) {
  m_pTempSigFile = file;
  m_pPhyMontage = file->GetPhysicalMontage();
  m_pHeader = file->GetFileHeader();
  m_pRecMontage = m_pPhyMontage && m_pPhyMontage->GetNumRecordingMontages() > 0
                      ? m_pPhyMontage->GetRecordingMontageAt(0)
                      : nullptr;
  m_pCalibration = const_cast<CCalibration*>(file->GetCalibration());
  m_pStartGroup = calfiles::FindGroup(file, StsGroupId::kRecordingStart);
  m_pSectionGroup = calfiles::FindGroup(file, StsGroupId::kCalibrationSection);
  m_pLabelGroup = calfiles::FindGroup(file, StsGroupId::kCalibrationLabel);
}

void CCalibrationDlg::CloseWorkingCopy() {
  if (!m_pTempSigFile) return;
  // The working calibration is the working copy's: its values stay for GetCalibration.
  if (m_pCalibration == m_pTempSigFile->GetCalibration()) {
    m_ReturnedCalibration = *m_pCalibration;
    m_pCalibration = &m_ReturnedCalibration;
  }
  m_pTempSigFile->Close();
  m_pTempSigFile = nullptr;
  // These pointers led into the closed file. Setting them to null keeps later code from reaching
  // objects that went with it.
  m_pStartGroup = m_pSectionGroup = m_pLabelGroup = nullptr;
  m_pPhyMontage = nullptr;
  m_pRecMontage = nullptr;
  m_pHeader = nullptr;
}

void CCalibrationDlg::CopyRecords(CSigFile* source, CSigFile* target) {
  TransferRecords(source, 0, source->GetNumRecords(), target, 0);
}

void CCalibrationDlg::Append(CSigFile* source, CSigFile* target) {
  // The target's record count is read once, before the first write, and serves as the fixed base
  // index while the target grows.
  TransferRecords(source, 0, source->GetNumRecords(), target, target->GetNumRecords());
}

void CCalibrationDlg::AppendOverFlow(CSigFile* source, CSigFile* target) {
  const LONG sourceRecords = source->GetNumRecords();
  const LONG targetRecords = target->GetNumRecords();
  // With 12 source and 10 target records, source records 10 and 11 go to the target's indexes 10
  // and 11. With equal counts, or a longer target, nothing is copied.
  TransferRecords(source, targetRecords, sourceRecords - targetRecords, target, targetRecords);
}

// With shift, the offset comes from the target's record count at the time of the call. To line up
// with records that are appended, the events must be copied before Append runs; afterwards the
// count would include the new records and the labels would land too far back.
void CCalibrationDlg::CopyStatusItems(const CSigFile* source, CSigFile* target, int shift) {
  CStatusGroup* targetGroup[std::size(kCalFilesGroups)];
  for (size_t g = 0; g < std::size(kCalFilesGroups); ++g)
    targetGroup[g] = calfiles::FindGroup(target, kCalFilesGroups[g].id);
  LONG sampleShift = 0;
  double timeShift = 0.0;
  const LONG records = target->GetNumRecords();
  // The shape of the working copy's records gives the shift (the target's when there is none yet).
  const CSigFile* shape = m_pTempSigFile ? m_pTempSigFile : target;
  if (shift && records > 0 && shape->GetTrueFrequency() > 0.0) {
    const LONG samples = static_cast<LONG>(shape->GetSamplesRecord());
    // With 10 records of 200 samples in the target, the shift is 2000, so a label that began at
    // sample 50 begins at 2050.
    sampleShift = records * samples;
    timeShift = records * (samples - 1) / shape->GetTrueFrequency();
  }
  for (UINT i = 0; i < source->GetNumStatusItems(); ++i) {
    const CStatusItem* item = source->GetStatusItemAt(i);
    const CStatusGroup* group = item ? item->GetGroup() : nullptr;
    if (!group) continue;
    // Source and target have separate group objects, so the group is matched by identifier and the
    // new event is tied to the target's own. Events of other groups, or of a group the target
    // lacks, are skipped.
    size_t g = 0;
    while (g < std::size(kCalFilesGroups) && group->GetGroupID() != kCalFilesGroups[g].id) ++g;
    if (g == std::size(kCalFilesGroups) || !targetGroup[g]) continue;
    const bool label = g == kLabelGroup;
    const LONG samples = label ? sampleShift : 0;
    const CSTimeSpan seconds(label ? timeShift : 0.0);
    target->AddStatusItem(new CStatusItem(targetGroup[g], item->GetBeginSample() + samples,
                                          item->GetBeginTime() + seconds, item->GetEndSample() + samples,
                                          item->GetEndTime() + seconds, item->GetChannel(), item->GetName(),
                                          item->GetComments(), item->GetColor(), item->GetVisibility()));
  }
}

// Takes the times from the first and the last record, so the working copy must hold at least one
// record when this is called.
void CCalibrationDlg::WriteSections() {
  CSigFile* file = m_pTempSigFile;
  const LONG records = file->GetNumRecords();
  const LONG samples = static_cast<LONG>(file->GetSamplesRecord());
  std::unique_ptr<CRawSigRec> record(file->CreateCompatibleRawCapturon());
  file->MoveTo(0);
  file->Read(record.get());
  const CSDateTime start = record->GetTime();
  file->MoveTo(records - 1);
  file->Read(record.get());
  // A record's time is that of its first sample, so the last sample lies samples - 1 steps later:
  // for 200 samples at 200 Hz that is 0.995 s.
  const CSDateTime end = record->GetTime() + CSTimeSpan((samples - 1) / file->GetTrueFrequency());

  if (m_nFirstRecord == 0) {
    CStatusGroup* group = calfiles::FindGroup(file, StsGroupId::kRecordingStart);
    if (!group) {
      KvtDumpStack();
      KvtAssert(nullptr, kCalFilesSourceUnit, 1128);
    } else {
      // The start event is a single point: it begins and ends at sample 0, at the first record's
      // time.
      file->AddStatusItem(new CStatusItem(group, 0, start, 0, start, "", "", "", group->GetGroupColor(), 1));
    }
  }
  // The previous section event goes; the new one covers every record.
  for (UINT i = 0; i < file->GetNumStatusItems(); ++i) {
    const CStatusGroup* group = file->GetStatusItemAt(i)->GetGroup();
    // The flags value 1 marks the section group in kCalFilesGroups; the start and label groups
    // have 0, so the start event added above is not hit. Stopping after the first match also means
    // the loop does not go on over a list that has just changed.
    if (group && group->GetGroupFlags() == 1) {
      file->DeleteStatusItemAt(i);
      break;
    }
  }
  CStatusGroup* group = calfiles::FindGroup(file, StsGroupId::kCalibrationSection);
  if (!group) {
    KvtDumpStack();
    KvtAssert(nullptr, kCalFilesSourceUnit, 1156);
    return;
  }
  // Sample numbers are inclusive and start at 0: three records of 200 samples give a section from
  // 0 to 599.
  file->AddStatusItem(new CStatusItem(group, 0, start, records * samples - 1, end, group->GetGroupChannel(), "", "",
                                      group->GetGroupColor(), 1));
}

void CCalibrationDlg::UpdateStatusLabelAt(UINT channel) {
  CSigFile* file = m_pTempSigFile;
  const CPhysicalMontage* montage = file->GetPhysicalMontage();
  if (!montage || montage->GetNumRecordingMontages() == 0) return;
  const CRecordingMontage* recording = montage->GetRecordingMontageAt(0);
  for (UINT i = 0; i < file->GetNumStatusItems();) {
    const CStatusItem* item = file->GetStatusItemAt(i);
    if (item->GetGroup() && item->GetGroup()->GetGroupID() == StsGroupId::kCalibrationLabel) {
      UINT named = 0;
      // Label events carry the channel's label text, not its index, so the text is looked up in
      // the recording montage without regard to case. If no label matches, the search ends at the
      // channel count, which equals no valid channel, and the event stays.
      while (named < recording->GetNumChannels() && item->GetChannel().CompareNoCase(recording->GetLabel(named)) != 0)
        ++named;
      if (named == channel) {
        file->DeleteStatusItemAt(i);
        // After the deletion the next event has moved to index i, so the index must not advance or
        // that event would be passed over.
        continue;
      }
    }
    ++i;
  }
}

void CCalibrationDlg::UpdateCalibrationAt(const CCalibration* calibration, UINT channel) {
  LONG ad1 = 0, ad2 = 0;
  float volts1 = 0, world1 = 0, volts2 = 0, world2 = 0;
  calibration->GetCalibPoints(channel, ad1, volts1, world1, ad2, volts2, world2);
  m_pCalibration->SetCalibFromPoints(channel, ad1, volts1, world1, ad2, volts2, world2);
  // Without a recording montage the unit is taken as 0, which is not one of the volt units 1 to 3,
  // so only the points are copied.
  const UINT unit = m_pRecMontage ? m_pRecMontage->GetUnit(channel) : 0;
  if (IsVoltUnit(unit)) {
    float gain = 0, offset = 0;
    calibration->GetCalibGain(channel, gain, offset, unit);
    m_pCalibration->SetCalibFromGain(channel, gain, offset, unit);
  }
}

int CCalibrationDlg::SearchArrayForCalValues(LPCSTR text, const CStringArray& array) {
  for (INT_PTR i = 0; i < array.GetSize(); ++i) {
    if (array[i] == text) return 1;
  }
  return 0;
}

int CCalibrationDlg::SetCalValuesForBPos() {
  CStringArray values;
  CString error;
  // On failure the working calibration is left untouched; the thresholds are stored only after all
  // values were loaded.
  if (!CBposThresDlg::LoadCurrentNominalValues(-1, values, error)) {
    AfxMessageBox(error, MB_OK | MB_ICONERROR);
    return 0;
  }
  bposcalib::StoreThresholds(*m_pCalibration, values);
  return 1;
}

// Has to succeed before CreateTempSigFileNew is called, since that opens the device by the name
// read here.
int CCalibrationDlg::ReadAdcDLLName() {
  CFileProfile profile;
  if (!OpenHwSetup(profile)) return 0;
  const int found = profile.Read(kCalFilesDeviceSection, "ADC DLL", m_strADDeviceName);
  profile.Close();
  if (!found) {
    AfxMessageBox(AuxioLoadString(kHwSetupNotRead), MB_OK);
    return 0;
  }
  return 1;
}

int CCalibrationDlg::ReadExtCalFlag() {
  CFileProfile profile;
  if (!OpenHwSetup(profile)) return 0;
  // The result of the read is not checked, unlike in ReadAdcDLLName: a missing entry is no error,
  // and only a file that cannot be opened makes this method return 0.
  profile.Read(kCalFilesDeviceSection, "EXTCAL", m_bExtCal, 0);
  profile.Close();
  return 1;
}
