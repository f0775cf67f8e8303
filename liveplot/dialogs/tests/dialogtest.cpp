/*
 * Gives each dialog test a known start state and records what the program shows as Box values that
 * compare directly. A test queues its answer before the click that raises a message box, because
 * the box runs modally inside that click; the script then stores the box and presses the button.
 * TearDown drops scripts left over and fails the case if a dialog appeared that no script
 * expected. The file helpers and the help recorder prepare what the dialogs read from disk.
 */
#include "dialogtest.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>

#include "bedrock/bedrockmodule.h"
#include "commons/commonsutil.h"
#include "platform/base/filesystem.h"
#include "platform/base/paths.h"
#include "testsupport/tempfolder.h"

#include "liveplot/shell/liveplotapp.h"
#include "platform/ui/dialog.h"
#include "platform/ui/window.h"
#include "prompter/kvmsgbox.h"

namespace dialogtest {

std::ostream& operator<<(std::ostream& out, const Box& box) {
  return out << "{\"" << box.text << "\", " << (box.yesNo ? "Yes/No" : "OK") << ", " << box.icon << "}";
}

Box BoxOf(const CString& text, UINT style) {
  Box box;
  box.text = text.GetString();
  // The low four bits of a style hold the buttons and the next four the icon, so each is masked
  // before comparing: MB_YESNO | MB_ICONEXCLAMATION is 0x34 and gives Yes/No with '!'.
  box.yesNo = (style & 0x0F) == MB_YESNO;
  if ((style & 0xF0) == MB_ICONSTOP) box.icon = 'S';
  if ((style & 0xF0) == MB_ICONEXCLAMATION) box.icon = '!';
  return box;
}

lpnames::Ask Asker(std::vector<Box>& asked, std::vector<int> answers) {
  // The answers sit behind a shared pointer so that copies of the returned function use up one
  // common list. The questions go to the caller's vector by reference, which must outlive the
  // function.
  auto left = std::make_shared<std::vector<int>>(std::move(answers));
  return [&asked, left](const CString& text, UINT style) {
    asked.push_back(BoxOf(text, style));
    if (left->empty()) return static_cast<int>(KVID_OK);
    const int answer = left->front();
    left->erase(left->begin());
    return answer;
  };
}

void PutFile(const CString& path, bool readOnly) {
  std::string native;
  ASSERT_TRUE(platform::NativePath(path, &native, true)) << path.GetString();
  std::filesystem::create_directories(std::filesystem::path(native).parent_path());
  testsupport::WriteBytes(native, "");
  if (readOnly) {
    ASSERT_TRUE(::SetFileAttributes(path, FILE_ATTRIBUTE_READONLY));
  }
}

CString FreshUserFolder(const char* relative) {
  const CString folder = CString(KvtGetUserPath()) + relative;
  std::string native;
  EXPECT_TRUE(platform::NativePath(folder, &native, true));
  std::error_code ignored;
  // A failed removal is ignored here, but create_directories throws if the folder cannot be made.
  std::filesystem::remove_all(native, ignored);
  std::filesystem::create_directories(native);
  return folder;
}

std::vector<ULONG_PTR> HelpRecorder::asked;

namespace {
BOOL KeepHelp(HWND, LPCSTR, UINT, ULONG_PTR context) {
  // The handler is a plain function without an object, which is why the list is static; the
  // constructor empties it for each recorder.
  HelpRecorder::asked.push_back(context);
  return TRUE;
}
}  // namespace

HelpRecorder::HelpRecorder(const std::vector<std::pair<std::string, ULONG_PTR>>& topics)
    : m_lock(testsupport::LockHelpMap()) {
  const std::string program = bedrock::ModuleFile(nullptr);
  const std::string name = program.substr(program.find_last_of('/') + 1);
  m_map = program.substr(0, program.find_last_of('/') + 1) + "QUILMARA.HH";
  std::ofstream map(m_map);
  map << "x HS_DEFAULT_HELP_PAGE 1\n";
  // For a test program named "tests", topic "IDD_X" with context 195 becomes the line "x
  // HS_tests_IDD_X 195".
  for (const auto& [topic, context] : topics) map << "x HS_" << name << "_" << topic << " " << context << "\n";
  map.close();
  asked.clear();
  m_previous = platform::ui::SetHelpHandler(KeepHelp);
}

HelpRecorder::~HelpRecorder() {
  // The members are destroyed after this body, so the file lock is still held while the map is
  // removed.
  platform::ui::SetHelpHandler(m_previous);
  std::remove(m_map.c_str());
}

void DialogTest::SetUp() {
  uitest::ClearScripts();
  uitest::TakeUnexpectedDialogs();
  boxes.clear();
  CLivePlotApp::SetOpenDialog(nullptr);
  CLivePlotApp::SetLastSigFolder("");
  CLivePlotApp::SetStartModesForTesting(FALSE, FALSE);
}

void DialogTest::TearDown() {
  uitest::ClearScripts();
  CLivePlotApp::SetOpenDialog(nullptr);
  CLivePlotApp::SetStartModesForTesting(FALSE, FALSE);
  EXPECT_TRUE(uitest::TakeUnexpectedDialogs().empty());
}

void AnswerBox(std::vector<Box>& boxes, int button) {
  uitest::OnDialogCaption(kCaption, [&boxes, button](uitest::DialogDriver& d) {
    Box box;
    // The suite's box shows its text in control 101 and its icon in 100.
    box.text = static_cast<const char*>(d.Text(101));
    box.yesNo = ::GetDlgItem(d.Handle(), KVID_YES) != nullptr && ::GetDlgItem(d.Handle(), KVID_NO) != nullptr;
    if (const HWND icon = ::GetDlgItem(d.Handle(), 100)) {
      // System icons are shared, so loading the same one again gives the same handle and comparing
      // handles identifies it.
      const auto shown = reinterpret_cast<HICON>(::SendMessage(icon, STM_GETICON, 0, 0));
      if (shown == ::LoadIcon(nullptr, IDI_HAND)) box.icon = 'S';
      if (shown == ::LoadIcon(nullptr, IDI_EXCLAMATION)) box.icon = '!';
    }
    boxes.push_back(box);
    d.Click(button);
  });
}

void DialogTest::Answer(int button) { AnswerBox(boxes, button); }

std::vector<Box> DialogTest::TakeBoxes() {
  std::vector<Box> taken;
  // Swapping leaves the member empty, so the next call returns just the boxes shown after this
  // one.
  taken.swap(boxes);
  return taken;
}

const Ending kEndings[3] = {
    {"OK", [](uitest::DialogDriver& d) { d.Click(IDOK); }, IDOK},
    {"Cancel", [](uitest::DialogDriver& d) { d.Click(IDCANCEL); }, IDCANCEL},
    {"close box", [](uitest::DialogDriver& d) { ::SendMessage(d.Handle(), WM_CLOSE, 0, 0); }, IDCANCEL},
};

void WorkspaceFolderTest::SetUp() {
  DialogTest::SetUp();
  independent = FreshUserFolder("LivePlot\\Workspace\\Independent\\");
  FreshUserFolder("LivePlot\\Workspace\\Reviewer\\");
  PutFile(independent + "Demo.lpw");
  lists = FreshUserFolder("LivePlot\\GraphList\\");
}

}  // namespace dialogtest
