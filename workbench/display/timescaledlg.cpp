/*
 * Lets the user pick a horizontal time scale from one of two lists and edit those lists. Both
 * lists are working copies, which the caller fetches through the getters. SortTimeScales rebuilds
 * the list box and m_entries from the list of the active kind, so the two share one order and an
 * index into one serves the other. SelectedValue reads the choice back from m_entries, and Confirm
 * turns it into the results, either in the data exchange or on a double-click.
 */
#include "workbench/display/timescaledlg.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "bedrock/assertion.h"
#include "bedrock/versiontext.h"
#include "commons/commonsutil.h"
#include "platform/base/module.h"
#include "platform/ui/sysmetrics.h"
#include "workbench/framework/closemessage.h"
#include "workbench/framework/editstrdlg.h"
#include "workbench/framework/workbenchmodule.h"

namespace {

constexpr char kTimeScaleUnit[] = "TIMESCDLG";
constexpr UINT kTimeScaleEntryChars = 3;
constexpr WORD kDefaultMmSeconds[] = {10, 15, 20, 30, 40, 50, 100};
// Must stay in ascending order, because FillDefaults stops at the first value above the maximum.
constexpr WORD kDefaultSecondsPage[] = {5, 10, 15, 18, 20, 30, 60, 90, 120, 150, 180};

// The texts of the dialog's string table.
enum : UINT {
  kMmSecUnit = 23910,         // "mm/s"
  kPage = 23911,              // "Seite"
  kMmSecCaption = 23912,      // "Anzahl MM pro Sekunde"
  kMmSecPrompt = 23913,       // "Anzahl MM pro Sekunde eingeben:"
  kSecPageCaption = 23914,    // "Anzahl Sekunden pro Seite"
  kSecPagePrompt = 23915,     // "Anzahl Sekunden pro Seite eingeben:"
  kNotWhole = 23916,          // "Wert muss ganze Zahl sein."
  kTimeScaleNotPositive = 23917,       // "Eingegebene Zahl muss > 0 ."
  kMmSecRange = 23918,        // "Bitte geben Sie einen Wert >= %d und <= %d mm/s ein."
  kSecPageRange = 23919,      // "Bitte geben Sie einen Wert <= %d Sekunden pro Seite ein."
  kTooFew = 23920,            // "Zeitskala kann nicht gelöscht werden. Es müssen mind. 4 Zeitskalen sein."
  kReallyDelete = 23921,      // "Wollen Sie wirklich löschen?"
};
// OnDelete refuses at this count or below, so a deletion leaves at least four entries.
constexpr int kMinEntries = 4;

// Ignores case. A text shorter than the prefix is compared whole and so does not match.
bool StartsWith(const char* text, const char* prefix) {
  return CString(text).Left(static_cast<int>(std::strlen(prefix))).CompareNoCase(prefix) == 0;
}

}  // namespace

BEGIN_MESSAGE_MAP(CTimeScaleDlg, CDialog)
  ON_BN_CLICKED(IDC_TIMESCALE_MMSEC, OnRadioMmSec)
  ON_BN_CLICKED(IDC_TIMESCALE_SECPAGE, OnRadioSecPage)
  ON_LBN_DBLCLK(IDC_TIMESCALE_LIST, OnDblClkTimeSclList)
  ON_BN_CLICKED(IDC_TIMESCALE_ADD, OnAdd)
  ON_BN_CLICKED(IDC_TIMESCALE_DELETE, OnDelete)
  ON_BN_CLICKED(IDC_TIMESCALE_DEFAULT, OnDefault)
  ON_BN_CLICKED(IDC_TIMESCALE_HELP, OnHelpbutton)
  ON_WM_HELPINFO()
  ON_MESSAGE(WM_KVT_CLOSEDIALOG, OnCloseMsg)
END_MESSAGE_MAP()

