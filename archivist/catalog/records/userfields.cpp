/*
 * Holds ten display names in an array whose positions match the column table below: 0 to 4 are the
 * file fields, 5 to 9 the patient fields. Retrieve fills the array in one pass over the table, and
 * Update writes it back with one filtered query per name. Names that were never read are written
 * as empty texts, so changing a single name takes a Retrieve first.
 */
#include "archivist/catalog/records/userfields.h"

#include "archivist/catalog/ado/adorecordset.h"
#include "archivist/catalog/database/korvantadatabase.h"
#include "archivist/catalog/records/fileinfo.h"
#include "archivist/catalog/records/infoset.h"
#include "archivist/catalog/records/patient.h"

namespace {

// The columns of FileInfo and PatientInfo the ten names belong to, in the order of the names.
const char* const kColumns[CUserFieldsSet::kFields] = {
    CFileInfoSet::GetFieldNameUserFieldF1(), CFileInfoSet::GetFieldNameUserFieldF2(),
    CFileInfoSet::GetFieldNameUserFieldF3(), CFileInfoSet::GetFieldNameUserFieldF4(),
    CFileInfoSet::GetFieldNameUserFieldF5(), CPatientSet::GetFieldNameUserFieldP1(),
    CPatientSet::GetFieldNameUserFieldP2(),  CPatientSet::GetFieldNameUserFieldP3(),
    CPatientSet::GetFieldNameUserFieldP4(),  CPatientSet::GetFieldNameUserFieldP5()};

CString SelectAll() { return CString("SELECT * FROM ") + CUserFieldsSet::GetTableNameUserFields(); }

}  // namespace

void CUserFieldsSet::SetName(int index, const char* name) {
  CInfoSet::KeepText(m_names[index], name, kMaxNameLength, "KvDBSet");
}

int CUserFieldsSet::Retrieve() {
  // Emptied before the first test, so a failed call leaves no names from an earlier one.
  for (CString& name : m_names) name.Empty();
  if (!m_pDatabase) return 0;
  CAdoRecordSet set(m_pDatabase);
  if (!set.OpenSet(SelectAll(), nullptr)) return 0;
  try {
    while (!set.IsEOF()) {
      const CString column = set.GetFieldAt(GetFieldNamePhyFieldName());
      // A row for "UserFieldP2" matches at position 6, the one GetUserFieldNameP2 returns.
      for (int i = 0; i < kFields; ++i)
        if (column == kColumns[i]) m_names[i] = set.GetFieldAt(GetFieldNameUserFieldName());
      if (!set.MoveNext()) break;
    }
  } catch (const _com_error& error) {
    KvtDbDeleteException(error);
  }
  set.Close();
  return 1;
}

int CUserFieldsSet::UpdateAUsrFld(const char* column, const char* name) {
  if (!m_pDatabase) return 0;
  CAdoRecordSet set(m_pDatabase);
  // Set before the open, so that the query returns just this column's rows; the value travels as a
  // parameter and not as part of the SQL text.
  set.SetFilter(CString("[") + GetFieldNamePhyFieldName() + "] = ?", {Ado::Value(column ? column : "")});
  if (!set.OpenSet(SelectAll(), nullptr)) return 0;
  try {
    const CString wanted = name ? name : "";
    if (set.IsBOF() || set.IsEOF()) {
      if (set.AddNew()) {
        set.SetFieldAt(GetFieldNamePhyFieldName(), column);
        set.SetFieldAt(GetFieldNameUserFieldName(), wanted);
        set.Update();
      }
    } else if (set.GetFieldAt(GetFieldNameUserFieldName()) != wanted) {
      set.Edit();
      set.SetFieldAt(GetFieldNameUserFieldName(), wanted);
      set.Update();
    }
  } catch (const _com_error& error) {
    KvtDbDeleteException(error);
  }
  set.Close();
  return 1;
}

int CUserFieldsSet::Update() {
  // One failure turns the result to 0, and no later success restores it.
  int result = 1;
  for (int i = 0; i < kFields; ++i)
    if (UpdateAUsrFld(kColumns[i], m_names[i]) != 1) result = 0;
  return result;
}
