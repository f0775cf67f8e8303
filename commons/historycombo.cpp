/*
 * Keeps a list of typed entries in a drop-down combo box and moves it to and from the application
 * profile, an archive or a delimited text; a recent-file list can only be read. New text enters
 * through StoreValue and AddString, which put it on top, remove its older duplicate and apply the
 * maximum. The loaders append through CComboBox::AddString instead, which keeps the stored order
 * and applies neither rule. Saving or clearing profile keys works only after the profile form of
 * LoadHistory, which remembers the section and key names the other methods use.
 */
#include "commons/historycombo.h"

#include "bedrock/assertion.h"
#include "platform/ui/app.h"
#include "platform/ui/dc.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/windowdc.h"
#include "platform/ui/windowplace.h"

namespace {

constexpr const char* kHistoryComboUnit = "HistoryCombo";
constexpr const char* kDefaultDelimiter = "\r\n";
// Stale profile keys are looked for up to this number.
constexpr int kMaxProfileKeys = 1000;

// The number follows the prefix directly: prefix "File" and 3 give "File3".
CString NumberedKey(const CString& prefix, int i) {
  CString key;
  key.Format("%s%d", prefix.GetString(), i);
  return key;
}

}  // namespace

IMPLEMENT_SERIAL(CHistoryCombo, CComboBox, 0)

BEGIN_MESSAGE_MAP(CHistoryCombo, CComboBoxEx)
  ON_CONTROL_REFLECT(CBN_SETFOCUS, OnSetFocus)
END_MESSAGE_MAP()

CHistoryCombo::CHistoryCombo(int allowSort) : m_bAllowSortStyle(allowSort) {}

CHistoryCombo::~CHistoryCombo() = default;

BOOL CHistoryCombo::PreCreateWindow(CREATESTRUCT& cs) {
  // The loaders rely on CComboBox::AddString appending at the end; with CBS_SORT the box would
  // place entries alphabetically and lose the newest-first order.
  if (!m_bAllowSortStyle) cs.style &= ~static_cast<LONG>(CBS_SORT);
  return CComboBoxEx::PreCreateWindow(cs);
}

void CHistoryCombo::PreSubclassWindow() {
  const HWND field = ::GetWindow(m_hWnd, GW_CHILD);
  // The handle test keeps an already attached field from being subclassed a second time.
  if (field && !m_edit.m_hWnd) m_edit.SubclassWindow(field);
  CComboBoxEx::PreSubclassWindow();
}

void CHistoryCombo::OnSetFocus() {
  if (!m_edit.m_hWnd) return;
  // The start is packed in the low word and the end in the high word, so a selection from 2 to 5
  // is set again as SetSel(5, 2).
  const DWORD previous = m_edit.GetPrevSel();
  // From its end back to its start: the caret stands at the start, scrolled into view.
  m_edit.SetSel(HIWORD(previous), LOWORD(previous));
}

void CHistoryCombo::SetInvalidChars(LPCSTR chars) {
  m_strInvalidChars = chars ? chars : "";
  m_edit.SetInvalidChars(m_strInvalidChars, 0);
}

int CHistoryCombo::AddString(LPCSTR text) {
  CString entry(text ? text : "");
  entry.Trim(' ');
  const int added = InsertString(0, entry);
  if (added < 0) return added;
  // The same text further down (the search starts after the new entry and wraps round to it).
  const int older = FindStringExact(0, entry);
  // A result of 0 is the new entry itself, meaning there is no duplicate. Adding B to A, B, C
  // gives B, A, B, C; the search finds index 2, and deleting it leaves B, A, C. This comes before
  // the trimming below, so re-entering a known text in a full list pushes nothing out.
  if (older > 0) DeleteString(static_cast<UINT>(older));
  for (int last = GetCount() - 1; last >= 0 && last >= m_nMaxHistoryItems; --last) DeleteString(static_cast<UINT>(last));
  return SetCurSel(added);
}

void CHistoryCombo::StoreValue(int ignoreEmpty) {
  CString text;
  GetWindowText(text);
  if (ignoreEmpty && text.IsEmpty()) return;
  AddString(text);
}

void CHistoryCombo::SetMaxHistoryItems(int n) {
  // The maximum also limits how many entries the profile form of LoadHistory reads, so a larger
  // one must be set before loading.
  m_nMaxHistoryItems = n;
  for (int last = GetCount() - 1; last >= 0 && last >= n; --last) DeleteString(static_cast<UINT>(last));
}

