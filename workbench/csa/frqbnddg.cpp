// The frequency band editor: rows, limits, the band picture, ratios and band files.
#include "workbench/csa/frqbnddg.h"

#include <cstdlib>
#include <utility>

#include "bedrock/assertion.h"
#include "bedrock/versiontext.h"
#include "commons/commonsutil.h"
#include "commons/extdirw.h"
#include "platform/ui/commdlg.h"
#include "platform/ui/control.h"
#include "platform/ui/dc.h"
#include "platform/ui/windowdc.h"
#include "workbench/framework/workbenchmodule.h"

namespace {

constexpr const char* kFreqBandDlgUnit = "frqbnddg";

// Lengths of the texts.
constexpr int kNameLength = 7;
// Seven characters hold a typed limit up to 9999.99. EM_LIMITTEXT restrains typing alone, so a
// longer text written by ShowLimits still appears in full.
constexpr int kLimitLength = 7;
constexpr int kRatioLength = 100;
// Names of one to this many blanks count as no name.
constexpr int kBlankNameLength = 5;

// Texts.
constexpr UINT kFilterFormat = 22183;
constexpr UINT kAboveLimit = 23184;
constexpr UINT kNegative = 23186;
constexpr UINT kInvalidValues = 23188;
constexpr UINT kNoName = 23189;
constexpr UINT kSaveChanges = 23191;
constexpr UINT kUnknownBand = 23192;
constexpr UINT kNoNumerator = 23193;
constexpr UINT kNoDenominator = 23194;
constexpr UINT kFreqBandDlgCaption = 23631;
constexpr UINT kUntitled = 23632;
// The captions New and Save give, which are not in the string table.
constexpr const char* kUntitledCaption = "Frequency Bands Definition [Untitled]";
constexpr const char* kFileCaption = "Frequency Bands Definition [%s]";

// Each text is both a list entry and the number that Step parses. The position is what
// m_nIncrement stores, so order and count must agree with kIncrementCount and with the starting
// index set in OnInitDialog.
constexpr const char* kIncrements[] = {"0.01", "0.1", "1.0", "10.0"};
constexpr UINT kIncrementCount = 4;

// The picture's colours.
constexpr COLORREF kFreqBandDlgBackground = RGB(192, 192, 192);
constexpr COLORREF kHalfShade = RGB(206, 206, 206);
constexpr COLORREF kRowColour = RGB(255, 255, 255);

// A number typed into an edit; text that is no number reads as 0.
float Number(const CString& text) { return static_cast<float>(std::atof(text)); }

// Two decimals are enough to show the finest step of 0.01; 5 becomes "5.00".
CString LimitText(float value) {
  CString text;
  text.Format("%3.2f", static_cast<double>(value));
  return text;
}

// An empty name counts as blank too, since the loop then finds nothing to object to.
bool IsBlankName(const CString& name) {
  if (name.GetLength() > kBlankNameLength) return false;
  for (int i = 0; i < name.GetLength(); ++i)
    if (name[i] != ' ') return false;
  return true;
}

// Where the file name begins: after the path's last separator.
int NameStart(const CString& path) {
  // ReverseFind gives -1 for a separator that does not occur. With neither present the result is
  // 0, the whole text being the name; for "C:\x\bands" the backslash at 4 gives 5.
  const int slash = path.ReverseFind('/');
  const int backslash = path.ReverseFind('\\');
  return (slash > backslash ? slash : backslash) + 1;
}

}  // namespace

const char* KvtGetIncrement(UINT index) {
  KVT_ASSERT(index < kIncrementCount, kFreqBandDlgUnit);
  return index < kIncrementCount ? kIncrements[index] : "???";
}

// The ids of the lower limits' "-" and "+" buttons adjoin, 21910 to 21917 and 21918 to 21925, so
// one range serves both. Those of the upper limits, 21852 to 21859 and 21862 to 21869, have a gap
// between them and need an entry each. Moving an id in the header can break this.
BEGIN_MESSAGE_MAP(CFrequencyBandsDlg, CDialog)
  ON_COMMAND_RANGE(kEnableFirst, kEnableFirst + CFrequencyBandsDlg::kRows - 1, OnEnableRow)
  ON_COMMAND_RANGE(kTotalFirst, kTotalFirst + CFrequencyBandsDlg::kRows - 1, OnTotalBand)
  ON_COMMAND_RANGE(kLowerDownFirst, kLowerUpFirst + CFrequencyBandsDlg::kRows - 1, OnLimitButton)
  ON_COMMAND_RANGE(kUpperDownFirst, kUpperDownFirst + CFrequencyBandsDlg::kRows - 1, OnLimitButton)
  ON_COMMAND_RANGE(kUpperUpFirst, kUpperUpFirst + CFrequencyBandsDlg::kRows - 1, OnLimitButton)
  ON_BN_CLICKED(kHalfMaximum, OnHalfMaximum)
  ON_BN_CLICKED(kNew, OnNew)
  ON_BN_CLICKED(kOpen, OnOpen)
  ON_BN_CLICKED(kSave, OnSave)
  ON_BN_CLICKED(kHelp, OnHelpButton)
  ON_WM_HELPINFO()
  ON_CBN_SELCHANGE(kIncrement, OnSelchangeIncrement)
  ON_WM_PAINT()
  ON_WM_LBUTTONDBLCLK()
