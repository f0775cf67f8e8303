// The recording montage editor's frame: its modes, filling and saving, the channel list, deleting and
// moving channels, the electrode map, the clipboard, closing, printing and help. The channel fields and
// Add, Insert and Replace are in recchanneledit.cpp.
#include "archivist/montage/editrecmtgdlg.h"
#include "archivist/montage/montagenames.h"

#include <memory>

#include "archivist/catalog/database/quilmaramodes.h"
#include "archivist/montage/elecmapwnd.h"
#include "archivist/storage/archivistmodule.h"
#include "archivist/storage/kvtclipboard.h"
#include "bedrock/versiontext.h"
#include "commons/commonsutil.h"
#include "commons/profile.h"
#include "platform/base/module.h"
#include "platform/ui/app.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/msgmap.h"
#include "platform/ui/windowdc.h"
#include "prompter/kvmsgbox.h"
#include "wavestore/model/elecgroup.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/recmtg.h"

namespace {

// Characters a montage name cannot take.
constexpr char kProfileSection[] = "DlgEditRecMtg";
// In this mode OnInitDialog puts the body picture over the one that ChooseMapType picked.
constexpr UINT kSleepMode = 3;
// This is a map type as LoadPic takes it, and also the place of the body button in kMapButtons.
constexpr UINT kBodyMap = 4;

// Column titles and widths (per cent) of the channel list.
constexpr struct {
  UINT title;
  // The widths are shares of the list and add up to 100: 13 + 35 + 10 + 12 + 12 + 18. A new column
  // has to take its share from the others, and ChannelRow has to write one more field.
  UINT width;
} kEditRecMtgDlgColumns[] = {{23169, 13}, {23170, 35}, {23171, 10}, {23172, 12}, {23173, 12}, {23176, 18}};
constexpr UINT kColumnFormat = 9;

// The map radio buttons, by map type 0 to 5.
constexpr int kMapButtons[] = {IDC_RECMTG_MAP1020A, IDC_RECMTG_MAP1020B, IDC_RECMTG_MAP1010A,
                               IDC_RECMTG_MAP1010B, IDC_RECMTG_MAPBODY,  IDC_RECMTG_MAPLIST};

// Controls that change channels or the montage: disabled while the channels are locked.
constexpr int kChannelControls[] = {IDC_RECMTG_IMPORTMAPPING, IDC_RECMTG_PRINTPREVIEW, IDC_RECMTG_NAME,
                                    IDC_RECMTG_DELETE,        IDC_RECMTG_BASEFREQUENCY, IDC_RECMTG_ADD,
                                    IDC_RECMTG_INSERT,        IDC_RECMTG_FREQUENCY,    IDC_RECMTG_TYPE,
                                    IDC_RECMTG_UNIT};
// These are disabled on top of kChannelControls when the montage is merely shown. When it is
// opened by Edit with editable 0 they are not disabled here, so a channel can still be replaced or
// recoloured although none can be added or deleted.
constexpr int kViewOnlyControls[] = {IDOK, IDC_RECMTG_REPLACE, IDC_RECMTG_COLOR};

// Messages.
constexpr UINT kTooSlow = 22063;
constexpr UINT kEditRecMtgDlgNotMovedUp = 22272;
constexpr UINT kEditRecMtgDlgNotMovedDown = 22273;
constexpr UINT kAskDelete = 22328;
constexpr UINT kClipboardRefused = 23102;
constexpr UINT kEditRecMtgDlgClipboardBusy = 23103;
constexpr UINT kNothingToPaste = 23104;
constexpr UINT kPasteRefused = 23105;
constexpr UINT kEditRecMtgDlgAskReplaceMontage = 23106;
constexpr UINT kNotDeleted = 23119;
constexpr UINT kEditRecMtgDlgNameExists = 23120;
constexpr UINT kAskSaveForPrint = 23121;
constexpr UINT kAskSetBase = 23132;
constexpr UINT kNameIsTemplate = 23134;
constexpr UINT kEditRecMtgDlgAskSave = 23136;
constexpr UINT kEditRecMtgDlgCopyWord = 23137;
constexpr UINT kAskAbandon = 23237;
constexpr UINT kDeleting = 23579;
constexpr UINT kAskKeepBase = 61266;

// The physical montage that came from the clipboard with the pasted montage owns it.
struct PastedDeleter {
  // Deleting the physical montage takes the recording montage with it, so deleting both would free
  // the recording montage twice. A montage without a physical one is deleted itself. unique_ptr
  // does not call the deleter for null, so the pointer needs no test.
  void operator()(CRecordingMontage* montage) const {
    if (CPhysicalMontage* physical = montage->GetPhysicalMontage())
      delete physical;
    else
      delete montage;
  }
};

int Ask(UINT text, UINT type) { return AfxMessageBox(ArchivistLoadString(text), type); }

CString RecMontageProfilePath() { return CString(KvtGetUserPath()) + KvtGetAppIniFileName(); }

// A text shorter than the prefix comes back whole from Left and then fails the comparison, so no
// length check is needed.
bool StartsWithNoCase(const CString& text, const char* prefix) {
  const CString head = text.Left(static_cast<int>(CString(prefix).GetLength()));
  return head.CompareNoCase(prefix) == 0;
}

}  // namespace

