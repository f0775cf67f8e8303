// CFileHeader: the descriptive header of a recording (description, institution, file type, creation time
// and the program versions that created it and wrote it last).
//
// Stored form (data schema 3): WORD 3, text description, text institution, WORD file type, double creation
// time, text created by, text last modified by. Storing first sets last modified by to the running
// program's version text, so storing also changes the object. Loading accepts schemas 0 to 3: before 2 the
// created-by text is "Quilmara 5.3 or earlier", before 3 last modified by is a copy of created by; above 3
// fails with bad schema.
#pragma once

#include "commons/datetime.h"
#include "platform/base/archive.h"
#include "platform/base/cstring.h"
#include "platform/base/object.h"

class CFileHeader : public CObject {
  DECLARE_SERIAL(CFileHeader)
 public:
  // Description and institution empty, file type 0, created now.
  CFileHeader();
  CFileHeader(LPCSTR description, LPCSTR institution, UINT fileType, CSDateTime created);

  // Sets the four fields and created by (the running program's version text); returns 1.
  int Create(LPCSTR description, LPCSTR institution, UINT fileType, CSDateTime created);

  const CString& GetFileDesc() const { return m_strFileDesc; }
  const CString& GetInstitution() const { return m_strInstitution; }
  UINT GetFileType() const { return m_wFileType; }
  CSDateTime GetCreationDateTime() const { return m_dtCreation; }
  const CString& GetCreatedBy() const { return m_strCreatedBy; }
  const CString& GetLastModifiedBy() const { return m_strLastModifiedBy; }

  void SetFileDesc(LPCSTR text) { m_strFileDesc = text; }
  void SetInstitution(LPCSTR text) { m_strInstitution = text; }
  // Keeps the low 16 bits (1 "SIG", 2 "SPC", 3 "SXT", 4 "REC", 5 "EMG").
  void SetFileType(UINT fileType) { m_wFileType = static_cast<WORD>(fileType); }
  void SetCreationDateTime(CSDateTime created) { m_dtCreation = created; }

  void Serialize(CArchive& ar) override;

  // "Quilmara <version> <qualifier> <build>" from the version texts 2, 3 and 6.
  static CString RunningVersionText();

 private:
  CString m_strFileDesc;
  CString m_strInstitution;
  WORD m_wFileType = 0;
  CSDateTime m_dtCreation;
  CString m_strCreatedBy;
  CString m_strLastModifiedBy;
};
