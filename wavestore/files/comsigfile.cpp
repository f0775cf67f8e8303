/*
 * Reads and writes signal recordings through an in-process COM server and carries the companion
 * status file along. The static creates and opens obtain a server, build a handle on it and turn
 * exceptions into an error code. From then on one server record object, set up by Prepare, carries
 * data between the stored bytes (an 8-byte time, then 16-bit samples) and the server's doubles. A
 * section list, ascending by start sample and closed by a terminal entry, gives each loaded record
 * its time. Changed records must be flushed before the server is closed, because saving them goes
 * through it.
 */
#include "wavestore/files/comsigfile.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

#include "bedrock/assertion.h"
#include "commons/commonsutil.h"
#include "platform/base/exceptions.h"
#include "platform/base/lasterror.h"
#include "wavestore/files/comstsfile.h"
#include "wavestore/files/genex.h"
#include "wavestore/files/sigcodec.h"
#include "wavestore/model/calib.h"
#include "wavestore/model/fileheader.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/ptntinfo.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"

namespace {

constexpr double kMsPerDay = 86400000.0;

}  // namespace

// The system call converts the day alone, and the time of day is added here as a fraction so that
// milliseconds are kept. The result is 1 in every case.
int SystemTimeToVariantTimeMs(double* date, SYSTEMTIME time) {
  *date = 0;
  SYSTEMTIME day = time;
  day.wHour = day.wMinute = day.wSecond = day.wMilliseconds = 0;
  double dayValue = 0;
  // A date the calendar call refuses counts as day 0, so the result is then the time of day alone.
  if (!SystemTimeToVariantTime(&day, &dayValue)) dayValue = 0;
  const double fraction =
      (time.wHour + (time.wMinute + (time.wSecond + time.wMilliseconds / 1000.0) / 60.0) / 60.0) / 24.0;
  // On a linear scale (days before the zero day counted backwards as a whole) the time adds; then back to
  // the OLE form, whose fraction counts forward also before the zero day.
  double linear = dayValue;
  if (linear < 0) {
    const double c = std::ceil(linear);
    linear = c - (linear - c);
  }
  linear += fraction;
  // Day -1 at 06:00 is -0.75 on the linear scale. The floor is -1, and mirroring the distance of
  // 0.25 gives -1.25, the OLE form of that moment.
  if (linear < 0) {
    const double f = std::floor(linear);
    linear = f + (f - linear);
  }
  *date = linear;
  return 1;
}

int CSDateTimeToVariantTime(double* date, CSDateTime time) {
  *date = 0;
  return SystemTimeToVariantTimeMs(date, static_cast<SYSTEMTIME>(time));
}

int VariantTimeToSystemTimeMs(SYSTEMTIME* time, double date) {
  *time = SYSTEMTIME{};
  // NaN and infinities leave every field 0. The year 0 is what VariantTimeToCSDateTime recognises
  // as no usable day.
  if (!std::isfinite(date)) return 1;
  // Rounding to milliseconds comes before the split into day and time, so that a moment just short
  // of midnight moves to the next day: 1.9999999999 becomes 2.0, not day 1 with a time of 24
  // hours.
  const double rounded = std::floor(date * kMsPerDay + 0.5) / kMsPerDay;
  double whole = 0;
  // The OLE fraction counts forward before the zero day too, so its sign is dropped: -1.25 is day
  // -1 and a quarter of a day, 06:00.
  const double fraction = std::fabs(std::modf(rounded, &whole));
  SYSTEMTIME day{};
  if (VariantTimeToSystemTime(whole, &day)) {
    time->wYear = day.wYear;
    time->wMonth = day.wMonth;
    time->wDay = day.wDay;
    time->wDayOfWeek = day.wDayOfWeek;
  }
  // The time of day in whole milliseconds, split without floating-point steps (an hour computed as
  // 9.999999 would otherwise read 09:59:59.999); it stays within its day.
  double ms = std::floor(fraction * kMsPerDay + 0.5);
  // A value of 86400000 would read as hour 24.
  if (ms > kMsPerDay - 1) ms = kMsPerDay - 1;
  const auto total = static_cast<long long>(ms);
  // For example, 45296789 ms splits into 12 hours, 34 minutes, 56 seconds and 789 ms.
  time->wHour = static_cast<WORD>(total / 3600000);
  time->wMinute = static_cast<WORD>(total / 60000 % 60);
  time->wSecond = static_cast<WORD>(total / 1000 % 60);
  time->wMilliseconds = static_cast<WORD>(total % 1000);
  return 1;
}