BEGIN_MESSAGE_MAP(CEditRecordingMontageDialog, CArchivistDialog)
  ON_EN_CHANGE(IDC_RECMTG_NAME, OnChangeRecordingmontagename)
  ON_EN_CHANGE(IDC_RECMTG_ELECTRODE1, OnUpdateAddButtons)
  ON_EN_CHANGE(IDC_RECMTG_ELECTRODE2, OnChangeElectrode2)
  ON_LBN_SELCHANGE(IDC_RECMTG_CHANNELS, OnSelChangeChanList)
  ON_CBN_SELCHANGE(IDC_RECMTG_BASEFREQUENCY, OnSelChangeBasefrequency)
  ON_CBN_SELCHANGE(IDC_RECMTG_TYPE, OnSelChangeType)
  ON_CBN_SELCHANGE(IDC_RECMTG_UNIT, OnSelChangeUnit)
  ON_CBN_SELCHANGE(IDC_RECMTG_FREQUENCY, OnSelChangeFrequency)
  ON_BN_CLICKED(IDC_RECMTG_ADD, OnAdd)
  ON_BN_CLICKED(IDC_RECMTG_INSERT, OnInsert)
  ON_BN_CLICKED(IDC_RECMTG_REPLACE, OnReplace)
  ON_BN_CLICKED(IDC_RECMTG_COLOR, OnSetColor)
  ON_BN_CLICKED(IDC_RECMTG_DELETE, OnDeleteChannel)
  ON_BN_CLICKED(IDC_RECMTG_UP, OnUpChannel)
  ON_BN_CLICKED(IDC_RECMTG_DOWN, OnDownChannel)
  ON_BN_CLICKED(IDC_RECMTG_PRINTPREVIEW, OnPrintpreview)
  ON_BN_CLICKED(IDC_RECMTG_COPY, OnCopyToClipboard)
  ON_BN_CLICKED(IDC_RECMTG_PASTE, OnPasteFromClipboard)
  ON_BN_CLICKED(IDC_RECMTG_IMPORTMAPPING, OnImportMapping)
  ON_BN_CLICKED(IDC_RECMTG_MAP1020A, OnRec1020A)
  ON_BN_CLICKED(IDC_RECMTG_MAP1020B, OnRec1020B)
  ON_BN_CLICKED(IDC_RECMTG_MAP1010A, OnRec1010A)
  ON_BN_CLICKED(IDC_RECMTG_MAP1010B, OnRec1010B)
  ON_BN_CLICKED(IDC_RECMTG_MAPBODY, OnRecBody)
  ON_BN_CLICKED(IDC_RECMTG_MAPLIST, OnRecList)
  ON_BN_CLICKED(IDC_RECMTG_CANCEL, OnClickCancel)
  ON_BN_CLICKED(IDC_RECMTG_HELP, OnHelpbutton)
  ON_WM_HELPINFO()
  ON_WM_PAINT()
  ON_WM_DESTROY()
  ON_MESSAGE(WM_ELECTRODEMAP_CLICK, OnSelect)
  ON_MESSAGE(WM_ELECTRODEMAP_PICK, OnSelectList)
END_MESSAGE_MAP()

CEditRecordingMontageDialog::CEditRecordingMontageDialog(CWnd* parent)
    : CArchivistDialog(IDD_EDITRECORDINGMONTAGE, parent) {
  m_name.SetInvalidChars(montagenames::kRefusedChars, 1);
}

// RunOn has normally destroyed the map and set the pointer to null by now, and deleting null does
// nothing.
CEditRecordingMontageDialog::~CEditRecordingMontageDialog() { delete m_pMap; }

// The montage is both source and target: RunOn edits a copy and assigns it back after OK, so after
// Cancel the caller's object keeps its content. Null, or a montage without a physical montage,
// gives 0 without a dialog.
int CEditRecordingMontageDialog::Edit(CRecordingMontage* montage, int editable) {
  m_bViewOnly = 0;
  m_bReadOnly = !editable;
  return RunOn(montage, montage) == IDOK ? 1 : 0;
}

// No target is passed to RunOn, so the caller's montage stays as it was whatever way the dialog
// closes.
void CEditRecordingMontageDialog::Show(const CRecordingMontage* montage, int hideHelp) {
  m_bViewOnly = 1;
  m_bReadOnly = 1;
  m_bHideHelp = hideHelp;
  RunOn(montage, nullptr);
}

// Runs the dialog on a working copy and removes the copy from the physical montage afterwards,
// whatever the result. writeBack may be null. The order at the end matters: the copy is assigned
// back first, because DeleteRecordingMontage ends its life.
INT_PTR CEditRecordingMontageDialog::RunOn(const CRecordingMontage* montage, CRecordingMontage* writeBack) {
  m_bChanged = 0;
  m_bPrintRequired = 0;
  m_nPrintTarget = 0;
  // OnOK needs the caller's montage to tell it from its neighbours: it still stands in the
  // physical montage under its old name, and an unchanged name must not count as taken.
  m_pCaller = montage;
  if (!montage || !montage->GetPhysicalMontage()) return IDCANCEL;
  // The copy lives among the physical montage's recording montages while the dialog runs, so that the
  // model's checks see its neighbours; Show's montage is const, its physical montage gets the copy all the
  // same and loses it again below.
  m_pWorking = MakeWorkingCopy(montage);
  if (!m_pWorking) return IDCANCEL;
  const INT_PTR result = DoModal();
  if (result == IDOK && writeBack) *writeBack = *m_pWorking;
  // A paste may have put an imported montage of the same physical montage in the copy's place.
  m_pWorking->GetPhysicalMontage()->DeleteRecordingMontage(m_pWorking);
  m_pWorking = nullptr;
  // The map is usually gone already through saving or OnDestroy; DestroyMapWindow does nothing the
  // second time.
  DestroyMapWindow();
  return result;
}

// The new montage becomes a child of the physical montage, hence the const_cast. Whoever calls
// this has to take it out again with DeleteRecordingMontage, as RunOn does, or the physical
// montage keeps an extra entry.
CRecordingMontage* CEditRecordingMontageDialog::MakeWorkingCopy(const CRecordingMontage* montage) {
  CPhysicalMontage* physical = const_cast<CPhysicalMontage*>(montage->GetPhysicalMontage());
  CRecordingMontage* working = physical->CreateRecordingMontage();
  *working = *montage;
  return working;
}

