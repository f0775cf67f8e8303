/*
 * Saves montages in catalogue rows and reads them back, with the montage itself serialized into
 * one binary column. Store streams the object through a memory file into the current row, and
 * Retrieve takes the bytes back through ReadMontageData. The listing set refuses edits on itself;
 * to read or write a full row it opens a short-lived second set of the plain table class, found by
 * the current row's id or opened on the whole table for adding. Saving under a new name combines
 * both: it checks names in a light listing, then adds a copy.
 */
#include "archivist/catalog/records/montage.h"

#include <cstring>

#include "archivist/catalog/records/infoset.h"
#include "archivist/montage/renamemontagedlg.h"
#include "archivist/storage/archivistmodule.h"
#include "bedrock/assertion.h"
#include "platform/base/archive.h"
#include "platform/base/file.h"
#include "platform/ui/dialog.h"

IMPLEMENT_DYNAMIC(CMontageSet, CInfoSet)
IMPLEMENT_DYNAMIC(CPhyMtgSet, CMontageSet)

namespace {
constexpr char kMontageSource[] = "Montage";
// "Another workstation changed this montage: rename it to keep your changes."
constexpr UINT kChangedElsewhere = 22355;
}  // namespace

CMontage& CMontage::operator=(const CMontage& other) {
  if (this == &other) return *this;
  // Each base copies only its own part, so both are called. The second brings the row id along,
  // which a caller making a new row has to clear again.
  CPhysicalMontage::operator=(other);
  CDbObject::operator=(other);
  m_strDbOwnerId = other.m_strDbOwnerId;
  return *this;
}

void CMontage::SetDbOwnerId(const char* ownerId) {
  CInfoSet::KeepText(m_strDbOwnerId, ownerId, kMaxDbObjIdLength, kMontageSource);
}

int CMontage::ReadMontageData(const BYTE* bytes, size_t length) {
  // The memory file takes a 32-bit length; without this test 4294967296 bytes would be cast to 0.
  if (length > 0xFFFFFFFFu) AfxThrowArchiveException(CArchiveException::genericException);
  // The memory file only reads the caller's bytes (it is attached without growth and never written).
  CMemFile file(const_cast<BYTE*>(bytes), static_cast<UINT>(length));
  CArchive ar(&file, CArchive::load, 4096);
  // Read into a separate object, owned here, so an exception halfway leaves this montage
  // unchanged. Passing the run-time class makes the archive check the object's type, on which the
  // static_cast below relies.
  std::unique_ptr<CObject> read(ar.ReadObject(RUNTIME_CLASS(CPhysicalMontage)));
  ar.Close();
  if (!read) return 0;
  // Only the physical part is assigned; row id, times and owner stay as they are.
  CPhysicalMontage::operator=(*static_cast<CPhysicalMontage*>(read.get()));
  return 1;
}

int CMontage::SaveAsPhysicalMontage(CKorvantaDatabase* database, const char* ownerId, CString& newId,
                                    CString& newName) {
  CPhyMtgSet names(database);
  CString statement;
  // Only id and name are selected, so checking names does not load the montage data of every row.
  statement.Format("SELECT %s, %s FROM %s", CMontageSet::GetFieldNameDbObjId(), CMontageSet::GetFieldNameMontageName(),
                   CMontageSet::GetTableNamePhyMontage());
  if (!names.OpenSet(statement, nullptr)) return 0;
  if (names.IsEOF() && names.IsBOF()) {
    names.Close();
    return 0;
  }
  CString name = GetMontageName();
  CString warning = ArchivistLoadString(kChangedElsewhere);
  // Every attempt is compared with all rows again from the first. Case is ignored, so "LONG" is
  // taken when "Long" exists. The dialog changes name in place, which is why the next round offers
  // the last attempt.
  for (;;) {
    bool taken = false;
    for (names.MoveFirst(); !taken && !names.IsEOF(); names.MoveNext())
      taken = name.CompareNoCase(names.GetFieldAt(CMontageSet::GetFieldNameMontageName())) == 0;
    if (!taken) break;
    CDlgRenameMontage dialog;
    dialog.SetWarningMsg(warning);
    if (!dialog.Rename(name)) {
      names.Close();
      return 1;
    }
  }
  CMontage copy;
  copy = *this;
  copy.ResetDbObjId();
  copy.SetDbOwnerId(ownerId);
  copy.SetMontageName(name);
  const int added = names.AddNewPhyMtg(&copy);
  names.Close();
  if (!added) return 0;
  // Read only after adding, because the id is created while the copy is stored into the new row.
  newId = copy.GetDbObjId();
  newName = name;
  return 1;
}

int CMontage::Retrieve(CMontageSet* set) {
  if (!CInfoSet::IsUsableForRecord(set, kMontageSource)) return 0;
  set->RetrieveDbObject(*this);
  SetDbOwnerId(set->GetFieldAt(CMontageSet::GetFieldNameDbOwnerId()));
  // Set before "Data" is read: a stream replaces this name with its own, while a NULL value
  // returns early and leaves the column's name in force.
  SetMontageName(set->GetFieldAt(CMontageSet::GetFieldNameMontageName()));
  COleVariant data;
  try {
    data = set->GetFieldValue(CMontageSet::GetFieldNameData());
  } catch (const _com_error& error) {
    KvtDbDeleteException(error);
    return 0;
  } catch (CException* e) {
    e->Delete();
    return 0;
  }
  if (data.vt == VT_NULL) return 1;
  // Only a one-dimensional byte array is accepted; another type or shape gives 0 before the bytes
  // are touched. The id, times, owner and name are already replaced by then.
  if (data.vt != (VT_ARRAY | VT_UI1) || !data.parray || data.parray->cDims != 1) return 0;
  CByteArray bytes;
  data.GetByteArrayFromVariantArray(bytes);
  return ReadMontageData(bytes.GetData(), static_cast<size_t>(bytes.GetSize()));
}

