// CEditReformatedMontageDialog: edits one display (reformatted) montage: its name, its display channels
// (label, formula over the recording channels, trace colour) and its macros (the montage's globals, edited in
// CEditGlobalDialog). Channels are entered as a pair of electrodes picked on the electrode picture
// (CRefElectrodeMapWnd) or as a free formula; the dialog also moves, replaces and deletes channels, copies the
// montage to the clipboard and pastes one, and builds a montage of every recording channel re-referenced to one
// electrode or copied (OnCreateDefault).
//
// The dialog never edits the caller's montage: Edit and Show make a working copy inside the caller's recording
// montage (so it is one of its display montages while the dialog is open) and delete it when the modal loop
// ends, whichever way; Edit copies it back into the caller's montage only when the dialog ends with OK.
//
// The review program derives from this class and answers the four hooks (channel labels bound to events, no
// printing). Printing is the caller's business: after the dialog it reads IsPrintRequired, GetPrintTarget
// (1 the montage, 2 a macro) and GetCurSelGlobIx.
//
// "UseFormula" and "TraceColor" of section "DlgEditRefMtg" in the program's own profile (in the user folder)
// keep the state of "Formel als Name benutzen" and the trace colour between runs; OK writes them.
//
// Runs on the thread that owns its windows. The last-closed-by-OK flag is one per process.
#pragma once

#include "archivist/storage/archivistdialog.h"
#include "commons/editfilename.h"
#include "commons/lstboxex.h"
#include "platform/ui/control.h"
#include "platform/ui/gdiobject.h"

#define IDD_EDITREFORMATEDMONTAGE 16391
#define IDC_REFMTG_CHANNELS 21682
#define IDC_REFMTG_NAME 21683
#define IDC_REFMTG_DELETE 21684
#define IDC_REFMTG_ELECTRODE1 21685
#define IDC_REFMTG_ELECTRODE2 21686
#define IDC_REFMTG_DOWN 21687
#define IDC_REFMTG_FORMULA 21688
#define IDC_REFMTG_LABEL 21689
#define IDC_REFMTG_USE_FORMULA 21696
#define IDC_REFMTG_NEW_MACRO 21699
#define IDC_REFMTG_EDIT_MACRO 21701
#define IDC_REFMTG_DELETE_MACRO 21702
#define IDC_REFMTG_MACROS 21703
#define IDC_REFMTG_EDIT 21673
#define IDC_REFMTG_UP 21674
#define IDC_REFMTG_PICTURE_FRAME 21725
#define IDC_REFMTG_INSERT 21734
#define IDC_REFMTG_REPLACE 21735
#define IDC_REFMTG_ADD 21736
#define IDC_REFMTG_PICTURE_GROUP 21737
#define IDC_REFMTG_LABEL_TEXT 21738
#define IDC_REFMTG_BIPOLAR_TEXT 21739
#define IDC_REFMTG_FORMULA_TEXT 21740
#define IDC_REFMTG_CHANNEL_DATA 21741
#define IDC_REFMTG_BIPOLAR 21744
#define IDC_REFMTG_FORMULA_ENTRY 21745
#define IDC_REFMTG_COLOR 21773
#define IDC_REFMTG_PRINT 21790
#define IDC_REFMTG_COPY 21825
#define IDC_REFMTG_PASTE 21826
#define IDC_REFMTG_DEFAULT 21827
#define IDC_REFMTG_HELP 22035
#define IDC_REFMTG_1010A 22094
#define IDC_REFMTG_1020A 22098
#define IDC_REFMTG_1020B 22099
#define IDC_REFMTG_1010B 22100
#define IDC_REFMTG_BODY 22101
#define IDC_REFMTG_LIST 22102
#define IDC_REFMTG_ABORT 23368
#define IDC_REFMTG_COLOR_SAMPLE 23601

// The programs close every open montage editor with this message: the dialog ends as cancelled, unasked.
#define WM_CLOSE_MONTAGE_EDITOR (WM_USER + 197)

class CRecordingMontage;
class CReformatedMontage;
class CRefElectrodeMapWnd;

class CEditReformatedMontageDialog : public CArchivistDialog {
 public:
  static constexpr int kMaxNameLength = 16;
  static constexpr int kMaxLabelLength = 17;
  static constexpr UINT kMaxChannels = 128;

  explicit CEditReformatedMontageDialog(CWnd* parent = nullptr);
  ~CEditReformatedMontageDialog() override;

  // Hooks for the review program. Not called here.
  virtual int IsRefChInUse(UINT channel);
  // Whether something outside the montage (events) refers to the label; asked before a channel is deleted,
  // relabelled or dropped by the edit.
  virtual int IsRefChLabelInUse(CString label);
  // Whether a change of a macro also rewrites labels equal to their formula (the global editor's flag).
  virtual int IsToUpdateRefChLabelWhenChangGlobal();
  // Whether "Drucken" is offered, here and in the global editor.
  virtual int IsToEnablePrintPreview();

  // 1 when the dialog ended with OK: the montage then holds the edited copy. A montage without a recording
  // montage cannot be edited (0, nothing shown).
  int Edit(CReformatedMontage* montage);
  // The montage read-only; helpDisabled also disables "&Hilfe".
  void Show(const CReformatedMontage* montage, int helpDisabled);
  int IsPrintRequired() const { return m_bPrintRequired; }
  int GetPrintTarget() const { return m_nPrintTarget; }
  int GetCurSelGlobIx() const { return m_nSelectedGlobal; }
  void SetChanged() { m_bChanged = 1; }
  // Leaves the dialog for printing: asks to save a change (Yes OK, No cancel); 0 when the user cancelled.
  int ExitDlg();

