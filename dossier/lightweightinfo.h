// CLightWeightPatientInfo and CLightWeightFileReport: the patient and report records handed to repository
// plug-ins through a pointer.
//
// Their bytes are a contract with separately built modules: 32-bit little-endian, fixed offsets, texts as
// zero-terminated Windows-1252 strings in fixed fields, no pointers and no virtual functions. Every offset
// is checked at compile time below; do not add members.
//
// Text setters copy at most the field's size minus one characters and always terminate the field (a
// longer text is cut); a null text stores the empty text. The records are plain values: copies are byte
// for byte.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/base/types.h"

// The plug-ins lay the doubles on 4-byte boundaries (the patient record is 67,612 bytes, not a multiple of 8).
#pragma pack(push, 4)

class CLightWeightPatientInfo {
 public:
  CLightWeightPatientInfo();

  const char* GetPatientId1() const { return m_szPatientId1; }
  const char* GetPatientId2() const { return m_szPatientId2; }
  const char* GetLastName() const { return m_szLastName; }
  const char* GetFirstName() const { return m_szFirstName; }
  const char* GetBirthDate() const { return m_szBirthDate; }
  UINT GetSex() const { return m_nSex; }
  const char* GetAddress() const { return m_szAddress; }
  const char* GetCity() const { return m_szCity; }
  const char* GetState() const { return m_szState; }
  const char* GetCountry() const { return m_szCountry; }
  const char* GetZip() const { return m_szZip; }
  const char* GetPhoneHome() const { return m_szPhoneHome; }
  const char* GetPhoneWork() const { return m_szPhoneWork; }
  const char* GetComment() const { return m_szComment; }
  const char* GetVisitNumber() const { return m_szVisitNumber; }
  const char* GetAdmissionDate() const { return m_szAdmissionDate; }
  double GetHeight() const { return m_dHeight; }
  double GetWeight() const { return m_dWeight; }
  // 0 the user's locale, 1 metric (metres, kilograms), 2 imperial (feet, pounds).
  UINT GetUnitSystemCode() const { return m_nUnitSystemCode; }

  void SetPatientId1(const char* text);
  void SetPatientId2(const char* text);
  void SetLastName(const char* text);
  void SetFirstName(const char* text);
  void SetBirthDate(const char* text);
  // Stored as given: 0 unknown, 1 male, 2 female; 0xFFFFFFFF in a new record (not given).
  void SetSex(UINT sex) { m_nSex = sex; }
  void SetAddress(const char* text);
  void SetCity(const char* text);
  void SetState(const char* text);
  void SetCountry(const char* text);
  void SetZip(const char* text);
  void SetPhoneHome(const char* text);
  void SetPhoneWork(const char* text);
  void SetComment(const char* text);
  void SetVisitNumber(const char* text);
  void SetAdmissionDate(const char* text);
  void SetHeight(double height) { m_dHeight = height; }
  void SetWeight(double weight) { m_dWeight = weight; }
  void SetUnitSystemCode(UINT code) { m_nUnitSystemCode = code; }

  char m_szPatientId1[256];
  char m_szPatientId2[256];
  char m_szLastName[256];
  char m_szFirstName[256];
  char m_szBirthDate[256];
  std::uint32_t m_nSex;
  char m_szAddress[256];
  char m_szCity[256];
  char m_szState[256];
  char m_szCountry[256];
  char m_szZip[256];
  char m_szPhoneHome[256];
  char m_szPhoneWork[256];
  char m_szComment[64000];
  char m_szVisitNumber[256];
  char m_szAdmissionDate[256];
  std::uint32_t m_nPadding;
  double m_dHeight;
  double m_dWeight;
  std::uint32_t m_nUnitSystemCode;
};

class CLightWeightFileReport {
 public:
  CLightWeightFileReport();

  void SetDbFileID(const char* text);
  void SetDbAuthorID(const char* text);
  void SetReportName(const char* text);
  void SetReportType(const char* text);
  void SetContentAsFile(const char* path);
  void SetContentsSize(UINT bytes) { m_nContentsSize = bytes; }

  // There are no getters: plug-ins read the fields at their offsets.
  char m_szDbFileID[256];
  char m_szDbAuthorID[256];
  char m_szReportName[256];
  char m_szReportType[256];
  char m_szContentAsFile[256];
  std::uint32_t m_nReserved1;
  std::int32_t m_nReserved2;
  std::uint32_t m_nReserved3;
  std::uint32_t m_nContentsSize;
  char m_szReserved[256];
  std::uint32_t m_nReserved4;
};

#pragma pack(pop)

static_assert(sizeof(CLightWeightPatientInfo) == 67612, "patient record size is fixed by the plug-ins");
static_assert(offsetof(CLightWeightPatientInfo, m_szPatientId2) == 256);
static_assert(offsetof(CLightWeightPatientInfo, m_szLastName) == 512);
static_assert(offsetof(CLightWeightPatientInfo, m_szFirstName) == 768);
static_assert(offsetof(CLightWeightPatientInfo, m_szBirthDate) == 1024);
static_assert(offsetof(CLightWeightPatientInfo, m_nSex) == 1280);
static_assert(offsetof(CLightWeightPatientInfo, m_szAddress) == 1284);
static_assert(offsetof(CLightWeightPatientInfo, m_szCity) == 1540);
static_assert(offsetof(CLightWeightPatientInfo, m_szState) == 1796);
static_assert(offsetof(CLightWeightPatientInfo, m_szCountry) == 2052);
static_assert(offsetof(CLightWeightPatientInfo, m_szZip) == 2308);
static_assert(offsetof(CLightWeightPatientInfo, m_szPhoneHome) == 2564);
static_assert(offsetof(CLightWeightPatientInfo, m_szPhoneWork) == 2820);
static_assert(offsetof(CLightWeightPatientInfo, m_szComment) == 3076);
static_assert(offsetof(CLightWeightPatientInfo, m_szVisitNumber) == 67076);
static_assert(offsetof(CLightWeightPatientInfo, m_szAdmissionDate) == 67332);
static_assert(offsetof(CLightWeightPatientInfo, m_nPadding) == 67588);
static_assert(offsetof(CLightWeightPatientInfo, m_dHeight) == 67592);
static_assert(offsetof(CLightWeightPatientInfo, m_dWeight) == 67600);
static_assert(offsetof(CLightWeightPatientInfo, m_nUnitSystemCode) == 67608);

static_assert(sizeof(CLightWeightFileReport) == 1556, "report record size is fixed by the plug-ins");
static_assert(offsetof(CLightWeightFileReport, m_szDbAuthorID) == 256);
static_assert(offsetof(CLightWeightFileReport, m_szReportName) == 512);
static_assert(offsetof(CLightWeightFileReport, m_szReportType) == 768);
static_assert(offsetof(CLightWeightFileReport, m_szContentAsFile) == 1024);
static_assert(offsetof(CLightWeightFileReport, m_nReserved1) == 1280);
static_assert(offsetof(CLightWeightFileReport, m_nReserved2) == 1284);
static_assert(offsetof(CLightWeightFileReport, m_nReserved3) == 1288);
static_assert(offsetof(CLightWeightFileReport, m_nContentsSize) == 1292);
static_assert(offsetof(CLightWeightFileReport, m_szReserved) == 1296);
static_assert(offsetof(CLightWeightFileReport, m_nReserved4) == 1552);
