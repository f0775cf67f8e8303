/*
 * Keeps the calibration values of the recording channels in two parallel forms: the tab-separated
 * text of a list box row and, at the same index, a record in m_arrCalInfo. Adding and updating a
 * channel take the same path: the index is checked, the values are adjusted and stored, and the
 * row text is then built from the adjusted record. Queries about values, units and types read the
 * records and not the text, so both must change together. The online flag has to be set before the
 * titles, and the table sized before the first channel is added.
 */
#include "workbench/calibration/callistbox.h"

#include "commons/commonsutil.h"
#include "platform/base/exceptions.h"
#include "workbench/framework/workbenchmodule.h"

namespace {

// Column titles and widths (per cent of the list's width).
constexpr UINT kTitleNo = 22136;
constexpr UINT kTitleName = 22137;
constexpr UINT kTitleType = 22138;
constexpr UINT kTitleMin = 22139;
constexpr UINT kTitleMax = 22140;
constexpr UINT kTitleGain = 22141;
constexpr UINT kTitleUnit = 22144;
// "Alle": the selection of every row.
constexpr UINT kCalListAllTypes = 22150;
// "Außerhalb des Bereichs": the mark of a gain outside its range.
constexpr UINT kCalListOutOfRange = 60041;
// The format value every column is added with.
constexpr UINT kColumnKind = 2;
// Raw converter units: the channel has no gain of its own.
constexpr UINT kCalListUnitAd = 16;

// A value as text, or nothing for a missing one.
CString ValueText(float value, LPCSTR format) {
  CString text;
  // The missing-value marker is compared exactly, which works because it is stored and passed on
  // without any arithmetic.
  if (value != CAL_NOVALUE) text.Format(format, static_cast<double>(value));
  return text;
}

bool AllPointsZero(const CALCHANINFO& info) {
  return info.fInLow == 0.0f && info.fInHigh == 0.0f && info.fOutLow == 0.0f && info.fOutHigh == 0.0f;
}

// A channel whose four points are zero counts as missing values too, because StoreValues replaces
// its gain and offset with the marker.
bool MissesValue(const CALCHANINFO& info) {
  for (float value : {info.fInLow, info.fInHigh, info.fOutLow, info.fOutHigh, info.fGain, info.fOffset}) {
    if (value == CAL_NOVALUE) return true;
  }
  return false;
}

}  // namespace

CCalListBox::CCalListBox() : m_bOnLine(0) {}

CCalListBox::~CCalListBox() = default;

void CCalListBox::SetIsOnLine(int online) { m_bOnLine = online; }

void CCalListBox::SetTitles() {
  AddColumn(KvtLoadString(kTitleNo), 4, kColumnKind);
  AddColumn(KvtLoadString(kTitleName), 25, kColumnKind);
  AddColumn(KvtLoadString(kTitleType), 6, kColumnKind);
  AddColumn(KvtLoadString(kTitleMin), 8, kColumnKind);
  AddColumn(KvtLoadString(kTitleMax), 8, kColumnKind);
  AddColumn(KvtLoadString(kTitleUnit), 6, kColumnKind);
  AddColumn(KvtLoadString(kTitleGain), 11, kColumnKind);
  // The widths add up to 96 per cent either way: the first seven columns take 68, followed by 14 +
  // 14 offline or 8 + 8 + 12 online.
  const UINT outputWidth = m_bOnLine ? 8 : 14;
  AddColumn(KvtLoadString(kTitleMin), outputWidth, kColumnKind);
  AddColumn(KvtLoadString(kTitleMax), outputWidth, kColumnKind);
  if (m_bOnLine) AddColumn("", 12, kColumnKind);
}

void CCalListBox::SetStructSize(UINT n) { m_arrCalInfo.SetSize(static_cast<INT_PTR>(n)); }

void CCalListBox::CheckRow(UINT row) const {
  if (static_cast<INT_PTR>(row) >= m_arrCalInfo.GetSize()) AfxThrowInvalidArgException();
}

// The unit must already be set in the record, since it decides whether the out-of-range flag is
// kept. The record is changed in place, so the caller's following RowText shows the adjusted
// values and not the ones passed in.
void CCalListBox::StoreValues(UINT row, CALCHANINFO& info, float inLow, float inHigh, float outLow, float outHigh,
                              float gain, float offset, int outOfRange) {
  info.SetValues(inLow, inHigh, outLow, outHigh, gain, offset);
  info.bOutOfRange = info.nUnit == kCalListUnitAd ? 0 : outOfRange;
  // A channel without calibration points has no gain either.
  if (AllPointsZero(info)) {
    info.fGain = CAL_NOVALUE;
    info.fOffset = CAL_NOVALUE;
    info.bOutOfRange = 0;
  }
  m_arrCalInfo.SetAt(static_cast<INT_PTR>(row), info);
}

