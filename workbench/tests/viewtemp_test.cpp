// "Ansicht der Dokumentenvorlage" over a recording template and a processor manager of the processing
// stand-in's processors: the sheet it lays out (drawn on a recording context), its scrolling by keys in its
// dialog, and its printing on the PDF printer.
#include "workbench/recording/viewtemp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "dialogtest.h"
#include "platform/ui/app.h"
#include "platform/ui/dc.h"
#include "platform/ui/printdlg.h"
#include "platform/ui/recordingbackend.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/testdriver.h"
#include "procviewtest.h"
#include "testsupport/childprocess.h"
#include "testsupport/environment.h"
#include "texttest.h"
#include "workbench/processing/prockeyfilter.h"
#include "workbench/recording/rectemplate.h"

namespace {

using platform::ui::DrawRecord;
using wbtest::Texts;

// The fixture fills one recording template with known values and loads scripted processors, and
// the tests watch the viewer in three ways. Draw lays the sheet out on a recording device context
// and turns the text records into row, column, text, colour and weight, so whole stretches of the
// sheet can be compared as lists. The dialog test presses keys and watches the first row and the
// repaints. The printing test goes through the print dialog and reads the finished PDF back with
// external tools. Sample runs in SetUp; Make must follow in a test before m_adapter is used.
constexpr int kRow = 14;
// Half of this width, 200, separates column 0 from column 1 in Draw.
constexpr int kViewTempWidth = 400;
// The description of a processor with a general settings file takes five rows.
constexpr char kViewTempFileText[] = "Schwelle 3\r\nDauer 10\r\nKanal C3";

// A text drawn: its row, column, text, colour and weight.
struct ViewTempShown {
  int row;
  // 0 when the text starts in the left half of the sheet, 1 when it starts in the right half. A
  // label and its value may therefore both have column 0.
  int column;
  std::string text;
  bool grey;
  bool bold;
  // Needed to compare whole vectors and for std::count.
  bool operator==(const ViewTempShown&) const = default;
};
// The test framework prints mismatches through this, for example 6/0 "Automatischer Stop" grey
// bold.
std::ostream& operator<<(std::ostream& out, const ViewTempShown& s) {
  return out << s.row << "/" << s.column << " \"" << s.text << "\"" << (s.grey ? " grey" : "") << (s.bold ? " bold" : "");
}

class ViewTemplate : public wbtest::DialogTest {
 protected:
  void SetUp() override {
    wbtest::DialogTest::SetUp();
    ASSERT_TRUE(m_env.Ready());
    Sample();
  }
  void TearDown() override {
    // The adapter holds a plain pointer to the manager, so it is released first.
    m_adapter.reset();
    m_manager.reset();
    wbtest::DialogTest::TearDown();
  }
  // The sample template: every part switched on but the restart and the automatic stop.
  void Sample() {
    CRecordingTemplate& t = m_template;
    t.SetRecordingMontage("Rec");
    t.SetManualSamplesOn(1);
    t.SetDelayBeforeManual("00:00:10");
    t.SetDVEnabled(1);
    t.SetDVContinuous(1);
    t.SetStartTimeOn(1);
    t.SetStartDateString("2024-03-04");
    t.SetStartTimeString("21:00:00");
    t.SetStopTimeOn(0);
    // The stop is off but still has a date and time, so the test can see that its values are drawn
    // in grey rather than left out.
    t.SetStopDateString("2024-03-05");
    t.SetStopTimeString("07:00:00");
    t.SetTimeCodeOn(1);
    t.SetPhoticOn(1);
    CStimuliProtocolArray protocols;
    CStimuliProtocol first("Standard");
    first.AddStep(10, 5);
    CStimuliProtocol second("Kurz");
    second.AddStep(0, 120);
    protocols.Add(first);
    protocols.Add(second);
    t.SetStimuliProtocols(protocols);
    t.SetPushButtonsOn(0);
    t.SetDelayBeforePB("00:00:05");
    t.SetDelayAfterPB("00:00:20");
    t.SetDVPushButton(0);
    t.SetReStartTimeOn(0);
    // As with the stop, values are set although the restart is off; the sheet shows them in grey.
    t.SetReStartTime("2");
    t.SetReStartCount("3");
    t.SetAnnotationOn(1);
    CStringArray texts, keys;
    // The empty fourth text ends the drawn list, so "Versteckt" behind it must not appear on the
    // sheet.
    t.SetAnnotationsArray(wbtest::Fill(texts, {"Augen auf", "Augen zu", "Bewegung", "", "Versteckt"}));
    // Keys belong to texts by index: "1" goes with "Augen auf", which is drawn as "(1)  Augen
    // auf".
    t.SetAnnotationAccelArray(wbtest::Fill(keys, {"1", "2", "3", "4", "5"}));
    // The literal is split because a hex escape takes in all hex digits that follow; unsplit, the
    // c of "cken" would become part of the character code.
    t.SetBPAnnotationsArray(wbtest::Fill(texts, {"R\xFC" "cken", "Links"}));
    t.SetBPAnnotationAccelArray(wbtest::Fill(keys, {"S", "L"}));
  }
  // Processors named as given, each with a five-row description, active and with video as given.
  void Make(const std::vector<std::tuple<const char*, int, int>>& processors) {
    const std::string folder = std::string(KvtGetProcSettingsPath()) + "viewtemp\\";
    CreateDirectory(folder.c_str(), nullptr);
    const std::string file = folder + "schwelle.sng";
    {
      // The block closes the file before its name is handed to the processors.
      CFile out(file.c_str(), CFile::modeCreate | CFile::modeWrite);
      // The text's 30 characters and the closing null make 31 bytes in both arguments, so the
      // first one is 62 + 31 = 93.
      const std::string bytes = proctest::SettingsFile(static_cast<DWORD>(62 + sizeof kViewTempFileText),
                                                       std::string(kViewTempFileText) + '\0');
      out.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    }
    for (size_t i = 0; i < processors.size(); ++i)
      m_env.Scripted(static_cast<int>(i), std::get<0>(processors[i])).specs.SetUsesGeneralSettingsFile(1);
    // Load comes between the scripts and the parameters: the scripts describe what is loaded, and
    // the loop below addresses the loaded processors by the same index.
    m_env.Load(*m_manager);
    for (size_t i = 0; i < processors.size(); ++i) {
      // The third value of the tuple is the video switch, which the sheet shows as " An" or " Aus"
      // below the description.
      m_manager->SetParamAt(static_cast<UINT>(i), "Rec", file.c_str(), "", std::get<2>(processors[i]), nullptr);
      m_manager->SetActiveAt(static_cast<UINT>(i), std::get<1>(processors[i]));
    }
    m_adapter = std::make_unique<CProcessorManagerKeyFilteringAdapter>(nullptr, m_manager.get());
  }
  // The sheet drawn on a recording context of the width: its texts, and its drawing records.
  std::vector<ViewTempShown> Draw(int timeCodeFlag, std::vector<DrawRecord>* records = nullptr) {
    CViewTemplateControl control;
    control.Init(&m_template, m_adapter.get(), "Nacht", timeCodeFlag);
    auto backend = std::make_shared<platform::ui::RecordingBackend>();
    CDC dc;
    dc.AttachBackend(backend, platform::ui::DeviceCaps{});
    // 4000 pixels hold 285 rows, enough for the whole sheet, so nothing depends on scrolling.
    control.InitDrawing(&dc, 0, CRect(0, 0, kViewTempWidth, 4000));
    control.DumpToADC(&dc, 1);
    std::vector<ViewTempShown> shown;
    const COLORREF grey = ::GetSysColor(COLOR_GRAYTEXT);
    for (const DrawRecord& r : backend->Records()) {
      if (r.kind != DrawRecord::Kind::Text || r.text.empty()) continue;
      // The row comes from the text's start point by whole division: y = 42 to 55 is row 3. Grey
      // is recognised by comparing with the system colour, not by a fixed value.
      shown.push_back({static_cast<int>(r.points[0].y / kRow), r.points[0].x < kViewTempWidth / 2 ? 0 : 1, r.text,
                       r.state.textColor == grey, r.font.weight == FW_BOLD});
      EXPECT_EQ(r.font.faceName, "Courier New");
    }
    // Lines and boxes are not in the returned list; a test that looks at them asks for the raw
    // records.
    if (records) *records = backend->Records();
    return shown;
  }
  // Takes the rows from "from" up to but not including "to", in drawing order, so neighbouring
  // ranges neither overlap nor leave a gap.
  static std::vector<ViewTempShown> Rows(const std::vector<ViewTempShown>& shown, int from, int to) {
    std::vector<ViewTempShown> rows;
    for (const ViewTempShown& s : shown)
      if (s.row >= from && s.row < to) rows.push_back(s);
    return rows;
  }

