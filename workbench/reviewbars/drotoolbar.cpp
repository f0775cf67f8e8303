// The digital read-out tool bar: its read-out fields, their texts and the names kept in the profile.
#include "workbench/reviewbars/drotoolbar.h"

#include <vector>

#include "archivist/storage/archivistmodule.h"
#include "bedrock/assertion.h"
#include "commons/commonsutil.h"
#include "commons/profile.h"
#include "platform/ui/control.h"
#include "platform/ui/dc.h"
#include "platform/ui/frame.h"
#include "wavestore/model/logmtg.h"
#include "wavestore/model/sigrec.h"
#include "workbench/framework/workbenchmodule.h"

namespace {

constexpr const char* kDroToolBarUnit = "DROToolBar";
constexpr const char* kProfileKey = "ReadOutNames";
// The catalogue library's "KEINE".
constexpr UINT kNoneString = 22367;
// Read-out fields are children of the bar with this id.
constexpr UINT kFieldId = 0xFFFF;
// A docked bar keeps this much of its parent's client width free; a floating frame is this much larger
// than its bar each way.
constexpr int kParentMargin = 10;
constexpr int kFloatingFrameMargin = 4;

// What the bar remembers of a button while the buttons are set anew: a separator's width stands in for
// the image index.
struct ButtonInfo {
  UINT id;
  UINT style;
  int value;
};

}  // namespace

BEGIN_MESSAGE_MAP(CDROToolBar, CToolBar)
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CDROToolBar::CDROToolBar() = default;

// The array holds plain pointers and frees nothing itself, so the field objects are deleted here.
CDROToolBar::~CDROToolBar() {
  for (INT_PTR i = 0; i < m_fields.GetSize(); ++i) delete m_fields[i];
  m_fields.RemoveAll();
}

CString CDROToolBar::GetNoChannelName() {
  CString name;
  name.Format("<%s>", ArchivistLoadString(kNoneString).GetString());
  return name;
}

// With a widest character of 10 pixels, a five-letter name needs (5 + 7) * 10 * 0.8 = 96 pixels
// and the no-channel name 60. A null name counts as empty and gets 56.
int CDROToolBar::GetNeededWidth(const char* name, int maxCharWidth) {
  const CString text(name ? name : "");
  if (text == GetNoChannelName()) return 6 * maxCharWidth;
  return static_cast<int>((text.GetLength() + 7) * maxCharWidth * 0.8);
}

void CDROToolBar::ReadNames(CProfile& profile, const char* section, CStringArray& names) {
  profile.Read(section, kProfileKey, names);
  // A profile is a file like any other: a list longer than the bar can show, or names longer than any label,
  // are not the bar's own and would only cost a field each.
  if (names.GetSize() > kMaxButtons - 1) names.SetSize(kMaxButtons - 1);
  for (INT_PTR i = 0; i < names.GetSize(); ++i)
    if (names[i].GetLength() > kMaxNameLength) names[i] = names[i].Left(kMaxNameLength);
}

int CDROToolBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID, UINT commandId, const char* profilePath,
                        const char* section) {
  // Path and section are stored before the window exists, because OnDestroy writes the names back
  // through them.
  m_strProfile = profilePath ? profilePath : "";
  m_strSection = section ? section : "";
  m_nCommandId = commandId;
  if (!CToolBar::Create(pParentWnd, dwStyle, nID)) return 0;
  if (!LoadToolBar(WorkbenchGetLibInstance(), MAKEINTRESOURCE(IDR_DROTOOLBAR))) return 0;
  UINT id = 0;
  UINT style = 0;
  int image = 0;
  // Style and image are read first so that SetButtonInfo changes nothing but the command id.
  GetButtonInfo(0, id, style, image);
  SetButtonInfo(0, m_nCommandId, style, image);

  CFileProfile profile;
  if (!profile.Open(m_strProfile, 0)) return 0;
  CStringArray names;
  ReadNames(profile, m_strSection, names);
  profile.Close();
  if (names.GetSize() == 0) {
    AddReadOut(GetNoChannelName());
  } else {
    for (INT_PTR i = 0; i < names.GetSize(); ++i) AddReadOut(names[i]);
  }
  // While the table is empty, SetReadOutValueAt shows a body-position channel as a plain number.
  SetBposArraySize(0);
  return 1;
}

