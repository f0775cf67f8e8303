// Documents and document templates.
#include "platform/base/archive.h"
#include "platform/base/exceptions.h"
#include "platform/base/file.h"
#include "platform/base/paths.h"
#include "platform/base/replacefile.h"
#include "platform/ui/dialog.h"
#include "platform/ui/docview.h"
#include "platform/ui/frame.h"
#include "platform/ui/internal/windowinternal.h"
#include "platform/ui/resource.h"

namespace {


// Walks back from the end to the last separator, taking both '/' and '\', so "a\b/c.sig" gives
// "c.sig". A path without a separator comes back whole, and one ending in a separator gives an
// empty string.
CString FileNameOf(const CString& path) {
  int at = path.GetLength();
  while (at > 0 && path[at - 1] != '/' && path[at - 1] != '\\') --at;
  return path.Mid(at);
}

// Takes the file name first so that a dot in a directory does not count: "dir.old/readme" gives an
// empty string. The dot stays in the result, and the last one decides: "x.tar.gz" gives ".gz".
CString ExtensionOf(const CString& path) {
  const CString name = FileNameOf(path);
  const int dot = name.ReverseFind('.');
  return dot >= 0 ? name.Mid(dot) : CString();
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// CDocument

IMPLEMENT_DYNAMIC(CDocument, CCmdTarget)

BEGIN_MESSAGE_MAP(CDocument, CCmdTarget)
  ON_COMMAND(ID_FILE_CLOSE, OnFileClose)
  ON_COMMAND(ID_FILE_SAVE, OnFileSave)
  ON_COMMAND(ID_FILE_SAVE_AS, OnFileSaveAs)
END_MESSAGE_MAP()

CDocument::~CDocument() {
  // The back pointers are cleared directly instead of through RemoveView, whose OnChangedViewList
  // could start closing a document that is already being destroyed.
  for (POSITION pos = m_viewList.GetHeadPosition(); pos;) m_viewList.GetNext(pos)->m_pDocument = nullptr;
  m_viewList.RemoveAll();
  // The call is virtual, so the derived template also drops its pointer to this document, whether
  // that sits in a list or in m_pOnlyDoc.
  if (m_pDocTemplate) m_pDocTemplate->RemoveDocument(this);
}

void CDocument::SetTitle(LPCSTR lpszTitle) {
  m_strTitle = lpszTitle;
  UpdateFrameCounts();
}

void CDocument::SetPathName(LPCSTR lpszPathName, BOOL bAddToMRU) {
  m_strPathName = platform::ui::FullPath(lpszPathName);
  // Goes through SetTitle so that the frames showing the document get the new title too.
  SetTitle(FileNameOf(m_strPathName).GetString());
  if (bAddToMRU) {
    if (CWinApp* app = AfxGetApp()) app->AddToRecentFileList(m_strPathName.GetString());
  }
}

void CDocument::AddView(CView* pView) {
  // Returning early for a view that is already attached keeps it from entering the list twice.
  if (!pView || pView->m_pDocument == this) return;
  // Leaving the old document comes first, as a view belongs to one document at a time. If this was
  // the old document's last view and m_bAutoDelete is set, that document closes and deletes itself
  // here.
  if (pView->m_pDocument) pView->m_pDocument->RemoveView(pView);
  m_viewList.AddTail(pView);
  pView->m_pDocument = this;
  OnChangedViewList();
}

void CDocument::RemoveView(CView* pView) {
  if (!pView || pView->m_pDocument != this) return;
  if (POSITION pos = m_viewList.Find(pView)) m_viewList.RemoveAt(pos);
  // The pointer is cleared before OnChangedViewList, which may delete this document. For the same
  // reason nothing may touch members after that call, and callers must not count on the document
  // still existing.
  pView->m_pDocument = nullptr;
  OnChangedViewList();
}

POSITION CDocument::GetFirstViewPosition() const { return m_viewList.GetHeadPosition(); }

CView* CDocument::GetNextView(POSITION& rPosition) const { return m_viewList.GetNext(rPosition); }

void CDocument::UpdateAllViews(CView* pSender, LPARAM lHint, CObject* pHint) {
  for (POSITION pos = GetFirstViewPosition(); pos;) {
    // GetNextView moves pos on before OnUpdate runs, so the loop no longer depends on the list
    // node of the view being told.
    CView* view = GetNextView(pos);
    if (view != pSender) view->OnUpdate(pSender, lHint, pHint);
  }
}

// The last view gone closes an auto-deleting document.
void CDocument::OnChangedViewList() {
  if (m_viewList.IsEmpty() && m_bAutoDelete) {
    OnCloseDocument();
    // OnCloseDocument may have deleted this object, so the function must leave without touching a
    // member.
    return;
  }
  UpdateFrameCounts();
}

// Works in two passes, because whether frames are numbered at all depends on how many there are.
// Two visible views in frame A and one in frame B give A number 1 and B number 2; with A alone it
// gets 0, meaning no number.
void CDocument::UpdateFrameCounts() {
  CList<CFrameWnd*, CFrameWnd*> frames;
  for (POSITION pos = GetFirstViewPosition(); pos;) {
    CView* view = GetNextView(pos);
    if (!view->IsWindowVisible()) continue;
    CFrameWnd* frame = view->GetParentFrame();
    // Several views can share a frame, as in a splitter, so each frame is collected once.
    if (frame && !frames.Find(frame)) frames.AddTail(frame);
  }
  const bool several = frames.GetCount() > 1;
  int number = 1;
  for (POSITION pos = frames.GetHeadPosition(); pos;) {
    CFrameWnd* frame = frames.GetNext(pos);
    frame->m_nWindow = several ? number++ : 0;
    frame->OnUpdateFrameTitle(TRUE);
  }
}

// Leaves the title alone; the templates set a default title before calling this. With the path
// emptied, the next DoFileSave asks for a file name.
BOOL CDocument::OnNewDocument() {
  DeleteContents();
  m_strPathName.Empty();
  SetModifiedFlag(FALSE);
  return TRUE;
}

BOOL CDocument::OnOpenDocument(LPCSTR lpszPathName) {
  CFile file;
  CFileException error;
  // The file is opened before the old contents are dropped, so a file that cannot be opened leaves
  // the document and its modified flag as they were. CSingleDocTemplate::OpenDocumentFile relies
  // on this.
  if (!file.Open(lpszPathName, CFile::modeRead | CFile::shareDenyWrite, &error)) {
    AfxMessageBox("Das Dokument konnte nicht ge\xF6" "ffnet werden.", MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
  }
  DeleteContents();
  SetModifiedFlag(TRUE);  // a failed read leaves a document that is not what the file holds
  try {
    // bNoFlushOnDelete keeps the archive's destructor from flushing while an exception unwinds,
    // which makes the explicit Close below part of a successful read.
    CArchive archive(&file, CArchive::load | CArchive::bNoFlushOnDelete);
    Serialize(archive);
    archive.Close();
    file.Close();
  } catch (CException* e) {
    e->Delete();
    // Abort closes the file without throwing, unlike Close, so the handler can finish its cleanup.
    file.Abort();
    // Drops whatever Serialize had read before it failed. The modified flag stays TRUE, which
    // tells the caller that the old contents are gone.
    DeleteContents();
    AfxMessageBox("Das Dokument konnte nicht gelesen werden.", MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
  }
  SetModifiedFlag(FALSE);
  return TRUE;
}

// The new contents replace the file only once they are written whole: a failed save keeps the old file.
BOOL CDocument::OnSaveDocument(LPCSTR lpszPathName) {
  const BOOL saved = platform::ReplaceFileContents(lpszPathName, [this](CFile& file) {
    CArchive archive(&file, CArchive::store | CArchive::bNoFlushOnDelete);
    Serialize(archive);
    // Close writes out what the archive still buffers, so it must come before the TRUE that
    // reports the contents as complete.
    archive.Close();
    return TRUE;
  });
  if (!saved) {
    AfxMessageBox("Das Dokument konnte nicht gespeichert werden.", MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
  }
  // Reached after a successful write; a failed save leaves the document modified, so SaveModified
  // will ask again.
  SetModifiedFlag(FALSE);
  return TRUE;
}

void CDocument::OnCloseDocument() {
  // The views go with their frames; the document stays until they are all gone.
  const BOOL autoDelete = m_bAutoDelete;
  // Without this, removing the last view in the loop would re-enter OnCloseDocument through
  // OnChangedViewList and delete the document while the loop is still running.
  m_bAutoDelete = FALSE;
  // Takes the head afresh on each pass, because destroying one frame can remove several views from
  // the list.
  while (!m_viewList.IsEmpty()) {
    CView* view = m_viewList.GetHead();
    CFrameWnd* frame = view->GetParentFrame();
    if (frame) {
      frame->DestroyWindow();
    } else {
      view->DestroyWindow();
    }
    // A view that outlived its window (not made to delete itself) leaves the list here.
    if (!m_viewList.IsEmpty() && m_viewList.GetHead() == view) RemoveView(view);
  }
  m_bAutoDelete = autoDelete;
  DeleteContents();
  // Must stay the last statement, as no member exists after it. With m_bAutoDelete FALSE the
  // emptied document lives on and its owner has to delete it.
  if (m_bAutoDelete) delete this;
}

BOOL CDocument::SaveModified() {
  if (!IsModified()) return TRUE;
  // A document that was never saved has no path, so the prompt falls back on its title.
  CString name = m_strPathName.IsEmpty() ? m_strTitle : FileNameOf(m_strPathName);
  CString prompt;
  prompt.Format("\xC4nderungen in %s speichern?", name.GetString());
  switch (AfxMessageBox(prompt.GetString(), MB_YESNOCANCEL | MB_ICONEXCLAMATION)) {
    case IDCANCEL:
      return FALSE;
    case IDYES:
      // Yes counts as agreement only if the save succeeds; a failed save or a cancelled file
      // prompt returns FALSE and stops the closing.
      return DoFileSave();
    default:
      return TRUE;
  }
}

// The question is put off until the last frame closes. Views without a parent frame do not count
// as showing the document elsewhere.
BOOL CDocument::CanCloseFrame(CFrameWnd* pFrame) {
  for (POSITION pos = GetFirstViewPosition(); pos;) {
    CFrameWnd* frame = GetNextView(pos)->GetParentFrame();
    if (frame && frame != pFrame) return TRUE;
  }
  return SaveModified();
}

// A null or empty path leads to the file name prompt, which starts from the current path or,
// failing that, the title. With bReplace FALSE the file is written but the document keeps its path
// and title.
BOOL CDocument::DoSave(LPCSTR lpszPathName, BOOL bReplace) {
  CString path = lpszPathName ? CString(lpszPathName) : CString();
  if (path.IsEmpty()) {
    path = m_strPathName.IsEmpty() ? m_strTitle : m_strPathName;
    CWinApp* app = AfxGetApp();
    if (!app || !app->DoPromptFileName(path, 0, 0, FALSE, m_pDocTemplate)) return FALSE;
  }
  if (!OnSaveDocument(path.GetString())) return FALSE;
  // The path changes only after the write succeeded, so a failed "save as" leaves the document
  // tied to its former file.
  if (bReplace) SetPathName(path.GetString());
  return TRUE;
}

// Passing null for a document without a path makes DoSave ask for one.
BOOL CDocument::DoFileSave() { return DoSave(m_strPathName.IsEmpty() ? nullptr : m_strPathName.GetString()); }

BOOL CDocument::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) {
  if (CCmdTarget::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  return m_pDocTemplate && m_pDocTemplate->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CDocument::OnFileClose() {
  if (!SaveModified()) return;
  // May delete this document, so nothing may follow it.
  OnCloseDocument();
}

void CDocument::OnFileSave() { DoFileSave(); }

void CDocument::OnFileSaveAs() { DoSave(nullptr); }

// ---------------------------------------------------------------------------------------------------------
// CDocTemplate

IMPLEMENT_DYNAMIC(CDocTemplate, CCmdTarget)

CDocTemplate::CDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                           CRuntimeClass* pViewClass)
    : m_nIDResource(nIDResource), m_pDocClass(pDocClass), m_pFrameClass(pFrameClass), m_pViewClass(pViewClass) {}

// Closes no documents itself: the list functions are pure virtual here and the derived part is
// already gone. Each derived destructor therefore calls CloseAllDocuments.
CDocTemplate::~CDocTemplate() = default;

void CDocTemplate::LoadTemplate() {
  // Strings already loaded are kept, so repeated calls are harmless; a resource id of 0 loads
  // nothing.
  if (m_strDocStrings.IsEmpty() && m_nIDResource) m_strDocStrings.LoadString(m_nIDResource);
}

// Skips index line breaks, then takes the text up to the next one or the end. With
// "Main\nDoc\nNew", docName (1) finds the break at 4, starts at 5, ends at 8 and gives "Doc";
// filterName (3) runs out of breaks and returns FALSE. An empty part still returns TRUE, so
// callers test for emptiness too.
BOOL CDocTemplate::GetDocString(CString& rString, DocStringIndex index) const {
  rString.Empty();
  int start = 0;
  for (int i = 0; i < static_cast<int>(index); ++i) {
    const int next = m_strDocStrings.Find('\n', start);
    if (next < 0) return FALSE;
    start = next + 1;
  }
  const int end = m_strDocStrings.Find('\n', start);
  rString = end < 0 ? m_strDocStrings.Mid(start) : m_strDocStrings.Mid(start, end - start);
  return TRUE;
}

void CDocTemplate::AddDocument(CDocument* pDoc) { pDoc->m_pDocTemplate = this; }

void CDocTemplate::RemoveDocument(CDocument* pDoc) {
  // A document that has since joined another template keeps that link.
  if (pDoc->m_pDocTemplate == this) pDoc->m_pDocTemplate = nullptr;
}

CDocTemplate::Confidence CDocTemplate::MatchDocType(LPCSTR lpszPathName, CDocument*& rpDocMatch) {
  rpDocMatch = nullptr;
  for (POSITION pos = GetFirstDocPosition(); pos;) {
    CDocument* doc = GetNextDoc(pos);
    // A document without a path has no file yet and is passed over.
    if (!doc->GetPathName().IsEmpty() && doc->GetPathName().CompareNoCase(lpszPathName) == 0) {
      rpDocMatch = doc;
      return yesAlreadyOpen;
    }
  }
  // The template's extensions, ";"-separated, as "*.sig" or ".sig".
  CString extensions;
  if (GetDocString(extensions, filterExt) && !extensions.IsEmpty()) {
    const CString extension = ExtensionOf(lpszPathName);
    int start = 0;
    // For "*.sig;.txt" and "a.TXT" the first pass compares ".sig" and moves start to 6; the second
    // finds no ';', takes end as 10 and matches ".txt" regardless of case. Without a match start
    // would become 11, past the length of 10, and the loop ends.
    while (start <= extensions.GetLength()) {
      int end = extensions.Find(';', start);
      if (end < 0) end = extensions.GetLength();
      CString one = extensions.Mid(start, end - start);
      one.TrimLeft('*');
      // Empty parts, as from a trailing ';', are skipped; otherwise they would match a file that
      // has no extension.
      if (!one.IsEmpty() && one.CompareNoCase(extension.GetString()) == 0) return yesAttemptNative;
      start = end + 1;
    }
  }
  return yesAttemptForeign;
}

CDocument* CDocTemplate::CreateNewDocument() {
  CDocument* doc = m_pDocClass ? dynamic_cast<CDocument*>(m_pDocClass->CreateObject()) : nullptr;
  // AddDocument is virtual, so the derived template records the document here, before a frame or
  // view exists.
  if (doc) AddDocument(doc);
  return doc;
}

// The context carries document, view class and template through LoadFrame to the place where the
// view is made, which is how the new view finds its document.
CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* pDoc, CFrameWnd* pOther) {
  CCreateContext context;
  context.m_pCurrentFrame = pOther;
  context.m_pCurrentDoc = pDoc;
  context.m_pNewViewClass = m_pViewClass;
  context.m_pNewDocTemplate = this;
  // The plain object pointer is kept beside the cast one so that an object of the wrong class can
  // still be deleted.
  CObject* object = m_pFrameClass ? m_pFrameClass->CreateObject() : nullptr;
  CFrameWnd* frame = dynamic_cast<CFrameWnd*>(object);
  if (!frame) {
    delete object;
    return nullptr;
  }
  // A frame that fails on the way deletes itself once its window is gone (PostNcDestroy).
  if (!frame->LoadFrame(m_nIDResource, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, nullptr, &context)) return nullptr;
  return frame;
}

void CDocTemplate::InitialUpdateFrame(CFrameWnd* pFrame, CDocument* pDoc, BOOL bMakeVisible) {
  pFrame->InitialUpdateFrame(pDoc, bMakeVisible);
}

BOOL CDocTemplate::SaveAllModified() {
  for (POSITION pos = GetFirstDocPosition(); pos;) {
    // The first refusal ends the round; documents already saved stay saved.
    if (!GetNextDoc(pos)->SaveModified()) return FALSE;
  }
  return TRUE;
}

void CDocTemplate::CloseAllDocuments(BOOL) {
  // Closing deletes the document and takes it out of the list, so the head is taken each time.
  for (POSITION pos = GetFirstDocPosition(); pos; pos = GetFirstDocPosition()) {
    CDocument* doc = GetNextDoc(pos);
    doc->OnCloseDocument();
    // A document that is not deleting itself leaves the template all the same.
    POSITION again = GetFirstDocPosition();
    // Compares the pointer without following it, since doc may be deleted by now. Removing a
    // surviving document is also what lets the loop end, as it would otherwise stay at the head.
    if (again && GetNextDoc(again) == doc) RemoveDocument(doc);
  }
}

void CDocTemplate::OnIdle() {
  // GetNextDoc moves pos on before the document's OnIdle runs.
  for (POSITION pos = GetFirstDocPosition(); pos;) GetNextDoc(pos)->OnIdle();
}

// ---------------------------------------------------------------------------------------------------------
// CMultiDocTemplate

IMPLEMENT_DYNAMIC(CMultiDocTemplate, CDocTemplate)

CMultiDocTemplate::CMultiDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                                     CRuntimeClass* pViewClass)
    : CDocTemplate(nIDResource, pDocClass, pFrameClass, pViewClass) {}

// Closing must happen here, while this class's list and overrides still exist. The shared menu
// goes last, after the frames that use it.
CMultiDocTemplate::~CMultiDocTemplate() {
  CloseAllDocuments(TRUE);
  if (m_hMenuShared) DestroyMenu(m_hMenuShared);
}

void CMultiDocTemplate::LoadTemplate() {
  CDocTemplate::LoadTemplate();
  // The menu handle guards the accelerator table as well, so both are loaded together and a second
  // call does not load the menu again.
  if (m_nIDResource && !m_hMenuShared) {
    const LPCSTR name = MAKEINTRESOURCE(m_nIDResource);
    m_hMenuShared = ::LoadMenu(AfxFindResourceHandle(name, RT_MENU), name);
    m_hAccelTable = ::LoadAccelerators(AfxFindResourceHandle(name, RT_ACCELERATOR), name);
  }
}

void CMultiDocTemplate::AddDocument(CDocument* pDoc) {
  CDocTemplate::AddDocument(pDoc);
  m_docList.AddTail(pDoc);
}

void CMultiDocTemplate::RemoveDocument(CDocument* pDoc) {
  CDocTemplate::RemoveDocument(pDoc);
  // A document that is no longer in the list is simply ignored, so removing it twice does no harm.
  if (POSITION pos = m_docList.Find(pDoc)) m_docList.RemoveAt(pos);
}

POSITION CMultiDocTemplate::GetFirstDocPosition() const { return m_docList.GetHeadPosition(); }

CDocument* CMultiDocTemplate::GetNextDoc(POSITION& rPos) const { return m_docList.GetNext(rPos); }

void CMultiDocTemplate::SetDefaultTitle(CDocument* pDocument) {
  CString name;
  if (!GetDocString(name, docName) || name.IsEmpty()) name = "Unbenannt";
  CString title;
  // Shows the count plus one without raising it: the first document becomes "Unbenannt1" when the
  // template has no name. OpenDocumentFile raises the count after OnNewDocument succeeds, so a
  // failed attempt does not use up a number.
  title.Format("%s%u", name.GetString(), m_nUntitledCount + 1);
  pDocument->SetTitle(title.GetString());
}

CDocument* CMultiDocTemplate::OpenDocumentFile(LPCSTR lpszPathName, BOOL bMakeVisible) {
  CDocument* doc = CreateNewDocument();
  if (!doc) return nullptr;
  // The frame's view joins the document; the document must not close when a failed frame lets it go.
  const BOOL autoDelete = doc->m_bAutoDelete;
  // A frame that fails after its view was attached takes the view away again; with the flag set,
  // that would delete doc before the delete below.
  doc->m_bAutoDelete = FALSE;
  CFrameWnd* frame = CreateNewFrame(doc, nullptr);
  doc->m_bAutoDelete = autoDelete;
  if (!frame) {
    // The destructor also takes the document out of m_docList.
    delete doc;
    return nullptr;
  }
  if (!lpszPathName) {
    SetDefaultTitle(doc);
    if (!bMakeVisible) doc->m_bEmbedded = TRUE;
    if (!doc->OnNewDocument()) {
      // No delete of doc here: the frame takes its view along, and losing the last view makes an
      // auto-deleting document close and delete itself.
      frame->DestroyWindow();
      return nullptr;
    }
    ++m_nUntitledCount;
  } else {
    CWaitCursor wait;
    if (!doc->OnOpenDocument(lpszPathName)) {
      frame->DestroyWindow();
      return nullptr;
    }
    // Comes after the read, so a file that failed to load enters neither the title nor the
    // recent-file list.
    doc->SetPathName(lpszPathName);
  }
  // Comes last so that the views get their first update with the contents already in place.
  InitialUpdateFrame(frame, doc, bMakeVisible);
  return doc;
}

// ---------------------------------------------------------------------------------------------------------
// CSingleDocTemplate

IMPLEMENT_DYNAMIC(CSingleDocTemplate, CDocTemplate)

CSingleDocTemplate::CSingleDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                                       CRuntimeClass* pViewClass)
    : CDocTemplate(nIDResource, pDocClass, pFrameClass, pViewClass) {}

// Runs here because m_pOnlyDoc and the overrides that reach it are gone by the time the base
// destructor runs.
CSingleDocTemplate::~CSingleDocTemplate() { CloseAllDocuments(TRUE); }

void CSingleDocTemplate::AddDocument(CDocument* pDoc) {
  CDocTemplate::AddDocument(pDoc);
  m_pOnlyDoc = pDoc;
}

void CSingleDocTemplate::RemoveDocument(CDocument* pDoc) {
  CDocTemplate::RemoveDocument(pDoc);
  // The comparison keeps a document that is leaving late from clearing the pointer to its
  // successor.
  if (m_pOnlyDoc == pDoc) m_pOnlyDoc = nullptr;
}

POSITION CSingleDocTemplate::GetFirstDocPosition() const {
  // BEFORE_START_POSITION serves as a non-null marker for the single element, so the base class
  // loops work without a list.
  return m_pOnlyDoc ? BEFORE_START_POSITION : nullptr;
}

CDocument* CSingleDocTemplate::GetNextDoc(POSITION& rPos) const {
  CDocument* doc = rPos == BEFORE_START_POSITION ? m_pOnlyDoc : nullptr;
  // Ends the walk after one document.
  rPos = nullptr;
  return doc;
}

void CSingleDocTemplate::SetDefaultTitle(CDocument* pDocument) {
  CString name;
  if (!GetDocString(name, docName) || name.IsEmpty()) name = "Unbenannt";
  pDocument->SetTitle(name.GetString());
}

// Reuses the existing document object and its frame, and creates either one only if it is lacking.
// The created flag decides the cleanup: what was made in this call is taken down on failure, while
// a document that was already there survives.
CDocument* CSingleDocTemplate::OpenDocumentFile(LPCSTR lpszPathName, BOOL bMakeVisible) {
  CDocument* doc = m_pOnlyDoc;
  CFrameWnd* frame = nullptr;
  bool created = false;
  if (doc) {
    // The one document gives way to the new one in the same frame.
    if (!doc->SaveModified()) return nullptr;
    // An existing document without views yields no frame and gets a new one below.
    POSITION pos = doc->GetFirstViewPosition();
    frame = pos ? doc->GetNextView(pos)->GetParentFrame() : nullptr;
  } else {
    doc = CreateNewDocument();
    if (!doc) return nullptr;
    created = true;
  }
  if (!frame) {
    const BOOL autoDelete = doc->m_bAutoDelete;
    // Holds back self-deletion while the frame is made, since a failing frame could remove the
    // document's only view.
    doc->m_bAutoDelete = FALSE;
    frame = CreateNewFrame(doc, nullptr);
    doc->m_bAutoDelete = autoDelete;
    if (!frame) {
      // A document that existed before the call is kept even though no frame could be made for it.
      if (created) delete doc;
      return nullptr;
    }
  }
  if (!lpszPathName) {
    SetDefaultTitle(doc);
    if (!bMakeVisible) doc->m_bEmbedded = TRUE;
    if (!doc->OnNewDocument()) {
      if (created) frame->DestroyWindow();
      return nullptr;
    }
  } else {
    CWaitCursor wait;
    const BOOL wasModified = doc->IsModified();
    // Clearing the flag turns it into a signal: OnOpenDocument sets it once the old contents are
    // dropped. After a failure, FALSE means they are untouched and TRUE means they are lost.
    doc->SetModifiedFlag(FALSE);
    if (!doc->OnOpenDocument(lpszPathName)) {
      if (created) {
        frame->DestroyWindow();
      } else if (!doc->IsModified()) {
        // The old contents are still there.
        doc->SetModifiedFlag(wasModified);
      } else {
        // Half read: the document starts afresh rather than show a mixture.
        SetDefaultTitle(doc);
        // Empties the path too, so a later save asks for a name instead of overwriting the former
        // file with an empty document.
        doc->OnNewDocument();
      }
      return nullptr;
    }
    doc->SetPathName(lpszPathName);
  }
  CWinThread* thread = AfxGetThread();
  // The first frame becomes the thread's main window, unless one is already set.
  if (created && thread && !thread->m_pMainWnd) thread->m_pMainWnd = frame;
  InitialUpdateFrame(frame, doc, bMakeVisible);
  return doc;
}
