// The review program's montage editors: Archivist's recording montage and display montage editors that
// know which channel labels the recording's events and event groups refer to, so that the reader is warned
// before such a channel is changed or removed. Both edit a working copy inside the montage's own physical
// montage and take it out again when they close. Main thread only.
#pragma once

#include <functional>

#include "archivist/montage/editrecmtgdlg.h"
#include "archivist/montage/editreformmtgdlg.h"

class CSigFile;
class CTraceScopeRecMtg;
class CTraceScopeRefMtg;

// Calls visit with the channel of every event group that has one (last group first), then with the
// channel of every event that has one (last event first), until visit answers true; whether it did.
bool VisitEventChannels(const CSigFile* file, const std::function<bool(const CString&)>& visit);
// Whether an event group or an event of the file carries the label (without regard to case).
BOOL IsLabelOfEvents(const CSigFile* file, LPCSTR label);

class CTraceScopeEditRecMtgDlg : public CEditRecordingMontageDialog {
 public:
  explicit CTraceScopeEditRecMtgDlg(CWnd* parent = nullptr) : CEditRecordingMontageDialog(parent) {}

  // Edits the montage (its working copy a CTraceScopeRecMtg) for the file; editable as the base's flag.
  // TRUE when the reader confirmed.
  BOOL Edit(CTraceScopeRecMtg* montage, CSigFile* file, BOOL editable);
  CSigFile* GetSigFile() const { return m_pSigFile; }

 protected:
  int IsRecChLabelInUse(CString label) override;
  int IsToUpdateRefChLabelWhenChangRecCh() override { return TRUE; }
  CRecordingMontage* MakeWorkingCopy(const CRecordingMontage* montage) override;

  CSigFile* m_pSigFile = nullptr;
};

class CTraceScopeEditRefMtgDlg : public CEditReformatedMontageDialog {
 public:
  explicit CTraceScopeEditRefMtgDlg(CWnd* parent = nullptr) : CEditReformatedMontageDialog(parent) {}

  // Edits the montage for the file; TRUE when the reader confirmed.
  BOOL Edit(CTraceScopeRefMtg* montage, CSigFile* file);
  CSigFile* GetSigFile() const { return m_pSigFile; }

  int IsRefChInUse(UINT channel) override;
  int IsRefChLabelInUse(CString label) override;
  int IsToUpdateRefChLabelWhenChangGlobal() override { return TRUE; }
  int IsToEnablePrintPreview() override { return FALSE; }

 protected:
  // The working copy's recording montage when a file is set; null otherwise. The copy must have as many
  // channels as the file's recording montage (reported otherwise).
  const CRecordingMontage* CheckedWorkingRecording() const;

  CSigFile* m_pSigFile = nullptr;
};