int CEditRecordingMontageDialog::IsRecChLabelInUse(CString) { return 0; }

int CEditRecordingMontageDialog::IsToUpdateRefChLabelWhenChangRecCh() { return 1; }

// ---- Filling and saving ----------------------------------------------------------------------------------

void CEditRecordingMontageDialog::DoDataExchange(CDataExchange* pDX) {
  CArchivistDialog::DoDataExchange(pDX);
  // The channel list paints its column titles with its own font, which the platform's dialogs do not hand
  // to their controls: it gets the template's font before it is attached.
  if (!m_channels.GetSafeHwnd() && !m_listFont.GetSafeHandle() && m_listFont.CreatePointFont(80, "Arial")) {
    if (CWnd* list = GetDlgItem(IDC_RECMTG_CHANNELS))
      list->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_listFont.GetSafeHandle()), FALSE);
  }
  DDX_Control(pDX, IDC_RECMTG_NAME, m_name);
  DDX_Control(pDX, IDC_RECMTG_CHANNELS, m_channels);
  DDX_Control(pDX, IDC_RECMTG_BASEFREQUENCY, m_baseFrequency);
  DDX_Control(pDX, IDC_RECMTG_FREQUENCY, m_frequency);
  DDX_Control(pDX, IDC_RECMTG_TYPE, m_type);
  DDX_Control(pDX, IDC_RECMTG_UNIT, m_unit);
  // Saving writes just the name, because channel edits go into m_pWorking at once when they are
  // made. The profile is written while the controls still exist to be read.
  if (pDX->m_bSaveAndValidate) {
    // The name was checked against the other montages (the caller's own excepted) by OnOK.
    m_pWorking->CLogicalMontage::SetMontageName(Electrode(IDC_RECMTG_NAME));
    WriteProfile();
    DestroyMapWindow();
    return;
  }
  // Filling runs again when a paste calls UpdateData(FALSE). Without this flag the list would get
  // its columns a second time.
  if (!m_bColumnsDefined) {
    for (const auto& column : kEditRecMtgDlgColumns)
      m_channels.AddColumn(ArchivistLoadString(column.title), column.width, kColumnFormat);
    m_bColumnsDefined = 1;
  }
  // Texts set while filling are no changes of the user.
  m_bLoading = 1;
  m_name.SetWindowText(m_pWorking->GetMontageName());
  m_bLoading = 0;
  m_name.LimitText(kMaxNameLength);
  FillBaseFrequencies();
  m_channels.ResetContent();
  // Row n of the list stands for channel n of the working copy. The handlers pass row numbers
  // straight to the montage, so list and montage have to change together.
  for (UINT channel = 0; channel < m_pWorking->GetNumChannels(); ++channel) AppendRow(channel);
  UpdateEditButtonsRec();
  if (CWnd* sample = GetDlgItem(IDC_RECMTG_COLORSAMPLE)) {
    // The sample control serves only to mark a place: OnPaint draws the colour on the dialog
    // itself, which is why the rectangle is converted from screen to client coordinates.
    sample->GetWindowRect(&m_colorSample);
    ScreenToClient(&m_colorSample);
  }
  // Black is the start value; ReadProfile below replaces it when the profile can be opened.
  m_traceColor = 0;
  m_bColorDefined = 1;
  m_type.ResetContent();
  // Trace types are numbered from 1, so list row 0 is type 1 and row 31 is type 32.
  for (UINT type = 1; type <= 32; ++type) m_type.AddString(KvtGetTraceTypeName(type));
  CheckDlgButton(IDC_RECMTG_TARGET1, BST_CHECKED);
  CheckDlgButton(IDC_RECMTG_TARGET2, BST_UNCHECKED);
  // This has to follow the filling of the type list, since the stored type is looked up among its
  // entries.
  ReadProfile();
  OnUpdateAddButtons();
  GetDlgItem(IDC_RECMTG_COPY)->EnableWindow(!Electrode(IDC_RECMTG_NAME).IsEmpty() && m_channels.GetCount() > 0);
  m_bColorDefined = 1;
}

void CEditRecordingMontageDialog::ReadProfile() {
  CFileProfile profile;
  // Without a profile the controls keep what DoDataExchange has just set.
  if (!profile.Open(RecMontageProfilePath(), 0)) return;
  CString frequency, type, unit;
  UINT colour = 0;
  profile.Read(kProfileSection, "Frequency", frequency, "200");
  profile.Read(kProfileSection, "Type", type, KvtGetTraceTypeName(1));
  profile.Read(kProfileSection, "Unit", unit, KvtGetUnitName(1));
  profile.Read(kProfileSection, "TraceColor", colour, 0);
  profile.Close();
  // The first entry that begins with the stored text; without one the selection stays.
  const int rate = m_frequency.FindString(-1, frequency);
  if (rate >= 0) m_frequency.SetCurSel(rate);
  const int typeRow = m_type.FindString(-1, type);
  if (typeRow >= 0) m_type.SetCurSel(typeRow);
  // The unit list is cut down to the stored unit alone, which is then selected.
  m_unit.ResetContent();
  m_unit.SetCurSel(m_unit.AddString(unit));
  m_traceColor = colour;
  m_bColorDefined = 1;
}

// Keeps the channel fields for the next time the dialog opens. A list without a selection writes
// nothing, so its earlier entry in the profile survives.
void CEditRecordingMontageDialog::WriteProfile() {
  CFileProfile profile;
  if (!profile.Open(RecMontageProfilePath(), 0)) return;
  profile.Write(kProfileSection, "Electrode1", Electrode(IDC_RECMTG_ELECTRODE1));
  profile.Write(kProfileSection, "Electrode2", Electrode(IDC_RECMTG_ELECTRODE2));
  if (m_frequency.GetCurSel() >= 0) profile.Write(kProfileSection, "Frequency", SelectedText(m_frequency));
  if (m_type.GetCurSel() >= 0) profile.Write(kProfileSection, "Type", SelectedText(m_type));
  if (m_unit.GetCurSel() >= 0) profile.Write(kProfileSection, "Unit", SelectedText(m_unit));
  profile.Write(kProfileSection, "TraceColor", static_cast<UINT>(m_traceColor));
  profile.Close();
}

