// Documents, views and document templates: the document/view architecture of the programs.
//
// A document template joins a document class, a frame class and a view class (run-time classes made
// with DECLARE_DYNCREATE) under one resource id: the id of the template's menu, accelerator table and
// document strings. The application owns its templates; a template owns its open documents; a document
// knows its views, and each view lives in a frame window, which deletes itself (and its views) when
// destroyed. A document deletes itself when its last view goes (m_bAutoDelete).
//
// Commands reach the active view, its document, the document's template, the frame and the
// application, in that order (frame.h).
#pragma once

#include "platform/base/collections.h"
#include "platform/ui/app.h"
#include "platform/ui/frameids.h"

class CDC;
class CFrameWnd;
class CView;
class CPrintInfo;
class CScrollBar;
class CSplitterWnd;

// What a template hands to the frame it creates, and the frame to the view it creates.
struct CCreateContext {
  CRuntimeClass* m_pNewViewClass = nullptr;
  CDocument* m_pCurrentDoc = nullptr;
  CDocTemplate* m_pNewDocTemplate = nullptr;
  CView* m_pLastView = nullptr;
  CFrameWnd* m_pCurrentFrame = nullptr;
};

class CDocument : public CCmdTarget {
  DECLARE_DYNAMIC(CDocument)
 public:
  CDocument() = default;
  // Asserts nothing about views: a document deleted while views still show it leaves them without one.
  ~CDocument() override;

  const CString& GetTitle() const { return m_strTitle; }
  // Also the title of the frames that show the document.
  virtual void SetTitle(LPCSTR lpszTitle);
  const CString& GetPathName() const { return m_strPathName; }
  // The path becomes the title's source (its file name); with bAddToMRU it joins the recent-file list.
  virtual void SetPathName(LPCSTR lpszPathName, BOOL bAddToMRU = TRUE);
  CDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }

  virtual BOOL IsModified() { return m_bModified; }
  virtual void SetModifiedFlag(BOOL bModified = TRUE) { m_bModified = bModified; }

  // Views: AddView attaches the view to this document; RemoveView detaches it, and closing the last one
  // closes the document (OnChangedViewList).
  void AddView(CView* pView);
  void RemoveView(CView* pView);
  POSITION GetFirstViewPosition() const;
  CView* GetNextView(POSITION& rPosition) const;
  // OnUpdate(pSender, lHint, pHint) of every view but pSender.
  void UpdateAllViews(CView* pSender, LPARAM lHint = 0L, CObject* pHint = nullptr);
  virtual void OnChangedViewList();
  // Numbers the frames of the document (":1", ":2" when there are several) and renews their titles.
  virtual void UpdateFrameCounts();

  // Life cycle. OnNewDocument and OnOpenDocument empty the document first (DeleteContents); OnOpenDocument
  // reads the file through Serialize and OnSaveDocument writes it so, the old file being replaced only
  // when the whole new one is written. Both report a failure in a message box and return FALSE.
  virtual BOOL OnNewDocument();
  virtual BOOL OnOpenDocument(LPCSTR lpszPathName);
  virtual BOOL OnSaveDocument(LPCSTR lpszPathName);
  // Destroys the frames of the views, empties the document and deletes it (m_bAutoDelete).
  virtual void OnCloseDocument();
  virtual void DeleteContents() {}
  // For a modified document, asks "Änderungen in <title> speichern?" (Yes, No, Cancel) and saves on Yes;
  // FALSE for Cancel or a failed save.
  virtual BOOL SaveModified();
  // Whether the frame may close: TRUE at once when another frame still shows the document, else
  // SaveModified.
  virtual BOOL CanCloseFrame(CFrameWnd* pFrame);
  // Saves to the path (none: asks for one through the application's DoPromptFileName).
  virtual BOOL DoSave(LPCSTR lpszPathName, BOOL bReplace = TRUE);
  virtual BOOL DoFileSave();
  virtual void OnIdle() {}

  // Own handlers first, then the template's.
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) override;

  afx_msg void OnFileClose();
  afx_msg void OnFileSave();
  afx_msg void OnFileSaveAs();

  BOOL m_bAutoDelete = TRUE;
  BOOL m_bEmbedded = FALSE;

 protected:
  CString m_strTitle;
  CString m_strPathName;
  CDocTemplate* m_pDocTemplate = nullptr;
  CList<CView*, CView*> m_viewList;
  BOOL m_bModified = FALSE;

  friend class CDocTemplate;
  DECLARE_MESSAGE_MAP()
};

