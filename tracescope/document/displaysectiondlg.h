// CDisplaySectionDlg (template 101): the modeless editor of the sections of a long-term-monitoring
// recording. Its strip lays the recording's day out as rows of clock time with a coloured bar per section
// and section group and a black bar per included section, and marks the section the views show; the
// reader chooses the shown section groups, includes and excludes sections, sets how much of a section or
// of every section of a group is displayed, applies the new layout and walks from section to section
// while the views follow. The document creates, owns and deletes it; on "&Close" it posts WM_USER + 678
// to its view with itself as lParam. CDisplaySectionWnd is its strip. Main thread only.
#pragma once

#include "commons/datetime.h"
#include "commons/dialogbutton.h"
#include "platform/ui/dialog.h"
#include "tracescope/document/sectionwnd.h"
#include "tracescope/shell/listcolor.h"

class CDisplaySectionDlg;
class CSigDoc;
class CTraceView;
class CVSigFile;

// The strip of the dialog: draws the dialog's sections and hands it the clicked times.
class CDisplaySectionWnd : public CSectionWnd {
 public:
  CDisplaySectionWnd(CDisplaySectionDlg* pDialog, const CSDateTime& tRangeBegin, const CSDateTime& tRangeEnd,
                     UINT nSecondsPerRow, UINT nRows, UINT nBands);

 protected:
  void DrawRange(CDC* pDC, const CSDateTime& tFrom, const CSDateTime& tTo) override;
  void OnTimeClick(const CSDateTime& time, BOOL bButtonDown) override;

 private:
  CDisplaySectionDlg* m_pDialog;
};

class CDisplaySectionDlg : public CDialog {
 public:
  enum { IDD = 101 };
  enum {
    kStrip = 2011,
    kClose = 2012,
    kGroupsLabel = 2013,
    kIncludeExclude = 2032,
    kLength = 2006,
    kGroups = 2155,
    kHelp = 2199,
    kEdit = 2200,
    kApply = 2324,
    kZoomIn = 2340,
    kZoomOut = 2341,
  };
  // Posted to the view when the dialog closes itself (lParam: the dialog).
  static constexpr UINT kClosedMessage = WM_USER + 678;
  // Posted to the dialog itself: runs (or ends) the key loop.
  static constexpr UINT kKeyLoopCommand = 1025;
  static constexpr int kZoomLevels = 8;
  static constexpr UINT kRowsPerZoom = 12;

  explicit CDisplaySectionDlg(CSigDoc* pDoc, CWnd* pParent = nullptr);
  ~CDisplaySectionDlg() override;
  CDisplaySectionDlg(const CDisplaySectionDlg&) = delete;
  CDisplaySectionDlg& operator=(const CDisplaySectionDlg&) = delete;

  using CDialog::Create;
  // The modeless dialog from its template.
  BOOL Create(CWnd* pParentWnd);

  // The view the dialog works for (the document's active view); refreshes the dialog at its position.
  void SetView(CTraceView* pView);
  // The group list anew and the section at the view's position.
  void FillGroupList();
  // The dialog and its strip painted anew.
  void Repaint();
  // The strip's drawing and clicks.
  void DrawSections(CDC* pDC, const CSDateTime& tFrom, const CSDateTime& tTo);
  void OnSectionClick(const CSDateTime& time, BOOL bButtonDown);

  // Seconds per row of a zoom level (0 to 7).
  static UINT SecondsPerRow(int nLevel);

  // What the dialog shows (for the document and for checks).
  CTraceView* GetView() const { return m_pView; }
  CSigDoc* GetDocument() const { return m_pDoc; }
  CDisplaySectionWnd* GetStrip() const { return m_pStrip; }
  int GetCurrent() const { return m_nCurrent; }
  int GetAnchor() const { return m_nAnchor; }
  int GetZoom() const { return m_nZoom; }
  BOOL IsEditMode() const { return m_bEditMode; }
  int GetEditHeight() const { return m_nEditHeight; }
  CSDateTime GetCurrentTime() const { return m_tCurrent; }
  BOOL IsKeyLoopOn() const { return m_bKeyLoop; }
  const CRect& GetInitialRect() const { return m_rcInitial; }

  BOOL PreTranslateMessage(MSG* pMsg) override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnCancel() override;
  afx_msg void OnZoomIn();
  afx_msg void OnZoomOut();
  afx_msg void OnEdit();
  afx_msg void OnHelp();
  afx_msg BOOL OnHelpInfo(HELPINFO* pHelpInfo);
  afx_msg void OnClose();
  afx_msg void OnIncludeExclude();
  afx_msg void OnLength();
  afx_msg void OnApply();
  afx_msg void OnGroupCheck();
  afx_msg void OnKeyLoop();
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnGetMinMaxInfo(MINMAXINFO* lpMMI);
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  // The shown sections considered by the searches: all in edit mode (or when asked), else the included.
  BOOL IsConsidered(int nSection, BOOL bEditMode) const;
  int NearestSection(const CSDateTime& time, BOOL bEditMode) const;
  int SectionAtTime(const CSDateTime& time) const;
  int SameBeginSection(int nSection) const;
  BOOL AnyIncluded() const;
  // The clock time of the view's record.
  CSDateTime ViewRecordTime() const;
  // The current section at the view's record (the nearest one when none holds it); the mark collapses onto
  // the time. The line of the failed precondition when there is none.
  void MoveToViewRecord(LONG nLine);
  // The dialog's view while it is still one of the document's (a closed pane's view is gone); null otherwise.
  CTraceView* LiveView() const;
  // Each view the go-to step reaches: all of the document's, or the dialog's view alone.
  template <typename Fn>
  void ForViews(BOOL bAll, Fn fn);
  // The current and anchor sections brought back among the shown sections: deleting a section's item
  // renumbers them after the window heard of it.
  void KeepInShownSections();
  void GoToSection(int nSection);
  void StepSection(int nStep);
  BOOL HandleKey(UINT nKey);
  void EnableZoomButtons();
  void ApplyZoom();
  static void Report(LONG line);

  CListColor m_listGroups;
  CDialogButton m_btnEdit;
  CTraceView* m_pView;
  CSigDoc* m_pDoc;
  CVSigFile* m_pFileSet;
  CRect m_rcInitial;
  CRect m_rcClient;
  CDisplaySectionWnd* m_pStrip;
  int m_nCurrent;
  int m_nAnchor;
  int m_nZoom;
  int m_nViewRecord;
  CSDateTime m_tCurrent;
  CSDateTime m_tPrevious;
  BOOL m_bEditMode;
  int m_nEditHeight;
  BOOL m_bInitialising;
  BOOL m_bKeyLoop;
  BOOL m_bAllViews;
};