END_MESSAGE_MAP()

CFrequencyBandsDlg::CFrequencyBandsDlg(CWnd* parent) : CDialog(IDD, parent) {}

// The pointer is kept besides the copy because OnSave and OnOK write through it while the dialog
// runs, so the caller's set must outlive the modal loop. A null set is reported and gives 0
// without opening a window.
int CFrequencyBandsDlg::Edit(CFrequencyBands* bands, int) {
  KVT_ASSERT(bands, kFreqBandDlgUnit);
  if (!bands) return 0;
  m_pCallerBands = bands;
  m_workBands = *bands;
  return DoModal() == IDOK ? 1 : 0;
}

void CFrequencyBandsDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, kIncrement, m_increments);
}

// ---------------------------------------------------------------------------------------------------------
// Opening

BOOL CFrequencyBandsDlg::OnInitDialog() {
  // The base class runs DoDataExchange, which attaches m_increments to its control. Filling the
  // list before this call would address no window.
  CDialog::OnInitDialog();
  m_bChanged = 0;
  m_bEnabled[kRows] = 0;
  m_nIncrement = 2;
  for (const char* text : kIncrements) m_increments.AddString(text);
  // The entry is looked up by its text because a sorting list need not keep the order of
  // kIncrements. OnSelchangeIncrement translates back the same way.
  m_increments.SetCurSel(m_increments.FindStringExact(-1, KvtGetIncrement(m_nIncrement)));
  for (int r = 0; r < kRows; ++r) {
    SendDlgItemMessage(kNameFirst + r, EM_LIMITTEXT, kNameLength);
    SendDlgItemMessage(kLowerFirst + r, EM_LIMITTEXT, kLimitLength);
    SendDlgItemMessage(kUpperFirst + r, EM_LIMITTEXT, kLimitLength);
  }
  SendDlgItemMessage(kRatio1, EM_LIMITTEXT, kRatioLength);
  SendDlgItemMessage(kRatio2, EM_LIMITTEXT, kRatioLength);

  // The bars lie between the lower limits' "+" and the upper limits' "-" buttons, a row as high as they.
  auto place = [this](int id) {
    // GetWindowRect answers in screen coordinates, whereas painting and mouse messages use client
    // coordinates, hence the conversion.
    CRect rect;
    GetDlgItem(id)->GetWindowRect(&rect);
    ScreenToClient(&rect);
    return rect;
  };
  const CRect lowerUp = place(kLowerUpFirst);
  const CRect upperDown = place(kUpperDownFirst);
  // Half a button's width stays free on either side of the bars: with a button ending at 100 and
  // 10 wide, they start at 105.
  m_nLeftX = lowerUp.right + lowerUp.Width() / 2;
  m_nRightX = upperDown.left - upperDown.Width() / 2;
  for (int r = 0; r < kRows; ++r) {
    const CRect button = place(kLowerUpFirst + r);
    m_nTop[r] = button.top;
    m_nBottom[r] = button.bottom - 1;
    m_rowRects[r] = CRect(m_nLeftX, m_nTop[r], m_nRightX, m_nBottom[r]);
  }
  // The axis runs half a row's height below the last row: a last row from 200 to 220 puts it at
  // 230.
  m_nAxisY = m_nBottom[kRows - 1] + (m_nBottom[kRows - 1] - m_nTop[kRows - 1]) / 2;

  const CString file = m_workBands.GetFileName();
  SetCaptionFile(file.IsEmpty() ? KvtLoadString(kUntitled) : file.GetString());
  m_strStartFolder = KvtGetUserPath();
  if (!file.IsEmpty()) {
    // If the folder cannot be extracted, the user path set above stays in force.
    char folder[MAX_PATH] = "";
    if (ExtractDir(file, folder, sizeof folder)) m_strStartFolder = folder;
  }

  // The fraction is cut off, so 4000.5 reads "4000". This text is also the extension of band files
  // and the base from which OnPaint scales the bars.
  m_strBaseFrequency.Format("%d", static_cast<int>(m_workBands.GetBaseFrequency()));
  Show(kBaseFrequency, m_strBaseFrequency);
  ShowBands();
  GetDlgItem(kOpen)->SetFocus();
  // FALSE tells the dialog manager that the focus has been set here; TRUE would let it move the
  // focus to its own first control.
  return FALSE;
}

