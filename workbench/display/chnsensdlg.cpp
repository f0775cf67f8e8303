/*
 * Lets the user change display settings of many channels at once in an owner-drawn list, one kind
 * of setting, the mode, at a time. The caller adds the channels before opening the dialog; row i
 * of the list stands for m_channels[i], and the rows hold no text of their own. The mode chosen in
 * the combo decides which buttons ActivateButtons shows and which value ValueText gives for a row.
 * The buttons go through ForSelected, which changes the selected channels and has their rows
 * redrawn. The results stay in m_channels and the grid line copies, where the caller reads them
 * with the getters.
 */
#include "workbench/display/chnsensdlg.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "bedrock/assertion.h"
#include "bedrock/versiontext.h"
#include "commons/commonsutil.h"
#include "platform/ui/dc.h"
#include "platform/ui/gdiobject.h"
#include "workbench/display/channelcolumns.h"
#include "workbench/display/gridsettings.h"
#include "workbench/display/sensitivitysettings.h"
#include "workbench/framework/closemessage.h"
#include "workbench/framework/editstrdlg.h"
#include "workbench/framework/workbenchmodule.h"

namespace {

constexpr char kChnSensDlgUnit[] = "CHNSNDLG";
// Types count from 1 up to and including this number, so m_gridLines, indexed by type, needs 33
// entries.
constexpr UINT kChnSensDlgTraceTypes = 32;
constexpr UINT kEntryChars = 64;
constexpr float kBaselineLimit = 999999.0f;

// The texts of the dialog's string table.
enum : UINT {
  // GetModeName adds the mode number to this id, so the six names must stay consecutive and in
  // mode order.
  kModeNames = 23970,  // 23970 to 23975: "Sensibilität" ... "Grid"
  kNegativeUp = 23976,
  kPositiveUp = 23977,
  kReadOutOn = 23978,
  kReadOutOff = 23979,
  kDouble = 23980,
  kChnSensDlgNormal = 23981,
  kGridOn = 23982,
  kGridOff = 23983,
  kSensCaption = 23984,
  kSensPrompt = 23985,
  kBaseCaption = 23986,
  kBasePrompt = 23987,
};

// The group and the buttons of each mode; the first two buttons of modes 1 to 5 take the places of
// "Erhöhen" and "&Verkleinern".
struct ModeControls {
  int group;
  int first, second, third, fourth;
};
// Indexed by mode: 0 sensitivity, 1 polarity, 2 baseline, 3 read-out, 4 width, 5 grid. The mode
// names, the hidden flags in OnInitDialog and the cases of ValueText use the same numbers. An id
// of 0 means no such button.
constexpr ModeControls kModeControls[6] = {
    {IDC_CHNSENS_SENSGROUP, IDC_CHNSENS_INCREASE, IDC_CHNSENS_DECREASE, IDC_CHNSENS_SENSEDIT, IDC_CHNSENS_RANGE},
    {IDC_CHNSENS_POLGROUP, IDC_CHNSENS_POSUP, IDC_CHNSENS_NEGUP, 0, 0},
    {IDC_CHNSENS_BASEGROUP, IDC_CHNSENS_BASEEDIT, 0, 0, 0},
    {IDC_CHNSENS_ROGROUP, IDC_CHNSENS_ROON, IDC_CHNSENS_ROOFF, 0, 0},
    {IDC_CHNSENS_WIDTHGROUP, IDC_CHNSENS_NORMAL, IDC_CHNSENS_DOUBLE, 0, 0},
    {IDC_CHNSENS_GRIDGROUP, IDC_CHNSENS_GRIDON, IDC_CHNSENS_GRIDOFF, IDC_CHNSENS_GRIDEDIT, 0},
};

using channelcolumns::Place;
using channelcolumns::SetPlace;

float KeepSign(float magnitude, float sign) { return sign < 0.0f ? -magnitude : magnitude; }

}  // namespace

