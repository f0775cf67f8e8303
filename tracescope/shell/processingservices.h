// CProcessingServices: what the review program offers the processing plug-ins during a processors run
// (IProcessingServices): the recording's path and patient, the processing log of the run's progress dialog,
// and the catalogue's file dialogs and registration. The run makes one object over the recording's file set,
// takes a reference and hands it to the processors through the processor manager; plug-ins may keep
// references of their own. The object deletes itself at its last Release.
//
// The progress dialog is attached while the processors work and detached when the run ends; without it
// LogMessage answers E_UNEXPECTED. Main thread only: the plug-ins call it from inside the manager's calls.
#pragma once

#include "platform/base/com.h"
#include "workbench/processing/kvtprocessor.h"

class CProcessingProgressDlg;
class CVSigFile;

class CProcessingServices : public IProcessingServices {
 public:
  // Over the file set (kept, not owned); the count starts at 0.
  explicit CProcessingServices(CVSigFile* fileSet);
  CProcessingServices(const CProcessingServices&) = delete;
  CProcessingServices& operator=(const CProcessingServices&) = delete;

  // Attaches the run's progress dialog (kept, not owned), or detaches it (null).
  void SetProgressDlg(CProcessingProgressDlg* dialog) { m_pProgressDlg = dialog; }
  CProcessingProgressDlg* GetProgressDlg() const { return m_pProgressDlg; }
  CVSigFile* GetVSigFile() const { return m_pVSigFile; }

  // IUnknown: IUnknown and IProcessingServices. Release at a count of 0 is a failed precondition
  // (source "ProcServices") and changes nothing.
  STDMETHODIMP QueryInterface(REFIID riid, void** object) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;

  // IProcessingServices.
  STDMETHODIMP GetFileName(char** fileName) override;
  STDMETHODIMP GetPatientInfo(tagKVTPATIENT* patient) override;
  STDMETHODIMP LogMessage(const SYSTEMTIME* time, const char* source, const char* message) override;
  STDMETHODIMP SaveFileDialog(HWND parent, UINT fileType, const char* proposedName, char** path) override;
  STDMETHODIMP OpenPatientFileDialog(HWND parent, UINT fileType, char** path) override;
  STDMETHODIMP RegisterFile(const char* path, UINT fileType, double size, SYSTEMTIME date) override;

 private:
  virtual ~CProcessingServices() = default;

  CVSigFile* m_pVSigFile;
  ULONG m_nRefs = 0;
  CProcessingProgressDlg* m_pProgressDlg = nullptr;
};
