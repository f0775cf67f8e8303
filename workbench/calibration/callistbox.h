// CCalListBox: the channel list of the calibration dialog. One row per channel of the recording montage,
// in montage order (the list is not sorted, so row i is channel i), showing the channel's number, name,
// trace type, calibration values with their unit, gain, output range and, online, an out-of-range mark;
// beside each row the channel's calibration record (CALCHANINFO), which the dialog reads back.
//
// The list box is made owner-drawn fixed with strings and extended selection. The record table is sized
// with SetStructSize before rows are added: a row or record index outside the table raises
// CInvalidArgException (AddChannel, UpdateChannel, GetChannelCalInfoAt) and leaves the list as it was.
#pragma once

#include "commons/lstboxex.h"
#include "platform/base/collections.h"
#include "workbench/calibration/calchaninfo.h"

class CCalListBox : public CListBoxEx {
 public:
  CCalListBox();
  ~CCalListBox() override;

  // 1 online: narrower output columns and a column for the out-of-range mark. Set before SetTitles.
  void SetIsOnLine(int online);
  // Adds the columns.
  void SetTitles();
  // Makes the record table n entries long.
  void SetStructSize(UINT n);

  // Appends a row for the channel and fills its record. Adjusted as shown: when the four calibration values
  // are all 0 the gain and offset are kept as CAL_NOVALUE and the flag as 0; a unit-16 (converter units)
  // channel keeps its flag 0.
  void AddChannel(LPCSTR name, UINT unit, UINT type, float inLow, float inHigh, float outLow, float outHigh,
                  float gain, float offset, int outOfRange);
  // Gives the row new values (name, type and unit stay). The row's text is replaced, so the row loses its
  // selection.
  void UpdateChannel(UINT row, float inLow, float inHigh, float outLow, float outHigh, float gain, float offset,
                     int outOfRange);
  CALCHANINFO GetChannelCalInfoAt(UINT row);

  int IsChannelSelectedAt(UINT row);
  int GetNumChannelsSelected();
  // "Alle" selects every row. Another text selects exactly the rows whose unit name (byUnit non-zero) or
  // trace type name equals it.
  void SelectChannelsOfType(const CString& text, int byUnit);
  // 1 when no row misses one of its six values (an empty list is complete).
  int IsComplete();

 private:
  // Applies the adjustments of AddChannel to the record's values and stores them at the row.
  void StoreValues(UINT row, CALCHANINFO& info, float inLow, float inHigh, float outLow, float outHigh,
                   float gain, float offset, int outOfRange);
  // The row's text: number, name, type, input low and high, unit, gain, output low and high, mark.
  static CString RowText(UINT row, const CALCHANINFO& info);
  // Raises CInvalidArgException for a row outside the record table.
  void CheckRow(UINT row) const;

  int m_bOnLine;
  CArray<CALCHANINFO, CALCHANINFO&> m_arrCalInfo;
};