// The base class call comes first because it attaches and fills the controls through
// DoDataExchange; the name and the row count read below depend on it. After that the buttons are
// set for the mode, and the map is built last.
BOOL CEditRecordingMontageDialog::OnInitDialog() {
  CArchivistDialog::OnInitDialog();
  const bool complete = !Electrode(IDC_RECMTG_NAME).IsEmpty() && m_channels.GetCount() > 0;
  GetDlgItem(IDC_RECMTG_PRINTPREVIEW)->EnableWindow(complete && !m_bViewOnly);
  GetDlgItem(IDC_RECMTG_COPY)->EnableWindow(complete);
  // Nothing is selected yet, so there is nothing to move; UpdateUpDnStatus enables Up and Down
  // once a selection allows it. Paste is enabled below if the montage may be edited and the
  // clipboard holds a recording montage.
  for (int id : {IDC_RECMTG_UP, IDC_RECMTG_DOWN, IDC_RECMTG_PASTE}) GetDlgItem(id)->EnableWindow(FALSE);
  if (m_bReadOnly) {
    for (int id : kChannelControls) GetDlgItem(id)->EnableWindow(FALSE);
    if (m_bViewOnly) {
      for (int id : kViewOnlyControls) GetDlgItem(id)->EnableWindow(FALSE);
      if (m_bHideHelp) GetDlgItem(IDC_RECMTG_HELP)->EnableWindow(FALSE);
    }
  } else if (!m_bViewOnly &&
             IsClipboardFormatAvailable(KvtGetClipboardFormat(RUNTIME_CLASS(CRecordingMontage)))) {
    GetDlgItem(IDC_RECMTG_PASTE)->EnableWindow(TRUE);
  }
  // This can only take the button away. It runs after the mode settings and does not enable the
  // button again for a locked montage.
  if (!ProbeChannelMapping()) GetDlgItem(IDC_RECMTG_IMPORTMAPPING)->EnableWindow(FALSE);

  // The map window covers the inside of its frame.
  GetDlgItem(IDC_RECMTG_MAPFRAME)->GetWindowRect(&m_mapRect);
  ScreenToClient(&m_mapRect);
  // The size is taken before the rectangle shrinks: the redraw region is as large as the whole
  // frame, the map window only as large as its inside. A frame of 200 by 150 gives a map of 190 by
  // 133, since 5 + 5 go from the width and 12 + 5 from the height.
  const CSize frame = m_mapRect.Size();
  m_mapRect.DeflateRect(5, 12, 5, 5);
  if (!m_mapRegion.GetSafeHandle()) m_mapRegion.CreateRectRgn(0, 0, frame.cx, frame.cy);
  m_pMap = new CElectrodeMapWnd;
  // Works on the map object before it has a window. Picture and electrodes are therefore in place
  // when Create shows it.
  const UINT mapType = ChooseMapType();
  GiveMapElectrodes();
  m_pMap->Create(WS_CHILD | WS_VISIBLE, m_mapRect, this, 0, FALSE);
  // The mode wins over the best matching picture. LoadPic changes the picture but not the radio
  // buttons, so the button is checked separately.
  if (CQuilmaraModes::GetMode() == kSleepMode) {
    LoadPic(kBodyMap);
    CheckMapButton(kBodyMap);
  } else {
    CheckMapButton(mapType);
  }
  return TRUE;
}

void CEditRecordingMontageDialog::OnDestroy() {
  DestroyMapWindow();
  CArchivistDialog::OnDestroy();
}

// Reached from saving, from OnDestroy and from RunOn, in some runs more than once. Setting the
// pointer to null makes the later calls return at once and lets LoadPic see that there is no map.
void CEditRecordingMontageDialog::DestroyMapWindow() {
  if (!m_pMap) return;
  if (m_pMap->GetSafeHwnd()) m_pMap->DestroyWindow();
  delete m_pMap;
  m_pMap = nullptr;
}

// ---- The channel list ------------------------------------------------------------------------------------

CString CEditRecordingMontageDialog::ChannelRow(UINT channel) const {
  const CString label = m_pWorking->GetLabel(channel);
  CString row;
  // The fields follow the order of kEditRecMtgDlgColumns, separated by tabs. The number shown
  // counts from 1, so channel 0 reads 1. As the number is part of the text, a row has to be
  // written anew when its channel moves.
  row.Format("%u\t%s\t%u\t%s\t%s\t\x01%lu", channel + 1, label.GetString(), m_pWorking->GetFrequency(channel),
             KvtGetTraceTypeName(m_pWorking->GetType(channel)), KvtGetUnitName(m_pWorking->GetUnit(channel)),
             static_cast<unsigned long>(m_pWorking->GetColor(channel)));
  return row;
}

void CEditRecordingMontageDialog::AppendRow(UINT channel) { m_channels.AddString(ChannelRow(channel)); }

// The text is built from the working copy, so the montage has to be changed before this is called.
// The row inserted is a new one and is not selected; callers that want to keep the selection set
// it again.
void CEditRecordingMontageDialog::ReplaceRow(UINT channel) {
  m_channels.DeleteString(channel);
  m_channels.InsertString(static_cast<int>(channel), ChannelRow(channel));
}

