/*
 * Keeps a person's record as text fields with length limits, and moves it between setters, an
 * exchange record and an archive. Height and weight live as metric text: setters convert the given
 * unit to metres or kilograms and format it, getters parse that text and convert back, so stored
 * values do not depend on the unit a caller works in. Checked setters report an overlong text, and
 * cutting setters shorten it. Init takes the cutting route and honours the exchange record's unit
 * code, while CopyLightWeightInfo writes the members directly and bypasses both. A new field has
 * to be considered in assignment, comparison, both exchange directions and Serialize.
 */
#include "wavestore/model/ptntinfo.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "bedrock/assertion.h"
#include "commons/commonsutil.h"
#include "dossier/lightweightinfo.h"
#include "platform/base/exceptions.h"
#include "wavestore/files/wavestoremodule.h"

namespace {

constexpr int kIdLimit = 25, kNameLimit = 24, kAddressLimit = 32, kCityLimit = 16, kStateLimit = 16,
              kCountryLimit = 24, kZipLimit = 16, kPhoneLimit = 32, kCommentLimit = 64000, kNumberLimit = 15,
              kUserLimit = 255;
// Setters multiply by these factors and getters divide by the same ones, so a value set in feet or
// pounds comes back unchanged but for the rounding to eight decimals.
constexpr double kMetresPerFoot = 0.3048;
constexpr double kKilogramsPerPound = 0.45359237;

// The text is stored before the test, so a failed assertion does not shorten or reject it.
void Store(CString& field, LPCSTR text, int limit) {
  field = text;
  KVT_ASSERT(field.GetLength() <= limit, "ptntinfo");
}

// A negative maxLength switches the cut off; 0 leaves an empty field.
void StoreCut(CString& field, LPCSTR text, int maxLength) {
  field = text;
  if (maxLength >= 0 && field.GetLength() > maxLength) field = field.Left(maxLength);
}

// 1 metric or 2 imperial; the locale decides for 0; another code is reported and counts as metric.
UINT Resolve(UINT unitCode) {
  // Both directions of a conversion pass through here. With code 0 the answer follows the locale
  // at the time of the call, so a value set with 0 under one locale can come back in the other
  // unit after the locale changes.
  if (unitCode == 0) return KvtIsLocaleMetric() ? 1 : 2;
  if (unitCode != 1 && unitCode != 2) {
    KVT_ASSERT(false, "ptntinfo");
    return 1;
  }
  return unitCode;
}

// The stored number, read in the "C" form whatever the process locale; empty or unreadable text is 0.
double ParseNumber(const CString& text) {
  // from_chars takes the longest number at the start and ignores the rest: "70.5kg" gives 70.5 and
  // "1,75" gives 1. It skips no leading blank and accepts no plus sign, so " 1.75" and "+1.75"
  // give 0, as does a number outside the range of double.
  const char* begin = text.GetString();
  double value = 0;
  if (std::from_chars(begin, begin + text.GetLength(), value).ec != std::errc()) return 0;
  return value;
}

// Eight decimals are written whatever the value: 1.75 becomes "1.75000000". A text that is too
// long is reported but still returned whole.
CString MetricText(double metric) {
  CString text;
  text.Format("%0.*f", 8, metric);
  KVT_ASSERT(text.GetLength() <= kNumberLimit, "ptntinfo");
  return text;
}

void AsString(double metricValue, double imperialFactor, int parts, UINT metricUnit, UINT bigUnit,
              UINT smallUnit, UINT unitCode, CString& value, CString& unit) {
  // Both results are cleared first, so a unit code that is neither 1 nor 2 after the locale step
  // leaves them empty. In the imperial case unit stays empty, because value already carries both
  // unit names.
  value.Empty();
  unit.Empty();
  if (unitCode == 0) unitCode = KvtIsLocaleMetric() ? 1 : 2;
  if (unitCode == 1) {
    value.Format("%0.*f", 2, metricValue);
    unit = WavestoreLoadString(metricUnit);
  } else if (unitCode == 2) {
    // Splits the decimal value into whole big units and rounded small ones. For 1.75 m, 1.75 /
    // 0.3048 is about 5.741, so whole is 5, and 0.741 * 12 + 0.5 is about 9.4, which floor makes
    // 9: five feet nine inches.
    double imperial = metricValue / imperialFactor;
    int whole = static_cast<int>(imperial);
    int remainder = static_cast<int>(std::floor((imperial - whole) * parts + 0.5));
    value.Format("%d %s %d %s", whole, WavestoreLoadString(bigUnit).GetString(), remainder,
                 WavestoreLoadString(smallUnit).GetString());
  }
}

// Whether a text of the exchange record stays below the field's limit.
bool Fits(const char* text, int limit) { return static_cast<int>(strlen(text)) < limit; }

}  // namespace

