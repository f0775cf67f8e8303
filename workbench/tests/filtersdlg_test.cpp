// The filter set editor through the UI test driver: the item dialog's checks, the cut-offs and rows the
// editor stores and shows, making and removing filters, the button states event by event, and what OK and
// Cancel do to the caller's set and its file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dialogtest.h"
#include "frameworktest.h"
#include "wavestore/model/filter.h"
#include "workbench/display/filtersdlg.h"
#include "workbench/display/filtersettingsdlg.h"
#include "workbench/display/frqresponsedlg.h"
#include "workbench/display/newfilterdlg.h"

namespace {

// The umlauts in these texts are single bytes of the Windows code page, written as hex escapes so
// that the comparison does not hang on how the source file is encoded.
const char* const kAdding = "Filter wird hinzugef\xfcgt...";
const char* const kEditing = "Filter wird bearbeitet...";
const char* const kIncomplete = "Die Filtereigenschaften k\xf6nnen nicht angenommen werden.";
// Only the head of a message. The validation cases append the advice and, where one was found, the
// minimal order to it.
const char* const kCannot = "Der Filter kann mit den aktuellen Parametern\nnicht berechnet werden! \n";
const char* const kMinimal = "Die minimale Ordnung bei der\nGew\xe4hlten Sperrfrequenz ist ";

// The driver gives out a bare handle, while focus, enabling and list box calls need an MFC object.
// The pointer may be a temporary one of MFC's handle map, so use it while the dialog is open and
// do not store it.
CWnd* FiltersDlgItem(uitest::DialogDriver& d, int id) { return CWnd::FromHandle(d.Handle())->GetDlgItem(id); }

// Chooses the entry with this text in a drop-down list, as the user does.
void Choose(uitest::DialogDriver& d, int id, const char* text) {
  // Compares whole texts and selects the first match by its index. If nothing matches, the failure
  // is recorded but the script runs on with the old selection, so later expectations may fail as a
  // consequence.
  const std::vector<CString> items = d.Items(id);
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i] == text) return d.Select(id, static_cast<int>(i));
  ADD_FAILURE() << "no entry " << text;
}

// Reads in binary mode so that line ends are compared as they stand in the file. A file that
// cannot be opened yields an empty string, the same as an empty file.
std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Fixture of the editor tests. Each test opens a dialog through Run with a script that acts inside
// the modal loop, gathers what it sees in local variables and compares most of it after the dialog
// has closed. The tests fill m_set themselves, because one needs a set with a single untyped
// filter.
class FilterEditor : public wbtest::DialogTest {
 protected:
  // Low pass "TP 70" (IIR 256 Hz order 2 at 70 and FIR 200 Hz order 11 at 35), high pass "HP 0,3" (one IIR
  // item of order 2 at 256 Hz with cut-off 0.333, trace type 5 and label "Fp1") and band pass "BP" without items.
  static void Fill(CFilterSet& set) {
    CFilter* low = set.AddNew();
    low->SetName("TP 70");
    low->SetFilterType(1);
    // Arguments in order: trace frequency, trace type, trace label, filter class (1 is IIR, 2 is
    // FIR), order, first and second cut-off. A low pass keeps its cut-off in the second one and 0
    // in the first.
    low->Add(256, 0, "", 1, 2, 0, 70);
    low->Add(200, 0, "", 2, 11, 0, 35);
    CFilter* high = set.AddNew();
    high->SetName("HP 0,3");
    high->SetFilterType(2);
    // A high pass is the mirror image: its cut-off is the first value, and the second is half the
    // trace frequency, here 256 / 2 = 128.
    high->Add(256, 5, "Fp1", 1, 2, 0.333f, 128);
    CFilter* band = set.AddNew();
    band->SetName("BP");
    band->SetFilterType(3);
  }

  // The item dialog: frequency, class, order and cut-off as the user gives them, then OK; a refusal's
  // message box is answered and the dialog, still open, cancelled.
  struct ItemInput {
    // A null pointer in one of these fields leaves the control as the dialog opened it.
    const char* frequency;
    const char* filterClass;
    const char* order;
    const char* cutOff;
  };
  // Builds the script but does not run it. The input is captured by value because the script may
  // run long after the caller's temporary is gone; the texts themselves are pointers and have to
  // outlive the dialog, as literals do.
  static uitest::DialogScript EnterItem(ItemInput in, bool refused = false) {
    return [in, refused](uitest::DialogDriver& d) {
      if (in.frequency) Choose(d, IDC_FLTSET_FREQUENCY, in.frequency);
      // The class has to come before the order: changing it refills the order list and drops the
      // selection, so an order chosen earlier would be lost.
      if (in.filterClass) Choose(d, IDC_FLTSET_CLASS, in.filterClass);
      if (in.order) Choose(d, IDC_FLTSET_ORDER, in.order);
      if (in.cutOff) d.SetText(IDC_FLTSET_CUTOFF, in.cutOff);
      // The answer is arranged before the click, since the message box is modal and opens while
      // the click is still being handled.
      if (refused) uitest::AnswerMessageBox(IDOK);
      d.Click(IDOK);
      // Still open after OK: ended here, so that the result tells.
      if (CWnd::FromHandle(d.Handle())->ContinueModal()) d.End(IDCANCEL);
    };
  }

  void TearDown() override {
    // The expected list is empty unless a test fills it, so an unforeseen failed precondition
    // fails the test that caused it. The comparison comes before the base class takes its part of
    // the fixture down.
    EXPECT_EQ(m_reports.Sources(), m_expectedReports);
    wbtest::DialogTest::TearDown();
  }

