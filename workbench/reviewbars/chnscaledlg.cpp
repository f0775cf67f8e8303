/*
 * Edits a display value for each of a list of channels in an owner-drawn list box, and supplies a
 * colour chooser and a pop-up whose buttons act on the channel bar. Row numbers in the list box
 * are indexes into m_channels, the only copy of the values: the button handlers change it through
 * ForSelected, OnDrawItem paints from it and the getters read from it. Channels have to be added
 * before the dialog runs, because OnInitDialog sizes the window from their number. Changes go
 * straight into that vector and are not undone on cancelling. The pop-up is hidden after each of
 * its commands, not destroyed.
 */
#include "workbench/reviewbars/chnscaledlg.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "bedrock/assertion.h"
#include "bedrock/versiontext.h"
#include "commons/commonsutil.h"
#include "platform/ui/dc.h"
#include "platform/ui/gdiobject.h"
#include "platform/ui/windowplace.h"
#include "workbench/display/channelcolumns.h"
#include "workbench/display/scalesettings.h"
#include "workbench/framework/editstrdlg.h"
#include "workbench/framework/workbenchmodule.h"
#include "workbench/reviewbars/chnnlbar.h"

namespace {

// The channel scale dialog's controls and texts.
constexpr char kScaleUnit[] = "ChnScaleDlg";
constexpr int IDC_SCALE_LIST = 21672;
constexpr int IDC_SCALE_EDIT = 21673;
constexpr int IDC_SCALE_INCREASE = 21674;
constexpr int IDC_SCALE_DECREASE = 21675;
constexpr int IDC_SCALE_SELECTALL = 21678;
constexpr int IDC_SCALE_RANGE = 21679;
constexpr int IDC_SCALE_HELP = 22035;
constexpr int IDC_SCALE_GROUP = 22259;
constexpr UINT IDS_SCALE_SENSITIVITY = 22162;   // "Sensibilität"
constexpr UINT IDS_SCALE_SENSITIVITIES = 22163; // "Empfindlichkeiten"
constexpr UINT IDS_SCALE_SCALE = 22164;         // "Skala"
constexpr UINT IDS_SCALE_EDIT_CAPTION = 23235;  // "Kanalempfindlichkeit eingeben"
constexpr UINT IDS_SCALE_EDIT_PROMPT = 23236;   // "Neue Sensibilität eingeben:"
constexpr UINT kScaleEntryChars = 64;
// The unit codes whose power has a text of its own: microvolt, millivolt, volt.
constexpr UINT kPowerUnits = 3;

// The private close message by which an owner closes its open dialogs.
constexpr UINT kCloseMessage = WM_USER + 197;

// The ICU pop-up's buttons and their colours.
constexpr int IDC_ICU_REMOVE = 23893;
constexpr int IDC_ICU_CANCEL = 23894;
constexpr int IDC_ICU_SHOW_ALL = 23895;
// A COLORREF keeps blue in its highest colour byte, so this is red 0x14, green 0x8A, blue 0xF5: a
// bright blue, not the orange it would be when read as RRGGBB.
constexpr COLORREF kIcuButtonBack = 0xF58A14;
constexpr COLORREF kIcuButtonText = RGB(255, 255, 255);

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// CChannelScaleDlg

BEGIN_MESSAGE_MAP(CChannelScaleDlg, CDialog)
  ON_WM_MEASUREITEM()
  ON_WM_DRAWITEM()
  ON_BN_CLICKED(IDC_SCALE_INCREASE, OnIncrease)
  ON_BN_CLICKED(IDC_SCALE_DECREASE, OnDecrease)
  ON_BN_CLICKED(IDC_SCALE_EDIT, OnEdit)
  ON_BN_CLICKED(IDC_SCALE_SELECTALL, OnSelectAll)
  ON_BN_CLICKED(IDC_SCALE_RANGE, OnRange)
  ON_LBN_DBLCLK(IDC_SCALE_LIST, OnDblClkChanList)
  ON_BN_CLICKED(IDC_SCALE_HELP, OnHelpbutton)
  ON_WM_HELPINFO()
END_MESSAGE_MAP()

CChannelScaleDlg::CChannelScaleDlg(const char* settingsFile, CWnd* pParent, int sensitivity, int threeDecimals)
    : CDialog(IDD, pParent),
      m_strSettingsFile(settingsFile ? settingsFile : ""),
      m_bThreeDecimals(threeDecimals),
      m_bSensitivity(sensitivity) {}

CChannelScaleDlg::~CChannelScaleDlg() = default;

void CChannelScaleDlg::AddChannel(const char* name, float value, unsigned int scaleType, unsigned int unit,
                                  int included) {
  // A null name becomes an empty one and any nonzero flag is stored as 1. The list box is not
  // touched here, and m_nIncluded is what OnInitDialog later uses to decide whether OK starts
  // enabled.
  m_channels.push_back(Channel{name ? name : "", value, scaleType, unit, static_cast<BYTE>(included ? 1 : 0)});
  if (included) ++m_nIncluded;
}

// The test is made again after the assertion so that the getters still reach their fallback value
// when the assertion lets the call go on.
bool CChannelScaleDlg::Valid(unsigned int index) const {
  KVT_ASSERT(index < m_channels.size(), kScaleUnit);
  return index < m_channels.size();
}

int CChannelScaleDlg::IsChannelIncluded(unsigned int index) const {
  return Valid(index) ? m_channels[index].included : 0;
}

float CChannelScaleDlg::GetChannelSensitivity(unsigned int index) const {
  return Valid(index) ? m_channels[index].value : 0.0f;
}

CString CChannelScaleDlg::GetUnitName(unsigned int index) const {
  if (!Valid(index)) return "???";
  const Channel& c = m_channels[index];
  switch (c.scaleType) {
    case 1:
      // Unit codes count from 1 and the table from 0, so unit 2 takes entry 1, "(mV)²". The
      // escapes are Windows-1252 bytes; each is followed by a character that is not a hex digit or
      // by the end of the string, since a hex digit there would be swallowed by the escape.
      if (c.unit >= 1 && c.unit <= kPowerUnits) {
        static const char* const kPower[kPowerUnits] = {"(\xB5V)\xB2", "(mV)\xB2", "V\xB2"};
        return kPower[c.unit - 1];
      }
      return KvtGetUnitName(c.unit);
    case 2:
      return KvtGetUnitName(c.unit);
    case 3:
      return "dB";
    default:
      return "???";
  }
}

CScaleSettings* CChannelScaleDlg::Settings() const {
  CScaleSettings* settings = CScaleSettings::GetInstance(m_strSettingsFile, m_bSensitivity);
  KVT_ASSERT(settings != nullptr, kScaleUnit);
  return settings;
}

void CChannelScaleDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_SCALE_HELP, m_btnHelp);
  DDX_Control(pDX, IDC_SCALE_GROUP, m_grpScale);
  DDX_Control(pDX, IDOK, m_btnOK);
  DDX_Control(pDX, IDC_SCALE_LIST, m_lstChannels);
}