// Rows above from are taken to be right and stay. The others are deleted from the bottom up, so
// that a deletion does not shift the rows still to be deleted.
void CEditRecordingMontageDialog::ReloadChannels(UINT from) {
  CWaitCursor wait;
  for (int row = m_channels.GetCount() - 1; row >= static_cast<int>(from); --row) m_channels.DeleteString(row);
  for (UINT channel = from; channel < m_pWorking->GetNumChannels(); ++channel) AppendRow(channel);
}

// The list answers with a negative value on an error, which counts as no selection here.
int CEditRecordingMontageDialog::SelectedCount() {
  const int count = m_channels.GetSelCount();
  return count > 0 ? count : 0;
}

bool CEditRecordingMontageDialog::IsSelected(int row) { return m_channels.GetSel(row) > 0; }

// Gives the first and the last selected row, or -1 for both when none is selected. Rows between
// them may be unselected, so callers still test each one.
void CEditRecordingMontageDialog::GetTopBottomSelectedIndice(int* top, int* bottom) {
  *top = *bottom = -1;
  for (int row = 0; row < m_channels.GetCount(); ++row) {
    if (!IsSelected(row)) continue;
    if (*top < 0) *top = row;
    *bottom = row;
  }
}

// Call this after the list or the name has changed, not before: it reads both to decide on the
// buttons. OK and Copy need a name and at least one channel; print preview also needs a montage
// that is not read-only.
void CEditRecordingMontageDialog::SetFlagOfChanging() {
  SetChanged();
  const bool complete = !Electrode(IDC_RECMTG_NAME).IsEmpty() && m_channels.GetCount() > 0;
  GetDlgItem(IDOK)->EnableWindow(complete);
  GetDlgItem(IDC_RECMTG_PRINTPREVIEW)->EnableWindow(complete && !m_bReadOnly);
  GetDlgItem(IDC_RECMTG_COPY)->EnableWindow(complete);
}

void CEditRecordingMontageDialog::UpdateEditButtonsRec() {
  // OnInitDialog has disabled these controls for a read-only montage, and returning here keeps a
  // click in the list from enabling them again.
  if (m_bReadOnly) return;
  GetDlgItem(IDC_RECMTG_DELETE)->EnableWindow(SelectedCount() > 0);
  // The base frequency can be chosen only while there are no channels. Deleting the last one opens
  // the field again.
  m_baseFrequency.EnableWindow(m_channels.GetCount() == 0);
}

void CEditRecordingMontageDialog::UpdateUpDnStatus() {
  if (m_bReadOnly) return;
  int top = -1, bottom = -1;
  GetTopBottomSelectedIndice(&top, &bottom);
  // A single selected row at the edge blocks the whole selection: with rows 0 and 2 of five
  // selected, Up is off because row 0 cannot rise, while Down is on because row 2 is not the last.
  GetDlgItem(IDC_RECMTG_UP)->EnableWindow(top > 0);
  GetDlgItem(IDC_RECMTG_DOWN)->EnableWindow(bottom >= 0 && bottom < m_channels.GetCount() - 1);
}

void CEditRecordingMontageDialog::OnChangeRecordingmontagename() {
  if (!m_bLoading) SetFlagOfChanging();
}

void CEditRecordingMontageDialog::OnSelChangeChanList() {
  UpdateEditButtonsRec();
  UpdateUpDnStatus();
  OnEdit();
}

// Row -1 addresses all rows, so the first call clears the selection before the one row is
// selected.
void CEditRecordingMontageDialog::ShowRowSelection(int row) {
  m_channels.SetSel(-1, FALSE);
  m_channels.SetSel(row, TRUE);
}

int CEditRecordingMontageDialog::AskAboutChannel(UINT heading, LPCSTR label, UINT question, bool several) {
  const CString text = ArchivistLoadString(heading) + "\n" + label + "\n\n" + ArchivistLoadString(question);
  const CWinApp* app = AfxGetApp();
  // Exclamation icon, No as default, system modal; several channels add Cancel and the do-not-ask-again box.
  const unsigned int style = several ? 0x1001133u : 0x1134u;
  // The answer carries the button in KVID_BUTTONMASK and the state of the box in KVID_ASKAGAIN; a
  // negative value means failure. OnDeleteChannel takes it apart.
  return KvMsgBox(GetSafeHwnd(), text, app && app->m_pszAppName ? app->m_pszAppName : "", style);
}

// Asks about each selected channel and deletes it from the montage first and from the list second,
// so that a refusal by the montage leaves both as they were. Ticking the box with Yes deletes the
// rest without asking; with No it ends the loop. Channels deleted before a Cancel stay deleted.
void CEditRecordingMontageDialog::OnDeleteChannel() {
  int first = -1, last = -1;
  GetTopBottomSelectedIndice(&first, &last);
  const bool several = SelectedCount() > 1;
  bool yesToAll = false;
  int deleted = 0;
  // The row advances only when its channel stays. After a deletion the next channel has moved into
  // the same row: with rows 1 and 2 selected, the second one is also found at row 1.
  for (int row = 0; row < m_channels.GetCount();) {
    if (!IsSelected(row)) {
      ++row;
      continue;
    }
    if (!yesToAll) {
      const int answer = AskAboutChannel(kDeleting, m_pWorking->GetLabel(static_cast<UINT>(row)), kAskDelete, several);
      const int button = answer & KVID_BUTTONMASK;
      const bool forAll = answer > 0 && (answer & KVID_ASKAGAIN) == KVID_ASKAGAIN;
      if (answer < 0 || button == KVID_CANCEL) break;
      if (button == KVID_NO) {
        if (forAll) break;
        ++row;
        continue;
      }
      yesToAll = forAll;
    }
    int references = 0, globals = 0;
    CWaitCursor wait;
    if (m_pWorking->CarryDeleteRecordingChannel(static_cast<UINT>(row), &references, &globals)) {
      m_channels.DeleteString(static_cast<UINT>(row));
      ++deleted;
      continue;
    }
    AfxMessageBox(ArchivistLoadString(kNotDeleted), MB_OK);
    ++row;
  }
  // If nothing was deleted, the montage does not count as changed and the selection stays.
  if (deleted == 0) return;
  const int count = m_channels.GetCount();
  // Rows before the first selected one are never deleted, so first is at most equal to count, and
  // one step back is enough. Deleting rows 3 and 4 of five leaves three rows; first goes from 3 to
  // 2, the new last row.
  if (first >= count && count > 0) --first;
  if (count > 0 && first >= 0) {
    // The channels from here on have new numbers, so their rows are written again. That loses the
    // selection, which is set to one row, and the fields and buttons are brought up to date by
    // calling the selection handler directly.
    ReloadChannels(static_cast<UINT>(first));
    ShowRowSelection(first);
    OnSelChangeChanList();
  }
  if (count == 0) {
    m_traceColor = 0;
    UpdateColorSample(1);
  }
  SetFlagOfChanging();
  UpdateEditButtonsRec();
}

