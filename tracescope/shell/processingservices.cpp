/*
 * Implements the COM object through which processing plug-ins reach the recording, the run's log
 * and the catalogue. File name and patient data come from the file set held by pointer, log lines
 * go to the attached progress dialog, and the file dialogs are passed on to the catalogue helpers.
 * The file set must outlive the object, whose lifetime is governed by AddRef and Release alone.
 * Results travel as HRESULTs, with E_POINTER for the null pointers the methods check.
 */
#include "tracescope/shell/processingservices.h"

#include <memory>

#include "archivist/catalog/database/korvantadatabase.h"
#include "archivist/catalog/records/fileinfo.h"
#include "bedrock/assertion.h"
#include "commons/commonsutil.h"
#include "commons/datetime.h"
#include "commons/extdirw.h"
#include "platform/base/inprocserver.h"
#include "platform/base/paths.h"
#include "tracescope/document/vsigfile.h"
#include "tracescope/shell/catalogueservices.h"
#include "tracescope/shell/processingprogressdlg.h"
#include "wavestore/model/ptntinfo.h"
#include "workbench/processing/prcconvert.h"

namespace {

constexpr char kProcessingServicesUnit[] = "ProcServices";

}  // namespace

CProcessingServices::CProcessingServices(CVSigFile* fileSet) : m_pVSigFile(fileSet) {}

STDMETHODIMP CProcessingServices::QueryInterface(REFIID riid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (riid != IID_IUnknown && riid != __uuidof(IProcessingServices)) return E_NOINTERFACE;
  *object = static_cast<IProcessingServices*>(this);
  // The pointer handed out carries a reference of its own, which the caller gives back with
  // Release.
  AddRef();
  return S_OK;
}

STDMETHODIMP_(ULONG) CProcessingServices::AddRef() { return ++m_nRefs; }

STDMETHODIMP_(ULONG) CProcessingServices::Release() {
  KVT_ASSERT(m_nRefs > 0, kProcessingServicesUnit);
  // Stops a surplus Release from wrapping the unsigned count around to its largest value.
  if (m_nRefs == 0) return 0;
  const ULONG count = --m_nRefs;
  if (count == 0) delete this;
  return count;
}

STDMETHODIMP CProcessingServices::GetFileName(char** fileName) {
  if (fileName == nullptr) return E_POINTER;
  *fileName = platform::TaskMemText(m_pVSigFile->GetFileName());
  return S_OK;
}

STDMETHODIMP CProcessingServices::GetPatientInfo(tagKVTPATIENT* patient) {
  if (patient == nullptr) return E_POINTER;
  const CPatientInfo* info = m_pVSigFile->GetPatientInfo();
  // Fills the whole structure first; the birth date and sex are then overwritten, so these steps
  // must stay in this order.
  PrcWorkbenchToKvtPatient(info, patient);
  // The record's day of week counts from 0 (Sunday); the sex goes over as the recording holds it.
  SYSTEMTIME birth = patient->GetBirthDate();
  // Turns 1 to 7 into 0 to 6, for example 1 into 0 for Sunday. A 0 is left alone, because the
  // unsigned field would wrap to 65535.
  if (birth.wDayOfWeek > 0) --birth.wDayOfWeek;
  patient->SetBirthDate(birth);
  patient->SetSex(static_cast<LONG>(info->GetSex()));
  return S_OK;
}

STDMETHODIMP CProcessingServices::LogMessage(const SYSTEMTIME* time, const char* source, const char* message) {
  if (m_pProgressDlg == nullptr) return E_UNEXPECTED;
  // A time with year 0 counts as no time, and the line is logged with an empty time column.
  if (time != nullptr && time->wYear != 0) {
    const CSDateTime when(*time);
    m_pProgressDlg->AddMessage(&when, source, message);
  } else {
    m_pProgressDlg->AddMessage(nullptr, source, message);
  }
  return S_OK;
}

STDMETHODIMP CProcessingServices::SaveFileDialog(HWND parent, UINT fileType, const char* proposedName, char** path) {
  if (path == nullptr) return E_POINTER;
  return RunCatalogueSaveDialog(parent, fileType, proposedName, path);
}

STDMETHODIMP CProcessingServices::OpenPatientFileDialog(HWND parent, UINT fileType, char** path) {
  if (path == nullptr) return E_POINTER;
  return RunPatientFileOpenDialog(parent, fileType, m_pVSigFile->GetPatientInfo()->GetPatientId1(), path);
}

STDMETHODIMP CProcessingServices::RegisterFile(const char* path, UINT fileType, double size, SYSTEMTIME date) {
  if (path == nullptr) return E_POINTER;
  // Without a catalogue there is nothing to register in, which is no failure of the plug-in's.
  auto catalogue = std::make_unique<CKorvantaDatabase>();
  if (!catalogue->OpenDb(nullptr, 0, 1, 1)) return S_OK;
  // A file the catalogue knows already stays in its folder.
  CString folderId;
  // For a path the catalogue does not know, folderId stays empty and is passed on that way.
  CString fileId;
  CFileInfo* known = nullptr;
  if (catalogue->GetDbFileId(path, fileId) && catalogue->GetFileInfo(fileId, known) && known != nullptr)
    folderId = known->GetDbFolderId();
  // Stands outside the condition so that the record is freed on both outcomes; deleting null does
  // nothing.
  delete known;
  char logicalName[MAX_PATH] = "";
  const char* name = ExtractLogicalFName(path, logicalName, sizeof logicalName);
  CString newFileId;
  const int registered =
      catalogue->RegisterFile(m_pVSigFile->GetPatientInfo()->GetPatientId1(), "", name ? name : "", fileType,
                              ServiceFileSize(size), CSDateTime(date), path, newFileId, folderId, -1, "", "", "");
  // The result is kept in a variable so that the catalogue is closed on success and failure alike
  // before it is turned into an HRESULT.
  catalogue->Close();
  return registered ? S_OK : E_FAIL;
}
