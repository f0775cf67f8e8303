// The error manager's list and its dialog, the beeping error message, and the small record's object-stream
// form.
#include "workbench/framework/errormanager.h"

#include <string>
#include <vector>

#include "assertcounter.h"
#include "dialogtest.h"
#include "frameworktest.h"
#include "platform/base/file.h"

namespace {

// The manager returned by KvtGetErrorManager() is shared by all callers, so entries left by one
// test would show up in the next. It is emptied before and after each test, inside the base
// fixture's own set-up and tear-down.
class ErrorManagerTest : public wbtest::DialogTest {
 protected:
  void SetUp() override {
    wbtest::DialogTest::SetUp();
    KvtGetErrorManager().Clear();
    // Taking the tones also empties their record, so the beep test counts only its own.
    uitest::TakeTones();
  }
  void TearDown() override {
    KvtGetErrorManager().Clear();
    wbtest::DialogTest::TearDown();
  }
  // Runs Report(force); the lines of each list dialog it showed, with the selected line's index.
  std::vector<std::vector<CString>> Reported(int force, int* selected = nullptr) {
    std::vector<std::vector<CString>> shown;
    // The script runs once per list dialog, so the result stays empty and selected stays untouched
    // when Report shows none.
    uitest::OnDialog(16384, [&](uitest::DialogDriver& d) {
      shown.push_back(d.Items(21679));
      if (selected) *selected = d.Selection(21679);
      d.Click(IDOK);
    });
    KvtGetErrorManager().Report(force);
    // The script holds references to this function's locals and must not outlive the call, even
    // when no dialog used it.
    uitest::ClearScripts();
    return shown;
  }
};

TEST_F(ErrorManagerTest, TheMostRecentErrorComesFirstAndTheListShowsOnce) {
  CErrorManager& manager = KvtGetErrorManager();
  manager.Translate(1, "A");
  manager.Translate(2, "B");
  EXPECT_EQ(manager.GetNumError(), 2);
  // Index 0 is the newest entry: code 2 was added last, and "A" has moved to index 1.
  EXPECT_EQ(manager.GetCode(0), 2u);
  EXPECT_STREQ(manager.GetText(1), "A");
  int selected = -1;
  EXPECT_EQ(Reported(0, &selected), (std::vector<std::vector<CString>>{{"[2] B", "[1] A"}}));
  EXPECT_EQ(selected, 0);
  EXPECT_TRUE(Reported(0).empty()) << "nothing new since it was shown";
  // A nonzero force shows the list even though nothing was added since the last showing.
  EXPECT_EQ(Reported(1).size(), 1u);
  EXPECT_EQ(manager.GetNumError(), 2) << "showing keeps the entries";
  // A null text is accepted and listed as empty after its code. The new entry also makes Report(0)
  // show the whole list again.
  manager.Translate(3, nullptr);
  EXPECT_EQ(Reported(0), (std::vector<std::vector<CString>>{{"[3] ", "[2] B", "[1] A"}}));
}

TEST_F(ErrorManagerTest, TheListHoldsSixteenErrorsOfAtMost131Characters) {
  wbtest::AssertCounter asserts;
  CErrorManager manager;
  EXPECT_EQ(manager.GetCode(0), 0u);
  EXPECT_STREQ(manager.GetText(0), "");
  EXPECT_EQ(asserts.Units().size(), 2u) << "reading an empty list is reported";
  // The list keeps 16 entries and refuses the 17th instead of pushing out the oldest, so code 16
  // stays at index 0. The refusal is the third assertion.
  for (UINT code = 1; code <= 17; ++code) manager.Translate(code, "x");
  EXPECT_EQ(manager.GetNumError(), 16);
  EXPECT_EQ(manager.GetCode(0), 16u) << "the 17th was dropped";
  EXPECT_EQ(asserts.Units().size(), 3u);
  // Valid indices end at 15; reading 16 gives 0 and is reported.
  EXPECT_EQ(manager.GetCode(16), 0u);
  EXPECT_EQ(asserts.Units().size(), 4u);
  // Signal replaces the list where Translate adds to it: the count falls from 16 to 1. The 200
  // characters are cut to 131.
  manager.Signal(40, std::string(200, 'L').c_str());
  EXPECT_EQ(manager.GetNumError(), 1);
  EXPECT_EQ(std::string(manager.GetText(0)), std::string(131, 'L'));
}

TEST_F(ErrorManagerTest, TheListsHelpOpensItsTopic) {
  KvtGetErrorManager().Translate(5, "Platte voll");
  // Two requests are expected, one from the hidden button's command and one from F1, both with
  // context 512.
  const std::vector<ULONG_PTR> contexts = workbenchtest::HelpContextsOf("WORKBENCH_IDD_ERRMAN", 512, [&] {
    uitest::OnDialog(16384, [](uitest::DialogDriver& d) {
      EXPECT_FALSE(d.IsVisible(22035));
      ::SendMessage(d.Handle(), WM_COMMAND, MAKEWPARAM(22035, BN_CLICKED), 0);
      d.PressKey(VK_F1);
      d.Click(IDOK);
    });
    KvtGetErrorManager().Report(1);
  });
  EXPECT_EQ(contexts, (std::vector<ULONG_PTR>{512, 512}));
}

TEST_F(ErrorManagerTest, TheErrorMessageBeepsUntilConfirmed) {
  CErrDialog dialog("Die Aufzeichnung wurde unterbrochen.", nullptr);
  const INT_PTR result = Run(dialog, CErrDialog::IDD, [&](uitest::DialogDriver& d) {
    EXPECT_EQ(d.Text(21759), CString("Die Aufzeichnung wurde unterbrochen."));
    EXPECT_EQ(::GetParent(d.Handle()), nullptr);
    // Timers run on the test clock and fire when messages are pumped: nothing at 4999 ms, the
    // first tone at 5000, one more within the next 3000.
    m_clock.Advance(4999);
    uitest::PumpMessages();
    EXPECT_TRUE(uitest::TakeTones().empty());
    m_clock.Advance(1);
    uitest::PumpMessages();
    EXPECT_EQ(uitest::TakeTones(), (std::vector<uitest::Tone>{{400, 200}}));
    m_clock.Advance(3000);
    uitest::PumpMessages();
    EXPECT_EQ(uitest::TakeTones().size(), 1u);
    // The window's close command silences it; the message stays.
    ::SendMessage(d.Handle(), WM_CLOSE, 0, 0);
    // Well beyond the 3000 ms that brought a tone before, so silence here means the beeping has
    // stopped.
    m_clock.Advance(10000);
    uitest::PumpMessages();
    EXPECT_TRUE(uitest::TakeTones().empty());
    EXPECT_TRUE(::IsWindowVisible(d.Handle()));
    d.Click(IDOK);
  });
  EXPECT_EQ(result, IDOK);
}

TEST_F(ErrorManagerTest, TheRecordsStreamFormAndItsCopy) {
  CDestMsg message;
  message.m_nFirst = 1;
  message.m_strText = "ab";
  message.m_nSecond = 2;
  message.m_nThird = 3;
  message.m_nFourth = 4;
  CMemFile file;
  {
    // The inner scope closes the archive, which flushes its buffer into the file before the length
    // is read.
    CArchive out(&file, CArchive::store);
    message.Serialize(out);
  }
  // Each number takes four bytes, low byte first; the string is a length byte and its characters,
  // after m_nFirst: 4 + 3 + 12 = 19 bytes.
  const std::vector<BYTE> expected{1, 0, 0, 0, 2, 'a', 'b', 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0};
  ASSERT_EQ(file.GetLength(), expected.size());
  std::vector<BYTE> bytes(expected.size());
  file.SeekToBegin();
  file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
  EXPECT_EQ(bytes, expected);

  // Through the object stream, with the class tag and schema 10.
  CMemFile objects;
  {
    CArchive out(&objects, CArchive::store);
    out << &message;
  }
  objects.SeekToBegin();
  CObject* read = nullptr;
  {
    CArchive in(&objects, CArchive::load);
    in >> read;
  }
  auto* back = dynamic_cast<CDestMsg*>(read);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->m_nFirst, 1);
  EXPECT_EQ(back->m_strText, CString("ab"));
  EXPECT_EQ(back->m_nFourth, 4);
  EXPECT_EQ(CDestMsg::GetThisClass()->m_wSchema, 10u);
  // The caller owns the copy. Changing the source afterwards shows that the two share neither text
  // nor numbers.
  CDestMsg* copy = back->Copy();
  back->m_strText = "zz";
  back->m_nThird = 9;
  EXPECT_EQ(copy->m_strText, CString("ab"));
  EXPECT_EQ(copy->m_nThird, 3);
  delete copy;
  // Frees back too, which is the same object under another type.
  delete read;
}

}  // namespace
