// The display-montage editor: its data, the picture, the macros, the clipboard and closing. The channel
// operations are in editreformmtgchannels.cpp, the default montages in editreformmtgdefault.cpp.
#include "archivist/montage/editreformmtgdlg.h"
#include "archivist/montage/montagenames.h"

#include "archivist/catalog/database/quilmaramodes.h"
#include "archivist/montage/editglobaldlg.h"
#include "archivist/montage/refelecmapwnd.h"
#include "archivist/storage/archivistmodule.h"
#include "archivist/storage/kvtclipboard.h"
#include "bedrock/versiontext.h"
#include "commons/commonsutil.h"
#include "commons/profile.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/msgmap.h"
#include "platform/ui/windowdc.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/reformmtg.h"
#include "wavestore/model/tsmtg.h"

namespace {

constexpr char kEditReformMtgDlgHelpTopic[] = "ARCHIVIST_IDD_EDITREFORMATEDMONTAGE";
// Characters a montage name cannot take (those of file names, and the full stop, semicolon, asterisk and
// ampersand).
constexpr char kEditReformMtgDlgProfileSection[] = "DlgEditRefMtg";
constexpr char kUseFormulaKey[] = "UseFormula";
constexpr char kTraceColorKey[] = "TraceColor";
// The application mode in which the body picture is shown first.
constexpr UINT kEditReformMtgDlgSleepMode = 3;
// This is also the last type that ChoosePictureType scores. The list, type 5, comes after it and
// is taken only when none of the drawn pictures fits.
constexpr UINT kBodyType = 4;

// Messages.
constexpr UINT kAskDeleteMacro = 22329;
constexpr UINT kMacroNotDeleted = 23122;
constexpr UINT kChannelsDeleted = 22322;
constexpr UINT kClipboardNotCopied = 23102;
constexpr UINT kClipboardBusy = 23103;
constexpr UINT kClipboardNoMontage = 23104;
constexpr UINT kEditReformMtgDlgNotReplaced = 23105;
constexpr UINT kAskReplaceMontage = 23106;
constexpr UINT kCopyWord = 23137;
constexpr UINT kEditReformMtgDlgNameExists = 23124;
constexpr UINT kNameIsRecordingMontage = 23134;
constexpr UINT kMacroIsElectrode = 22350;
constexpr UINT kAskDropEvents = 22351;
constexpr UINT kAskSaveChanges = 23136;
constexpr UINT kEditReformMtgDlgAskAbandon = 23237;
constexpr UINT kAskSaveMontage = 23123;

// The channel list's columns: title string and width in per cent of the row.
struct Column {
  UINT title;
  UINT width;
};
// The widths add up to 100 (13 + 35 + 10 + 12 + 12 + 18), so a column made wider here has to take
// its share from another one.
constexpr Column kEditReformMtgDlgColumns[] = {{23169, 13}, {23170, 35}, {23171, 10}, {23172, 12}, {23173, 12}, {23176, 18}};
constexpr UINT kEditReformMtgDlgColumnFormat = 9;

// The picture radios in the order of their types (0 10-20A ... 5 list).
constexpr int kPictureRadios[] = {IDC_REFMTG_1020A, IDC_REFMTG_1020B, IDC_REFMTG_1010A,
                                  IDC_REFMTG_1010B, IDC_REFMTG_BODY,  IDC_REFMTG_LIST};
// The order in which GetMapType looks at them.
constexpr int kMapTypeOrder[] = {2, 3, 0, 1, 4, 5};

// Disabled in the read-only view (help separately).
constexpr int kEditingControls[] = {IDC_REFMTG_PRINT,    IDC_REFMTG_NAME,          IDOK,
                                    IDC_REFMTG_DELETE,   IDC_REFMTG_NEW_MACRO,     IDC_REFMTG_DELETE_MACRO,
                                    IDC_REFMTG_BIPOLAR,  IDC_REFMTG_FORMULA_ENTRY, IDC_REFMTG_INSERT,
                                    IDC_REFMTG_ADD,      IDC_REFMTG_REPLACE,       IDC_REFMTG_USE_FORMULA,
                                    IDC_REFMTG_FORMULA,  IDC_REFMTG_LABEL,         IDC_REFMTG_COLOR};

// The program's own profile in the user folder.
CString ProfilePath() { return CString(KvtGetUserPath()) + KvtGetAppIniFileName(); }

// A montage read from the clipboard came with its recording and physical montages; the physical montage owns
// them all.
void DeletePasted(CReformatedMontage* pasted) {
  // Both owners are looked up before anything is freed, and only the topmost one found is deleted.
  // Deleting the pasted montage as well would free it twice.
  CRecordingMontage* recording = pasted->GetRecordingMontage();
  CPhysicalMontage* physical = recording ? recording->GetPhysicalMontage() : nullptr;
  if (physical)
    delete physical;
  else if (recording)
    delete recording;
  else
    delete pasted;
}

}  // namespace

// Shared by all instances of the dialog and kept after they close. OnOK sets it once its checks
// have passed, the cancelling paths clear it, and PrintMacro reads it to learn how the dialog went
// away.
int CEditReformatedMontageDialog::s_bLastClosedByOk = 0;

