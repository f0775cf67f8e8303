/*
 * Answers the user name and password dialog by script and checks what arrives in the caller's two
 * buffers. A script has to be registered before GetUserNamePwd is called, because it runs while
 * that call has the dialog open. The fixture starts each test without old scripts and fails it if
 * a dialog appeared that no script was waiting for.
 */
#include <cstdio>
#include <gtest/gtest.h>
#include <string>

#include "bedrock/credentials.h"
#include "platform/ui/dialog.h"
#include "platform/ui/testdriver.h"
#include "testsupport/tempfolder.h"

namespace {

class CredentialsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    uitest::StartToolkit();
    uitest::ClearScripts();
    // Discards what earlier tests left behind, so that TearDown judges this test alone.
    uitest::TakeUnexpectedDialogs();
    ResetBuffers();
  }
  // The caller's buffers as the dialog first finds them.
  void ResetBuffers() {
    std::snprintf(user_, sizeof user_, "%s", "M\xFCller");
    std::snprintf(password_, sizeof password_, "%s", "geheim");
  }
  void TearDown() override { EXPECT_TRUE(uitest::TakeUnexpectedDialogs().empty()); }

  // Room for 474 characters and the terminating null, which is where the 600 character name is
  // cut.
  char user_[475];
  char password_[475];
};

TEST_F(CredentialsTest, AnswersAndTheCallersBuffers) {
  const std::string longName(600, 'n');
  struct Case {
    const char* name;
    // An empty string is different from null: it clears the edit, and confirming then empties the
    // buffer.
    const char* newUser;  // null: leave the edit as it is
    const char* newPassword;
    bool confirm;
    bool escape;
    int result;
    std::string user, password;
  } cases[] = {
      {"unchanged", nullptr, nullptr, true, false, 1, "M\xFCller", "geheim"},
      {"edited", "Technik", "n3u!", true, false, 1, "Technik", "n3u!"},
      {"emptied", "", "", true, false, 1, "", ""},
      {"cut to the buffer", longName.c_str(), "x", true, false, 1, std::string(474, 'n'), "x"},
      {"cancelled", "Technik", "n3u!", false, false, 0, "M\xFCller", "geheim"},
      {"escape", "Technik", "n3u!", false, true, 0, "M\xFCller", "geheim"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The row before may have changed the buffers, while every row expects the dialog to open with
    // the same two texts.
    ResetBuffers();
    CString shownUser, shownPassword, caption;
    uitest::OnDialog(101, [&](uitest::DialogDriver& d) {
      caption = d.Caption();
      shownUser = d.Text(1003);
      shownPassword = d.Text(1004);
      // The cancelled rows type new texts too, so their unchanged buffers prove that the edits
      // were dropped.
      if (c.newUser) d.SetText(1003, c.newUser);
      if (c.newPassword) d.SetText(1004, c.newPassword);
      if (c.escape)
        d.PressKey(VK_ESCAPE);
      else
        d.Click(c.confirm ? IDOK : IDCANCEL);
    });
    EXPECT_EQ(GetUserNamePwd(nullptr, user_, password_), c.result);
    EXPECT_EQ(caption, "Benutzerdaten f\xFCr automatische Wiederherstellung");
    EXPECT_EQ(shownUser, "M\xFCller");
    EXPECT_EQ(shownPassword, "geheim");
    EXPECT_EQ(std::string(user_), c.user);
    EXPECT_EQ(std::string(password_), c.password);
  }
}

TEST_F(CredentialsTest, ThePasswordIsMasked) {
  const testsupport::TempFolder pictures{"bedrock-credentials"};
  LONG userStyle = 0, passwordStyle = 0;
  uitest::OnDialog(101, [&](uitest::DialogDriver& d) {
    // The controls exist only while the dialog is open, so their styles are fetched inside the
    // script and compared after the call.
    userStyle = ::GetWindowLong(::GetDlgItem(d.Handle(), 1003), GWL_STYLE);
    passwordStyle = ::GetWindowLong(::GetDlgItem(d.Handle(), 1004), GWL_STYLE);
    EXPECT_TRUE(d.SaveImage((pictures / "credentials.png").c_str()));
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(GetUserNamePwd(nullptr, user_, password_), 0);
  EXPECT_TRUE(passwordStyle & ES_PASSWORD);
  EXPECT_FALSE(userStyle & ES_PASSWORD);
}

}  // namespace