// m_fields and m_strNames run in parallel: entry i of each belongs to read-out i, so both are
// emptied together. Each window is destroyed before the object that wraps it is deleted.
void CDROToolBar::RemoveFields() {
  for (INT_PTR i = 0; i < m_fields.GetSize(); ++i) {
    CWnd* field = static_cast<CWnd*>(m_fields[i]);
    field->DestroyWindow();
    delete field;
  }
  m_fields.RemoveAll();
  m_strNames.RemoveAll();
}

// Loading the resource again drops the separators that AddReadOut put in, but also brings back the
// resource's own command id, so the creator's id has to be set once more. Without a window only
// the lists are cleared. The montage and the body-position table stay as they are.
void CDROToolBar::Reset() {
  RemoveFields();
  if (!m_hWnd) return;
  if (LoadToolBar(WorkbenchGetLibInstance(), MAKEINTRESOURCE(IDR_DROTOOLBAR))) {
    UINT id = 0;
    UINT style = 0;
    int image = 0;
    GetButtonInfo(0, id, style, image);
    SetButtonInfo(0, m_nCommandId, style, image);
  }
  Relayout(true);
}

void CDROToolBar::Relayout(bool stretch) {
  const CSize size = CalcFixedLayout(stretch ? TRUE : FALSE, TRUE);
  SetWindowPos(nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  const bool floating = IsFloating() != FALSE;
  // A stretched size is measured for the frame and not for the buttons, so a floating frame
  // follows only the unstretched size that AddReadOut asks for.
  if (floating && !stretch) {
    if (CFrameWnd* frame = GetParentFrame()) {
      frame->SetWindowPos(nullptr, 0, 0, size.cx + kFloatingFrameMargin, size.cy + kFloatingFrameMargin,
                          SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  Invalidate(TRUE);
  // A bar in a dock bar has the frame that docks it lay out again, as one standing in the frame itself.
  if (!floating) {
    if (CFrameWnd* frame = GetParentFrame()) frame->RecalcLayout(TRUE);
  }
}

void CDROToolBar::SetNumReadOuts(UINT n) {
  Reset();
  const CString none = GetNoChannelName();
  for (UINT i = 0; i < n; ++i) AddReadOut(none);
}

// Counts the names, yet callers use the index for m_fields too, which holds as long as both lists
// have the same length.
bool CDROToolBar::ValidIndex(UINT index) const {
  KVT_ASSERT(index < GetNumReadOuts(), kDroToolBarUnit);
  return index < GetNumReadOuts();
}

// The index is not checked and must be below GetNumReadOuts. The pointer refers to the stored
// name, so do not keep it across a rename or a Reset.
const char* CDROToolBar::GetReadOutNameAt(UINT index) const {
  return m_strNames[static_cast<INT_PTR>(index)];
}

// The name is stored first because ResetReadOutValueAt builds the field's text from it. The field
// keeps the width it got in AddReadOut, whatever the length of the new name.
void CDROToolBar::SetReadOutNameAt(UINT index, const char* name) {
  if (!ValidIndex(index)) return;
  m_strNames[static_cast<INT_PTR>(index)] = name ? name : "";
  ResetReadOutValueAt(index);
}

// Puts a new separator behind those of the existing read-outs, widens it and lays a text field
// over it. Everything that can refuse the read-out is checked before the first button is changed,
// so a refusal leaves the bar as it was.
void CDROToolBar::AddReadOut(const char* name) {
  if (!m_hWnd) return;
  // The font's widest character and the room the parent gives.
  int widest = 0;
  if (CDC* dc = GetDC()) {
    TEXTMETRIC metrics{};
    dc->GetTextMetrics(&metrics);
    widest = metrics.tmMaxCharWidth;
    ReleaseDC(dc);
  }
  CRect parentClient(0, 0, 0, 0);
  if (CWnd* parent = GetParent()) parent->GetClientRect(&parentClient);

  const int count = GetCount();
  if (count >= kMaxButtons) {
    KVT_ASSERT(count < kMaxButtons, kDroToolBarUnit);
    return;
  }
  std::vector<ButtonInfo> buttons(static_cast<size_t>(count));
  int used = 0;
  for (int i = 0; i < count; ++i) {
    ButtonInfo& button = buttons[static_cast<size_t>(i)];
    GetButtonInfo(i, button.id, button.style, button.value);
    if (button.style & TBBS_SEPARATOR) {
      CRect item;
      GetItemRect(i, &item);
      button.value = item.Width();
    }
    used += button.value;
  }
  const int needed = GetNeededWidth(name, widest);
  // With a client width of 800, 700 used and 96 needed, 796 exceeds 790 and a docked bar drops the
  // read-out. A floating bar skips this test.
  if (!IsFloating() && used + needed > parentClient.Width() - kParentMargin) return;

  // A separator at the end of the read-outs, the other buttons as they were.
  const int at = static_cast<int>(GetNumReadOuts());
  std::vector<UINT> ids;
  for (const ButtonInfo& button : buttons) ids.push_back(button.id);
  ids.insert(ids.begin() + at, ID_SEPARATOR);
  // SetButtons sets up the whole row anew, so the loop below gives each old button its saved
  // settings back. With two read-outs and the configuration button, at is 2: buttons 0 and 1 keep
  // their places and button 2 becomes 3.
  SetButtons(ids.data(), static_cast<int>(ids.size()));
  for (int i = 0; i < count; ++i) {
    const ButtonInfo& button = buttons[static_cast<size_t>(i)];
    SetButtonInfo(i < at ? i : i + 1, button.id, button.style, button.value);
  }
  CRect fresh;
  GetItemRect(at, &fresh);
  // The separator's rectangle is taken before it is widened. Its original width stays as a gap
  // behind the field: 8 pixels wide and 96 needed make a separator of 104, of which the field
  // covers the first 96.
  SetButtonInfo(at, ID_SEPARATOR, TBBS_SEPARATOR, needed + fresh.Width());

  auto* field = new CStatic;
  CRect place = fresh;
  place.right = place.left + needed;
  field->Create(ArchivistLoadString(kNoneString), WS_CHILD | WS_VISIBLE | WS_BORDER, place, this, kFieldId);
  // Field and name are added together to keep the two lists parallel. The fields share one window
  // id, so they are reached through m_fields and not by id.
  m_fields.Add(field);
  m_strNames.Add(name ? name : "");
  Relayout(false);
}

void CDROToolBar::Update(const CFmtSigRec* record) {
  KVT_ASSERT(m_pMontage && record, kDroToolBarUnit);
  if (!m_pMontage || !record) return;
  const UINT channels = m_pMontage->GetNumChannels();
  for (UINT i = 0; i < GetNumReadOuts(); ++i) {
    const CString& name = m_strNames[static_cast<INT_PTR>(i)];
    // The channel count, which is no valid channel index, stands for "not found". The test after
    // the search relies on its order: the record is asked for samples only once the channel is
    // known to exist in it.
    UINT found = channels;
    for (UINT j = 0; j < channels; ++j) {
      if (name.CompareNoCase(m_pMontage->GetLabel(j)) == 0) {
        found = j;
        break;
      }
    }
    // A record made for another montage may lack the channel: it has no value to show.
    if (found == channels || found >= record->GetNumChannels() || record->GetNumSamples(found) == 0) {
      ResetReadOutValueAt(i);
    } else {
      SetReadOutValueAt(i, record->GetAt(found, 0), m_pMontage->GetUnit(found), m_pMontage->GetType(found));
    }
  }
}

void CDROToolBar::SetReadOutValueAt(UINT index, float value, UINT unit, UINT type) {
  if (!ValidIndex(index)) return;
  auto* field = dynamic_cast<CStatic*>(m_fields[static_cast<INT_PTR>(index)]);
  KVT_ASSERT(field, kDroToolBarUnit);
  if (!field) return;
  const CString& name = m_strNames[static_cast<INT_PTR>(index)];
  CString text;
  // A value of 12.5 appears as "name: 12.50" followed by the unit's name. A body position appears
  // as "name: position" without a unit.
  if (type == kBodyPositionType && m_strBposNames.GetSize() > 0) {
    text.Format("%s: %s", name.GetString(), ConvertDROToText(value).GetString());
  } else {
    text.Format("%s: %.2f %s", name.GetString(), static_cast<double>(value), KvtGetUnitName(unit));
  }
  field->SetWindowText(text);
}

// Serves both a renamed read-out and one for which Update finds no value. The no-channel name
// stands alone, without the "<n/a>" that other names get.
void CDROToolBar::ResetReadOutValueAt(UINT index) {
  if (!ValidIndex(index)) return;
  auto* field = static_cast<CWnd*>(m_fields[static_cast<INT_PTR>(index)]);
  const CString& name = m_strNames[static_cast<INT_PTR>(index)];
  const CString none = GetNoChannelName();
  CString text;
  if (name == none) {
    text = none;
  } else {
    text.Format("%s: <n/a>", name.GetString());
  }
  field->SetWindowText(text);
}

// Names and thresholds are sized together so that one index fits both. Entries below the new size
// keep their contents: growing from 2 to 5 clears thresholds 2 to 4 only. A negative size counts
// as 0.
void CDROToolBar::SetBposArraySize(int n) {
  const INT_PTR size = n < 0 ? 0 : n;
  m_strBposNames.SetSize(size);
  const INT_PTR before = m_nBposValues.GetSize();
  m_nBposValues.SetSize(size);
  for (INT_PTR i = before; i < size; ++i) m_nBposValues[i] = 0;
}

// SetBposArraySize must have made room for the index first; it is not checked here or in
// SetBposNominalValAt.
void CDROToolBar::SetBposNameAt(UINT index, const char* name) {
  m_strBposNames[static_cast<INT_PTR>(index)] = name ? name : "";
}

void CDROToolBar::SetBposNominalValAt(UINT index, WORD value) { m_nBposValues[static_cast<INT_PTR>(index)] = value; }

// A value on a threshold belongs to the interval above it. With thresholds 10, 20, 30 and 40, the
// value 5 gives name 0, 20 and 25 give name 2, and 40 gives name 4. A NaN fails each comparison
// and ends in the empty text.
CString CDROToolBar::ConvertDROToText(float value) const {
  const float t0 = m_nBposValues[0];
  const float t1 = m_nBposValues[1];
  const float t2 = m_nBposValues[2];
  const float t3 = m_nBposValues[3];
  if (value < t0) return m_strBposNames[0];
  if (t0 <= value && value < t1) return m_strBposNames[1];
  if (t1 <= value && value < t2) return m_strBposNames[2];
  if (t2 <= value && value < t3) return m_strBposNames[3];
  if (value >= t3) return m_strBposNames[4];
  return CString();
}

// Reaches only the fields that exist now; a read-out added later starts enabled.
void CDROToolBar::EnableLabels(BOOL enable) {
  for (INT_PTR i = 0; i < m_fields.GetSize(); ++i) static_cast<CWnd*>(m_fields[i])->EnableWindow(enable);
}

// The names are still in m_strNames here, since destroying the window does not go through
// RemoveFields. The list is written as it stands, no-channel names included; if the profile cannot
// be opened, nothing is saved.
void CDROToolBar::OnDestroy() {
  CFileProfile profile;
  if (profile.Open(m_strProfile, 0)) {
    profile.Write(m_strSection, kProfileKey, m_strNames);
    profile.Close();
  }
  CToolBar::OnDestroy();
}