// IDOK and IDCANCEL need no entry, since the framework's dialog class routes them to the virtual
// OnOK and OnCancel. The abort button has its own handler, OnClickCancel, which asks a different
// question from OnCancel.
BEGIN_MESSAGE_MAP(CEditReformatedMontageDialog, CArchivistDialog)
  ON_EN_CHANGE(IDC_REFMTG_NAME, OnChangeMontagename)
  ON_EN_CHANGE(IDC_REFMTG_FORMULA, OnChangeFormula)
  ON_EN_CHANGE(IDC_REFMTG_LABEL, OnChangeLabel)
  ON_LBN_SELCHANGE(IDC_REFMTG_CHANNELS, OnSelChangeChanList)
  ON_BN_CLICKED(IDC_REFMTG_ADD, OnAdd)
  ON_BN_CLICKED(IDC_REFMTG_INSERT, OnInsert)
  ON_BN_CLICKED(IDC_REFMTG_REPLACE, OnReplace)
  ON_BN_CLICKED(IDC_REFMTG_BIPOLAR, OnBipolarMontage)
  ON_BN_CLICKED(IDC_REFMTG_FORMULA_ENTRY, OnEditFormula)
  ON_BN_CLICKED(IDC_REFMTG_USE_FORMULA, OnClickUseFormula)
  ON_BN_CLICKED(IDC_REFMTG_COLOR, OnSetColor)
  ON_BN_CLICKED(IDC_REFMTG_DELETE, OnDeleteChannel)
  ON_BN_CLICKED(IDC_REFMTG_UP, OnUpChannel)
  ON_BN_CLICKED(IDC_REFMTG_DOWN, OnDownChannel)
  ON_BN_CLICKED(IDC_REFMTG_NEW_MACRO, OnNewGlobal)
  ON_BN_CLICKED(IDC_REFMTG_EDIT_MACRO, OnEditGlobal)
  ON_BN_CLICKED(IDC_REFMTG_DELETE_MACRO, OnDeleteGlobal)
  ON_BN_CLICKED(IDC_REFMTG_PRINT, OnPrintpreview)
  ON_BN_CLICKED(IDC_REFMTG_COPY, OnCopyToClipboard)
  ON_BN_CLICKED(IDC_REFMTG_PASTE, OnPasteFromClipboard)
  ON_BN_CLICKED(IDC_REFMTG_DEFAULT, OnCreateDefault)
  ON_BN_CLICKED(IDC_REFMTG_1010A, OnRef1010A)
  ON_BN_CLICKED(IDC_REFMTG_1010B, OnRef1010B)
  ON_BN_CLICKED(IDC_REFMTG_1020A, OnRef1020A)
  ON_BN_CLICKED(IDC_REFMTG_1020B, OnRef1020B)
  ON_BN_CLICKED(IDC_REFMTG_BODY, OnRefBody)
  ON_BN_CLICKED(IDC_REFMTG_LIST, OnRefList)
  ON_BN_CLICKED(IDC_REFMTG_ABORT, OnClickCancel)
  ON_BN_CLICKED(IDC_REFMTG_HELP, OnHelpbutton)
  ON_WM_HELPINFO()
  ON_WM_PAINT()
  ON_MESSAGE(WM_ELECTRODEMAP_CLICK, OnSelect)
  ON_MESSAGE(WM_ELECTRODEMAP_PICK, OnSelectList)
  ON_MESSAGE(WM_CLOSE_MONTAGE_EDITOR, OnCloseMsg)
END_MESSAGE_MAP()

CEditReformatedMontageDialog::CEditReformatedMontageDialog(CWnd* parent)
    : CArchivistDialog(IDD_EDITREFORMATEDMONTAGE, parent) {
  m_name.SetInvalidChars(montagenames::kRefusedChars);
}

// DestroyPicture may run several times in the life of a dialog, and here it catches whatever Run
// and SaveData have not already released.
CEditReformatedMontageDialog::~CEditReformatedMontageDialog() { DestroyPicture(); }

int CEditReformatedMontageDialog::IsRefChInUse(UINT) { return 0; }
// As long as 0 comes back, the loop over the caller's channels in OnOK skips each one before it
// reaches the question about events.
int CEditReformatedMontageDialog::IsRefChLabelInUse(CString) { return 0; }
// Handed to the macro editor when an existing macro is changed. For a new macro OnNewGlobal passes
// 0 instead.
int CEditReformatedMontageDialog::IsToUpdateRefChLabelWhenChangGlobal() { return 1; }
int CEditReformatedMontageDialog::IsToEnablePrintPreview() { return m_bPrintEnabled; }

// The montage is both source and target, so it is overwritten only when the dialog is closed by
// OK. The result is 1 in that case and 0 otherwise, also for a montage that is null or has no
// recording montage.
int CEditReformatedMontageDialog::Edit(CReformatedMontage* montage) {
  m_bReadOnly = 0;
  return Run(montage, montage);
}

// With a null target Run has nowhere to write the working copy, so the montage shown keeps its
// contents however the dialog is closed.
void CEditReformatedMontageDialog::Show(const CReformatedMontage* montage, int helpDisabled) {
  m_bReadOnly = 1;
  m_bHelpDisabled = helpDisabled;
  Run(montage, nullptr);
}

// Runs the dialog on a working copy and assigns the copy to the target after OK. m_pWorking is
// valid only from its creation here to the deletion at the end, so the methods that use it must
// not be called outside that span.
int CEditReformatedMontageDialog::Run(const CReformatedMontage* montage, CReformatedMontage* target) {
  m_bChanged = m_bPrintRequired = m_nPrintTarget = 0;
  m_pCaller = montage;
  // The working copy lives in the caller's recording montage even for the read-only view: the name checks and
  // the formula compiler see it as one of its display montages. It is taken out again below.
  auto* recording = const_cast<CRecordingMontage*>(montage ? montage->GetRecordingMontage() : nullptr);
  if (!recording) return 0;
  if (recording->IsKindOf(RUNTIME_CLASS(CTraceScopeRecMtg))) {
    // The review program's montage: the copy keeps a cross-walk from the caller's channel order.
    CTraceScopeRefMtg* copy = static_cast<CTraceScopeRecMtg*>(recording)->CreateReformatedMontage();
    *copy = *montage;
    // Only now is the copy kept as its base type. The assignment above goes through the derived
    // pointer so that the compiler picks the assignment of CTraceScopeRefMtg.
    m_pWorking = copy;
  } else {
    m_pWorking = recording->CreateReformatedMontage();
    *m_pWorking = *montage;
  }
  const INT_PTR result = DoModal();
  // Closing by cancel does not go through SaveData, so the picture may still be there at this
  // point.
  DestroyPicture();
  if (result == IDOK && target) {
    // A montage of the review program takes the copy's cross-walk along, so that the caller can tell where its
    // channels went; a plain assignment would leave it a cross-walk of the wrong length.
    if (target->IsKindOf(RUNTIME_CLASS(CTraceScopeRefMtg)) && m_pWorking->IsKindOf(RUNTIME_CLASS(CTraceScopeRefMtg)))
      *static_cast<CTraceScopeRefMtg*>(target) = *static_cast<const CTraceScopeRefMtg*>(m_pWorking);
    else if (target->IsKindOf(RUNTIME_CLASS(CTraceScopeRefMtg)))
      *static_cast<CTraceScopeRefMtg*>(target) = *m_pWorking;
    else
      *target = *m_pWorking;
  }
  // This has to follow the write-back, which reads the copy, and it runs for both outcomes. The
  // member must be used and not a pointer remembered from above, because a paste replaces the
  // working copy by another montage.
  recording->DeleteReformatedMontage(m_pWorking);
  m_pWorking = nullptr;
  return result == IDOK && target ? 1 : 0;
}

