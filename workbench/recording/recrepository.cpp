/*
 * Keeps the state of a recording session in one binary archive and appends recovery attempts to a
 * pair of text logs. Save, Read and Load pass the fields through RecSessionState::Serialize; Load
 * works on Read's result and also refuses a state without database id. A history entry is written
 * in two calls on one HistoryLog: AddDetail picks the log and AddStandardLog continues in it, so
 * the order is fixed. Exceptions of type CException end inside Save, Read, Clear and the log
 * methods as a result of 0.
 */
#include "workbench/recording/recrepository.h"

#include <memory>
#include <string>

#include "commons/commonsutil.h"
#include "platform/base/archive.h"
#include "platform/base/exceptions.h"
#include "platform/base/file.h"

// The copy constructor and the hand-over in Read and Load come through here, so a field added to
// the struct must be added here too or it is lost after loading.
RecSessionState& RecSessionState::operator=(const RecSessionState& other) {
  if (this == &other) return *this;
  filePaths.Copy(other.filePaths);
  fileIds.Copy(other.fileIds);
  fileStates.Copy(other.fileStates);
  databaseId = other.databaseId;
  databaseName = other.databaseName;
  patientNumber = other.patientNumber;
  volumeId = other.volumeId;
  stationEntryId = other.stationEntryId;
  video = other.video;
  existingEntry = other.existingEntry;
  dateRecorded = other.dateRecorded;
  startTick = other.startTick;
  lastSaveTime = other.lastSaveTime;
  logicalName = other.logicalName;
  technicianId = other.technicianId;
  physicianId = other.physicianId;
  offerBackup = other.offerBackup;
  historyLogged = other.historyLogged;
  recording = other.recording;
  rebootPending = other.rebootPending;
  registerInCatalogue = other.registerInCatalogue;
  studyType = other.studyType;
  fileType = other.fileType;
  return *this;
}

// Both branches have to name the fields in the same order, because the archive holds no tags: a
// swapped or added field shifts everything read after it.
void RecSessionState::Serialize(CArchive& ar) {
  filePaths.Serialize(ar);
  fileIds.Serialize(ar);
  fileStates.Serialize(ar);
  if (ar.IsStoring()) {
    ar << databaseId << databaseName << patientNumber << volumeId << stationEntryId;
    ar << video << existingEntry << dateRecorded << startTick << lastSaveTime;
    ar << logicalName << technicianId << physicianId;
    ar << offerBackup << historyLogged << recording << rebootPending << registerInCatalogue;
    ar << studyType << fileType;
    return;
  }
  // Every operation on the files takes the last one and indexes the lists together.
  if (filePaths.GetSize() == 0 || fileIds.GetSize() != filePaths.GetSize() ||
      fileStates.GetSize() != filePaths.GetSize())
    AfxThrowArchiveException(CArchiveException::genericException);
  ar >> databaseId >> databaseName >> patientNumber >> volumeId >> stationEntryId;
  ar >> video >> existingEntry >> dateRecorded >> startTick >> lastSaveTime;
  ar >> logicalName >> technicianId >> physicianId;
  ar >> offerBackup >> historyLogged >> recording >> rebootPending >> registerInCatalogue;
  ar >> studyType >> fileType;
}

