// CSigDoc: the review program's document, one per open recording. It owns the recording's file set
// (CVSigFile) and is the one funnel through which every change of the recording reaches the views: the file
// set and the document's commands call UpdateAllViews with a hint number and an object.
//
// It opens and closes the recording (deciding whether it is read-only), composes the window title, builds the
// hypnogram information from the sleep-stage events, owns the information objects of the events bar and the
// display-montage bar and keeps what the views of one recording share (time-scale lists, channel order,
// find group). Main thread only.
#pragma once

#include <memory>

#include "platform/base/coll_ob.h"
#include "platform/base/cstring.h"
#include "platform/ui/docview.h"
#include "platform/base/geometry.h"

class CControlBar;
class CDisplaySectionDlg;
class CDlgBarsSettings;
class CFrameWnd;
class CFindItemDlg;
class CHypInfo;
class CKorvantaDatabase;
class CSaveAsDlg;
class CStatusGroup;
class CStatusItem;
class CTraceView;
class CTraceViewEvDlgInfo;
class CTraceVwDisplayMtgDlgInfo;
class CVSigFile;
class CWorkspace;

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

  // The title passed in is ignored: patient, creation time, logical name, volume and drive (the logical name
  // alone in the browse edition), with " (Read-Only)" for a read-only recording.
  void SetTitle(LPCSTR title) override;
  // Closes the file set; deletes the hypnogram information and the find dialog. Changes still unsaved are
  // written first; this close asks nothing, so a failed write goes to the event report.
  void DeleteContents() override;
  // A review document is never made empty: always FALSE.
  BOOL OnNewDocument() override;
  BOOL OnOpenDocument(LPCSTR pathName) override;
  void OnCloseDocument() override;
  // The close the user asks for (the frame's close, the Close command): unsaved changes are written first;
  // when that fails the failure is shown and the document stays open with its changes (FALSE).
  BOOL SaveModified() override;

  // The hypnogram information from the sleep-stage events: 1 when built, 0 when the recording has none.
  // Requires the file set and no hypnogram information.
  int BuildHypInfo();
  // Deletes the hypnogram information and builds it again; the new one or null.
  CHypInfo* RebuildHypInfo();

  // The state of the events bar and the display-montage bar, which must both exist, into `out`; from `in`
  // onto the bars, which then take their places in the frame of the last view.
  void GetBarsState(CDlgBarsSettings& out);
  void ApplyBarsState(const CDlgBarsSettings& in);
  // The document's part of a review workspace: the bars (not in the browse edition) and the frame of the
  // first view; applying also takes the workspace's time-scale lists that are not empty.
  void SaveWorkspace(CWorkspace& ws);
  void ApplyWorkspace(CWorkspace& ws);
  // The bars' state into the program's profile (section "DialogBarsSettings"); 1.
  int SaveBarsSettings();
  const CDlgBarsSettings* GetBarsSettings() const { return m_pBarsSettings; }
  // The two dialog bars of the document; null while they do not exist.
  CControlBar* GetEventsBar() const;
  CControlBar* GetMontageBar() const;
  // Where the events bar floats, and the width it takes docked.
  CPoint GetEventsBarFloatingPoint() const;
  void SetEventsBarDockedWidth(int width);

  // The frame of the last view of the document; null without views.
  CFrameWnd* GetLastViewFrame() const;

  // The time scales of the workspace, kept on the document and in the application configuration alike.
  void SetNumMMSecScales(int n);
  void SetNumSecPgScales(int n);
  // An index outside the document's list raises CInvalidArgException.
  void SetMMSecScaleAt(int i, WORD value);
  void SetSecPgScaleAt(int i, WORD value);
  int GetNumMMSecScales() const { return static_cast<int>(m_arrMMSecScales.GetSize()); }
  int GetNumSecPgScales() const { return static_cast<int>(m_arrSecPgScales.GetSize()); }
  // The configuration's value; an index at or beyond the document's count is reported.
  WORD GetMMSecScaleAt(int i) const;
  WORD GetSecPgScaleAt(int i) const;

  CVSigFile* GetVSigFile() const { return m_pVSigFile; }
  CHypInfo* GetHypInfo() const { return m_pHypInfo; }
  CTraceViewEvDlgInfo* GetEventsDlgInfo() const { return m_pEventsDlgInfo; }
  CTraceVwDisplayMtgDlgInfo* GetDisplayMtgDlgInfo() const { return m_pDisplayMtgDlgInfo; }
  BOOL IsSecondHypnogram() const { return m_bSecondHypnogram; }
  int GetHypLayout() const { return m_nHypLayout; }
  // The view last activated; an open section editor window works for it from now on.
  void SetActiveView(CTraceView* view);
  CTraceView* GetActiveView() const { return m_pActiveView; }
  // The section editor window while it is open (null otherwise); the document destroys and deletes it.
  CDisplaySectionDlg* GetSectionDlg() const { return m_pSectionDlg; }
  void SetSectionDlg(CDisplaySectionDlg* dialog) { m_pSectionDlg = dialog; }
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

  // Save Changes and each tick of automatic saving: the file set is written out (a failed write is shown,
  // and the changes stay unsaved), and a linked trend program whose window shows is told ("<REVREFRESH>",
  // queued when the send fails).
  void SaveChanges();
  // Asks 5079 and adds one selection from after the calibration section (from 0 without one) to the last
  // sample: 1 when added, 0 when declined or nothing is left to select.
  int SelectEntireFile();
  // The body-position thresholds of the calibration for the two staging processors ("bposthres.txt" in
  // their settings folders): 1 when the first recording montage has a body-position channel and the
  // calibration has body positions (also when a file could not be opened), else 0 and nothing written.
  int WriteBposThresholdFiles();
  void DeleteBposThresholdFiles();
  // The trend program's "<LPMOVECURSOR> <seconds>#": the first view moves so that the record of that many
  // seconds after the date-time origin stands at its go-to cursor. Any other text does nothing.
  void MoveCursorToTime(LPCSTR command);
  // The section editor closed itself: when it is the document's, it is destroyed and forgotten.
  void OnSectionDlgClosed(CWnd* window);
  // Whether the recording is the catalogue's original (master) copy: 1 also without a catalogue and for a
  // recording the catalogue does not know; for a copy 0, after telling the reader it opens read-only.
  static int IsOriginalFile(LPCSTR path);
  // The save dialog while Save Selection As runs it; null otherwise.
  CSaveAsDlg* GetSaveAsDlg() const { return m_pSaveAsDlg; }
  // An index outside the order raises the framework's invalid-argument exception.
  WORD GetChannelOrderAt(int i) const { return m_arrChannelOrder.GetAt(i); }
  void SetChannelOrderAt(int i, WORD channel) { m_arrChannelOrder.SetAt(i, channel); }

 protected:
  // Document commands (sigdoccmds.cpp).
  afx_msg void OnFileSave();
  afx_msg void OnUpdateFileSave(CCmdUI* pCmdUI);
  afx_msg void OnFind();
  afx_msg void OnFileInfo();
  afx_msg void OnReadStatus();
  afx_msg void OnCreateReport();
  afx_msg void OnMultipleSections();
  afx_msg void OnEventGroups();
  afx_msg void OnUpdateEventGroups(CCmdUI* pCmdUI);
  afx_msg void OnEditFilters();
  afx_msg void OnSectionEditor();
  afx_msg void OnUpdateSectionEditor(CCmdUI* pCmdUI);
  afx_msg void OnNextTimeBase();
  afx_msg void OnPreviousTimeBase();
  afx_msg void OnUpdateTimeBase(CCmdUI* pCmdUI);
  afx_msg void OnHideHypnogram();
  afx_msg void OnUpdateHideHypnogram(CCmdUI* pCmdUI);
  afx_msg void OnSecondHypnogram();
  afx_msg void OnUpdateSecondHypnogram(CCmdUI* pCmdUI);
  afx_msg void OnColorHypnogram();
  afx_msg void OnUpdateColorHypnogram(CCmdUI* pCmdUI);
  afx_msg void OnLargeHypnogram();
  afx_msg void OnUpdateLargeHypnogram(CCmdUI* pCmdUI);
  // Processors (sigdocproc.cpp).
  afx_msg void OnProcessors();
  afx_msg void OnUpdateProcessors(CCmdUI* pCmdUI);
  // Save Selection As (sigdocarchive.cpp).
  afx_msg void OnFileArchive();
  afx_msg void OnUpdateFileArchive(CCmdUI* pCmdUI);
  DECLARE_MESSAGE_MAP()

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

 private:
  // The workstation's catalogue, opened; null when it does not open.
  static std::unique_ptr<CKorvantaDatabase> OpenCatalogue();
  // A failed precondition, reported with the source "sigdoc" and the line given.
  static void Report(LONG line);
  // The events bar's part of creating the bars, of their state and of the change handler (hint 33: the list
  // is refreshed while the bar shows).
  void CreateEventsBar(CFrameWnd* frame);
  BOOL HasEventsBarState() const;
  void GetEventsBarState(CDlgBarsSettings& out) const;
  void ApplyEventsBarSettings(const CDlgBarsSettings& in);
  void ApplyEventsBarSizes(const CDlgBarsSettings& in);
  void RequestEventsRefresh();
  // The open section editor window after a change: repainted for a removed or added section item (hints 13,
  // 14, 15), its group list refilled for a section group added, replaced or deleted (hints 18, 20, 22).
  void RefreshSectionDlg(int hint, CObject* object);
  // Destroys and deletes the section editor window when it is open.
  void CloseSectionDlg();
  // Flushes the file set: 1 when written. A failed write leaves the changes unsaved and is shown in the
  // signal file library's box for the recording (`tell`), or else put in the event report.
  int WriteChanges(BOOL tell);
  // Opening step 11: the events bar and the display-montage bar in the frame of the last view.
  void CreateDialogBars();
  // Whether the recording opens read-only: restricted user, the open-read-only request, a folder that
  // takes no new file, or a read-only recording or ".STS".
  static BOOL DecideReadOnly(LPCSTR path, BOOL openReadOnly);
  // The stage item's stage, SpO2, body position and PAP at its begin time.
  void SetHypValues(const CStatusItem* item);
  // The browse edition's workspace "glancer.rwk" in the user folder, written at closing; the old file is
  // replaced only by a whole new one (61333 when that fails).
  void SaveBrowseWorkspace();
  // The main frame's hypnogram bar, when the main window is the main frame (else reported at the line).
  class CHypBar* HypnogramBar(LONG line) const;
  // Opening steps 6 to 12, after the file set opened.
  void SetUpOpened(LPCSTR path, const CString& profilePath);
};