BEGIN_MESSAGE_MAP(CChannelSensitivityDlg, CDialog)
  ON_WM_MEASUREITEM()
  ON_WM_DRAWITEM()
  ON_CBN_SELCHANGE(IDC_CHNSENS_MODE, OnSelchangeMode)
  ON_BN_CLICKED(IDC_CHNSENS_INCLUDE, OnInclude)
  ON_BN_CLICKED(IDC_CHNSENS_EXCLUDE, OnExclude)
  ON_BN_CLICKED(IDC_CHNSENS_SELECTALL, OnSelectAll)
  ON_BN_CLICKED(IDC_CHNSENS_INCREASE, OnIncrease)
  ON_BN_CLICKED(IDC_CHNSENS_DECREASE, OnDecrease)
  ON_BN_CLICKED(IDC_CHNSENS_SENSEDIT, OnEditSensitivity)
  ON_BN_CLICKED(IDC_CHNSENS_RANGE, OnRange)
  ON_BN_CLICKED(IDC_CHNSENS_POSUP, OnPositiveUp)
  ON_BN_CLICKED(IDC_CHNSENS_NEGUP, OnNegativeUp)
  ON_BN_CLICKED(IDC_CHNSENS_BASEEDIT, OnEditBaseline)
  ON_BN_CLICKED(IDC_CHNSENS_GRIDON, OnGridOn)
  ON_BN_CLICKED(IDC_CHNSENS_GRIDOFF, OnGridOff)
  ON_BN_CLICKED(IDC_CHNSENS_GRIDEDIT, OnGridEdit)
  ON_BN_CLICKED(IDC_CHNSENS_NORMAL, OnWidthNormal)
  ON_BN_CLICKED(IDC_CHNSENS_DOUBLE, OnWidthDouble)
  ON_BN_CLICKED(IDC_CHNSENS_ROON, OnReadOutOn)
  ON_BN_CLICKED(IDC_CHNSENS_ROOFF, OnReadOutOff)
  ON_LBN_SELCHANGE(IDC_CHNSENS_LIST, OnSelChannel)
  ON_LBN_DBLCLK(IDC_CHNSENS_LIST, OnDblClkChanList)
  ON_BN_CLICKED(IDC_CHNSENS_HELP, OnHelpbutton)
  ON_WM_HELPINFO()
  ON_MESSAGE(WM_KVT_CLOSEDIALOG, OnCloseMsg)
END_MESSAGE_MAP()

CChannelSensitivityDlg::CChannelSensitivityDlg(CWnd* pParent, int threeDecimals, int preselected)
    : CDialog(IDD, pParent), m_bThreeDecimals(threeDecimals), m_nChannel(preselected) {
  // Copied already here, so the grid line getters have values even before the dialog is opened.
  GetGridAmplitude(*CGridSettings::GetInstance());
}

CChannelSensitivityDlg::~CChannelSensitivityDlg() = default;

void CChannelSensitivityDlg::GetGridAmplitude(const CGridSettings& grid) {
  for (UINT type = 1; type <= kChnSensDlgTraceTypes; ++type) {
    // Emptied first because OnGridEdit calls this again; the lines would otherwise be appended to
    // the old ones.
    m_gridLines[type].RemoveAll();
    for (UINT i = 0; i < grid.GetNumGridLine(type); ++i) m_gridLines[type].Add(grid.GetGridAmplitudeAt(type, i));
  }
}

// Must be called before the dialog opens, as OnInitDialog creates one row per channel known by
// then. The order of the calls gives the channel numbers that the getters take.
void CChannelSensitivityDlg::AddChannel(const char* label, float sensitivity, unsigned traceType, unsigned unit,
                                        int included, float baseline, int gridOn, int doubleWidth, int hideGrid,
                                        int hideWidth, int hideReadOut, int readOutOn) {
  m_channels.push_back(
      Channel{label ? label : "", sensitivity, traceType, unit, included, baseline, gridOn, doubleWidth, readOutOn});
  if (included) ++m_nIncluded;
  // The three hide flags hold for the whole dialog, not per channel: the last call decides.
  m_bHideGrid = hideGrid;
  m_bHideWidth = hideWidth;
  m_bHideReadOut = hideReadOut;
}

// Asserts and also returns the test, so that a getter can answer 0 for a wrong number instead of
// reading past the vector.
bool CChannelSensitivityDlg::Valid(unsigned channel) const {
  KVT_ASSERT(channel < m_channels.size(), kChnSensDlgUnit);
  return channel < m_channels.size();
}