CTimeScaleDlg::CTimeScaleDlg(UINT maxSamplesRecord, UINT baseFrequency, UINT traceWidth, int mmSecond,
                             CWordArray& mmSeconds, CWordArray& secondsPage, int currentMmSecond,
                             int currentSecondsPage, int minMmSecond, int maxSecondsPage, int /*reserved*/,
                             CWnd* pParent, int disableHelp)
    : CDialog(IDD, pParent),
      m_nMaxSamplesRecord(maxSamplesRecord),
      m_nBaseFrequency(baseFrequency),
      m_nTraceWidth(traceWidth),
      m_bMmSecond(mmSecond),
      m_nCurrentMmSecond(currentMmSecond),
      m_nCurrentSecondsPage(currentSecondsPage),
      m_nMinMmSecond(minMmSecond),
      m_nMaxSecondsPage(maxSecondsPage),
      m_bDisableHelp(disableHelp),
      m_nMmSecond(static_cast<UINT>(currentMmSecond)),
      m_nSecondsPage(static_cast<UINT>(currentSecondsPage)) {
  KVT_ASSERT(maxSamplesRecord >= 2 && maxSamplesRecord % 2 == 0, kTimeScaleUnit);
  for (INT_PTR i = 0; i < mmSeconds.GetSize(); ++i) {
    const WORD value = mmSeconds[i];
    if (value != 0 && value >= minMmSecond) m_mmSeconds.Add(value);
  }
  // The test is on the list passed in, not on the filtered copy, so the defaults replace only an
  // empty argument.
  if (mmSeconds.GetSize() == 0) FillDefaults(1);
  for (INT_PTR i = 0; i < secondsPage.GetSize(); ++i) {
    const WORD value = secondsPage[i];
    if (value != 0 && value <= maxSecondsPage) m_secondsPage.Add(value);
  }
  if (secondsPage.GetSize() == 0) FillDefaults(0);
}

CTimeScaleDlg::~CTimeScaleDlg() = default;

// The kind is a parameter rather than read from m_bMmSecond because the constructor may have to
// fill both lists, whichever kind is active.
void CTimeScaleDlg::FillDefaults(int mmSecond) {
  if (mmSecond) {
    m_mmSeconds.RemoveAll();
    for (WORD value : kDefaultMmSeconds)
      if (value >= m_nMinMmSecond) m_mmSeconds.Add(value);
  } else {
    m_secondsPage.RemoveAll();
    for (WORD value : kDefaultSecondsPage) {
      // With a maximum of 60 the page list becomes 5, 10, 15, 18, 20, 30, 60 and the loop ends at
      // 90.
      if (value > m_nMaxSecondsPage) break;
      m_secondsPage.Add(value);
    }
  }
}

void CTimeScaleDlg::GetMMSecondArray(CWordArray& out) const { out.Copy(m_mmSeconds); }
void CTimeScaleDlg::GetSecondsPageArray(CWordArray& out) const { out.Copy(m_secondsPage); }

// The number has to come first in the text, since SelectedValue recovers it with atoi.
CString CTimeScaleDlg::EntryText(UINT value) const {
  CString text;
  if (m_bMmSecond)
    text.Format("%d %s", static_cast<int>(value), KvtLoadString(kMmSecUnit));
  else
    text.Format("%d s/%s", static_cast<int>(value), KvtLoadString(kPage));
  return text;
}

