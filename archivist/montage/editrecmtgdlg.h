// CEditRecordingMontageDialog: the modal editor of one recording montage: its name, its base frequency and
// its ordered recorded channels (electrode 1 against electrode 2, sampling rate, trace type, unit, trace
// colour), with an electrode map on which the user picks electrodes, and copy and paste of the whole
// montage through the clipboard.
//
// The dialog never edits the caller's montage in place: Edit and Show create a working copy among the
// recording montages of the montage's own physical montage, run the dialog on it and remove it again in
// every case; Edit writes it back into the caller's montage only when the dialog ends with OK.
//
// Modes, fixed before the dialog opens: editable (Edit with editable 1); channels locked (Edit with
// editable 0, or a subclass that sets m_bReadOnly): only the electrodes and colour of existing channels
// change, through Replace; view-only (Show): nothing changes.
//
// The last channel data (sampling rate, type, unit, colour) are kept in the section "DlgEditRecMtg" of the
// running program's own profile in the user's folder. The channels may also come from the channel mapping
// of the acquisition device that the hardware profile "hwsetup.ini" names. Everything runs on the thread that
// owns the dialog.
#pragma once

#include "archivist/storage/archivistdialog.h"
#include "commons/editfilename.h"
#include "commons/lstboxex.h"
#include "platform/ui/control.h"
#include "platform/ui/gdiobject.h"

#define IDD_EDITRECORDINGMONTAGE 16392
#define IDC_RECMTG_EDIT 21673
#define IDC_RECMTG_UP 21674
#define IDC_RECMTG_CHANNELS 21682
#define IDC_RECMTG_DELETE 21684
#define IDC_RECMTG_ELECTRODE1 21685
#define IDC_RECMTG_ELECTRODE2 21686
#define IDC_RECMTG_DOWN 21687
#define IDC_RECMTG_MAPFRAME 21725
#define IDC_RECMTG_INSERT 21734
#define IDC_RECMTG_REPLACE 21735
#define IDC_RECMTG_ADD 21736
#define IDC_RECMTG_NAME 21753
#define IDC_RECMTG_TYPE 21754
#define IDC_RECMTG_UNIT 21755
#define IDC_RECMTG_FREQUENCY 21756
#define IDC_RECMTG_TARGET1 21757
#define IDC_RECMTG_TARGET2 21758
#define IDC_RECMTG_COLOR 21773
#define IDC_RECMTG_BASEFREQUENCY 21779
#define IDC_RECMTG_PRINTPREVIEW 21790
#define IDC_RECMTG_COPY 21825
#define IDC_RECMTG_PASTE 21826
#define IDC_RECMTG_IMPORTMAPPING 21827
#define IDC_RECMTG_HELP 22035
#define IDC_RECMTG_MAP1010A 22090
#define IDC_RECMTG_MAP1010B 22091
#define IDC_RECMTG_MAP1020A 22092
#define IDC_RECMTG_MAP1020B 22095
#define IDC_RECMTG_MAPBODY 22096
#define IDC_RECMTG_MAPLIST 22097
#define IDC_RECMTG_COLORSAMPLE 23601
#define IDC_RECMTG_CANCEL 23368

class CElectrodeMapWnd;
class CRecordingMontage;
class CReformatedMontage;

class CEditRecordingMontageDialog : public CArchivistDialog {
 public:
  // A montage holds at most this many channels; names at most this many characters.
  static constexpr int kMaxChannels = 128;
  static constexpr int kMaxNameLength = 16;
  // The lowest rate one channel of an accepted montage must reach (samples per second).
  static constexpr UINT kMinTopFrequency = 64;

  explicit CEditRecordingMontageDialog(CWnd* parent = nullptr);
  ~CEditRecordingMontageDialog() override;

  // 1 when the dialog ended with OK: the montage then holds the edited copy. A montage without a physical
  // montage cannot be edited (0, nothing shown).
  int Edit(CRecordingMontage* montage, int editable);
  // Shows the montage without letting anything change; hideHelp disables the help button too. The physical
  // montage holds the working copy while the dialog runs.
  void Show(const CRecordingMontage* montage, int hideHelp);
  // Whether the user asked to print while the dialog ran, and what (1: the recording montage).
  int IsPrintRequired() const { return m_bPrintRequired; }
  int GetPrintTarget() const { return m_nPrintTarget; }
  int GetCurSelRefMtgIndex() const { return m_nRefMtgIndex; }
  int GetCurSelGlobIndex() const { return m_nGlobIndex; }
  void SetChanged() { m_bChanged = 1; }

  virtual int CanEditReformatedMontage(CReformatedMontage*) { return !m_bReadOnly; }
  virtual int CanDeleteReformatedMontage(CReformatedMontage*) { return !m_bReadOnly; }
  virtual void OnDeletingReformatedMontage(CReformatedMontage*) {}

 protected:
  // Whether events of the open recording are attached to the channel label; a change of such a channel
  // asks first. This class knows no recording: 0.
  virtual int IsRecChLabelInUse(CString label);
  // Handed to the model when a channel changes: whether labels of display channels follow.
  virtual int IsToUpdateRefChLabelWhenChangRecCh();
  // The working copy of the montage, made in its physical montage and assigned from it; null when the
  // physical montage refuses it.
  virtual CRecordingMontage* MakeWorkingCopy(const CRecordingMontage* montage);
  CRecordingMontage* GetWorkingMontage() const { return m_pWorking; }

  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