int CChannelSensitivityDlg::IsChannelIncluded(unsigned channel) const {
  return Valid(channel) ? m_channels[channel].included : 0;
}
float CChannelSensitivityDlg::GetChannelSensitivity(unsigned channel) const {
  return Valid(channel) ? m_channels[channel].sensitivity : 0.0f;
}
float CChannelSensitivityDlg::GetChannelBaseline(unsigned channel) const {
  return Valid(channel) ? m_channels[channel].baseline : 0.0f;
}
int CChannelSensitivityDlg::IsChannelGridOn(unsigned channel) const {
  return Valid(channel) ? m_channels[channel].gridOn : 0;
}
int CChannelSensitivityDlg::IsChannelWidthOn(unsigned channel) const {
  return Valid(channel) ? m_channels[channel].doubleWidth : 0;
}
int CChannelSensitivityDlg::IsChannelDigitROOn(unsigned channel) const {
  return Valid(channel) ? m_channels[channel].readOutOn : 0;
}

unsigned CChannelSensitivityDlg::GetNumGridLine(unsigned traceType) const {
  KVT_ASSERT(traceType >= 1 && traceType <= kChnSensDlgTraceTypes, kChnSensDlgUnit);
  // Types outside 1 to 32 have no lines; the test guards the array access below.
  if (traceType < 1 || traceType > kChnSensDlgTraceTypes) return 0;
  return static_cast<unsigned>(m_gridLines[traceType].GetSize());
}

float CChannelSensitivityDlg::GetGridAmplitudeAt(unsigned traceType, unsigned index) const {
  KVT_ASSERT(traceType >= 1 && traceType <= kChnSensDlgTraceTypes, kChnSensDlgUnit);
  if (traceType < 1 || traceType > kChnSensDlgTraceTypes) return 0.0f;
  const CFloatArray& lines = m_gridLines[traceType];
  KVT_ASSERT(index < static_cast<unsigned>(lines.GetSize()), kChnSensDlgUnit);
  return index < static_cast<unsigned>(lines.GetSize()) ? lines.GetData()[index] : 0.0f;
}

void CChannelSensitivityDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_CHNSENS_MODE, m_cmbMode);
  DDX_Control(pDX, IDC_CHNSENS_LIST, m_lstChannels);
}

CString CChannelSensitivityDlg::GetModeName(int mode) const {
  KVT_ASSERT(mode >= 0 && mode <= 5, kChnSensDlgUnit);
  // A mode outside the range gets the nearest name: 7 is taken as 5 and loads text 23975.
  return KvtLoadString(kModeNames + static_cast<UINT>(std::clamp(mode, 0, 5)));
}

BOOL CChannelSensitivityDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  const int n = static_cast<int>(m_channels.size());
  CRect dialog, dialogClient;
  GetWindowRect(&dialog);
  GetClientRect(&dialogClient);
  // Title bar and borders, measured before any resizing; needed at the end to turn a client height
  // into a window height.
  const int frameHeight = dialog.Height() - dialogClient.Height();
  // Grow needs the row height, so the list is asked if OnMeasureItem has not set it.
  if (m_nItemHeight == 0) m_nItemHeight = m_lstChannels.GetItemHeight(0);

  // The list grows by whole columns; every other control but the mode combo and its group moves right.
  const channelcolumns::Growth growth =
      channelcolumns::Grow(this, m_lstChannels, n, m_nItemHeight, {IDC_CHNSENS_MODE, IDC_CHNSENS_MODEGROUP});
  m_nColumnWidth = growth.columnWidth;
  // The groups of modes 1 to 5 take the place of "Empfindlichkeit".
  const CRect sensGroup = Place(GetDlgItem(IDC_CHNSENS_SENSGROUP));
  // Read after Grow has moved the controls. Places read earlier would leave the buttons of the
  // other modes too far left by the added width.
  const CRect increase = Place(GetDlgItem(IDC_CHNSENS_INCREASE));
  const CRect decrease = Place(GetDlgItem(IDC_CHNSENS_DECREASE));
  for (int mode = 1; mode <= 5; ++mode) {
    const ModeControls& c = kModeControls[mode];
    CWnd* group = GetDlgItem(c.group);
    CRect g = Place(group);
    // The group is only shifted and keeps its own size, while the buttons below take over both
    // position and size.
    g.OffsetRect(sensGroup.left - g.left, sensGroup.top - g.top);
    SetPlace(group, g);
    if (c.first) SetPlace(GetDlgItem(c.first), increase);
    if (c.second) SetPlace(GetDlgItem(c.second), decrease);
  }
  SetPlace(GetDlgItem(IDC_CHNSENS_GRIDEDIT), Place(GetDlgItem(IDC_CHNSENS_SENSEDIT)));

  // Widened by as much as the other controls were moved: 40 channels need 3 columns, so two list
  // client widths are added.
  dialog.right += growth.addedWidth;

  m_comboModes.clear();
  // Indexed by mode; sensitivity, polarity and baseline cannot be hidden.
  const int hidden[6] = {0, 0, 0, m_bHideReadOut, m_bHideWidth, m_bHideGrid};
  for (int mode = 0; mode <= 5; ++mode) {
    if (hidden[mode]) continue;
    m_cmbMode.AddString(GetModeName(mode));
    // Kept parallel to the combo's entries, since a hidden mode shifts the later ones: without the
    // width mode, entry 4 stands for mode 5. The combo must therefore keep the order of insertion.
    m_comboModes.push_back(mode);
  }
  m_nMode = 0;
  m_cmbMode.SetCurSel(0);
  ActivateButtons();

  // The dialog ends one button height below the list.
  const CRect listNow = Place(&m_lstChannels);
  // The list's bottom counts from the top of the client area, hence the frame height on top of it.
  dialog.bottom = dialog.top + frameHeight + listNow.bottom + increase.Height();
  SetWindowPos(nullptr, 0, 0, dialog.Width(), dialog.Height(), SWP_NOMOVE | SWP_NOZORDER);

  // OK needs at least one included channel; CountIncluded keeps to this rule afterwards.
  GetDlgItem(IDOK)->EnableWindow(m_nIncluded > 0);
  // A preselected number outside the list, such as -1, selects nothing.
  if (m_nChannel >= 0 && m_nChannel < n) m_lstChannels.SetSel(m_nChannel, TRUE);
  return TRUE;
}

