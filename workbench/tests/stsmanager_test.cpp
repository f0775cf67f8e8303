// The event-group registries: registration by id without regard to case, dispatch to the registered or the
// default handler with the arguments passed through, and deletion of every distinct handler once.
#include "workbench/processing/stsmanager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bedrock/assertion.h"
#include "commons/wndarray.h"
#include "platform/ui/docview.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"

namespace {

// Exercises the group and item registries with recording handlers in place of real editors and
// painters. A handler appends its name, operation and arguments as one text to g_calls and counts
// its destruction in g_deleted, while an assertion hook collects source names in g_asserts. The
// fixture empties all three before a test and installs the hook, so the tests can compare whole
// texts and counts. A deletion count only means something once the manager has gone out of scope.
constexpr char kStsManagerRespiratory[] = "D8E7DF46-3544-41CB-9DE2-2515CE21DF00";
// The same id in lower case, used both to provoke a duplicate registration and to look up an entry
// made in capitals.
constexpr char kRespiratoryLower[] = "d8e7df46-3544-41cb-9de2-2515ce21df00";
constexpr char kStsManagerArousal[] = "5E9F6FC4-98E8-4C8A-8E1A-F69F08F8E270";
// The id the default handlers are registered under; what makes them the default is the last
// argument of AddHandler, not this id.
constexpr char kGeneral[] = "AAAAAAAA-1796-405F-8D4A-BAFC8E385163";

// What every handler saw, in order: "<handler>:<operation> <arguments>".
std::vector<std::string> g_calls;
// Source names of the assertions raised.
std::vector<std::string> g_asserts;
// Counts handlers on the stack and those deleted by a test as well as those a manager deletes, so
// it is only checked where the managers own all handlers.
int g_deleted = 0;

// Only the source name is kept; the tests can tell how many assertions came and from which source,
// but not their other arguments.
int StsManagerRecordAssert(const char* source, LONG, BOOL) {
  g_asserts.emplace_back(source);
  return 0;
}

// The address as a decimal number. A null pointer gives "0", which the expected texts for a
// missing device context or window array rely on.
std::string Pointer(const void* p) { return std::to_string(reinterpret_cast<uintptr_t>(p)); }

// The result is set per instance, so a test can tell from the manager's return value alone which
// editor answered.
class GroupEditor : public CStsGrpEdit {
 public:
  explicit GroupEditor(std::string name, int result = 1) : m_name(std::move(name)), m_result(result) {}
  ~GroupEditor() override { ++g_deleted; }
  int Edit(CObject* target, int a, int b, CWnd* parent) override {
    g_calls.push_back(m_name + ":Edit " + Pointer(target) + " " + std::to_string(a) + " " + std::to_string(b) +
                      " " + Pointer(parent));
    return m_result;
  }
  int CanCreate(const char* groupId, CObject* context, CString& reason) override {
    g_calls.push_back(m_name + ":CanCreate " + groupId + " " + Pointer(context));
    // Writes the name into the caller's string, which shows that the manager passes on the
    // reference and not a copy.
    reason = m_name.c_str();
    return m_result;
  }

 private:
  std::string m_name;
  int m_result;
};

class ItemEditor : public CStsItmEdit {
 public:
  explicit ItemEditor(std::string name) : m_name(std::move(name)) {}
  ~ItemEditor() override { ++g_deleted; }
  int Edit(CStatusItem* item, int a, CView* view, CArrayNewWindows* windows) override {
    g_calls.push_back(m_name + ":Edit " + Pointer(item) + " " + std::to_string(a) + " " + Pointer(view) + " " +
                      Pointer(windows));
    // Differs from the 0 that the manager returns when it finds no handler.
    return 7;
  }