  workbenchtest::ReportedAssertions m_reports;
  std::vector<std::string> m_expectedReports;  // the failed preconditions a test expects
  CFilterSet m_set;
};

// One run of the item dialog. The cut-off range follows from base by integer division: 256 gives 0
// to 128, and 25 gives 0 to 12, not 12.5.
struct Validation {
  const char* what;
  unsigned base;
  const char* type;  // the filter's type name
  // Nonzero opens the dialog for adding, 0 for editing, which also decides the caption expected on
  // the message box.
  int add;
  const char* filterClass;
  const char* order;
  const char* cutOff;
  std::string message;  // empty: accepted
};

TEST_F(FilterEditor, TheItemDialogChecksWhatItIsGiven) {
  // A std::string rather than the plain pointer, so that the rows below can join further literals
  // to it with +.
  const std::string fir = kCannot;
  // The rows pin the edges. For FIR, 0 and 128 are inside the range and fail later, in the search
  // for an order, while for IIR both ends are already outside. Order 9 at 100 is refused with a
  // minimum of 11, and the next row shows that 11 itself is accepted. The band pass row is
  // accepted with order 1 at 127, although its upper cut-off, one higher, already reaches half the
  // frequency.
  const Validation cases[] = {
      {"FIR low pass 70, order 3", 256, "Tiefpass", 1, "FIR", "3", "70",
       fir + "Erh\xf6hen sie die Ordnung oder die Sperrfrequenz.\n" + kMinimal + "5."},
      {"FIR 100, order 9", 256, "Tiefpass", 1, "FIR", "9", "100",
       fir + "Erh\xf6hen sie die Ordnung oder\nsenken sie die Sperrfrequenz.\n" + kMinimal + "11."},
      {"FIR 100, order 11", 256, "Tiefpass", 1, "FIR", "11", "100", ""},
      {"FIR high pass 0.5, order 63", 256, "Hochpass", 1, "FIR", "63", "0.5",
       fir + "Es konnte keine g\xfcltige Ordnung gefunden werden.\nErh\xf6hen sie die Sperrfrequenz."},
      {"FIR at half the frequency", 256, "Tiefpass", 1, "FIR", "3", "128",
       fir + "Es konnte keine g\xfcltige Ordnung gefunden werden.\nSenken sie die Sperrfrequenz."},
      {"FIR cut-off 0", 256, "Hochpass", 1, "FIR", "3", "0",
       fir + "Es konnte keine g\xfcltige Ordnung gefunden werden.\nErh\xf6hen sie die Sperrfrequenz."},
      {"FIR minimal order found even", 256, "Hochpass", 0, "FIR", "5", "45",
       fir + "Erh\xf6hen sie die Ordnung oder die Sperrfrequenz.\n" + kMinimal + "7."},
      {"FIR above half the frequency", 256, "Tiefpass", 1, "FIR", "63", "128.5",
       "Die Sperrfrequenz muss zwischen 0.0 und 128. liegen"},
      {"FIR below 0", 256, "Tiefpass", 0, "FIR", "63", "-1", "Die Sperrfrequenz muss zwischen 0.0 und 128. liegen"},
      {"IIR at the integer half", 25, "Tiefpass", 1, "IIR", "2", "12",
       "Die Sperrfrequenz1 muss zwischen 0.0 und 12. liegen"},
      {"IIR 0", 256, "Hochpass", 0, "IIR", "2", "0", "Die Sperrfrequenz1 muss zwischen 0.0 und 128. liegen"},
      {"IIR within", 25, "Tiefpass", 1, "IIR", "2", "11.9", ""},
      // A text the number reader takes for "not a number" lies within no range.
      {"IIR not a number", 256, "Hochpass", 1, "IIR", "2", "nan",
       "Die Sperrfrequenz1 muss zwischen 0.0 und 128. liegen"},
      {"FIR not a number", 256, "Tiefpass", 1, "FIR", "3", "nan",
       "Die Sperrfrequenz muss zwischen 0.0 und 128. liegen"},
      {"FIR band pass", 256, "Bandpass", 1, "FIR", "1", "127", ""},
  };
  for (const Validation& c : cases) {
    SCOPED_TRACE(c.what);
    CFilterSettingsDlg dlg(c.base, c.type, "F", nullptr);
    (c.add ? dlg.m_bAdd : dlg.m_bEdit) = 1;
    // Editing preselects the entry that matches m_strFrequency. With none matched, OK would stop
    // at the message about incomplete properties and the cut-off check would not be reached.
    if (!c.add) dlg.m_strFrequency.Format("%u", c.base);
    // The frequency is left as opened, and a case counts as refused exactly when it names a
    // message, so that the box gets its answer.
    const INT_PTR result = Run(dlg, CFilterSettingsDlg::IDD, EnterItem({nullptr, c.filterClass, c.order, c.cutOff}, !c.message.empty()));
    // Taking the boxes also empties the record, so each case counts its own boxes only.
    const std::vector<uitest::ShownMessageBox> boxes = uitest::TakeMessageBoxes();
    if (c.message.empty()) {
      EXPECT_EQ(result, IDOK);
      EXPECT_TRUE(boxes.empty());
      EXPECT_EQ(dlg.m_strOrder, c.order);
      // The dialog hands back the cut-off as the text that was typed. The editor's list later
      // shows that text for new items.
      EXPECT_EQ(dlg.m_strCutOffText, c.cutOff);
      continue;
    }
    EXPECT_EQ(result, IDCANCEL) << "the dialog closed";
    // An ASSERT, as the lines below read boxes[0]. It ends the whole test, so the remaining cases
    // are not run after such a failure.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(std::string(boxes[0].text), c.message);
    EXPECT_EQ(boxes[0].caption, c.add ? kAdding : kEditing);
    // The mask keeps the button set and drops the icon and the other flags, which are not checked.
    EXPECT_EQ(boxes[0].type & MB_TYPEMASK, static_cast<UINT>(MB_OK));
  }
}