int VariantTimeToCSDateTime(CSDateTime* time, double date) {
  *time = CSDateTime();
  SYSTEMTIME parts;
  VariantTimeToSystemTimeMs(&parts, date);
  if (parts.wYear == 0) return 1;  // a day the calendar cannot hold: the default time
  time->Set(parts.wYear, parts.wMonth, parts.wDay, parts.wHour, parts.wMinute, parts.wSecond, parts.wMilliseconds);
  return 1;
}

// Holds a BSTR for the duration of a server call. A temporary in the argument list lives until the
// full expression ends, so the text is still valid while the server runs and is freed right after.
CSigServerText::CSigServerText(LPCSTR text) : m_text(CString(text).AllocSysString()) {}

CSigServerText::~CSigServerText() { SysFreeString(m_text); }

// Only a failure of the Win32 facility contains a system error code: 0x80070005 gives 5. E_FAIL
// (0x80004005) belongs to another facility and gives 0, which leaves the choice to the caller's
// fallback.
LONG SigServerErrorCode(HRESULT hr) {
  return hr < 0 && HRESULT_FACILITY(hr) == FACILITY_WIN32 ? static_cast<LONG>(hr & 0xFFFF) : 0;
}

// ---- The signal-file handle -------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CComSigFile, CIntSigFile)

namespace {

const char kUnit[] = "ComSigFile";
// The code of a failed open by path that left no other.
constexpr LONG kOpenFailed = 110;

// A failing server call inside a create or open: the code its HRESULT carries, then the text.
[[noreturn]] void ThrowServer(HRESULT hr, LONG& error, LPCSTR text) {
  // A code set earlier wins. If the HRESULT has no system code, error stays 0 and Attempt picks
  // one when it catches the exception.
  if (error == 0) error = SigServerErrorCode(hr);
  ThrowGenericException(text);
}


// The code left by a failed operation when no exception set one.
LONG CodeOrDefault(LONG code, LONG fallback) {
  if (code != 0) return code;
  // The public creates and opens clear the last error on entry, so a value found here stems from
  // the current call and not from an earlier failure.
  return GetLastError() ? static_cast<LONG>(GetLastError()) : fallback;
}

// Runs a create or open; returns the code (0 on success) with the exceptions turned into codes.
template <class Work>
LONG Attempt(LONG& code, LONG fallback, Work work) {
  // CMemoryException and CFileException derive from CException and must be caught before it.
  // Running out of memory replaces any code, while the other exceptions keep one that the work has
  // already stored, since code is the same variable the work writes to.
  try {
    work();
  } catch (CMemoryException* e) {
    e->Delete();
    code = ERROR_OUTOFMEMORY;
  } catch (CFileException* e) {
    if (code == 0) code = e->m_cause;
    e->Delete();
  } catch (CException* e) {
    e->Delete();
    code = CodeOrDefault(code, fallback);
  } catch (const std::bad_alloc&) {
    code = ERROR_OUTOFMEMORY;
  }
  return code;
}

void Report(LONG code, LONG* error) {
  SetLastError(static_cast<DWORD>(code));
  if (error) *error = code;
}

// The end of a static create or open: the code into the last error and *error, the handle when it is 0.
CComSigFile* Finish(CComSigFile* file, LONG code, LONG* error) {
  // A code other than 0 comes with a null file, because the internal functions delete their handle
  // on failure. Returning null here therefore loses no object.
  if (code != 0) {
    Report(code, error);
    return nullptr;
  }
  if (error) *error = 0;
  return file;
}

// Deleting a null pointer does nothing, so the argument checks may call this with some of the four
// missing.
void FreeModel(CFileHeader* header, CPatientInfo* patient, CPhysicalMontage* montage, CCalibration* calibration) {
  delete header;
  delete patient;
  delete montage;
  delete calibration;
}

// The path without its extension, as the companion operations take it.
CString PathRootOf(LPCSTR path) {
  CString root;
  CIntStsFile::GetFileRoot(path, root);
  return root;
}

// Sets the last error of a failed path operation from the last failing HRESULT.
int FailPathOperation(HRESULT last) {
  // A Win32 failure code replaces the last error. Otherwise an existing last error stays, and -1
  // is set only when there is none. Passing S_OK, as after a failed companion step, thus keeps the
  // error that step left.
  if (FAILED(last) && HRESULT_FACILITY(last) == FACILITY_WIN32)
    SetLastError(static_cast<DWORD>(last & 0xFFFF));
  else if (GetLastError() == 0)
    SetLastError(static_cast<DWORD>(-1));
  return 0;
}

}  // namespace

