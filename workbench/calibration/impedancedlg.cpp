/*
 * Shows electrode impedances on a drawing of the head or in a list, coloured by two thresholds and
 * filtered by reference. Create copies the data and loads the settings, OnInitDialog fills the
 * controls, and a one-shot timer then applies the stored view. Most changes end in OnChangeRef,
 * which reapplies the current view and redraws. Drawing takes the thresholds from the edits and
 * the filter from the reference box each time, so the members hold what was last drawn and the
 * destructor saves that. Electrode index i means the same electrode in names, references and
 * values, and the two lists reach it through index arrays.
 */
#include "workbench/calibration/impedancedlg.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "archivist/storage/archivistmodule.h"
#include "bedrock/assertion.h"
#include "bedrock/versiontext.h"
#include "commons/commonsutil.h"
#include "commons/profile.h"
#include "platform/base/systime.h"
#include "platform/ui/windowdc.h"
#include "platform/ui/windowplace.h"
#include "wavestore/model/physmtg.h"
#include "workbench/framework/workbenchmodule.h"

IMPLEMENT_SERIAL(CImpedanceDlg, CDialog, 1)

namespace {

constexpr char kImpedanceUnit[] = "ImpedanceDlg";
// Create and the destructor both use this spelling as the section name; changing it would cut the
// display off from the settings already stored.
constexpr char kImpedanceSection[] = "Impedence";

// Controls of the template.
constexpr UINT IDC_COMPLETE_LIST = 3000;
constexpr UINT IDC_SIDE_LIST = 1013;
constexpr UINT IDC_THRES1 = 23800;
constexpr UINT IDC_THRES2 = 23801;
constexpr UINT IDC_THRES1_SPIN = 23802;
constexpr UINT IDC_THRES2_SPIN = 23803;
constexpr UINT IDC_REFERENCE = 23804;
constexpr UINT IDC_HEAD_VIEW = 23806;
constexpr UINT IDC_LIST_VIEW = 23808;
constexpr UINT IDC_HELP_BUTTON = 23809;
constexpr UINT IDC_SHOW_VALUES = 23892;
constexpr UINT IDC_LEGEND_GOOD = 23790;
constexpr UINT IDC_LEGEND_FAIR = 23400;
constexpr UINT IDC_LEGEND_POOR = 23401;
constexpr UINT IDC_THRESHOLDS_TEXT = 23638;
constexpr UINT IDC_REFERENCE_TEXT = 23639;
constexpr UINT IDC_START_TEST = 3;
// Boxes the drawing is measured from.
constexpr UINT IDC_BOX_LOC = 23810;
constexpr UINT IDC_BOX_ROC = 23812;
constexpr UINT IDC_BOX_FPZ = 23823;
constexpr UINT IDC_BOX_T9 = 23835;
constexpr UINT IDC_BOX_T10 = 23841;
constexpr UINT IDC_BOX_OZ = 23853;

// Workbench's texts (KvtLoadString) and Archivist's gap.
constexpr UINT IDS_PROMPT_TEST = 23391;
constexpr UINT IDS_PROMPT_CLOSE = 23393;
constexpr UINT IDS_GOOD = 23634;
constexpr UINT IDS_FAIR = 23635;
constexpr UINT IDS_POOR = 23636;
constexpr UINT IDS_ALL = 23637;
// A format string that takes the title. String ids and control ids are separate sets, so sharing
// 23638 with IDC_THRESHOLDS_TEXT is no clash.
constexpr UINT IDS_CAPTION = 23638;
constexpr UINT IDS_GAP = 23118;

constexpr UINT kViewTimer = 1;
// Character cell heights in pixels; the row height and the text offsets in the lists are worked
// out from the first.
constexpr int kListFontHeight = 16;
constexpr int kLargeFontHeight = 26;

constexpr COLORREF kImpedanceRed = RGB(255, 0, 0);
constexpr COLORREF kImpedanceGreen = RGB(0, 255, 0);
constexpr COLORREF kImpedanceYellow = RGB(255, 255, 0);
constexpr COLORREF kImpedanceBlack = RGB(0, 0, 0);
constexpr COLORREF kImpedanceWhite = RGB(255, 255, 255);

// The head drawing's boxes: each row's names share a box, the first is the one GetString gives.
struct HeadBox {
  UINT id;
  // The second name is null where a row gives only one, and GetID skips it.
  const char* names[2];
};
constexpr HeadBox kBoxes[] = {
    {23810, {"Loc"}},        {23812, {"Roc"}},        {23817, {"Sp1"}},  {23818, {"Sp2"}},  {23815, {"Pg1"}},
    {23820, {"Pg2"}},        {23825, {"T1"}},         {23826, {"T2"}},   {23822, {"Fp1"}},  {23823, {"Fpz"}},
    {23824, {"Fp2"}},        {23827, {"F9"}},         {23828, {"F7"}},   {23829, {"F3"}},   {23830, {"Fz"}},
    {23831, {"F4"}},         {23832, {"F8"}},         {23833, {"F10"}},  {23834, {"A1"}},   {23835, {"T9"}},
    {23836, {"T3", "T7"}},   {23837, {"C3"}},         {23838, {"Cz"}},   {23839, {"C4"}},   {23840, {"T4", "T8"}},
    {23841, {"T10"}},        {23844, {"A2"}},         {23845, {"P9"}},   {23846, {"T5", "P7"}}, {23847, {"P3"}},
    {23848, {"Pz"}},         {23849, {"P4"}},         {23850, {"T6", "P8"}}, {23851, {"P10"}}, {23855, {"Cb1"}},
    {23852, {"O1"}},         {23853, {"Oz"}},         {23854, {"O2"}},   {23856, {"Cb2"}},  {23857, {"RefN"}},
};

// The fonts of the display: bold Arial of the given height.
void MakeFont(CFont& font, int height) {
  // A positive height asks for the cell height, not the character height, so a line of text takes
  // just that many pixels.
  const BOOL made = font.CreateFont(height, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                    CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, "Arial");
  KVT_ASSERT(made, kImpedanceUnit);
}

// Selects the font, reporting a failure; the previous font.
CFont* SelectChecked(CDC* pDC, CFont* font) {
  CFont* old = pDC->SelectObject(font);
  KVT_ASSERT(old != nullptr, kImpedanceUnit);
  return old;
}

// Draws a line through the points with a pen of the colour and width.
void Lines(CDC* pDC, COLORREF color, int width, std::initializer_list<CPoint> points) {
  CPen pen(PS_SOLID, width, color);
  CPen* old = pDC->SelectObject(&pen);
  auto p = points.begin();
  // The first point is read unchecked, so the list must not be empty. LineTo leaves out the last
  // pixel of a segment.
  pDC->MoveTo(*p);
  for (++p; p != points.end(); ++p) pDC->LineTo(*p);
  // The pen must be out of the context before its destructor deletes it at the end of this
  // function.
  pDC->SelectObject(old);
}

}  // namespace