CString CHistoryCombo::CurrentValueKey() const {
  // The bare prefix cannot clash with the entries, whose keys end in a number: "File" stands
  // beside "File0" and "File1". "Last" is reached only when the prefix is empty too.
  if (!m_strCurrentKey.IsEmpty()) return m_strCurrentKey;
  if (!m_strKeyPrefix.IsEmpty()) return m_strKeyPrefix;
  return "Last";
}

void CHistoryCombo::ShowCurrent(LPCSTR text) {
  const int found = FindStringExact(-1, text);
  if (found < 0 && (GetStyle() & CBS_DROPDOWN)) {
    SetWindowText(text);
  } else {
    // When nothing was found the index is -1, which clears the selection.
    SetCurSel(found);
  }
}

CString CHistoryCombo::LoadHistory(CRecentFileList* list, int selectFirst) {
  if (!list) return CString();
  ResetContent();
  for (int i = 0; i < list->GetSize(); ++i) CComboBox::AddString((*list)[i]);
  if (selectFirst) SetCurSel(0);
  AdjustWidth();
  CString text;
  GetWindowText(text);
  return text;
}

CString CHistoryCombo::LoadHistory(LPCSTR section, LPCSTR keyPrefix, int saveCurrent, LPCSTR currentKey) {
  if (!section || !keyPrefix || !*section) return CString();
  ResetContent();
  // SaveHistory and ClearHistory build their keys from these members, so they act on the section
  // loaded last.
  m_strSection = section;
  m_strKeyPrefix = keyPrefix;
  m_strCurrentKey = currentKey ? currentKey : "";
  m_bSaveCurrent = saveCurrent;

  CWinApp* app = AfxGetApp();
  KVT_ASSERT(app != nullptr, kHistoryComboUnit);
  if (!app) return CString();
  CString value;
  for (int i = 0; i < m_nMaxHistoryItems; ++i) {
    value = app->GetProfileString(m_strSection, NumberedKey(m_strKeyPrefix, i), "");
    // The first empty key ends the history, so entries must be numbered without gaps.
    if (value.IsEmpty()) break;
    CComboBox::AddString(value);
  }
  if (m_bSaveCurrent) {
    value = app->GetProfileString(m_strSection, CurrentValueKey(), "");
    if (!value.IsEmpty()) ShowCurrent(value);
  }
  AdjustWidth();
  return value;
}

void CHistoryCombo::SaveHistory(int storeCurrent) {
  if (m_strSection.IsEmpty()) return;
  CWinApp* app = AfxGetApp();
  KVT_ASSERT(app != nullptr, kHistoryComboUnit);
  if (!app) return;
  // Storing comes before the count is taken, so the current text is written as entry 0.
  if (storeCurrent) StoreValue(TRUE);

  // One entry more than LoadHistory reads back may be written.
  int n = GetCount();
  // The count can exceed the maximum because the archive, text and recent-file loaders do not
  // apply it.
  if (n > m_nMaxHistoryItems + 1) n = m_nMaxHistoryItems + 1;
  for (int i = 0; i < n; ++i) {
    CString entry;
    GetLBText(i, entry);
    app->WriteProfileString(m_strSection, NumberedKey(m_strKeyPrefix, i), entry);
  }
  // The keys of a longer history saved before.
  for (int i = n < 0 ? 0 : n; i < kMaxProfileKeys; ++i) {
    const CString key = NumberedKey(m_strKeyPrefix, i);
    if (app->GetProfileString(m_strSection, key, "").IsEmpty()) break;
    // A null value deletes the key. If 6 entries were saved before and 3 now, keys 3 to 5 go and
    // the search ends at 6; left in place, they would be read back as part of the new history.
    app->WriteProfileString(m_strSection, key, nullptr);
  }
  if (m_bSaveCurrent) {
    CString text;
    GetWindowText(text);
    app->WriteProfileString(m_strSection, CurrentValueKey(), text);
  }
}

void CHistoryCombo::ClearHistory(int removeFromProfile) {
  ResetContent();
  if (m_strSection.IsEmpty() || !removeFromProfile) return;
  CWinApp* app = AfxGetApp();
  KVT_ASSERT(app != nullptr, kHistoryComboUnit);
  if (!app) return;
  for (int i = 0; i < kMaxProfileKeys; ++i) {
    const CString key = NumberedKey(m_strKeyPrefix, i);
    if (app->GetProfileString(m_strSection, key, "").IsEmpty()) break;
    app->WriteProfileString(m_strSection, key, nullptr);
  }
  // The section and prefix stay remembered, so a later SaveHistory still writes to the same keys.
  app->WriteProfileString(m_strSection, CurrentValueKey(), nullptr);
}

void CHistoryCombo::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    SaveHistory(ar, 1);
  } else {
    LoadHistory(ar);
  }
}