void CChannelSensitivityDlg::OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT lpMeasureItemStruct) {
  if (nIDCtl != IDC_CHNSENS_LIST) return;
  // Finds the list by its id rather than through m_lstChannels, because this message can arrive
  // while the controls are being created and the member is not attached yet. The height is kept
  // for later calls and for Grow.
  if (m_nItemHeight == 0) m_nItemHeight = channelcolumns::RowHeight(this, IDC_CHNSENS_LIST);
  lpMeasureItemStruct->itemHeight = static_cast<UINT>(m_nItemHeight);
}

CString CChannelSensitivityDlg::ValueText(const Channel& c) const {
  CString text;
  const char* unit = KvtGetUnitName(c.unit);
  switch (m_nMode) {
    case 0:
      // Only the magnitude is shown here, as the sign is the polarity of mode 1. "%.3s" keeps at
      // most three characters of the unit, so that the value stays narrow: -7.5 appears as 7.50.
      text.Format(m_bThreeDecimals ? "%7.3f %.3s/mm" : "%7.2f %.3s/mm", static_cast<double>(std::fabs(c.sensitivity)),
                  unit);
      break;
    case 1:
      text = KvtLoadString(c.sensitivity >= 0.0f ? kNegativeUp : kPositiveUp);
      break;
    case 2:
      text.Format(m_bThreeDecimals ? "%7.3f %.3s" : "%7.1f %.3s", static_cast<double>(c.baseline), unit);
      break;
    case 3:
      text = KvtLoadString(c.readOutOn ? kReadOutOn : kReadOutOff);
      break;
    case 4:
      text = KvtLoadString(c.doubleWidth ? kDouble : kChnSensDlgNormal);
      break;
    case 5:
      text = KvtLoadString(c.gridOn ? kGridOn : kGridOff);
      break;
    default:
      KVT_ASSERT(FALSE, kChnSensDlgUnit);
  }
  return text;
}