int CMontage::Store(CMontageSet* set) {
  if (!CInfoSet::IsUsableForRecord(set, kMontageSource)) return 0;
  set->StoreDbObject(*this);
  set->SetFieldAt(CMontageSet::GetFieldNameDbOwnerId(), m_strDbOwnerId);
  set->SetFieldAt(CMontageSet::GetFieldNameMontageName(), GetMontageName());
  CByteArray bytes;
  try {
    CMemFile file(1024);
    CArchive ar(&file, CArchive::store, 4096);
    ar.WriteObject(static_cast<const CPhysicalMontage*>(this));
    // Closing flushes the archive's buffer into the file, so it must come before GetLength, or the
    // tail of the montage would be missing. The rewind after it is needed because writing left the
    // position at the end.
    ar.Close();
    bytes.SetSize(static_cast<INT_PTR>(file.GetLength()));
    file.SeekToBegin();
    if (!bytes.IsEmpty()) file.Read(bytes.GetData(), static_cast<UINT>(bytes.GetSize()));
  } catch (CException* e) {
    e->Delete();
    return 0;
  }
  try {
    set->SetFieldValue(CMontageSet::GetFieldNameData(), COleVariant(bytes));
  } catch (const _com_error& error) {
    CString text;
    text.Format("%s :%s", KvtDbGetExceptionStrCode(error), KvtDbGetExceptionDescription(error));
    MessageBox(nullptr, text, nullptr, MB_OK);
    KvtDbDeleteException(error);
    return 0;
  }
  return 1;
}

CString CMontageSet::GetDefaultSQL() { return CString("SELECT * FROM ") + GetTableNamePhyMontage(); }

int CMontageSet::Retrieve(CMontage* montage) {
  CheckCurrentRow();
  return montage ? montage->Retrieve(this) : 1;
}

int CMontageSet::Update(CMontage* montage) {
  if (!montage || IsClone()) return 0;
  BeginUpdate(*montage);
  if (!montage->Store(this)) return 0;
  return UpdateCurrent(ArchivistLoadString(23597));
}

int CMontageSet::Delete() { return DeleteCurrent(ArchivistLoadString(23597)); }

int CMontageSet::IsPhyMtgChanged(CMontage* montage) {
  CheckCurrentRow();
  CMontage current;
  current.Retrieve(this);
  return montage && *montage != current ? 1 : 0;
}

std::unique_ptr<CMontageSet> CMontageSet::OpenRow(const CString& id) {
  auto row = std::make_unique<CMontageSet>(GetDatabase());
  // The id is passed as a value for the placeholder, not pasted into the statement. An id without
  // a row still opens, giving an empty set, so callers test IsEmpty as well as null.
  row->SetFilter("[DbObjId] = ?", {Ado::Value(id)});
  if (!row->OpenSet()) return nullptr;
  return row;
}

CString CPhyMtgSet::GetFieldAt(LPCSTR column) {
  if (!column || CString(column).CompareNoCase(GetFieldNameData()) != 0) return CMontageSet::GetFieldAt(column);
  std::unique_ptr<CMontageSet> row = OpenRow(CMontageSet::GetFieldAt(GetFieldNameDbObjId()));
  if (!row) return CString();
  // The second set is a plain CMontageSet, so this call reads the column itself and does not come
  // back into this override.
  CString data = row->IsEmpty(0) ? CString() : row->GetFieldAt(GetFieldNameData());
  row->Close();
  return data;
}

int CPhyMtgSet::SetFieldAt(LPCSTR, LPCSTR) { return 0; }
int CPhyMtgSet::AddNew() { return 0; }
int CPhyMtgSet::Edit() { return 0; }
int CPhyMtgSet::Update() { return 0; }
int CPhyMtgSet::Update(CMontage*) { return 0; }

int CPhyMtgSet::Retrieve(CMontage* montage) {
  CheckCurrentRow();
  std::unique_ptr<CMontageSet> row = OpenRow(CMontageSet::GetFieldAt(GetFieldNameDbObjId()));
  if (!row) return 0;
  int result = 0;
  if (!row->IsEmpty(0)) {
    row->CMontageSet::Retrieve(montage);
    result = 1;
  }
  row->Close();
  return result;
}

int CPhyMtgSet::AddNewPhyMtg(CMontage* montage) {
  if (IsClone()) return 0;
  CMontageSet row(GetDatabase());
  if (!row.OpenSet()) return 0;
  // AddNew must come first: it puts the row into the added state in which Update gives the montage
  // a fresh id. The caller's montage carries that id afterwards.
  int result = row.AddNew() ? row.CMontageSet::Update(montage) : 0;
  row.Close();
  return result;
}

int CPhyMtgSet::EditPhyMtg(CMontage* montage) {
  if (IsClone()) return 0;
  std::unique_ptr<CMontageSet> row = OpenRow(CMontageSet::GetFieldAt(GetFieldNameDbObjId()));
  if (!row) return 0;
  if (row->IsEmpty(0)) {
    row->Close();
    return 0;
  }
  // Both sets can stand on the same table row, so this one drops its pending change and its lock
  // before the second asks for a lock of its own.
  const short mode = GetEditMode();
  if (mode == 1 || mode == 2) CancelUpdate();
  UnlockEdit();
  if (!row->LockEdit(0)) {
    row->Close();
    return 0;
  }
  row->Edit();
  row->CMontageSet::Update(montage);
  row->UnlockEdit();
  row->Close();
  return 1;
}
