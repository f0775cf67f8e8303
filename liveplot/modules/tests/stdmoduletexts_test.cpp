// The standard module's texts: the value of a step before any data, cut to six decimals, as a pair, in a
// pause, without a value and in a presence trend; and the description of its settings, line by line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assertcounter.h"
#include "liveplot/graphs/lppresencewnd.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/window.h"
#include "stdmodulefixture.h"
#include "testsupport/tempfolder.h"

using stdmoduletest::EventSpec;

// Holds the module's texts to literal strings, so a changed character, blank or line break fails a
// test. Value texts need a run first: a test writes a recording into the folder, opens it in the
// manager, sets a module up and feeds it, then asks for single steps. Descriptions need none of
// that, as they come from the settings alone. The assert counter is shared by all calls within a
// test, so checking that it is empty covers every earlier call in that test.
class StdModuleTextsTest : public testing::Test {
 protected:
  // A stored open shows its note after a second: on a loaded machine it may, and needs the toolkit.
  static void SetUpTestSuite() { uitest::StartToolkit(); }

  std::string Text(CStdModule& module, UINT step) {
    CString text;
    module.GetValueText(text, step, 0);
    return text.GetString();
  }
  std::string Description(CStdModule& module) {
    CString text;
    module.GetDescription(text);
    return text.GetString();
  }

  // Members are destroyed in reverse order, so the manager, which may still hold a recording open,
  // goes before the folder that contains it.
  testsupport::TempFolder folder{"liveplot-stdmodule-texts"};
  wbtest::AssertCounter asserts;
  CSigFileManager manager;
};

TEST_F(StdModuleTextsTest, ValuesAreCutToSixDecimalsAndMarkersNamed) {
  // Without data every step answers "0".
  CTestStdModule fresh;
  // The module is set up but never fed. Step 100000 is asked on purpose: before any data no step
  // counts as out of range, and the later check for an empty counter covers these calls too.
  stdmoduletest::OnProperty(fresh, stdmoduletest::Values(kStdValueIndividual));
  for (UINT step : {0u, 7u, 100000u}) EXPECT_EQ(Text(fresh, step), "0") << step;

  // Values 2.3456789, -0.0000005 and 7 at steps 2, 4 and 6 of a section of 10 s, a pause of 5 s and 20 s more.
  auto valued = [](double second, const char* value) { return EventSpec{second, 1, "A", {{"Wert", value}}}; };
  // Event times are seconds after the start, pause included: the event at 17 s lies 2 s into the
  // second section, so its sample falls in record 12, while its value belongs on step 17.
  auto recording = stdmoduletest::EventRecording(folder / "texts.sig", {{10, 5}, {20, 0}},
                                                 {valued(2, "2.3456789"), valued(4, "-0.0000005"), valued(6, "7"),
                                                  valued(17, "3"), valued(19, "-1"), valued(21, "7")});
  ASSERT_TRUE(recording->IsWritten() && recording->Open(manager));
  CTestStdModule single;
  stdmoduletest::OnProperty(single, stdmoduletest::Values(kStdValueIndividual));
  stdmoduletest::Feed(manager, single, 100000);
  // The pause takes steps of its own: 10 + 5 + 20 = 35, with steps 10 to 14 in the pause.
  ASSERT_EQ(single.GetDataLength(), 35);
  // The cut goes downward, not toward zero: 2.3456789 loses its last digit, but -0.0000005 becomes
  // -0.000001. Step 3 has no event and reads "0.000000", unlike the bare "0" of a module without
  // data.
  const struct {
    UINT step;
    const char* text;
  } values[] = {{2, "2.345678"}, {3, "0.000000"}, {4, "-0.000001"}, {6, "7.000000"}, {12, "UNTERBRECHUNG"}};
  for (const auto& v : values) EXPECT_EQ(Text(single, v.step), v.text) << v.step;

  // The extremes of 3, -1 and 7 in the window [15, 25) of the second section, shown from step 25 on.
  CTestStdModule extremes;
  // The second section starts at step 15, so its first window of 10 s is complete at step 25.
  stdmoduletest::OnProperty(extremes, stdmoduletest::Values(kStdValueWindow, kStdMaxMin, 10, 10));
  stdmoduletest::Feed(manager, extremes, 100000);
  ASSERT_TRUE(extremes.UsesPairs());
  // A pair's text puts the maximum first.
  EXPECT_EQ(Text(extremes, 25), "7.000000/-1.000000");
  // Step 20 lies in the section but before its first window has ended, so it has no value, which
  // reads differently from both zero and a pause.
  EXPECT_EQ(Text(extremes, 20), "Keine");
  EXPECT_EQ(Text(extremes, 12), "UNTERBRECHUNG");
  // Has to come before the deliberate failure below, or that one could not be told from an earlier
  // one.
  EXPECT_TRUE(asserts.Units().empty());
  // A step beyond the data is a failed precondition.
  Text(extremes, 35);
  // The last valid step is 34, so step 35 is the first one outside. Only the count matters here;
  // the text returned is ignored.
  EXPECT_EQ(asserts.Units(), std::vector<std::string>{"StdModule"});
}

