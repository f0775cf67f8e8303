// The standard module in text: the description of its settings that the graph dialogs show, and the text
// of a step's value for the cursor read-outs and the text export. The labels are LivePlot's strings.
#include <cmath>

#include "liveplot/graphs/graphvalues.h"
#include "liveplot/graphs/lppresencewnd.h"
#include "liveplot/modules/moduletexts.h"
#include "liveplot/modules/stdmodule.h"
#include "workbench/framework/workbenchmodule.h"

namespace {

// The labels every module's description shares.
constexpr UINT kStdNameLabel = 41453;       // "Name:"
constexpr UINT kStdTypeLabel = 41454;       // "Typ:"
constexpr UINT kStdTypeName = 41350;        // "Standarddiagramm"
constexpr UINT kStdMontageLabel = 41447;    // "Montage:"
// Used both as the data type's value and as the label of the channel line, so GetDescription adds
// the colon itself in the second use.
constexpr UINT kStdChannelText = 41469;     // "Kanal"
constexpr UINT kStdGroupLabel = 41496;      // "Gruppe:"
constexpr UINT kStdPropertiesText = 41471;  // "Eigenschaften"
constexpr UINT kStdAnalysisText = 41482;    // "Analyse"
constexpr UINT kStdCalculationLabel = 41484;  // "Berechnung:"
constexpr UINT kStdWindowLabel = 41486;     // "Fensterlänge:"
constexpr UINT kStdStepLabel = 41487;       // "Schrittlänge:"
constexpr UINT kStdSecondsText = 41451;     // "Sekunden"
// The standard module's own.
constexpr UINT kStdDescriptionLabel = 41481;  // "Beschreibung:"
constexpr UINT kStdDataTypeLabel = 41480;     // "Datentyp"
constexpr UINT kStdEventText = 41470;         // "Ereignis"
constexpr UINT kStdPropertyDataText = 51451;  // "Ereigniseigenschaften"
constexpr UINT kStdYUnitLabel = 41493;        // "Y-Einheit:"
constexpr UINT kStdStatisticLabel = 41488;    // "Berechnung:", of all durations
// The setting's code is the index into this table and the ones below, so the order of the entries
// must follow the numeric values of the codes.
constexpr UINT kStdAnalysisNames[] = {41497, 41498, 51447, 41483};  // presence, count, duration, value
constexpr UINT kStdCountModes[] = {41499, 41500, 41502, 41507};
constexpr UINT kStdUnitLabel = 41501;  // "Einheit:"
constexpr UINT kStdCountUnits[] = {41503, 41504, 41505, 41506};
constexpr UINT kStdDurationModes[] = {51448, 51449, 51450};
constexpr UINT kStdValueModes[] = {51452, 41485, 41491};
constexpr UINT kStdStatistics[] = {41492, 41489, 41490};  // mean, minimum/maximum, deviation

// The string of a code's entry, or nothing for a code outside the table (a setting still -1).
template <size_t n>
CString StdCodeText(const UINT (&texts)[n], int code) {
  // The table's size n is deduced from the array, so the bound follows when an entry is added.
  // With the four count units, code 3 gives string 41506, while 4 and -1 give an empty text.
  return code >= 0 && static_cast<size_t>(code) < n ? CString(KvtLoadString(texts[code])) : CString();
}

CString StdText(UINT id) { return KvtLoadString(id); }

}  // namespace

