/*
 * Fills, stores and loads the descriptive header of a recording. Both constructors go through
 * Create, which stamps the running program as creator; storing stamps it as last writer, and
 * loading fills in the texts that older layouts lack.
 */
#include "wavestore/model/fileheader.h"

#include <string>

#include "bedrock/versiontext.h"
#include "platform/base/exceptions.h"

// This class schema is separate from the data schema WORD in Serialize, which tells the field
// layouts apart.
IMPLEMENT_SERIAL(CFileHeader, CObject, 1)

CFileHeader::CFileHeader() { Create("", "", 0, CSDateTime::GetTickCount()); }

CFileHeader::CFileHeader(LPCSTR description, LPCSTR institution, UINT fileType, CSDateTime created) {
  Create(description, institution, fileType, created);
}

// Last modified by is not touched, so it stays empty in a new header until the first store.
int CFileHeader::Create(LPCSTR description, LPCSTR institution, UINT fileType, CSDateTime created) {
  m_strFileDesc = description;
  m_strInstitution = institution;
  m_wFileType = static_cast<WORD>(fileType);
  m_dtCreation = created;
  m_strCreatedBy = RunningVersionText();
  return 1;
}

CString CFileHeader::RunningVersionText() {
  // Each call of the version service reuses the thread's buffer: copy every word before the next call.
  std::string version = KvtGetVersionText(2);
  std::string qualifier = KvtGetVersionText(3);
  std::string build = KvtGetVersionText(6);
  CString text;
  text.Format("Quilmara %s %s %s", version.c_str(), qualifier.c_str(), build.c_str());
  return text;
}

void CFileHeader::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    m_strLastModifiedBy = RunningVersionText();
    ar << static_cast<WORD>(3);
    ar << m_strFileDesc << m_strInstitution << m_wFileType;
    ar << m_dtCreation;
    ar << m_strCreatedBy << m_strLastModifiedBy;
    return;
  }
  WORD schema = 0;
  ar >> schema;
  if (schema > 3) AfxThrowArchiveException(CArchiveException::badSchema);
  ar >> m_strFileDesc >> m_strInstitution >> m_wFileType;
  ar >> m_dtCreation;
  if (schema >= 2)
    ar >> m_strCreatedBy;
  else
    m_strCreatedBy = "Quilmara 5.3 or earlier";
  // Has to follow the created-by step, since the fallback copies the text set there.
  if (schema >= 3)
    ar >> m_strLastModifiedBy;
  else
    m_strLastModifiedBy = m_strCreatedBy;
}