TEST_F(FilterEditor, TheItemDialogRefusesAnIncompleteItem) {
  // A change of class leaves no order chosen.
  CFilterSettingsDlg changed(256, "Tiefpass", "F", nullptr);
  changed.m_bAdd = 1;
  std::vector<CString> firOrders;
  int orderAfterChange = 0;
  Run(changed, CFilterSettingsDlg::IDD, [&](uitest::DialogDriver& d) {
    EXPECT_EQ(d.Items(IDC_FLTSET_CLASS), (std::vector<CString>{"IIR", "FIR"}));
    // A dialog opened for adding already has a class, an order and the base frequency chosen, so
    // it is the change of class below that makes the item incomplete.
    EXPECT_EQ(d.Selection(IDC_FLTSET_ORDER), 1);
    EXPECT_EQ(d.Items(IDC_FLTSET_FREQUENCY).size(), 29u);
    EXPECT_EQ(d.Items(IDC_FLTSET_FREQUENCY)[static_cast<size_t>(d.Selection(IDC_FLTSET_FREQUENCY))], "256");
    EXPECT_EQ(d.Text(IDC_FLTSET_CUTOFF), "0");
    d.Select(IDC_FLTSET_CLASS, 1);
    firOrders = d.Items(IDC_FLTSET_ORDER);
    orderAfterChange = d.Selection(IDC_FLTSET_ORDER);
    // A usable cut-off is entered so that the missing order is the one thing left to refuse.
    d.SetText(IDC_FLTSET_CUTOFF, "30");
    uitest::AnswerMessageBox(IDOK);
    d.Click(IDOK);
    // The refused OK leaves the dialog open, so the script has to end it or Run would not return.
    d.End(IDCANCEL);
  });
  // 32 entries ending in 63 fit the odd numbers from 1 on: (63 + 1) / 2 = 32.
  EXPECT_EQ(firOrders.size(), 32u);
  EXPECT_EQ(firOrders.back(), "63");
  EXPECT_EQ(orderAfterChange, -1);
  std::vector<uitest::ShownMessageBox> boxes = uitest::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, kIncomplete);
  EXPECT_EQ(boxes[0].caption, kAdding);

  // An item of a frequency that is not a base frequency opens with none chosen.
  CFilterSettingsDlg odd(256, "Tiefpass", "F", nullptr);
  // In edit mode the dialog takes its starting values from these members. They have to be set
  // before Run, because the controls are filled when the dialog opens.
  odd.m_bEdit = 1;
  odd.m_strFrequency = "300";
  odd.m_strClass = "FIR";
  odd.m_strOrder = "11";
  odd.m_fCutOff = 35;
  int frequency = 0, order = 0;
  CString orderText, cutOff;
  Run(odd, CFilterSettingsDlg::IDD, [&](uitest::DialogDriver& d) {
    frequency = d.Selection(IDC_FLTSET_FREQUENCY);
    order = d.Selection(IDC_FLTSET_ORDER);
    // A selection of -1 means that nothing is chosen and must not be used as an index; orderText
    // then stays empty and the comparison below fails.
    if (order >= 0) orderText = d.Items(IDC_FLTSET_ORDER)[static_cast<size_t>(order)];
    cutOff = d.Text(IDC_FLTSET_CUTOFF);
    uitest::AnswerMessageBox(IDOK);
    d.Click(IDOK);
    d.End(IDCANCEL);
  });
  EXPECT_EQ(frequency, -1);
  EXPECT_EQ(orderText, "11");
  EXPECT_EQ(cutOff, "35");
  boxes = uitest::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, kIncomplete);
  EXPECT_EQ(boxes[0].caption, kEditing);

  // A cut-off that is no number passes the checks of a band pass and is refused by the data exchange.
  CFilterSettingsDlg text(256, "Bandpass", "F", nullptr);
  text.m_bAdd = 1;
  // A cut-off in words instead of digits. Here the number of boxes is checked but not the wording,
  // as the text comes from the framework and not from the dialog's own checks.
  EXPECT_EQ(Run(text, CFilterSettingsDlg::IDD, EnterItem({nullptr, "FIR", "3", "zehn"}, true)), IDCANCEL);
  EXPECT_EQ(uitest::TakeMessageBoxes().size(), 1u);
}

