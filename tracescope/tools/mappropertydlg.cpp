/*
 * Lets the user edit a map's resolution, value range and colour scale in a modal dialog that works
 * on its own copies. Edit fills the copies, runs the dialog and writes them back to the caller's
 * variables only after OK. Until then the numbers live as text in the controls; OnOK has
 * CheckEntries parse and test them and closes the dialog only if they pass. The colour scale has
 * no such text, so its editor gets the copy itself.
 */
#include "tracescope/tools/mappropertydlg.h"

#include <cctype>
#include <cstdlib>

#include "bedrock/versiontext.h"
#include "platform/base/cnumber.h"
#include "platform/ui/msgmap.h"
#include "workbench/framework/workbenchmodule.h"
#include "workbench/reviewbars/editcolorscaledlg.h"

namespace {

constexpr UINT kInvalidResolutionText = 5017;
constexpr UINT kOutOfRangeText = 61323;
constexpr UINT kNotNumericalText = 61324;
constexpr UINT kMinNotBelowMaxText = 61325;

// Digits and points anywhere, a minus sign only in the first place. An empty text passes (it reads 0).
bool IsNumberText(const CString& text) {
  for (int i = 0; i < text.GetLength(); ++i) {
    // The cast matters because isdigit is undefined for negative values, which a non-ASCII char
    // can have.
    const char c = text[i];
    if (std::isdigit(static_cast<unsigned char>(c)) || c == '.' || (c == '-' && i == 0)) continue;
    return false;
  }
  return true;
}

}  // namespace

BEGIN_MESSAGE_MAP(CMapPropertyDialog, CDialog)
  ON_BN_CLICKED(CMapPropertyDialog::kSetLowButton, OnSetLow)
  ON_BN_CLICKED(CMapPropertyDialog::kSetHighButton, OnSetHigh)
  ON_BN_CLICKED(CMapPropertyDialog::kEditColorsButton, OnEditColors)
  ON_BN_CLICKED(CMapPropertyDialog::kHelpButton, OnHelp)
  ON_WM_HELPINFO()
END_MESSAGE_MAP()

CMapPropertyDialog::CMapPropertyDialog(CWnd* parent) : CDialog(kTemplateId, parent) {}

BOOL CMapPropertyDialog::Edit(UINT minResolution, UINT maxResolution, UINT& resolution, float& lowest, float& highest,
                              CColorScale& scale, BOOL flatMap) {
  m_nMinResolution = minResolution;
  m_nMaxResolution = maxResolution;
  m_nResolution = resolution;
  m_fLowest = lowest;
  m_fHighest = highest;
  m_ColorScale = scale;
  m_bFlatMap = flatMap;
  // Any result but OK leaves the caller's variables as they were.
  if (DoModal() != IDOK) return FALSE;
  resolution = m_nResolution;
  lowest = m_fLowest;
  highest = m_fHighest;
  scale = m_ColorScale;
  return TRUE;
}

BOOL CMapPropertyDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  CString text;
  if (m_bFlatMap) {
    text.Format("(%d - %d)", m_nMinResolution, m_nMaxResolution);
    SetDlgItemText(kLimitsLabel, text);
    text.Format("%d", m_nResolution);
    SetDlgItemText(kResolutionEdit, text);
  } else {
    // Without a flat map the resolution cannot be edited, and CheckEntries skips its range test.
    for (int id : {kResolutionEdit, kSetLowButton, kSetHighButton})
      if (CWnd* control = GetDlgItem(id)) control->EnableWindow(FALSE);
  }
  text.Format("%d", m_ColorScale.GetNumColors());
  SetDlgItemText(kColorCountEdit, text);
  // OK reads this rounded text back, so a limit of 1.006 shown as 1.01 becomes 1.01 even if the
  // user never touched it.
  text.Format("%0.2f", m_fLowest);
  SetDlgItemText(kLowestEdit, text);
  text.Format("%0.2f", m_fHighest);
  SetDlgItemText(kHighestEdit, text);
  return TRUE;
}

void CMapPropertyDialog::OnSetLow() {
  CString text;
  text.Format("%d", m_nMinResolution);
  SetDlgItemText(kResolutionEdit, text);
}

void CMapPropertyDialog::OnSetHigh() {
  CString text;
  text.Format("%d", m_nMaxResolution);
  SetDlgItemText(kResolutionEdit, text);
}

void CMapPropertyDialog::OnEditColors() {
  CEditColorScaleDialog editor(this);
  if (editor.Edit(&m_ColorScale, 0)) {
    CString text;
    text.Format("%d", m_ColorScale.GetNumColors());
    SetDlgItemText(kColorCountEdit, text);
  }
}

void CMapPropertyDialog::OnHelp() { HelpFunction(nullptr, "IDD_MAPPROPERTY"); }

BOOL CMapPropertyDialog::OnHelpInfo(HELPINFO*) {
  OnHelp();
  return TRUE;
}

BOOL CMapPropertyDialog::CheckEntries() {
  CString resolution, lowest, highest;
  GetDlgItemText(kResolutionEdit, resolution);
  GetDlgItemText(kLowestEdit, lowest);
  GetDlgItemText(kHighestEdit, highest);
  // The numbers as far as they read: "1.2.3" is 1.2, an empty text 0.
  const long number = std::strtol(resolution, nullptr, 10);
  // A negative number becomes 0 before the cast; otherwise -5 would wrap to a huge unsigned value.
  m_nResolution = number < 0 ? 0u : static_cast<UINT>(number);
  if (m_bFlatMap && (m_nResolution < m_nMinResolution || m_nResolution > m_nMaxResolution)) {
    AfxMessageBox(kInvalidResolutionText, MB_OK);
    return FALSE;
  }
  m_fLowest = static_cast<float>(platform::StrToDoubleC(lowest));
  m_fHighest = static_cast<float>(platform::StrToDoubleC(highest));
  // Both bounds are exclusive. A lowest value of 10000 with a highest of 5 gets through here but
  // fails the order test below.
  if (m_fLowest <= -9999 || m_fHighest >= 9999) {
    AfxMessageBox(KvtLoadString(kOutOfRangeText));
    return FALSE;
  }
  // Parsing stops at the first unreadable character, so "12a" would pass as 12 without this test
  // of the whole text.
  if (!IsNumberText(lowest) || !IsNumberText(highest)) {
    AfxMessageBox(KvtLoadString(kNotNumericalText));
    return FALSE;
  }
  // Equal limits are refused too, so an accepted range is never empty.
  if (!(m_fHighest > m_fLowest)) {
    AfxMessageBox(KvtLoadString(kMinNotBelowMaxText));
    return FALSE;
  }
  return TRUE;
}

void CMapPropertyDialog::OnOK() {
  if (CheckEntries()) CDialog::OnOK();
}