void CFrequencyBandsDlg::SetCaptionFile(LPCSTR shown) {
  CString caption;
  caption.Format(KvtLoadString(kFreqBandDlgCaption), shown);
  SetWindowText(caption);
}

void CFrequencyBandsDlg::ShowBands() {
  const int n = static_cast<int>(m_workBands.GetNumBands());
  for (int r = 0; r < kRows; ++r) {
    if (r < n) {
      m_strName[r] = m_workBands.GetBandName(static_cast<UINT>(r));
      m_fMin[r] = m_workBands.GetBandLimitMin(static_cast<UINT>(r));
      m_fMax[r] = m_workBands.GetBandLimitMax(static_cast<UINT>(r));
      m_colors[r] = m_workBands.GetBandColor(static_cast<UINT>(r));
      Show(kNameFirst + r, m_strName[r]);
    }
    // The row's values must be in place before this call, because EnableRow formats the limits of
    // an enabled row from m_fMin and m_fMax. Rows past the last band are emptied and get starting
    // limits.
    EnableRow(r, r < n);
  }
  m_strRatio1 = m_workBands.GetRatio1();
  m_strRatio2 = m_workBands.GetRatio2();
  Show(kRatio1, m_strRatio1);
  Show(kRatio2, m_strRatio2);
}

// ---------------------------------------------------------------------------------------------------------
// Texts and rows

void CFrequencyBandsDlg::Show(int id, const CString& text) {
  // SetDlgItemText sends EN_CHANGE before it returns, so OnCommand sees the flag during the call.
  // Restoring the former value instead of false keeps an outer transfer marked when calls nest.
  const bool before = m_bTransferring;
  m_bTransferring = true;
  SetDlgItemText(id, text);
  m_bTransferring = before;
}

// Only the texts are rounded here. The floats keep their precision until the edit loses the focus
// and OnLimitTyped reads the shown text back: 12.346 is shown as "12.35" and is then taken as
// 12.35.
void CFrequencyBandsDlg::ShowLimits(int row) {
  m_strMin[row] = LimitText(m_fMin[row]);
  m_strMax[row] = LimitText(m_fMax[row]);
  Show(kLowerFirst + row, m_strMin[row]);
  Show(kUpperFirst + row, m_strMax[row]);
}

// The total band is counted from 1, so row r stands for band r + 1, and -1 means that none is
// chosen. At most one box can therefore be checked.
void CFrequencyBandsDlg::ShowTotalBand() {
  for (int r = 0; r < kRows; ++r)
    CheckDlgButton(kTotalFirst + r, m_workBands.GetTotalBand() == r + 1 ? BST_CHECKED : BST_UNCHECKED);
}

void CFrequencyBandsDlg::Redraw(int row) { InvalidateRect(&m_rowRects[row], TRUE); }

// The enable box itself is not in this list: it has to stay usable, or a disabled row could not be
// switched on again.
void CFrequencyBandsDlg::EnableRowControls(int row, bool enable) {
  for (int first : {kNameFirst, kLowerFirst, kUpperFirst, kLowerDownFirst, kLowerUpFirst, kUpperDownFirst,
                    kUpperUpFirst, kTotalFirst}) {
    GetDlgItem(first + row)->EnableWindow(enable ? TRUE : FALSE);
  }
  CheckDlgButton(kEnableFirst + row, enable ? BST_CHECKED : BST_UNCHECKED);
}

void CFrequencyBandsDlg::EnableRow(int row, bool enable) {
  m_bEnabled[row] = enable ? 1 : 0;
  EnableRowControls(row, enable);
  if (enable) {
    ShowLimits(row);
    CheckDlgButton(kTotalFirst + row, m_workBands.GetTotalBand() == row + 1 ? BST_CHECKED : BST_UNCHECKED);
    return;
  }
  ClearRow(row);
  m_colors[row] = m_emptyColor;
  // A disabled row cannot remain the total band, so the choice is withdrawn along with it.
  if (m_workBands.GetTotalBand() == row + 1) m_workBands.SetTotalBand(-1);
  // A row enabled later starts with a quarter to a half of the range.
  const float base = m_workBands.GetBaseFrequency();
  // With a base frequency of 8000 the row gets 1000 to 2000 out of a range of 0 to 4000. The upper
  // value also just fits the halved range, whose end is 2000.
  m_fMin[row] = base / 8.0f;
  m_fMax[row] = base / 4.0f;
}