// Walks past entries with a smaller or equal start, so the list stays ascending and a later entry
// with the same start lands behind the earlier one. The section search in Load depends on this
// order.
int CComSigFile::CSectionInfoArray::Insert(const SSectionInfo& entry) {
  try {
    auto at = m_entries.begin();
    while (at != m_entries.end() && at->m_lStartSample <= entry.m_lStartSample) ++at;
    m_entries.insert(at, entry);
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_OUTOFMEMORY);
    return 0;
  }
  return 1;
}

// Either pointer can still be null when a failed create or open deletes a half-built handle.
// Nothing is saved here: changed records reach the server through Flush or Close.
CComSigFile::~CComSigFile() {
  if (m_pRecord) m_pRecord->Release();
  if (m_pServer) m_pServer->Release();
}

// On S_OK the caller owns the reference in server and has to release it.
HRESULT CComSigFile::FindServer(LPCSTR path, IIESignalFile** server, LONG* flags) {
  SetLastError(0);
  if (!server || !path || !*path) return E_INVALIDARG;
  *server = nullptr;
  // Without flags the locator is asked with 3, whereas Create asks with 0 and Open with 1. The
  // locator's answer is written back only when a server was found.
  LONG asked = flags ? *flags : 3;
  CComPtr<ISignalFileLocator> locator;
  HRESULT hr = locator.CoCreateInstance(CLSID_SignalFileLocator, nullptr, CLSCTX_INPROC_SERVER);
  if (FAILED(hr)) return hr;
  KVT_ASSERT(locator, kUnit);
  if (!locator) return E_POINTER;
  CSigServerText text(path);
  hr = locator->FindSignalFileServer(text, &asked, server);
  if (hr == S_OK) {
    KVT_ASSERT(*server, kUnit);
    if (!*server) return E_POINTER;
    if (flags) *flags = asked;
    return S_OK;
  }
  // A reference handed out together with another result than S_OK is dropped, so the caller is
  // left with nothing to release.
  if (*server) {
    (*server)->Release();
    *server = nullptr;
  }
  // S_FALSE is a success code by its sign. It becomes E_FAIL so that callers testing with FAILED
  // see that no server was found.
  return hr == S_FALSE ? E_FAIL : hr;
}

// Creates the record object that Load and Save reuse for every transfer. It needs m_pServer, and
// it must run before the terminal section is computed, which uses m_nSamplesPerRecord.
void CComSigFile::Prepare(LONG& error) {
  const CSigCoDec* codec = GetSigCoDec();
  const UINT samplesPerRecord = codec ? codec->GetSamplesRecord() : 0;
  KVT_ASSERT(samplesPerRecord >= 1, kUnit);
  if (samplesPerRecord < 1) ThrowGenericException("Failure creating signal record object");
  HRESULT hr = m_pServer->CreateRecord(static_cast<LONG>(samplesPerRecord), &m_pRecord);
  if (FAILED(hr)) ThrowServer(hr, error, "Failure creating signal record object");
  KVT_ASSERT(m_pRecord, kUnit);
  if (!m_pRecord) ThrowGenericException("Failure creating signal record object");
  UINT samples = 0;
  for (UINT c = 0; c < codec->GetNumChannels(); ++c) {
    hr = m_pRecord->AddChannel(static_cast<LONG>(codec->GetSamplesChannel()[c]));
    if (FAILED(hr)) ThrowServer(hr, error, "Failure adding channel to signal record object");
    // Channels may differ in how many samples they have per record, so the total is summed.
    // Channels of 200, 200 and 50 samples give 450, and such a record takes 8 + 2 * 450 = 908
    // bytes.
    samples += codec->GetSamplesChannel()[c];
  }
  m_nSamplesPerRecord = samplesPerRecord;
  m_nSamplesInRecord = samples;
  m_dTrueFrequency = GetTrueFrequency();
}