// The 1 is the class schema given to the macro. It is separate from the data schema, the WORD that
// Serialize writes and tests itself.
IMPLEMENT_SERIAL(CPatientInfo, CObject, 1)

CPatientInfo::CPatientInfo() : m_dtBirth(CSDateTime::GetTickCount()) {}

// Goes through the checked setters, so overlong texts are reported and stored whole, a sex code
// other than 1 or 2 becomes 0, and height and weight are converted from unitCode. The user fields
// stay empty. Zip comes before country in this list, and the compiler cannot notice two swapped
// texts.
CPatientInfo::CPatientInfo(LPCSTR id1, LPCSTR id2, LPCSTR lastName, LPCSTR firstName, CSDateTime birthDate,
                           UINT sex, LPCSTR address, LPCSTR city, LPCSTR state, LPCSTR zip, LPCSTR country,
                           LPCSTR phoneHome, LPCSTR phoneWork, LPCSTR comment, double height, double weight,
                           UINT unitCode)
    : CPatientInfo() {
  SetPatientId1(id1);
  SetPatientId2(id2);
  SetLastName(lastName);
  SetFirstName(firstName);
  SetBirthDate(birthDate);
  SetSex(sex);
  SetAddress(address);
  SetCity(city);
  SetState(state);
  SetZip(zip);
  SetCountry(country);
  SetPhoneHome(phoneHome);
  SetPhoneWork(phoneWork);
  SetComment(comment);
  SetHeight(height, unitCode);
  SetWeight(weight, unitCode);
}

// The copy constructor relies on this method too, so a member left out here would be lost in both
// kinds of copy. The user fields are copied although operator== ignores them, hence two records
// that compare equal may still differ there.
CPatientInfo& CPatientInfo::operator=(const CPatientInfo& other) {
  if (this == &other) return *this;
  m_strId1 = other.m_strId1;
  m_strId2 = other.m_strId2;
  m_strLastName = other.m_strLastName;
  m_strFirstName = other.m_strFirstName;
  m_dtBirth = other.m_dtBirth;
  m_wSex = other.m_wSex;
  m_strAddress = other.m_strAddress;
  m_strCity = other.m_strCity;
  m_strState = other.m_strState;
  m_strCountry = other.m_strCountry;
  m_strZip = other.m_strZip;
  m_strPhoneHome = other.m_strPhoneHome;
  m_strPhoneWork = other.m_strPhoneWork;
  m_strComment = other.m_strComment;
  m_strHeight = other.m_strHeight;
  m_strWeight = other.m_strWeight;
  for (int i = 0; i < 5; ++i) m_strUser[i] = other.m_strUser[i];
  return *this;
}