BEGIN_MESSAGE_MAP(CImpedanceDlg, CDialog)
  ON_BN_CLICKED(IDC_HEAD_VIEW, SelectHeadView)
  ON_BN_CLICKED(IDC_LIST_VIEW, SelectCompleteList)
  ON_BN_CLICKED(IDC_SHOW_VALUES, ShowValues)
  ON_EN_CHANGE(IDC_THRES1, OnChangeThres1)
  ON_EN_CHANGE(IDC_THRES2, OnChangeThres2)
  ON_CBN_SELCHANGE(IDC_REFERENCE, OnChangeRef)
  ON_BN_CLICKED(IDC_HELP_BUTTON, OnHelp)
  ON_WM_HELPINFO()
  ON_BN_CLICKED(IDC_START_TEST, OnStartTest)
  ON_MESSAGE(CImpedanceDlg::kCloseMessage, OnCloseMsg)
  ON_WM_ACTIVATE()
  ON_WM_PAINT()
  ON_WM_TIMER()
  ON_WM_DRAWITEM()
END_MESSAGE_MAP()

CImpedanceDlg::CImpedanceDlg() : CDialog(IDD, nullptr) { Init(); }

CImpedanceDlg::CImpedanceDlg(CWnd* pParent) : CDialog(IDD, pParent) { Init(); }

// Run once by either constructor. The fonts are members because controls and drawing use them for
// as long as the window lives.
void CImpedanceDlg::Init() {
  MakeFont(m_listFont, kListFontHeight);
  MakeFont(m_largeFont, kLargeFontHeight);
}

// Writes the members as they stand, whether or not the display was ever shown; if the file cannot
// be opened, nothing is saved. The thresholds are those ReadThresholds last took from the edits,
// or those of Create if nothing read them since.
CImpedanceDlg::~CImpedanceDlg() {
  CFileProfile profile;
  if (!profile.Open(GetProfilePath(), 0)) return;
  profile.Write(kImpedanceSection, "Show List View", m_bShowListView);
  profile.Write(kImpedanceSection, "Show Values", m_bShowValues);
  profile.Write(kImpedanceSection, "Threshold1", m_nThreshold1);
  profile.Write(kImpedanceSection, "Threshold2", m_nThreshold2);
  // No control sets the time-out, so this is the value Create read, or the default of 30.
  profile.Write(kImpedanceSection, "Max Minutes To Stay Open", m_nTimeout);
  profile.Close();
}

