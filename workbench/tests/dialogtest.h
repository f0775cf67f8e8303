// The base of Workbench's dialog tests: the toolkit, Workbench's templates and texts, the test program's
// template folder without the profiles a test writes, the test clock on which the profiles' retries wait,
// and a check that no dialog or message box was left to the test driver's defaults.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "platform/base/systime.h"
#include "platform/ui/dialog.h"
#include "platform/ui/testdriver.h"
#include "testroot.h"

namespace wbtest {

// Runs the modal dialog with the script (when it opens from the template); its result.
inline INT_PTR RunDialog(CDialog& dialog, UINT templateId, const std::function<void(uitest::DialogDriver&)>& script) {
  bool ran = false;
  uitest::OnDialog(templateId, [&](uitest::DialogDriver& driver) {
    ran = true;
    script(driver);
  });
  const INT_PTR result = dialog.DoModal();
  EXPECT_TRUE(ran) << "the dialog did not open";
  return result;
}

class DialogTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { uitest::StartToolkit(); }
  void SetUp() override {
    m_templates = Templates();
    for (const char* name : {"bposthres.ini", "hwsetup.ini"}) std::filesystem::remove_all(m_templates + name);
    platform::SetClock(&m_clock);
    uitest::TakeMessageBoxes();
    uitest::TakeUnexpectedDialogs();
  }
  void TearDown() override {
    uitest::ClearScripts();
    for (const CString& caption : uitest::TakeUnexpectedDialogs()) ADD_FAILURE() << "left open: " << caption.GetString();
    platform::SetClock(nullptr);
  }

  // Runs the dialog with the script; its result.
  static INT_PTR Run(CDialog& dialog, UINT templateId, const std::function<void(uitest::DialogDriver&)>& script) {
    return RunDialog(dialog, templateId, script);
  }

  std::string m_templates;
  platform::TestClock m_clock{SYSTEMTIME{2024, 3, 0, 4, 8, 0, 0, 0}};
};

}  // namespace wbtest