namespace recrepository {

namespace {

constexpr int kArchiveBuffer = 4096;
constexpr int kRuleWidth = 50;

CString InUserFolder(LPCSTR name) { return CString(KvtGetUserPath()) + name; }

// The size of the file, or 0 when it does not exist.
ULONGLONG SizeOf(LPCSTR path) {
  CFileStatus status;
  return CFile::GetStatus(path, status) ? status.m_size : 0;
}

// Opens the log for appending, created when missing, not shared.
bool OpenForAppending(CStdioFile& file, LPCSTR path) {
  // modeNoTruncate keeps the earlier entries although modeCreate is set; binary mode leaves the
  // line ends to WriteLine.
  if (!file.Open(path, CFile::modeWrite | CFile::modeCreate | CFile::modeNoTruncate | CFile::shareExclusive |
                           CFile::typeBinary))
    return false;
  file.SeekToEnd();
  return true;
}

void WriteLine(CStdioFile& file, LPCSTR text) {
  file.WriteString(text);
  file.WriteString("\r\n");
}

}  // namespace

CString RepositoryPath() { return InUserFolder("RecRepository.bin"); }

CString HistoryLogPath(int number) {
  CString name;
  name.Format("RecoverHistory_%d.log", number);
  return InUserFolder(name);
}

// Opening truncates the file, so the former state is gone even when a later write fails. The cast
// is needed because Serialize also reads; when storing it changes no field.
int Save(LPCSTR path, const RecSessionState& state) {
  CFile file;
  if (!file.Open(path, CFile::modeWrite | CFile::modeCreate | CFile::shareExclusive)) return 0;
  try {
    CArchive ar(&file, CArchive::store, kArchiveBuffer);
    const_cast<RecSessionState&>(state).Serialize(ar);
    // Closing here writes out the buffered rest inside the try block, so a full disk is still
    // reported as 0.
    ar.Close();
    file.Flush();
    file.Close();
    return 1;
  } catch (CException* e) {
    e->Delete();
    file.Abort();
    return 0;
  }
}

int Read(CFile& file, RecSessionState& state) {
  RecSessionState read;
  try {
    CArchive ar(&file, CArchive::load, kArchiveBuffer);
    read.Serialize(ar);
    ar.Close();
  } catch (CException* e) {
    e->Delete();
    return 0;
  }
  state = read;
  return 1;
}

int Load(LPCSTR path, RecSessionState& state) {
  CFile file;
  if (!file.Open(path, CFile::modeRead | CFile::shareExclusive)) return 0;
  RecSessionState read;
  const int loaded = Read(file, read);
  // The file has to be closed before Clear below, since an open unshared file cannot be deleted.
  file.Abort();
  if (!loaded) return 0;
  if (read.databaseId.IsEmpty()) {
    Clear(path);
    return 0;
  }
  state = read;
  return 1;
}

int Clear(LPCSTR path) {
  try {
    CFile::Remove(path);
    return 1;
  } catch (CException* e) {
    e->Delete();
    return 0;
  }
}

HistoryLog::HistoryLog(const CString& folder)
    : m_first(folder + "RecoverHistory_1.log"), m_second(folder + "RecoverHistory_2.log") {}

int HistoryLog::AddDetail(const RecSessionState& state) {
  // Only the first log's size decides. With 2621440 bytes or more in the first, entries go to the
  // second until that is full too; AddStandardLog then deletes the first, whose size counts as 0
  // next time, and the first is used again.
  m_current = SizeOf(m_first) >= kHistoryLogLimit ? m_second : m_first;
  CStdioFile log;
  if (!OpenForAppending(log, m_current)) return 0;
  try {
    const INT_PTR files = state.GetFileCount();
    WriteLine(log, "Recover attempt");
    WriteLine(log, "File name:          " + (files ? state.filePaths[files - 1] : CString()));
    WriteLine(log, "Database name:      " + state.databaseName);
    WriteLine(log, CString("Date recorded:      ") + state.dateRecorded.AsString(0x12));
    WriteLine(log, CString("Last save time:     ") + state.lastSaveTime.AsString(0x12));
    WriteLine(log, "Copy of the standard recording log file: ");
    log.Flush();
    log.Close();
    return 1;
  } catch (CException* e) {
    e->Delete();
    log.Abort();
    return 0;
  }
}

int HistoryLog::AddStandardLog(LPCSTR standardLogPath) {
  // Without an earlier AddDetail there is no chosen log.
  if (m_current.IsEmpty()) return 0;
  CStdioFile standard;
  if (!standard.Open(standardLogPath, CFile::modeRead | CFile::shareExclusive | CFile::typeText)) return 0;
  CStdioFile log;
  if (!OpenForAppending(log, m_current)) return 0;
  try {
    WriteLine(log, CString('<', kRuleWidth));
    CString line;
    while (standard.ReadString(line)) WriteLine(log, line);
    WriteLine(log, CString('>', kRuleWidth));
    WriteLine(log, "");
    WriteLine(log, "");
    log.Flush();
    log.Close();
    standard.Close();
  } catch (CException* e) {
    e->Delete();
    log.Abort();
    standard.Abort();
    return 0;
  }
  // Measured after the close, so that the buffered lines count.
  if (SizeOf(m_current) >= kHistoryLogLimit) {
    const CString& other = m_current == m_first ? m_second : m_first;
    if (KvtCheckFileExist(other)) Clear(other);
  }
  return 1;
}

}  // namespace recrepository
