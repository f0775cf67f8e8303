#include "commons/keyboarddlg.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/control.h"
#include "platform/ui/testdriver.h"
#include "testroot.h"
#include "testsupport/tempfolder.h"
#include "uihost.h"

using testsupport::ReadBytes;
using testsupport::WriteBytes;

namespace {

// An edit that notes the characters that reach it, with their key data.
class CharEdit : public CEdit {
 public:
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
    if (message == WM_CHAR) {
      typed += static_cast<char>(wParam);
      keyData.push_back(lParam);
    }
    return CEdit::OnWndMsg(message, wParam, lParam, result);
  }
  std::string typed;
  std::vector<LPARAM> keyData;
};

// Key numbers (id - 100) with their five layout values; the circumflex key is a dead key of the
// non-English files, combined with a and A.
const char kKeys[] =
    "[Version]\r\nMajor=1\r\nMinor=0\r\n"
    "[0]\r\nlayout1=97\r\nlayout2=65\r\nlayout3=230\r\nlayout4=65\r\nlayout5=97\r\n"       // a, id 100
    "[23]\r\nlayout1=120\r\nlayout2=88\r\nlayout3=0\r\nlayout4=88\r\nlayout5=120\r\n"      // x, id 123
    "[26]\r\nlayout1=49\r\nlayout2=38\r\n"                                                 // 1 and &, id 126
    "[36]\r\nlayout1=94\r\nlayout2=176\r\n"                                                // ^, id 136
    "[37]\r\nlayout1=0\r\n"                                                                // blank, id 137
    "[COMBINDCHAR]\r\nchar0=^\r\nNUMCOMBINDCHAR=1\r\n"
    "[COMBIND_^]\r\na_L=226\r\nA_U=194\r\n";

constexpr int kA = 100, kX = 123, kOne = 126, kCircumflex = 136, kBlank = 137, kMissing = 138;
constexpr int kCapsLock = 148, kRightShift = 149, kLeftShift = 150, kCtrl = 153, kAlt = 154;

class KeyboardTest : public commonstest::UiHostTest {
 protected:
  void SetUp() override {
    commonstest::UiHostTest::SetUp();
    templates = commonstest::Root() + "/TEMPLATE/";
    std::filesystem::create_directories(templates);
    for (const char* name : {"hwsetup.ini", "EnKeyboard.Ini", "GerKeyboard.Ini", "SpnKeyboard.Ini"}) {
      std::filesystem::remove(templates + name);
    }
    ASSERT_TRUE(line.Create(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, CRect(10, 10, 200, 30), &host, 1));
    ASSERT_TRUE(memo.Create(WS_CHILD | WS_VISIBLE | ES_MULTILINE, CRect(10, 40, 200, 120), &host, 2));
  }
  void TearDown() override {
    if (kb && kb->GetSafeHwnd()) kb->DestroyWindow();
    kb.reset();
    commonstest::UiHostTest::TearDown();
  }
  // The language in hwsetup.ini and, unless null, the keyboard file; then the keyboard over the host.
  void Open(const char* language, const char* file) {
    WriteBytes(templates + "hwsetup.ini", std::string("[Keyboard language]\r\nLanguage=") + language + "\r\n");
    if (file) WriteBytes(templates + file, kKeys);
    kb = std::make_unique<CKeyboardDlg>(&host);
    ASSERT_TRUE(kb->Create(&host));
    kb->ShowWindow(SW_SHOW);
  }
  // The user was typing into the control, then touches the keyboard.
  void TypeInto(CWnd& control) {
    host.SetActiveWindow();
    control.SetFocus();
    kb->SetActiveWindow();
  }
  void Touch(int id) { uitest::DialogDriver(kb->m_hWnd).Click(id); }
  std::string Caption(int id) { return std::string(uitest::DialogDriver(kb->m_hWnd).Text(id)); }
  bool Enabled(int id) { return uitest::DialogDriver(kb->m_hWnd).IsEnabled(id); }
  // A pixel of the key's face, inside its rounded border and away from its centred caption.
  COLORREF Face(int id) {
    CRect key;
    kb->GetDlgItem(id)->GetWindowRect(&key);
    kb->ScreenToClient(&key);
    const uitest::WindowPicture picture = uitest::GrabWindow(kb->m_hWnd);
    return picture.width > key.left + 14 ? picture.At(key.left + 14, key.top + 14) : CLR_INVALID;
  }

  std::string templates;
  CharEdit line;
  CharEdit memo;
  std::unique_ptr<CKeyboardDlg> kb;
};

TEST_F(KeyboardTest, ShiftLastsOneCharacterAndCapsLockUntilTouchedAgain) {
  Open("English", "EnKeyboard.Ini");
  TypeInto(line);
  // After each key: the caption of the a key, and what the line has received.
  const struct {
    int id;
    const char* captionA;
    const char* typed;
  } steps[] = {
      {kLeftShift, "A", ""},  {kA, "a", "A"},       {kA, "a", "Aa"},           {kRightShift, "A", "Aa"},
      {kOne, "a", "Aa&"},     {kBlank, "a", "Aa&"}, {kCapsLock, "A", "Aa&"},   {kRightShift, "a", "Aa&"},
      {kA, "A", "Aa&a"},      {kX, "A", "Aa&aX"},   {kCtrl, "A", "Aa&aX"},     {kAlt, "A", "Aa&aX"},
      {kA, "A", "Aa&aXA"},    {kCapsLock, "a", "Aa&aXA"},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.id);
    Touch(s.id);
    uitest::PumpMessages();
    EXPECT_EQ(Caption(kA), s.captionA);
    EXPECT_EQ(line.typed, s.typed);
  }
  for (LPARAM data : line.keyData) EXPECT_EQ(data, 1966081);
  // English has no Ctrl+Alt layout: Shift and Caps Lock stay usable.
  EXPECT_TRUE(Enabled(kLeftShift));
  EXPECT_TRUE(Enabled(kCapsLock));
}