 private:
  std::string m_name;
};

// Draw returns nothing, so the text in g_calls is the only evidence of which painter ran and with
// what.
class ItemPainter : public CStsItmDraw {
 public:
  explicit ItemPainter(std::string name) : m_name(std::move(name)) {}
  ~ItemPainter() override { ++g_deleted; }
  void Draw(const CStatusItem* item, CDC* dc, CView* view, LONG a, LONG b, LONG c, LONG d) override {
    g_calls.push_back(m_name + ":Draw " + Pointer(item) + " " + Pointer(dc) + " " + Pointer(view) + " " +
                      std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c) + " " +
                      std::to_string(d));
  }

 private:
  std::string m_name;
};

// CView leaves OnDraw pure virtual, so an empty override is needed to have an object at all. No
// window is created; the handlers here only record the view's address.
class TestStsView : public CView {
 public:
  void OnDraw(CDC*) override {}
};

class StsManager : public ::testing::Test {
 protected:
  void SetUp() override {
    g_calls.clear();
    g_asserts.clear();
    g_deleted = 0;
    // The hook is shared by the process; the former one is kept so that TearDown can put it back
    // for tests outside this fixture.
    m_previous = KvtSetAssertHook(StsManagerRecordAssert);
  }
  void TearDown() override { KvtSetAssertHook(m_previous); }

  KvtAssertHook m_previous = nullptr;
  CObArray m_groups;
  CWnd m_parent;
  TestStsView m_view;
};

TEST_F(StsManager, GroupIdsAreRegisteredOnceWithoutRegardToCase) {
  CStsGrpManager groups;
  auto* first = new GroupEditor("first");
  auto* second = new GroupEditor("second");
  EXPECT_EQ(groups.AddHandler(kStsManagerRespiratory, first, 0), 1);
  // A duplicate id is refused with 0 and one assertion, even though it differs in case.
  EXPECT_EQ(groups.AddHandler(kRespiratoryLower, second, 0), 0);
  EXPECT_EQ(g_asserts, std::vector<std::string>{"StsManager"});
  // The first registration stays in force; the refused handler is the caller's again.
  groups.Edit(kRespiratoryLower, &m_groups, 0, 0, &m_parent);
  // rfind with position 0 only matches at the start, so this is a prefix test. at(0) throws if
  // nothing was recorded, where [] would read past the end.
  EXPECT_EQ(g_calls.at(0).rfind("first:Edit", 0), 0u);
  delete second;

  CStsItmManager items;
  auto* editor = new ItemEditor("e");
  auto* painter = new ItemPainter("p");
  // These can live on the stack only because the registration is refused: a manager that took them
  // over would call delete on them.
  ItemEditor refusedEditor("r");
  ItemPainter refusedPainter("r");
  EXPECT_EQ(items.AddHandler(kStsManagerRespiratory, editor, painter, 1), 1);
  EXPECT_EQ(items.AddHandler(kRespiratoryLower, &refusedEditor, &refusedPainter, 0), 0);
  // The refused pair adds one assertion to the one from the group manager, not one each for editor
  // and painter.
  EXPECT_EQ(g_asserts.size(), 2u);
}

TEST_F(StsManager, OneHandlerForTwoIdsServesBothAndIsDeletedOnce) {
  {
    // The block ends the manager's life before g_deleted is read.
    CStsGrpManager groups;
    auto* shared = new GroupEditor("shared");
    ASSERT_EQ(groups.AddHandler(kStsManagerRespiratory, shared, 1), 1);
    ASSERT_EQ(groups.AddHandler(kStsManagerArousal, shared, 0), 1);
    groups.Edit(kStsManagerRespiratory, &m_groups, 1, 2, &m_parent);
    groups.Edit(kStsManagerArousal, &m_groups, 3, 4, &m_parent);
    EXPECT_EQ(g_calls.size(), 2u);
    for (const std::string& call : g_calls) EXPECT_EQ(call.rfind("shared:Edit", 0), 0u) << call;
  }
  EXPECT_EQ(g_deleted, 1);

  g_deleted = 0;
  {
    // The item manager deletes its editors and painters from lists of their own.
    CStsItmManager items;
    auto* editor = new ItemEditor("e");
    auto* painter = new ItemPainter("p");
    ASSERT_EQ(items.AddHandler(kStsManagerRespiratory, editor, painter, 1), 1);
    ASSERT_EQ(items.AddHandler(kStsManagerArousal, editor, painter, 0), 1);
  }
  // One editor and one painter, each registered twice, give 2 deletions and not 4.
  EXPECT_EQ(g_deleted, 2);
  EXPECT_TRUE(g_asserts.empty());
}