TEST_F(FilterEditor, ItemsAreStoredAndShownAsTheEditorWritesThem) {
  Fill(m_set);
  // The base frequency is 200 here and not 256, so that an item added without choosing a frequency
  // shows where its preselection comes from.
  CFiltersDlg dlg(&m_set, 200, nullptr, 1);
  std::vector<CString> lowRows, highRows, highAfterEdit, bandRows;
  std::vector<uitest::ShownMessageBox> refusals;
  Run(dlg, CFiltersDlg::IDD, [&](uitest::DialogDriver& d) {
    // "TP 70": a new item typed as "35" at 128 Hz, then a second one of 200 Hz, which is refused.
    uitest::OnDialog(CFilterSettingsDlg::IDD, EnterItem({"128", "IIR", "4", "35"}));
    d.Click(IDC_FILTERS_ADD);
    // "TP 70" already has a 200 Hz item. Class, order and cut-off all differ from it (FIR, 11,
    // 35), yet the new one counts as similar, so differing in these values is not enough.
    uitest::OnDialog(CFilterSettingsDlg::IDD, EnterItem({"200", "IIR", "4", "20"}));
    // This answers the editor's own refusal, which appears after the item dialog has closed with
    // OK. That is why EnterItem is not told of a refusal.
    uitest::AnswerMessageBox(IDOK);
    d.Click(IDC_FILTERS_ADD);
    lowRows = d.Items(IDC_FILTERS_SETTINGS);
    refusals = uitest::TakeMessageBoxes();
    // "HP 0,3": a new item at 200 Hz (the base frequency) with cut-off 0.3; then the old item edited onto
    // its frequency, which is refused, and edited at 512 Hz.
    d.Select(IDC_FILTERS_NAME, 1);
    uitest::OnDialog(CFilterSettingsDlg::IDD, EnterItem({nullptr, "IIR", "2", "0.3"}));
    d.Click(IDC_FILTERS_ADD);
    highRows = d.Items(IDC_FILTERS_SETTINGS);
    d.Select(IDC_FILTERS_SETTINGS, 0);
    uitest::OnDialog(CFilterSettingsDlg::IDD, EnterItem({"200", nullptr, nullptr, nullptr}));
    uitest::AnswerMessageBox(IDOK);
    d.Click(IDC_FILTERS_EDIT);
    const std::vector<uitest::ShownMessageBox> replace = uitest::TakeMessageBoxes();
    EXPECT_EQ(replace.size(), 1u);
    refusals.insert(refusals.end(), replace.begin(), replace.end());
    // The row is selected again because Edit works on the selected row and the refused attempt may
    // have changed the selection.
    d.Select(IDC_FILTERS_SETTINGS, 0);
    // Class and order are null and so stay IIR and 2 from the item being edited.
    uitest::OnDialog(CFilterSettingsDlg::IDD, EnterItem({"512", nullptr, nullptr, "1.25"}));
    d.Click(IDC_FILTERS_EDIT);
    highAfterEdit = d.Items(IDC_FILTERS_SETTINGS);
    // "BP": a band from 10.
    d.Select(IDC_FILTERS_NAME, 2);
    uitest::OnDialog(CFilterSettingsDlg::IDD, EnterItem({"256", "FIR", "3", "10"}));
    d.Click(IDC_FILTERS_ADD);
    bandRows = d.Items(IDC_FILTERS_SETTINGS);
    d.Click(IDOK);
  });
  // Stored numbers are shown with at most two decimals and keep their point, so 70 becomes "70."
  // and 0.333 becomes "0.33". Items entered in this session show the typed text instead, hence
  // "35" without a point.
  EXPECT_EQ(lowRows, (std::vector<CString>{"256\tIIR\t2\t70.\t", "200\tFIR\t11\t35.\t", "128\tIIR\t4\t35\t"}));
  ASSERT_EQ(refusals.size(), 2u);
  EXPECT_EQ(refusals[0].text, "Konnte nicht hinzuf\xfcgen ! \nEine \xe4hnlicher Filter existiert bereits.");
  EXPECT_EQ(refusals[0].caption, kAdding);
  EXPECT_EQ(refusals[1].text, "Konnte nicht ersetzen ! \nEine \xe4hnlicher Filter existiert bereits.");
  EXPECT_EQ(refusals[1].caption, kEditing);
  EXPECT_EQ(highRows, (std::vector<CString>{"256\tIIR\t2\t0.33\t", "200\tIIR\t2\t0.3\t"}));
  EXPECT_EQ(highAfterEdit, (std::vector<CString>{"512\tIIR\t2\t1.25\t", "200\tIIR\t2\t0.3\t"}));
  EXPECT_EQ(bandRows, (std::vector<CString>{"256\tFIR\t3\t10\t"}));

  const CFilter& low = m_set[0];
  // Asserted because index 2 is read next. The refused 200 Hz item must not have been added, so
  // the count is 3 and not 4.
  ASSERT_EQ(low.GetNumItems(), 3u);
  EXPECT_EQ(low.GetTraceFreq(2), 128u);
  EXPECT_EQ(low.GetFilterClass(2), 1u);
  EXPECT_EQ(low.GetFilterOrder(2), 4u);
  // A low pass gets the typed value as its second cut-off and 0 as its first.
  EXPECT_EQ(low.GetFilterCut1(2), 0.0f);
  EXPECT_EQ(low.GetFilterCut2(2), 35.0f);
  const CFilter& high = m_set[1];
  ASSERT_EQ(high.GetNumItems(), 2u);
  EXPECT_EQ(high.GetTraceFreq(0), 512u);
  EXPECT_EQ(high.GetFilterCut1(0), 1.25f);
  // For a high pass the second cut-off follows the item's new frequency: 512 / 2 = 256. Had the
  // old value stayed, this would still be 128.
  EXPECT_EQ(high.GetFilterCut2(0), 256.0f);
  EXPECT_EQ(high.GetFilterCut1(1), 0.3f);
  EXPECT_EQ(high.GetFilterCut2(1), 100.0f);
  for (UINT i = 0; i < 2; ++i) {
    // The first item began with trace type 5 and label "Fp1". Editing writes it anew with type 0
    // and an empty label, the same as an added item.
    EXPECT_EQ(high.GetTraceType(i), 0u);
    EXPECT_EQ(high.GetTraceLabel(i), "");
  }
  const CFilter& band = m_set[2];
  ASSERT_EQ(band.GetNumItems(), 1u);
  EXPECT_EQ(band.GetFilterClass(0), 2u);
  EXPECT_EQ(band.GetFilterCut1(0), 10.0f);
  // A band pass takes a single typed value, and the upper cut-off is set one above it: 10 gives
  // the band 10 to 11.
  EXPECT_EQ(band.GetFilterCut2(0), 11.0f);
}