// Null leaves the values empty, which GetColor then shows as red. The source must not be m_values
// itself, as that is emptied first.
void CImpedanceDlg::CopyValues(const CFloatArray* pValues) {
  m_values.RemoveAll();
  for (int i = 0; pValues && i < pValues->GetSize(); ++i) m_values.Add((*pValues)[i]);
}

// The folder and the file name are joined as they are, with no separator put between them.
CString CImpedanceDlg::GetProfilePath() const { return CString(KvtGetUserPath()) + KvtGetAppIniFileName(); }

int CImpedanceDlg::Create(const CRecordingMontage* pMontage, unsigned short nChannels, CStringArray* pNames,
                          CStringArray* pReferences, CFloatArray* pValues, const char* pszTitle) {
  m_pMontage = pMontage;
  m_nChannels = nChannels;
  // Emptied first, so that a second call replaces the electrodes rather than adding to them.
  m_names.RemoveAll();
  m_references.RemoveAll();
  if (pNames) m_names.Append(*pNames);
  if (pReferences) m_references.Append(*pReferences);
  CopyValues(pValues);
  m_strTitle = pszTitle ? pszTitle : "";

  CFileProfile profile;
  // When the file cannot be opened, the members keep their initial values, which on a new object
  // equal the defaults given here: head view, values shown, thresholds 5 and 10, 30 minutes.
  if (profile.Open(GetProfilePath(), 1)) {
    profile.Read(kImpedanceSection, "Show List View", m_bShowListView, 0);
    profile.Read(kImpedanceSection, "Show Values", m_bShowValues, 1);
    profile.Read(kImpedanceSection, "Threshold1", m_nThreshold1, 5);
    profile.Read(kImpedanceSection, "Threshold2", m_nThreshold2, 10);
    profile.Read(kImpedanceSection, "Max Minutes To Stay Open", m_nTimeout, 30U);
    profile.Close();
  }
  return 1;
}

// Ties the control members to their windows. It runs from within CDialog::OnInitDialog, so the
// members can be used only after that call.
void CImpedanceDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_COMPLETE_LIST, m_completeList);
  DDX_Control(pDX, IDC_SIDE_LIST, m_sideList);
  DDX_Control(pDX, IDC_THRES1_SPIN, m_spinThres1);
  DDX_Control(pDX, IDC_THRES2_SPIN, m_spinThres2);
  DDX_Control(pDX, IDC_REFERENCE, m_refBox);
}