// The ten fields follow the column order of SetTitles. Row 0 is shown as number 1. The temporary
// strings last until the Format statement ends, so the pointers taken from them stay valid during
// the call.
CString CCalListBox::RowText(UINT row, const CALCHANINFO& info) {
  const bool noPoints = AllPointsZero(info);
  CString gain;
  if (noPoints) {
    // Stays empty with the values.
  } else if (info.nUnit == kCalListUnitAd) {
    gain = "N/A";
  } else {
    // Gains below 1 keep three decimals and others are rounded to whole numbers: 0.5 shows as
    // 0.500 and 1000 as 1000.
    gain = ValueText(info.fGain, info.fGain < 1.0f ? "%.3f" : "%.0f");
  }
  CString text;
  text.Format("%d\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s", static_cast<int>(row) + 1, info.strName.GetString(),
              KvtGetTraceTypeName(info.nType), noPoints ? "" : ValueText(info.fInLow, "%.2f").GetString(),
              noPoints ? "" : ValueText(info.fInHigh, "%.2f").GetString(), KvtGetUnitName(info.nUnit),
              gain.GetString(), noPoints ? "" : ValueText(info.fOutLow, "%.3f").GetString(),
              noPoints ? "" : ValueText(info.fOutHigh, "%.3f").GetString(),
              info.bOutOfRange ? KvtLoadString(kCalListOutOfRange) : "");
  return text;
}

void CCalListBox::AddChannel(LPCSTR name, UINT unit, UINT type, float inLow, float inHigh, float outLow,
                             float outHigh, float gain, float offset, int outOfRange) {
  const int count = GetCount();
  // The new row's index is the current count, which holds only while the list appends and does not
  // sort. An error result, which is negative, is treated as row 0.
  const UINT row = count > 0 ? static_cast<UINT>(count) : 0;
  // The table is checked before the row is added, so that no row is ever without its record.
  CheckRow(row);
  CALCHANINFO info;
  info.strName = name ? name : "";
  info.nType = type;
  info.nUnit = unit;
  StoreValues(row, info, inLow, inHigh, outLow, outHigh, gain, offset, outOfRange);
  AddString(RowText(row, info));
}

void CCalListBox::UpdateChannel(UINT row, float inLow, float inHigh, float outLow, float outHigh, float gain,
                                float offset, int outOfRange) {
  CheckRow(row);
  // Working on a copy of the stored record carries the name, type and unit over to the new text.
  CALCHANINFO info = m_arrCalInfo.GetAt(static_cast<INT_PTR>(row));
  StoreValues(row, info, inLow, inHigh, outLow, outHigh, gain, offset, outOfRange);
  // A list box has no call to replace a row's text, so the row is removed and inserted again at
  // the same index. The other rows keep their numbers and records.
  DeleteString(row);
  InsertString(static_cast<int>(row), RowText(row, info));
}

CALCHANINFO CCalListBox::GetChannelCalInfoAt(UINT row) {
  CheckRow(row);
  return m_arrCalInfo.GetAt(static_cast<INT_PTR>(row));
}

int CCalListBox::IsChannelSelectedAt(UINT row) {
  const int count = GetSelCount();
  // Covers both an empty selection and the negative error result, so the array is never sized with
  // either.
  if (count <= 0) return 0;
  CArray<int, int> selected;
  selected.SetSize(count);
  const int fetched = GetSelItems(count, selected.GetData());
  for (int i = 0; i < fetched; ++i) {
    if (selected[i] == static_cast<int>(row)) return 1;
  }
  return 0;
}

int CCalListBox::GetNumChannelsSelected() { return GetSelCount(); }

void CCalListBox::SelectChannelsOfType(const CString& text, int byUnit) {
  if (text == KvtLoadString(kCalListAllTypes)) {
    SetSel(-1, TRUE);
    return;
  }
  // Clearing every row first makes the new selection replace the old one instead of adding to it.
  // The index -1 addresses all rows.
  SetSel(-1, FALSE);
  const int rows = GetCount();
  for (int row = 0; row < rows; ++row) {
    const CALCHANINFO& info = m_arrCalInfo.GetAt(row);
    if (text == (byUnit ? KvtGetUnitName(info.nUnit) : KvtGetTraceTypeName(info.nType))) SetSel(row, TRUE);
  }
}

// Only rows present in the list are checked, not spare entries of the record table. A
// converter-unit channel is not exempt: its gain shows as N/A but must still hold a value.
int CCalListBox::IsComplete() {
  const int rows = GetCount();
  for (int row = 0; row < rows; ++row) {
    if (MissesValue(GetChannelCalInfoAt(static_cast<UINT>(row)))) return 0;
  }
  return 1;
}