// ---- Data ---------------------------------------------------------------------------------------------

void CEditReformatedMontageDialog::DoDataExchange(CDataExchange* pDX) {
  // Runs in both directions. The controls have to be attached first, because LoadData and SaveData
  // work through the member objects. OnPasteFromClipboard uses the same route to show its new
  // working copy.
  CArchivistDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_REFMTG_NAME, m_name);
  DDX_Control(pDX, IDC_REFMTG_CHANNELS, m_channels);
  DDX_Control(pDX, IDC_REFMTG_MACROS, m_macros);
  DDX_Control(pDX, IDC_REFMTG_FORMULA, m_formula);
  DDX_Control(pDX, IDC_REFMTG_LABEL, m_label);
  DDX_Control(pDX, IDC_REFMTG_PRINT, m_print);
  DDX_Control(pDX, IDOK, m_ok);
  DDX_Control(pDX, IDC_REFMTG_BIPOLAR, m_bipolar);
  DDX_Control(pDX, IDC_REFMTG_FORMULA_ENTRY, m_formulaEntry);
  DDX_Control(pDX, IDC_REFMTG_DELETE, m_delete);
  DDX_Control(pDX, IDC_REFMTG_NEW_MACRO, m_newMacro);
  DDX_Control(pDX, IDC_REFMTG_EDIT_MACRO, m_editMacro);
  DDX_Control(pDX, IDC_REFMTG_DELETE_MACRO, m_deleteMacro);
  DDX_Control(pDX, IDC_REFMTG_ELECTRODE1, m_electrode1);
  DDX_Control(pDX, IDC_REFMTG_ELECTRODE2, m_electrode2);
  DDX_Control(pDX, IDC_REFMTG_CHANNEL_DATA, m_channelData);
  DDX_Control(pDX, IDC_REFMTG_REPLACE, m_replace);
  DDX_Control(pDX, IDC_REFMTG_USE_FORMULA, m_useFormula);
  DDX_Control(pDX, IDC_REFMTG_ADD, m_add);
  DDX_Control(pDX, IDC_REFMTG_INSERT, m_insert);
  DDX_Control(pDX, IDC_REFMTG_COLOR, m_colorButton);
  DDX_Control(pDX, IDC_REFMTG_COPY, m_copy);
  DDX_Control(pDX, IDC_REFMTG_PASTE, m_paste);
  DDX_Control(pDX, IDC_REFMTG_HELP, m_help);
  DDX_Control(pDX, IDC_REFMTG_PICTURE_FRAME, m_pictureFrame);
  DDX_Control(pDX, IDC_REFMTG_DEFAULT, m_default);
  DDX_Control(pDX, IDC_REFMTG_UP, m_up);
  DDX_Control(pDX, IDC_REFMTG_DOWN, m_down);
  // The array index is the picture type itself. OnInitDialog and GetMapType depend on that, so
  // kPictureRadios must keep its order.
  for (int type = 0; type < 6; ++type) DDX_Control(pDX, kPictureRadios[type], m_pictureTypes[type]);
  DDX_Control(pDX, IDC_REFMTG_LABEL_TEXT, m_labelText);
  DDX_Control(pDX, IDC_REFMTG_BIPOLAR_TEXT, m_bipolarText);
  DDX_Control(pDX, IDC_REFMTG_FORMULA_TEXT, m_formulaText);
  DDX_Control(pDX, IDC_REFMTG_COLOR_SAMPLE, m_colorSample);
  if (pDX->m_bSaveAndValidate)
    SaveData();
  else
    LoadData();
}

// Fills the dialog from m_pWorking, both at opening and again after a paste. Everything set here
// must therefore stand up to being set a second time, which is why the lists are emptied before
// they are filled.
void CEditReformatedMontageDialog::LoadData() {
  // Filling the name edit is no change of the user's.
  m_bLoading = 1;
  m_name.SetWindowText(m_pWorking->GetMontageName());
  // The edit control sends its change notification while SetWindowText is still running, so the
  // flag may be dropped as soon as that call returns.
  m_bLoading = 0;
  m_channels.ResetContent();
  for (UINT channel = 0; channel < m_pWorking->GetNumChannels(); ++channel) m_channels.AddString(ChannelLine(channel));
  FillMacroList();
  m_name.LimitText(kMaxNameLength);
  m_label.LimitText(kMaxLabelLength);
  // Without macros this selects nothing and GetCurSel stays negative, which OnUpdateButtonsGlb
  // takes as the sign to disable the macro buttons.
  m_macros.SetCurSel(0);

  OnUpdateButtonsRef();
  OnUpdateButtonsGlb();
  // Entry starts in bipolar mode, and returns to it after a paste. The read-only view is switched
  // over later, in OnInitDialog.
  m_bBipolar = 1;
  SwitchBipolarFormula();
  m_electrode1.SetCheck(BST_CHECKED);
  m_electrode2.SetCheck(BST_UNCHECKED);
  m_bipolar.SetCheck(BST_CHECKED);
  m_formulaEntry.SetCheck(BST_UNCHECKED);

  m_colorSample.GetWindowRect(&m_colorSampleRect);
  // The rectangle is kept in client coordinates of the dialog, as drawing needs it, and not in the
  // screen coordinates that GetWindowRect returns.
  ScreenToClient(&m_colorSampleRect);
  // Black is set before the profile is read, because ReadProfile returns without touching the
  // colour when the profile cannot be opened.
  m_color = 0;
  m_bColorDefinite = 1;
  ReadProfile();

  // Must come after m_bColorDefinite is set, since without a definite colour the add, insert and
  // replace buttons are all disabled.
  OnUpdateAddButtons();
  m_copy.EnableWindow(HasNameAndChannels());
  m_nSelectedGlobal = m_macros.GetCurSel();
  m_bColorDefinite = 1;
}

