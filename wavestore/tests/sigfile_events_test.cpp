// Events and event groups through CSigFile, for every format of this build: the native recording and a
// signal file over a status file follow one set of rules.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testsupport/raises.h"

#include "memorysigfile.h"
#include "montagetest.h"
#include "platform/base/exceptions.h"
#include "sigfixture.h"
#include "wavestore/files/sigfile.h"
#include "wavestore/files/stdsigfi.h"

using namespace wstest;

namespace {

enum class Format { kNative, kOverStatusFile };

const char kStartId[] = "6F80B696-F252-4D4E-8B70-CCBBA0AB2374";
const char kSectionId[] = "725824B1-4822-40CA-A017-F4B7E4D06D28";
const char kNoteId[] = "99E65CBA-9E82-417A-90A7-B398116464A2";

CStatusGroup* NewGroup(LPCSTR id, LPCSTR name, UINT type) {
  return new CStatusGroup(id, name, "", type, 0, 1, static_cast<UINT>(-1), "", 0x0000FF, 0, 1, 0);
}

CStatusItem* NewEvent(const CStatusGroup* group, LONG begin, LONG end, LPCSTR name) {
  CSDateTime start;
  return new CStatusItem(const_cast<CStatusGroup*>(group), begin, start + CSTimeSpan(begin / 256.0), end,
                         start + CSTimeSpan(end / 256.0), "", name, "", 0, 1);
}

// Group names in order, then event names in order: "Start Section Notes | n1 s1 n2".
std::string Contents(const CSigFile* file) {
  std::string text;
  for (UINT g = 0; g < file->GetNumGroups(); ++g) text += std::string(file->GetGroupAt(g)->GetGroupName()) + " ";
  text += "|";
  for (UINT i = 0; i < file->GetNumStatusItems(); ++i)
    text += " " + std::string(file->GetStatusItemAt(i)->GetName());
  return text;
}

class EventsAndGroups : public ReportCounting, public ::testing::WithParamInterface<Format> {
 protected:
  ~EventsAndGroups() override {
    for (CSigFile* file : open_) file->Close();
  }

  // A writable handle holding groups of types 0, 1 and 3 and three events, flushed and unchanged.
  CSigFile* Writable() {
    // Each handle has files of its own: the handles of earlier ones stay open until the test ends.
    path_ = dir_ / ("REC" + std::to_string(++made_) + ".SIG");
    CSigFile* file = GetParam() == Format::kNative ? static_cast<CSigFile*>(CreateRecording(path_))
                                                   : new MemorySigFile(path_ + ".STS", 2);
    EXPECT_NE(file, nullptr);
    if (!file) return nullptr;
    open_.push_back(file);
    file->AddGroup(NewGroup(kNoteId, "Notes", 3));
    file->AddGroup(NewGroup(kStartId, "Start", 0));
    file->AddGroup(NewGroup(kSectionId, "Section", 1));
    EXPECT_TRUE(AppendRecords(file, 4));
    file->AddStatusItem(NewEvent(file->GetGroupAt(2), 200, 200, "n2"));
    file->AddStatusItem(NewEvent(file->GetGroupAt(2), 100, 100, "n1"));
    file->AddStatusItem(NewEvent(file->GetGroupAt(1), 64, 127, "s1"));
    EXPECT_EQ(file->Flush(), 1);
    EXPECT_FALSE(file->IsChanged());
    return file;
  }

  // The same content behind a read-only handle: the native recording opened for reading, the status file
  // made read-only.
  CSigFile* ReadOnly() {
    CSigFile* file = Writable();
    if (!file) return nullptr;
    if (GetParam() == Format::kNative) {
      open_.pop_back();
      EXPECT_EQ(file->Close(), 1);
      file = CStdSigFile::Open(path_.c_str(), 1, nullptr);
      EXPECT_NE(file, nullptr);
      if (!file) return nullptr;
      open_.push_back(file);
    } else {
      file->SetReadOnly();
      file->ClearChanged();
    }
    EXPECT_TRUE(file->IsReadOnly());
    return file;
  }

