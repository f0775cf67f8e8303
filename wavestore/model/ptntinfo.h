// CPatientInfo: the patient data of a recording.
//
// Height and weight are kept as text in metres and kilograms ("%0.*f" with 8 decimals when set through
// SetHeight/SetWeight). Unit codes of the conversions: 0 the user's locale, 1 metric (m, kg), 2 imperial
// (ft, lb); another code is a failed precondition and counts as metric.
//
// Length limits (characters): ids 25, names 24, address 32, city/state/zip 16, country 24, phones 32,
// comment 64,000, height/weight 15, user fields 255. The one-argument setters report a longer text
// (unit "ptntinfo") and store it whole; the two-argument setters cut. The stored form has no limits.
//
// Stored form (data schema 3): WORD 3; ids 1 and 2, last and first name; double birth date; WORD sex;
// address, city, state, country, zip, home and work phone, comment, height, weight, user fields 1 to 5
// (texts). Loading accepts schemas 1 to 3 (2 adds height and weight, 3 the user fields; what an older
// schema lacks keeps its value); 0 or above 3 fails with bad schema.
#pragma once

#include "commons/datetime.h"
#include "platform/base/archive.h"
#include "platform/base/cstring.h"
#include "platform/base/object.h"

class CLightWeightPatientInfo;

class CPatientInfo : public CObject {
  DECLARE_SERIAL(CPatientInfo)
 public:
  // Empty texts, sex 0, born now.
  CPatientInfo();
  CPatientInfo(LPCSTR id1, LPCSTR id2, LPCSTR lastName, LPCSTR firstName, CSDateTime birthDate, UINT sex,
               LPCSTR address, LPCSTR city, LPCSTR state, LPCSTR zip, LPCSTR country, LPCSTR phoneHome,
               LPCSTR phoneWork, LPCSTR comment, double height, double weight, UINT unitCode);
  CPatientInfo(const CPatientInfo& other) : CObject() { *this = other; }
  CPatientInfo& operator=(const CPatientInfo& other);

  const CString& GetPatientId1() const { return m_strId1; }
  const CString& GetPatientId2() const { return m_strId2; }
  const CString& GetLastName() const { return m_strLastName; }
  const CString& GetFirstName() const { return m_strFirstName; }
  CSDateTime GetBirthDate() const { return m_dtBirth; }
  UINT GetSex() const { return m_wSex; }
  const CString& GetAddress() const { return m_strAddress; }
  const CString& GetCity() const { return m_strCity; }
  const CString& GetState() const { return m_strState; }
  const CString& GetZip() const { return m_strZip; }
  const CString& GetCountry() const { return m_strCountry; }
  const CString& GetPhoneHome() const { return m_strPhoneHome; }
  const CString& GetPhoneWork() const { return m_strPhoneWork; }
  const CString& GetComment() const { return m_strComment; }
  const CString& GetUserFieldP1() const { return m_strUser[0]; }
  const CString& GetUserFieldP2() const { return m_strUser[1]; }
  const CString& GetUserFieldP3() const { return m_strUser[2]; }
  const CString& GetUserFieldP4() const { return m_strUser[3]; }
  const CString& GetUserFieldP5() const { return m_strUser[4]; }
  // The stored texts of height (metres) and weight (kilograms).
  const CString& GetHeightText() const { return m_strHeight; }
  const CString& GetWeightText() const { return m_strWeight; }

  void SetPatientId1(LPCSTR text);
  void SetPatientId1(LPCSTR text, int maxLength);
  void SetPatientId2(LPCSTR text);
  void SetPatientId2(LPCSTR text, int maxLength);
  void SetLastName(LPCSTR text);
  void SetLastName(LPCSTR text, int maxLength);
  void SetFirstName(LPCSTR text);
  void SetFirstName(LPCSTR text, int maxLength);
  void SetAddress(LPCSTR text);
  void SetAddress(LPCSTR text, int maxLength);
  void SetCity(LPCSTR text);
  void SetCity(LPCSTR text, int maxLength);
  void SetState(LPCSTR text);
  void SetState(LPCSTR text, int maxLength);
  void SetZip(LPCSTR text);
  void SetZip(LPCSTR text, int maxLength);
  void SetCountry(LPCSTR text);
  void SetCountry(LPCSTR text, int maxLength);
  void SetPhoneHome(LPCSTR text);
  void SetPhoneHome(LPCSTR text, int maxLength);
  void SetPhoneWork(LPCSTR text);
  void SetPhoneWork(LPCSTR text, int maxLength);
  void SetComment(LPCSTR text);
  void SetComment(LPCSTR text, int maxLength);
  void SetUserFieldP1(LPCSTR text);
  void SetUserFieldP2(LPCSTR text);
  void SetUserFieldP3(LPCSTR text);
  void SetUserFieldP4(LPCSTR text);
  void SetUserFieldP5(LPCSTR text);
  void SetBirthDate(CSDateTime birthDate) { m_dtBirth = birthDate; }
  // 1 male and 2 female are kept, any other code stores 0 (unknown).
  void SetSex(UINT sex) { m_wSex = static_cast<WORD>(sex == 1 || sex == 2 ? sex : 0); }

  // The stored texts as they are given (metres, kilograms), as a catalogue row holds them.
  void SetHeightText(LPCSTR text) { m_strHeight = text ? text : ""; }
  void SetWeightText(LPCSTR text) { m_strWeight = text ? text : ""; }
  void SetHeight(double value, UINT unitCode);
  void SetWeight(double value, UINT unitCode);
  double GetHeight(UINT unitCode) const;
  double GetWeight(UINT unitCode) const;
  // Metric: "1.75" and "M" (or "kg"); imperial: "5 ft 9 in" (or "154 lb 5 oz") and an empty unit.
  void GetHeightAsString(CString& value, CString& unit, UINT unitCode) const;
  void GetWeightAsString(CString& value, CString& unit, UINT unitCode) const;
  // Value, one blank, unit.
  void GetHeightAsString(CString& text, UINT unitCode) const;
  void GetWeightAsString(CString& text, UINT unitCode) const;

  // Equal in every field but the user fields (texts case-sensitive).
  bool operator==(const CPatientInfo& other) const;
  bool operator!=(const CPatientInfo& other) const { return !(*this == other); }

  // Fills this record from an exchange record, cutting texts to the limits; 1 when every text was below
  // its limit, else 0. The user fields are not touched.
  int Init(const CLightWeightPatientInfo& info);
  // Fills the exchange record (metric, birth date "YYYY-MM-DD"); visit number and admission date stay.
  void CreateLightWeightCopy(CLightWeightPatientInfo& info) const;
  // Copies without limits: texts as they are, sex as given (low 16 bits), height and weight with two
  // decimals taken as metric whatever the record's unit code.
  void CopyLightWeightInfo(const CLightWeightPatientInfo& info);

  void Serialize(CArchive& ar) override;

 private:
  CString m_strId1, m_strId2, m_strLastName, m_strFirstName;
  CSDateTime m_dtBirth;
  WORD m_wSex = 0;
  CString m_strAddress, m_strCity, m_strState, m_strCountry, m_strZip, m_strPhoneHome, m_strPhoneWork;
  CString m_strComment, m_strHeight, m_strWeight;
  CString m_strUser[5];
};
