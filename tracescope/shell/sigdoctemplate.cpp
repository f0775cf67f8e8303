/*
 * Opens recordings through the base template and, when the options dialog changes the
 * configuration, has the views of the open documents update themselves.
 */
#include "tracescope/shell/sigdoctemplate.h"

#include "platform/ui/app.h"
#include "tracescope/shell/sigapp.h"

IMPLEMENT_DYNAMIC(CSigDocTemplate, CMultiDocTemplate)

BEGIN_MESSAGE_MAP(CSigDocTemplate, CMultiDocTemplate)
  ON_COMMAND(32941, OnOptions)
END_MESSAGE_MAP()

namespace {
// The views' hint for a changed configuration.
constexpr LPARAM kOptionsChangedHint = 2;
}  // namespace

CSigDocTemplate::CSigDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                                 CRuntimeClass* pViewClass)
    : CMultiDocTemplate(nIDResource, pDocClass, pFrameClass, pViewClass) {}

CDocument* CSigDocTemplate::OpenDocumentFile(LPCSTR lpszPathName, BOOL bMakeVisible) {
  // The wait cursor lasts until the function returns, so it covers the whole load by the base
  // class.
  CWaitCursor wait;
  return CMultiDocTemplate::OpenDocumentFile(lpszPathName, bMakeVisible);
}

void CSigDocTemplate::UpdateAllDocuments(LPARAM hint, CObject* object) {
  // Without open documents the start position is null and the loop does not run.
  POSITION pos = GetFirstDocPosition();
  while (pos) GetNextDoc(pos)->UpdateAllViews(nullptr, hint, object);
}

void CSigDocTemplate::OnOptions() {
  CSigApp* app = GetSigApp();
  if (!app) return;
  CAppCfg& cfg = app->GetAppCfg();
  // The hint object is the application's own configuration, already changed when the views see it.
  if (cfg.EditOptions(app->GetCurrentMode(), nullptr)) UpdateAllDocuments(kOptionsChangedHint, &cfg);
}