  procview::Surroundings m_env;
  // The manager has to outlive m_adapter, which is built on its address.
  std::unique_ptr<CProcessorManager> m_manager = std::make_unique<CProcessorManager>();
  std::unique_ptr<CProcessorManagerKeyFilteringAdapter> m_adapter;
  CRecordingTemplate m_template{"Nacht"};
};

TEST_F(ViewTemplate, TheSheetShowsTheTemplatesPartsInOrder) {
  Make({{"Alpha", 1, 1}, {"Beta", 0, 0}});
  std::vector<DrawRecord> records;
  const std::vector<ViewTempShown> shown = Draw(0, &records);
  // Rows with no text, such as 2, 13, 18 and 22, have no entry. The comparison covers order as
  // well as content, so a label comes before its value.
  const std::vector<ViewTempShown> head = {
      {0, 0, "Name der Vorlage=Nacht", false, false},
      {1, 0, "Aufnahmemontage: Rec", false, false},
      {3, 0, "Aufgen. mit Verz\xF6g.", false, true},
      {3, 0, "00:00:10", false, false},
      {4, 0, "Digitales Video", false, false},
      {4, 0, "An", false, false},
      {5, 0, "Automatischer Start", false, true},
      {5, 0, "2024-03-04 21:00:00", false, false},
      {6, 0, "Automatischer Stop", true, true},
      {6, 0, "2024-03-05 07:00:00", true, false},
      {7, 0, "Time Code An", false, true},
      {8, 0, "Zeitcode ID:     ", false, false},
      {8, 0, "  Patienten ID", false, false},
      {9, 0, "Fotostimulator", false, true},
      {10, 0, "1: Standard", false, false},
      {11, 0, "2: Kurz", false, false},
      {12, 0, "Ereignisse Hyperventilation", false, true},
      // Row 13: a line.
      {14, 0, "Patiententaster", false, true},
      {15, 0, "Verz\xF6gerung vor Patiententaster", false, false},
      {15, 0, "00:00:05", false, false},
      {16, 0, "Verz\xF6gerung nach Patiententaster", false, false},
      {16, 0, "00:00:20", false, false},
      {17, 0, "Digitales Video", false, false},
      {17, 0, "Aus", false, false},
      {19, 0, "Aufnahme neu starten", true, true},
      {20, 0, "Neustartintervall (Stunden)", true, false},
      {20, 0, "2", true, false},
      {21, 0, "Anzahl der Neustarts", true, false},
      {21, 0, "3", true, false},
      {23, 0, "Anmerkungen", false, true},
      // Two to a row, up to the first empty text.
      {24, 0, "(1)  Augen auf", false, false},
      {24, 1, "(2)  Augen zu", false, false},
      {25, 0, "(3)  Bewegung", false, false},
  };
  EXPECT_EQ(Rows(shown, 0, 26), head);
  // The predefined and PAP annotations follow, then the body-position block.
  std::vector<ViewTempShown> annotations;
  // Counts on from the last fixed row, because the number of predefined and PAP annotations comes
  // from the template, not from this test.
  int row = 26;
  // Adds one row per text and moves row along with it. A text without a key gets empty brackets,
  // as "()  text".
  const auto keyed = [&](CStringArray& texts, CStringArray& keys) {
    for (INT_PTR i = 0; i < texts.GetSize(); ++i)
      annotations.push_back({row++, 0, "(" + std::string(i < keys.GetSize() ? keys[i].GetString() : "") + ")  " +
                                           texts[i].GetString(), false, false});
  };
  keyed(m_template.GetPreDefAnnotationsArray(), m_template.GetPreDefAnnotationsAccelArray());
  keyed(m_template.GetPapAnnotationsArray(), m_template.GetPapAnnotationsAccelArray());
  // Without this the comparison could pass with no predefined annotations at all.
  ASSERT_GT(row, 26) << "the template has predefined annotations";
  ++row;  // a line
  annotations.push_back({row++, 0, "Anmerkung K\xF6rperposition", false, false});
  keyed(m_template.GetBPAnnotationsArray(), m_template.GetBPAnnotationsAccelArray());
  EXPECT_EQ(Rows(shown, 26, row), annotations);
  // A full line, then each processor: header, five rows of description, its video, a full line.
  const int alpha = row + 1;
  // Header, five description rows, the video row and a full line make eight rows; a header at 40
  // would put the next one at 48.
  const int beta = alpha + 1 + 5 + 2;
  const std::vector<ViewTempShown> processors = Rows(shown, alpha, beta + 8);
  ASSERT_FALSE(processors.empty());
  EXPECT_EQ(processors.front(), (ViewTempShown{alpha, 0, "ID-Alpha", false, true}));
  // Counts exact matches, so expecting 1 also rules out a text drawn twice. Rows from beta on must
  // be grey because Beta is inactive.
  const auto find = [&](int at, const std::string& text) {
    return std::count(processors.begin(), processors.end(), ViewTempShown{at, 0, text, at >= beta, false});
  };
  EXPECT_EQ(find(alpha + 6, "Digitales Video"), 1);
  EXPECT_EQ(find(alpha + 6, " An"), 1);
  EXPECT_EQ(std::count(processors.begin(), processors.end(), ViewTempShown{beta, 0, "ID-Beta", true, true}), 1);
  EXPECT_EQ(find(beta + 6, " Aus"), 1);
  // Beta's full line is row beta + 7, so no text may start from beta + 8 on.
  EXPECT_EQ(Rows(shown, beta + 8, 1000), std::vector<ViewTempShown>{});

  // Header boxes: the bump edge at (margin + 14 / 6, top + 14 / 6) to (margin + 5 * 14 / 6, ...), crossed when
  // enabled: "Fotostimulator" (row 9) is, "Automatischer Stop" (row 6) is not.
  const auto crossed = [&](int at) {
    int diagonals = 0;
    for (const DrawRecord& r : records)
      if (r.kind == DrawRecord::Kind::Polyline && r.points.size() == 2) {
        const POINT a = r.points[0], b = r.points[1];
        const int top = at * kRow;
        if (std::min(a.x, b.x) == 7 + 2 && std::max(a.x, b.x) == 7 + 11 && std::min(a.y, b.y) == top + 2 &&
            std::max(a.y, b.y) == top + 11)
          ++diagonals;
      }
    return diagonals;
  };
  EXPECT_EQ(crossed(9), 2);
  EXPECT_EQ(crossed(6), 0);
  EXPECT_TRUE(m_env.reports.Units().empty());
}

TEST_F(ViewTemplate, TheTimeCodeFlagNamesThePatientAndProcessingShowsTheActiveProcessorsOnly) {
  Make({{"Alpha", 1, 0}, {"Beta", 0, 0}, {"Gamma", 1, 1}});
  CString error;
  CSigFile* file = m_env.file.get();
  // Must come before Draw: the sheet leaves out inactive processors once the manager is
  // processing.
  ASSERT_EQ(m_manager->InitProcessing(file, error), 1) << error;
  const std::vector<ViewTempShown> shown = Draw(1);
  // Flag 1 puts the patient's name where flag 0 shows "  Patienten ID"; the row stays the same.
  EXPECT_EQ(Rows(shown, 8, 9), (std::vector<ViewTempShown>{{8, 0, "Zeitcode ID:     ", false, false},
                                                   {8, 0, "Patientenname", false, false}}));
  Texts headers, videos;
  for (const ViewTempShown& s : shown) {
    if (s.text.rfind("ID-", 0) == 0) headers.push_back(s.text);
    // The leading blank tells a processor's video value from the "An" and "Aus" of the template's
    // own video rows.
    if (s.text == " An" || s.text == " Aus") videos.push_back(s.text);
    if (s.text.rfind("ID-", 0) == 0 || s.text == " An" || s.text == " Aus") {
      EXPECT_FALSE(s.grey) << s;
    }
  }
  EXPECT_EQ(headers, (Texts{"ID-Alpha", "ID-Gamma"}));
  // Alpha was made without video and Gamma with it; Beta is left out.
  EXPECT_EQ(videos, (Texts{" Aus", " An"}));
  // Processing is ended before TearDown destroys the manager.
  m_manager->PEndProcessing(nullptr);
}

TEST_F(ViewTemplate, WithoutTemplateTitleOrAdapterTheViewerReports) {
  CViewTemplateControl control;
  control.Init(&m_template, nullptr, nullptr, 0);
  CDC dc;
  dc.AttachBackend(std::make_shared<platform::ui::RecordingBackend>(), platform::ui::DeviceCaps{});
  control.InitDrawing(&dc, 0, CRect(0, 0, kViewTempWidth, 400));
  // This control is drawn without Init or InitDrawing having been called.
  CViewTemplateControl empty;
  empty.DumpToADC(&dc, 1);
  // Constructing the dialog is enough for its reports; it is never shown.
  CViewTemplateDialog dialog(nullptr, nullptr, nullptr, nullptr, 0);
  // The reports of all the steps above are compared as one list, so their order and number matter
  // too. A new check in the viewer changes this list.
  EXPECT_EQ(m_env.reports.Units(),
            (std::vector<std::string>{"viewtedi", "viewtedi", "viewtedi", "VIEWTEMP", "VIEWTEMP", "viewtedi", "viewtedi"}));
}

TEST_F(ViewTemplate, TheDialogScrollsByRowsAndRepaintsOnlyWhenTheSheetMoves) {
  Make({{"Alpha", 1, 0}});
  CViewTemplateDialog dialog(&m_template, m_adapter.get(), nullptr, "Nacht", 0);
  Run(dialog, IDD_VIEW_TEMPLATE, [&](uitest::DialogDriver& d) {
    EXPECT_STREQ(d.Caption(), "Ansicht der Dokumentenvorlage [Nacht]");
    CViewTemplateControl& control = dialog.GetControl();
    ASSERT_EQ(control.m_hWnd, ::GetDlgItem(d.Handle(), IDC_VIEW_TEMPLATE_AREA));
    // Messages are pumped before the row is read, so the key has taken effect by then.
    const auto key = [&](UINT vk) {
      d.PressKey(vk);
      uitest::PumpMessages();
      return control.GetFirstRow();
    };
    // Taller than the sheet: no scroll bar, and no key moves it.
    control.SetWindowPos(nullptr, 0, 0, kViewTempWidth, 2000, SWP_NOMOVE | SWP_NOZORDER);
    control.Invalidate();
    uitest::PumpMessages();
    const int rows = control.GetRowCount();
    // More than 40 rows make sure that the window of at most 20 rows set below has to scroll, and
    // that a full page back from the end does not reach row 0.
    ASSERT_GT(rows, 40);
    EXPECT_EQ(control.GetStyle() & WS_VSCROLL, 0u);
    for (UINT vk : {VK_DOWN, VK_NEXT, VK_END}) EXPECT_EQ(key(vk), 0) << vk;
    // Twenty rows high.
    control.SetWindowPos(nullptr, 0, 0, kViewTempWidth, 20 * kRow + 4, SWP_NOMOVE | SWP_NOZORDER);
    // The new height is 284 pixels; 284 / 14 gives 20 whole rows, and the 4 left over do not
    // count.
    control.Invalidate();
    uitest::PumpMessages();
    CRect client;
    control.GetClientRect(&client);
    const int visible = client.Height() / kRow;
    EXPECT_NE(control.GetStyle() & WS_VSCROLL, 0u);
    // The first row at which the sheet's last row is still fully visible: 45 rows with 20 visible
    // give 25.
    const int last = rows - visible;
    {
      // The recorder lives just for this block, so what it holds comes from this one key press.
      uitest::DrawingRecorder drawn(control.m_hWnd);
      EXPECT_EQ(key(VK_UP), 0);
      EXPECT_TRUE(drawn.Records().empty()) << "a line step at the top repaints nothing";
    }
    EXPECT_EQ(key(VK_DOWN), 1);
    EXPECT_EQ(key(VK_END), last);
    {
      // A new recorder, so the repaints of the moves above are not counted.
      uitest::DrawingRecorder drawn(control.m_hWnd);
      EXPECT_EQ(key(VK_DOWN), last);
      EXPECT_TRUE(drawn.Records().empty()) << "a line step at the end repaints nothing";
    }
    EXPECT_EQ(key(VK_HOME), 0);
    int pageDown = 0;
    // Presses at least one page more than the sheet has. With 45 rows and 20 visible that is four
    // presses, reaching 20, 25, 25 and 25, which also tests the stop at the end.
    for (int i = 0; i * visible < rows + visible; ++i) pageDown = key(VK_NEXT);
    EXPECT_EQ(pageDown, last);
    // The scroll bar must agree with the first row after paging by keys.
    EXPECT_EQ(control.GetScrollPos(SB_VERT), last);
    EXPECT_EQ(key(VK_PRIOR), last - visible);
    d.Click(IDOK);
  });
}

// The document's page count and the title, and the words with their tops in points, as the PDF tools read them.
struct PrintedPdf {
  // Stays 0 when pdfinfo fails, so the page count check in the test then fails as well.
  int pages = 0;
  std::string title;
  std::string words;
};
PrintedPdf ReadPdf(const std::string& file) {
  PrintedPdf pdf;
  std::string info;
  if (!testsupport::RunProgram({"/usr/bin/pdfinfo", file}, &info).Succeeded()) return pdf;
  const size_t pages = info.find("Pages:");
  // "Pages:" is 6 characters long; stoi skips the blanks in front of the number.
  if (pages != std::string::npos) pdf.pages = std::stoi(info.substr(pages + 6));
  const size_t title = info.find("Title:");
  if (title != std::string::npos) {
    // The title runs from the first character that is not a blank to the end of its line.
    const size_t start = info.find_first_not_of(' ', title + 6);
    pdf.title = info.substr(start, info.find('\n', start) - start);
  }
  // The -bbox option lists each word in a tag with its coordinates, and "-" sends the listing to
  // standard output, where it is collected into words.
  testsupport::RunProgram({"/usr/bin/pdftotext", "-bbox", file, "-"}, &pdf.words);
  return pdf;
}
// The top of the first word in the -bbox listing, in points; -1 when it is not there.
double TopOf(const std::string& words, const std::string& word) {
  const size_t at = words.find(">" + word + "</word>");
  if (at == std::string::npos) return -1;
  // The coordinates stand in the tag before the word, so the search goes backwards from the word
  // to the nearest yMin.
  const size_t y = words.rfind("yMin=\"", at);
  // Skips the 6 characters of the attribute's name, equals sign and quote; stod stops at the
  // closing quote.
  return std::stod(words.substr(y + 6));
}

TEST_F(ViewTemplate, PrintsOnePageNamedAfterTheTemplateOrReportsACancelledDialog) {
  Make({{"Alpha", 1, 0}});
  testsupport::TempFolder home("viewtemp-print");
  std::filesystem::create_directories(home.path() + "/Documents");
  // HOME and the configuration folder point into the temporary folder while the test runs, so the
  // PDF lands there and the user's own settings play no part.
  testsupport::ScopedVariable homeVariable{"HOME", home.path()};
  testsupport::ScopedVariable config{"XDG_CONFIG_HOME", home.path() + "/.config"};
  CWinApp app("Betrachter");
  CViewTemplateDialog dialog(&m_template, m_adapter.get(), nullptr, "Nacht", 0);
  Run(dialog, IDD_VIEW_TEMPLATE, [&](uitest::DialogDriver& d) {
    // The answers to the print dialog and the message box are set up before Print, which does not
    // return until they have been closed.
    uitest::OnDialog(PRINTDLGORD, [](uitest::DialogDriver& p) { p.Click(IDCANCEL); });
    uitest::AnswerMessageBox(IDOK);
    dialog.GetControl().Print();
    // Taking the boxes also empties the list, so the check after the second Print sees just that
    // call's boxes.
    const std::vector<uitest::ShownMessageBox> boxes = uitest::TakeMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_STREQ(boxes[0].caption, "Fehler");
    EXPECT_STREQ(boxes[0].text, "Kann den Druckauftrag nicht fertig stellen");

    // Scrolled on the screen; the page begins with row 0 all the same.
    dialog.GetControl().SetWindowPos(nullptr, 0, 0, kViewTempWidth, 10 * kRow, SWP_NOMOVE | SWP_NOZORDER);
    uitest::PumpMessages();
    d.PressKey(VK_END);
    uitest::PumpMessages();
    // Kept to show that printing leaves the scroll position on the screen as it was.
    const int first = dialog.GetControl().GetFirstRow();
    EXPECT_GT(first, 0);
    uitest::OnDialog(PRINTDLGORD, [](uitest::DialogDriver& p) { p.Click(IDOK); });
    dialog.GetControl().Print();
    EXPECT_TRUE(uitest::TakeMessageBoxes().empty());
    EXPECT_EQ(dialog.GetControl().GetFirstRow(), first);
    // Printing uses rows of 50 dots; the screen's row height of 14 must be back afterwards.
    EXPECT_EQ(dialog.GetControl().GetLineHeight(), kRow);
    d.Click(IDOK);
  });
  // The PDF takes its file name from the document title, which is the text of the sheet's first
  // row.
  const std::string file = home.path() + "/Documents/Name der Vorlage=Nacht.pdf";
  ASSERT_TRUE(std::filesystem::exists(file));
  const PrintedPdf pdf = ReadPdf(file);
  EXPECT_EQ(pdf.pages, 1);
  EXPECT_EQ(pdf.title, "Name der Vorlage=Nacht");
  // Rows of 50 printer dots at 600 dots per inch: 6 points apart.
  const double name = TopOf(pdf.words, "Vorlage=Nacht"), montage = TopOf(pdf.words, "Aufnahmemontage:");
  // TopOf gives -1 for a missing word; stopping here prints the listing instead of comparing
  // meaningless distances.
  ASSERT_GE(name, 0) << pdf.words;
  ASSERT_GE(montage, 0);
  EXPECT_NEAR(montage - name, 6.0, 0.5);
}

}  // namespace
