#include "archivist/storage/archivistdialog.h"

#include "archivist/storage/archivistmodule.h"
#include "platform/ui/resource.h"

IMPLEMENT_DYNAMIC(CArchivistDialog, CDialog)

namespace {

// The loaded dialog template of that name in Archivist's resources; null when it has none.
HGLOBAL LoadArchivistTemplate(LPCSTR name) {
  const HINSTANCE module = ArchivistGetLibInstance();
  HRSRC found = module ? FindResource(module, name, RT_DIALOG) : nullptr;
  return found ? LoadResource(module, found) : nullptr;
}

}  // namespace

CArchivistDialog::CArchivistDialog(UINT templateId, CWnd* parent)
    : m_pArchivistParent(parent), m_nArchivistTemplate(templateId) {
  // The dialog names its template as one made from a program template would (GetTemplateId), although it
  // is bound from Archivist's resources.
  m_nIDHelp = templateId;
}

BOOL CArchivistDialog::Create(UINT templateId, CWnd* parent) { return Create(MAKEINTRESOURCE(templateId), parent); }

BOOL CArchivistDialog::Create(LPCSTR templateName, CWnd* parent) {
  HGLOBAL loaded = LoadArchivistTemplate(templateName);
  if (!loaded) return FALSE;
  const BOOL created = CreateIndirect(loaded, parent);
  FreeResource(loaded);
  return created;
}

INT_PTR CArchivistDialog::DoModal() {
  if (m_bTemplateLoaded) return CDialog::DoModal();
  HGLOBAL loaded = LoadArchivistTemplate(MAKEINTRESOURCE(m_nArchivistTemplate));
  if (!loaded) return -1;
  if (!InitModalIndirect(loaded, m_pArchivistParent)) {
    FreeResource(loaded);
    return -1;
  }
  m_bTemplateLoaded = 1;
  return CDialog::DoModal();
}