// Fills the controls from what Create stored, then cuts the display down to what its state needs.
// m_bInitialized stays 0 until the thresholds, lists and references are in place, which makes the
// change handlers ignore notifications sent meanwhile.
BOOL CImpedanceDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  const int electrodes = static_cast<int>(m_names.GetSize());
  // Four columns of 33 rows, each row at least as high as what an item draws (its name half a font height
  // down, in the list font): only a row's own drawing shows in it. The side list's rows are as high.
  const int rowHeight = kListFontHeight * 3 / 2;
  CRect side, complete;
  m_sideList.GetWindowRect(&side);
  // With the 16-pixel font the least height is 24: a side list 660 pixels high would give 20 and
  // gets 24, one of 990 gives 30.
  m_completeList.SetItemHeight(0, static_cast<UINT>(std::max(side.Height() / 33, rowHeight)));
  m_completeList.GetClientRect(&complete);
  m_completeList.SetColumnWidth(complete.Width() / 4);
  m_sideList.SetItemHeight(0, static_cast<UINT>(rowHeight));

  // Each range stops one short of the other threshold, so the spins cannot make them meet: 5 and
  // 10 give 0 to 9 and 6 to 99. The range goes before the position, which is limited to it.
  m_spinThres1.SetRange32(0, m_nThreshold2 - 1);
  m_spinThres1.SetPos32(m_nThreshold1);
  m_spinThres2.SetRange32(m_nThreshold1 + 1, 99);
  m_spinThres2.SetPos32(m_nThreshold2);

  for (int i = 0; i < electrodes; ++i) {
    // The rows carry no text; DrawListItem finds the electrode by the row's number. The complete
    // list holds every electrode, the side list those not on the map, with m_offMapIndices leading
    // back to the electrode.
    m_completeList.AddString("");
    m_listOrder.Add(static_cast<WORD>(i));
    if (!CPhysicalMontage::IsOnMap(m_names[i])) {
      m_sideList.AddString("");
      m_offMapIndices.Add(static_cast<WORD>(i));
      ++m_nOffMapCount;
    }
  }

  // Brings the references to one for each name, padding with empty strings, so that IsShown can
  // index them by electrode without a check.
  m_references.SetSize(electrodes);
  m_refBox.AddString(KvtLoadString(IDS_ALL));
  for (int i = 0; i < electrodes; ++i) {
    // The gap text gives electrodes without a reference an entry of their own to be filtered by.
    if (m_references[i].IsEmpty()) m_references[i] = ArchivistLoadString(IDS_GAP);
    bool listed = false;
    // Searches the box itself, so a reference shared by many electrodes is listed once.
    for (int k = 0; k < m_refBox.GetCount() && !listed; ++k) {
      CString item;
      m_refBox.GetLBText(k, item);
      listed = item.CompareNoCase(m_references[i]) == 0;
    }
    if (!listed) m_refBox.AddString(m_references[i]);
  }
  m_refBox.SetCurSel(0);

  CString caption;
  caption.Format(KvtLoadString(IDS_CAPTION), m_strTitle.GetString());
  SetWindowText(caption);

  // Clears all buttons with ids from the first to the second and checks one. The view itself is
  // applied later, by the timer.
  CheckRadioButton(IDC_HEAD_VIEW, IDC_LIST_VIEW, m_bShowListView == 1 ? IDC_LIST_VIEW : IDC_HEAD_VIEW);
  CheckDlgButton(IDC_SHOW_VALUES, m_bShowValues ? BST_CHECKED : BST_UNCHECKED);
  m_bInitialized = 1;

  CWnd* close = GetDlgItem(IDCANCEL);
  // The prompt state leaves only the start and close buttons in use, and DrawHead writes its two
  // prompt lines in place of the electrodes.
  if (m_nState == StatePrompt) {
    for (UINT id : {IDC_THRES1, IDC_THRES2, IDC_THRES1_SPIN, IDC_THRES2_SPIN, IDC_LEGEND_GOOD, IDC_LEGEND_FAIR,
                    IDC_LEGEND_POOR, IDC_THRESHOLDS_TEXT, IDC_REFERENCE_TEXT, IDC_REFERENCE, IDC_HEAD_VIEW,
                    IDC_LIST_VIEW, IDC_SHOW_VALUES, IDC_HELP_BUTTON}) {
      GetDlgItem(static_cast<int>(id))->ShowWindow(SW_HIDE);
    }
    CWnd* start = GetDlgItem(IDC_START_TEST);
    CRect closeRect, startRect;
    close->GetWindowRect(&closeRect);
    start->GetWindowRect(&startRect);
    // Only the close button's position is needed in client coordinates; of the start button just
    // the width is used, which is the same in either system.
    ScreenToClient(&closeRect);
    const int width = startRect.Width();
    // Puts the start button 6 pixels left of the close button at the same height: with close at
    // 400 and a width of 120 it starts at 274.
    start->MoveWindow(closeRect.left - 6 - width, closeRect.top, width, closeRect.Height());
    start->ShowWindow(SW_SHOW);
    start->SetFont(&m_largeFont);
    close->SetFont(&m_largeFont);
    // Takes the system menu, and with it the close box, off the caption.
    ModifyStyle(WS_SYSMENU, 0);
  } else if (m_nState == StateTest) {
    // The threshold edits and the legend stay visible during a test, but the spins, the filter and
    // the choice of view are hidden, so the stored view is the one shown.
    for (UINT id : {IDC_THRES1_SPIN, IDC_THRES2_SPIN, IDC_REFERENCE_TEXT, IDC_REFERENCE, IDC_HEAD_VIEW, IDC_LIST_VIEW,
                    IDC_SHOW_VALUES, IDC_HELP_BUTTON}) {
      GetDlgItem(static_cast<int>(id))->ShowWindow(SW_HIDE);
    }
    close->SetFont(&m_largeFont);
    ModifyStyle(WS_SYSMENU, 0);
  }
  SetForegroundWindow();

  // The start of the time-out that UpdateImpedData measures.
  m_dwOpenTime = ::GetTickCount();
  // Puts the first drawing off until the dialog is up; OnTimer stops the timer at its first tick.
  SetTimer(kViewTimer, 100);
  close->SetFocus();
  // FALSE because the focus was set here; TRUE would let the dialog manager move it to the first
  // control.
  return FALSE;
}

void CImpedanceDlg::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent != kViewTimer) {
    CDialog::OnTimer(nIDEvent);
    return;
  }
  KillTimer(kViewTimer);
  OnChangeRef();
}

// Redraws on activation and deactivation alike. The message can arrive before OnInitDialog has set
// up the controls, hence the test.
void CImpedanceDlg::OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized) {
  CDialog::OnActivate(nState, pWndOther, bMinimized);
  if (m_bInitialized) OnChangeRef();
}

void CImpedanceDlg::OnPaint() {
  // Must be made even when little is drawn: it validates the window, and without it WM_PAINT would
  // keep coming.
  CPaintDC dc(this);
  if (!m_bShowListView) DrawHead(&dc);
  DrawLegend(&dc);
}