void CFrequencyBandsDlg::ClearRow(int row) {
  m_bEnabled[row] = 0;
  EnableRowControls(row, false);
  m_strName[row].Empty();
  m_strMin[row].Empty();
  m_strMax[row].Empty();
  Show(kNameFirst + row, m_strName[row]);
  Show(kLowerFirst + row, m_strMin[row]);
  Show(kUpperFirst + row, m_strMax[row]);
  CheckDlgButton(kTotalFirst + row, BST_UNCHECKED);
}

// ---------------------------------------------------------------------------------------------------------
// The user's edits

BOOL CFrequencyBandsDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  const UINT code = HIWORD(wParam);
  // Changes to names and ratios are taken at every keystroke. Texts the dialog writes itself pass
  // through here as well and are left out by the flag.
  if (code == EN_CHANGE && !m_bTransferring) {
    if (id >= kNameFirst && id < kNameFirst + kRows) {
      const int row = id - kNameFirst;
      GetDlgItemText(id, m_strName[row]);
      if (m_bEnabled[row]) Changed();
      return TRUE;
    }
    if (id == kRatio1 || id == kRatio2) {
      CString& ratio = id == kRatio1 ? m_strRatio1 : m_strRatio2;
      GetDlgItemText(id, ratio);
      if (id == kRatio1) {
        // Ratios go straight into the working set, unlike names and limits, which wait for
        // SortBands.
        m_workBands.SetRatio1(ratio);
      } else {
        m_workBands.SetRatio2(ratio);
      }
      Changed();
      return TRUE;
    }
  }
  // Limits are judged when the edit is left, not while typing, because a half-typed number such as
  // the "1" of "1500" could conflict with the other limit.
  if (code == EN_KILLFOCUS && !m_bTransferring && !m_bChecking) {
    if (id >= kLowerFirst && id < kLowerFirst + kRows) {
      OnLimitTyped(id - kLowerFirst, true);
      return TRUE;
    }
    if (id >= kUpperFirst && id < kUpperFirst + kRows) {
      OnLimitTyped(id - kUpperFirst, false);
      return TRUE;
    }
  }
  return CDialog::OnCommand(wParam, lParam);
}

void CFrequencyBandsDlg::OnEnableRow(UINT id) {
  const int row = static_cast<int>(id) - kEnableFirst;
  // The new state comes from the row flag, not from the box; EnableRowControls then sets the box
  // to match.
  EnableRow(row, m_bEnabled[row] == 0);
  Changed();
  Redraw(row);
  GetDlgItem(kNameFirst + row)->SetFocus();
}

void CFrequencyBandsDlg::OnTotalBand(UINT id) {
  const int row = static_cast<int>(id) - kTotalFirst;
  // Choosing the row that already is the total band takes the choice back: the first click on row
  // 2 gives 3, a second one -1.
  m_workBands.SetTotalBand(m_workBands.GetTotalBand() == row + 1 ? -1 : row + 1);
  ShowTotalBand();
  Changed();
}

// For a base frequency of 8000 this is 4000, or 2000 while the half-maximum flag is set.
float CFrequencyBandsDlg::Limit() const {
  return m_bEnabled[kRows] ? m_workBands.GetBaseFrequency() / 4.0f : m_workBands.GetBaseFrequency() / 2.0f;
}

float CFrequencyBandsDlg::Step() const { return static_cast<float>(std::atof(KvtGetIncrement(m_nIncrement))); }

void CFrequencyBandsDlg::OnLimitButton(UINT id) {
  const int button = static_cast<int>(id);
  // The upper "-" range is the default, and the loop replaces it when another range holds the id.
  // Id 21920 lies in the lower "+" range and gives row 2; 21854 matches none of the three and
  // gives row 2 of the upper "-" buttons.
  int first = kUpperDownFirst;
  for (int range : {kLowerDownFirst, kLowerUpFirst, kUpperUpFirst})
    if (button >= range && button < range + kRows) first = range;
  const bool lower = first == kLowerDownFirst || first == kLowerUpFirst;
  const bool up = first == kLowerUpFirst || first == kUpperUpFirst;
  const int row = button - first;
  if (!m_bEnabled[row]) return;
  float& min = m_fMin[row];
  float& max = m_fMax[row];
  const float limit = Limit();
  // The steps keep the lower limit from passing the upper one by moving both together when they
  // meet. The lower "-" cannot meet the upper limit and merely stops at 0.
  if (lower && !up) {
    const float v = min - Step();
    min = v > 0.0f ? v : 0.0f;
  } else if (lower) {
    const float v = min + Step();
    // The range's end is tested before the upper limit, so a pair pushed upwards stops there. With
    // 99.5 to 100 and a step of 1, both become 100.5 if the range allows it.
    if (v >= limit) {
      min = max = limit;
    } else if (v >= max) {
      min = max = v;
    } else {
      min = v;
    }
  } else if (!up) {
    const float v = max - Step();
    // Zero is tested first, so a pair pushed downwards does not turn negative. With 10 to 10.5 and
    // a step of 1, both become 9.5.
    if (v <= 0.0f) {
      min = max = 0.0f;
    } else if (v <= min) {
      min = max = v;
    } else {
      max = v;
    }
  } else {
    const float v = max + Step();
    max = v < limit ? v : limit;
  }
  ShowLimits(row);
  Changed();
  Redraw(row);
}