void CEditRecordingMontageDialog::OnUpChannel() {
  int top = -1, bottom = -1;
  GetTopBottomSelectedIndice(&top, &bottom);
  if (top > 0) {
    // Going from top to bottom keeps the selected channels in their order. With C and D selected
    // in A B C D, C changes places with B and then D with B, giving A C D B. From the bottom up, D
    // would move twice and C end where it began.
    for (int row = top; row <= bottom; ++row) {
      if (!IsSelected(row)) continue;
      if (!m_pWorking->SwapChannel(static_cast<UINT>(row), static_cast<UINT>(row - 1))) {
        AfxMessageBox(ArchivistLoadString(kEditRecMtgDlgNotMovedUp), MB_OK);
        // Channels already moved stay moved, and their rows were rewritten along the way, so list
        // and montage still agree.
        break;
      }
      // Both rows are rewritten from the montage after the swap, as both numbers and contents have
      // changed; the selection is then set on the channel's new row.
      ReplaceRow(static_cast<UINT>(row - 1));
      ReplaceRow(static_cast<UINT>(row));
      m_channels.SetSel(row - 1, TRUE);
      m_channels.SetSel(row, FALSE);
      SetFlagOfChanging();
    }
  }
  UpdateUpDnStatus();
}

void CEditRecordingMontageDialog::OnDownChannel() {
  int top = -1, bottom = -1;
  GetTopBottomSelectedIndice(&top, &bottom);
  if (bottom >= 0 && bottom < m_channels.GetCount() - 1) {
    // The mirror image of moving up: the lowest selected row goes first. With A and B selected in
    // A B C D, B passes C and then A passes C, giving C A B D.
    for (int row = bottom; row >= top; --row) {
      if (!IsSelected(row)) continue;
      if (!m_pWorking->SwapChannel(static_cast<UINT>(row), static_cast<UINT>(row + 1))) {
        AfxMessageBox(ArchivistLoadString(kEditRecMtgDlgNotMovedDown), MB_OK);
        break;
      }
      ReplaceRow(static_cast<UINT>(row + 1));
      ReplaceRow(static_cast<UINT>(row));
      m_channels.SetSel(row + 1, TRUE);
      m_channels.SetSel(row, FALSE);
      SetFlagOfChanging();
    }
  }
  UpdateUpDnStatus();
}

// ---- The electrode map -----------------------------------------------------------------------------------

UINT CEditRecordingMontageDialog::ChooseMapType() {
  for (int id : kMapButtons) CheckDlgButton(id, BST_UNCHECKED);
  const CPhysicalMontage* physical = m_pWorking->GetPhysicalMontage();
  // The plain list is used when no picture shows any of the montage's electrodes.
  UINT chosen = CElectrodeMapWnd::kListType;
  UINT most = 0;
  for (UINT type = 0; type < CElectrodeMapWnd::kListType; ++type) {
    m_pMap->DeleteMapDef();
    m_pMap->SetMapDef(type);
    UINT count = 0;
    for (UINT e = 0; e < physical->GetNumElectrodes(); ++e) {
      const CString name = physical->GetElectrodeName(e);
      for (UINT m = 0; m < m_pMap->GetNumElectrodes(); ++m) {
        if (name.CompareNoCase(m_pMap->GetElectrodeNameAt(m)) == 0) {
          ++count;
          // An electrode counts once per picture, even if the picture bears its name more than
          // once.
          break;
        }
      }
    }
    // Only a higher count wins, so of equal pictures the one with the lower type is taken. Counts
    // of 19, 19, 21, 21 and 0 choose type 2.
    if (count > most) {
      most = count;
      chosen = type;
    }
  }
  // The loop leaves the last picture tried in the map, so the chosen one has to be loaded again.
  m_pMap->DeleteMapDef();
  m_pMap->SetMapDef(chosen);
  return chosen;
}

void CEditRecordingMontageDialog::CheckMapButton(UINT mapType) {
  for (UINT type = 0; type < sizeof kMapButtons / sizeof kMapButtons[0]; ++type)
    CheckDlgButton(kMapButtons[type], type == mapType ? BST_CHECKED : BST_UNCHECKED);
}

// Hands the map the electrodes of the physical montage. A single electrode goes in with FALSE and
// no group; a group goes in with TRUE, followed by its members, each with the group's name. A
// group name without a group behind it gets just its own entry.
void CEditRecordingMontageDialog::GiveMapElectrodes() {
  const CPhysicalMontage* physical = m_pWorking->GetPhysicalMontage();
  for (UINT e = 0; e < physical->GetNumElectrodes(); ++e) {
    const CString name = physical->GetElectrodeName(e);
    if (!CElecGroup::IsElecGroup(name)) {
      m_pMap->AddElectrodeName(name, FALSE, nullptr);
      continue;
    }
    m_pMap->AddElectrodeName(name, TRUE, nullptr);
    if (const CElecGroup* group = physical->GetElecGroup(name)) {
      for (int member = 0; member < group->GetElectrodeCount(); ++member)
        m_pMap->AddElectrodeName(group->GetElectrodeAt(member)->GetName(), FALSE, name);
    }
  }
}