// Shows the side list and draws the head at once through a client context, without waiting for
// WM_PAINT.
void CImpedanceDlg::SelectHeadView() {
  m_bShowListView = 0;
  m_completeList.ShowWindow(SW_HIDE);
  m_sideList.ShowWindow(SW_SHOW);
  m_sideList.Invalidate();
  GetDlgItem(IDC_SHOW_VALUES)->EnableWindow(TRUE);
  DrawHead();
}

void CImpedanceDlg::SelectCompleteList() {
  m_bShowListView = 1;
  m_completeList.ShowWindow(SW_SHOW);
  m_completeList.Invalidate();
  m_sideList.ShowWindow(SW_HIDE);
  // The list rows always carry their values, so the option has an effect only in the head view.
  GetDlgItem(IDC_SHOW_VALUES)->EnableWindow(FALSE);
}

// The common refresh: besides a new reference, the timer, activation, the thresholds and the
// values option all come here. It changes no setting, as IsShown and ReadThresholds read the
// controls during drawing.
void CImpedanceDlg::OnChangeRef() {
  if (!m_bInitialized) return;
  if (m_bShowListView) {
    SelectCompleteList();
  } else {
    SelectHeadView();
  }
  DrawLegend();
}

void CImpedanceDlg::ShowValues() {
  // Toggles the flag without asking the check box, relying on OnInitDialog having set the box from
  // the same flag.
  m_bShowValues = !m_bShowValues;
  OnChangeRef();
}

// Moves the lower end of the other spin's range: typing 7 here makes it 8 to 99. An empty edit
// reads as 0 and gives 1. The member itself changes only when something is next drawn.
void CImpedanceDlg::OnChangeThres1() {
  if (!m_bInitialized) return;
  int lower = 0, upper = 0;
  m_spinThres2.GetRange32(lower, upper);
  m_spinThres2.SetRange32(static_cast<int>(GetDlgItemInt(IDC_THRES1)) + 1, upper);
  OnChangeRef();
}

// The mirror of OnChangeThres1: an upper threshold of 12 lets the lower spin go up to 11.
void CImpedanceDlg::OnChangeThres2() {
  if (!m_bInitialized) return;
  int lower = 0, upper = 0;
  m_spinThres1.GetRange32(lower, upper);
  m_spinThres1.SetRange32(lower, static_cast<int>(GetDlgItemInt(IDC_THRES2)) - 1);
  OnChangeRef();
}

void CImpedanceDlg::OnHelp() { HelpFunction(WorkbenchGetLibInstance(), "WORKBENCH_IDD_IMPEDANCE"); }

BOOL CImpedanceDlg::OnHelpInfo(HELPINFO*) {
  OnHelp();
  return TRUE;
}

// Also called by UpdateImpedData on a time-out, which is therefore reported as closed by the user.
void CImpedanceDlg::OnCancel() {
  m_nCloseReason = ClosedByUser;
  CDialog::OnCancel();
}

void CImpedanceDlg::OnStartTest() {
  m_nCloseReason = ClosedToStartTest;
  // Each way of closing by button or message ends the dialog with IDCANCEL here or nearby, so the
  // caller must tell them apart by GetCloseReason.
  EndDialog(IDCANCEL);
}

LRESULT CImpedanceDlg::OnCloseMsg(WPARAM, LPARAM) {
  if (m_nState == StatePrompt) m_nCloseReason = ClosedByMessage;
  // Ends the dialog directly, as going through OnCancel would record the user as the reason.
  EndDialog(IDCANCEL);
  return 0;
}

// The time-out is tested only here, so a display that is fed no values stays open. Before
// OnInitDialog is done, values are just stored for the first drawing.
void CImpedanceDlg::UpdateImpedData(CFloatArray* pValues) {
  if (m_bInitialized) {
    // Whole minutes of the 32-bit tick count's difference, which stays right across its wrap.
    const DWORD minutes = (::GetTickCount() - m_dwOpenTime) / 60000;
    // With 30 minutes the display closes at the first update from 1,800,000 ms on; a time-out of 0
    // closes it at the first update.
    if (minutes >= m_nTimeout) {
      OnCancel();
      return;
    }
  }
  CopyValues(pValues);
  if (!m_bInitialized) return;
  if (m_bShowListView) {
    m_completeList.Invalidate();
  } else {
    DrawHead();
    m_sideList.Invalidate();
  }
  DrawLegend();
}

// ---- What is shown --------------------------------------------------------------------------------------

void CImpedanceDlg::ReadThresholds() {
  m_nThreshold1 = static_cast<int>(GetDlgItemInt(IDC_THRES1));
  m_nThreshold2 = static_cast<int>(GetDlgItemInt(IDC_THRES2));
}

