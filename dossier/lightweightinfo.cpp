/*
 * Fills the fixed-size records that are passed on as raw bytes. Each constructor clears its record
 * and then sets the one field whose initial value is not zero; the text setters all go through one
 * bounded copy that takes the field's size from its array type.
 */
#include "dossier/lightweightinfo.h"

#include <cstring>

namespace {

// N is deduced from the array, so a setter cannot pass a wrong size. For a 256-byte field and a
// text of 300 characters, strnlen stops at 255; bytes 0 to 254 are copied and the terminator goes
// into byte 255. A null text has length 0, so only the terminator is written.
template <size_t N>
void CopyField(char (&field)[N], const char* text) {
  size_t length = text ? strnlen(text, N - 1) : 0;
  if (length) memcpy(field, text, length);
  field[length] = '\0';
}

}  // namespace

CLightWeightPatientInfo::CLightWeightPatientInfo() {
  // The whole record, padding included, is cleared so that copies and comparisons of its bytes are stable.
  memset(static_cast<void*>(this), 0, sizeof *this);
  // Must follow the memset, which would reset it to 0, the code for unknown rather than not given.
  m_nSex = 0xFFFFFFFFu;
}

void CLightWeightPatientInfo::SetPatientId1(const char* text) { CopyField(m_szPatientId1, text); }
void CLightWeightPatientInfo::SetPatientId2(const char* text) { CopyField(m_szPatientId2, text); }
void CLightWeightPatientInfo::SetLastName(const char* text) { CopyField(m_szLastName, text); }
void CLightWeightPatientInfo::SetFirstName(const char* text) { CopyField(m_szFirstName, text); }
void CLightWeightPatientInfo::SetBirthDate(const char* text) { CopyField(m_szBirthDate, text); }
void CLightWeightPatientInfo::SetAddress(const char* text) { CopyField(m_szAddress, text); }
void CLightWeightPatientInfo::SetCity(const char* text) { CopyField(m_szCity, text); }
void CLightWeightPatientInfo::SetState(const char* text) { CopyField(m_szState, text); }
void CLightWeightPatientInfo::SetCountry(const char* text) { CopyField(m_szCountry, text); }
void CLightWeightPatientInfo::SetZip(const char* text) { CopyField(m_szZip, text); }
void CLightWeightPatientInfo::SetPhoneHome(const char* text) { CopyField(m_szPhoneHome, text); }
void CLightWeightPatientInfo::SetPhoneWork(const char* text) { CopyField(m_szPhoneWork, text); }
// The largest field: up to 63,999 characters fit before the text is cut.
void CLightWeightPatientInfo::SetComment(const char* text) { CopyField(m_szComment, text); }
void CLightWeightPatientInfo::SetVisitNumber(const char* text) { CopyField(m_szVisitNumber, text); }
void CLightWeightPatientInfo::SetAdmissionDate(const char* text) { CopyField(m_szAdmissionDate, text); }

CLightWeightFileReport::CLightWeightFileReport() {
  memset(static_cast<void*>(this), 0, sizeof *this);
  // Set after the clearing for the same reason; the other reserved fields stay zero.
  m_nReserved2 = -1;
}

void CLightWeightFileReport::SetDbFileID(const char* text) { CopyField(m_szDbFileID, text); }
void CLightWeightFileReport::SetDbAuthorID(const char* text) { CopyField(m_szDbAuthorID, text); }
void CLightWeightFileReport::SetReportName(const char* text) { CopyField(m_szReportName, text); }
void CLightWeightFileReport::SetReportType(const char* text) { CopyField(m_szReportType, text); }
void CLightWeightFileReport::SetContentAsFile(const char* path) { CopyField(m_szContentAsFile, path); }