  afx_msg void OnChangeRecordingmontagename();
  afx_msg void OnUpdateAddButtons();
  afx_msg void OnChangeElectrode2();
  afx_msg void OnSelChangeChanList();
  afx_msg void OnSelChangeBasefrequency();
  afx_msg void OnSelChangeType();
  afx_msg void OnSelChangeUnit();
  afx_msg void OnSelChangeFrequency();
  afx_msg void OnAdd();
  afx_msg void OnInsert();
  afx_msg void OnReplace();
  afx_msg void OnSetColor();
  afx_msg void OnDeleteChannel();
  afx_msg void OnUpChannel();
  afx_msg void OnDownChannel();
  afx_msg void OnPrintpreview();
  afx_msg void OnCopyToClipboard();
  afx_msg void OnPasteFromClipboard();
  // Replaces the channels by the channel mapping of the workstation's acquisition device.
  afx_msg void OnImportMapping();
  afx_msg void OnRec1020A();
  afx_msg void OnRec1020B();
  afx_msg void OnRec1010A();
  afx_msg void OnRec1010B();
  afx_msg void OnRecBody();
  afx_msg void OnRecList();
  afx_msg void OnClickCancel();
  afx_msg void OnHelpbutton();
  afx_msg BOOL OnHelpInfo(HELPINFO* info);
  afx_msg void OnPaint();
  afx_msg void OnDestroy();
  afx_msg LRESULT OnSelect(WPARAM flags, LPARAM name);
  afx_msg LRESULT OnSelectList(WPARAM flags, LPARAM names);
  DECLARE_MESSAGE_MAP()

  void SetFlagOfChanging();
  void UpdateEditButtonsRec();
  void UpdateUpDnStatus();
  // -1, -1 when nothing is selected.
  void GetTopBottomSelectedIndice(int* top, int* bottom);
  // Rebuilds the rows from `from` to the end out of the working montage.
  void ReloadChannels(UINT from);
  // Print: leaves the dialog as OK or Cancel would; 0 when the user cancelled the question.
  int ExitDlg();
  void LoadPic(UINT mapType);
  void UpdateColorSample(int defined);
  // The fields follow the selected channels.
  void OnEdit();
  void SelectElectrode(CString name);
  void LoadSamplingFrequencies();
  // 0 Add, 1 Insert, 2 Replace.
  void AddRecChannel(int mode);

  // Channels may not be added, inserted, deleted, moved, pasted or imported.
  int m_bReadOnly = 0;
  // Nothing may change.
  int m_bViewOnly = 0;
  int m_bHideHelp = 0;

 private:
  enum ApplyField { kApplyElectrode1, kApplyElectrode2, kApplyFrequency, kApplyType, kApplyUnit, kApplyColor };
  static constexpr int kApplyFields = 6;

  // Makes the working copy, runs the dialog and removes the copy; the dialog's result.
  INT_PTR RunOn(const CRecordingMontage* montage, CRecordingMontage* writeBack);
  void DestroyMapWindow();
  // 1 when the acquisition device that the hardware profile names reports a channel mapping.
  static int ProbeChannelMapping();
  // The map type with the most electrodes of the physical montage; the list when none has any.
  UINT ChooseMapType();
  void GiveMapElectrodes();
  void CheckMapButton(UINT mapType);
  CString ChannelRow(UINT channel) const;
  void AppendRow(UINT channel);
  void ReplaceRow(UINT channel);
  void FillBaseFrequencies();
  // Fills the unit list for the type (1 to 32); an empty list for any other.
  void FillUnits(UINT type);
  void ReadProfile();
  void WriteProfile();
  CString Electrode(int id) const;
  static CString SelectedText(const CComboBox& box);
  // The number an entry of the base frequency or sampling rate list stands for; 0 for none.
  static UINT SelectedNumber(const CComboBox& box);
  int SelectedCount();
  bool IsSelected(int row);
  bool AreFieldsComplete();
  // Asks a per-channel question: the label under the heading string, then the question. Returns the
  // KvMsgBox result.
  int AskAboutChannel(UINT heading, LPCSTR label, UINT question, bool several);
  void ShowRowSelection(int row);

  CRecordingMontage* m_pWorking = nullptr;
  const CRecordingMontage* m_pCaller = nullptr;
  int m_bChanged = 0;
  int m_bPrintRequired = 0;
  int m_nPrintTarget = 0;
  int m_nRefMtgIndex = -1;
  int m_nGlobIndex = -1;
  COLORREF m_traceColor = 0;
  int m_bColorDefined = 1;
  CRect m_colorSample;
  int m_bFilledOnce = 0;
  int m_bColumnsDefined = 0;
  // Texts set while the controls fill are no changes of the user.
  int m_bLoading = 0;
  int m_apply[kApplyFields] = {};
  CElectrodeMapWnd* m_pMap = nullptr;
  CRect m_mapRect;
  CRgn m_mapRegion;

  CFont m_listFont;
  CEditFileName m_name;
  CListBoxEx m_channels;
  CComboBox m_baseFrequency;
  CComboBox m_frequency;
  CComboBox m_type;
  CComboBox m_unit;
};