TEST_F(StsManager, GroupRequestsReachTheRegisteredOrTheDefaultEditor) {
  CStsGrpManager groups;
  // The results 5 and 6 tell the default from the registered editor in the checks below.
  ASSERT_EQ(groups.AddHandler(kGeneral, new GroupEditor("general", 5), 1), 1);
  ASSERT_EQ(groups.AddHandler(kStsManagerRespiratory, new GroupEditor("resp", 6), 0), 1);

  // An id without entry: the default editor, with the same target, ints and parent.
  EXPECT_EQ(groups.Edit(kStsManagerArousal, &m_groups, -1, 9, &m_parent), 5);
  EXPECT_EQ(g_calls.back(), "general:Edit " + Pointer(&m_groups) + " -1 9 " + Pointer(&m_parent));
  EXPECT_EQ(groups.Edit(kStsManagerRespiratory, &m_groups, 2, 0, &m_parent), 6);
  EXPECT_EQ(g_calls.back(), "resp:Edit " + Pointer(&m_groups) + " 2 0 " + Pointer(&m_parent));

  // CanCreate hands over the id as registered; the default gets the id asked for.
  CString reason;
  CObArray montage;
  EXPECT_EQ(groups.CanCreate(kRespiratoryLower, &montage, reason), 6);
  EXPECT_EQ(g_calls.back(), std::string("resp:CanCreate ") + kStsManagerRespiratory + " " + Pointer(&montage));
  EXPECT_STREQ(reason, "resp");
  // An id need not have the form of a GUID: "abc" matches no entry and goes to the default without
  // an assertion.
  EXPECT_EQ(groups.CanCreate("abc", &montage, reason), 5);
  EXPECT_EQ(g_calls.back(), "general:CanCreate abc " + Pointer(&montage));
  EXPECT_TRUE(g_asserts.empty());
}

TEST_F(StsManager, EventsArePaintedAndEditedByTheirGroupsHandlers) {
  CStsItmManager items;
  ASSERT_EQ(items.AddHandler(kGeneral, new ItemEditor("defaultEditor"), new ItemPainter("defaultPainter"), 1), 1);
  ASSERT_EQ(items.AddHandler(kStsManagerRespiratory, new ItemEditor("respEditor"), new ItemPainter("respPainter"), 0),
            1);
  // The group carries the id in lower case while the handlers are registered in capitals, so the
  // lookup through an event's group must ignore case too.
  CStatusGroup respiratory(kRespiratoryLower, "Resp", "", 3, 0, 1, static_cast<UINT>(-1), "", 0, 0, 1, 0);
  CStatusGroup other(kStsManagerArousal, "Arousal", "", 3, 0, 1, static_cast<UINT>(-1), "", 0, 0, 1, 0);
  CStatusItem onRespiratory(&respiratory, 0, CSDateTime(), 10, CSDateTime(), "", "Apnoe", "", 0, 1);
  CStatusItem onOther(&other, 0, CSDateTime(), 10, CSDateTime(), "", "A", "", 0, 1);
  CArrayNewWindows windows;

  items.Draw(&onRespiratory, nullptr, &m_view, 1, 2, 3, 4);
  items.Draw(&onOther, nullptr, &m_view, 5, 6, 7, 8);
  EXPECT_EQ(items.Edit(&onRespiratory, 3, &m_view, &windows), 7);
  EXPECT_EQ(items.Edit(&onOther, 4, &m_view, nullptr), 7);
  const std::string view = Pointer(&m_view);
  // Comparing the whole list also fixes the order and rules out extra calls.
  EXPECT_EQ(g_calls, (std::vector<std::string>{
                         "respPainter:Draw " + Pointer(&onRespiratory) + " 0 " + view + " 1 2 3 4",
                         "defaultPainter:Draw " + Pointer(&onOther) + " 0 " + view + " 5 6 7 8",
                         "respEditor:Edit " + Pointer(&onRespiratory) + " 3 " + view + " " + Pointer(&windows),
                         "defaultEditor:Edit " + Pointer(&onOther) + " 4 " + view + " 0",
                     }));
  EXPECT_TRUE(g_asserts.empty());
}