class CDocTemplate : public CCmdTarget {
  DECLARE_DYNAMIC(CDocTemplate)
 public:
  // How well a file fits the template.
  enum Confidence { noAttempt, maybeAttemptForeign, maybeAttemptNative, yesAttemptForeign, yesAttemptNative,
                    yesAlreadyOpen };
  // The parts of the document string (string resource nIDResource, parts separated by "\n").
  enum DocStringIndex { windowTitle, docName, fileNewName, filterName, filterExt, regFileTypeId, regFileTypeName };

  // Deletes the documents that are still open.
  ~CDocTemplate() override;

  virtual void LoadTemplate();
  BOOL GetDocString(CString& rString, DocStringIndex index) const;

  virtual void AddDocument(CDocument* pDoc);
  virtual void RemoveDocument(CDocument* pDoc);
  virtual POSITION GetFirstDocPosition() const = 0;
  virtual CDocument* GetNextDoc(POSITION& rPos) const = 0;

  // yesAlreadyOpen (and the document) for a document open on the same path (compared without regard to
  // case), yesAttemptNative when the extension is the template's, else yesAttemptForeign.
  virtual Confidence MatchDocType(LPCSTR lpszPathName, CDocument*& rpDocMatch);
  virtual CDocument* CreateNewDocument();
  // The template's frame, loaded from nIDResource with the view of the template inside; pOther is the
  // frame the new one is modelled on (may be null).
  virtual CFrameWnd* CreateNewFrame(CDocument* pDoc, CFrameWnd* pOther);
  virtual void InitialUpdateFrame(CFrameWnd* pFrame, CDocument* pDoc, BOOL bMakeVisible = TRUE);
  virtual BOOL SaveAllModified();
  virtual void CloseAllDocuments(BOOL bEndSession);
  // A new document (null path) or the file's; null when it cannot be made or read.
  virtual CDocument* OpenDocumentFile(LPCSTR lpszPathName, BOOL bMakeVisible = TRUE) = 0;
  virtual void SetDefaultTitle(CDocument* pDocument) = 0;
  virtual void OnIdle();

  UINT GetResourceId() const { return m_nIDResource; }

  // Shared by the frames of the template's documents (MDI): its menu and accelerator table, loaded from
  // nIDResource by LoadTemplate; null when the resource is missing.
  HMENU m_hMenuShared = nullptr;
  HACCEL m_hAccelTable = nullptr;

 protected:
  CDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass, CRuntimeClass* pViewClass);

  UINT m_nIDResource;
  CRuntimeClass* m_pDocClass;
  CRuntimeClass* m_pFrameClass;
  CRuntimeClass* m_pViewClass;
  CString m_strDocStrings;
};

// Any number of documents, each in frames of its own.
class CMultiDocTemplate : public CDocTemplate {
  DECLARE_DYNAMIC(CMultiDocTemplate)
 public:
  CMultiDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                    CRuntimeClass* pViewClass);
  ~CMultiDocTemplate() override;

  void LoadTemplate() override;
  void AddDocument(CDocument* pDoc) override;
  void RemoveDocument(CDocument* pDoc) override;
  POSITION GetFirstDocPosition() const override;
  CDocument* GetNextDoc(POSITION& rPos) const override;
  CDocument* OpenDocumentFile(LPCSTR lpszPathName, BOOL bMakeVisible = TRUE) override;
  // The document name of the template's strings (else "Unbenannt") with a running number.
  void SetDefaultTitle(CDocument* pDocument) override;

 protected:
  CList<CDocument*, CDocument*> m_docList;
  UINT m_nUntitledCount = 0;
};

// One document at a time, in the program's main frame: opening another reuses the frame (after the
// current document agreed to close).
class CSingleDocTemplate : public CDocTemplate {
  DECLARE_DYNAMIC(CSingleDocTemplate)
 public:
  CSingleDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                     CRuntimeClass* pViewClass);
  ~CSingleDocTemplate() override;

  void AddDocument(CDocument* pDoc) override;
  void RemoveDocument(CDocument* pDoc) override;
  POSITION GetFirstDocPosition() const override;
  CDocument* GetNextDoc(POSITION& rPos) const override;
  CDocument* OpenDocumentFile(LPCSTR lpszPathName, BOOL bMakeVisible = TRUE) override;
  void SetDefaultTitle(CDocument* pDocument) override;

 protected:
  CDocument* m_pOnlyDoc = nullptr;
};

// A window that shows a document inside a frame. The view paints through OnDraw; it is deleted when its
// window is destroyed.
class CView : public CWnd {
  DECLARE_DYNAMIC(CView)
 public:
  CView() = default;
  // Leaves the document (RemoveView), which may close it.
  ~CView() override;

