// The review program's group dialogs and their changes of a recording's events, over a file set opened in
// a folder of the test's own: recordings of the suite's writer (filesettest.h) with the channels and
// montages of `signal` (unless a test gives others: three EEG channels Fp1, Fp2 and C3 at 256 Hz and a
// reformatted montage "Bipolar" whose one channel "Fp1-Fp2" no other montage has), the groups and events a test names and a hidden sample section over every record after them. The
// document's hints are counted by their number; failed preconditions are collected by their source.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bedrock/assertion.h"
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
