// The physical montage editor's entry points: the copy the dialog edits is loaded from the catalogue or the
// caller, and after OK stored in the catalogue (with an audit entry) or handed back. A store that fails shows
// the dialog again with the user's montage, so that nothing typed is lost.
#include <memory>

#include "archivist/catalog/database/korvantadatabase.h"
#include "archivist/catalog/records/patient.h"
#include "archivist/montage/editphysmtgdlg.h"
#include "archivist/storage/archivistmodule.h"

namespace {

constexpr UINT kAuditCreated = 22417;
constexpr UINT kAuditEdited = 22418;

// The set of one montage row, by object id.
void FilterById(CInfoSet& set, const char* id) {
  CString filter;
  filter.Format("[%s] = ?", CInfoSet::GetFieldNameDbObjId());
  set.SetFilter(filter, {Ado::Value(id ? id : "")});
}

}  // namespace

void CEditPhysicalMontageDialog::StartNewMontage(const char* ownerId) {
  m_montage = CMontage();
  m_montage.SetDbOwnerId(ownerId);
  m_montage.SetMontageName("");
  m_montage.SetMapType(kSphere);
}

void CEditPhysicalMontageDialog::WriteAudit(UINT textId, const CString& montageName, const char* ownerId) {
  CString name = montageName;
  CPatient* found = nullptr;
  if (m_bOwnerIsPatient && m_pDatabase->GetPatientInfo(ownerId, found)) {
    const std::unique_ptr<CPatient> patient(found);
    CString person;
    person.Format("%s %s", patient->GetFirstName().GetString(), patient->GetLastName().GetString());
    name.Format("%s (%s)", montageName.GetString(), person.GetString());
  }
  CString text;
  text.Format(ArchivistLoadString(textId), name.GetString());
  m_pDatabase->AuditLog(text);
}

int CEditPhysicalMontageDialog::AddNew(const char* ownerId) {
  m_bPrintRequired = 0;
  m_bReadOnly = 0;
  m_bChanged = 0;
  if (!m_pDatabase) return 0;
  StartNewMontage(ownerId);
  for (;;) {
    if (DoModal() != IDOK) return 0;
    CPhyMtgSet set(m_pDatabase);
    CString filter;
    filter.Format("[%s] = ?", CMontageSet::GetFieldNameDbOwnerId());
    set.SetFilter(filter, {Ado::Value(ownerId ? ownerId : "")});
    if (!set.OpenSet()) return 0;
    if (!set.AddNewPhyMtg(&m_montage)) {
      SetChanged();
      set.Close();
      continue;
    }
    set.RequerySet(nullptr);
    set.Close();
    WriteAudit(kAuditCreated, m_montage.GetMontageName(), ownerId);
    return 1;
  }
}

int CEditPhysicalMontageDialog::Edit(CString ownerId, const char* montageId) {
  m_bPrintRequired = 0;
  m_bReadOnly = 0;
  m_bChanged = 0;
  if (!m_pDatabase) return 0;
  // The row as read: a stored row that differs from it when the user is done was changed elsewhere.
  CMontage reference;
  {
    CPhyMtgSet set(m_pDatabase);
    FilterById(set, montageId);
    if (!set.OpenSet()) return 0;
    // A row without montage data reads only its identity and name.
    m_montage = CMontage();
    if (set.IsEmpty(0) || !set.Retrieve(&m_montage) || !set.Retrieve(&reference)) {
      set.Close();
      return 0;
    }
    set.Close();
  }
  for (;;) {
    if (DoModal() != IDOK) return 0;
    CMontageSet set(m_pDatabase);
    FilterById(set, montageId);
    if (!set.OpenSet()) return 0;
    if (set.IsEmpty(0)) {
      // Deleted meanwhile: the user's montage becomes the row again.
      if (!set.AddNew() || !set.Update(&m_montage)) {
        SetChanged();
        set.Close();
        continue;
      }
      set.Close();
      return 1;
    }
    // A row another workstation holds, or one that cannot be written, brings the dialog back.
    if (!set.LockEdit(1)) {
      SetChanged();
      set.Close();
      continue;
    }
    CString auditName;
    if (set.IsPhyMtgChanged(&reference)) {
      set.UnlockEdit();
      CString newId, newName;
      if (!m_montage.SaveAsPhysicalMontage(m_pDatabase, ownerId, newId, newName)) {
        SetChanged();
        set.Close();
        continue;
      }
      if (!set.RequerySet(nullptr)) {
        set.Close();
        return 0;
      }
      auditName = newName;
    } else {
      if (!set.Edit() || !set.Update(&m_montage)) {
        set.UnlockEdit();
        SetChanged();
        set.Close();
        continue;
      }
      const int requeried = set.RequerySet(nullptr);
      set.UnlockEdit();
      if (!requeried) {
        set.Close();
        return 0;
      }
      auditName = m_montage.GetMontageName();
    }
    set.Close();
    WriteAudit(kAuditEdited, auditName, ownerId);
    return 1;
  }
}

void CEditPhysicalMontageDialog::Show(const char* montageId) {
  m_bPrintRequired = 0;
  m_bReadOnly = 1;
  if (!m_pDatabase) return;
  CPhyMtgSet set(m_pDatabase);
  FilterById(set, montageId);
  if (!set.OpenSet()) return;
  m_montage = CMontage();
  const bool read = !set.IsEmpty(0) && set.Retrieve(&m_montage);
  set.Close();
  if (read) DoModal();
}

CPhysicalMontage* CEditPhysicalMontageDialog::AddNew() {
  m_bPrintRequired = 0;
  m_bReadOnly = 0;
  m_bChanged = 0;
  StartNewMontage(CKorvantaDatabase::GetNewDbObjId());
  if (DoModal() != IDOK) return nullptr;
  auto* montage = new CPhysicalMontage;
  *montage = m_montage;
  return montage;
}

int CEditPhysicalMontageDialog::Edit(CPhysicalMontage* montage) {
  m_bPrintRequired = 0;
  m_bReadOnly = 0;
  m_bChanged = 0;
  if (!montage) return 0;
  m_montage = CMontage();
  m_montage.CPhysicalMontage::operator=(*montage);
  if (DoModal() != IDOK) return 0;
  *montage = m_montage;
  return 1;
}

void CEditPhysicalMontageDialog::Show(const CPhysicalMontage* montage) {
  m_bPrintRequired = 0;
  m_bReadOnly = 1;
  if (!montage) return;
  m_montage = CMontage();
  m_montage.CPhysicalMontage::operator=(*montage);
  DoModal();
}
