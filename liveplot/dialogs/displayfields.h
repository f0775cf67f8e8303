// The display fields the settings dialogs of the trend modules share: a Y-scale row (minimum and maximum in
// numeric fields, the zoom increment in percent) and the number of decimals of a digital read-out, each shown
// from the stored values when the dialog opens and checked and read when its input is confirmed. The
// checks answer the id of the message that refuses the input (0 when there is none); the dialog shows it.
// Main thread only.
#pragma once

#include <initializer_list>

#include "platform/base/cstring.h"
#include "platform/base/types.h"

class CDialog;

namespace lpdialogs {

// The controls of one Y-scale row.
struct ScaleFields {
  int minimum;
  int maximum;
  int increment;
};

struct ScaleValues {
  double minimum;
  double maximum;
  int increment;
};

// Puts the numeric fields' shared limits to those of a Y scale (-999999.99 to 999999.99, 6 digits); the
// dialog calls it once its numeric fields exist.
void LimitScaleNumbers();
// The row shows the values: the limits printed with "%g" as the numeric fields show numbers, the increment
// (at most 3 characters) as a decimal integer.
void ShowScale(CDialog& dialog, const ScaleFields& fields, const ScaleValues& values);
// The refusal of the row of the chosen display: `emptyText` when one of its fields is empty, else the
// message that the maximum must lie above the minimum when that order counts and does not hold.
UINT CheckScale(CDialog& dialog, const ScaleFields& fields, UINT emptyText, bool orderCounts);
ScaleValues ReadScale(CDialog& dialog, const ScaleFields& fields);

// The decimals of the read-out: missing, or more than 10.
UINT CheckDecimals(CDialog& dialog, int id);
// The field read as a number with its fraction dropped.
int ReadDecimals(CDialog& dialog, int id);

// The refusal of a settings dialog whose display is not chosen.
UINT DisplayNotChosen();

// Enables or disables each control of the list that the dialog has.
void EnableControls(CDialog& dialog, std::initializer_list<int> ids, BOOL enable);

}  // namespace lpdialogs
