// The parts of the trend modules' texts that several kinds share: the description's display lines and
// alarm lines, and the text of a step's single value. The labels are LivePlot's strings (modules.rc).
#pragma once

#include "liveplot/modules/modulealarm.h"
#include "liveplot/modules/moduledialogs.h"
#include "platform/base/cstring.h"

// "Diagrammtyp:", a blank and the display (0 bars, 1 line, 2 digital read-out; nothing for another code):
// a bar or line display followed by the lines "Y-Skala: Min: <min>", fifteen blanks, "Max: <max>" ("%g")
// and "Zuwachs (%) <step>%" of its scale (with `scaled` false the three read "N/A"), the read-out by the
// lines "Anzahl Dezimalstellen: <d>" and "Digital Flash Aktiviert: Ja" or "Nein". No line end before or
// after.
CString DescribeModuleDisplay(int displayStyle, const tagDLGYSCALES& scales, int decimals, int flash,
                              bool scaled = true);
// The four lines of the alarm limits: Amax and Amin ("%g"), T1 and T2, joined by CRLF, without a final line
// end.
CString DescribeModuleAlarms(const tagALARMLIMITS& limits);

// A value cut to six decimals, rounding down.
double CutToMillionths(double value);
// The text of a step's single value: "UNTERBRECHUNG" for the gap marker, "Keine" for the no-value marker,
// else the value cut to six decimals ("%f").
CString FormatStepValue(double value);