// Sorts the working list itself, so the getters hand out the sorted order too. The selection goes
// to the entry whose text equals the current value's, else to the first entry.
void CTimeScaleDlg::SortTimeScales() {
  m_lstScales.ResetContent();
  m_entries.RemoveAll();
  CWordArray& values = Current();
  for (INT_PTR i = 0; i < values.GetSize(); ++i)
    for (INT_PTR j = i + 1; j < values.GetSize(); ++j)
      if (values[j] < values[i]) {
        const WORD swap = values[i];
        values[i] = values[j];
        values[j] = swap;
      }
  const int current = m_bMmSecond ? m_nCurrentMmSecond : m_nCurrentSecondsPage;
  const int equivalent = m_bMmSecond ? m_nEquivMmSecond : m_nEquivSecondsPage;
  const CString currentText = EntryText(static_cast<UINT>(current));
  int remembered = -1;
  for (INT_PTR i = 0; i < values.GetSize(); ++i) {
    const CString text = EntryText(values[i]);
    const int index = m_lstScales.AddString(text);
    m_entries.Add(text);
    if (text == currentText) m_lstScales.SetCurSel(index);
    // The values ascend, so this keeps the first one that reaches the equivalent carried over from
    // the other kind. An equivalent of 12 among 10, 15, 20 picks 15; -1 means no equivalent has
    // been worked out.
    if (remembered < 0 && equivalent != -1 && values[i] >= equivalent) remembered = index;
  }
  // The radio handlers set the current value to 0 to ask for the equivalent's entry. If no value
  // reaches the equivalent, the first entry is taken.
  if (current == 0) m_lstScales.SetCurSel(remembered >= 0 ? remembered : 0);
  if (m_lstScales.GetCurSel() < 0 && m_lstScales.GetCount() > 0) m_lstScales.SetCurSel(0);
}

void CTimeScaleDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  // The list box has to be attached before either branch, because SortTimeScales fills it and
  // Confirm reads its selection.
  DDX_Control(pDX, IDC_TIMESCALE_LIST, m_lstScales);
  if (!pDX->m_bSaveAndValidate) {
    CheckRadioButton(IDC_TIMESCALE_MMSEC, IDC_TIMESCALE_SECPAGE,
                     m_bMmSecond ? IDC_TIMESCALE_MMSEC : IDC_TIMESCALE_SECPAGE);
    SortTimeScales();
  } else {
    Confirm();
  }
  if (m_bDisableHelp) GetDlgItem(IDC_TIMESCALE_HELP)->EnableWindow(FALSE);
}

int CTimeScaleDlg::SelectedValue() const {
  const int selected = m_lstScales.GetCurSel();
  if (selected < 0) return -1;
  KVT_ASSERT(selected < m_entries.GetSize(), kTimeScaleUnit);
  if (selected >= m_entries.GetSize()) return -1;
  return std::atoi(m_entries[selected].GetString());
}

// Without a selection the results keep their earlier values. In mm/s only the speed is stored; the
// new samples per record are worked out for seconds per page alone.
void CTimeScaleDlg::Confirm() {
  const int value = SelectedValue();
  if (value < 0) return;
  if (m_bMmSecond) {
    m_nMmSecond = static_cast<UINT>(value);
    return;
  }
  // A recording below 64 Hz takes the divisor F / 64 as 1; a page of 0 seconds is not offered.
  const UINT perSecond = m_nBaseFrequency / 64 > 0 ? m_nBaseFrequency / 64 : 1;
  // At 256 Hz perSecond is 4, so a 10 second page gives a divisor of 40. A trace 1000 pixels wide
  // then yields 25 samples, made even as 24 and capped at m_nMaxSamplesRecord.
  const UINT divisor = perSecond * static_cast<UINT>(value);
  UINT samples = divisor > 0 ? m_nTraceWidth / divisor : 0;
  samples -= samples % 2;
  m_nNewSamplesRecord = samples < m_nMaxSamplesRecord ? samples : m_nMaxSamplesRecord;
  m_nSecondsPage = static_cast<UINT>(value);
}

