// The review program's group dialogs and their changes of a recording's events, over a file set opened in
// a folder of the test's own: recordings of the suite's writer (filesettest.h) with the channels and
// montages of `signal` (unless a test gives others: three EEG channels Fp1, Fp2 and C3 at 256 Hz and a
// reformatted montage "Bipolar" whose one channel "Fp1-Fp2" no other montage has), the groups and events a test names and a hidden sample section over every record after them. The
// document's hints are counted by their number; failed preconditions are collected by their source.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bedrock/assertion.h"
#include "columnstest.h"
#include "commons/lstboxex.h"
#include "filesettest.h"
#include "platform/ui/commdlg.h"
#include "platform/ui/docview.h"
#include "platform/ui/testdriver.h"
#include "shelltest.h"
#include "testsupport/tempfolder.h"
#include "tracescope/document/sigdoc.h"
#include "tracescope/document/vsigfile.h"
#include "tracescope/shell/sigapp.h"
#include "wavestore/files/sigfile.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"
#include "workbench/processing/defeventdlg.h"
#include "workbench/processing/grpeditdlg.h"

namespace groupdialogtest {

using filesettest::GroupSpec;
using filesettest::ItemSpec;

// Counts the document's hints by their number.
class HintCounter : public CView {
 public:
  void OnDraw(CDC*) override {}
  void OnUpdate(CView*, LPARAM hint, CObject*) override { ++counts[static_cast<int>(hint)]; }
  std::map<int, int> counts;
};

// An event as the tests compare it.
struct ShownEvent {
  CString name;
  COLORREF color;
  LONG begin;
  bool operator==(const ShownEvent& other) const = default;
};

using Texts = std::vector<std::string>;

// A default-event list row as the dialogs show it: the name, a tab and the colour swatch.
inline std::string Row(const char* name, COLORREF color) { return std::string(name) + "\t\x01" + std::to_string(color); }

inline Texts ItemTexts(uitest::DialogDriver& d, int id) {
  Texts texts;
  for (const CString& item : d.Items(id)) texts.emplace_back(item.GetString());
  return texts;
}

// Answers the default-event dialog with the name and colour.
inline void AnswerDefaultEvent(const char* name, COLORREF color) {
  uitest::OnDialog(IDD_DEFEVENT_DLG, [name = std::string(name), color](uitest::DialogDriver& e) {
    e.SetText(IDC_DEFEVENT_NAME, name.c_str());
    uitest::OnDialog(COLORDLGORD, [color](uitest::DialogDriver& c) { c.AnswerColor(color); });
    e.Click(IDC_DEFEVENT_CHANGE);
    e.Click(IDOK);
  });
}

// Answers the next colour dialog with the colour.
inline void AnswerColour(COLORREF color) {
  uitest::OnDialog(COLORDLGORD, [color](uitest::DialogDriver& c) { c.AnswerColor(color); });
}

// As the user: the row of the default-event list chosen, "B&earbeiten..." clicked and the colour dialog
// answered with the colour; the colour the dialog started from.
inline COLORREF RecolourRow(uitest::DialogDriver& d, int row, COLORREF color) {
  COLORREF shownFrom = CLR_INVALID;
  uitest::OnDialog(COLORDLGORD, [&](uitest::DialogDriver& colour) {
    shownFrom = colour.Asked().color;
    colour.AnswerColor(color);
  });
  d.Select(IDC_GRPEDIT_EVENTS, row);
  d.Click(IDC_GRPEDIT_EDITEVENT);
  return shownFrom;
}

// A group's default events (name, colour), and its group properties (key, description, value).
using Entries = std::vector<std::pair<std::string, COLORREF>>;
using Properties = std::vector<std::vector<std::string>>;
inline Entries DefaultEvents(const CStatusGroup& group) {
  Entries entries;
  for (int i = 0; i < group.GetNumDefaultEventNames(); ++i)
    entries.emplace_back(group.GetDefaultEventNameAt(i).GetString(), group.GetDefaultEventColorAt(i));
  return entries;
}
inline Properties GroupProperties(const CStatusGroup& group) {
  Properties properties;
  for (int i = 0; i < group.GetGroupNumProperties(); ++i)
    properties.push_back({group.GetGroupPropertyKeyAt(i).GetString(), group.GetGroupPropertyDescriptionAt(i).GetString(),
                          group.GetGroupPropertyValueAt(i).GetString()});
  return properties;
}

// An existing group's dialog of a kind whose default events are fixed: the rows of the events, with no
// free-text row, and "&Beenden" without Cancel.
inline void ExpectFixedRowsOfExistingGroup(uitest::DialogDriver& d, const Entries& events) {
  Texts rows;
  for (const auto& [name, color] : events) rows.push_back(Row(name.c_str(), color));
  EXPECT_EQ(ItemTexts(d, IDC_GRPEDIT_EVENTS), rows);
  EXPECT_EQ(d.Text(IDOK), "&Beenden");
  EXPECT_FALSE(d.IsVisible(IDCANCEL));
}

// The texts of the message boxes a click brought, each answered with the button.
inline Texts Boxes(uitest::DialogDriver& d, int id, int answer = IDOK) {
  uitest::AnswerMessageBox(answer);
  d.Click(id);
  return uitest::TakeMessageBoxTexts();
}

inline HWND Control(uitest::DialogDriver& d, int id) { return ::GetDlgItem(d.Handle(), id); }

inline bool IsReadOnlyEdit(uitest::DialogDriver& d, int id) {
  return (::GetWindowLong(Control(d, id), GWL_STYLE) & ES_READONLY) != 0;
}

// The bold flags of a list's rows (CListBoxEx keeps them as item data).
inline std::vector<int> BoldRows(uitest::DialogDriver& d, int id) {
  std::vector<int> flags;
  const int count = static_cast<int>(::SendMessage(Control(d, id), LB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) flags.push_back(::SendMessage(Control(d, id), LB_GETITEMDATA, i, 0) != 0);
  return flags;
}

// The titles and widths of a multi-column list's columns.
inline std::vector<std::pair<std::string, UINT>> Columns(uitest::DialogDriver& d, int id) {
  std::vector<std::pair<std::string, UINT>> columns;
  auto* list = dynamic_cast<CListBoxEx*>(CWnd::FromHandle(Control(d, id)));
  if (!list) return columns;
  const Texts titles = wbtest::ColumnsOf::Titles(*list);
  const std::vector<UINT> widths = wbtest::ColumnsOf::Widths(*list);
  for (size_t i = 0; i < titles.size() && i < widths.size(); ++i) columns.emplace_back(titles[i], widths[i]);
  return columns;
}

// A group dialog in read-only mode: name and description read-only, the controls given disabled.
inline void ExpectReadOnly(uitest::DialogDriver& d, std::initializer_list<int> disabled) {
  for (int id : disabled) EXPECT_FALSE(d.IsEnabled(id)) << id;
  EXPECT_TRUE(IsReadOnlyEdit(d, IDC_GRPEDIT_NAME));
  EXPECT_TRUE(IsReadOnlyEdit(d, IDC_GRPEDIT_DESCRIPTION));
}

inline std::vector<std::string>& FailedPreconditions() {
  static std::vector<std::string> sources;
  return sources;
}

class GroupDialogTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { uitest::StartToolkit(); }
  void SetUp() override {
    shelltest::TestUserRoot::Get();
    uitest::ClearScripts();
    uitest::TakeUnexpectedDialogs();
    uitest::TakeMessageBoxes();
    uitest::TakeTones();
    FailedPreconditions().clear();
    m_previousHook = KvtSetAssertHook([](const char* source, LONG, BOOL) {
      FailedPreconditions().emplace_back(source);
      return 0;
    });
    doc.m_bAutoDelete = FALSE;
    doc.AddView(&hints);
  }
  void TearDown() override {
    if (set) set->Close();
    set = nullptr;
    doc.RemoveView(&hints);
    uitest::ClearScripts();
    for (const CString& caption : uitest::TakeUnexpectedDialogs()) ADD_FAILURE() << "not scripted: " << caption.GetString();
    KvtSetAssertHook(m_previousHook);
    EXPECT_EQ(FailedPreconditions(), std::vector<std::string>{});
  }

  // Runs the dialog of the class on the group at the order position (-1: a new group) with the script,
  // which must run.
  template <class Dialog>
  INT_PTR RunDialog(int position, int readOnly, const std::function<void(uitest::DialogDriver&)>& script) {
    bool ran = false;
    uitest::OnDialog(Dialog::IDD, [&](uitest::DialogDriver& d) {
      ran = true;
      script(d);
    });
    Dialog dialog(set, position, readOnly, nullptr);
    const INT_PTR result = dialog.DoModal();
    EXPECT_TRUE(ran);
    return result;
  }
  // Writes and opens the recording; `readOnly` opens it read-only. Without `wholeSection` the groups and
  // events given make the record sequence themselves.
  CVSigFile* Open(std::vector<GroupSpec> groups, std::vector<ItemSpec> items, LONG records = 40, int readOnly = 0,
                  bool wholeSection = true) {
    if (wholeSection) {
      GroupSpec samples = filesettest::SectionGroup();
      samples.visibility = 0;
      items.push_back({static_cast<int>(groups.size()), 0, records * 64 - 1, "Abschnitt"});
      groups.push_back(samples);
    }
    const std::string path = folder / "groups.sig";
    EXPECT_TRUE(filesettest::MakeRecording(path, records, groups, items, signal));
    LONG error = 0;
    set = CVSigFile::Open(&doc, path.c_str(), readOnly, &error);
    EXPECT_NE(set, nullptr) << "error " << error;
    return set;
  }
  CStatusGroup* Group(const char* name) const {
    for (UINT g = 0; g < set->GetNumGroups(); ++g)
      if (set->GetGroupAt(g)->GetGroupName() == name) return const_cast<CStatusGroup*>(set->GetGroupAt(g));
    ADD_FAILURE() << "no group " << name;
    return nullptr;
  }
  // The group's place in the recording's group order.
  int Position(const char* name) const {
    for (int p = 0; p < set->GetNumOrderedGroups(); ++p)
      if (set->GetOrderedGroupAt(p)->GetGroupName() == name) return p;
    ADD_FAILURE() << "no group " << name << " in the order";
    return -1;
  }
  // Names the group's events from its default events (name, colour).
  void GiveDefaultEvents(const char* group, const std::vector<std::pair<const char*, COLORREF>>& defaults) const {
    CStatusGroup* g = Group(group);
    g->SetGroupEventNameType(1);
    for (const auto& [name, color] : defaults) g->AddDefaultEvent(name, color);
  }
  // The file set's events of the group (by its name), in the file set's order.
  std::vector<ShownEvent> Events(const char* group) const {
    std::vector<ShownEvent> events;
    for (int i = 0; i < set->GetNumStatusItems(); ++i) {
      const CStatusItem* item = set->GetStatusItemAt(i);
      if (item->GetGroup()->GetGroupName() == group)
        events.push_back({item->GetName(), item->GetColor(), item->GetBeginSample()});
    }
    return events;
  }
  // The signal file's events of the group.
  int FileEvents(const char* group) const {
    int count = 0;
    CSigFile* file = set->GetSigFile();
    for (UINT i = 0; i < file->GetNumStatusItems(); ++i)
      if (file->GetStatusItemAt(i)->GetGroup()->GetGroupName() == group) ++count;
    return count;
  }
  int Hints(int hint) const {
    const auto found = hints.counts.find(hint);
    return found == hints.counts.end() ? 0 : found->second;
  }

  // The channels and montages of the recordings Open writes.
  static filesettest::SignalSpec EegSignal() {
    filesettest::SignalSpec eeg;
    eeg.channels = {{"Fp1", 1, 256}, {"Fp2", 1, 256}, {"C3", 1, 256}};
    eeg.montages = {{"Bipolar", {{"Fp1-Fp2", "FP1-FP2"}}}};
    return eeg;
  }

  testsupport::TempFolder folder{"groupdialogs"};
  filesettest::SignalSpec signal = EegSignal();
  CSigApp app;
  CSigDoc doc;
  HintCounter hints;
  CVSigFile* set = nullptr;
  KvtAssertHook m_previousHook = nullptr;
};

}  // namespace groupdialogtest