TEST_F(StdModuleTextsTest, APresenceStepIsThePresenceWindowsText) {
  auto recording =
      stdmoduletest::EventRecording(folder / "presence.sig", {{20, 0}}, {{3, 1, "A"}, {5, 1, "C"}, {5.2, 1, "A"}});
  ASSERT_TRUE(recording->IsWritten() && recording->Open(manager));
  CTestStdModule module;
  stdmoduletest::OnEvents(module, stdmoduletest::Presence(), {"A", "C"});
  stdmoduletest::Feed(manager, module, 100000);
  // Without its window the module answers "0".
  EXPECT_EQ(Text(module, 3), "0");
  CWnd host;
  // The host lacks WS_VISIBLE and is never shown; it only serves as parent for the graph window.
  ASSERT_TRUE(host.CreateEx(0, nullptr, "host", WS_POPUP, CRect(0, 0, 600, 300), nullptr, 0));
  // Created after the run has ended, so the window has to answer for events that were fed before
  // it existed.
  module.CreateGraphWindow(CRect(0, 0, 600, 200), 0, &host, 0, 0);
  CLPPresenceWnd* window = module.GetPresenceWnd();
  ASSERT_NE(window, nullptr);
  // Agreement alone would also hold if both sides were wrong, so the literal texts after the loop
  // pin three steps. Step 5 holds both C (from 5 s) and A (from 5.2 s) and reads "A"; step 4 has
  // no event.
  for (UINT step = 0; step < 20; ++step) EXPECT_EQ(Text(module, step), window->GetPresenceText(step).GetString()) << step;
  EXPECT_EQ(Text(module, 3), "A");
  EXPECT_EQ(Text(module, 5), "A");
  EXPECT_EQ(Text(module, 4), "Null");
  // Destroying a parent window destroys its children too, so the module gives up its graph window
  // before the host goes.
  module.DestroyGraphWindow();
  host.DestroyWindow();
  EXPECT_TRUE(asserts.Units().empty());
}