// Works from m_settings alone: the montage, channel, group and event names are those TakeOverSheet
// stored, so the manager is not asked again.
void CStdModule::GetDescription(CString& description) {
  const tagSTDSETTINGS& s = m_settings;
  const tagSTDANALYSIS& a = s.analysis;
  // A CString rather than a literal, so that the + chains below join strings. It goes in front of
  // each new line, which leaves no line break at the end of the text.
  const CString crlf = "\r\n";
  CString d;
  d.Format("%s %s", StdText(kStdNameLabel).GetString(), s.strName.GetString());
  d += crlf + StdText(kStdTypeLabel) + " " + StdText(kStdTypeName);
  if (!s.strDescription.IsEmpty()) d += crlf + StdText(kStdDescriptionLabel) + " " + s.strDescription;

  // The source.
  auto joined = [](const tagINDEXEDNAMES& list) {
    CString names;
    // The separator precedes each name but the first: three names give "A, B, C". A name that
    // StdSelectedEvents left empty still keeps its place, as in "A, , C".
    for (size_t i = 0; i < list.names.size(); ++i) names += (i ? ", " : "") + list.names[i];
    return names;
  };
  d += crlf + StdText(kStdDataTypeLabel) + " ";
  switch (s.nDataType) {
    case kStdDataChannel:
      d += StdText(kStdChannelText) + crlf + StdText(kStdMontageLabel) + " " + s.strMontageName;
      d += crlf + StdText(kStdChannelText) + ": " + s.strChannelLabel;
      break;
    case kStdDataEvent:
      d += StdText(kStdEventText) + crlf + StdText(kStdGroupLabel) + " " + s.strEventGroupName;
      d += crlf + StdText(kStdEventText) + ": " + joined(s.events);
      break;
    case kStdDataProperty:
      d += StdText(kStdPropertyDataText) + crlf + StdText(kStdGroupLabel) + " " + s.strPropertyGroupName;
      d += crlf + StdText(kStdEventText) + ": " + joined(s.propertyEvents);
      d += crlf + StdText(kStdPropertiesText) + ": " + s.strPropertyName;
      break;
    default:
      break;
  }

  // The analysis.
  auto seconds = [](int value, const char* between) {
    CString text;
    // The caller chooses what stands between number and unit: 30 with a blank gives "30 Sekunden",
    // with an empty string "30Sekunden".
    text.Format("%d%s%s", value, between, StdText(kStdSecondsText).GetString());
    return text;
  };
  // Carries its own line break. The window modes of durations and values append it twice, first
  // for the mode and then for the statistic.
  const CString calculation = crlf + StdText(kStdCalculationLabel) + " ";
  d += crlf + crlf + StdText(kStdAnalysisText) + ": " + StdCodeText(kStdAnalysisNames, a.nAnalysisType);
  // Presence has no parameters and falls to the default, leaving just the analysis name.
  switch (a.nAnalysisType) {
    case kStdCount:
      d += calculation + StdCodeText(kStdCountModes, a.nCountMode);
      // Only the average and window modes have parameters to show; total and epoch end with the
      // mode's line.
      if (a.nCountMode == kStdCountAverage) {
        d += crlf + StdText(kStdUnitLabel) + " " + StdCodeText(kStdCountUnits, a.nCountUnit);
        if (a.nCountUnit == kStdPerSeconds) d += " " + seconds(a.nCountUnitSeconds, "");
      } else if (a.nCountMode == kStdCountWindow) {
        d += crlf + StdText(kStdWindowLabel) + " " + seconds(a.nCountWindowLength, "");
        d += crlf + StdText(kStdStepLabel) + " " + seconds(a.nCountRefreshRate, "");
      }
      break;
    case kStdDuration:
      d += calculation + StdCodeText(kStdDurationModes, a.nDurationMode);
      if (a.nDurationMode == kStdDurationAll) {
        d += crlf + StdText(kStdStatisticLabel) + " " + StdCodeText(kStdStatistics, a.nDurationStatistic);
      } else if (a.nDurationMode == kStdDurationWindow) {
        // Window and step share one line here, kept apart by 15 blanks, where counts and values
        // use a line for each.
        d += crlf + StdText(kStdWindowLabel) + seconds(a.nDurationWindowLength, " ") + CString(' ', 15) +
             StdText(kStdStepLabel) + seconds(a.nDurationRefreshRate, " ");
        d += calculation + StdCodeText(kStdStatistics, a.nWindowDurationStatistic);
      }
      break;
    case kStdValue:
      d += calculation + StdCodeText(kStdValueModes, a.nValueMode);
      if (a.nValueMode == kStdValueWindow) {
        d += crlf + StdText(kStdWindowLabel) + " " + seconds(a.nValueWindowLength, " ");
        d += crlf + StdText(kStdStepLabel) + " " + seconds(a.nValueStepLength, " ");
        d += calculation + StdCodeText(kStdStatistics, a.nWindowValueStatistic);
      } else if (a.nValueMode == kStdValueEpoch) {
        d += calculation + StdCodeText(kStdStatistics, a.nEpochValueStatistic);
      }
      break;
    default:
      break;
  }

  // The display.
  d += crlf + crlf + StdText(kStdYUnitLabel) + " " + s.strYUnit;
  d += crlf + DescribeModuleDisplay(s.nDisplayStyle, s.scales, s.nDecimals, s.bFlash, a.nAnalysisType != kStdPresence);

  // The alarm, which event presence does not have.
  if (a.nAnalysisType != kStdPresence) d += crlf + crlf + DescribeModuleAlarms(s.limits);
  description = d;
}

void CStdModule::GetValueText(CString& text, UINT step, int) {
  // Answered before either store is read, since there is no step to look up yet.
  if (m_nDataLength == 0) {
    text = "0";
    return;
  }
  if (step >= m_nDataLength) Report(__LINE__);
  if (UsesPairs()) {
    const tagMAXMIN pair = m_pairs.Get(step);
    // The marker is looked for in the minimum because WriteGap puts kGapMarker only there and
    // keeps the old maximum; a test of dMax would miss gaps. WriteValue sets both halves, so the
    // marker of an incomplete first window is found here too. An ordinary pair reads maximum
    // first.
    if (!FormatMarker(text, pair.dMin))
      text.Format("%f/%f", CutToMillionths(pair.dMax), CutToMillionths(pair.dMin));
    return;
  }
  // The stored presence value can be a bit mask, for instance 5 for selected events 0 and 2, so
  // the window supplies the wording. Presence shown digitally has another graph type and goes on
  // to the plain number below.
  if (m_settings.nGraphType == kStdPresenceWindow) {
    text = m_pPresenceWnd ? m_pPresenceWnd->GetPresenceText(step) : CString("0");
    return;
  }
  text = FormatStepValue(m_values.Get(step));
}