// The four model objects belong to this function from the call on, also when it fails. The server
// remains the caller's, and the handle takes a reference of its own.
CComSigFile* CComSigFile::InternalCreate(LPCSTR path, CFileHeader* header, CPatientInfo* patient,
                                         CPhysicalMontage* montage, CCalibration* calibration,
                                         IIESignalFile* server, LONG mode, LONG* error) {
  SetLastError(0);
  // Bit 0 of the mode stands for read-only access, which rules out creating a file.
  if (!path || !*path || !header || !patient || !montage || !calibration || !server || (mode & 1) || !error) {
    if (error) *error = ERROR_INVALID_PARAMETER;
    SetLastError(ERROR_INVALID_PARAMETER);
    FreeModel(header, patient, montage, calibration);
    return nullptr;
  }
  *error = 0;
  CComSigFile* file = nullptr;
  bool modelTaken = false;
  Attempt(*error, -1, [&] {
    file = new CComSigFile;
    CComPtr<ISignalInfo> info;
    HRESULT hr = info.CoCreateInstance(CLSID_SignalInfo, nullptr, CLSCTX_INPROC_SERVER);
    if (FAILED(hr)) ThrowServer(hr, *error, "Failure creating signal information object");
    KVT_ASSERT(info, kUnit);
    if (!info) ThrowGenericException("Failure creating signal information object");
    // A new file has no groups or status items yet, so the server is given empty lists beside the
    // model.
    CObArray noGroups;
    CStatusItemArray noItems;
    if (!CComStsFile::StsToCom(info, header, patient, montage, calibration, &noGroups, &noItems))
      ThrowGenericException("Failure initializing signal information object");
    file->m_strFileName = path;
    hr = server->Create(CSigServerText(path), mode, info);
    if (FAILED(hr)) ThrowServer(hr, *error, "Failure creating signal file");
    CComStsFile* sts = CComStsFile::Create(path, header, patient, montage, calibration, server, mode, error);
    if (!sts) ThrowGenericException("Failure creating status file object");
    // Set only once the status file exists. Before this the cleanup below frees the model, and
    // after it doing so would delete objects the status file holds.
    modelTaken = true;
    file->m_pStsFile = sts;
    file->m_pServer = server;
    // Balances the Release in the destructor, as the caller's smart pointer gives up its own
    // reference when it goes out of scope.
    server->AddRef();
    file->m_nMode = mode;
    file->Prepare(*error);
    SSectionInfo terminal;
    terminal.m_lStartSample = file->GetNumRecords() * static_cast<LONG>(file->m_nSamplesPerRecord);
    if (!file->m_sections.Insert(terminal)) ThrowGenericException("Failure inserting terminal section info entry");
    // Without this the first Flush would find nothing changed and return before it reaches the
    // status file.
    file->m_bChanged = TRUE;
  });
  if (*error != 0) {
    // The handle took the model objects: until the status file holds them they are freed here.
    if (!modelTaken) FreeModel(header, patient, montage, calibration);
    delete file;
    // The code is reported after the deletion, which may itself alter the last error.
    Report(*error, error);
    return nullptr;
  }
  return file;
}