  TempFolder dir_;
  std::vector<CSigFile*> open_;
  std::string path_;
  int made_ = 0;
};

struct Operation {
  const char* name;
  std::function<void(CSigFile*)> run;
  std::string after;  // the contents after it on a writable handle
  int reports;        // precondition reports on a writable handle
};

const std::string kBefore = "Start Section Notes | s1 n1 n2";

std::vector<Operation> Operations() {
  return {
      {"add a group after those of its type", [](CSigFile* f) { f->AddGroup(NewGroup(kSectionId, "More", 1)); },
       "Start Section More Notes | s1 n1 n2", 0},
      {"add a group of the lowest type", [](CSigFile* f) { f->AddGroup(NewGroup(kStartId, "First", 0)); },
       "Start First Section Notes | s1 n1 n2", 0},
      {"add an event in sample order",
       [](CSigFile* f) { f->AddStatusItem(NewEvent(f->GetGroupAt(2), 150, 150, "n3")); },
       "Start Section Notes | s1 n1 n3 n2", 0},
      {"update an event",
       [](CSigFile* f) {
         CStatusItem changed(*f->GetStatusItemAt(1));
         changed.SetName("renamed");
         f->UpdateStatusItemAt(1, &changed);
       },
       "Start Section Notes | s1 renamed n2", 0},
      {"update an event with another range (reported, still made)",
       [](CSigFile* f) {
         CStatusItem moved(*f->GetStatusItemAt(1));
         moved.SetSampleRange(101, 101);
         moved.SetName("moved");
         f->UpdateStatusItemAt(1, &moved);
       },
       "Start Section Notes | s1 moved n2", 2},
      {"update a group",
       [](CSigFile* f) {
         CStatusGroup changed(*f->GetGroupAt(2));
         changed.SetGroupName("Remarks");
         f->UpdateGroupAt(2, &changed);
       },
       "Start Section Remarks | s1 n1 n2", 0},
      {"update a group with another type (reported, still made)",
       [](CSigFile* f) {
         CStatusGroup retyped(kNoteId, "Retyped", "", 4, 0, 1, static_cast<UINT>(-1), "", 0, 0, 1, 0);
         f->UpdateGroupAt(2, &retyped);
       },
       "Start Section Retyped | s1 n1 n2", 1},
      {"delete an event", [](CSigFile* f) { f->DeleteStatusItemAt(1); }, "Start Section Notes | s1 n2", 0},
      {"delete a group with its events", [](CSigFile* f) { f->DeleteGroupAt(2); }, "Start Section | s1", 0},
  };
}

TEST_P(EventsAndGroups, EveryChangeFollowsTheRulesOnAWritableHandle) {
  for (const Operation& op : Operations()) {
    SCOPED_TRACE(op.name);
    CSigFile* file = Writable();
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(Contents(file), kBefore);
    ResetReports();
    op.run(file);
    EXPECT_EQ(Contents(file), op.after);
    EXPECT_EQ(Reports(), op.reports);
    EXPECT_TRUE(file->IsChanged());
  }
}

TEST_P(EventsAndGroups, AReadOnlyHandleRefusesEveryChange) {
  for (const Operation& op : Operations()) {
    SCOPED_TRACE(op.name);
    CSigFile* file = ReadOnly();
    ASSERT_NE(file, nullptr);
    // What was read (the native reader's upgrade may have added a group).
    const std::string before = Contents(file);
    ResetReports();
    // A refused add deletes what it was given (LeakSanitizer watches).
    op.run(file);
    EXPECT_EQ(Contents(file), before);
    EXPECT_GE(Reports(), 1);
    EXPECT_FALSE(file->IsChanged());
  }
}

TEST_P(EventsAndGroups, AnIndexPastTheEndIsReportedAndRaised) {
  CSigFile* file = Writable();
  ASSERT_NE(file, nullptr);
  ResetReports();
  EXPECT_TRUE(testsupport::Raises<CInvalidArgException>([&] { file->GetStatusItemAt(3); }));
  EXPECT_TRUE(testsupport::Raises<CInvalidArgException>([&] { file->DeleteGroupAt(3); }));
  EXPECT_EQ(Reports(), 2);
  EXPECT_EQ(Contents(file), kBefore);
}

INSTANTIATE_TEST_SUITE_P(Formats, EventsAndGroups, ::testing::Values(Format::kNative, Format::kOverStatusFile),
                         [](const ::testing::TestParamInfo<Format>& info) {
                           return info.param == Format::kNative ? "Native" : "OverStatusFile";
                         });

}  // namespace