// Restores the user's last colour and formula setting. If the profile does not open, the values
// already in the dialog stay. Only the exact text "Yes" checks the box; a missing key reads as
// "No".
void CEditReformatedMontageDialog::ReadProfile() {
  CFileProfile profile;
  if (!profile.Open(ProfilePath(), 1)) return;
  CString useFormula;
  UINT color = 0;
  profile.Read(kEditReformMtgDlgProfileSection, kUseFormulaKey, useFormula, "No");
  profile.Read(kEditReformMtgDlgProfileSection, kTraceColorKey, color, 0);
  profile.Close();
  m_color = color;
  m_useFormula.SetCheck(useFormula == "Yes" ? BST_CHECKED : BST_UNCHECKED);
}

// Called from SaveData only, so a cancelled dialog leaves the stored settings as they were. If the
// profile does not open, the settings are dropped without a message.
void CEditReformatedMontageDialog::WriteProfile() const {
  CFileProfile profile;
  if (!profile.Open(ProfilePath(), 0)) return;
  CString present;
  // Only the success of this read counts, not the text it yields: a missing key is taken to mean
  // that the section has still to be created.
  if (!profile.Read(kEditReformMtgDlgProfileSection, kUseFormulaKey, present)) profile.CreateSection(kEditReformMtgDlgProfileSection);
  profile.Write(kEditReformMtgDlgProfileSection, kUseFormulaKey, m_useFormula.GetCheck() == BST_CHECKED ? "Yes" : "No");
  profile.Write(kEditReformMtgDlgProfileSection, kTraceColorKey, static_cast<UINT>(m_color));
  profile.Close();
}

void CEditReformatedMontageDialog::SaveData() {
  // Channels and macros are changed in the working copy as the user edits them, but the name
  // reaches it only here. Until then the copy carries the name it was loaded with, and OnOK relies
  // on that. The qualified call runs the base class's setter without virtual dispatch.
  m_pWorking->CLogicalMontage::SetMontageName(MontageNameText());
  WriteProfile();
  DestroyPicture();
}

// An entry's position in the list must equal the macro's index in the montage, because
// OnEditGlobal and OnDeleteGlobal pass the selected position straight on. A list style that sorts
// would break this.
void CEditReformatedMontageDialog::FillMacroList() {
  m_macros.ResetContent();
  for (UINT global = 0; global < m_pWorking->GetNumGlobals(); ++global)
    m_macros.AddString(m_pWorking->GetGlobalName(global));
}

CString CEditReformatedMontageDialog::ControlText(int id) const {
  CString text;
  GetDlgItemText(id, text);
  return text;
}

CString CEditReformatedMontageDialog::MontageNameText() const { return ControlText(IDC_REFMTG_NAME); }

// Counts the lines of the channel list and not the channels of the working copy. After a change to
// the channels the list has to be refreshed before SetFlagOfChanging is called, or the buttons
// follow the old state.
int CEditReformatedMontageDialog::HasNameAndChannels() const {
  return !MontageNameText().IsEmpty() && m_channels.GetCount() > 0 ? 1 : 0;
}

BOOL CEditReformatedMontageDialog::OnInitDialog() {
  // The framework's part attaches the controls and runs LoadData, so it must come before anything
  // below that touches a control.
  CArchivistDialog::OnInitDialog();
  // The list draws its column titles with its own font; the controls of a template get none here, so the
  // list is given the template's (Arial, 8 points at 96 dots per inch).
  if (!m_listFont.GetSafeHandle()) m_listFont.CreateFont(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
  // A control does not copy the font it is given, so the font has to be a member that outlives the
  // list. Its height comes from 8 points * 96 / 72 = 10.67, rounded to 11; the minus sign asks for
  // character height.
  m_channels.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_listFont.GetSafeHandle()), TRUE);
  for (const Column& column : kEditReformMtgDlgColumns) m_channels.AddColumn(ArchivistLoadString(column.title), column.width, kEditReformMtgDlgColumnFormat);
  m_print.EnableWindow(HasNameAndChannels() && !m_bReadOnly && IsToEnablePrintPreview());
  m_copy.EnableWindow(HasNameAndChannels());
  m_up.EnableWindow(FALSE);
  m_down.EnableWindow(FALSE);
  m_paste.EnableWindow(FALSE);
  if (m_bReadOnly) {
    m_default.EnableWindow(FALSE);
    // LoadData has just chosen bipolar entry, so the read-only view can be switched to the formula
    // fields only after the base class call.
    m_bBipolar = 0;
    SwitchBipolarFormula();
    // The buttons for copying and for opening a macro are not in the array: in the read-only view
    // the montage can still be copied, and OnEditGlobal shows the macro without letting it be
    // changed.
    for (int id : kEditingControls) GetDlgItem(id)->EnableWindow(FALSE);
    if (m_bHelpDisabled) m_help.EnableWindow(FALSE);
  } else {
    // This query works without opening the clipboard, so there is nothing to close afterwards.
    m_paste.EnableWindow(IsClipboardFormatAvailable(KvtGetClipboardFormat(RUNTIME_CLASS(CReformatedMontage))));
  }

  CRect frame, dialog;
  m_pictureFrame.GetWindowRect(&frame);
  GetWindowRect(&dialog);
  // Positions are taken from the corner of the dialog window, not of its client area. With the
  // dialog at (100, 50) and a frame from (300, 120) to (700, 420) the picture spans (200, 50) to
  // (595, 345), so it is 5 pixels narrower and lower than the frame.
  m_pictureRect.SetRect(frame.left - dialog.left, frame.top - dialog.top - 20, frame.right - dialog.left - 5,
                        frame.bottom - dialog.top - 25);
  // The region starts at (0, 0) because LoadPic uses it in the picture's own coordinates.
  // DestroyPicture deletes it, so each run of the dialog makes one to the size of its frame.
  if (!m_pictureRegion.GetSafeHandle()) m_pictureRegion.CreateRectRgn(0, 0, frame.Width(), frame.Height());

  // The dialog owns this object and frees it in DestroyPicture. It has to exist before
  // ChoosePictureType, which tries the picture types out on it.
  m_pElectrodeMap = new CRefElectrodeMapWnd;
  const UINT type = ChoosePictureType();
  m_pictureTypes[type].SetCheck(BST_CHECKED);
  m_pElectrodeMap->Reset();
  AddRecordingEntries();
  m_pElectrodeMap->Create(WS_CHILD | WS_VISIBLE, m_pictureRect, this, 0, FALSE);
  // The macros are entries of the picture too (the list shows them beside the recording channels).
  LoadPic(type);
  if (CQuilmaraModes::GetMode() == kEditReformMtgDlgSleepMode) {
    OnRefBody();
    m_pictureTypes[0].SetCheck(BST_UNCHECKED);
    m_pictureTypes[type].SetCheck(BST_UNCHECKED);
    // The body radio is checked last because the type chosen above may itself be the body picture,
    // and the line before would then clear it again.
    m_pictureTypes[kBodyType].SetCheck(BST_CHECKED);
  }
  return 1;
}