  CDocument* GetDocument() const { return m_pDocument; }
  // The shared scroll bar of a splitter pane for SB_HORZ or SB_VERT; null when there is none.
  virtual CScrollBar* GetScrollBarCtrl(int nBar) const;

  virtual void OnInitialUpdate();
  // Invalidates the whole view.
  virtual void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint);
  virtual void OnDraw(CDC* pDC) = 0;
  // While printing: a document without a known last page (the maximum left at 0xFFFF) ends after page 1
  // unless the view says otherwise; m_bContinuePrinting is otherwise left as it is.
  virtual void OnPrepareDC(CDC* pDC, CPrintInfo* pInfo = nullptr);
  // bActivate for the view becoming active (pActivateView is this view); the base gives the focus to the
  // view that becomes active.
  virtual void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView);
  virtual void OnActivateFrame(UINT nState, CFrameWnd* pFrameWnd) {}

  // The hooks of printing; the printing services drive them.
  virtual BOOL OnPreparePrinting(CPrintInfo* pInfo) { return FALSE; }
  virtual void OnBeginPrinting(CDC* pDC, CPrintInfo* pInfo) {}
  virtual void OnPrint(CDC* pDC, CPrintInfo* pInfo);
  virtual void OnEndPrinting(CDC* pDC, CPrintInfo* pInfo) {}
  // The preview ends: the base puts this view back as the frame's active view (preview.h).
  virtual void OnEndPrintPreview(CDC* pDC, CPrintInfo* pInfo, POINT point, CView* pView);
  // The print command (ID_FILE_PRINT; ID_FILE_PRINT_DIRECT prints without asking): OnPreparePrinting,
  // then, on the printer context it chose, OnBeginPrinting, OnPrepareDC and OnPrint for each page of the
  // range (a range set in OnBeginPrinting holds; m_bContinuePrinting FALSE after OnPrepareDC ends the job)
  // and OnEndPrinting. The job is opened with StartDoc and the document's title and closed with EndDoc, or
  // AbortDoc when it ends early (a page that fails, Cancel in the printing-status window). With
  // PD_PRINTTOFILE a file name is asked for and the job is written there as PDF. Views map the commands
  // themselves.
  afx_msg void OnFilePrint();
  // The print preview (ID_FILE_PRINT_PREVIEW): DoPrintPreview with the framework's preview tool bar.
  afx_msg void OnFilePrintPreview();
  // Puts a preview view of pPreviewViewClass (a CPreviewView) in the frame's view area, as its active
  // view, for pPrintView's pages; the tool bar is the dialog bar nIDResource (AFX_IDD_PREVIEW_TOOLBAR: the
  // framework's own). FALSE when the printing could not be prepared (the view stays as it was).
  BOOL DoPrintPreview(UINT nIDResource, CView* pPrintView, CRuntimeClass* pPreviewViewClass,
                      struct CPrintPreviewState* pState);
  // Called from OnPreparePrinting: the print dialog of the job (pInfo->m_pPD) on the application's printer
  // selection, which then holds the choice; for a preview or a direct print no dialog, the selection as it
  // is. The page range chosen goes into pInfo and the printer context into m_pPD->m_pd.hDC, which the
  // print run deletes. FALSE when cancelled or the printer cannot be opened.
  BOOL DoPreparePrinting(CPrintInfo* pInfo);

  // Own handlers, then the document's (and through it the template's); commands that nobody there takes
  // go on to the parent windows and the application.
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) override;
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  void PostNcDestroy() override;

  afx_msg int OnCreate(LPCREATESTRUCT lpcs);
  afx_msg void OnPaint();
  // Makes the view its frame's active view (after the parents had their say).
  afx_msg int OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message);
  afx_msg void OnDestroy();
  afx_msg LRESULT OnInitialUpdateMessage(WPARAM, LPARAM);
  // ID_NEXT_PANE and ID_PREV_PANE: the next (previous) pane of the view's splitter becomes active.
  afx_msg BOOL OnNextPaneCmd(UINT nID);
  afx_msg void OnUpdateNextPaneMenu(CCmdUI* pCmdUI);

  // The splitter whose pane holds the window (the pane itself or a window inside it); null when none.
  static CSplitterWnd* GetParentSplitter(const CWnd* pWnd, BOOL bAnyState);

 protected:
  CDocument* m_pDocument = nullptr;
  friend class CDocument;
  DECLARE_MESSAGE_MAP()
};