void CChannelSensitivityDlg::OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT dis) {
  // An empty list box reports item -1, which as an unsigned number is beyond every channel and is
  // turned away here too.
  if (nIDCtl != IDC_CHNSENS_LIST || dis->itemID >= m_channels.size()) return;
  CDC* dc = CDC::FromHandle(dis->hDC);
  const CRect item(dis->rcItem);
  // A mere change of focus does not repaint the row; it is handled at the end.
  if (dis->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) {
    const Channel& c = m_channels[dis->itemID];
    const channelcolumns::PaintedRow row(dc, item, (dis->itemState & ODS_SELECTED) != 0);
    const COLORREF text = row.Text();

    // The check box and the text start scale with the row. In a row 20 pixels high h is 16: the
    // box reaches from 5 to 16 across and from 1 to 16 down, and the text area begins at 16 + 10 =
    // 26.
    const int h = item.Height() - 4;
    CPen pen(PS_SOLID, 1, text);
    CPen* oldPen = dc->SelectObject(&pen);
    const int x0 = item.left + h / 3, y0 = item.top + 1, x1 = item.left + h, y1 = item.top + h;
    dc->MoveTo(x0, y0);
    dc->LineTo(x1, y0);
    dc->LineTo(x1, y1);
    dc->LineTo(x0, y1);
    dc->LineTo(x0, y0);
    if (c.included) {
      dc->MoveTo(x0, y0);
      dc->LineTo(x1, y1);
      dc->MoveTo(x1, y0);
      dc->LineTo(x0, y1);
    }
    // The former pen goes back before the local one is destroyed, since a pen must not be deleted
    // while it is selected into a context.
    dc->SelectObject(oldPen);

    CRect area(item.left + h + 2 * h / 3, item.top, item.right - 1, item.bottom);
    const CString value = ValueText(c);
    dc->DrawText(value, &area, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);

    // The label fits into what the value leaves of the column. A narrow column shows the label's start;
    // otherwise the label is cut to the text area left of the value, so that the two do not overlap.
    const int valueWidth = dc->GetTextExtent(value).cx;
    const int available = m_nColumnWidth - valueWidth;
    CString label = c.label;
    if (available <= 50) {
      // With 50 pixels or less, a label wider than 35 becomes its first three characters and dots:
      // "Kanal12" turns into "Kan... ".
      if (dc->GetTextExtent(label).cx > 35) label = label.Left(3) + "... ";
    } else {
      // The column width also covers the check box, so the text area can be the tighter limit. In
      // a column of 200 pixels with rows 20 high the area is 173 wide; a value of 60 leaves 140 by
      // the column but 113 by the area, and 113 counts.
      const int room = std::min(available, area.Width() - valueWidth);
      bool cut = false;
      while (!label.IsEmpty() && dc->GetTextExtent(label).cx >= room) {
        label = label.Left(label.GetLength() - 1);
        cut = true;
      }
      if (cut) label += "...";
    }
    dc->DrawText(label, &area, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  }
  // The focus rectangle is drawn by inverting pixels, so the same call shows it when the focus
  // comes and removes it when the focus goes.
  if (dis->itemAction & ODA_FOCUS) dc->DrawFocusRect(&item);
}

void CChannelSensitivityDlg::OnSelchangeMode() {
  const int entry = m_cmbMode.GetCurSel();
  if (entry < 0 || entry >= static_cast<int>(m_comboModes.size())) return;
  // The entry's position is not the mode number once a mode is hidden, so it is looked up.
  const int mode = m_comboModes[entry];
  if (mode == m_nMode) return;
  m_nMode = mode;
  // Every row shows a value of the old mode, so the whole list is repainted.
  m_lstChannels.Invalidate();
  ActivateButtons();
}

void CChannelSensitivityDlg::ActivateButtons() {
  KVT_ASSERT(m_nMode >= 0 && m_nMode <= 5, kChnSensDlgUnit);
  // Hide every group first: the grid's "Editieren..." shares its place with the sensitivity's.
  for (int pass = 0; pass < 2; ++pass)
    for (int mode = 0; mode <= 5; ++mode) {
      const bool shown = mode == m_nMode;
      // Pass 0 handles the five modes to hide, pass 1 the one to show.
      if (shown != (pass == 1)) continue;
      const ModeControls& c = kModeControls[mode];
      for (int id : {c.group, c.first, c.second, c.third, c.fourth})
        if (id) GetDlgItem(id)->ShowWindow(shown ? SW_SHOW : SW_HIDE);
    }
}

std::vector<int> CChannelSensitivityDlg::Selected() const { return channelcolumns::Selected(m_lstChannels); }

// Applies a change to the selected channels, at most the first 128. The change answers whether it
// altered what the row shows; only then is the row redrawn.
template <class Change>
void CChannelSensitivityDlg::ForSelected(Change change) {
  for (int index : Selected()) {
    if (index < 0 || index >= static_cast<int>(m_channels.size())) continue;
    if (change(m_channels[index])) channelcolumns::RedrawRow(m_lstChannels, index);
  }
}

void CChannelSensitivityDlg::CountIncluded() {
  // Counted afresh over all channels, so the number stays right whatever mixture of included and
  // excluded rows was selected.
  m_nIncluded = static_cast<int>(std::count_if(m_channels.begin(), m_channels.end(), [](const Channel& c) { return c.included != 0; }));
  GetDlgItem(IDOK)->EnableWindow(m_nIncluded > 0);
}

void CChannelSensitivityDlg::OnInclude() {
  // A channel that is already included answers false and its row is not redrawn; otherwise the
  // flag is set and the comma expression answers true.
  ForSelected([](Channel& c) { return c.included ? false : (c.included = 1, true); });
  CountIncluded();
}

void CChannelSensitivityDlg::OnExclude() {
  ForSelected([](Channel& c) { return c.included ? (c.included = 0, true) : false; });
  CountIncluded();
}

void CChannelSensitivityDlg::OnDblClkChanList() {
  // The row with the caret decides the direction, but the command acts on the whole selection: if
  // that row is included, all selected rows are excluded.
  const int caret = m_lstChannels.GetCaretIndex();
  if (caret < 0 || caret >= static_cast<int>(m_channels.size())) return;
  if (m_channels[caret].included)
    OnExclude();
  else
    OnInclude();
}

void CChannelSensitivityDlg::OnSelectAll() {
  if (!m_channels.empty()) m_lstChannels.SelItemRange(TRUE, 0, static_cast<int>(m_channels.size()) - 1);
  // Selecting by program sends no selection message, so the handler is called directly. With 200
  // channels all rows are selected, but m_nChannel becomes 127, the last of the 128 that Selected
  // returns.
  OnSelChannel();
}

void CChannelSensitivityDlg::OnIncrease() {
  const CSensitivitySettings& s = *CSensitivitySettings::GetInstance();
  // Each channel steps along the levels of its own trace type, so a mixed selection keeps its
  // differences, unlike in OnEditSensitivity.
  ForSelected([&](Channel& c) {
    c.sensitivity = channelcolumns::StepUp(s, c.traceType, c.sensitivity);
    return true;
  });
}

void CChannelSensitivityDlg::OnDecrease() {
  const CSensitivitySettings& s = *CSensitivitySettings::GetInstance();
  ForSelected([&](Channel& c) {
    c.sensitivity = channelcolumns::StepDown(s, c.traceType, c.sensitivity);
    return true;
  });
}

BOOL CChannelSensitivityDlg::AskNumber(UINT caption, UINT prompt, float value, const char* format, float& result) {
  CString text;
  text.Format(format, static_cast<double>(value));
  const CString captionText = KvtLoadString(caption);
  CEditStrDlg entry(this, captionText, KvtLoadString(prompt), text, kEntryChars);
  // On cancel the result is left untouched and FALSE tells the caller to change nothing.
  if (entry.DoModal() != IDOK) return FALSE;
  // A text that does not begin with a number reads as 0.
  result = static_cast<float>(std::atof(entry.GetValue()));
  // "nan" reads as a number that is none, which no limit holds: it counts as a text of no number, 0.
  if (std::isnan(result)) result = 0.0f;
  return TRUE;
}

void CChannelSensitivityDlg::OnEditSensitivity() {
  const std::vector<int> selected = Selected();
  if (selected.empty()) return;
  // The first selected channel supplies both the number offered for editing and the limits; the
  // outcome is then given to all selected channels, whatever their types.
  const Channel& first = m_channels[selected.front()];
  float value = 0.0f;
  if (!AskNumber(kSensCaption, kSensPrompt, first.sensitivity, m_bThreeDecimals ? "%.3f" : "%.2f", value)) return;
  const CSensitivitySettings& s = *CSensitivitySettings::GetInstance();
  // Only the magnitude is limited and the typed sign is put back, so a negative entry also sets
  // the polarity. An entry of 0 becomes the type's smallest level, positive.
  const float magnitude = std::clamp(std::fabs(value), s.GetLimitMin(first.traceType), s.GetLimitMax(first.traceType));
  const float result = KeepSign(magnitude, value);
  ForSelected([result](Channel& c) {
    c.sensitivity = result;
    return true;
  });
}

void CChannelSensitivityDlg::OnPositiveUp() {
  ForSelected([](Channel& c) {
    // Positive up is stored as a negative sensitivity, as ValueText reads it. Going through the
    // magnitude makes a second click harmless, where a plain change of sign would flip it back.
    c.sensitivity = -std::fabs(c.sensitivity);
    return true;
  });
}

void CChannelSensitivityDlg::OnNegativeUp() {
  ForSelected([](Channel& c) {
    c.sensitivity = std::fabs(c.sensitivity);
    return true;
  });
}

void CChannelSensitivityDlg::OnEditBaseline() {
  const std::vector<int> selected = Selected();
  if (selected.empty()) return;
  float value = 0.0f;
  if (!AskNumber(kBaseCaption, kBasePrompt, m_channels[selected.front()].baseline, m_bThreeDecimals ? "%.3f" : "%.1f",
                 value))
    return;
  // An entry too large for a float reads as infinity and ends at 999999 as well.
  value = std::clamp(value, -kBaselineLimit, kBaselineLimit);
  ForSelected([value](Channel& c) {
    c.baseline = value;
    return true;
  });
}

void CChannelSensitivityDlg::OnGridOn() {
  // The comma expression sets the flag and answers true, so the row is redrawn even if the flag
  // was set before; the next five commands work alike.
  ForSelected([](Channel& c) { return c.gridOn = 1, true; });
}
void CChannelSensitivityDlg::OnGridOff() {
  ForSelected([](Channel& c) { return c.gridOn = 0, true; });
}
void CChannelSensitivityDlg::OnWidthNormal() {
  ForSelected([](Channel& c) { return c.doubleWidth = 0, true; });
}
void CChannelSensitivityDlg::OnWidthDouble() {
  ForSelected([](Channel& c) { return c.doubleWidth = 1, true; });
}
void CChannelSensitivityDlg::OnReadOutOn() {
  ForSelected([](Channel& c) { return c.readOutOn = 1, true; });
}
void CChannelSensitivityDlg::OnReadOutOff() {
  ForSelected([](Channel& c) { return c.readOutOn = 0, true; });
}

// Tells a settings object which trace type its editor should start with: that of the channel in
// m_nChannel, or of the first channel if no row is selected. With no channels at all the object
// keeps its type.
template <class Holder>
void CChannelSensitivityDlg::PassChanType(Holder& holder) {
  if (m_lstChannels.GetSelCount() <= 0) {
    // Forgets the remembered channel, which would otherwise override the first channel's type just
    // below.
    m_nChannel = -1;
    if (!m_channels.empty()) holder.SetChanType(m_channels.front().traceType);
  }
  if (m_nChannel >= 0 && m_nChannel < static_cast<int>(m_channels.size()))
    holder.SetChanType(m_channels[m_nChannel].traceType);
}

void CChannelSensitivityDlg::OnRange() {
  CSensitivitySettings& s = *CSensitivitySettings::GetInstance();
  PassChanType(s);
  // Nothing is copied back: the step and edit commands ask the settings object for its levels each
  // time they run.
  s.Edit(this, m_bThreeDecimals);
}

void CChannelSensitivityDlg::OnGridEdit() {
  CGridSettings& grid = *CGridSettings::GetInstance();
  PassChanType(grid);
  grid.Edit(this);
  // The dialog holds its own copy of the grid lines, so it is renewed after editing for the
  // getters to answer the new ones.
  GetGridAmplitude(grid);
}

void CChannelSensitivityDlg::OnSelChannel() {
  const std::vector<int> selected = Selected();
  // The last selected row in list order, not the one clicked last. With no selection the old
  // number stays until PassChanType clears it.
  if (!selected.empty()) m_nChannel = selected.back();
}

void CChannelSensitivityDlg::OnHelpbutton() { HelpFunction(WorkbenchGetLibInstance(), "WORKBENCH_IDD_CHANNELSENS"); }

BOOL CChannelSensitivityDlg::OnHelpInfo(HELPINFO*) {
  OnHelpbutton();
  return TRUE;
}

LRESULT CChannelSensitivityDlg::OnCloseMsg(WPARAM, LPARAM) {
  // Changes made so far remain in m_channels; the result IDCANCEL is what tells the caller not to
  // take them over.
  EndDialog(IDCANCEL);
  return 0;
}
