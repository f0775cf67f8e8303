// CSigDocTemplate: the review program's document template, one per run, built on the resource set of the
// edition and mode (document strings, menu and accelerators 178, 184, 183, 182 or 4). Its keys never reach
// the trace view's own key handler: the accelerators turn them into commands first.
#pragma once

#include "platform/ui/docview.h"

class CSigDocTemplate : public CMultiDocTemplate {
  DECLARE_DYNAMIC(CSigDocTemplate)
 public:
  CSigDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass, CRuntimeClass* pViewClass);
  ~CSigDocTemplate() override = default;

  // Under the wait cursor; the document or null.
  CDocument* OpenDocumentFile(LPCSTR lpszPathName, BOOL bMakeVisible = TRUE) override;
  // UpdateAllViews(no sender, hint, object) on every open document of the template in turn.
  void UpdateAllDocuments(LPARAM hint, CObject* object);

 protected:
  // Options (32941): the options dialog of the edition in the current mode; after OK every view of every
  // open recording is told (hint 2 with the configuration).
  afx_msg void OnOptions();
  DECLARE_MESSAGE_MAP()
};
