// The multiple sections marker: which groups it lists, the preview in the marked selections with its
// read-outs, the two mark boxes and what the document reads after OK, without and with video.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "columnstest.h"
#include "commons/commonsutil.h"
#include "commons/datetime.h"
#include "mpeggen/mpeggen.h"
#include "platform/ui/testdriver.h"
#include "tracescope/document/dlgseled.h"
#include "traceviewtest.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"
#include "workbench/framework/workbenchmodule.h"

namespace {

using traceviewtest::GroupSpec;
using traceviewtest::ItemSpec;

using Marks = std::vector<std::tuple<LONG, LONG, int>>;

// The dialog with its list and nodes in reach.
class ProbeDlg : public CSelectionEditorDlg {
 public:
  using CSelectionEditorDlg::CSelectionEditorDlg;
  CListBoxEx& List() { return m_listGroups; }
  // Sets a check box of the entry as the reader's click does, and the list reports its change.
  void Check(uitest::DialogDriver& d, int entry, int column, BOOL on) {
    m_listGroups.SetCheckBoxVal(entry, column, on);
    d.Select(kGroupList, entry);
  }
  int Entry(const CString& name) {
    for (int i = 0; i < m_listGroups.GetCount(); ++i)
      if (m_listGroups.GetCheckBoxText(i, 0) == "F" + name || m_listGroups.GetCheckBoxText(i, 0) == "T" + name) return i;
    return -1;
  }
};

constexpr const char kLongName[] =
    "Ein sehr langer Gruppenname, der in keiner Zeile der Liste Platz findet, auch nicht in einer breiten";

class SelectionEditorTest : public traceviewtest::TraceViewTest {
 protected:
  // Eight records of 64 samples. Groups: "Artefakt" (extent 1, two events), "Leer" (extent 1, no
  // events), "Punkt" (extent 0), the long-named group (extent 1), the sleep stages of extent 1, and the
  // hidden sample section the fixture adds (extent 1).
  CVSigFile* OpenRecording() {
    MakeProgram();
    GroupSpec stages = filesettest::StageGroup();
    stages.extent = 1;
    const std::vector<GroupSpec> groups = {{"A0000000-0000-0000-0000-000000000001", "Artefakt", 3, 0, 7, 1},
                                           {"A0000000-0000-0000-0000-000000000002", "Leer", 3, 0, 7, 1},
                                           {"A0000000-0000-0000-0000-000000000003", "Punkt", 3, 0, 7, 0},
                                           {"A0000000-0000-0000-0000-000000000004", kLongName, 3, 0, 7, 1},
                                           stages};
    const std::vector<ItemSpec> items = {{0, 100, 199, "a"}, {0, 300, 349, "b"}, {2, 50, 60, "p"},
                                         {3, 450, 460, "l"}, {4, 64, 127, "W"}};
    if (Open(8, groups, items) == nullptr) return nullptr;
    return doc->GetVSigFile();
  }
  static Marks Marked(const CVSigFile* set) {
    Marks out;
    for (int i = 0; i < set->GetNumMarkedSelections(); ++i) {
      const SELECTION s = set->GetMarkedSelectionAt(i);
      out.emplace_back(s.nFirst, s.nLast, s.bVideo);
    }
    return out;
  }
  static Marks Selections(const CVSigFile* set) {
    Marks out;
    for (int i = 0; i < set->GetNumSelections(); ++i) {
      const SELECTION s = set->GetSelectionAt(i);
      out.emplace_back(s.nFirst, s.nLast, s.bVideo);
    }
    return out;
  }
  // The duration read-out of a sum of sample spans at 256 Hz.
  static CString Duration(LONG samples) { return CSTimeSpan(samples / 256.0).AsString(5); }
  static CString Space(CVSigFile* set, BOOL video) {
    __int64 signal = 0, dv = 0;
    set->EstimateSelectionSize(&signal, &dv, video);
    return KvtFormatFileSize(static_cast<ULONGLONG>(signal + dv));
  }
  const CStatusItem* ItemOf(CVSigFile* set, const CString& group) {
    for (int i = 0; i < set->GetNumStatusItems(); ++i)
      if (set->GetStatusItemAt(i)->GetGroup()->GetGroupName() == group) return set->GetStatusItemAt(i);
    return nullptr;
  }
};

TEST_F(SelectionEditorTest, WithoutVideoTheListHoldsTheGroupsOfExtentOneWithEvents) {
  CVSigFile* set = OpenRecording();
  ASSERT_NE(set, nullptr);
  ProbeDlg dlg(set, doc);
  EXPECT_FALSE(dlg.HasVideo());
  bool ran = false;
  uitest::OnDialog(CSelectionEditorDlg::IDD, [&](uitest::DialogDriver& d) {
    ran = true;
    EXPECT_EQ(d.Caption(), "Multiple Sections Marker");
    EXPECT_EQ(wbtest::ColumnsOf::Widths(dlg.List()), std::vector<UINT>{100});
    EXPECT_FALSE(d.IsVisible(CSelectionEditorDlg::kSelectAllWithDv));
    EXPECT_FALSE(d.IsVisible(CSelectionEditorDlg::kRemoveAllDv));
    EXPECT_TRUE(d.IsVisible(CSelectionEditorDlg::kSelectAll));
    EXPECT_FALSE(d.IsEnabled(IDOK));
    // "Leer" has no events and "Punkt" another extent; each entry is one unchecked box.
    CListBoxEx& list = dlg.List();
    ASSERT_EQ(list.GetCount(), 4);
    EXPECT_GE(dlg.Entry("Artefakt"), 0);
    EXPECT_GE(dlg.Entry("Stad."), 0);
    EXPECT_GE(dlg.Entry("Sampleabschnitt"), 0);
    EXPECT_EQ(dlg.Entry("Leer"), -1);
    EXPECT_EQ(dlg.Entry("Punkt"), -1);
    for (int i = 0; i < list.GetCount(); ++i) {
      EXPECT_EQ(list.GetFieldType(i, 0), 2u);
      EXPECT_FALSE(list.GetCheckBoxVal(i, 0));
    }
    // The long name is cut to the list's width and ends in "(...)".
    CString shortened;
    for (int i = 0; i < list.GetCount(); ++i)
      if (list.GetItemDataPtr(i) == ItemOf(set, kLongName)->GetGroup()) shortened = list.GetCheckBoxText(i, 0);
    ASSERT_GT(shortened.GetLength(), 6);
    EXPECT_EQ(shortened.Right(5), "(...)");
    EXPECT_LT(shortened.GetLength(), static_cast<int>(std::string(kLongName).size()) + 1);
    EXPECT_EQ(CString(kLongName).Left(shortened.GetLength() - 6), shortened.Mid(1, shortened.GetLength() - 6));
    // Nothing marked yet.
    EXPECT_EQ(d.Text(CSelectionEditorDlg::kTotalDuration), Duration(0));
    d.Click(CSelectionEditorDlg::kSelectAll);
    EXPECT_TRUE(d.IsEnabled(IDOK));
    d.Click(IDOK);
  });
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_TRUE(ran);
  EXPECT_FALSE(dlg.GetRemoveMarks());
  EXPECT_FALSE(dlg.GetInvertMarks());
  // Every chosen group without video; the document finds each event's group.
  int video = -1;
  EXPECT_TRUE(dlg.FindGroup(ItemOf(set, "Artefakt"), &video));
  EXPECT_EQ(video, 0);
  EXPECT_FALSE(dlg.FindGroup(ItemOf(set, "Punkt"), &video));
  for (int i = 0; i < dlg.GetNumNodes(); ++i) EXPECT_EQ(dlg.GetNodeAt(i).nVideo, 0);
}

TEST_F(SelectionEditorTest, ThePreviewJoinsTheChosenGroupsToTheSelections) {
  CVSigFile* set = OpenRecording();
  ASSERT_NE(set, nullptr);
  set->AddSelection(10, 20, 0);
  set->AddSelection(400, 410, 0);
  const Marks selections = Selections(set);
  ProbeDlg dlg(set, doc);
  uitest::OnDialog(CSelectionEditorDlg::IDD, [&](uitest::DialogDriver& d) {
    // At first the read-outs show the selection list.
    EXPECT_EQ(d.Text(CSelectionEditorDlg::kTotalDuration), Duration(20));
    const int artefakt = dlg.Entry("Artefakt");
    dlg.Check(d, artefakt, 0, TRUE);
    EXPECT_EQ(Marked(set), (Marks{{10, 20, 0}, {100, 199, 0}, {300, 349, 0}, {400, 410, 0}}));
    EXPECT_EQ(d.Text(CSelectionEditorDlg::kTotalDuration), Duration(10 + 99 + 49 + 10));
    EXPECT_EQ(d.Text(CSelectionEditorDlg::kTotalSpace), Space(set, FALSE));
    EXPECT_TRUE(d.IsEnabled(IDOK));
    // Unchecked again: the selection list as it was.
    dlg.Check(d, artefakt, 0, FALSE);
    EXPECT_EQ(Marked(set), selections);
    EXPECT_FALSE(d.IsEnabled(IDOK));
    // The stage events start one sample early.
    dlg.Check(d, dlg.Entry("Stad."), 0, TRUE);
    EXPECT_EQ(Marked(set), (Marks{{10, 20, 0}, {63, 127, 0}, {400, 410, 0}}));
    dlg.Check(d, dlg.Entry("Stad."), 0, FALSE);
    // Removing the existing marks: only what the checked groups add, and OK to confirm the removal.
    d.Click(CSelectionEditorDlg::kRemoveCheck);
    EXPECT_TRUE(Marked(set).empty());
    EXPECT_TRUE(d.IsEnabled(IDOK));
    dlg.Check(d, artefakt, 0, TRUE);
    EXPECT_EQ(Marked(set), (Marks{{100, 199, 0}, {300, 349, 0}}));
    dlg.Check(d, artefakt, 0, FALSE);
    EXPECT_TRUE(Marked(set).empty());
    // The box cleared: the selection list comes back.
    d.Click(CSelectionEditorDlg::kRemoveCheck);
    EXPECT_EQ(Marked(set), selections);
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  // The selection list itself is the document's to change.
  EXPECT_EQ(Selections(set), selections);
}

TEST_F(SelectionEditorTest, BothMarkBoxesAtOnceAreRefused) {
  uitest::TakeUnexpectedDialogs();  // those of earlier tests
  CVSigFile* set = OpenRecording();
  ASSERT_NE(set, nullptr);
  ProbeDlg dlg(set, doc);
  uitest::OnDialog(CSelectionEditorDlg::IDD, [&](uitest::DialogDriver& d) {
    d.Click(CSelectionEditorDlg::kInvertCheck);
    EXPECT_TRUE(d.IsEnabled(IDOK));
    d.Click(CSelectionEditorDlg::kRemoveCheck);
    uitest::AnswerMessageBox(IDOK);
    d.Click(IDOK);
    EXPECT_EQ(uitest::TakeMessageBoxTexts(), std::vector<std::string>{KvtLoadString(61370)});
    EXPECT_EQ(d.CheckState(CSelectionEditorDlg::kRemoveCheck), 0);
    EXPECT_EQ(d.CheckState(CSelectionEditorDlg::kInvertCheck), 0);
    EXPECT_FALSE(d.IsEnabled(IDOK));
    // Still open: inverting alone is taken.
    d.Click(CSelectionEditorDlg::kInvertCheck);
    d.Click(IDOK);
  });
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_FALSE(dlg.GetRemoveMarks());
  EXPECT_TRUE(dlg.GetInvertMarks());
  EXPECT_EQ(dlg.GetNumNodes(), 0);
  EXPECT_EQ(uitest::TakeUnexpectedDialogs(), std::vector<CString>{});
}

TEST_F(SelectionEditorTest, WithVideoEachGroupChoosesItsVideo) {
  // A flat MPEG-2 video beside the recording.
  mpeggen::Options o;
  o.mpeg2 = true;
  o.gops = 4;
  o.sequenceEnd = true;
  const mpeggen::Stream stream = mpeggen::Generate(o);
  const double base = static_cast<double>(filesettest::Start() - CSDateTime(2024, 3, 1, 8, 0, 0, 0));
  ASSERT_TRUE(mpeggen::WriteFile(Path("REC.MPG"), stream.bytes));
  ASSERT_TRUE(mpeggen::WriteMpx(Path("REC.MPX"), stream, 1, true, base));
  CVSigFile* set = OpenRecording();
  ASSERT_NE(set, nullptr);
  ProbeDlg dlg(set, doc);
  ASSERT_TRUE(dlg.HasVideo());
  uitest::OnDialog(CSelectionEditorDlg::IDD, [&](uitest::DialogDriver& d) {
    EXPECT_EQ(wbtest::ColumnsOf::Widths(dlg.List()), (std::vector<UINT>{88, 12}));
    EXPECT_EQ(CString(wbtest::ColumnsOf::Titles(dlg.List()).at(1)), KvtLoadString(61366));
    EXPECT_TRUE(d.IsVisible(CSelectionEditorDlg::kSelectAllWithDv));
    EXPECT_TRUE(d.IsVisible(CSelectionEditorDlg::kRemoveAllDv));
    const int artefakt = dlg.Entry("Artefakt");
    EXPECT_EQ(dlg.List().GetFieldType(artefakt, 1), 2u);
    EXPECT_EQ(dlg.List().GetCheckBoxText(artefakt, 1), "F");
    d.Click(CSelectionEditorDlg::kSelectAllWithDv);
    EXPECT_TRUE(dlg.List().GetCheckBoxVal(artefakt, 1));
    EXPECT_EQ(std::get<2>(Marked(set).at(0)), 1);
    // The space counts the video of the marked part.
    EXPECT_EQ(d.Text(CSelectionEditorDlg::kTotalSpace), Space(set, TRUE));
    EXPECT_NE(Space(set, TRUE), Space(set, FALSE));
    // The video taken from one group only.
    d.Click(CSelectionEditorDlg::kRemoveAllDv);
    dlg.Check(d, artefakt, 1, TRUE);
    d.Click(IDOK);
  });
  ASSERT_EQ(dlg.DoModal(), IDOK);
  int video = -1;
  EXPECT_TRUE(dlg.FindGroup(ItemOf(set, "Artefakt"), &video));
  EXPECT_EQ(video, 1);
  EXPECT_TRUE(dlg.FindGroup(ItemOf(set, "Stad."), &video));
  EXPECT_EQ(video, 0);
}

}  // namespace
