// CRecProcListBox: the list of processing plug-ins in the recording template editor. One row per processor
// of the editor's filtered view (CProcessorManagerKeyFilteringAdapter); the row's check mark is the
// processor's active flag, which the editor owns. A row is a line of tab-separated fields in the declared
// columns (state, name, digital video, montage, general settings, additional parameters); a row text with
// fewer fields than columns repeats its last field.
//
// On the selected row the list lays its editing controls over the columns: a check box over the digital
// video column (29000) and drop-down selectors for the montage (29001), the general settings file (29002,
// a ".sng" file of the processor's settings folder that the processor accepts for the montage) and the
// additional parameters file (29003, a catalogue file of type "SXT" that the processor accepts). A change
// is written at once into the adapter's parameters of the processor (SetParamAt) and the row's text is
// rebuilt; the list never reads or writes the template itself.
//
// The digital video flag that the list shows and writes back is always the processor's and-ed with the
// list's (the template's digital video). Changes without a selected row are failed preconditions
// (source "RProcList"). Used on the user-interface thread only.
#pragma once

#include <memory>

#include "platform/base/coll_ob.h"
#include "platform/base/cstring.h"
#include "platform/ui/gdiobject.h"
#include "workbench/processing/proccolumnlist.h"
#include "workbench/recording/reccheck.h"

class CProcessorManagerKeyFilteringAdapter;
class CRecordingMontage;

#define IDC_RECPROC_DV 29000
#define IDC_RECPROC_MONTAGE 29001
#define IDC_RECPROC_GENERAL 29002
#define IDC_RECPROC_ADDITIONAL 29003

class CRecProcListBox : public CProcColumnList {
  DECLARE_DYNAMIC(CRecProcListBox)
 public:
  CRecProcListBox();
  // Destroys the controls.
  ~CRecProcListBox() override;

  // ---- Columns, declared in the order state, name, DV (only in layouts with digital video), montage,
  // general settings, additional parameters; widths in average character widths of the list's font ----
  void SetStateColumn(UINT width) { Declare(kState, width); }
  void SetNameColumn(UINT width) { Declare(kName, width); }
  void SetDVColumn(UINT width) { Declare(kDV, width); }
  void SetMontageColumn(UINT width) { Declare(kMontage, width); }
  void SetGeneralSettingsColumn(UINT width) { Declare(kGeneral, width); }
  void SetAdditionalSettingsColumn(UINT width) { Declare(kAdditional, width); }
  // The column index of each kind; -1 when it was not declared.
  UINT GetStateIndex() const { return IndexOf(kState); }
  UINT GetNameIndex() const { return IndexOf(kName); }
  UINT GetDVIndex() const { return IndexOf(kDV); }
  UINT GetMontageIndex() const { return IndexOf(kMontage); }
  UINT GetGeneralSettingsIndex() const { return IndexOf(kGeneral); }
  UINT GetAdditionalSettingsIndex() const { return IndexOf(kAdditional); }
  // AddColumn and RemoveAll (the declared kinds stay) are the column list's.

  // ---- Rows (SetTextAt and GetTextAt are the column list's) ----
  // The row text of the processor in the declared layout: "%s\t%s\t%s\t%s\t%s\t%s" of state, name, DV,
  // montage, general settings and additional parameters with a DV column, "%s\t%s\t%s\t%s" of state, name,
  // montage and general settings without. Files show by name (no folder, no extension) unless a shown text
  // is given.
  CString BuildRowText(UINT processor, const CString* shownGeneral = nullptr,
                       const CString* shownAdditional = nullptr);

  // ---- What the owner hands over (none of it owned) ----
  // Only recorded; the list's window parent stays as it is.
  CWnd* SetParent(CWnd* owner) {
    CWnd* previous = m_pOwner;
    m_pOwner = owner;
    return previous;
  }
  void SetProcessorManager(CProcessorManagerKeyFilteringAdapter* adapter) { m_pAdapter = adapter; }
  void SetDbLessRec(int dbLess) { m_bDbLess = dbLess; }
  void SetRecordingMontage(const CRecordingMontage* montage) { m_pMontage = montage; }
  void SetPatientID(const CString& patientId) { m_strPatientId = patientId; }
  void SetDigitalVideo(int on) { m_bDigitalVideo = on; }

  // ---- The controls of the selected row ----
  void OnSelChange(int row) { PrepareControlsAt(row); }
  void ClearControls();
  // The selected row's processor takes the recording montage, the general settings chosen for it and the
  // additional parameters chosen.
  void GlobalMontageChanged();

  // The full paths of the additional parameters selector's entries, in its order.
  const CStringArray& GetAdditionalPaths() const { return m_additionalPaths; }

  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

 protected:
  void PrepareControlsAt(int row) override;
  std::vector<CWnd*> ControlsInTabOrder() const override {
    return {m_pDVCheck.get(), m_pMontageCombo.get(), m_pGeneralCombo.get(), m_pAdditionalCombo.get()};
  }
  void FillGeneralSettingsCombo(UINT processor, int montageIndex);
  void FillAdditionalParametersCombo(UINT processor);

  afx_msg void OnCheckDV();
  afx_msg void OnMontageChanged();
  afx_msg void OnGeneralSetChanged();
  afx_msg void OnAdditionalParChanged();
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  enum Kind { kState, kName, kDV, kMontage, kGeneral, kAdditional, kKinds };
  struct ColumnParameters {
    int index = -1;
    int width = -1;
    int present = 0;
  };

  void InitColumnParameters();
  void Declare(Kind kind, UINT width);
  UINT IndexOf(Kind kind) const { return static_cast<UINT>(m_columns[kind].index); }
  bool Present(Kind kind) const { return m_columns[kind].present != 0; }
  // The recorded left edge of the kind's column, and of the column after it (the right edge when it is the
  // last); -1 when not recorded.
  int LeftOf(Kind kind) const;
  int RightOf(Kind kind, int rowRight) const;
  // The selected row; a failed precondition without one (-1 then, and without an adapter).
  int PickedRow();
  // The general settings path of the selector's choice in the processor's folder; empty without a choice.
  CString ChosenGeneralSettings(UINT processor) const;
  // Writes the parameters, rebuilds and stores the row's text; repaints unless told not to.
  void Store(UINT processor, const CString& montageName, const CString& general, const CString& additional,
             int digitalVideo, const CString* shownGeneral, const CString* shownAdditional, bool repaint);
  // The montage change and the recording montage's: the montage, general settings refilled for the index,
  // and the additional parameters chosen when `additionalToo`.
  void TakeMontage(const CString& montageName, int montageIndex, bool additionalToo);
  void Place(CRecComboBox& selector, const CRect& place, int itemHeight);

  std::unique_ptr<CRecCheck> m_pDVCheck;
  std::unique_ptr<CRecComboBox> m_pMontageCombo;
  std::unique_ptr<CRecComboBox> m_pGeneralCombo;
  std::unique_ptr<CRecComboBox> m_pAdditionalCombo;
  CFont m_montageFont;  // lives as long as the montage selector
  CStringArray m_additionalPaths;
  ColumnParameters m_columns[kKinds];
  int m_bDbLess = 0;
  CWnd* m_pOwner = nullptr;
  CProcessorManagerKeyFilteringAdapter* m_pAdapter = nullptr;
  const CRecordingMontage* m_pMontage = nullptr;
  CString m_strPatientId;
  int m_bDigitalVideo = 0;
};
