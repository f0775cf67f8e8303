/*
 * Checks that the run-time class registry keeps the first class under a name, reports and refuses
 * a second, and frees the name when the registered class leaves. A registration lasts as long as
 * its AFX_CLASSINIT object, so the nested blocks set the order of joining and leaving. The fixture
 * routes reports into g_reports through a sink, which it takes out again after the test.
 */
#include "platform/base/object.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/module.h"

namespace {

std::vector<std::string> g_reports;
void Catch(const std::string& text) { g_reports.push_back(text); }

class ClassRegistry : public ::testing::Test {
 protected:
  void SetUp() override {
    g_reports.clear();
    platform::SetFaultReportSinkForTesting(Catch);
  }
  void TearDown() override { platform::SetFaultReportSinkForTesting(nullptr); }

  // Same name, different sizes and schemas; lookups are compared by address, which tells who holds
  // the name.
  CRuntimeClass first_ = {"CTwiceNamed", 8, 1, nullptr, RUNTIME_CLASS(CObject)};
  CRuntimeClass second_ = {"CTwiceNamed", 16, 2, nullptr, RUNTIME_CLASS(CObject)};
};

TEST_F(ClassRegistry, ASecondClassUnderATakenNameIsReportedAndKeptOut) {
  {
    AFX_CLASSINIT one(&first_);
    EXPECT_TRUE(g_reports.empty());
    {
      AFX_CLASSINIT two(&second_);
      ASSERT_EQ(g_reports.size(), 1u);
      EXPECT_NE(g_reports[0].find("CTwiceNamed"), std::string::npos) << g_reports[0];
      EXPECT_NE(g_reports[0].find("not registered"), std::string::npos) << g_reports[0];
      EXPECT_EQ(CRuntimeClass::FromName("CTwiceNamed"), &first_);
    }
    // The refused class leaving takes nothing with it.
    EXPECT_EQ(CRuntimeClass::FromName("CTwiceNamed"), &first_);
  }
  EXPECT_EQ(CRuntimeClass::FromName("CTwiceNamed"), nullptr);

  // Once the name is free again, another class takes it without a report.
  AFX_CLASSINIT later(&second_);
  EXPECT_EQ(CRuntimeClass::FromName("CTwiceNamed"), &second_);
  EXPECT_EQ(g_reports.size(), 1u);
}

TEST_F(ClassRegistry, WithoutASinkTheReportGoesToTheErrorStreamWithTheProgramName) {
  platform::SetFaultReportSinkForTesting(nullptr);
  AFX_CLASSINIT one(&first_);
  testing::internal::CaptureStderr();
  { AFX_CLASSINIT two(&second_); }
  const std::string text = testing::internal::GetCapturedStderr();
  // Searching backwards from position 0 matches at the very start or not at all.
  EXPECT_EQ(text.rfind(platform::ExecutableName() + ": the run-time class CTwiceNamed", 0), 0u) << text;
}

}  // namespace