void CPatientInfo::SetPatientId1(LPCSTR text) { Store(m_strId1, text, kIdLimit); }
// Init reaches the two-argument overloads through a table of member pointers, so they must all
// keep the same signature.
void CPatientInfo::SetPatientId1(LPCSTR text, int maxLength) { StoreCut(m_strId1, text, maxLength); }
void CPatientInfo::SetPatientId2(LPCSTR text) { Store(m_strId2, text, kIdLimit); }
void CPatientInfo::SetPatientId2(LPCSTR text, int maxLength) { StoreCut(m_strId2, text, maxLength); }
void CPatientInfo::SetLastName(LPCSTR text) { Store(m_strLastName, text, kNameLimit); }
void CPatientInfo::SetLastName(LPCSTR text, int maxLength) { StoreCut(m_strLastName, text, maxLength); }
void CPatientInfo::SetFirstName(LPCSTR text) { Store(m_strFirstName, text, kNameLimit); }
void CPatientInfo::SetFirstName(LPCSTR text, int maxLength) { StoreCut(m_strFirstName, text, maxLength); }
void CPatientInfo::SetAddress(LPCSTR text) { Store(m_strAddress, text, kAddressLimit); }
void CPatientInfo::SetAddress(LPCSTR text, int maxLength) { StoreCut(m_strAddress, text, maxLength); }
void CPatientInfo::SetCity(LPCSTR text) { Store(m_strCity, text, kCityLimit); }
void CPatientInfo::SetCity(LPCSTR text, int maxLength) { StoreCut(m_strCity, text, maxLength); }
void CPatientInfo::SetState(LPCSTR text) { Store(m_strState, text, kStateLimit); }
void CPatientInfo::SetState(LPCSTR text, int maxLength) { StoreCut(m_strState, text, maxLength); }
void CPatientInfo::SetZip(LPCSTR text) { Store(m_strZip, text, kZipLimit); }
void CPatientInfo::SetZip(LPCSTR text, int maxLength) { StoreCut(m_strZip, text, maxLength); }
void CPatientInfo::SetCountry(LPCSTR text) { Store(m_strCountry, text, kCountryLimit); }
void CPatientInfo::SetCountry(LPCSTR text, int maxLength) { StoreCut(m_strCountry, text, maxLength); }
void CPatientInfo::SetPhoneHome(LPCSTR text) { Store(m_strPhoneHome, text, kPhoneLimit); }
void CPatientInfo::SetPhoneHome(LPCSTR text, int maxLength) { StoreCut(m_strPhoneHome, text, maxLength); }
void CPatientInfo::SetPhoneWork(LPCSTR text) { Store(m_strPhoneWork, text, kPhoneLimit); }
void CPatientInfo::SetPhoneWork(LPCSTR text, int maxLength) { StoreCut(m_strPhoneWork, text, maxLength); }
void CPatientInfo::SetComment(LPCSTR text) { Store(m_strComment, text, kCommentLimit); }
void CPatientInfo::SetComment(LPCSTR text, int maxLength) { StoreCut(m_strComment, text, maxLength); }
// User fields have no cutting overload, so a caller that needs a text of at most 255 characters
// must shorten it beforehand.
void CPatientInfo::SetUserFieldP1(LPCSTR text) { Store(m_strUser[0], text, kUserLimit); }
void CPatientInfo::SetUserFieldP2(LPCSTR text) { Store(m_strUser[1], text, kUserLimit); }
void CPatientInfo::SetUserFieldP3(LPCSTR text) { Store(m_strUser[2], text, kUserLimit); }
void CPatientInfo::SetUserFieldP4(LPCSTR text) { Store(m_strUser[3], text, kUserLimit); }
void CPatientInfo::SetUserFieldP5(LPCSTR text) { Store(m_strUser[4], text, kUserLimit); }

// The imperial value is a decimal number of feet, not feet and inches: 5.5 with code 2 gives 5.5 *
// 0.3048 = 1.6764, stored as "1.67640000".
void CPatientInfo::SetHeight(double value, UINT unitCode) {
  m_strHeight = MetricText(Resolve(unitCode) == 2 ? value * kMetresPerFoot : value);
}

// The imperial value is a decimal number of pounds: 154 with code 2 is stored as "69.85322498".
void CPatientInfo::SetWeight(double value, UINT unitCode) {
  m_strWeight = MetricText(Resolve(unitCode) == 2 ? value * kKilogramsPerPound : value);
}

// Reads the stored text anew on each call. SetHeightText accepts a text without testing it, so an
// unreadable one shows up here as a height of 0.
double CPatientInfo::GetHeight(UINT unitCode) const {
  double metres = ParseNumber(m_strHeight);
  return Resolve(unitCode) == 2 ? metres / kMetresPerFoot : metres;
}

double CPatientInfo::GetWeight(UINT unitCode) const {
  double kilograms = ParseNumber(m_strWeight);
  return Resolve(unitCode) == 2 ? kilograms / kKilogramsPerPound : kilograms;
}