// ---- Picture ------------------------------------------------------------------------------------------

UINT CEditReformatedMontageDialog::ChoosePictureType() {
  // Each recording channel whose first electrode is found in a picture, regardless of case, gives
  // that picture a point, so an electrode used by several channels counts several times. Scores of
  // 12, 19, 19, 7 and 0 for types 0 to 4 give type 1, since the second 19 is not greater than the
  // first.
  const CRecordingMontage* recording = m_pWorking->GetRecordingMontage();
  UINT best = 0;
  UINT bestScore = 0;
  for (UINT type = 0; type <= kBodyType; ++type) {
    m_pElectrodeMap->SetMapDef(type);
    const CElectrodeMapDef* map = m_pElectrodeMap->GetElectrodeMapDef();
    UINT score = 0;
    // A type without a map definition skips the loop and scores 0.
    for (UINT channel = 0; map && channel < recording->GetNumChannels(); ++channel) {
      const CString name = recording->GetElectrodeName1(channel);
      for (UINT electrode = 0; electrode < map->GetNumElectrodes(); ++electrode)
        if (name.CompareNoCase(map->GetElectrodeNameAt(electrode)) == 0) ++score;
    }
    // Ties go to the earlier picture.
    if (type == 0 || score > bestScore) {
      best = type;
      bestScore = score;
    }
  }
  // When no picture knows any of the electrodes, the list is used, as it needs no drawn positions.
  if (bestScore == 0) best = CRefElectrodeMapWnd::kListType;
  // The loop leaves the last type it tried in place, so the chosen one has to be set again.
  m_pElectrodeMap->SetMapDef(best);
  return best;
}

int CEditReformatedMontageDialog::IsElectrode1Group(LPCSTR name) const {
  const CRecordingMontage* recording = m_pWorking->GetRecordingMontage();
  const CPhysicalMontage* physical = recording ? recording->GetPhysicalMontage() : nullptr;
  return physical && physical->IsElecOfGroup(name) ? 1 : 0;
}

// Both callers, OnInitDialog and LoadPic, call Reset on the picture directly before this.
void CEditReformatedMontageDialog::AddRecordingEntries() {
  const CRecordingMontage* recording = m_pWorking->GetRecordingMontage();
  for (UINT channel = 0; channel < recording->GetNumChannels(); ++channel) {
    LPCSTR first = recording->GetElectrodeName1(channel);
    m_pElectrodeMap->AddElectrode(first, recording->GetElectrodeName2(channel), IsElectrode1Group(first));
  }
}