TEST_F(StsManager, ASecondDefaultIsReportedAndTakesOver) {
  CStsGrpManager groups;
  ASSERT_EQ(groups.AddHandler(kGeneral, new GroupEditor("first"), 1), 1);
  // Unlike a duplicate id, a second default is accepted: the result is 1 and the assertion only
  // reports it.
  EXPECT_EQ(groups.AddHandler(kStsManagerArousal, new GroupEditor("second"), 1), 1);
  EXPECT_EQ(g_asserts, std::vector<std::string>{"StsManager"});
  // This id has no entry, so the answer shows which default is in force.
  groups.Edit(kStsManagerRespiratory, &m_groups, 0, 0, &m_parent);
  EXPECT_EQ(g_calls.back().rfind("second:Edit", 0), 0u);

  CStsItmManager items;
  ASSERT_EQ(items.AddHandler(kGeneral, new ItemEditor("e1"), new ItemPainter("p1"), 1), 1);
  EXPECT_EQ(items.AddHandler(kStsManagerArousal, new ItemEditor("e2"), new ItemPainter("p2"), 1), 1);
  EXPECT_EQ(g_asserts.size(), 2u);
  CStatusGroup group(kStsManagerRespiratory, "Resp", "", 3, 0, 1, static_cast<UINT>(-1), "", 0, 0, 1, 0);
  CStatusItem item(&group, 0, CSDateTime(), 10, CSDateTime(), "", "x", "", 0, 1);
  items.Draw(&item, nullptr, &m_view, 0, 0, 0, 0);
  EXPECT_EQ(g_calls.back().rfind("p2:Draw", 0), 0u);
}

TEST_F(StsManager, DispatchWithoutEntryOrDefaultIsReportedAndCallsNothing) {
  CStsGrpManager groups;
  // Registered with 0 as the last argument, so there is an entry but no default to fall back on.
  ASSERT_EQ(groups.AddHandler(kStsManagerRespiratory, new GroupEditor("resp"), 0), 1);
  CString reason;
  EXPECT_EQ(groups.Edit(kStsManagerArousal, &m_groups, 0, 0, &m_parent), 0);
  EXPECT_EQ(groups.CanCreate(kStsManagerArousal, &m_groups, reason), 0);
  CStsItmManager items;
  CStatusGroup group(kStsManagerArousal, "Arousal", "", 3, 0, 1, static_cast<UINT>(-1), "", 0, 0, 1, 0);
  CStatusItem item(&group, 0, CSDateTime(), 10, CSDateTime(), "", "x", "", 0, 1);
  items.Draw(&item, nullptr, &m_view, 0, 0, 0, 0);
  EXPECT_EQ(items.Edit(&item, 0, &m_view, nullptr), 0);
  EXPECT_TRUE(g_calls.empty());
  // One assertion for each of the four requests: Edit and CanCreate on the groups, Draw and Edit
  // on the items.
  EXPECT_EQ(g_asserts, std::vector<std::string>(4, "StsManager"));
}

}  // namespace