// The floats are assigned only in the accepting branches. After a refusal they still hold the
// former limits, from which ShowLimits restores the text.
void CFrequencyBandsDlg::OnLimitTyped(int row, bool lower) {
  if (!m_bEnabled[row]) return;
  m_bChecking = true;
  CString& text = lower ? m_strMin[row] : m_strMax[row];
  GetDlgItemText((lower ? kLowerFirst : kUpperFirst) + row, text);
  const float v = Number(text);
  UINT refused = 0;
  if (lower) {
    if (v > Limit()) {
      refused = kAboveLimit;
    } else if (v >= m_fMax[row]) {
      m_fMin[row] = v;
      m_fMax[row] = v + Step();
      ShowLimits(row);
    } else if (v < 0.0f) {
      refused = kNegative;
    } else {
      m_fMin[row] = v;
    }
  } else {
    if (v < 0.0f) {
      refused = kNegative;
    } else if (v <= m_fMin[row]) {
      m_fMin[row] = v - Step();
      m_fMax[row] = v;
      ShowLimits(row);
    } else if (v > Limit()) {
      refused = kAboveLimit;
    } else {
      m_fMax[row] = v;
    }
  }
  // A refused value gives way to the row's value again.
  if (refused) {
    AfxMessageBox(KvtLoadString(refused), MB_OK);
    ShowLimits(row);
  }
  m_bChecking = false;
  Changed();
  Redraw(row);
}

void CFrequencyBandsDlg::OnSelchangeIncrement() {
  const int chosen = m_increments.GetCurSel();
  // GetCurSel is negative when nothing is selected; the step then stays as it was.
  if (chosen < 0) return;
  CString text;
  m_increments.GetLBText(chosen, text);
  for (UINT i = 0; i < kIncrementCount; ++i)
    if (text == kIncrements[i]) m_nIncrement = static_cast<WORD>(i);
}

void CFrequencyBandsDlg::OnHalfMaximum() {
  if (m_bEnabled[kRows]) {
    m_bEnabled[kRows] = 0;
    CheckDlgButton(kHalfMaximum, BST_UNCHECKED);
    return;
  }
  m_bEnabled[kRows] = 1;
  CheckDlgButton(kHalfMaximum, BST_CHECKED);
  // Rows reaching beyond a quarter of the base frequency are cut back. With a base of 8000, 1500
  // to 3000 becomes 1500 to 2000, and 2500 to 3000 shrinks to 2000 at both ends.
  const float quarter = m_workBands.GetBaseFrequency() / 4.0f;
  for (int r = 0; r < kRows; ++r) {
    if (!m_bEnabled[r] || m_fMax[r] <= quarter) continue;
    m_fMax[r] = quarter;
    if (m_fMin[r] > quarter) m_fMin[r] = quarter;
    ShowLimits(r);
    Changed();
  }
  const CRect area(m_nLeftX - 5, m_nTop[0], m_nRightX + 30, m_nAxisY + 35);
  InvalidateRect(&area, TRUE);
}

void CFrequencyBandsDlg::OnLButtonDblClk(UINT, CPoint point) {
  for (int r = 0; r < kRows; ++r) {
    const CRect& rect = m_rowRects[r];
    // The right and bottom edges count as hits here, which CRect::PtInRect would exclude. The
    // first enabled row under the pointer ends the search.
    if (!m_bEnabled[r] || point.x < rect.left || point.x > rect.right || point.y < rect.top || point.y > rect.bottom)
      continue;
    CColorDialog dialog(m_colors[r], CC_RGBINIT, this);
    if (dialog.DoModal() == IDOK) {
      m_colors[r] = dialog.GetColor();
      Changed();
      Redraw(r);
    }
    return;
  }
}

// ---------------------------------------------------------------------------------------------------------
// The picture

