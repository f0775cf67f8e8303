// Text between Windows-1252 and wide characters, and the COM error box.
#include <gtest/gtest.h>

#include <string>

#include "archivist/storage/textconvert.h"
#include "bedrock/assertion.h"
#include "platform/base/comerror.h"
#include "platform/ui/dialog.h"
#include "platform/ui/testdriver.h"

namespace {

// The hook's signature has no room for a context, so the count lives outside the test and is reset
// before use.
int g_convertReports = 0;
int CountConvertReport(const char*, LONG, BOOL) {
  ++g_convertReports;
  return 0;
}

TEST(TextConversion, RoundTripsAndRefusesShortBuffers) {
  WCHAR wide[16];
  // The literal is split because a hexadecimal escape takes every hex digit that follows: in one
  // piece the "c" of "cken" would be read as part of it.
  ASSERT_EQ(ConvertToWCHAR("R\xFC" "cken", wide, 16), S_OK);
  EXPECT_EQ(std::u16string(wide), u"R\u00FCcken");
  char narrow[16];
  ASSERT_EQ(ConvertToMBCS(wide, narrow, 16), S_OK);
  EXPECT_STREQ(narrow, "R\xFC" "cken");
  // Six characters and the terminating zero need seven places.
  EXPECT_EQ(ConvertToWCHAR("R\xFC" "cken", wide, 7), S_OK);
  // A buffer one place short makes the call fail; the text is not passed off as converted after
  // cutting it.
  EXPECT_EQ(ConvertToWCHAR("R\xFC" "cken", wide, 6), E_FAIL);
  EXPECT_EQ(ConvertToMBCS(u"R\u00FCcken", narrow, 7), S_OK);
  EXPECT_EQ(ConvertToMBCS(u"R\u00FCcken", narrow, 6), E_FAIL);
  // What Windows-1252 cannot hold becomes the default character; the euro sign it can.
  ASSERT_EQ(ConvertToMBCS(u"\u4E2D \u20AC", narrow, 16), S_OK);
  // The Chinese character turns into "?", while the euro sign has a place of its own in
  // Windows-1252, 0x80.
  EXPECT_STREQ(narrow, "? \x80");
}

TEST(TextConversion, NullArgumentsAreFailedPreconditions) {
  const KvtAssertHook previous = KvtSetAssertHook(&CountConvertReport);
  g_convertReports = 0;
  WCHAR wide[4];
  char narrow[4];
  EXPECT_EQ(ConvertToWCHAR(nullptr, wide, 4), E_FAIL);
  EXPECT_EQ(ConvertToWCHAR("a", nullptr, 4), E_FAIL);
  EXPECT_EQ(ConvertToMBCS(nullptr, narrow, 4), E_FAIL);
  EXPECT_EQ(ConvertToMBCS(u"a", nullptr, 4), E_FAIL);
  KvtSetAssertHook(previous);
  // Four calls with one null argument each give four reports, so no call reports twice or fails
  // silently.
  EXPECT_EQ(g_convertReports, 4);
}

// Leaves an error with this description on the calling thread, where COM keeps one per thread.
// SetErrorInfo holds its own reference, so both local ones are released here.
void SetThreadError(const std::u16string& description) {
  ICreateErrorInfo* create = nullptr;
  ASSERT_EQ(CreateErrorInfo(&create), S_OK);
  create->SetDescription(const_cast<LPOLESTR>(description.c_str()));
  IErrorInfo* info = nullptr;
  ASSERT_EQ(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info)), S_OK);
  create->Release();
  ASSERT_EQ(SetErrorInfo(0, info), S_OK);
  info->Release();
}

TEST(ComErrorDisplay, ShowsTheDescriptionOfTheThreadsError) {
  uitest::StartToolkit();
  // Discards boxes left by earlier tests, so that the counts below are this test's own.
  uitest::TakeMessageBoxes();
  DisplayComError(1);
  EXPECT_TRUE(uitest::TakeMessageBoxes().empty()) << "no error information, no box";

  SetThreadError(u"Server nicht gefunden: \u00DCberpr\u00FCfen");
  // The answer must be prepared before the call, which shows the box and waits for it.
  uitest::AnswerMessageBox(IDOK);
  DisplayComError(1);
  std::vector<uitest::ShownMessageBox> shown = uitest::TakeMessageBoxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_STREQ(shown[0].text, "Server nicht gefunden: \xDC" "berpr\xFC" "fen");
  EXPECT_EQ(shown[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
  IErrorInfo* left = nullptr;
  // GetErrorInfo clears the thread's error as it hands it out, so S_FALSE shows that
  // DisplayComError had already fetched it.
  EXPECT_EQ(GetErrorInfo(0, &left), S_FALSE) << "the error was taken";

  // Taken without a box; a long description is cut to the message buffer.
  SetThreadError(u"still");
  DisplayComError(0);
  EXPECT_TRUE(uitest::TakeMessageBoxes().empty());
  EXPECT_EQ(GetErrorInfo(0, &left), S_FALSE);
  SetThreadError(std::u16string(3000, u'x'));
  uitest::AnswerMessageBox(IDOK);
  DisplayComError(1);
  shown = uitest::TakeMessageBoxes();
  ASSERT_EQ(shown.size(), 1u);
  // The 3000 characters are cut to 2047, which with the terminating zero fill 2048 places.
  EXPECT_EQ(std::string(shown[0].text), std::string(2047, 'x'));
}

}  // namespace
