// CSigDoc: the review program's document, one per open recording. It owns the recording's file set
// (CVSigFile) and is the one funnel through which every change of the recording reaches the views: the file
// set and the document's commands call UpdateAllViews with a hint number and an object.
//
// Opening, closing, the title, the hypnogram information, the dialog bars, the workspace state and the
// document's own reactions to the hints are added to this class as the document grows; until then
// UpdateAllViews passes every call on unchanged.
#pragma once

#include "platform/base/coll_ob.h"
#include "platform/base/cstring.h"
#include "platform/ui/docview.h"

class CDisplaySectionDlg;
class CDlgBarsSettings;
class CFindItemDlg;
class CHypInfo;
class CSaveAsDlg;
class CStatusGroup;
class CStatusItem;
class CTraceView;
class CTraceViewEvDlgInfo;
class CTraceVwDisplayMtgDlgInfo;
class CVSigFile;

class CSigDoc : public CDocument {
  DECLARE_DYNCREATE(CSigDoc)
 public:
  CSigDoc();
  ~CSigDoc() override;

  // The change handler: the document's own bookkeeping for some hints, then the framework's update of all
  // views with the same sender, hint and object.
  virtual void UpdateAllViews(CView* sender, int hint, CObject* object);

  // Review documents hold nothing of their own to store.
  void Serialize(CArchive& ar) override;

  CVSigFile* GetVSigFile() const { return m_pVSigFile; }
  CHypInfo* GetHypInfo() const { return m_pHypInfo; }
  CTraceViewEvDlgInfo* GetEventsDlgInfo() const { return m_pEventsDlgInfo; }
  CTraceVwDisplayMtgDlgInfo* GetDisplayMtgDlgInfo() const { return m_pDisplayMtgDlgInfo; }
  BOOL IsSecondHypnogram() const { return m_bSecondHypnogram; }
  int GetHypLayout() const { return m_nHypLayout; }
  void SetActiveView(CTraceView* view) { m_pActiveView = view; }
  CTraceView* GetActiveView() const { return m_pActiveView; }
  // Null or the value -1 mean every group.
  void SetFindGroup(CStatusGroup* group) { m_pFindGroup = group; }
  CStatusGroup* GetFindGroup() const { return m_pFindGroup; }
  BOOL IsInFindGroup(const CStatusItem* item) const;
  BOOL IsFindAllGroups() const;
  void SetResetDisplayOnMontage(int reset) { m_bResetDisplayOnMontage = reset; }
  int GetResetDisplayOnMontage() const { return m_bResetDisplayOnMontage; }
  void SetChannelBarSel(int selection) { m_nChannelBarSel = selection; }
  int GetChannelBarSel() const { return m_nChannelBarSel; }
  void SetProcessorsRunning(int running) { m_bProcessorsRunning = running; }
  int IsProcessorsRunning() const { return m_bProcessorsRunning; }
  // For the traces-as-observed and bookmark groups; other identifiers: nothing is marked, 0 is answered.
  void MarkSpecialGroup(LPCSTR groupId);
  int IsSpecialGroupMarked(LPCSTR groupId) const;
  void SetBookmarkFound() { m_bBookmarkFound = 1; }
  int IsBookmarkFound() const { return m_bBookmarkFound; }
  void SetLastAnnotation(LPCSTR text) { m_strLastAnnotation = text; }
  const CString& GetLastAnnotation() const { return m_strLastAnnotation; }
  void SetChannelOrderMontage(LPCSTR name) { m_strChannelOrderMontage = name; }
  const CString& GetChannelOrderMontage() const { return m_strChannelOrderMontage; }
  void SetChannelOrderOn(int on) { m_bChannelOrderOn = on; }
  int IsChannelOrderOn() const { return m_bChannelOrderOn; }
  void SetChannelOrderSize(int n) { m_arrChannelOrder.SetSize(n); }
  int GetChannelOrderSize() const { return static_cast<int>(m_arrChannelOrder.GetSize()); }
  // An index outside the order raises the framework's invalid-argument exception.
  WORD GetChannelOrderAt(int i) const { return m_arrChannelOrder.GetAt(i); }
  void SetChannelOrderAt(int i, WORD channel) { m_arrChannelOrder.SetAt(i, channel); }

 protected:
  int m_bTracesAsObservedGroup = 0;
  int m_bBookmarkGroup = 0;
  int m_bBookmarkFound = 0;
  CTraceViewEvDlgInfo* m_pEventsDlgInfo = nullptr;
  CTraceVwDisplayMtgDlgInfo* m_pDisplayMtgDlgInfo = nullptr;
  int m_bResetDisplayOnMontage = 1;
  CWordArray m_arrChannelOrder;
  CString m_strChannelOrderMontage;
  int m_bChannelOrderOn = 0;
  CSaveAsDlg* m_pSaveAsDlg = nullptr;
  CString m_strVolumeName;
  CVSigFile* m_pVSigFile = nullptr;
  CHypInfo* m_pHypInfo = nullptr;
  CFindItemDlg* m_pFindDlg = nullptr;
  int m_bSecondHypnogram = 0;
  int m_nHypLayout = 0;
  CTraceView* m_pActiveView = nullptr;
  CStatusGroup* m_pFindGroup = nullptr;
  CDlgBarsSettings* m_pBarsSettings = nullptr;
  CWordArray m_arrMMSecScales;
  CWordArray m_arrSecPgScales;
  int m_nChannelBarSel = -1;
  CString m_strLastAnnotation;
  CDisplaySectionDlg* m_pSectionDlg = nullptr;
  int m_bProcessorsRunning = 0;
};