COLORREF CImpedanceDlg::GetColor(int nIndex) const {
  if (nIndex < 0 || nIndex >= m_values.GetSize()) return kImpedanceRed;
  const float v = m_values[nIndex];
  if (v > -0.5f && v <= m_nThreshold1) return kImpedanceGreen;
  if (v > m_nThreshold1 && v <= m_nThreshold2) return kImpedanceYellow;
  return kImpedanceRed;
}

// Examples: 0.4 gives "<.5k", 0.5 gives "0.5k", 50 gives "50.0k" and 50.1 gives ">50k". An index
// past the end counts as -1 and so falls under the first test.
CString CImpedanceDlg::GetImpedenceValueString(UINT nIndex) const {
  const float v = nIndex < static_cast<UINT>(m_values.GetSize()) ? m_values[static_cast<INT_PTR>(nIndex)] : -1.0f;
  if (v < 0 || v > 50) return ">50k";
  if (v < 0.5f) return "<.5k";
  CString text;
  text.Format("%.1fk", v);
  return text;
}

// The index must be that of an existing electrode. With nothing selected the choice is an empty
// string.
BOOL CImpedanceDlg::IsShown(int nIndex) const {
  CString chosen;
  const int selection = m_refBox.GetCurSel();
  if (selection >= 0) m_refBox.GetLBText(selection, chosen);
  return chosen == m_references[nIndex] || chosen == KvtLoadString(IDS_ALL);
}

// Both names of a row lead to one control, so "t7" and "T3" each give 23836.
UINT CImpedanceDlg::GetID(const char* pszName) {
  if (!pszName) return 0;
  const CString name(pszName);
  for (const HeadBox& box : kBoxes) {
    for (const char* candidate : box.names) {
      if (candidate && name.CompareNoCase(candidate) == 0) return box.id;
    }
  }
  return 0;
}

// Not an exact inverse of GetID: a name that is second in its row comes back as the first, "T7" as
// "T3".
const char* CImpedanceDlg::GetString(UINT nID) {
  for (const HeadBox& box : kBoxes) {
    if (box.id == nID) return box.names[0];
  }
  return nullptr;
}

// The position comes from the live control, so the window must exist and the id must be in the
// template; the pointer is not tested.
CRect CImpedanceDlg::GetBoxRect(UINT nID) const {
  CRect rect;
  GetDlgItem(static_cast<int>(nID))->GetWindowRect(&rect);
  ScreenToClient(&rect);
  return rect;
}

// Lies inside the frame DrawHead draws, by 2 pixels at the left, 4 at the top, 5 at the right and
// 22 at the bottom. Changes to either set of margins must keep the two in step.
CRect CImpedanceDlg::GetHeadRect() {
  const CRect oz = GetBoxRect(IDC_BOX_OZ);
  return CRect(GetBoxRect(IDC_LEGEND_GOOD).left + 2, GetBoxRect(IDC_BOX_LOC).top, GetBoxRect(IDC_BOX_ROC).right + 5,
               oz.bottom + oz.Height() * 3 / 2 - 8);
}

// ---- Drawing --------------------------------------------------------------------------------------------

void CImpedanceDlg::DrawHead() {
  CClientDC dc(this);
  DrawHead(&dc);
}

