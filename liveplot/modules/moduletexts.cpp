/*
 * Turns a trend module's settings and step values into display text, using labels loaded from the
 * string resources. The two describing functions build several lines joined by CRLF, which a
 * module can set into its longer description. The step formatter sorts out the markers first and
 * then cuts and prints what is left. No state is kept between calls.
 */
#include "liveplot/modules/moduletexts.h"

#include <cmath>

#include "liveplot/graphs/graphvalues.h"
#include "workbench/framework/workbenchmodule.h"

namespace {

// The code loads whatever the string table holds under these ids; the quoted texts are a reading
// aid.
constexpr UINT kTextDiagramLabel = 41494;    // "Diagrammtyp:"
constexpr UINT kTextBarGraph = 41461;        // "Balkendiagramm"
constexpr UINT kTextLineGraph = 41457;       // "Liniendiagramm"
constexpr UINT kTextDigital = 41458;         // "Digitale Anzeige"
constexpr UINT kTextYMinLabel = 41455;       // "Y-Skala: Min:"
constexpr UINT kTextYMaxLabel = 41546;       // "Max:"
constexpr UINT kTextIncrementLabel = 41389;  // "Zuwachs (%)"
constexpr UINT kTextNotApplicable = 41400;   // "N/A"
constexpr UINT kTextDecimalsLabel = 61480;   // "Anzahl Dezimalstellen:"
constexpr UINT kTextFlashLabel = 175;        // "Digital Flash Aktiviert:"
constexpr UINT kTextYes = 41398;             // "Ja"
constexpr UINT kTextNo = 169;                // "Nein"
constexpr UINT kTextAmaxLabel = 135;         // "Alarm Grenzwert, maximale Amplitude:"
constexpr UINT kTextAminLabel = 136;         // "Alarm Grenzwert, minimale Amplitude:"
constexpr UINT kTextT1Label = 137;           // "Alarm Grenzwert, T1:"
constexpr UINT kTextT2Label = 138;           // "Alarm Grenzwert, T2:"

CString Text(UINT id) { return KvtLoadString(id); }

}  // namespace

CString DescribeModuleDisplay(int displayStyle, const tagDLGYSCALES& scales, int decimals, int flash, bool scaled) {
  const CString crlf = "\r\n";
  // The result begins with CRLF because it is appended straight after the diagram's name. "%g"
  // keeps six significant digits, so a limit of 1234567 reads 1.23457e+06.
  auto scale = [&](double min, double max, int increment) {
    CString low, high, step;
    if (!scaled) {
      low = high = step = Text(kTextNotApplicable);
    } else {
      low.Format("%g", min);
      high.Format("%g", max);
      step.Format("%d", increment);
    }
    return crlf + Text(kTextYMinLabel) + " " + low + CString(' ', 15) + Text(kTextYMaxLabel) + " " + high + crlf +
           Text(kTextIncrementLabel) + " " + step + "%";
  };
  CString d = Text(kTextDiagramLabel) + " ";
  switch (displayStyle) {
    case 0:
      d += Text(kTextBarGraph) + scale(scales.dBarYMin, scales.dBarYMax, scales.nBarYIncrement);
      break;
    case 1:
      d += Text(kTextLineGraph) + scale(scales.dLineYMin, scales.dLineYMax, scales.nLineYIncrement);
      break;
    case 2: {
      CString places;
      places.Format("%d", decimals);
      d += Text(kTextDigital) + crlf + Text(kTextDecimalsLabel) + " " + places;
      d += crlf + Text(kTextFlashLabel) + " " + Text(flash ? kTextYes : kTextNo);
      break;
    }
    // An unset style such as -1 leaves just the label and its blank.
    default:
      break;
  }
  return d;
}

CString DescribeModuleAlarms(const tagALARMLIMITS& limits) {
  CString lines;
  // GetString hands the variadic Format plain character pointers; the temporary strings behind
  // them live until the whole statement ends.
  lines.Format("%s %g\r\n%s %g\r\n%s %d\r\n%s %d", Text(kTextAmaxLabel).GetString(), limits.dAmax,
               Text(kTextAminLabel).GetString(), limits.dAmin, Text(kTextT1Label).GetString(), limits.nT1,
               Text(kTextT2Label).GetString(), limits.nT2);
  return lines;
}

// Floor moves negative values away from zero: -1.2345678 becomes -1.234568, where CutToMicro gives
// -1.234567.
double CutToMillionths(double value) { return std::floor(value * 1000000) / 1000000; }

CString FormatStepValue(double value) {
  CString text;
  // The marker test has to come first: cut to six decimals, the no-value marker would read
  // 0.000000, like a real zero.
  if (!FormatMarker(text, value)) text.Format("%f", CutToMillionths(value));
  return text;
}
