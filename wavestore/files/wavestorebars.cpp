#include "wavestore/files/wavestorebars.h"

#include "platform/ui/app.h"
#include "platform/ui/resource.h"
#include "wavestore/files/wavestoremodule.h"
#include "bedrock/assertion.h"

IMPLEMENT_DYNAMIC(CWavestoreDialogBar, CDialogBar)
IMPLEMENT_DYNAMIC(CWavestoreToolBar, CToolBar)
IMPLEMENT_DYNAMIC(CWavestoreMenu, CMenu)
IMPLEMENT_DYNAMIC(CWavestoreBitmap, CBitmap)

namespace {

// The framework's bars read from the current resource module; this makes it Wavestore's for one call and
// gives the caller's module back however the call ends.
class WavestoreResources {
 public:
  WavestoreResources() : m_previous(AfxGetResourceHandle()) { AfxSetResourceHandle(WavestoreGetLibInstance()); }
  ~WavestoreResources() { AfxSetResourceHandle(m_previous); }
  WavestoreResources(const WavestoreResources&) = delete;
  WavestoreResources& operator=(const WavestoreResources&) = delete;

 private:
  HINSTANCE m_previous;
};

}  // namespace

BOOL CWavestoreDialogBar::Create(CWnd* pParentWnd, LPCSTR lpszTemplateName, UINT nStyle, UINT nID) {
  KVT_ASSERT(pParentWnd != nullptr && lpszTemplateName != nullptr, "wavestorebars");
  if (!pParentWnd || !lpszTemplateName) return FALSE;
  WavestoreResources scope;
  return CDialogBar::Create(pParentWnd, lpszTemplateName, nStyle, nID);
}

BOOL CWavestoreToolBar::LoadToolBar(LPCSTR lpszResourceName) {
  KVT_ASSERT(lpszResourceName != nullptr, "wavestorebars");
  if (!lpszResourceName) return FALSE;
  const HINSTANCE module = WavestoreGetLibInstance();
  HRSRC found = FindResource(module, lpszResourceName, RT_TOOLBAR);
  if (!found || SizeofResource(module, found) < 2) return FALSE;
  const BYTE* data = static_cast<const BYTE*>(LockResource(LoadResource(module, found)));
  const WORD version = static_cast<WORD>(data[0] | (data[1] << 8));
  KVT_ASSERT(version == 1, "wavestorebars");
  if (version != 1) return FALSE;
  WavestoreResources scope;
  return CToolBar::LoadToolBar(lpszResourceName) && LoadBitmap(lpszResourceName);
}

BOOL CWavestoreToolBar::LoadBitmap(LPCSTR lpszResourceName) {
  KVT_ASSERT(lpszResourceName != nullptr, "wavestorebars");
  if (!lpszResourceName || !FindResource(WavestoreGetLibInstance(), lpszResourceName, RT_BITMAP)) return FALSE;
  WavestoreResources scope;
  return CToolBar::LoadBitmap(lpszResourceName);
}

BOOL CWavestoreMenu::LoadMenu(LPCSTR lpszResourceName) {
  return Attach(::LoadMenu(WavestoreGetLibInstance(), lpszResourceName));
}

BOOL CWavestoreBitmap::LoadBitmap(LPCSTR lpszResourceName) {
  return Attach(::LoadBitmap(WavestoreGetLibInstance(), lpszResourceName));
}

BOOL CWavestoreBitmap::LoadMappedBitmap(UINT nIDBitmap, UINT nFlags, LPCOLORMAP lpColorMap, int nMapSize) {
  return Attach(::CreateMappedBitmap(WavestoreGetLibInstance(), nIDBitmap, nFlags, lpColorMap, nMapSize));
}