TEST_F(StdModuleTextsTest, TheDescriptionNamesEverySettingLineByLine) {
  // The texts' own characters as the resources hold them (Windows-1252).
  const std::string window = "Fensterl\xE4nge:", step = "Schrittl\xE4nge:";
  // The four limits in the order configure sets them. Every case but presence ends with this
  // block.
  const std::string alarm =
      "\r\n\r\nAlarm Grenzwert, maximale Amplitude: 40.5\r\nAlarm Grenzwert, minimale Amplitude: -2.25\r\n"
      "Alarm Grenzwert, T1: 7\r\nAlarm Grenzwert, T2: 9";
  // Separates two entries that share a line, such as the scale's minimum and maximum.
  const std::string blanks(15, ' ');
  // Fills the fields of all data types at once, with different names for the event group and the
  // property group, so a description that reads the wrong type's field shows up.
  auto configure = [](CTestStdModule& module, int dataType, const tagSTDANALYSIS& analysis, int display) {
    module.SetDefaults();
    tagSTDSETTINGS& s = module.Settings();
    s.strName = "Graph";
    s.nDataType = dataType;
    s.strMontageName = "Rec";
    s.strChannelLabel = "C3";
    s.strEventGroupName = "Atmung";
    s.events.names = {"Apnoe", "Hypopnoe"};
    s.strPropertyGroupName = "Stadien";
    s.propertyEvents.names = {"W"};
    s.strPropertyName = "Wert";
    s.analysis = analysis;
    s.nDisplayStyle = display;
    s.strYUnit = "uV";
    // Two sets of minimum, maximum and growth: bar graphs print the first three (-2.5, 12, 25%),
    // the line graph the last three (0.5, 1e+06, 15%).
    s.scales = {-2.5, 12, 25, 0.5, 1e6, 15};
    // Decimals and flash appear only for the digital read-out, which prints them in place of the
    // scale lines.
    s.nDecimals = 3;
    s.bFlash = 1;
    s.limits = {40.5, -2.25, 7, 9};
  };
  // Expected texts are compared whole, including their uneven spacing: value windows read "10
  // Sekunden", count windows "60Sekunden", and duration windows put window and step on one line.
  const struct {
    const char* what;
    int dataType;
    tagSTDANALYSIS analysis;
    int display;
    const char* description;  // empty: none
    std::string expected;
  } cases[] = {
      {"a channel's windowed means as a line", kStdDataChannel, stdmoduletest::Values(kStdValueWindow, kStdMean, 10, 5),
       kStdLineGraph, "Nacht",
       "Name: Graph\r\nTyp: Standarddiagramm\r\nBeschreibung: Nacht\r\nDatentyp Kanal\r\nMontage: Rec\r\nKanal: C3\r\n\r\n"
       "Analyse: Wert\r\nBerechnung: Zeitfenster-basierend\r\n" + window + " 10 Sekunden\r\n" + step +
           " 5 Sekunden\r\nBerechnung: Mittelwerte\r\n\r\nY-Einheit: uV\r\nDiagrammtyp: Liniendiagramm\r\n"
           "Y-Skala: Min: 0.5" + blanks + "Max: 1e+06\r\nZuwachs (%) 15%" + alarm},
      {"presence of two events as bars", kStdDataEvent, stdmoduletest::Presence(), kStdBarGraph, "",
       "Name: Graph\r\nTyp: Standarddiagramm\r\nDatentyp Ereignis\r\nGruppe: Atmung\r\nEreignis: Apnoe, Hypopnoe\r\n\r\n"
       "Analyse: Ereignispr\xE4senz\r\n\r\nY-Einheit: uV\r\nDiagrammtyp: Balkendiagramm\r\nY-Skala: Min: N/A" + blanks +
           "Max: N/A\r\nZuwachs (%) N/A%"},
      {"an average count per 20 s as a read-out", kStdDataEvent, stdmoduletest::Count(kStdCountAverage, kStdPerSeconds),
       kStdDigital, "",
       "Name: Graph\r\nTyp: Standarddiagramm\r\nDatentyp Ereignis\r\nGruppe: Atmung\r\nEreignis: Apnoe, Hypopnoe\r\n\r\n"
       "Analyse: Ereignisanzahl\r\nBerechnung: Durchschnittliche Anzahl (seit Start)\r\nEinheit: Pro: 20Sekunden\r\n\r\n"
       "Y-Einheit: uV\r\nDiagrammtyp: Digitale Anzeige\r\nAnzahl Dezimalstellen: 3\r\nDigital Flash Aktiviert: Ja" + alarm},
      {"a count per window as bars", kStdDataEvent, stdmoduletest::Count(kStdCountWindow, -1, 60, 10), kStdBarGraph, "",
       "Name: Graph\r\nTyp: Standarddiagramm\r\nDatentyp Ereignis\r\nGruppe: Atmung\r\nEreignis: Apnoe, Hypopnoe\r\n\r\n"
       "Analyse: Ereignisanzahl\r\nBerechnung: Anzahl in jedem Zeitfenster\r\n" + window + " 60Sekunden\r\n" + step +
           " 10Sekunden\r\n\r\nY-Einheit: uV\r\nDiagrammtyp: Balkendiagramm\r\nY-Skala: Min: -2.5" + blanks +
           "Max: 12\r\nZuwachs (%) 25%" + alarm},
      {"durations per window", kStdDataEvent, stdmoduletest::Durations(kStdDurationWindow, kStdDeviation, 30, 10),
       kStdDigital, "",
       "Name: Graph\r\nTyp: Standarddiagramm\r\nDatentyp Ereignis\r\nGruppe: Atmung\r\nEreignis: Apnoe, Hypopnoe\r\n\r\n"
       "Analyse: Ereignisdauer\r\nBerechnung: Ereignisdauer in jedem Zeitfenster\r\n" + window + "30 Sekunden" + blanks +
           step + "10 Sekunden\r\nBerechnung: Standardabweichung\r\n\r\nY-Einheit: uV\r\nDiagrammtyp: Digitale Anzeige\r\n"
           "Anzahl Dezimalstellen: 3\r\nDigital Flash Aktiviert: Ja" + alarm},
      {"all durations' extremes", kStdDataEvent, stdmoduletest::Durations(kStdDurationAll, kStdMaxMin), kStdBarGraph, "",
       "Name: Graph\r\nTyp: Standarddiagramm\r\nDatentyp Ereignis\r\nGruppe: Atmung\r\nEreignis: Apnoe, Hypopnoe\r\n\r\n"
       "Analyse: Ereignisdauer\r\nBerechnung: Alle Ereignisdauern (seit Start)\r\nBerechnung: Minimum/Maximum\r\n\r\n"
       "Y-Einheit: uV\r\nDiagrammtyp: Balkendiagramm\r\nY-Skala: Min: -2.5" + blanks + "Max: 12\r\nZuwachs (%) 25%" + alarm},
      {"a property per staged epoch", kStdDataProperty, stdmoduletest::Values(kStdValueEpoch, kStdMaxMin), kStdBarGraph,
       "",
       "Name: Graph\r\nTyp: Standarddiagramm\r\nDatentyp Ereigniseigenschaften\r\nGruppe: Stadien\r\nEreignis: W\r\n"
       "Eigenschaften: Wert\r\n\r\nAnalyse: Wert\r\nBerechnung: Epochen-basierend\r\nBerechnung: Minimum/Maximum\r\n\r\n"
       "Y-Einheit: uV\r\nDiagrammtyp: Balkendiagramm\r\nY-Skala: Min: -2.5" + blanks + "Max: 12\r\nZuwachs (%) 25%" + alarm},
      // Settings still -1 add nothing at their place.
      {"nothing chosen", 5, tagSTDANALYSIS(), -1, "",
       "Name: Graph\r\nTyp: Standarddiagramm\r\nDatentyp \r\n\r\nAnalyse: \r\n\r\nY-Einheit: uV\r\nDiagrammtyp: " + alarm},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CTestStdModule module;
    configure(module, c.dataType, c.analysis, c.display);
    // Set after configure, which starts from the defaults. "Nacht" adds a line below the type; an
    // empty description adds no line at all.
    module.Settings().strDescription = c.description;
    EXPECT_EQ(Description(module), c.expected);
  }
  // Even the case with data type 5 and display style -1 must not fail a precondition.
  EXPECT_TRUE(asserts.Units().empty());
}