// Changes the picture of an existing map and gives it the electrodes again after the reset. The
// old definition is removed before the new one is set. Without a map nothing happens, and without
// a window nothing is redrawn.
void CEditRecordingMontageDialog::LoadPic(UINT mapType) {
  if (!m_pMap) return;
  if (m_pMap->GetElectrodeMapDef()) m_pMap->DeleteMapDef();
  m_pMap->SetMapDef(mapType);
  m_pMap->Reset();
  GiveMapElectrodes();
  if (m_pMap->GetSafeHwnd()) m_pMap->RedrawWindow(nullptr, &m_mapRegion, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
}

// The numbers are the map types in the order of kMapButtons; the two have to stay in step, because
// CheckMapButton finds the button by the type.
void CEditRecordingMontageDialog::OnRec1020A() { LoadPic(0); }
void CEditRecordingMontageDialog::OnRec1020B() { LoadPic(1); }
void CEditRecordingMontageDialog::OnRec1010A() { LoadPic(2); }
void CEditRecordingMontageDialog::OnRec1010B() { LoadPic(3); }
void CEditRecordingMontageDialog::OnRecBody() { LoadPic(4); }
void CEditRecordingMontageDialog::OnRecList() { LoadPic(5); }

// ---- The colour sample -----------------------------------------------------------------------------------

void CEditRecordingMontageDialog::OnPaint() {
  CPaintDC dc(this);
  if (m_bColorDefined) {
    dc.FillSolidRect(&m_colorSample, m_traceColor);
    return;
  }
  // An undefined colour shows as the background crossed by two diagonals, which sets it apart from
  // a trace colour that happens to equal the background.
  dc.FillSolidRect(&m_colorSample, dc.GetBkColor());
  dc.MoveTo(m_colorSample.left, m_colorSample.top);
  dc.LineTo(m_colorSample.right, m_colorSample.bottom);
  dc.MoveTo(m_colorSample.left, m_colorSample.bottom);
  dc.LineTo(m_colorSample.right, m_colorSample.top);
}

// Only marks the rectangle for repainting; OnPaint draws it later from m_bColorDefined and
// m_traceColor, so set the colour in the same handler.
void CEditRecordingMontageDialog::UpdateColorSample(int defined) {
  m_bColorDefined = defined;
  InvalidateRect(&m_colorSample, TRUE);
}

// ---- The clipboard ---------------------------------------------------------------------------------------

void CEditRecordingMontageDialog::OnCopyToClipboard() {
  if (!OpenClipboard(GetSafeHwnd())) {
    AfxMessageBox(ArchivistLoadString(kEditRecMtgDlgClipboardBusy), MB_OK | MB_ICONERROR);
    return;
  }
  // Emptying comes before setting: it removes the old content and makes this window the
  // clipboard's owner. From here on both success and failure reach CloseClipboard, without which
  // other programs could not open the clipboard.
  EmptyClipboard();
  if (!KvtSetClipboardData(m_pWorking)) AfxMessageBox(ArchivistLoadString(kClipboardRefused), MB_OK | MB_ICONERROR);
  CloseClipboard();
}

// Replaces the working copy by the montage on the clipboard, imported into the same physical
// montage under a free name. Each way out after the clipboard was opened closes it again.
void CEditRecordingMontageDialog::OnPasteFromClipboard() {
  if (!OpenClipboard(GetSafeHwnd())) {
    AfxMessageBox(ArchivistLoadString(kEditRecMtgDlgClipboardBusy), MB_OK | MB_ICONERROR);
    return;
  }
  const std::unique_ptr<CRecordingMontage, PastedDeleter> pasted(
      static_cast<CRecordingMontage*>(KvtGetClipboardData(RUNTIME_CLASS(CRecordingMontage))));
  if (!pasted) {
    AfxMessageBox(ArchivistLoadString(kNothingToPaste), MB_OK | MB_ICONERROR);
    CloseClipboard();
    return;
  }
  // An empty montage has nothing to lose, so the question comes only when there are channels.
  if (m_channels.GetCount() > 0 && Ask(kEditRecMtgDlgAskReplaceMontage, MB_OKCANCEL) != IDOK) {
    CloseClipboard();
    return;
  }
  CPhysicalMontage* physical = m_pWorking->GetPhysicalMontage();
  const CString copyWord = ArchivistLoadString(kEditRecMtgDlgCopyWord);
  const CString name = montagenames::FreeName(copyWord + "_" + pasted->GetMontageName(), kMaxNameLength,
                                              [physical](const CString& candidate) {
    // The working copy is still among these montages, so its name counts as taken too. The name
    // has to be unique because the imported montage is fetched by it below.
    for (UINT m = 0; m < physical->GetNumRecordingMontages(); ++m)
      if (candidate.CompareNoCase(physical->GetRecordingMontageAt(static_cast<int>(m))->GetMontageName()) == 0)
        return true;
    return false;
  });
  // Zero is passed on when the user answers Yes, and also when no entry of the list is selected.
  // Otherwise the import gets the frequency stored with the selected entry.
  UINT base = 0;
  if (Ask(kAskKeepBase, MB_YESNO) != IDYES) {
    const int selected = m_baseFrequency.GetCurSel();
    base = selected >= 0 ? static_cast<UINT>(m_baseFrequency.GetItemData(selected)) : 0;
  }
  if (physical->ImportRecordingMontage(pasted.get(), name, base)) {
    // The old copy goes only after the import has succeeded, so a refused paste leaves the user's
    // montage in place. m_pWorking must then point to the new montage before UpdateData fills the
    // controls from it.
    physical->DeleteRecordingMontage(m_pWorking);
    m_pWorking = physical->GetRecordingMontage(name);
    UpdateData(FALSE);
    SetChanged();
    GetDlgItem(IDOK)->EnableWindow(TRUE);
    GetDlgItem(IDC_RECMTG_PRINTPREVIEW)->EnableWindow(TRUE);
  } else {
    AfxMessageBox(ArchivistLoadString(kPasteRefused), MB_OK | MB_ICONERROR);
  }
  CloseClipboard();
}

// ---- Closing, printing and help --------------------------------------------------------------------------

void CEditRecordingMontageDialog::OnOK() {
  UINT top = 0;
  bool baseUsed = false;
  const UINT base = m_pWorking->GetBaseFrequency();
  for (UINT channel = 0; channel < m_pWorking->GetNumChannels(); ++channel) {
    const UINT frequency = m_pWorking->GetFrequency(channel);
    if (frequency > top) top = frequency;
    if (frequency == base) baseUsed = true;
  }
  if (top < kMinTopFrequency) {
    CString text;
    text.Format(ArchivistLoadString(kTooSlow), kMinTopFrequency);
    AfxMessageBox(text, MB_OK);
    return;
  }
  // At least one channel has to run at the base frequency. With channels at 200 and 400 and a base
  // of 1000, Yes sets the base to 400, the highest in use. Should the name be refused afterwards,
  // the new base stays, and the next OK does not ask again.
  if (!baseUsed) {
    if (Ask(kAskSetBase, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    if (!m_pWorking->SetBaseFrequency(top)) return;
  }
  const CString name = Electrode(IDC_RECMTG_NAME);
  const CPhysicalMontage* physical = m_pWorking->GetPhysicalMontage();
  bool taken = false;
  // The lookup by name comes first, then the loop compares ignoring case. Both skip the working
  // copy and the caller's montage, which is about to be overwritten and may keep its name.
  if (const CRecordingMontage* same = physical->GetRecordingMontage(name))
    taken = same != m_pWorking && same != m_pCaller;
  for (UINT m = 0; m < physical->GetNumRecordingMontages() && !taken; ++m) {
    const CRecordingMontage* other = physical->GetRecordingMontageAt(static_cast<int>(m));
    taken = other != m_pWorking && other != m_pCaller && name.CompareNoCase(other->GetMontageName()) == 0;
  }
  if (taken) {
    AfxMessageBox(ArchivistLoadString(kEditRecMtgDlgNameExists), MB_OK);
    return;
  }
  // The recording montage may not bear the name of its own physical montage either, again ignoring
  // case.
  if (name.CompareNoCase(physical->GetMontageName()) == 0) {
    AfxMessageBox(ArchivistLoadString(kNameIsTemplate), MB_OK);
    return;
  }
  CArchivistDialog::OnOK();
}

// The state of the OK button decides whether to ask: while it is disabled there is nothing that
// could be saved, and the dialog closes at once. Yes goes through the checks of OnOK and may leave
// the dialog open; Cancel returns to it.
void CEditRecordingMontageDialog::OnCancel() {
  if (!GetDlgItem(IDOK)->IsWindowEnabled()) {
    EndDialog(IDCANCEL);
    return;
  }
  switch (Ask(kEditRecMtgDlgAskSave, MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES: OnOK(); break;
    case IDNO: EndDialog(IDCANCEL); break;
    default: break;
  }
}

// The Cancel button offers no saving: it asks whether to give the work up, and any answer but Yes
// keeps the dialog open.
void CEditRecordingMontageDialog::OnClickCancel() {
  if (GetDlgItem(IDOK)->IsWindowEnabled() && Ask(kAskAbandon, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  EndDialog(IDCANCEL);
}

// Goes by m_bChanged, not by the OK button as the other two do. 0 means that the user cancelled
// the question; OnPrintpreview then leaves the print flags alone.
int CEditRecordingMontageDialog::ExitDlg() {
  if (!m_bChanged) {
    OnCancel();
    return 1;
  }
  switch (Ask(kAskSaveForPrint, MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES: OnOK(); return 1;
    case IDNO: OnCancel(); return 1;
    default: return 0;
  }
}

void CEditRecordingMontageDialog::OnPrintpreview() {
  if (!ExitDlg()) return;
  m_bPrintRequired = 1;
  m_nPrintTarget = 1;
}

void CEditRecordingMontageDialog::OnHelpbutton() {
  char path[MAX_PATH] = "";
  GetModuleFileName(nullptr, path, sizeof path);
  CString program = path;
  // ReverseFind gives -1 when there is no separator, so Mid starts at 0 and keeps the whole text.
  // Both kinds of slash are cut, then the extension: Dir\Prog.exe becomes Prog. Only the beginning
  // of the name is compared, so a program name with a suffix finds the same topic.
  program = program.Mid(program.ReverseFind('/') + 1);
  program = program.Mid(program.ReverseFind('\\') + 1);
  const int extension = program.ReverseFind('.');
  if (extension >= 0) program = program.Left(extension);
  const char* topic = StartsWithNoCase(program, "TraceScope") ? "ARCHIVIST_IDD_EDITRECORDINGMONTAGE_TRACESCOPE"
                      : StartsWithNoCase(program, "KvdBase")  ? "ARCHIVIST_IDD_EDITRECORDINGMONTAGE_KVDBASE"
                                                              : "ARCHIVIST_IDD_EDITRECORDINGMONTAGE";
  HelpFunction(ArchivistGetLibInstance(), topic);
}

BOOL CEditRecordingMontageDialog::OnHelpInfo(HELPINFO*) {
  OnHelpbutton();
  return FALSE;
}
