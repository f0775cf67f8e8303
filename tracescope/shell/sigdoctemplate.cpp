#include "tracescope/shell/sigdoctemplate.h"

#include "platform/ui/app.h"

IMPLEMENT_DYNAMIC(CSigDocTemplate, CMultiDocTemplate)

CSigDocTemplate::CSigDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                                 CRuntimeClass* pViewClass)
    : CMultiDocTemplate(nIDResource, pDocClass, pFrameClass, pViewClass) {}

CDocument* CSigDocTemplate::OpenDocumentFile(LPCSTR lpszPathName, BOOL bMakeVisible) {
  CWaitCursor wait;
  return CMultiDocTemplate::OpenDocumentFile(lpszPathName, bMakeVisible);
}

void CSigDocTemplate::UpdateAllDocuments(LPARAM hint, CObject* object) {
  POSITION pos = GetFirstDocPosition();
  while (pos) GetNextDoc(pos)->UpdateAllViews(nullptr, hint, object);
}