void CTimeScaleDlg::OnRadioMmSec() {
  if (m_bMmSecond) return;  // already the active kind
  // Must be read before the list and m_entries are emptied below. It keeps the choice made for the
  // kind being left and feeds the conversion.
  const int value = SelectedValue();
  if (value >= 0) m_nSecondsPage = static_cast<UINT>(value);
  m_bMmSecond = 1;
  // Trace width in millimetres divided by the page's seconds gives the matching speed. 1200 pixels
  // at 4 per millimetre are 300 mm, so a 10 second page corresponds to 30 mm/s. The guard avoids
  // dividing by zero.
  if (m_nSecondsPage != 0)
    m_nEquivMmSecond = static_cast<int>(static_cast<float>(m_nTraceWidth) / KvtGetLogPixelsX() /
                                        static_cast<float>(m_nSecondsPage));
  m_nCurrentMmSecond = 0;
  // Emptied here as well because SortTimeScales is skipped for an empty list, which would
  // otherwise leave the other kind's entries on show.
  m_lstScales.ResetContent();
  m_entries.RemoveAll();
  if (m_mmSeconds.GetSize() > 0) SortTimeScales();
}

// Mirror of OnRadioMmSec: 300 mm of trace at 25 mm/s correspond to 12 seconds per page, and with
// the default list SortTimeScales then selects 15.
void CTimeScaleDlg::OnRadioSecPage() {
  if (!m_bMmSecond) return;
  const int value = SelectedValue();
  if (value >= 0) m_nMmSecond = static_cast<UINT>(value);
  m_bMmSecond = 0;
  if (m_nMmSecond != 0)
    m_nEquivSecondsPage = static_cast<int>(static_cast<float>(m_nTraceWidth) / KvtGetLogPixelsX() /
                                           static_cast<float>(m_nMmSecond));
  m_nCurrentSecondsPage = 0;
  m_lstScales.ResetContent();
  m_entries.RemoveAll();
  if (m_secondsPage.GetSize() > 0) SortTimeScales();
}

void CTimeScaleDlg::OnDblClkTimeSclList() {
  // EndDialog by itself runs no data exchange, so the choice has to be stored first.
  Confirm();
  EndDialog(IDOK);
}

BOOL CTimeScaleDlg::AcceptEntry(const CString& text, int& value) {
  if (std::strchr(text.GetString(), '.') != nullptr) {
    AfxMessageBox(KvtLoadString(kNotWhole), MB_OK);
    return FALSE;
  }
  value = std::atoi(text.GetString());
  // Text without a leading number reads as 0 and is refused here as well.
  if (value <= 0) {
    AfxMessageBox(KvtLoadString(kTimeScaleNotPositive), MB_OK);
    return FALSE;
  }
  CString message;
  if (m_bMmSecond) {
    // The fastest speed allowed is the full-screen width in millimetres, so one second never needs
    // more than a screen. 1920 pixels at 4 per millimetre allow up to 480 mm/s.
    const int screenMm = static_cast<int>(static_cast<float>(GetSystemMetrics(SM_CXFULLSCREEN)) / KvtGetLogPixelsX());
    if (value >= m_nMinMmSecond && value <= screenMm) return TRUE;
    message.Format(KvtLoadString(kMmSecRange), m_nMinMmSecond, screenMm);
  } else {
    if (value <= m_nMaxSecondsPage) return TRUE;
    message.Format(KvtLoadString(kSecPageRange), m_nMaxSecondsPage);
  }
  AfxMessageBox(message, MB_OK);
  return FALSE;
}

void CTimeScaleDlg::OnAdd() {
  const CString caption = KvtLoadString(m_bMmSecond ? kMmSecCaption : kSecPageCaption);
  const CString prompt = KvtLoadString(m_bMmSecond ? kMmSecPrompt : kSecPagePrompt);
  int value = 0;
  // A refused value opens a fresh, empty entry dialog; only an accepted value or a cancel ends the
  // loop, and a cancel leaves the list unchanged.
  for (;;) {
    CEditStrDlg entry(this, caption, prompt, "", kTimeScaleEntryChars);
    if (entry.DoModal() != IDOK) return;
    if (AcceptEntry(entry.GetValue(), value)) break;
  }
  const CString text = EntryText(static_cast<UINT>(value));
  // A value already listed is not added twice; it is merely selected below.
  if (m_lstScales.FindStringExact(-1, text) < 0) Current().Add(static_cast<WORD>(value));
  SortTimeScales();
  // Replaces the selection SortTimeScales made, so that the entered value is the one highlighted.
  m_lstScales.SetCurSel(m_lstScales.FindStringExact(-1, text));
}