void CFrequencyBandsDlg::OnPaint() {
  // CPaintDC must be created even if little needs drawing, since it validates the update region;
  // without it Windows would keep sending WM_PAINT.
  CPaintDC dc(this);
  for (int r = 0; r < kRows; ++r) CheckDlgButton(kEnableFirst + r, m_bEnabled[r] ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(kHalfMaximum, m_bEnabled[kRows] ? BST_CHECKED : BST_UNCHECKED);

  const int left = m_nLeftX;
  const int right = m_nRightX;
  const int axis = m_nAxisY;
  // The bars span 0 to half the base frequency, so their middle stands for a quarter of it, where
  // the halved range ends.
  const int middle = (left + right) / 2;
  CBrush background(kFreqBandDlgBackground);
  CBrush white(kRowColour);
  CBrush shade(kHalfShade);
  const CRect area(left - left / 55, m_nTop[0], right + right / 123, axis + axis / 7);
  dc.FillRect(&area, &background);
  for (int r = 0; r < kRows; ++r) dc.FillRect(&m_rowRects[r], &white);
  // The shade covers the part excluded by the halved range. It is painted before the bands, which
  // would otherwise vanish beneath it.
  if (m_bEnabled[kRows]) {
    for (int r = 0; r < kRows; ++r) {
      const CRect half(middle, m_nTop[r], right, m_nBottom[r]);
      dc.FillRect(&half, &shade);
    }
  }
  const double base = std::atof(m_strBaseFrequency);
  // A base of 0 draws no bands, as the scale below divides by it.
  if (base > 0.0) {
    // The full width equals half the base frequency, hence the factor 2. With bars from 100 to 500
    // and a base of 8000, 1000 lands at 200 and 4000 at 500.
    auto x = [&](float f) { return left + static_cast<int>(static_cast<double>(f) * 2.0 * (right - left) / base); };
    for (int r = 0; r < kRows; ++r) {
      if (!m_bEnabled[r]) continue;
      CRect band(x(m_fMin[r]), m_nTop[r], x(m_fMax[r]), m_nBottom[r]);
      // Equal or very close limits fall on the same pixel and would paint nothing. Such a band is
      // made one pixel wide, to the left unless it sits at the left edge, where it grows to the
      // right and stays inside the bar.
      if (band.left == band.right) {
        if (band.left == left) {
          ++band.right;
        } else {
          --band.left;
        }
      }
      CBrush colour(m_colors[r]);
      dc.FillRect(&band, &colour);
    }
  }

  CPen black(PS_SOLID, 1, RGB(0, 0, 0));
  CPen* oldPen = dc.SelectObject(&black);
  dc.MoveTo(left, axis);
  dc.LineTo(right, axis);
  for (int tick : {left, middle, right}) {
    dc.MoveTo(tick, axis - axis / 50);
    dc.LineTo(tick, axis + axis / 50);
  }
  // The former pen goes back before black is destroyed, because a GDI object must not be deleted
  // while selected into a device context.
  dc.SelectObject(oldPen);

  CFont* oldFont = dc.SelectObject(GetFont());
  dc.SetBkMode(OPAQUE);
  dc.SetBkColor(kFreqBandDlgBackground);
  dc.SetTextColor(RGB(0, 0, 0));
  const int labelY = axis + axis / 25;
  CString quarter;
  quarter.Format("%.1f", base / 4.0);
  CString half;
  half.Format("%.1f", base / 2.0);
  dc.TextOut(left - left / 55, labelY, "0");
  // Label widths are estimated per character: 4 pixels each to centre, 7 each to end near the
  // right edge. "2000.0" starts 24 pixels left of the middle, "4000.0" 42 pixels left of the right
  // end.
  dc.TextOut(middle - 4 * quarter.GetLength(), labelY, quarter);
  dc.TextOut(right - 7 * half.GetLength(), labelY, half);
  dc.SelectObject(oldFont);
}

// ---------------------------------------------------------------------------------------------------------
// Moving rows into the set

int CFrequencyBandsDlg::SortBands() {
  // Names are checked for all rows before anything is stored, so a missing name leaves the working
  // set as it was.
  for (int r = 0; r < kRows; ++r) {
    if (m_bEnabled[r] && IsBlankName(m_strName[r])) {
      AfxMessageBox(KvtLoadString(kNoName), MB_OK);
      return 0;
    }
  }
  // This counts the rows stored and is also the index of the next band to fill. With rows 0, 2 and
  // 5 enabled over a set of two bands, rows 0 and 2 replace bands 0 and 1, and row 5 is added as
  // band 2.
  UINT stored = 0;
  for (int r = 0; r < kRows; ++r) {
    if (!m_bEnabled[r]) continue;
    const int taken = m_workBands.GetNumBands() > static_cast<long>(stored)
                          ? m_workBands.ReplaceBand(stored, m_strName[r], m_colors[r], m_fMin[r], m_fMax[r])
                          : m_workBands.AddBand(m_strName[r], m_colors[r], m_fMin[r], m_fMax[r]);
    if (!taken) {
      AfxMessageBox(KvtLoadString(kInvalidValues), MB_OK);
      return 0;
    }
    ++stored;
    // The check box tells which row is meant, because the numbers shift when disabled rows are
    // skipped. Having been incremented, stored is already the number counted from 1: row 5 of the
    // example becomes total band 3.
    if (IsDlgButtonChecked(kTotalFirst + r) == BST_CHECKED) m_workBands.SetTotalBand(static_cast<int>(stored));
  }
  // The choice is read before the surplus bands go and set again afterwards, so that the deletions
  // do not decide it. Deleting from the end leaves the indices of the kept bands alone.
  const int total = m_workBands.GetTotalBand();
  while (m_workBands.GetNumBands() > static_cast<long>(stored))
    m_workBands.DeleteBand(static_cast<UINT>(m_workBands.GetNumBands() - 1));
  m_workBands.SetTotalBand(total);
  return 1;
}

// Run after SortBands, this brings the rows into the order of the stored bands, so that row r is
// band r + 1 again. Rows 0, 2 and 5 end up as 0, 1 and 2. The target never lies below its source,
// so no row is overwritten before it has been read.
void CFrequencyBandsDlg::SortDialogBands() {
  int next = 0;
  for (int r = 0; r < kRows; ++r) {
    if (!m_bEnabled[r]) continue;
    if (r != next) {
      m_strName[next] = m_strName[r];
      m_fMin[next] = m_fMin[r];
      m_fMax[next] = m_fMax[r];
      m_colors[next] = m_colors[r];
      m_bEnabled[next] = 1;
      EnableRowControls(next, true);
      Show(kNameFirst + next, m_strName[next]);
      ShowLimits(next);
      // The source's own box needs no clearing here: a later move overwrites it or ClearRow
      // unchecks it.
      CheckDlgButton(kTotalFirst + next, IsDlgButtonChecked(kTotalFirst + r));
    }
    ++next;
  }
  for (int r = next; r < kRows; ++r) ClearRow(r);
  Invalidate(TRUE);
}

// Names are looked up in the working set, not in the rows, so SortBands has to succeed first. The
// trimming works on copies and leaves the user's texts alone.
int CFrequencyBandsDlg::CheckRatio() {
  CString numerator = m_strRatio1;
  CString denominator = m_strRatio2;
  numerator.Trim(' ');
  denominator.Trim(' ');
  if (numerator.IsEmpty() && denominator.IsEmpty()) return 1;
  if (numerator.IsEmpty()) {
    AfxMessageBox(KvtLoadString(kNoNumerator), MB_OK);
    return 0;
  }
  if (denominator.IsEmpty()) {
    AfxMessageBox(KvtLoadString(kNoDenominator), MB_OK);
    return 0;
  }
  const std::pair<const CString*, const char*> sides[] = {{&numerator, "left"}, {&denominator, "right"}};
  for (const auto& [text, side] : sides) {
    // Each pass takes one name up to the next "+". For "A+B" the plus at 1 yields "A" and moves
    // the start to 2, where no further plus is found and "B" is the last name. A trailing "+"
    // leaves an empty name, which is reported as unknown.
    int start = 0;
    while (true) {
      const int plus = text->Find('+', start);
      CString name = plus < 0 ? text->Mid(start) : text->Mid(start, plus - start);
      name.Trim(' ');
      bool known = false;
      for (long b = 0; b < m_workBands.GetNumBands() && !known; ++b)
        known = name == m_workBands.GetBandName(static_cast<UINT>(b));
      if (!known) {
        CString message;
        message.Format(KvtLoadString(kUnknownBand), side, name.GetString());
        AfxMessageBox(message, MB_OK);
        return 0;
      }
      if (plus < 0) break;
      start = plus + 1;
    }
  }
  return 1;
}

// ---------------------------------------------------------------------------------------------------------
// Files

CString CFrequencyBandsDlg::FileFilter() const {
  CString filter;
  filter.Format(KvtLoadString(kFilterFormat), m_strBaseFrequency.GetString(), m_strBaseFrequency.GetString());
  return filter;
}

bool CFrequencyBandsDlg::KeepChanges() {
  if (!m_bChanged) return true;
  switch (AfxMessageBox(KvtLoadString(kSaveChanges), MB_YESNOCANCEL)) {
    case IDCANCEL:
      return false;
    case IDNO:
      m_bChanged = 0;
      return true;
    default:
      // OnSave returns no result, so the flag tells the outcome: it is still set when a check
      // failed, the file choice was cancelled or writing did not succeed.
      OnSave();
      return m_bChanged == 0;
  }
}

void CFrequencyBandsDlg::OnNew() {
  if (!KeepChanges()) return;
  // The rows are emptied while the set still holds its base frequency, from which EnableRow
  // derives the starting limits. Only then is the set reset and given the frequency again from the
  // dialog's text.
  for (int r = 0; r < kRows; ++r) EnableRow(r, false);
  m_strRatio1.Empty();
  m_strRatio2.Empty();
  Show(kRatio1, m_strRatio1);
  Show(kRatio2, m_strRatio2);
  m_workBands.Reset();
  m_workBands.SetBaseFrequency(static_cast<float>(static_cast<int>(std::atof(m_strBaseFrequency))));
  SetWindowText(kUntitledCaption);
  Invalidate(TRUE);
}

void CFrequencyBandsDlg::OnOpen() {
  if (!KeepChanges()) return;
  CFileDialog dialog(TRUE, m_strBaseFrequency, nullptr, OFN_FILEMUSTEXIST | OFN_LONGNAMES | OFN_NOCHANGEDIR,
                     FileFilter(), this);
  // The file dialog's structure stores just a pointer to this text, so it must live until DoModal
  // has returned.
  const CString folder = KvtGetUserPath();
  dialog.m_ofn.lpstrInitialDir = folder;
  if (dialog.DoModal() != IDOK) return;
  m_bEnabled[kRows] = 0;
  m_workBands.Load(dialog.GetPathName());
  ShowBands();
  CheckDlgButton(kHalfMaximum, BST_UNCHECKED);
  Invalidate(TRUE);
}

void CFrequencyBandsDlg::OnSave() {
  // The order matters: CheckRatio compares against the bands that SortBands has just stored.
  if (!SortBands() || !CheckRatio()) return;
  CFileDialog dialog(FALSE, m_strBaseFrequency, "",
                     OFN_LONGNAMES | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_NOCHANGEDIR, FileFilter(), this);
  const CString folder = KvtGetUserPath();
  dialog.m_ofn.lpstrInitialDir = folder;
  bool saved = false;
  if (dialog.DoModal() == IDOK) {
    const CString path = dialog.GetPathName();
    if (m_workBands.SaveAs(path)) {
      saved = true;
      CString caption;
      caption.Format(kFileCaption, path.GetString());
      SetWindowText(caption);
    }
  }
  // This runs even when no file was written, because SortBands has already renumbered the bands
  // and the rows must follow.
  SortDialogBands();
  // Without a file written the edits stay unsaved: New and Open ask again.
  if (!saved) return;
  m_bChanged = 0;
  // The caller's set is updated at once only when it belongs to the file just written; otherwise
  // it waits for OK.
  if (m_pCallerBands && CString(m_pCallerBands->GetFileName()) == m_workBands.GetFileName())
    *m_pCallerBands = m_workBands;
}

void CFrequencyBandsDlg::OnOK() {
  if (m_bChanged) {
    if (!SortBands() || !CheckRatio()) return;
    CFileDialog dialog(FALSE, m_strBaseFrequency, m_workBands.GetFileName(),
                       OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_NOCHANGEDIR, FileFilter(), nullptr);
    dialog.m_ofn.lpstrInitialDir = m_strStartFolder;
    if (dialog.DoModal() != IDOK) return;
    // The file takes the base frequency as its extension, whatever the name typed.
    CString path = dialog.GetPathName();
    const int nameStart = NameStart(path);
    const int dot = path.ReverseFind('.');
    // A last dot before the name belongs to a folder, as in "C:\a.b\bands", where the dot is at 4
    // and the name starts at 7, so the extension is appended. With a base of 8000, "bands.txt"
    // becomes "bands.8000".
    if (dot < nameStart) {
      path += "." + m_strBaseFrequency;
    } else if (path.Mid(dot + 1) != m_strBaseFrequency) {
      path = path.Left(dot + 1) + m_strBaseFrequency;
    }
    // A file that could not be written is not taken for saved: as after a cancelled file choice the editor
    // stays open and changed, and the caller's set stays as it came.
    if (!path.IsEmpty() && !m_workBands.SaveAs(path)) return;
    SortDialogBands();
    m_bChanged = 0;
  }
  // Without unsaved changes no file is asked for, yet the copy is still handed over, since Open
  // may have loaded another set.
  if (m_pCallerBands) *m_pCallerBands = m_workBands;
  EndDialog(IDOK);
}

// Unsaved edits are dropped without the question that New and Open ask.
void CFrequencyBandsDlg::OnCancel() { EndDialog(IDCANCEL); }

void CFrequencyBandsDlg::OnHelpButton() { HelpFunction(WorkbenchGetLibInstance(), "WORKBENCH_IDD_FREQBANDS"); }

BOOL CFrequencyBandsDlg::OnHelpInfo(HELPINFO*) {
  OnHelpButton();
  return TRUE;
}
