// CTraceVwDisplayMtgDlgInfo: the review document's side of the display-montage bar. One per document; it
// sets a montage into the document's bar and names the document's events bar, beside which the bar docks.
// Main thread only.
#pragma once

#include "workbench/reviewbars/displaymtgdlginfo.h"

class CSigDoc;

class CTraceVwDisplayMtgDlgInfo : public CDisplayMtgDlgInfo {
 public:
  explicit CTraceVwDisplayMtgDlgInfo(CSigDoc* doc) : m_pDoc(doc) {}
  ~CTraceVwDisplayMtgDlgInfo() override = default;
  CTraceVwDisplayMtgDlgInfo(const CTraceVwDisplayMtgDlgInfo&) = delete;
  CTraceVwDisplayMtgDlgInfo& operator=(const CTraceVwDisplayMtgDlgInfo&) = delete;

  // The bar must exist (reported otherwise): it shows the montage and is repainted.
  void ShowMontage(const CPhysicalMontage* montage, const char* montageName) override;
  // The document's events bar; null while it does not exist.
  CControlBar* GetEventsDialog() override;

 private:
  CSigDoc* m_pDoc;
};