TEST_F(KeyboardTest, BlankKeysAndTheAmpersandShowAsTheFileSays) {
  Open("English", "EnKeyboard.Ini");
  EXPECT_EQ(Caption(kOne), "1");
  EXPECT_EQ(Caption(kBlank), "");
  EXPECT_EQ(Caption(kMissing), "");
  TypeInto(line);
  Touch(kLeftShift);
  EXPECT_EQ(Caption(kOne), "&&");  // shows one ampersand
  EXPECT_EQ(Caption(kBlank), "");
}

TEST_F(KeyboardTest, CtrlAltLayoutOfTheGermanFileLastsOneCharacter) {
  Open("German", "GerKeyboard.Ini");
  TypeInto(line);
  Touch(kCtrl);
  EXPECT_EQ(Caption(kA), "a");
  Touch(kAlt);
  EXPECT_EQ(Caption(kA), "\xE6");
  for (int id : {kLeftShift, kRightShift, kCapsLock}) EXPECT_FALSE(Enabled(id)) << id;
  Touch(kA);
  uitest::PumpMessages();
  EXPECT_EQ(line.typed, "\xE6");
  EXPECT_EQ(Caption(kA), "a");
  for (int id : {kLeftShift, kRightShift, kCapsLock}) EXPECT_TRUE(Enabled(id)) << id;
}

TEST_F(KeyboardTest, DeadKeyCombinesWithTheNextKeyOrTypesBoth) {
  Open("German", "GerKeyboard.Ini");
  TypeInto(line);
  Touch(kCircumflex);
  uitest::PumpMessages();
  EXPECT_EQ(line.typed, "");
  Touch(kA);
  Touch(kCircumflex);
  Touch(kX);
  uitest::PumpMessages();
  EXPECT_EQ(line.typed, "\xE2^x");

  // A dead key has a face of its own; in the shift layout the key is no dead key and looks like the rest.
  EXPECT_NE(Face(kCircumflex), Face(kA));
  Touch(kLeftShift);
  EXPECT_EQ(Face(kCircumflex), Face(kA));
}

TEST_F(KeyboardTest, MultiLineEditHasItsSelectionReplacedAtOnce) {
  Open("English", "EnKeyboard.Ini");
  memo.SetWindowText("alt");  // the caret at the start, nothing selected
  TypeInto(memo);
  Touch(kX);
  CString text;
  memo.GetWindowText(text);
  EXPECT_EQ(std::string(text), "xalt");
  uitest::PumpMessages();
  EXPECT_EQ(memo.typed, "");  // no character message
}

TEST_F(KeyboardTest, KeysDoNothingBeforeAnotherWindowHadTheFocus) {
  Open("English", "EnKeyboard.Ini");
  host.SetActiveWindow();
  ::SetFocus(nullptr);
  kb->SetActiveWindow();
  Touch(kLeftShift);
  Touch(kA);
  uitest::PumpMessages();
  EXPECT_EQ(Caption(kA), "a");
  EXPECT_EQ(line.typed, "");
}

TEST_F(KeyboardTest, MissingKeyboardFileLeavesEveryKeyBlank) {
  Open("Spanish", nullptr);
  const std::string written = ReadBytes(templates + "SpnKeyboard.Ini");
  EXPECT_NE(written.find("Major=1"), std::string::npos);
  EXPECT_NE(written.find("Minor=0"), std::string::npos);
  for (int id : {kA, kX, kOne, kCircumflex}) EXPECT_EQ(Caption(id), "") << id;
}

TEST(KeyboardTexts, CountsAndCodesAreKeptWithinTheirRanges) {
  CProfile file(4096);
  const struct {
    const char* count;
    int expected;
  } counts[] = {{"3", 3}, {"9", 5}, {"-2", 0}, {"99999999999", 5}, {"zwei", 0}};
  for (const auto& c : counts) {
    file.SetContents((std::string("[COMBINDCHAR]\nchar0=^\nchar4=~\nNUMCOMBINDCHAR=") + c.count + "\n").c_str());
    CString keys[commons::kKeyboardKeys * commons::kKeyboardColumns];
    CString dead[commons::kKeyboardDeadKeys];
    int n = -1;
    commons::ReadKeyboardTexts(file, 1, keys, dead, &n);
    EXPECT_EQ(n, c.expected) << c.count;
    EXPECT_EQ(std::string(dead[4]), "~");
    commons::ReadKeyboardTexts(file, 0, keys, dead, &n);
    EXPECT_EQ(std::string(dead[0]), "");  // English reads no dead keys
  }
  const struct {
    const char* text;
    const char* caption;
  } codes[] = {{"65", "A"}, {"0", ""}, {"", ""}, {"256", ""}, {"-65", ""}, {"252", "\xFC"}};
  for (const auto& c : codes) EXPECT_EQ(std::string(commons::KeyboardCharacter(c.text)), c.caption) << c.text;
}

}  // namespace