// Takes all its measures from boxes of the template, so the drawing follows them wherever the
// dialog puts them.
void CImpedanceDlg::DrawHead(CDC* pDC) {
  const CRect oz = GetBoxRect(IDC_BOX_OZ);
  const CRect frame(GetBoxRect(IDC_LEGEND_GOOD).left, GetBoxRect(IDC_BOX_LOC).top - 4, GetBoxRect(IDC_BOX_ROC).right + 10,
                    oz.bottom + oz.Height() * 3 / 2 + 14);
  CBrush white(kImpedanceWhite);
  // The white ground also wipes out the last drawing, whose electrodes and value texts may differ
  // from the new ones.
  pDC->FillRect(&frame, &white);
  Lines(pDC, kImpedanceBlack, 2, {CPoint(frame.left, frame.bottom), frame.TopLeft(), CPoint(frame.right, frame.top)});
  Lines(pDC, RGB(128, 128, 128), 1,
        {CPoint(frame.left, frame.bottom - 3), CPoint(frame.right - 3, frame.bottom - 3), CPoint(frame.right - 3, frame.top)});
  Lines(pDC, RGB(192, 192, 192), 2,
        {CPoint(frame.left, frame.bottom - 1), CPoint(frame.right - 1, frame.bottom - 1), CPoint(frame.right - 1, frame.top)});

  // The head and its nose.
  const CRect t9 = GetBoxRect(IDC_BOX_T9), t10 = GetBoxRect(IDC_BOX_T10), fpz = GetBoxRect(IDC_BOX_FPZ);
  const int w = t10.right - t9.left, h = oz.bottom - fpz.top;
  // The ellipse reaches past the outer boxes: with 500 pixels from T9 to T10 by 20 on each side,
  // with 400 from Fpz to Oz by 40 above and below.
  const CRect head(t9.left - w / 25, fpz.top - h / 10, t10.right + w / 25, oz.bottom + h / 10);
  CPen outline(PS_SOLID, 1, kImpedanceBlack);
  CPen* oldPen = pDC->SelectObject(&outline);
  CBrush* oldBrush = pDC->SelectObject(&white);
  pDC->Ellipse(&head);
  // A triangle as wide as the Fpz box standing on the top of the ellipse, its tip one box height
  // higher.
  const POINT nose[3] = {{fpz.left, head.top}, {fpz.right, head.top}, {fpz.CenterPoint().x, head.top - fpz.Height()}};
  pDC->Polygon(nose, 3);
  // Brush and pen are locals, so the old ones go back before these are destroyed.
  pDC->SelectObject(oldBrush);
  pDC->SelectObject(oldPen);

  if (m_nState != StatePrompt) {
    DrawElectrodes(pDC);
    return;
  }
  CFont* oldFont = SelectChecked(pDC, &m_largeFont);
  const int oldMode = pDC->SetBkMode(TRANSPARENT);
  const COLORREF oldText = pDC->SetTextColor(kImpedanceBlack);
  // The first line ends at the middle of the head, being 26 pixels high; the second starts 6
  // pixels below it.
  const int x = head.left + 12, y = head.CenterPoint().y - 26;
  pDC->TextOut(x, y, KvtLoadString(IDS_PROMPT_TEST));
  pDC->TextOut(x, y + 32, KvtLoadString(IDS_PROMPT_CLOSE));
  pDC->SetTextColor(oldText);
  pDC->SetBkMode(oldMode);
  pDC->SelectObject(oldFont);
}

// Fills the box of each electrode that has a place on the map and passes the filter, and writes
// its name in it. The text mode is opaque, so the background colour has to be set before each
// text.
void CImpedanceDlg::DrawElectrodes(CDC* pDC) {
  ReadThresholds();
  const int oldMode = pDC->SetBkMode(OPAQUE);
  const COLORREF oldText = pDC->SetTextColor(kImpedanceBlack);
  const COLORREF oldBack = pDC->GetBkColor();
  CFont* oldFont = SelectChecked(pDC, &m_largeFont);
  for (int i = 0; i < m_names.GetSize(); ++i) {
    if (!CPhysicalMontage::IsOnMap(m_names[i]) || !IsShown(i)) continue;
    const UINT id = GetID(m_names[i]);
    // A name can be on the map and yet have no row in kBoxes; it is then not drawn.
    if (!id) continue;
    const CRect box = GetBoxRect(id);
    CRect inner = box;
    inner.DeflateRect(2, 2);
    const COLORREF color = GetColor(i);
    CBrush fill(color);
    pDC->FillRect(&inner, &fill);
    pDC->SetBkColor(color);
    pDC->TextOut(inner.left + 4, inner.top + 3, m_names[i]);
    if (!m_bShowValues) continue;
    // The value in the box's own font, on white, in the place under the box.
    const CString value = GetImpedenceValueString(static_cast<UINT>(i));
    CFont* boxFont = GetDlgItem(static_cast<int>(id))->GetFont();
    // GetFont gives null for a control that was never given a font; the dialog's own font then
    // stands in.
    CFont* previous = SelectChecked(pDC, boxFont ? boxFont : GetFont());
    TEXTMETRIC metrics{};
    pDC->GetTextMetrics(&metrics);
    pDC->SetBkColor(kImpedanceWhite);
    // Centred by the average character width, so only roughly: five characters of 7 pixels start
    // 17 left of the middle.
    pDC->TextOut(inner.left + inner.Width() / 2 - value.GetLength() * metrics.tmAveCharWidth / 2, box.bottom, value);
    // Brings back the large font, which the next electrode's name needs.
    pDC->SelectObject(previous);
  }
  pDC->SelectObject(oldFont);
  pDC->SetBkColor(oldBack);
  pDC->SetTextColor(oldText);
  pDC->SetBkMode(oldMode);
}

void CImpedanceDlg::DrawLegend() {
  CClientDC dc(this);
  DrawLegend(&dc);
}