// A foot has 12 inches; 5, 6 and 7 are the string numbers of the metric, the big and the small
// unit name.
void CPatientInfo::GetHeightAsString(CString& value, CString& unit, UINT unitCode) const {
  AsString(ParseNumber(m_strHeight), kMetresPerFoot, 12, 5, 6, 7, unitCode, value, unit);
}

// A pound has 16 ounces. For 70 kg the division gives about 154.324 pounds, and 0.324 * 16 rounds
// to 5 ounces.
void CPatientInfo::GetWeightAsString(CString& value, CString& unit, UINT unitCode) const {
  AsString(ParseNumber(m_strWeight), kKilogramsPerPound, 16, 8, 9, 10, unitCode, value, unit);
}

// The unit is empty in the imperial case, so the joined text then ends with the blank.
void CPatientInfo::GetHeightAsString(CString& text, UINT unitCode) const {
  CString value, unit;
  GetHeightAsString(value, unit, unitCode);
  text = value + " " + unit;
}

void CPatientInfo::GetWeightAsString(CString& text, UINT unitCode) const {
  CString value, unit;
  GetWeightAsString(value, unit, unitCode);
  text = value + " " + unit;
}

// Height and weight are compared as text, not as numbers: "1.75" from CopyLightWeightInfo or
// SetHeightText differs from the "1.75000000" that SetHeight writes, though both read as 1.75.
bool CPatientInfo::operator==(const CPatientInfo& other) const {
  return m_strId1 == other.m_strId1 && m_strId2 == other.m_strId2 && m_strLastName == other.m_strLastName &&
         m_strFirstName == other.m_strFirstName && m_dtBirth == other.m_dtBirth && m_wSex == other.m_wSex &&
         m_strHeight == other.m_strHeight && m_strWeight == other.m_strWeight &&
         m_strAddress == other.m_strAddress && m_strCity == other.m_strCity && m_strState == other.m_strState &&
         m_strCountry == other.m_strCountry && m_strZip == other.m_strZip &&
         m_strPhoneHome == other.m_strPhoneHome && m_strPhoneWork == other.m_strPhoneWork &&
         m_strComment == other.m_strComment;
}

// A result of 0 does not mean that nothing was stored: the loop goes on after a text that is too
// long, and the remaining fields are filled as well. The texts of the exchange record must not be
// null, since Fits measures them with strlen.
int CPatientInfo::Init(const CLightWeightPatientInfo& info) {
  CSDateTime birth;
  birth.FromString(info.GetBirthDate());
  bool all = true;
  struct Field {
    // The type of this pointer selects the cutting overload of each setter; the one-argument form
    // does not match it.
    void (CPatientInfo::*set)(LPCSTR, int);
    const char* text;
    int limit;
  } fields[] = {
      {&CPatientInfo::SetPatientId1, info.GetPatientId1(), kIdLimit},
      {&CPatientInfo::SetPatientId2, info.GetPatientId2(), kIdLimit},
      {&CPatientInfo::SetLastName, info.GetLastName(), kNameLimit},
      {&CPatientInfo::SetFirstName, info.GetFirstName(), kNameLimit},
      {&CPatientInfo::SetAddress, info.GetAddress(), kAddressLimit},
      {&CPatientInfo::SetCity, info.GetCity(), kCityLimit},
      {&CPatientInfo::SetState, info.GetState(), kStateLimit},
      {&CPatientInfo::SetZip, info.GetZip(), kZipLimit},
      {&CPatientInfo::SetCountry, info.GetCountry(), kCountryLimit},
      {&CPatientInfo::SetPhoneHome, info.GetPhoneHome(), kPhoneLimit},
      {&CPatientInfo::SetPhoneWork, info.GetPhoneWork(), kPhoneLimit},
      {&CPatientInfo::SetComment, info.GetComment(), kCommentLimit},
  };
  for (const Field& f : fields) {
    // The source text is measured, not the field, because the field has already been cut after the
    // setter. An id of exactly 25 characters is stored whole and still turns the result to 0.
    if (!Fits(f.text, f.limit)) all = false;
    (this->*f.set)(f.text, f.limit);
  }
  SetBirthDate(birth);
  SetSex(info.GetSex());
  // The record's own unit code governs the conversion, and code 0 there means the locale of the
  // running process, not that of the record's origin.
  SetHeight(info.GetHeight(), info.GetUnitSystemCode());
  SetWeight(info.GetWeight(), info.GetUnitSystemCode());
  return all ? 1 : 0;
}