void CHistoryCombo::SaveHistory(CArchive& ar, int storeCurrent) {
  KVT_ASSERT(ar.IsStoring(), kHistoryComboUnit);
  if (!ar.IsStoring()) return;
  if (storeCurrent) StoreValue(TRUE);
  const int count = GetCount();
  // The count must equal the number of strings that follow, as ReadHistoryArchive relies on it. A
  // negative count, the box's error value, is written as 0, and the loop below then writes
  // nothing.
  ar.WriteCount(static_cast<DWORD_PTR>(count < 0 ? 0 : count));
  for (int i = 0; i < count; ++i) {
    CString entry;
    GetLBText(i, entry);
    ar << entry;
  }
  CString text;
  GetWindowText(text);
  ar << text;
}

void CHistoryCombo::LoadHistory(CArchive& ar) {
  ResetContent();
  KVT_ASSERT(ar.IsLoading(), kHistoryComboUnit);
  if (!ar.IsLoading()) return;
  CStringArray entries;
  CString last;
  // The stream is read completely into local variables before the box is filled, so an exception
  // cannot leave half a history in it.
  commons::ReadHistoryArchive(ar, entries, last);
  for (INT_PTR i = 0; i < entries.GetSize(); ++i) CComboBox::AddString(entries[i]);
  ShowCurrent(last);
  AdjustWidth();
}

void CHistoryCombo::LoadHistoryFromText(LPCSTR text, LPCSTR current, LPCSTR delimiters) {
  if (!text || !*text) return;
  ResetContent();
  const CString separators = delimiters && *delimiters ? delimiters : kDefaultDelimiter;
  const CString all(text);
  // Windows-1252 has one byte per character, so any byte may be taken for a delimiter.
  int at = 0;
  while (at < all.GetLength()) {
    while (at < all.GetLength() && separators.Find(all[at]) >= 0) ++at;
    int end = at;
    while (end < all.GetLength() && separators.Find(all[end]) < 0) ++end;
    // The piece is empty only when delimiters end the text. With the default delimiters, "a", two
    // line breaks and "b" give just the entries "a" and "b".
    if (end > at) CComboBox::AddString(all.Mid(at, end - at));
    at = end;
  }
  if (current) ShowCurrent(current);
  AdjustWidth();
}

CString CHistoryCombo::SaveHistoryToText(CString& out, int storeCurrent, LPCSTR delimiter) {
  CString shown;
  // Taken before StoreValue, which selects the trimmed entry and so may change the text shown.
  GetWindowText(shown);
  if (storeCurrent) StoreValue(TRUE);
  // The delimiter is inserted here as a whole, while LoadHistoryFromText splits at each of its
  // characters. Joined with "; ", an entry "a b" would come back as "a" and "b".
  const CString separator = delimiter && *delimiter ? delimiter : kDefaultDelimiter;
  out.Empty();
  for (int i = 0; i < GetCount(); ++i) {
    CString entry;
    GetLBText(i, entry);
    if (!out.IsEmpty()) out += separator;
    out += entry;
  }
  return shown;
}

void CHistoryCombo::AdjustWidth() {
  CClientDC dc(this);
  auto font = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT));
  // A new device context measures with the system font, so the box's own font is selected first; a
  // null font means the box uses the system font anyway.
  CFont* oldFont = font ? dc.SelectObject(CFont::FromHandle(font)) : nullptr;
  int widest = 0;
  for (int i = 0; i < GetCount(); ++i) {
    CString entry;
    GetLBText(i, entry);
    const int width = dc.GetTextExtent(entry).cx;
    if (width > widest) widest = width;
  }
  if (oldFont) dc.SelectObject(oldFont);
  // Room for the scroll bar and both borders is added: a widest entry of 120 with a scroll bar of
  // 17 and an edge of 2 needs 120 + 17 + 4 = 141.
  const int width = widest + GetSystemMetrics(SM_CXVSCROLL) + 2 * GetSystemMetrics(SM_CXEDGE);
  if (width > GetDroppedWidth()) SetDroppedWidth(static_cast<UINT>(width));
}

namespace commons {

void ReadHistoryArchive(CArchive& ar, CStringArray& entries, CString& last) {
  entries.RemoveAll();
  last.Empty();
  // The reading order must match SaveHistory for archives: count, entries, last text. Entries are
  // added one by one, so after an exception the caller's array holds those read so far.
  const DWORD_PTR count = ar.ReadCount();
  for (DWORD_PTR i = 0; i < count; ++i) {
    CString entry;
    ar >> entry;
    entries.Add(entry);
  }
  ar >> last;
}

}  // namespace commons