void CTimeScaleDlg::OnDelete() {
  if (m_lstScales.GetCount() <= kMinEntries) {
    AfxMessageBox(KvtLoadString(kTooFew), MB_OK);
    return;
  }
  const int selected = m_lstScales.GetCurSel();
  if (selected < 0) return;
  if (AfxMessageBox(KvtLoadString(kReallyDelete), MB_OKCANCEL) == IDOK) {
    // Read before the string is deleted, since SelectedValue depends on the list's selection.
    const int value = SelectedValue();
    m_lstScales.DeleteString(static_cast<UINT>(selected));
    if (selected < m_entries.GetSize()) m_entries.RemoveAt(selected);
    CWordArray& values = Current();
    for (INT_PTR i = 0; i < values.GetSize(); ++i)
      if (values[i] == value) {
        values.RemoveAt(i);
        break;
      }
    if (values.GetSize() > 0) SortTimeScales();
  }
  // Reached after a declined deletion too. OK ends up enabled only while an entry is selected.
  CWnd* ok = GetDlgItem(IDOK);
  if (m_lstScales.GetCurSel() < 0) {
    ok->EnableWindow(FALSE);
    if (m_lstScales.GetCount() > 0) m_lstScales.SetCurSel(0);
  }
  if (m_lstScales.GetCurSel() >= 0) ok->EnableWindow(TRUE);
}

void CTimeScaleDlg::OnDefault() {
  // Replaces the user's values of the active kind only; the other list keeps its contents.
  FillDefaults(m_bMmSecond);
  SortTimeScales();
}

void CTimeScaleDlg::OnHelpbutton() {
  char path[MAX_PATH] = {};
  GetModuleFileName(nullptr, path, sizeof path);
  const char* slash = std::strrchr(path, '/');
  const char* base = slash ? slash + 1 : path;
  const char* topic = StartsWith(base, "TraceScope") ? "WORKBENCH_IDD_TIMESCALE_TRACESCOPE"
                      : StartsWith(base, "Vigilo")   ? "WORKBENCH_IDD_TIMESCALE_VIGILO"
                                                     : "WORKBENCH_IDD_TIMESCALE";
  HelpFunction(WorkbenchGetLibInstance(), topic);
}

BOOL CTimeScaleDlg::OnHelpInfo(HELPINFO*) {
  OnHelpbutton();
  return FALSE;
}

LRESULT CTimeScaleDlg::OnCloseMsg(WPARAM, LPARAM) {
  EndDialog(IDCANCEL);
  return 0;
}

// Halving, rounding up and doubling makes the result even. With v / k = 25 the ceiling of 13 gives
// 26, and with 30 the ceiling of 15.5 gives 32. When m is 0, v is 0 and the result is 2.
float CTimeScaleDlg::GetScreenMMSecond(UINT n, UINT m, float p) {
  const float v = m != 0 ? p * static_cast<float>(n) / static_cast<float>(m) : 0.0f;
  return 2.0f * std::ceil(v / KvtGetLogPixelsX() / 2.0f + 0.5f);
}

float CTimeScaleDlg::GetScreenSecondPage(UINT n, UINT m, float p, UINT w) {
  KVT_ASSERT(n >= 2 && n % 2 == 0 && n <= m, kTimeScaleUnit);
  const float v = m != 0 ? p * static_cast<float>(n) / static_cast<float>(m) : 0.0f;
  // Guards the division below, so a zero m, n or p gives 0. Otherwise k cancels out: w = 1200 and
  // v = 100 give 12 seconds.
  if (v == 0.0f) return 0.0f;
  const float k = KvtGetLogPixelsX();
  return (static_cast<float>(w) / k) / (v / k);
}
