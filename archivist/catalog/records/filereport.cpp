#include "archivist/catalog/records/filereport.h"

#include "archivist/storage/archivistmodule.h"

IMPLEMENT_DYNAMIC(CFileReportSet, CInfoSet)

CString CFileReportSet::GetDefaultSQL() { return CString("SELECT * FROM ") + GetTableNameFileReport(); }

int CFileReportSet::Delete() { return DeleteCurrent(ArchivistLoadString(23593)); }