// Builds the picture anew for one type, with the recording channels first and the macros after
// them. The macros are read from the list control and not from the montage, so a handler that
// changes a macro must update the list before it calls this.
void CEditReformatedMontageDialog::LoadPic(UINT type) {
  if (!m_pElectrodeMap) return;
  m_pElectrodeMap->DeleteMapDef();
  m_pElectrodeMap->SetMapDef(type);
  m_pElectrodeMap->Reset();
  AddRecordingEntries();
  for (int item = 0; item < m_macros.GetCount(); ++item) {
    CString macro;
    m_macros.GetLBText(item, macro);
    m_pElectrodeMap->AddElectrode(macro, CRefElectrodeMapWnd::kMacroSecondName, IsElectrode1Group(macro));
  }
  if (m_pElectrodeMap->GetSafeHwnd())
    m_pElectrodeMap->RedrawWindow(nullptr, &m_pictureRegion, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
}

// Returns the first checked radio in the order of kMapTypeOrder, or 0 when none is checked. The
// macro handlers use it to redraw the picture the user is looking at.
UINT CEditReformatedMontageDialog::GetMapType() const {
  for (int type : kMapTypeOrder)
    if (m_pictureTypes[type].GetCheck() == BST_CHECKED) return static_cast<UINT>(type);
  return 0;
}

// May be called repeatedly: the pointer is cleared after the delete. The window is destroyed first
// if it still exists.
void CEditReformatedMontageDialog::DestroyPicture() {
  if (m_pElectrodeMap) {
    if (m_pElectrodeMap->GetSafeHwnd()) m_pElectrodeMap->DestroyWindow();
    delete m_pElectrodeMap;
    m_pElectrodeMap = nullptr;
  }
  m_pictureRegion.DeleteObject();
}

void CEditReformatedMontageDialog::OnRef1010A() { LoadPic(2); }
void CEditReformatedMontageDialog::OnRef1010B() { LoadPic(3); }
void CEditReformatedMontageDialog::OnRef1020A() { LoadPic(0); }
void CEditReformatedMontageDialog::OnRef1020B() { LoadPic(1); }
void CEditReformatedMontageDialog::OnRefBody() { LoadPic(4); }
void CEditReformatedMontageDialog::OnRefList() { LoadPic(5); }

LRESULT CEditReformatedMontageDialog::OnSelect(WPARAM wParam, LPARAM lParam) {
  if (m_bReadOnly) return 0;
  const CString* picked = reinterpret_cast<const CString*>(lParam);
  // A message may carry both flags. The single click is handled first, so the picked electrode is
  // already in the entry fields when the double click adds the channel.
  if (wParam & ELECTRODEMAP_SINGLE) {
    // While several channels are selected the pick is ignored altogether, including the double
    // click.
    if (m_channels.GetSelCount() > 1) return 0;
    SelectElectrode(picked ? *picked : CString());
  }
  if (wParam & ELECTRODEMAP_DOUBLE) {
    // The state of the add button stands for the completeness of the entry, as OnUpdateAddButtons
    // keeps it. A double click with an incomplete entry is answered by a tone of 400 Hz for 200
    // milliseconds.
    if (m_add.IsWindowEnabled()) {
      if (AddRefChannel(0)) {
        UpdateUpDnStatus();
        SetFlagOfChanging();
        OnUpdateButtonsRef();
        OnUpdateAddButtons();
      }
    } else {
      Beep(400, 200);
    }
  }
  return 1;
}

LRESULT CEditReformatedMontageDialog::OnSelectList(WPARAM wParam, LPARAM lParam) { return OnSelect(wParam, lParam); }

// ---- Macros -------------------------------------------------------------------------------------------

void CEditReformatedMontageDialog::PrintMacro(int printAsked, int index, int printValue) {
  // Closes the dialog and leaves a note of what to print in members that outlive the window. Run
  // clears the request and the target at the next start.
  if (!printAsked || !HasNameAndChannels()) return;
  if (!ExitDlg()) return;
  // A negative printValue means that printing depends on how the dialog closed. OnNewGlobal passes
  // -1 and so prints only after an accepted OK, while OnEditGlobal passes 1.
  m_bPrintRequired = printValue < 0 ? s_bLastClosedByOk : printValue;
  m_nPrintTarget = 2;
  m_nSelectedGlobal = index;
}

void CEditReformatedMontageDialog::OnNewGlobal() {
  CEditGlobalDialog editor(this);
  // The index -1 asks for a new macro. It is expected at the end of the montage's macros, which is
  // why the last one is read below.
  const int added = editor.Edit(m_pWorking, -1, 0, IsToEnablePrintPreview());
  if (added) {
    const int item = m_macros.AddString(m_pWorking->GetGlobalName(m_pWorking->GetNumGlobals() - 1));
    m_macros.SetCurSel(item);
    SetFlagOfChanging();
    OnUpdateButtonsGlb();
    LoadPic(GetMapType());
  }
  if (editor.IsPrintRequired() && HasNameAndChannels()) {
    // A refused OK leaves the dialog open: it must not pass for a closing by OK of an earlier dialog.
    s_bLastClosedByOk = 0;
    PrintMacro(1, static_cast<int>(m_pWorking->GetNumGlobals()) - 1, -1);
  }
}

void CEditReformatedMontageDialog::OnEditGlobal() {
  const int index = m_macros.GetCurSel();
  if (index < 0) return;
  CEditGlobalDialog editor(this);
  if (m_bReadOnly) {
    // The read-only view opens the macro for display, so nothing in the list, the channels or the
    // picture has to be refreshed.
    editor.Show(m_pWorking, index, m_bHelpDisabled);
  } else if (editor.Edit(m_pWorking, index, IsToUpdateRefChLabelWhenChangGlobal(), IsToEnablePrintPreview())) {
    // The text of a list entry cannot be changed in place, so the entry is taken out and inserted
    // again at the same position. Removing it also loses the selection, which is set again
    // afterwards.
    m_macros.DeleteString(static_cast<UINT>(index));
    m_macros.InsertString(index, m_pWorking->GetGlobalName(static_cast<UINT>(index)));
    m_macros.SetCurSel(index);
    SetFlagOfChanging();
    OnUpdateButtonsGlb();
    // The global editor may have rewritten formulas and labels of the channels that use the macro.
    if (m_channels.GetCount() > 0) ReloadChannels(0);
    LoadPic(GetMapType());
  }
  PrintMacro(editor.IsPrintRequired(), index, 1);
}

void CEditReformatedMontageDialog::OnDeleteGlobal() {
  const int index = m_macros.GetCurSel();
  if (index < 0) return;
  if (AfxMessageBox(ArchivistLoadString(kAskDeleteMacro), MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  // The count is taken before the deletion so that it can be compared afterwards with the number
  // of macros left in the montage.
  const int before = m_macros.GetCount();
  int deleted = 0;
  if (!m_pWorking->CarryDeleteGlobal(static_cast<UINT>(index), &deleted)) {
    AfxMessageBox(ArchivistLoadString(kMacroNotDeleted), MB_OK);
    return;
  }
  if (deleted > 0) {
    CString report;
    report.Format("%s: %d.", ArchivistLoadString(kChannelsDeleted).GetString(), deleted);
    AfxMessageBox(report, MB_OK);
  }
  // Deleting a macro can delete channels as well, so the whole channel list is rebuilt from the
  // working copy.
  m_channels.ResetContent();
  ReloadChannels(0);
  // If exactly one macro is gone, only its entry is removed. Otherwise the positions no longer
  // match the montage, and the list is filled anew.
  if (static_cast<int>(m_pWorking->GetNumGlobals()) == before - 1) {
    m_macros.DeleteString(static_cast<UINT>(index));
    // The count is already the reduced one. Of four macros, deleting position 1 keeps position 1
    // selected, and deleting position 3 selects 2. After the only macro is deleted the result is
    // -1, no selection.
    m_macros.SetCurSel(index < m_macros.GetCount() ? index : m_macros.GetCount() - 1);
  } else {
    FillMacroList();
    m_macros.SetCurSel(0);
  }
  UpdateUpDnStatus();
  SetFlagOfChanging();
  OnUpdateButtonsRef();
  OnUpdateButtonsGlb();
  LoadPic(GetMapType());
}

// ---- Clipboard ----------------------------------------------------------------------------------------

void CEditReformatedMontageDialog::OnCopyToClipboard() {
  if (!OpenClipboard(m_hWnd)) {
    AfxMessageBox(ArchivistLoadString(kClipboardBusy), MB_OK | MB_ICONERROR);
    return;
  }
  // Allowed only while the clipboard is open; it makes this window the owner. From here on every
  // path reaches CloseClipboard, as other programs are locked out until then.
  EmptyClipboard();
  if (!KvtSetClipboardData(m_pWorking)) AfxMessageBox(ArchivistLoadString(kClipboardNotCopied), MB_OK | MB_ICONERROR);
  CloseClipboard();
}

CString CEditReformatedMontageDialog::FreeMontageName(const CString& rest) const {
  return montagenames::FreeName(rest, kMaxNameLength,
                                [this](const CString& name) { return IsOtherMontageName(name) != 0; });
}

// Compares without regard to case against every display montage of the recording. Unlike the check
// in OnOK it leaves out neither the working copy nor the caller's montage, so their names count as
// taken too.
int CEditReformatedMontageDialog::IsOtherMontageName(const CString& name) const {
  const CRecordingMontage* recording = m_pWorking->GetRecordingMontage();
  for (UINT m = 0; m < recording->GetNumReformatedMontages(); ++m)
    if (name.CompareNoCase(recording->GetReformatedMontageAt(static_cast<int>(m))->GetMontageName()) == 0) return 1;
  return 0;
}

void CEditReformatedMontageDialog::OnPasteFromClipboard() {
  if (!OpenClipboard(m_hWnd)) {
    AfxMessageBox(ArchivistLoadString(kClipboardBusy), MB_OK | MB_ICONERROR);
    return;
  }
  auto* pasted = static_cast<CReformatedMontage*>(KvtGetClipboardData(RUNTIME_CLASS(CReformatedMontage)));
  if (!pasted) {
    AfxMessageBox(ArchivistLoadString(kClipboardNoMontage), MB_OK | MB_ICONERROR);
    CloseClipboard();
    return;
  }
  // With an empty channel list there is nothing to lose, and the question is not asked.
  if (m_channels.GetCount() == 0 ||
      AfxMessageBox(ArchivistLoadString(kAskReplaceMontage), MB_OKCANCEL) == IDOK) {
    CRecordingMontage* recording = m_pWorking->GetRecordingMontage();
    const CString name = FreeMontageName(ArchivistLoadString(kCopyWord) + "_" + pasted->GetMontageName());
    // The import comes before the old working copy is deleted, so a refused import leaves the
    // user's montage untouched.
    if (recording->ImportReformatedMontage(pasted, name)) {
      recording->DeleteReformatedMontage(m_pWorking);
      // The name was free before the import, so looking it up finds the imported montage. It takes
      // over as working copy, and Run removes it at the end like the first one.
      m_pWorking = recording->GetReformatedMontage(name);
      // Loads the whole dialog from the new working copy. LoadData suppresses the change
      // notification of the name, so the OK button has to be enabled by hand afterwards.
      UpdateData(FALSE);
      m_ok.EnableWindow(TRUE);
      if (IsToEnablePrintPreview()) m_print.EnableWindow(TRUE);
    } else {
      AfxMessageBox(ArchivistLoadString(kEditReformMtgDlgNotReplaced), MB_OK | MB_ICONERROR);
    }
  }
  // Reached after a successful import, a refused one and a declined question alike, since the
  // pasted object belongs to this method in each case.
  DeletePasted(pasted);
  CloseClipboard();
}

// ---- Button states ------------------------------------------------------------------------------------

void CEditReformatedMontageDialog::SetFlagOfChanging() {
  // Stays set until the next Run. ExitDlg looks at this flag, while OnCancel and OnClickCancel
  // take an enabled OK button as the sign of unsaved changes.
  m_bChanged = 1;
  const int complete = HasNameAndChannels();
  m_ok.EnableWindow(complete);
  m_copy.EnableWindow(complete);
  m_print.EnableWindow(complete && !m_bReadOnly && IsToEnablePrintPreview());
}

void CEditReformatedMontageDialog::OnChangeMontagename() {
  if (!m_bLoading) SetFlagOfChanging();
}

void CEditReformatedMontageDialog::OnUpdateAddButtons() {
  if (m_bReadOnly) return;
  const bool filled = m_bBipolar ? !ControlText(IDC_REFMTG_ELECTRODE1).IsEmpty() && !ControlText(IDC_REFMTG_ELECTRODE2).IsEmpty()
                                 : !ControlText(IDC_REFMTG_LABEL).IsEmpty() && !ControlText(IDC_REFMTG_FORMULA).IsEmpty();
  const bool complete = filled && m_bColorDefinite;
  const int selected = m_channels.GetSelCount();
  m_add.EnableWindow(complete);
  m_insert.EnableWindow(complete && selected == 1);
  // Replacing does not ask for filled fields. With two channels selected, empty fields and a
  // definite colour, only this button of the three is enabled.
  m_replace.EnableWindow(m_bColorDefinite && selected >= 1);
}

void CEditReformatedMontageDialog::OnUpdateButtonsRef() {
  if (m_bReadOnly) return;
  m_delete.EnableWindow(m_channels.GetSelCount() >= 1);
}

void CEditReformatedMontageDialog::OnUpdateButtonsGlb() {
  const bool selected = m_macros.GetCurSel() >= 0;
  m_editMacro.EnableWindow(selected);
  // Only deleting depends on the mode; the other button stays usable in the read-only view, where
  // it just shows the macro.
  if (!m_bReadOnly) m_deleteMacro.EnableWindow(selected);
}

void CEditReformatedMontageDialog::UpdateUpDnStatus() {
  if (m_bReadOnly) return;
  m_up.EnableWindow(FALSE);
  m_down.EnableWindow(FALSE);
  // The value -1 stands for no selection and leaves both buttons off. Of five channels with 0 and
  // 2 selected, top is 0 and bottom is 2: up stays off, and down is enabled because 2 is less than
  // 4.
  int top = -1, bottom = -1;
  GetTopBottomSelectedIndice(top, bottom);
  if (top > 0) m_up.EnableWindow(TRUE);
  if (bottom >= 0 && bottom < m_channels.GetCount() - 1) m_down.EnableWindow(TRUE);
}

// ---- Closing ------------------------------------------------------------------------------------------

void CEditReformatedMontageDialog::OnOK() {
  const CString name = MontageNameText();
  const CRecordingMontage* recording = m_pWorking->GetRecordingMontage();
  const CReformatedMontage* found = recording->GetReformatedMontage(name);
  // The working copy and the caller's montage both stand for the montage being edited, so neither
  // of them makes the name a duplicate. The loop below repeats the test without regard to case.
  bool taken = found && found != m_pWorking && found != m_pCaller;
  for (UINT m = 0; !taken && m < recording->GetNumReformatedMontages(); ++m) {
    const CReformatedMontage* other = recording->GetReformatedMontageAt(static_cast<int>(m));
    taken = other != m_pWorking && other != m_pCaller && name.CompareNoCase(other->GetMontageName()) == 0;
  }
  if (taken) {
    AfxMessageBox(ArchivistLoadString(kEditReformMtgDlgNameExists), MB_OK);
    return;
  }
  if (name.CompareNoCase(recording->GetMontageName()) == 0) {
    AfxMessageBox(ArchivistLoadString(kNameIsRecordingMontage), MB_OK);
    return;
  }
  // A macro must not share its name with an electrode of the recording, again ignoring case. The
  // message names the first macro found, and the dialog stays open.
  for (UINT global = 0; global < m_pWorking->GetNumGlobals(); ++global) {
    const CString macro = m_pWorking->GetGlobalName(global);
    for (UINT channel = 0; channel < recording->GetNumChannels(); ++channel) {
      if (macro.CompareNoCase(recording->GetElectrodeName1(channel)) != 0) continue;
      CString message;
      message.Format("%s -- %s.", ArchivistLoadString(kMacroIsElectrode).GetString(), macro.GetString());
      AfxMessageBox(message, MB_OK);
      return;
    }
  }
  // SaveData has not run yet, so the working copy still has the name it was loaded with. The
  // question about events therefore concerns only a montage that keeps its name.
  if (name.CompareNoCase(m_pWorking->GetMontageName()) == 0 && m_pWorking->IsKindOf(RUNTIME_CLASS(CTraceScopeRefMtg)) &&
      m_pCaller->GetNumChannels() > 0) {
    const auto* edited = static_cast<const CTraceScopeRefMtg*>(m_pWorking);
    for (UINT channel = 0; channel < m_pCaller->GetNumChannels(); ++channel) {
      if (edited->GetChanCrsWlkOrgToNew(static_cast<WORD>(channel)) != CTraceScopeRefMtg::kInserted) continue;
      const CString label = m_pCaller->GetLabel(channel);
      // A label matters only if it is in use and appears nowhere else. If another channel still
      // carries it, no question is asked.
      if (!IsRefChLabelInUse(label) || !IsRefChLabelUniqueInRecMtg(label)) continue;
      if (AfxMessageBox(ArchivistLoadString(kAskDropEvents), MB_YESNO | MB_ICONQUESTION) != IDYES) return;
      // One consent covers all the channels concerned, so the search ends here.
      break;
    }
  }
  // Set only after all checks. A refused OK leaves the earlier value standing, so a caller that
  // needs to tell the difference has to clear it first, as OnNewGlobal does.
  s_bLastClosedByOk = 1;
  CArchivistDialog::OnOK();
}

// Closes without any question. Callers that want the user's consent have to ask before this.
void CEditReformatedMontageDialog::EndCancelled() {
  s_bLastClosedByOk = 0;
  EndDialog(IDCANCEL);
}

void CEditReformatedMontageDialog::OnCancel() {
  // Cleared before the question, so that a "yes" can set it again through OnOK. If OnOK then
  // refuses, the dialog stays open and the flag stays 0.
  s_bLastClosedByOk = 0;
  if (!m_ok.IsWindowEnabled()) {
    EndDialog(IDCANCEL);
    return;
  }
  switch (AfxMessageBox(ArchivistLoadString(kAskSaveChanges), MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES: OnOK(); break;
    case IDNO: EndDialog(IDCANCEL); break;
    default: break;
  }
}

void CEditReformatedMontageDialog::OnClickCancel() {
  if (m_ok.IsWindowEnabled() &&
      AfxMessageBox(ArchivistLoadString(kEditReformMtgDlgAskAbandon), MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;
  EndCancelled();
}

LRESULT CEditReformatedMontageDialog::OnCloseMsg(WPARAM, LPARAM) {
  EndCancelled();
  return 0;
}

// Returns 0 only when the user cancels the question about saving; the print handlers then give up
// their request.
int CEditReformatedMontageDialog::ExitDlg() {
  if (!m_bChanged) {
    OnCancel();
    return 1;
  }
  switch (AfxMessageBox(ArchivistLoadString(kAskSaveMontage), MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES: OnOK(); return 1;
    case IDNO: OnCancel(); return 1;
    default: return 0;
  }
}

void CEditReformatedMontageDialog::OnPrintpreview() {
  if (!ExitDlg()) return;
  // Set after the dialog has been told to close, which works because the object outlives its
  // window. Target 1 is the montage, while PrintMacro uses 2 for a macro.
  m_bPrintRequired = 1;
  m_nPrintTarget = 1;
}

void CEditReformatedMontageDialog::OnHelpbutton() { HelpFunction(ArchivistGetLibInstance(), kEditReformMtgDlgHelpTopic); }

BOOL CEditReformatedMontageDialog::OnHelpInfo(HELPINFO*) {
  OnHelpbutton();
  return FALSE;
}

// ---- Label uniqueness ---------------------------------------------------------------------------------

int CEditReformatedMontageDialog::IsRefChLabelUniqueInRecMtg(const CString& label) const {
  // The label has to pass three tests: no other display montage carries it, the working copy has
  // it at most once, and no channel of the recording montage has it. Case is ignored throughout.
  const CRecordingMontage* recording = m_pWorking->GetRecordingMontage();
  for (UINT m = 0; m < recording->GetNumReformatedMontages(); ++m) {
    const CReformatedMontage* other = recording->GetReformatedMontageAt(static_cast<int>(m));
    // The caller's montage is the state before editing and would nearly match the working copy, so
    // it is skipped; the working copy is counted separately below.
    if (other == m_pWorking || other == m_pCaller) continue;
    for (UINT channel = 0; channel < other->GetNumChannels(); ++channel)
      if (label.CompareNoCase(other->GetLabel(channel)) == 0) return 0;
  }
  int count = 0;
  for (UINT channel = 0; channel < m_pWorking->GetNumChannels(); ++channel)
    if (label.CompareNoCase(m_pWorking->GetLabel(channel)) == 0) ++count;
  // One occurrence is the channel itself, and none is fine as well, which is what OnOK meets when
  // the labelled channel has been deleted.
  if (count > 1) return 0;
  for (UINT channel = 0; channel < recording->GetNumChannels(); ++channel)
    if (label.CompareNoCase(recording->GetLabel(channel)) == 0) return 0;
  return 1;
}