BOOL CChannelScaleDlg::OnInitDialog() {
  // The base call runs DoDataExchange, which attaches the control members. They have no window
  // before it, so everything that uses them comes after.
  CDialog::OnInitDialog();
  const CString title = KvtLoadString(m_bSensitivity ? IDS_SCALE_SENSITIVITIES : IDS_SCALE_SCALE);
  SetWindowText(title);
  m_grpScale.SetWindowText(m_bSensitivity ? CString(KvtLoadString(IDS_SCALE_SENSITIVITY)) : title);

  // Zero means that OnMeasureItem has not supplied a height yet; the control's own row height is
  // then used for the column layout.
  if (m_nItemHeight == 0) m_nItemHeight = m_lstChannels.GetItemHeight(0);
  // The list grows by whole columns and every other control moves right with its right edge; the dialog
  // grows by the extra width, and by the list's extra height when it grew.
  const channelcolumns::Growth growth =
      channelcolumns::Grow(this, m_lstChannels, static_cast<int>(m_channels.size()), m_nItemHeight, {});
  // Only the width and height of this screen rectangle count: SWP_NOMOVE makes SetWindowPos ignore
  // the position 0, 0. The height is left alone unless the list became taller, whereas the added
  // width is applied in every case.
  CRect dialog;
  GetWindowRect(&dialog);
  dialog.right += growth.addedWidth;
  if (growth.addedHeight > 0) dialog.bottom += growth.addedHeight;
  SetWindowPos(nullptr, 0, 0, dialog.Width(), dialog.Height(), SWP_NOMOVE | SWP_NOZORDER);

  // OK needs at least one included channel. CountIncluded applies the same rule after each toggle.
  m_btnOK.EnableWindow(m_nIncluded > 0);
  return TRUE;
}

