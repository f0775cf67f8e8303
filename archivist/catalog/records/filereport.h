// CFileReportSet: the record set of "FileReport", the reports written on a recording (their contents
// compressed in a byte array). Rows are found by their file ("DbOwnerId", sorted by "ReportName") and by
// their own id.
#pragma once

#include "archivist/catalog/records/infoset.h"

class CFileReportSet : public CInfoSet {
  DECLARE_DYNAMIC(CFileReportSet)
 public:
  explicit CFileReportSet(CKorvantaDatabase* database) : CInfoSet(database) {}

  static LPCSTR GetTableNameFileReport() { return "FileReport"; }
  static LPCSTR GetFieldNameDbFileId() { return "DbOwnerId"; }
  static LPCSTR GetFieldNameReportName() { return "ReportName"; }
  static LPCSTR GetFieldNameContents() { return "ReportContents"; }
  static LPCSTR GetFieldNameDateCreated() { return "DateCreated"; }
  static LPCSTR GetFieldNameTimeCreated() { return "TimeCreated"; }
  static LPCSTR GetFieldNameAttribute() { return "Attribute"; }
  static LPCSTR GetFieldNameDbAuthorId() { return "DbAuthorId"; }
  static LPCSTR GetFieldNameSignature() { return "Signature"; }
  static LPCSTR GetFieldNameReportType() { return "ReportType"; }

  CString GetDefaultSQL() override;
  // Deletes the current row; 0, after the database error message, when the server refuses it.
  int Delete();
};