void CImpedanceDlg::DrawLegend(CDC* pDC) {
  const struct {
    UINT box;
    COLORREF color;
    UINT text;
  } legend[] = {{IDC_LEGEND_GOOD, kImpedanceGreen, IDS_GOOD},
                {IDC_LEGEND_FAIR, kImpedanceYellow, IDS_FAIR},
                {IDC_LEGEND_POOR, kImpedanceRed, IDS_POOR}};
  CFont* oldFont = SelectChecked(pDC, &m_listFont);
  const int oldMode = pDC->SetBkMode(TRANSPARENT);
  const COLORREF oldText = pDC->SetTextColor(kImpedanceBlack);
  for (const auto& entry : legend) {
    CWnd* box = GetDlgItem(static_cast<int>(entry.box));
    // The prompt state hides these boxes, and so gets no legend.
    if (!box->IsWindowVisible()) continue;
    const CRect area = GetBoxRect(entry.box);
    CBrush fill(entry.color);
    pDC->FillRect(&area, &fill);
    pDC->TextOut(area.left, area.top + 3, KvtLoadString(entry.text));
  }
  pDC->SetTextColor(oldText);
  pDC->SetBkMode(oldMode);
  pDC->SelectObject(oldFont);
}

void CImpedanceDlg::OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct) {
  if (nIDCtl == static_cast<int>(IDC_COMPLETE_LIST) || nIDCtl == static_cast<int>(IDC_SIDE_LIST)) {
    DrawListItem(nIDCtl, lpDrawItemStruct);
    return;
  }
  CDialog::OnDrawItem(nIDCtl, lpDrawItemStruct);
}

// Draws one row: the name at 2 pixels, a colour box from 77 to 107, the value at 117. A filtered
// electrode keeps its row, which stays blank, so row numbers need no remapping when the reference
// changes.
void CImpedanceDlg::DrawListItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct) {
  // An empty list can ask for item -1, which the range test below turns away.
  const int item = static_cast<int>(lpDrawItemStruct->itemID);
  const CWordArray& order = nIDCtl == static_cast<int>(IDC_COMPLETE_LIST) ? m_listOrder : m_offMapIndices;
  if (item < 0 || item >= order.GetSize()) return;
  const int electrode = order[item];
  if (m_names[electrode].IsEmpty() || !IsShown(electrode)) return;
  CDC* pDC = CDC::FromHandle(lpDrawItemStruct->hDC);
  if (!pDC) return;
  ReadThresholds();
  const CRect rect(lpDrawItemStruct->rcItem);
  const int h = kListFontHeight;
  CFont* oldFont = SelectChecked(pDC, &m_listFont);
  const int oldMode = pDC->SetBkMode(TRANSPARENT);
  const COLORREF oldText = pDC->SetTextColor(kImpedanceBlack);
  pDC->TextOut(rect.left + 2, rect.top + h / 2, m_names[electrode]);
  CBrush fill(GetColor(electrode));
  const CRect colorBox(rect.left + 77, rect.top + h / 2, rect.left + 107, rect.top + h + 2);
  pDC->FillRect(&colorBox, &fill);
  pDC->TextOut(rect.left + 117, rect.top + h / 2, GetImpedenceValueString(static_cast<UINT>(electrode)));
  pDC->SetTextColor(oldText);
  pDC->SetBkMode(oldMode);
  // The context belongs to the list, so it gets back its own font, mode and colour.
  pDC->SelectObject(oldFont);
}

// ---- The impedance comment ------------------------------------------------------------------------------

int CImpedanceDlg::ParseComments(const char* pszText, CFloatArray& values, CStringArray& names,
                                 CStringArray& references) {
  const char* p = pszText ? pszText : "";
  // The next token: the run of characters up to the next colon or blank; empty at the end of the text.
  auto next = [&p]() {
    p += std::strspn(p, ": ");
    const size_t length = std::strcspn(p, ": ");
    const CString token(p, static_cast<int>(length));
    p += length;
    return token;
  };
  for (CString label = next(); !label.IsEmpty(); label = next()) {
    const CString value = next();
    // Splits at the first dash only: "Fp1-A1" gives "Fp1" and "A1", while "C3-A1-A2" gives "C3"
    // and "A1-A2".
    const int dash = label.Find('-');
    if (dash >= 0) {
      CString name = label.Left(dash), reference = label.Mid(dash + 1);
      names.Add(name.Trim());
      references.Add(reference.Trim());
    }
    // atof reads as far as the text is a number and gives 0 for text that is none, so a 0 needs
    // the closer look below.
    const double number = std::atof(value);
    if (number == 0.0) {
      // Only a written zero ("0.0...") counts as one; any other text that reads as 0 ends the parse.
      if (value.GetLength() < 3 || value[0] != '0' || value[1] != '.' || value[2] != '0') return 0;
    }
    values.Add(static_cast<float>(number));
  }
  return 1;
}
