/*
 * Reads the patient and report records as raw memory: values go in through the setters and are
 * looked up again at fixed byte offsets, so a field that moves, grows or changes place fails here
 * even while setters and getters still agree with each other. Long texts are checked for their cut
 * and their terminator, and an assigned record for equality in all its bytes.
 */
#include "dossier/lightweightinfo.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

TEST(LightWeightPatientInfo, NewRecordHasTheContractValues) {
  CLightWeightPatientInfo info;
  const BYTE* bytes = reinterpret_cast<const BYTE*>(&info);
  // Sex "not given" at 1280, every other byte clear (texts empty, doubles 0, unit code 0).
  for (size_t i = 0; i < sizeof info; ++i) {
    // The four bytes 0xFF at 1280 to 1283 read as -1, or as the largest UINT.
    BYTE expected = (i >= 1280 && i < 1284) ? 0xFF : 0x00;
    ASSERT_EQ(bytes[i], expected) << "byte " << i;
  }
}

TEST(LightWeightPatientInfo, FieldsLandAtTheirOffsets) {
  CLightWeightPatientInfo info;
  info.SetCity("Bern");
  info.SetSex(7);  // stored as given, not normalised
  info.SetHeight(1.75);
  info.SetUnitSystemCode(2);
  const BYTE* bytes = reinterpret_cast<const BYTE*>(&info);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes + 1540)), "Bern");
  UINT sex;
  // Copied out instead of read through a cast pointer, which would break the aliasing rules.
  memcpy(&sex, bytes + 1280, 4);
  EXPECT_EQ(sex, 7u);
  double height;
  memcpy(&height, bytes + 67592, 8);
  EXPECT_EQ(height, 1.75);
  UINT code;
  memcpy(&code, bytes + 67608, 4);
  EXPECT_EQ(code, 2u);
}

TEST(LightWeightPatientInfo, SettersCutAtTheFieldAndTerminate) {
  CLightWeightPatientInfo info;
  std::string longName(300, 'x');
  info.SetLastName(longName.c_str());
  EXPECT_EQ(std::string(info.GetLastName()), std::string(255, 'x'));
  // The next field is untouched by the cut text.
  EXPECT_STREQ(info.GetFirstName(), "");
  std::string longComment(70000, 'c');
  info.SetComment(longComment.c_str());
  // 63999 characters and the terminator fill 64000 bytes; the name above keeps 255 of 300 in the
  // same way.
  EXPECT_EQ(strlen(info.GetComment()), 63999u);
  EXPECT_STREQ(info.GetVisitNumber(), "");
  info.SetLastName(nullptr);
  EXPECT_STREQ(info.GetLastName(), "");
}

TEST(LightWeightPatientInfo, CopyEqualsSourceInEveryByte) {
  CLightWeightPatientInfo source;
  source.SetPatientId1("P-17");
  source.SetComment("note");
  source.SetWeight(70.5);
  CLightWeightPatientInfo copy;
  copy = source;
  EXPECT_EQ(memcmp(&copy, &source, sizeof source), 0);
}

TEST(LightWeightFileReport, NewRecordAndSetters) {
  CLightWeightFileReport report;
  const BYTE* bytes = reinterpret_cast<const BYTE*>(&report);
  int reserved;
  memcpy(&reserved, bytes + 1284, 4);
  EXPECT_EQ(reserved, -1);
  report.SetReportType("EEG");
  report.SetContentsSize(4096);
  report.SetContentAsFile(std::string(400, 'p').c_str());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes + 768)), "EEG");
  UINT size;
  memcpy(&size, bytes + 1292, 4);
  EXPECT_EQ(size, 4096u);
  EXPECT_EQ(strlen(reinterpret_cast<const char*>(bytes + 1024)), 255u);
  // The sum is 1296, the first byte after the size, which occupies 1292 to 1295.
  EXPECT_EQ(bytes[1280 + 4 + 4 + 4 + 4], 0);  // reserved text after the cut path is still empty
}

}  // namespace