// This message can arrive while the dialog's controls are still being created, before
// m_lstChannels is attached, so the height is worked out from the dialog and the control's ID. The
// result is kept for OnInitDialog.
void CChannelScaleDlg::OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT lpMeasureItemStruct) {
  if (nIDCtl != IDC_SCALE_LIST) return;
  if (m_nItemHeight == 0) m_nItemHeight = channelcolumns::RowHeight(this, IDC_SCALE_LIST);
  lpMeasureItemStruct->itemHeight = static_cast<UINT>(m_nItemHeight);
}

void CChannelScaleDlg::OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT dis) {
  // An empty list box can ask for item -1, which as an unsigned number is larger than any vector
  // size and so is turned away by the same comparison.
  if (nIDCtl != IDC_SCALE_LIST || dis->itemID >= m_channels.size()) return;
  CDC* dc = CDC::FromHandle(dis->hDC);
  const CRect item(dis->rcItem);
  if (dis->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) {
    const Channel& c = m_channels[dis->itemID];
    const channelcolumns::PaintedRow row(dc, item, (dis->itemState & ODS_SELECTED) != 0);
    const COLORREF text = row.Text();

    // The left margin carries a short bar on the rows of included channels, its last column kept free
    // (at least one column wide).
    const int margin = (item.Height() - 4) / 3;
    if (c.included) {
      CPen pen(PS_SOLID, 1, text);
      CPen* oldPen = dc->SelectObject(&pen);
      // A row 16 high gives a margin of 4 and three vertical lines; a row 7 high gives a margin of
      // 1, and the lower bound still draws one line. LineTo leaves out its end point, so each line
      // stops at bottom - 3.
      for (int x = item.left; x < item.left + std::max(margin - 1, 1); ++x) {
        dc->MoveTo(x, item.top + 2);
        dc->LineTo(x, item.bottom - 2);
      }
      // The old pen goes back before the new one is destroyed at the end of the block, because a
      // GDI object must not be deleted while it is selected in a context.
      dc->SelectObject(oldPen);
    }

    CRect area(item.left + margin, item.top, item.right - 1, item.bottom);
    dc->DrawText(c.name, &area, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    // The precision .5 cuts the unit text to five bytes, which is just enough for "(mV)²". A plain
    // value of 50 in that unit, shown with one decimal, becomes "   50.0 (mV)²".
    const char* format = m_bThreeDecimals ? (m_bSensitivity ? "%7.3f %.5s/mm" : "%7.3f %.5s")
                                          : (m_bSensitivity ? "%7.1f %.5s/mm" : "%7.1f %.5s");
    CString value;
    // The sign is dropped for display only: the stored value, the getter and the text offered by
    // OnEdit keep it.
    value.Format(format, static_cast<double>(std::fabs(c.value)), GetUnitName(dis->itemID).GetString());
    dc->DrawText(value, &area, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
  }
  // DrawFocusRect inverts pixels, so the call on gaining focus draws the frame and the same call
  // on losing it takes the frame away. It stands outside the block above because a focus change
  // can come without a repaint of the row.
  if (dis->itemAction & ODA_FOCUS) dc->DrawFocusRect(&item);
}

template <class Change>
void CChannelScaleDlg::ForSelected(Change change) {
  for (int index : channelcolumns::Selected(m_lstChannels)) {
    if (index < 0 || index >= static_cast<int>(m_channels.size())) continue;
    // The channel is changed before its row is redrawn, since OnDrawItem reads the new value from
    // m_channels.
    change(m_channels[index]);
    channelcolumns::RedrawRow(m_lstChannels, index);
  }
}

// Each selected row steps from its own value by its own scale type, so rows with different values
// stay independent. OnEdit, in contrast, gives all of them one number.
void CChannelScaleDlg::OnIncrease() {
  const CScaleSettings* settings = Settings();
  if (!settings) return;
  ForSelected([&](Channel& c) { c.value = channelcolumns::StepUp(*settings, c.scaleType, c.value); });
}

void CChannelScaleDlg::OnDecrease() {
  const CScaleSettings* settings = Settings();
  if (!settings) return;
  ForSelected([&](Channel& c) { c.value = channelcolumns::StepDown(*settings, c.scaleType, c.value); });
}

// The first selected row supplies the text to start from and the limits, and the result is written
// to every selected row. Leaving the entry dialog by anything but OK changes nothing.
void CChannelScaleDlg::OnEdit() {
  const std::vector<int> selected = channelcolumns::Selected(m_lstChannels);
  if (selected.empty() || selected.front() >= static_cast<int>(m_channels.size())) return;
  const CScaleSettings* settings = Settings();
  if (!settings) return;
  // This refers into m_channels and is used again after the modal entry dialog, so the vector must
  // not grow while that dialog is open.
  const Channel& first = m_channels[static_cast<size_t>(selected.front())];
  CString text;
  text.Format(m_bThreeDecimals ? "%.3f" : "%.1f", static_cast<double>(first.value));
  CEditStrDlg entry(this, KvtLoadString(IDS_SCALE_EDIT_CAPTION), KvtLoadString(IDS_SCALE_EDIT_PROMPT), text,
                    kScaleEntryChars);
  if (entry.DoModal() != IDOK) return;
  // Cut toward zero to tenths, then within the first selected row's levels.
  float value = static_cast<float>(std::trunc(std::atof(entry.GetValue()) * 10.0) / 10.0);
  // An entry of 12.37 arrives here as 12.3, and text that does not start with a number as 0. The
  // lower limit is applied last and would win if the two ever crossed.
  value = std::min(value, settings->GetLimitMax(first.scaleType));
  value = std::max(value, settings->GetLimitMin(first.scaleType));
  ForSelected([value](Channel& c) { c.value = value; });
}

void CChannelScaleDlg::OnSelectAll() {
  // The range ends at the last index, so an empty list has to be excluded or the end would be -1.
  if (!m_channels.empty()) m_lstChannels.SelItemRange(TRUE, 0, static_cast<int>(m_channels.size()) - 1);
}

void CChannelScaleDlg::OnRange() {
  if (m_channels.empty()) return;
  CScaleSettings* settings = Settings();
  // The first channel's scale type chooses what is edited, whatever is selected. Values already in
  // the list are not adjusted here.
  if (settings) settings->Edit(this, m_channels.front().scaleType, m_bSensitivity, m_bThreeDecimals);
}

void CChannelScaleDlg::CountIncluded() {
  // Counted afresh, because a toggle may set rows that were already in the new state, and adding
  // or subtracting the number of selected rows would then be wrong.
  m_nIncluded = static_cast<int>(
      std::count_if(m_channels.begin(), m_channels.end(), [](const Channel& c) { return c.included != 0; }));
  m_btnOK.EnableWindow(m_nIncluded > 0);
}

void CChannelScaleDlg::OnDblClkChanList() {
  const int caret = m_lstChannels.GetCaretIndex();
  if (caret < 0 || caret >= static_cast<int>(m_channels.size())) return;
  // The row under the caret decides for the whole selection: with one row included and another
  // not, a double click on the second includes both. The new state is taken before the loop, which
  // may change the caret's row too.
  const BYTE included = m_channels[static_cast<size_t>(caret)].included ? 0 : 1;
  ForSelected([included](Channel& c) { c.included = included; });
  CountIncluded();
}

void CChannelScaleDlg::OnHelpbutton() { HelpFunction(WorkbenchGetLibInstance(), "WORKBENCH_IDD_CHANNELSCALE"); }

BOOL CChannelScaleDlg::OnHelpInfo(HELPINFO*) {
  OnHelpbutton();
  return TRUE;
}

// ---------------------------------------------------------------------------------------------------------
// CColorDlg

BEGIN_MESSAGE_MAP(CColorDlg, CColorDialog)
  ON_MESSAGE(kCloseMessage, OnCloseMsg)
END_MESSAGE_MAP()

LRESULT CColorDlg::OnCloseMsg(WPARAM, LPARAM) {
  EndDialog(IDCANCEL);
  return 0;
}

// ---------------------------------------------------------------------------------------------------------
// CICULeftPopupMenu

BEGIN_MESSAGE_MAP(CICULeftPopupMenu, CBitmapDialog)
  ON_BN_CLICKED(IDC_ICU_REMOVE, OnRemoveChannel)
  ON_BN_CLICKED(IDC_ICU_SHOW_ALL, OnShowAll)
  ON_BN_CLICKED(IDC_ICU_CANCEL, OnAbort)
END_MESSAGE_MAP()

CICULeftPopupMenu::CICULeftPopupMenu() : CBitmapDialog(IDD, 0, nullptr, 0), m_btnRemove(0), m_btnShowAll(0), m_btnCancel(0) {}

CICULeftPopupMenu::~CICULeftPopupMenu() {
  // The window is destroyed in the destructor's body, while the button members attached to its
  // controls still exist. The handle is null when Create was not called or failed.
  if (m_hWnd) DestroyWindow();
}

int CICULeftPopupMenu::Create(CChannelBar* pChannelBar) {
  // The qualified call is needed because this class's Create hides the inherited ones.
  // m_pChannelBar is set only after success, so it is still null while OnInitDialog runs, and a
  // failed attempt registers nothing with the bar.
  if (!CDialog::Create(IDD, pChannelBar)) return 0;
  m_pChannelBar = pChannelBar;
  if (pChannelBar) pChannelBar->SetLeftPopupMenu(this);
  return 1;
}

void CICULeftPopupMenu::DoDataExchange(CDataExchange* pDX) {
  CBitmapDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_ICU_REMOVE, m_btnRemove);
  DDX_Control(pDX, IDC_ICU_SHOW_ALL, m_btnShowAll);
  DDX_Control(pDX, IDC_ICU_CANCEL, m_btnCancel);
}

BOOL CICULeftPopupMenu::OnInitDialog() {
  const BOOL result = CBitmapDialog::OnInitDialog();
  // The buttons are attached during the base OnInitDialog, so their colours are set after it. The
  // loop goes over pointers because the button objects themselves must be changed, not copies.
  for (CDialogButton* button : {&m_btnRemove, &m_btnShowAll, &m_btnCancel}) {
    button->SetKvtBackgroundColor(kIcuButtonBack);
    button->SetKvtTextColor(kIcuButtonText);
  }
  return result;
}

// The base handler is deliberately left out: it calls EndDialog, which is for modal dialogs, while
// this modeless window is only hidden and can be shown again.
void CICULeftPopupMenu::OnCancel() {
  if (m_pChannelBar) m_pChannelBar->ClearSelectedChan(TRUE);
  ShowWindow(SW_HIDE);
}

void CICULeftPopupMenu::OnRemoveChannel() {
  if (m_pChannelBar) m_pChannelBar->RemoveChannel();
  // The handle is tested after the bar's call, so nothing is hidden if the window went away during
  // it. OnShowAll keeps the same order.
  if (m_hWnd) ShowWindow(SW_HIDE);
}

void CICULeftPopupMenu::OnShowAll() {
  if (m_pChannelBar) m_pChannelBar->AddAllChannel();
  if (m_hWnd) ShowWindow(SW_HIDE);
}

void CICULeftPopupMenu::OnAbort() { OnCancel(); }