CComSigFile* CComSigFile::InternalOpen(LPCSTR path, IIESignalFile* server, LONG mode, int readOnly, LONG* error) {
  SetLastError(0);
  // A server mode with bit 0 needs a read-only handle. The reverse, a read-only handle on a mode
  // without that bit, is accepted.
  if (!path || !*path || !server || ((mode & 1) && !readOnly) || !error) {
    if (error) *error = ERROR_INVALID_PARAMETER;
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  *error = 0;
  CComSigFile* file = nullptr;
  Attempt(*error, -1, [&] {
    file = new CComSigFile;
    file->m_strFileName = path;
    HRESULT hr = server->Open(CSigServerText(path), mode);
    if (FAILED(hr)) ThrowServer(hr, *error, "Failure opening signal file");
    file->m_pServer = server;
    server->AddRef();
    // The status file is opened with bit 0 added whatever the handle's own mode is. Whether the
    // handle is read-only is passed separately.
    CComStsFile* sts = CComStsFile::Open(path, server, mode | 1, readOnly, error);
    if (!sts) ThrowGenericException("Failure creating status file object");
    file->m_pStsFile = sts;
    file->m_nMode = mode;
    file->Prepare(*error);
    // Each status item whose group has type 0 begins a physical section. Its start sample and
    // start time are what Load later dates records from.
    for (UINT i = 0; i < sts->GetNumStatusItems(); ++i) {
      const CStatusItem* item = sts->GetStatusItemAt(i);
      if (!item->GetGroup() || item->GetGroup()->GetGroupType() != 0) continue;
      SSectionInfo entry;
      entry.m_lStartSample = item->GetBeginSample();
      entry.m_dtStartTime = item->GetBeginTime();
      if (!file->m_sections.Insert(entry)) ThrowGenericException("Failure inserting break section info entry");
    }
    // Load could not date any record without a section. The test has to precede the terminal
    // entry, which would make the list non-empty.
    if (file->m_sections.GetSize() == 0) ThrowGenericException("No physical sections in file");
    SSectionInfo terminal;
    // The terminal entry marks where the last section ends. With 10 records of 200 samples it
    // starts at 2000, so the record starting at 1800 is inside the last section and a start of
    // 2000 is in none.
    terminal.m_lStartSample = file->GetNumRecords() * static_cast<LONG>(file->m_nSamplesPerRecord);
    if (!file->m_sections.Insert(terminal)) ThrowGenericException("Failure inserting terminal section info entry");
    file->m_bReadOnly = readOnly ? TRUE : FALSE;
  });
  if (*error != 0) {
    delete file;
    Report(*error, error);
    return nullptr;
  }
  return file;
}

CComSigFile* CComSigFile::Create(LPCSTR path, CFileHeader* header, CPatientInfo* patient, CPhysicalMontage* montage,
                                 CCalibration* calibration, LONG* error) {
  SetLastError(0);
  LONG code = 0;
  CComSigFile* file = nullptr;
  if (!path || !*path || !header || !patient || !montage || !calibration) {
    code = ERROR_INVALID_PARAMETER;
    FreeModel(header, patient, montage, calibration);
  } else {
    CComPtr<IIESignalFile> server;
    LONG flags = 0;
    // What the locator returns in flags is used as the mode for creating the file.
    HRESULT hr = FindServer(path, &server, &flags);
    if (FAILED(hr)) {
      code = CodeOrDefault(SigServerErrorCode(hr), -1);
      // InternalCreate was not reached, so the model must be freed here. Once that function has
      // been called it frees the model itself, and a second deletion here would be wrong.
      FreeModel(header, patient, montage, calibration);
    } else if (!(file = InternalCreate(path, header, patient, montage, calibration, server, flags, &code)))
      code = CodeOrDefault(code, -1);
  }
  return Finish(file, code, error);
}

// Skips the locator: the given class is instantiated directly and mode is passed on unchanged. The
// model objects are taken over as in the other Create.
CComSigFile* CComSigFile::Create(LPCSTR path, CFileHeader* header, CPatientInfo* patient, CPhysicalMontage* montage,
                                 CCalibration* calibration, const GUID& serverClass, LONG mode, LONG* error) {
  SetLastError(0);
  LONG code = 0;
  CComSigFile* file = nullptr;
  if (!path || !*path || !header || !patient || !montage || !calibration) {
    code = ERROR_INVALID_PARAMETER;
    FreeModel(header, patient, montage, calibration);
  } else {
    CComPtr<IIESignalFile> server;
    HRESULT hr = server.CoCreateInstance(serverClass, nullptr, CLSCTX_INPROC_SERVER);
    if (FAILED(hr)) {
      code = CodeOrDefault(SigServerErrorCode(hr), -1);
      FreeModel(header, patient, montage, calibration);
    } else if (!(file = InternalCreate(path, header, patient, montage, calibration, server, mode, &code)))
      code = CodeOrDefault(code, -1);
  }
  return Finish(file, code, error);
}

CComSigFile* CComSigFile::Open(LPCSTR path, int readOnly, LONG* error) {
  SetLastError(0);
  LONG code = 0;
  CComSigFile* file = nullptr;
  if (!path || !*path) {
    code = ERROR_INVALID_PARAMETER;
  } else {
    CComPtr<IIESignalFile> server;
    LONG flags = 1;
    HRESULT hr = FindServer(path, &server, &flags);
    if (FAILED(hr)) {
      code = CodeOrDefault(SigServerErrorCode(hr), kOpenFailed);
    } else {
      // For reading, the locator's flags are kept and bit 0 is added, so 2 becomes 3. For writing
      // they are dropped and the mode is 0.
      const LONG mode = readOnly ? (flags | 1) : 0;
      file = InternalOpen(path, server, mode, readOnly, &code);
      if (!file) code = CodeOrDefault(code, kOpenFailed);
    }
  }
  return Finish(file, code, error);
}

// Here the caller chooses both mode and readOnly, and InternalOpen refuses the pair if it
// contradicts itself. The fallback code is -1 instead of kOpenFailed.
CComSigFile* CComSigFile::Open(LPCSTR path, const GUID& serverClass, LONG mode, int readOnly, LONG* error) {
  SetLastError(0);
  LONG code = 0;
  CComSigFile* file = nullptr;
  if (!path || !*path) {
    code = ERROR_INVALID_PARAMETER;
  } else {
    CComPtr<IIESignalFile> server;
    HRESULT hr = server.CoCreateInstance(serverClass, nullptr, CLSCTX_INPROC_SERVER);
    if (FAILED(hr))
      code = CodeOrDefault(SigServerErrorCode(hr), -1);
    else if (!(file = InternalOpen(path, server, mode, readOnly, &code)))
      code = CodeOrDefault(code, -1);
  }
  return Finish(file, code, error);
}

// The server handles the signal file first, and the companion files follow only if that succeeded.
// A result of 0 can therefore also mean that the signal file was already processed and the
// companion step failed.
template <class ServerPart, class CompanionPart>
int CComSigFile::PathOperation(LPCSTR path, bool argumentsGiven, ServerPart serverPart, CompanionPart companion) {
  SetLastError(0);
  if (!argumentsGiven) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  CComPtr<IIESignalFile> server;
  HRESULT hr = FindServer(path, &server, nullptr);
  if (SUCCEEDED(hr)) hr = serverPart(server);
  if (FAILED(hr)) return FailPathOperation(hr);
  return companion() ? 1 : FailPathOperation(S_OK);
}

namespace {
bool Given(LPCSTR path) { return path && *path; }
}  // namespace

int CComSigFile::Delete(LPCSTR path) {
  return PathOperation(
      path, Given(path), [&](IIESignalFile* server) { return server->Delete(CSigServerText(path)); },
      [&] { return CComStsFile::Delete(PathRootOf(path)) != 0; });
}

// The server is chosen by the source path alone and writes the destination too. Progress is passed
// to the companion copy only, as the server's Copy takes none.
int CComSigFile::Copy(LPCSTR source, LPCSTR destination, CProgressInfo* progress) {
  return PathOperation(
      source, Given(source) && Given(destination),
      [&](IIESignalFile* server) { return server->Copy(CSigServerText(source), CSigServerText(destination)); },
      [&] { return CComStsFile::Copy(PathRootOf(source), PathRootOf(destination), progress) != 0; });
}

int CComSigFile::Rename(LPCSTR oldPath, LPCSTR newPath) {
  return PathOperation(
      oldPath, Given(oldPath) && Given(newPath),
      [&](IIESignalFile* server) { return server->Rename(CSigServerText(oldPath), CSigServerText(newPath)); },
      [&] { return CComStsFile::Rename(PathRootOf(oldPath), PathRootOf(newPath)) != 0; });
}

// A format is valid when the locator finds a server for the path; the file is not opened through
// that server.
int CComSigFile::IsValidFormat(LPCSTR path) {
  SetLastError(0);
  if (!path || !*path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Checked first so that a missing file is told apart from one that no server accepts.
  if (!KvtCheckFileExist(path)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
  }
  CComPtr<IIESignalFile> server;
  HRESULT hr = FindServer(path, &server, nullptr);
  if (SUCCEEDED(hr)) return 1;
  return FailPathOperation(hr);
}

// ---- Records ----------------------------------------------------------------------------------------

int CComSigFile::Load(DWORD record, CByteArray* bytes) {
  try {
    KVT_ASSERT(static_cast<LONG>(record) < GetNumRecords(), kUnit);
    const UINT size = GetSigCoDec()->GetCompRecSize();
    // A buffer that already has the right size is kept, so refilling a cached record allocates
    // nothing.
    if (static_cast<UINT>(bytes->GetSize()) != size) bytes->SetSize(size);
    // The product is formed in 64 bits because the server takes start samples as LONG: record
    // 20000000 at 200 samples each starts at 4000000000, beyond LONG_MAX.
    const long long start = static_cast<long long>(record) * m_nSamplesPerRecord;
    KVT_ASSERT(start >= 0 && start <= LONG_MAX, kUnit);
    if (start > LONG_MAX) ThrowGenericException("No physical section found containing record index");
    const SSectionInfo* section = nullptr;
    // A section reaches from its own start up to the next entry's, so the terminal entry serves
    // only as an end. Of two entries with the same start the first has an empty range and the
    // later one is found.
    for (INT_PTR i = 1; i < m_sections.GetSize() && !section; ++i) {
      const SSectionInfo& p = m_sections.GetAt(i - 1);
      if (p.m_lStartSample <= start && start < m_sections.GetAt(i).m_lStartSample) section = &p;
    }
    KVT_ASSERT(section, kUnit);
    if (!section) ThrowGenericException("No physical section found containing record index");
    // ImportRecord receives no position of its own, so the start sample has to be in the record
    // object beforehand.
    if (FAILED(m_pRecord->SetStartSample(static_cast<LONG>(start))))
      ThrowGenericException("Failure initializing signal record start sample");
    auto* sts = static_cast<CComStsFile*>(GetStsFile());
    if (FAILED(m_pServer->ImportRecord(m_pRecord, sts->GetSignalInfo(), 0)))
      ThrowGenericException("Failure importing signal record");
    double* values = nullptr;
    LONG count = 0;
    if (FAILED(m_pRecord->GetBuffer(&values, &count)) || !values)
      ThrowGenericException("Failure accessing signal record buffer");
    // The server's count is its own: the record must hold the samples of every channel.
    if (count < 0 || static_cast<UINT>(count) < m_nSamplesInRecord || size < 8 + 2 * m_nSamplesInRecord)
      ThrowGenericException("Failure accessing signal record buffer");
    // The time is the section's start plus the samples since then. With sections at 0 and 600,
    // record 4 of 200 samples starts at 800, which is 200 samples into the second; at 200 samples
    // per second that adds one second.
    const CSDateTime time =
        section->m_dtStartTime + CSTimeSpan(static_cast<double>(start - section->m_lStartSample) / m_dTrueFrequency);
    const double seconds = time.GetValue();
    BYTE* out = bytes->GetData();
    std::memcpy(out, &seconds, 8);
    for (UINT i = 0; i < m_nSamplesInRecord; ++i) {
      // Toward zero, then clipped: a value beyond the 16-bit range keeps its sign.
      double v = std::trunc(values[i]);
      // The negated comparison also catches NaN, for which every ordering test is false, and
      // stores it as 0. Clipping must come before the cast, since converting a double outside the
      // 16-bit range is undefined: -40000.7 is cut to -40000 and stored as -32768.
      if (!(v >= -32768.0)) v = std::isnan(v) ? 0.0 : -32768.0;
      if (v > 32767.0) v = 32767.0;
      // Going through the unsigned type gives the two's complement bits, stored low byte first: -2
      // is 0xFFFE and becomes the bytes FE FF.
      const auto sample = static_cast<uint16_t>(static_cast<int16_t>(v));
      out[8 + 2 * i] = static_cast<BYTE>(sample & 0xFF);
      out[9 + 2 * i] = static_cast<BYTE>(sample >> 8);
    }
    return 1;
  } catch (CException* e) {
    e->Delete();
  } catch (const std::bad_alloc&) {
  }
  // The exceptions caught above end here: the handle keeps the I/O error and the caller sees only
  // the 0.
  SetIOError();
  return 0;
}

// The reverse of Load, using the same record object. Each call fills that object anew, so nothing
// may be expected to remain in it from one transfer to the next.
int CComSigFile::Save(DWORD record, CByteArray* bytes) {
  try {
    const long long start = static_cast<long long>(record) * m_nSamplesPerRecord;
    KVT_ASSERT(static_cast<LONG>(record) < GetNumRecords() && start <= LONG_MAX, kUnit);
    if (start > LONG_MAX) ThrowGenericException("Failure initializing signal record start time/sample");
    double* values = nullptr;
    LONG count = 0;
    // values points into the record object's own buffer. Filling it is enough for ExportRecord to
    // send the samples, and it is not freed here.
    if (FAILED(m_pRecord->GetBuffer(&values, &count)) || !values || count < 0 ||
        static_cast<UINT>(count) < m_nSamplesInRecord)
      ThrowGenericException("Failure accessing signal record buffer");
    // Checked before the copy loop, which reads two bytes for each sample behind the 8-byte time.
    if (static_cast<UINT>(bytes->GetSize()) < 8 + 2 * m_nSamplesInRecord)
      ThrowGenericException("Failure accessing signal record buffer");
    const BYTE* in = bytes->GetData();
    double seconds = 0;
    std::memcpy(&seconds, in, 8);
    for (UINT i = 0; i < m_nSamplesInRecord; ++i)
      values[i] = static_cast<int16_t>(static_cast<uint16_t>(in[8 + 2 * i] | (in[9 + 2 * i] << 8)));
    CSDateTime time;
    time.SetValue(seconds);
    DATE date = 0;
    CSDateTimeToVariantTime(&date, time);
    // Both the time and the position must be in the record object before the export, which is
    // given nothing else to place the samples by.
    if (FAILED(m_pRecord->SetStartTime(date)) || FAILED(m_pRecord->SetStartSample(static_cast<LONG>(start))))
      ThrowGenericException("Failure initializing signal record start time/sample");
    if (FAILED(m_pServer->ExportRecord(m_pRecord, 0))) ThrowGenericException("Failure exporting signal record");
    return 1;
  } catch (CException* e) {
    e->Delete();
  } catch (const std::bad_alloc&) {
  }
  SetIOError();
  return 0;
}

// With mode bit 0 set, all three kinds of write return 0 before the base class is called, so no
// record becomes changed that a later Flush would have to export.
int CComSigFile::Write(CFmtSigRec* record) { return (m_nMode & 1) ? 0 : CIntSigFile::Write(record); }
int CComSigFile::Write(CRawSigRec* record) { return (m_nMode & 1) ? 0 : CIntSigFile::Write(record); }
int CComSigFile::WriteAsVolts(CFmtSigRec* record) { return (m_nMode & 1) ? 0 : CIntSigFile::WriteAsVolts(record); }

// Takes over the item: it is either passed to the status file or deleted here, so the caller must
// not use it after a refusal.
void CComSigFile::AddStatusItem(CStatusItem* item) {
  KVT_ASSERT(item && item->GetGroup(), kUnit);
  if (!item || !item->GetGroup()) {
    delete item;
    return;
  }
  // An item of group type 0 also begins a section. The entry is inserted before the item is handed
  // on, so that a failed insertion drops the item and the status file never lists a section the
  // handle does not know.
  if (item->GetGroup()->GetGroupType() == 0) {
    SSectionInfo entry;
    entry.m_lStartSample = item->GetBeginSample();
    entry.m_dtStartTime = item->GetBeginTime();
    if (!m_sections.Insert(entry)) {
      delete item;
      return;
    }
  }
  GetStsFile()->AddStatusItem(item);
}

int CComSigFile::Flush() {
  // Having nothing to save counts as success.
  if (IsReadOnly() || !IsChanged()) return 1;
  int saved;
  try {
    // A failing Save latches the I/O error; its record stays changed in the cache for the next flush.
    saved = m_pCache->Flush();
  } catch (CException* e) {
    e->Delete();
    SetIOError();
    return 0;
  }
  // Records are saved before the status file. The changed mark is cleared only after both
  // succeeded, so a failed flush is tried again by the next call.
  if (!saved || !GetStsFile()->Flush()) return 0;
  m_bChanged = FALSE;
  return 1;
}

int CComSigFile::Close() {
  // The flush comes first because saving exports records to the server, which has to be open
  // still. The later steps run even if an earlier one fails, and the result is 1 only when all
  // three succeeded.
  const int flushed = Flush();
  // A handle without a server counts as a failed close.
  const int serverClosed = m_pServer && SUCCEEDED(m_pServer->Close()) ? 1 : 0;
  const int closed = CIntSigFile::Close();
  return flushed && serverClosed && closed ? 1 : 0;
}

LONGLONG CComSigFile::GetFileSize() {
  // Changed records still in the cache are written first so that the size can include them. The
  // result is ignored: after a failed flush the size is simply that of the file as it stands.
  Flush();
  return static_cast<LONGLONG>(KvtGetFileSize(m_strFileName));
}