void CPatientInfo::CreateLightWeightCopy(CLightWeightPatientInfo& info) const {
  info.SetPatientId1(m_strId1);
  info.SetPatientId2(m_strId2);
  info.SetLastName(m_strLastName);
  info.SetFirstName(m_strFirstName);
  info.SetBirthDate(m_dtBirth.AsString(0x10));
  info.SetSex(m_wSex);
  info.SetAddress(m_strAddress);
  info.SetCity(m_strCity);
  info.SetState(m_strState);
  info.SetZip(m_strZip);
  info.SetCountry(m_strCountry);
  info.SetPhoneHome(m_strPhoneHome);
  info.SetPhoneWork(m_strPhoneWork);
  info.SetComment(m_strComment);
  // The unit code must agree with the two values that follow, which are asked for in metric
  // explicitly. An unreadable stored text goes out as 0. The user fields have no counterpart here
  // and are not handed over.
  info.SetUnitSystemCode(1);
  info.SetHeight(GetHeight(1));
  info.SetWeight(GetWeight(1));
}

void CPatientInfo::CopyLightWeightInfo(const CLightWeightPatientInfo& info) {
  m_strId1 = info.GetPatientId1();
  m_strId2 = info.GetPatientId2();
  m_strLastName = info.GetLastName();
  m_strFirstName = info.GetFirstName();
  m_dtBirth.FromString(info.GetBirthDate());
  // Bypasses SetSex, so a code such as 7 stays 7 here, while Init would store 0.
  m_wSex = static_cast<WORD>(info.GetSex());
  m_strAddress = info.GetAddress();
  m_strCity = info.GetCity();
  m_strState = info.GetState();
  m_strZip = info.GetZip();
  m_strCountry = info.GetCountry();
  m_strPhoneHome = info.GetPhoneHome();
  m_strPhoneWork = info.GetPhoneWork();
  m_strComment = info.GetComment();
  // Rounds to two decimals, so 1.756 is stored as "1.76". Init keeps eight decimals, and the same
  // exchange record can therefore give two records that compare unequal.
  m_strHeight.Format("%.2f", info.GetHeight());
  m_strWeight.Format("%.2f", info.GetWeight());
}

// Both branches must name the fields in the same order, in which country precedes zip, unlike in
// the setters and the constructor. A further field belongs at the end behind a higher schema
// number, with the number written and the upper bound of the test raised together; inserted
// elsewhere, it would shift the reading of older data.
void CPatientInfo::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << static_cast<WORD>(3);
    ar << m_strId1 << m_strId2 << m_strLastName << m_strFirstName;
    ar << m_dtBirth;
    ar << m_wSex;
    ar << m_strAddress << m_strCity << m_strState << m_strCountry << m_strZip << m_strPhoneHome
       << m_strPhoneWork << m_strComment << m_strHeight << m_strWeight;
    for (const CString& field : m_strUser) ar << field;
    return;
  }
  WORD schema = 0;
  ar >> schema;
  // The test stands before the first field is read, so a refused schema leaves the record as it
  // was.
  if (schema == 0 || schema > 3) AfxThrowArchiveException(CArchiveException::badSchema);
  ar >> m_strId1 >> m_strId2 >> m_strLastName >> m_strFirstName;
  ar >> m_dtBirth;
  ar >> m_wSex;
  ar >> m_strAddress >> m_strCity >> m_strState >> m_strCountry >> m_strZip >> m_strPhoneHome >> m_strPhoneWork >>
      m_strComment;
  if (schema >= 2) ar >> m_strHeight >> m_strWeight;
  if (schema >= 3)
    for (CString& field : m_strUser) ar >> field;
}
