/*
 * Checks patient data through its stored bytes, its unit conversions, its text limits and its
 * exchange with the lightweight form. PatientBytes builds the expected archive by hand, and the
 * tests load it, store it back or use it as a filled record. An assertion hook counts reports
 * instead of letting them through, which lets a test tell a setter that complains from one that
 * cuts silently. Init and CopyLightWeightInfo both take lightweight data but treat limits and
 * units differently.
 */
#include "wavestore/model/ptntinfo.h"

#include <gtest/gtest.h>
#include <string>

#include "archivebytes.h"
#include "bedrock/assertion.h"
#include "dossier/lightweightinfo.h"

using namespace wstest;

namespace {

int g_patientInfoReports = 0;
int CountPatientInfoReport(const char*, LONG, BOOL) {
  ++g_patientInfoReports;
  return 0;
}

// Each test starts with a count of zero; the hook found at SetUp is put back so that later tests
// do not count here.
class PatientInfo : public ::testing::Test {
 protected:
  void SetUp() override {
    g_patientInfoReports = 0;
    previous_ = KvtSetAssertHook(&CountPatientInfoReport);
  }
  void TearDown() override { KvtSetAssertHook(previous_); }
  KvtAssertHook previous_ = nullptr;
};

// Patient data of the given schema, byte by byte.
Bytes PatientBytes(unsigned schema) {
  // The order is the stored order, and each schema only appends to the one before. Height and
  // weight are texts with eight decimals, which the byte comparison after storing depends on.
  Bytes b;
  Put16(b, schema);
  for (const char* t : {"ID1", "ID2", "Muster", "Eva"}) PutText(b, t);
  PutDouble(b, 1.0e9);
  Put16(b, 2);
  for (const char* t : {"Weg 1", "Bern", "BE", "CH", "3000", "031", "032", "ok"}) PutText(b, t);
  if (schema >= 2) {
    PutText(b, "1.80000000");
    PutText(b, "80.00000000");
  }
  if (schema >= 3)
    for (const char* t : {"u1", "u2", "u3", "u4", "u5"}) PutText(b, t);
  return b;
}

TEST_F(PatientInfo, LoadsSchemasOneToThree) {
  for (unsigned schema : {1u, 2u, 3u}) {
    SCOPED_TRACE(schema);
    CPatientInfo p;
    ASSERT_EQ(LoadFailure(p, PatientBytes(schema)), 0);
    EXPECT_STREQ(p.GetFirstName(), "Eva");
    EXPECT_EQ(p.GetSex(), 2u);
    EXPECT_STREQ(p.GetComment(), "ok");
    // Fields that an older schema lacks stay at their defaults: height 0 and empty user texts.
    EXPECT_EQ(p.GetHeight(1), schema >= 2 ? 1.8 : 0.0);
    EXPECT_STREQ(p.GetUserFieldP5(), schema >= 3 ? "u5" : "");
  }
  for (unsigned schema : {0u, 4u}) {
    CPatientInfo p;
    EXPECT_EQ(LoadFailure(p, PatientBytes(schema)), CArchiveException::badSchema) << schema;
  }
}

TEST_F(PatientInfo, StoresSchemaThreeAndReadsItBack) {
  CPatientInfo p;
  ASSERT_EQ(LoadFailure(p, PatientBytes(3)), 0);
  EXPECT_EQ(StoreData(p), PatientBytes(3));
}

TEST_F(PatientInfo, HeightAndWeightConversions) {
  CPatientInfo p;
  // Unit 2 takes feet but the text is kept in metres: 5.5 * 0.3048 = 1.6764. Reading back in feet,
  // the half foot becomes 6 inches.
  p.SetHeight(5.5, 2);
  EXPECT_STREQ(p.GetHeightText(), "1.67640000");
  EXPECT_DOUBLE_EQ(p.GetHeight(2), 5.5);
  CString value, unit, joined;
  p.GetHeightAsString(value, unit, 2);
  EXPECT_STREQ(value, "5 ft 6 in");
  EXPECT_STREQ(unit, "");
  p.GetHeightAsString(joined, 2);
  // The joined form puts a space between value and unit, so an empty unit leaves a trailing space.
  EXPECT_STREQ(joined, "5 ft 6 in ");

  // 0.99 ft is 11.88 in, which rounds to 12.
  p.SetHeight(5.99, 2);
  p.GetHeightAsString(value, unit, 2);
  EXPECT_STREQ(value, "5 ft 12 in");  // the rounded inches are not carried into the feet

  p.SetWeight(70, 1);
  EXPECT_STREQ(p.GetWeightText(), "70.00000000");
  p.GetWeightAsString(value, unit, 1);
  EXPECT_STREQ(value, "70.00");
  EXPECT_STREQ(unit, "kg");
  // Half a pound is 8 of 16 ounces.
  p.SetWeight(154.5, 2);
  p.GetWeightAsString(value, unit, 2);
  EXPECT_STREQ(value, "154 lb 8 oz");
  EXPECT_EQ(g_patientInfoReports, 0);
  p.SetWeight(1, 7);  // unknown unit: reported, taken as metric
  EXPECT_STREQ(p.GetWeightText(), "1.00000000");
  EXPECT_EQ(g_patientInfoReports, 1);
}

TEST_F(PatientInfo, SettersReportOverlongTextAndKeepIt) {
  CPatientInfo p;
  // 3 is not accepted as a sex and becomes 0, without a report.
  p.SetSex(3);
  EXPECT_EQ(p.GetSex(), 0u);
  p.SetCity(std::string(16, 'c').c_str());
  EXPECT_EQ(g_patientInfoReports, 0);
  p.SetCity(std::string(17, 'c').c_str());
  EXPECT_EQ(g_patientInfoReports, 1);
  EXPECT_EQ(p.GetCity().GetLength(), 17);
  // With a length given, the text is cut to 16 before the limit is checked: the count of 2 below
  // comes from the user field alone.
  p.SetCity(std::string(17, 'c').c_str(), 16);
  EXPECT_EQ(p.GetCity().GetLength(), 16);
  p.SetUserFieldP1(std::string(256, 'u').c_str());
  EXPECT_EQ(g_patientInfoReports, 2);
}

TEST_F(PatientInfo, InitCutsToTheLimits) {
  struct Case {
    const char* name;
    void (CLightWeightPatientInfo::*set)(const char*);
    const CString& (CPatientInfo::*get)() const;
    int length;
    int kept;
    // Reaching the limit is enough for 0, even if nothing was cut: 24 of 24 characters give 0, 15
    // in the zip give 1.
    int result;  // 0 when the text reached its limit
  } cases[] = {
      {"first name at its limit", &CLightWeightPatientInfo::SetFirstName, &CPatientInfo::GetFirstName, 24, 24, 0},
      {"city beyond its limit", &CLightWeightPatientInfo::SetCity, &CPatientInfo::GetCity, 30, 16, 0},
      {"home phone at its limit", &CLightWeightPatientInfo::SetPhoneHome, &CPatientInfo::GetPhoneHome, 32, 32, 0},
      {"zip below its limit", &CLightWeightPatientInfo::SetZip, &CPatientInfo::GetZip, 15, 15, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CLightWeightPatientInfo info;
    info.SetBirthDate("1970-03-04");
    info.SetSex(2);
    info.SetUnitSystemCode(2);
    // Unit system 2 makes this 6 ft, and Init converts it: 6 * 0.3048 = 1.8288 m.
    info.SetHeight(6);
    (info.*c.set)(std::string(c.length, 'x').c_str());
    CPatientInfo p;
    p.SetUserFieldP1("kept");
    EXPECT_EQ(p.Init(info), c.result);
    EXPECT_EQ((p.*c.get)(), CString(std::string(c.kept, 'x').c_str()));
    EXPECT_STREQ(p.GetBirthDate().AsString(0x10), "1970-03-04");
    EXPECT_EQ(p.GetSex(), 2u);
    EXPECT_STREQ(p.GetHeightText(), "1.82880000");
    EXPECT_STREQ(p.GetUserFieldP1(), "kept");
  }
  EXPECT_EQ(g_patientInfoReports, 0);
}

TEST_F(PatientInfo, LightWeightCopiesBothWays) {
  CLightWeightPatientInfo fresh;  // sex not given: all bits set
  fresh.SetCity(std::string(40, 'c').c_str());
  fresh.SetHeight(1.756);
  fresh.SetUnitSystemCode(2);  // ignored: the copy takes metric values
  CPatientInfo p;
  p.CopyLightWeightInfo(fresh);
  // Only the low 16 bits of the unset sex remain, hence 65535.
  EXPECT_EQ(p.GetSex(), 65535u);
  // Unlike Init, this copy does not cut the city to 16, and it writes the height with two
  // decimals.
  EXPECT_EQ(p.GetCity().GetLength(), 40);
  EXPECT_STREQ(p.GetHeightText(), "1.76");

  CPatientInfo q;
  q.SetLastName("Muster");
  q.SetBirthDate(CSDateTime(1980, 1, 2, 0, 0, 0, 0));
  q.SetHeight(1.8, 1);
  q.SetSex(1);
  CLightWeightPatientInfo out;
  // Set beforehand to show that the copy leaves the visit number alone.
  out.SetVisitNumber("V9");
  q.CreateLightWeightCopy(out);
  EXPECT_STREQ(out.GetLastName(), "Muster");
  EXPECT_STREQ(out.GetBirthDate(), "1980-01-02");
  EXPECT_EQ(out.GetSex(), 1u);
  EXPECT_EQ(out.GetUnitSystemCode(), 1u);
  EXPECT_DOUBLE_EQ(out.GetHeight(), 1.8);
  EXPECT_STREQ(out.GetVisitNumber(), "V9");
}

TEST_F(PatientInfo, EqualityIgnoresUserFieldsOnly) {
  CPatientInfo a;
  ASSERT_EQ(LoadFailure(a, PatientBytes(3)), 0);
  CPatientInfo b = a;
  b.SetUserFieldP2("other");
  EXPECT_TRUE(a == b);
  // Differs from "ok" in case only, so the comparison is case-sensitive.
  b.SetComment("OK");
  EXPECT_TRUE(a != b);
}

}  // namespace