  BOOL OnInitDialog() override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;
  void OnCancel() override;
  afx_msg void OnChangeMontagename();
  afx_msg void OnChangeFormula();
  afx_msg void OnChangeLabel();
  afx_msg void OnSelChangeChanList();
  afx_msg void OnAdd();
  afx_msg void OnInsert();
  afx_msg void OnReplace();
  afx_msg void OnBipolarMontage();
  afx_msg void OnEditFormula();
  afx_msg void OnClickUseFormula();
  afx_msg void OnSetColor();
  afx_msg void OnDeleteChannel();
  afx_msg void OnUpChannel();
  afx_msg void OnDownChannel();
  afx_msg void OnNewGlobal();
  afx_msg void OnEditGlobal();
  afx_msg void OnDeleteGlobal();
  afx_msg void OnPrintpreview();
  afx_msg void OnCopyToClipboard();
  afx_msg void OnPasteFromClipboard();
  afx_msg void OnCreateDefault();
  afx_msg void OnRef1010A();
  afx_msg void OnRef1010B();
  afx_msg void OnRef1020A();
  afx_msg void OnRef1020B();
  afx_msg void OnRefBody();
  afx_msg void OnRefList();
  afx_msg void OnClickCancel();
  afx_msg void OnHelpbutton();
  afx_msg BOOL OnHelpInfo(HELPINFO* info);
  afx_msg void OnPaint();
  afx_msg LRESULT OnSelect(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnSelectList(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnCloseMsg(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 protected:
  // 0 when the label, ignoring case, is a label of another display montage of the recording montage (the
  // caller's excluded), occurs more than once in the working montage, or is a recording channel's label.
  int IsRefChLabelUniqueInRecMtg(const CString& label) const;

  // The copy being edited; for derived dialogs and tests.
  CReformatedMontage* m_pWorking = nullptr;
  CRefElectrodeMapWnd* m_pElectrodeMap = nullptr;

 private:
  // Edit and Show: the working copy, the modal loop, the copy back (OK of Edit only) and the clean-up.
  int Run(const CReformatedMontage* montage, CReformatedMontage* target);

  // ---- Picture ----
  void LoadPic(UINT type);
  UINT GetMapType() const;
  UINT ChoosePictureType();
  int IsElectrode1Group(LPCSTR name) const;
  void AddRecordingEntries();
  void DestroyPicture();

  // ---- Button states ----
  void SetFlagOfChanging();
  void OnUpdateAddButtons();
  void OnUpdateButtonsRef();
  void OnUpdateButtonsGlb();
  void UpdateUpDnStatus();
  int HasNameAndChannels() const;

  // ---- Channel entry and list ----
  void SelectElectrode(const CString& text);
  void SwitchBipolarFormula();
  void OnEdit();
  // 0 add, 1 insert, 2 replace; 1 when the montage changed.
  int AddRefChannel(int mode);
  int ReplaceSelected(const CString& label, const CString& formula);
  void ReloadChannels(int first);
  CString ChannelLine(UINT channel) const;
  void RebuildLine(int item, BOOL selected);
  void GetTopBottomSelectedIndice(int& top, int& bottom) const;
  void MoveSelected(int direction);
  void UpdateColorSample(int definite);
  // After a change that may leave nothing selected: the entry controls become usable again.
  void ReleaseEntryControls();
  void ClearEntryFields();

  // ---- Data ----
  void LoadData();
  void SaveData();
  void ReadProfile();
  void WriteProfile() const;
  void FillMacroList();
  CString MontageNameText() const;
  CString ControlText(int id) const;
  void EndCancelled();
  // A name of the form "%d<rest>" cut to the name length that no display montage of the recording montage
  // bears (ignoring case).
  CString FreeMontageName(const CString& rest) const;
  int IsOtherMontageName(const CString& name) const;
  void PrintMacro(int printAsked, int index, int printValue);

  int m_bPrintEnabled = 1;
  CEditFileName m_name;
  CListBoxEx m_channels;
  CComboBox m_macros;
  CEdit m_formula;
  CEdit m_label;
  CButton m_print;
  CButton m_ok;
  CButton m_bipolar;
  CButton m_formulaEntry;
  CButton m_delete;
  CButton m_newMacro;
  CButton m_editMacro;
  CButton m_deleteMacro;
  CButton m_electrode1;
  CButton m_electrode2;
  CButton m_channelData;
  CButton m_replace;
  CButton m_useFormula;
  CButton m_add;
  CButton m_insert;
  CButton m_colorButton;
  CButton m_copy;
  CButton m_paste;
  CButton m_help;
  CButton m_pictureFrame;
  CButton m_default;
  CButton m_up;
  CButton m_down;
  CButton m_pictureTypes[6];
  CStatic m_labelText;
  CStatic m_bipolarText;
  CStatic m_formulaText;
  CStatic m_colorSample;

  int m_bChanged = 0;
  int m_bLoading = 0;
  int m_bReadOnly = 0;
  int m_bPrintRequired = 0;
  int m_nPrintTarget = 0;
  const CReformatedMontage* m_pCaller = nullptr;
  int m_nSelectedGlobal = -1;
  int m_bColorDefinite = 1;
  int m_bBipolar = 1;
  CRect m_colorSampleRect;
  COLORREF m_color = 0;
  int m_bHelpDisabled = 0;
  CRect m_pictureRect;
  CRgn m_pictureRegion;
  CFont m_listFont;
  int m_bSameFormula = 1;
  int m_bSameColor = 1;

  static int s_bLastClosedByOk;
};