TEST_F(FilterEditor, AFilterOfNoKnownTypeShowsAndEditsItsFirstCutOff) {
  // SetFilterType is left out on purpose, and the two cut-offs differ (5 and 6) so that the value
  // shown tells which of them was used.
  CFilter* free = m_set.AddNew();
  free->SetName("Frei");
  free->Add(256, 0, "", 1, 2, 5, 6);
  CFiltersDlg dlg(&m_set, 256, nullptr, 1);
  std::vector<CString> rows;
  CString type, cutOff;
  Run(dlg, CFiltersDlg::IDD, [&](uitest::DialogDriver& d) {
    rows = d.Items(IDC_FILTERS_SETTINGS);
    type = d.Text(IDC_FILTERS_TYPE);
    d.Select(IDC_FILTERS_SETTINGS, 0);
    uitest::OnDialog(CFilterSettingsDlg::IDD, [&](uitest::DialogDriver& i) {
      cutOff = i.Text(IDC_FLTSET_CUTOFF);
      i.End(IDCANCEL);
    });
    d.Click(IDC_FILTERS_EDIT);
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(rows, (std::vector<CString>{"256\tIIR\t2\t5.\t"}));
  EXPECT_EQ(type, "Nicht definiert");
  EXPECT_EQ(cutOff, "5");
  // The unknown type trips a precondition in this source. TearDown compares the list as a whole,
  // so a missing report fails the test just as an additional one does.
  m_expectedReports = {"DLGFLTR"};
}

TEST_F(FilterEditor, NewRemoveDeleteAndTheFrequencyResponse) {
  Fill(m_set);
  CFiltersDlg dlg(&m_set, 256, nullptr, 1);
  std::vector<CString> shownNames, namesAfterNew, namesAfterRemove;
  CString typeAfterNew, typeAfterRemove;
  bool addAfterNew = false;
  std::vector<uitest::ShownMessageBox> boxes;
  CString responseCut1, responseType;
  std::vector<CString> rowsAfterKeep, rowsAfterDelete;
  Run(dlg, CFiltersDlg::IDD, [&](uitest::DialogDriver& d) {
    // An existing name in other letters is refused and asked again with the name shown; a name that only
    // begins like one is taken, with the type list untouched.
    uitest::OnDialog(CNewFilterDlg::IDD, [](uitest::DialogDriver& n) {
      EXPECT_EQ(n.Caption(), "Neuer Filter");
      EXPECT_EQ(n.Items(IDC_NEWFILTER_TYPE), (std::vector<CString>{"Hochpass", "Tiefpass"}));
      n.SetText(IDC_NEWFILTER_NAME, "tp 70");
      uitest::AnswerMessageBox(IDOK);
      n.Click(IDOK);
    });
    // Both scripts are registered before the one click on New: after the clash of names the editor
    // opens the dialog a second time within the same click, and the scripts are used up in order.
    uitest::OnDialog(CNewFilterDlg::IDD, [&](uitest::DialogDriver& n) {
      shownNames.push_back(n.Text(IDC_NEWFILTER_NAME));
      n.Select(IDC_NEWFILTER_TYPE, 1);
      // The name takes 16 characters at most.
      EXPECT_EQ(::SendMessage(FiltersDlgItem(n, IDC_NEWFILTER_NAME)->m_hWnd, EM_GETLIMITTEXT, 0, 0), 16);
      // 22 characters. The limit of an edit control holds for typing and not for text set by
      // program, so this text gets in and OK has to refuse it.
      n.SetText(IDC_NEWFILTER_NAME, "TP 70 sehr langer Name");
      uitest::AnswerMessageBox(IDOK);
      n.Click(IDOK);
      EXPECT_TRUE(CWnd::FromHandle(n.Handle())->ContinueModal());
      // Exactly 16 characters, the longest name that is accepted.
      n.SetText(IDC_NEWFILTER_NAME, "TP 70 sehr lange");
      n.Click(IDOK);
    });
    d.Click(IDC_FILTERS_NEW);
    boxes = uitest::TakeMessageBoxes();
    uitest::OnDialog(CNewFilterDlg::IDD, [](uitest::DialogDriver& n) {
      n.SetText(IDC_NEWFILTER_NAME, "TP");
      n.Click(IDOK);
    });
    d.Click(IDC_FILTERS_NEW);
    namesAfterNew = d.Items(IDC_FILTERS_NAME);
    typeAfterNew = d.Text(IDC_FILTERS_TYPE);
    // The new filter has no items yet, but Add must be available at once, or it could not be given
    // one.
    addAfterNew = d.IsEnabled(IDC_FILTERS_ADD);
    // "BP" is removed after the question.
    d.Select(IDC_FILTERS_NAME, 2);
    uitest::AnswerMessageBox(IDYES);
    d.Click(IDC_FILTERS_REMOVE);
    const std::vector<uitest::ShownMessageBox> removal = uitest::TakeMessageBoxes();
    EXPECT_EQ(removal.size(), 1u);
    boxes.insert(boxes.end(), removal.begin(), removal.end());
    namesAfterRemove = d.Items(IDC_FILTERS_NAME);
    typeAfterRemove = d.Text(IDC_FILTERS_TYPE);
    // The first item of "TP 70": its response, then Delete cancelled and confirmed.
    d.Select(IDC_FILTERS_SETTINGS, 0);
    uitest::OnDialog(CFrqResponseDlg::IDD, [&](uitest::DialogDriver& r) {
      responseType = r.Text(IDC_FRQRSP_TYPE);
      responseCut1 = r.Text(IDC_FRQRSP_CUTOFF1);
      r.Click(IDOK);
    });
    d.Click(IDC_FILTERS_FREQRESPONSE);
    uitest::AnswerMessageBox(IDCANCEL);
    d.Click(IDC_FILTERS_DELETE);
    rowsAfterKeep = d.Items(IDC_FILTERS_SETTINGS);
    uitest::AnswerMessageBox(IDOK);
    d.Click(IDC_FILTERS_DELETE);
    rowsAfterDelete = d.Items(IDC_FILTERS_SETTINGS);
    const std::vector<uitest::ShownMessageBox> deletion = uitest::TakeMessageBoxes();
    EXPECT_EQ(deletion.size(), 2u);
    boxes.insert(boxes.end(), deletion.begin(), deletion.end());
    d.Click(IDOK);
  });
  // In order: the name clash, the name that is too long, the removal and the two deletions. After
  // the second is erased below, the removal is boxes[1] and the deletions are boxes[2] and
  // boxes[3].
  ASSERT_EQ(boxes.size(), 5u);
  EXPECT_EQ(boxes[0].text, "Ein Filter mit dem selben Namen existiert bereits.\nBitte w\xe4hlen sie einen anderen.");
  boxes.erase(boxes.begin() + 1);  // the framework's refusal of the long name
  EXPECT_EQ(shownNames, (std::vector<CString>{"tp 70"}));
  // A name that begins like another is a filter of its own.
  EXPECT_EQ(namesAfterNew, (std::vector<CString>{"TP 70", "HP 0,3", "BP", "TP 70 sehr lange", "TP"}));
  EXPECT_EQ(typeAfterNew, "Hochpass");
  EXPECT_TRUE(addAfterNew);
  EXPECT_EQ(boxes[1].text, "Filter BP l\xf6schen?");
  EXPECT_EQ(boxes[1].type & MB_TYPEMASK, static_cast<UINT>(MB_YESNO));
  EXPECT_EQ(namesAfterRemove, (std::vector<CString>{"TP 70", "HP 0,3", "TP 70 sehr lange", "TP"}));
  EXPECT_EQ(typeAfterRemove, "Tiefpass");
  EXPECT_EQ(responseType, "Tiefpass");
  // The dialog shows the low pass's cut-off in its first field, although the item stores it as the
  // second value.
  EXPECT_EQ(responseCut1, "70.000000");
  for (size_t i : {2u, 3u}) {
    // The literal is split because a hex escape runs on over every hex digit that follows. In one
    // piece, the c would be taken into the escape.
    EXPECT_EQ(boxes[i].text, "M\xf6" "chten sie wirklich l\xf6schen?");
    EXPECT_EQ(boxes[i].caption, "Filter wird gel\xf6scht...");
    EXPECT_EQ(boxes[i].type & MB_TYPEMASK, static_cast<UINT>(MB_OKCANCEL));
  }
  EXPECT_EQ(rowsAfterKeep.size(), 2u);
  EXPECT_EQ(rowsAfterDelete, (std::vector<CString>{"200\tFIR\t11\t35.\t"}));

  // Three filters from Fill, two new ones and one removed.
  ASSERT_EQ(m_set.GetNumFilters(), 4u);
  EXPECT_EQ(m_set[0].GetNumItems(), 1u);
  EXPECT_EQ(m_set[2].GetName(), "TP 70 sehr lange");
  // The stored type is not the index in the list: "Tiefpass" is entry 1 and stored as 1, while
  // "Hochpass", entry 0, is stored as 2.
  EXPECT_EQ(m_set[2].GetFilterType(), 1u);
  EXPECT_EQ(m_set[3].GetName(), "TP");
  EXPECT_EQ(m_set[3].GetFilterType(), 2u);
}

// The states of New, Remove, OK, Help, Add and of Edit, Delete, Freq. response.
struct Buttons {
  bool frame;  // New, Remove, OK and Help alike
  bool add;
  bool item;   // Edit, Delete and Freq. response alike
  bool operator==(const Buttons&) const = default;
};

// One button stands for each group, and the others of the group are compared with it here. A group
// that falls apart therefore fails in this function and not in the caller's comparison.
Buttons StatesOf(uitest::DialogDriver& d) {
  Buttons b{d.IsEnabled(IDOK), d.IsEnabled(IDC_FILTERS_ADD), d.IsEnabled(IDC_FILTERS_EDIT)};
  for (int id : {IDC_FILTERS_NEW, IDC_FILTERS_REMOVE, IDC_FILTERS_HELP})
    EXPECT_EQ(d.IsEnabled(id), b.frame) << id;
  for (int id : {IDC_FILTERS_DELETE, IDC_FILTERS_FREQRESPONSE}) EXPECT_EQ(d.IsEnabled(id), b.item) << id;
  return b;
}

void FocusList(uitest::DialogDriver& d) {
  // The focus goes to OK first, because setting it on a control that already has it sends no
  // notification and the editor's handler would not run.
  FiltersDlgItem(d, IDOK)->SetFocus();
  FiltersDlgItem(d, IDC_FILTERS_SETTINGS)->SetFocus();
}

// Lets a failed EXPECT_EQ print the three states by name instead of as raw bytes. It has to be in
// the namespace of Buttons for googletest to find it.
std::ostream& operator<<(std::ostream& out, const Buttons& b) {
  return out << "{frame " << b.frame << ", add " << b.add << ", item " << b.item << "}";
}

TEST_F(FilterEditor, ButtonsFollowTheEvents) {
  Fill(m_set);
  CFiltersDlg dlg(&m_set, 256, nullptr, 1);
  Run(dlg, CFiltersDlg::IDD, [&](uitest::DialogDriver& d) {
    EXPECT_EQ(StatesOf(d), (Buttons{true, true, false})) << "opened";
    EXPECT_EQ(d.Items(IDC_FILTERS_NAME), (std::vector<CString>{"TP 70", "HP 0,3", "BP"}));
    EXPECT_EQ(d.Text(IDC_FILTERS_TYPE), "Tiefpass");
    CListBox* list = static_cast<CListBox*>(FiltersDlgItem(d, IDC_FILTERS_SETTINGS));
    d.Select(IDC_FILTERS_SETTINGS, 1);
    EXPECT_EQ(StatesOf(d), (Buttons{true, true, true})) << "row selected";
    // Clearing the selection by program sends no selection change to the dialog, so the buttons
    // are still enabled until the focus event makes the editor look again.
    list->SetCurSel(-1);
    FocusList(d);
    EXPECT_EQ(StatesOf(d), (Buttons{true, true, false})) << "list focused without a selection";
    d.Select(IDC_FILTERS_SETTINGS, 1);
    FiltersDlgItem(d, IDOK)->SetFocus();
    // The buttons are disabled by hand so that the focus event has something to put right.
    // Otherwise they would still be enabled from the selection above and the check would prove
    // nothing.
    for (int id : {IDC_FILTERS_EDIT, IDC_FILTERS_DELETE, IDC_FILTERS_FREQRESPONSE})
      FiltersDlgItem(d, id)->EnableWindow(FALSE);
    list->SetFocus();
    EXPECT_EQ(StatesOf(d), (Buttons{true, true, true})) << "list focused with a selection";
    d.Select(IDC_FILTERS_NAME, 0);
    EXPECT_EQ(StatesOf(d), (Buttons{true, true, false})) << "filter chosen";
    d.Select(IDC_FILTERS_SETTINGS, 0);
    uitest::OnDialog(CFilterSettingsDlg::IDD, EnterItem({"512", nullptr, nullptr, nullptr}));
    d.Click(IDC_FILTERS_EDIT);
    EXPECT_EQ(StatesOf(d), (Buttons{true, true, false})) << "item edited";
    // The button just clicked is disabled afterwards, so the focus must not stay on it and goes to
    // OK.
    EXPECT_EQ(::GetFocus(), FiltersDlgItem(d, IDOK)->m_hWnd);
    d.Select(IDC_FILTERS_SETTINGS, 0);
    uitest::AnswerMessageBox(IDOK);
    d.Click(IDC_FILTERS_DELETE);
    EXPECT_EQ(StatesOf(d), (Buttons{true, true, false})) << "item deleted";
    EXPECT_EQ(::GetFocus(), FiltersDlgItem(d, IDOK)->m_hWnd);
    // A row is selected first so that the item buttons are on, and New has something to switch
    // off.
    d.Select(IDC_FILTERS_SETTINGS, 0);
    uitest::OnDialog(CNewFilterDlg::IDD, [](uitest::DialogDriver& n) {
      n.SetText(IDC_NEWFILTER_NAME, "Neu");
      n.Click(IDOK);
    });
    d.Click(IDC_FILTERS_NEW);
    EXPECT_EQ(StatesOf(d), (Buttons{true, true, false})) << "New succeeded";
    // Fill's three filters and "Neu" make four, so left runs from 3 down to 0 and names how many
    // remain after each removal.
    for (int left = 3; left >= 0; --left) {
      // "BP" and "Neu" have no items, so there is no row to select when their turn comes.
      if (!d.Items(IDC_FILTERS_SETTINGS).empty()) d.Select(IDC_FILTERS_SETTINGS, 0);
      uitest::AnswerMessageBox(IDYES);
      d.Click(IDC_FILTERS_REMOVE);
      // Add needs a filter to add to and goes off with the last name. Remove stays enabled even
      // then, as it belongs to the frame group.
      EXPECT_EQ(StatesOf(d), (Buttons{true, left > 0, false})) << "Remove succeeded, names left: " << left;
    }
    EXPECT_TRUE(d.Items(IDC_FILTERS_NAME).empty());
    d.Click(IDCANCEL);
  });
  // One question for the deleted item and four for the removed filters.
  EXPECT_EQ(uitest::TakeMessageBoxes().size(), 5u);

  CFilterSet none;
  CFiltersDlg empty(&none, 256, nullptr, 1);
  Run(empty, CFiltersDlg::IDD, [&](uitest::DialogDriver& d) {
    EXPECT_EQ(StatesOf(d), (Buttons{true, false, false})) << "opened over an empty set";
    d.Click(IDCANCEL);
  });
}

TEST_F(FilterEditor, WithoutTheEditFlagNothingCanBeKept) {
  Fill(m_set);
  // Writes the set to its file first, so that there is something to compare with after the dialog.
  m_set.Update();
  const std::string file = m_templates + "default.flt";
  const std::string before = FileBytes(file);
  CFiltersDlg dlg(&m_set, 256, nullptr, 0);
  // Shows that the script of the item dialog ran. Without it, a double click that opened nothing
  // could not be told apart from an edit that was dropped.
  bool edited = false;
  std::vector<CString> rows;
  Run(dlg, CFiltersDlg::IDD, [&](uitest::DialogDriver& d) {
    EXPECT_EQ(StatesOf(d), (Buttons{false, false, false})) << "opened";
    d.Select(IDC_FILTERS_SETTINGS, 0);
    EXPECT_EQ(StatesOf(d), (Buttons{false, false, false})) << "row selected";
    // A double click still opens the item.
    CListBox* list = static_cast<CListBox*>(FiltersDlgItem(d, IDC_FILTERS_SETTINGS));
    CRect item;
    list->GetItemRect(0, &item);
    uitest::OnDialog(CFilterSettingsDlg::IDD, [&](uitest::DialogDriver& i) {
      edited = true;
      // EnterItem returns a script, which is called directly here with the driver of the dialog
      // already open.
      EnterItem({"512", nullptr, nullptr, "60"})(i);
    });
    // A list box works out the row from the mouse position, so the click is aimed at the middle of
    // the first row's rectangle.
    uitest::DoubleClick(list->m_hWnd, item.CenterPoint());
    rows = d.Items(IDC_FILTERS_SETTINGS);
    d.Click(IDOK);  // disabled: nothing happens
    d.Click(IDCANCEL);
  });
  EXPECT_TRUE(edited);
  // The edit shows in the editor's list, while the checks below find the caller's set and the file
  // as before: the editor works on its own data until OK.
  EXPECT_EQ(rows.front(), "512\tIIR\t2\t60\t");
  EXPECT_EQ(m_set[0].GetTraceFreq(0), 256u);
  EXPECT_EQ(FileBytes(file), before);
}

TEST_F(FilterEditor, OkWritesTheSetAndCancelLeavesIt) {
  Fill(m_set);
  m_set.Update();
  const std::string file = m_templates + "default.flt";
  const std::string before = FileBytes(file);
  // FileBytes returns an empty string for a missing file, and two empty strings would make the
  // comparison after Cancel pass without meaning.
  ASSERT_FALSE(before.empty());
  // The same steps serve both runs: a third item for "TP 70", then the removal of "HP 0,3". The
  // second run can rely on the same indices only because Cancel left m_set as it was.
  const auto change = [](uitest::DialogDriver& d) {
    uitest::OnDialog(CFilterSettingsDlg::IDD, EnterItem({"1024", "IIR", "2", "70"}));
    d.Click(IDC_FILTERS_ADD);
    d.Select(IDC_FILTERS_NAME, 1);
    uitest::AnswerMessageBox(IDYES);
    d.Click(IDC_FILTERS_REMOVE);
  };
  {
    CFiltersDlg dlg(&m_set, 256, nullptr, 1);
    EXPECT_EQ(Run(dlg, CFiltersDlg::IDD,
                  [&](uitest::DialogDriver& d) {
                    change(d);
                    d.Click(IDCANCEL);
                  }),
              IDCANCEL);
  }
  EXPECT_EQ(m_set.GetNumFilters(), 3u);
  EXPECT_EQ(m_set[0].GetNumItems(), 2u);
  EXPECT_EQ(FileBytes(file), before);
  {
    CFiltersDlg dlg(&m_set, 256, nullptr, 1);
    EXPECT_EQ(Run(dlg, CFiltersDlg::IDD,
                  [&](uitest::DialogDriver& d) {
                    change(d);
                    d.Click(IDOK);
                  }),
              IDOK);
  }
  ASSERT_EQ(m_set.GetNumFilters(), 2u);
  EXPECT_EQ(m_set[0].GetNumItems(), 3u);
  // A fresh set is read from the file, so these checks see what OK wrote and not what m_set holds
  // in memory.
  CFilterSet reread;
  ASSERT_TRUE(reread.Refresh());
  ASSERT_EQ(reread.GetNumFilters(), 2u);
  // "BP" has moved up from index 2 to 1 in place of the removed high pass.
  EXPECT_EQ(reread[1].GetName(), "BP");
  ASSERT_EQ(reread[0].GetNumItems(), 3u);
  EXPECT_EQ(reread[0].GetTraceFreq(2), 1024u);
  EXPECT_EQ(reread[0].GetFilterCut2(2), 70.0f);
  // One removal question from each of the two runs.
  EXPECT_EQ(uitest::TakeMessageBoxes().size(), 2u);
}

TEST_F(FilterEditor, HelpOpensTheTopics) {
  Fill(m_set);
  // Builds a new editor for each call, so that the run with the edit flag and the one without
  // share no dialog state.
  const auto run = [&](int edit) {
    CFiltersDlg dlg(&m_set, 256, nullptr, edit);
    Run(dlg, CFiltersDlg::IDD, [](uitest::DialogDriver& d) {
      d.Click(IDC_FILTERS_HELP);
      d.PressKey(VK_F1);
      d.Click(IDCANCEL);
    });
  };
  // Two entries, one from the Help button and one from F1.
  EXPECT_EQ(workbenchtest::HelpContextsOf("WORKBENCH_IDD_FILTERS", 4810, [&] { run(1); }),
            (std::vector<ULONG_PTR>{4810, 4810}));
  // Without the edit flag the Help button is disabled, and the empty list shows that F1 opens no
  // topic either.
  EXPECT_TRUE(workbenchtest::HelpContextsOf("WORKBENCH_IDD_FILTERS", 4810, [&] { run(0); }).empty());
  EXPECT_EQ(workbenchtest::HelpContextsOf("WORKBENCH_IDD_FILTERSETTINGS", 4811,
                                          [&] {
                                            CFilterSettingsDlg item(256, "Tiefpass", "F", nullptr);
                                            Run(item, CFilterSettingsDlg::IDD, [](uitest::DialogDriver& d) {
                                              d.Click(IDC_FLTSET_HELP);
                                              d.PressKey(VK_F1);
                                              d.Click(IDCANCEL);
                                            });
                                          }),
            (std::vector<ULONG_PTR>{4811, 4811}));
}

}  // namespace
