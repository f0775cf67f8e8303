// Print preview: the preview context, the preview view, its tool bar and the frame's preview mode.
#include "platform/ui/preview.h"

#include <algorithm>
#include <vector>

#include "platform/ui/dcdata.h"
#include "platform/ui/frame.h"
#include "platform/ui/internal/dialoginternal.h"
#include "platform/ui/printdlg.h"
#include "platform/ui/toolbar.h"

namespace platform::ui {

// Draws a preview context's primitives, given in printer pixels, on the output context's back end at the
// preview's zoom: a printer coordinate v is floor(v * num / den) + offset on the screen. Pens keep at
// least one pixel, fonts are the printer's scaled (at least one pixel high), text keeps the printer's
// advances scaled, so that a line of text takes the width it takes on paper.
class PreviewBackend : public DrawingBackend {
 public:
  void SetOutput(HDC dc) { m_output = dc; }
  HDC Output() const { return m_output; }
  // Both factors are raised to at least 1, so that Scale and Length never divide by zero.
  void SetScale(int num, int den, POINT offset) {
    m_num = std::max(num, 1);
    m_den = std::max(den, 1);
    m_offset = offset;
  }
  // The rectangle is in screen pixels already, unlike the clip of SetClip. Null lifts the page
  // clip.
  void SetPage(const RECT* page) {
    m_hasPage = page != nullptr;
    if (page) m_page = *page;
  }

  // The clip is copied in printer pixels and converted by Begin for each drawing call, so that a
  // later change of scale or offset applies to it too. Null means no clip at all, whereas an empty
  // region lets nothing through.
  void SetClip(const Region* clip) override {
    m_hasClip = clip != nullptr;
    m_clip = clip ? *clip : Region();
  }

  void Polyline(const POINT* points, int count, const PenSpec& pen, const DrawState& state) override {
    DrawingBackend* out = Begin();
    if (!out) return;
    std::vector<POINT> screen = Points(points, count);
    PenSpec scaled = pen;
    // At a scale of 1/6 a pen of 12 becomes 2 pixels wide; a pen of 2 would round to 0 and is
    // raised to 1, so that thin lines stay visible.
    scaled.width = pen.width <= 1 ? 1 : std::max(1, Length(pen.width));
    out->Polyline(screen.data(), count, scaled, state);
    End();
  }

  void FillRect(const RECT& rect, const BrushSpec& brush, const DrawState& state) override {
    if (DrawingBackend* out = Begin()) out->FillRect(Rect(rect), brush, state);
    End();
  }

  void FillPolygon(const POINT* points, const int* counts, int polygons, const BrushSpec& brush,
                   const DrawState& state) override {
    DrawingBackend* out = Begin();
    if (!out) return;
    // The points of all polygons lie back to back, so the sum of the counts is the number of
    // points to convert. The counts themselves do not change with the scale.
    int total = 0;
    for (int i = 0; i < polygons; ++i) total += counts[i];
    std::vector<POINT> screen = Points(points, total);
    out->FillPolygon(screen.data(), counts, polygons, brush, state);
    End();
  }

  void Text(int x, int y, const std::string& text, const std::vector<int>& advances, const FontSpec& font,
            const DrawState& state, const RECT* clip) override {
    DrawingBackend* out = Begin();
    if (!out) return;
    std::vector<int> scaled(advances.size());
    long long pen = x;
    for (size_t i = 0; i < advances.size(); ++i) {
      // Each advance is the distance between two scaled pen positions, not a scaled advance, so
      // rounding errors do not add up. At 1/3, three advances of 10 from x = 0 put the pen at 0,
      // 3, 6 and 10, giving 3, 3 and 4; scaling each alone would give 9 in all instead of 10.
      scaled[i] = X(static_cast<int>(pen + advances[i])) - X(static_cast<int>(pen));
      pen += advances[i];
    }
    FontSpec screenFont = font;
    screenFont.emPixels = std::max(1, Length(font.emPixels));
    // A width of 0 is passed on as 0, which leaves the width to the font; raising it to 1 would
    // ask for glyphs one pixel wide.
    if (font.widthPixels) screenFont.widthPixels = std::max(1, Length(font.widthPixels));
    const RECT screenClip = clip ? Rect(*clip) : RECT{};
    out->Text(X(x), Y(y), text, scaled, screenFont, state, clip ? &screenClip : nullptr);
    End();
  }

  void Blt(const RECT& dest, const BlitSource& source, DWORD rop, const BrushSpec& brush, const DrawState& state,
           const Surface* mask, POINT maskOrigin) override {
    if (DrawingBackend* out = Begin()) out->Blt(Rect(dest), source, rop, brush, state, mask, maskOrigin);
    End();
  }

  void TransparentBlt(const RECT& dest, const BlitSource& source, COLORREF transparent,
                      const DrawState& state) override {
    if (DrawingBackend* out = Begin()) out->TransparentBlt(Rect(dest), source, transparent, state);
    End();
  }

  COLORREF SetPixel(int x, int y, COLORREF color, const DrawState& state) override {
    DrawingBackend* out = Begin();
    const COLORREF result = out ? out->SetPixel(X(x), Y(y), color, state) : CLR_INVALID;
    End();
    return result;
  }

  // Pixels on the screen are scaled and cannot be given back as printer pixels, so the answer is
  // the one GDI gives for a point it cannot read.
  COLORREF GetPixel(int, int) const override { return CLR_INVALID; }

  int X(int v) const { return Scale(v) + m_offset.x; }
  int Y(int v) const { return Scale(v) + m_offset.y; }
  // The division rounds down for negative values too, where C++ would round towards zero: -3 at
  // 1/2 gives -((3 + 1) / 2) = -2. Positions left of or above the origin therefore step as evenly
  // as those after it. The clamp to half the int range leaves room for adding the offset.
  int Scale(int v) const {
    const long long n = static_cast<long long>(v) * m_num;
    const long long q = n >= 0 ? n / m_den : -((-n + m_den - 1) / m_den);
    return static_cast<int>(std::clamp<long long>(q, INT32_MIN / 2, INT32_MAX / 2));
  }

 private:
  // Sizes are rounded to the nearest pixel, while positions are rounded down: 100 at 1/6 is (100 +
  // 3) / 6 = 17. A small size can come out as 0, which is why callers apply their own minimum.
  int Length(int v) const { return static_cast<int>((static_cast<long long>(v) * m_num + m_den / 2) / m_den); }
  // The edges are scaled rather than the width and height, so two rectangles that share an edge on
  // paper share it on the screen, with neither a gap nor an overlap.
  RECT Rect(const RECT& r) const { return RECT{X(r.left), Y(r.top), X(r.right), Y(r.bottom)}; }
  std::vector<POINT> Points(const POINT* points, int count) const {
    std::vector<POINT> screen(static_cast<size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i) screen[static_cast<size_t>(i)] = POINT{X(points[i].x), Y(points[i].y)};
    return screen;
  }

  // The output's back end with the clip of the page, the output context and the preview context; null
  // without an output. End gives the output its own clip back.
  DrawingBackend* Begin() {
    m_active = DcDataOf(m_output);
    if (!m_active || !m_active->backend) return nullptr;
    // An output without a visible region starts from a rectangle of half the int range each way,
    // which leaves the intersections below unchanged.
    Region clip = m_active->hasVisible ? m_active->visible : Region(RECT{INT32_MIN / 2, INT32_MIN / 2, INT32_MAX / 2, INT32_MAX / 2});
    if (m_active->s.hasClip) clip = clip.Combine(m_active->s.clip, RGN_AND);
    if (m_hasPage) clip = clip.Combine(Region(m_page), RGN_AND);
    if (m_hasClip) {
      Region converted;
      // Region has to be scaled rectangle by rectangle, and the pieces are joined again before
      // they cut the rest. The page rectangle above needs no conversion.
      for (const RECT& r : m_clip.Rects()) converted = converted.Combine(Region(Rect(r)), RGN_OR);
      clip = clip.Combine(converted, RGN_AND);
    }
    m_active->backend->SetClip(&clip);
    return m_active->backend.get();
  }
  void End() {
    // The back end belongs to the output context, which others draw on as well; leaving the
    // preview's clip in it would cut off their drawing.
    if (m_active) ApplyDcClip(*m_active);
    m_active = nullptr;
  }

  HDC m_output = nullptr;
  DcData* m_active = nullptr;
  int m_num = 1;
  int m_den = 1;
  POINT m_offset{0, 0};
  bool m_hasPage = false;
  RECT m_page{};
  bool m_hasClip = false;
  Region m_clip;
};

}  // namespace platform::ui

using platform::ui::DcData;
using platform::ui::DcDataOf;
using platform::ui::PreviewBackend;

// ---------------------------------------------------------------------------------------------------------
// CPreviewDC

IMPLEMENT_DYNAMIC(CPreviewDC, CDC)

CPreviewDC::CPreviewDC() : m_backend(std::make_shared<PreviewBackend>()) {
  // The context starts with the screen's capabilities, so that it can be used before SetAttribDC
  // brings the printer's.
  AttachBackend(m_backend, platform::ui::ScreenCaps());
  m_bPrinting = TRUE;
  if (DcData* d = DcDataOf(m_hDC)) d->previewOutput = true;
}

CPreviewDC::~CPreviewDC() = default;

// A handle without context data is ignored and the capabilities in use stay. The drawing back end
// remains the same; only the capabilities are replaced.
void CPreviewDC::SetAttribDC(HDC hDC) {
  DcData* printer = DcDataOf(hDC);
  if (!printer) return;
  AttachBackend(m_backend, printer->caps);
  m_hAttribDC = hDC;
  m_bPrinting = TRUE;
}

void CPreviewDC::SetOutputDC(HDC hDC) { m_backend->SetOutput(hDC); }

// The page clip goes together with the output, since it is in screen pixels and fits only the page
// just drawn.
void CPreviewDC::ReleaseOutputDC() {
  m_backend->SetOutput(nullptr);
  m_backend->SetPage(nullptr);
}

// The ratio and offset are kept in three places: here, in the back end that draws, and in the
// context's data. They must change together, so every change goes through this method.
void CPreviewDC::SetScaleRatio(int nNumerator, int nDenominator) {
  m_nScaleNum = std::max(nNumerator, 1);
  m_nScaleDen = std::max(nDenominator, 1);
  m_backend->SetScale(m_nScaleNum, m_nScaleDen, POINT{m_sizeTopLeft.cx, m_sizeTopLeft.cy});
  if (DcData* d = DcDataOf(m_hDC)) d->output = DcData::OutputScale{m_nScaleNum, m_nScaleDen, POINT{m_sizeTopLeft.cx, m_sizeTopLeft.cy}};
}

void CPreviewDC::SetTopLeftOffset(CSize sizeTop) {
  m_sizeTopLeft = sizeTop;
  // Setting the unchanged ratio again is what hands the new offset to the back end and the
  // context's data.
  SetScaleRatio(m_nScaleNum, m_nScaleDen);
}

// Call this after SetScaleRatio and SetTopLeftOffset: the page is converted to screen pixels once,
// here, and does not follow later changes of either.
void CPreviewDC::ClipToPage() {
  const int width = GetDeviceCaps(HORZRES), height = GetDeviceCaps(VERTRES);
  const RECT page{m_backend->X(0), m_backend->Y(0), m_backend->X(width), m_backend->Y(height)};
  m_backend->SetPage(&page);
}

void CPreviewDC::PrinterDPtoScreenDP(LPPOINT lpPoint) const {
  if (!lpPoint) return;
  lpPoint->x = m_backend->Scale(lpPoint->x);
  lpPoint->y = m_backend->Scale(lpPoint->y);
}

CPoint CPreviewDC::GetOutputViewportOrg() const {
  CPoint origin = GetViewportOrg();
  PrinterDPtoScreenDP(&origin);
  // The sum equals what the back end's X and Y give for the origin, because they too scale first
  // and add the offset afterwards.
  return origin + CPoint(m_sizeTopLeft.cx, m_sizeTopLeft.cy);
}

// ---------------------------------------------------------------------------------------------------------
// The preview's tool bar

namespace {

const int kMargin = 8;  // screen pixels around and between the pages

// The framework's tool bar template: a row of buttons, each sending its command to the frame.
std::vector<BYTE> PreviewToolBarTemplate() {
  // The width of 330 must hold the whole row: seven buttons start 46 apart from x = 2, so the last
  // one starts at 278 and ends at 322. One more button would end at 368 and need a wider template.
  platform::ui::DialogTemplate t = platform::ui::PlatformDialogTemplate("", 330, 16);
  t.style = WS_CHILD | DS_SETFONT | DS_CONTROL;
  struct Button {
    const char* text;
    UINT id;
  };
  // Some literals are split after a hex escape because the next letter, c or e, is itself a hex
  // digit and would be read as part of the escape.
  static const Button kButtons[] = {
      {"&Drucken...", AFX_ID_PREVIEW_PRINT},    {"&N\xE4" "chste", AFX_ID_PREVIEW_NEXT},
      {"&Vorherige", AFX_ID_PREVIEW_PREV},      {"&Zwei Seiten", AFX_ID_PREVIEW_NUMPAGE},
      {"Ver&gr\xF6\xDF" "ern", AFX_ID_PREVIEW_ZOOMIN}, {"Ver&kleinern", AFX_ID_PREVIEW_ZOOMOUT},
      {"&Schlie\xDF" "en", AFX_ID_PREVIEW_CLOSE}};
  short x = 2;
  for (const Button& b : kButtons) {
    platform::ui::AddDialogItem(t, "BUTTON", b.text, b.id, BS_PUSHBUTTON, x, 2, 44, 12);
    x = static_cast<short>(x + 46);
  }
  return platform::ui::BuildDialogTemplate(t);
}

// OnSetPreviewMode installs this as the frame's close procedure. It finds the preview through the
// active view, and does nothing to a frame whose active view is another one.
BOOL PreviewCloseProc(CFrameWnd* frame) {
  if (auto* preview = dynamic_cast<CPreviewView*>(frame->GetActiveView())) preview->OnPreviewClose();
  return TRUE;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// The frame's preview mode

void CFrameWnd::OnSetPreviewMode(BOOL bPreview, CPrintPreviewState* pState) {
  if (!pState) return;
  if (bPreview) {
    // The bars go: those the frame shows now are shown again at the end.
    for (POSITION pos = m_listControlBars.GetHeadPosition(); pos;) {
      auto* bar = static_cast<CWnd*>(m_listControlBars.GetNext(pos));
      // Only bars that are visible children of this frame are recorded, so a bar that was hidden
      // before the preview stays hidden after it.
      if (bar && bar->m_hWnd && bar->GetParent() == this && bar->IsWindowVisible()) {
        bar->ShowWindow(SW_HIDE);
        pState->barsHidden.AddTail(bar);
      }
    }
    CMenu* menu = GetMenu();
    pState->hMenu = menu ? menu->m_hMenu : nullptr;
    if (menu) SetMenu(nullptr);
    pState->hAccelTable = m_hAccelTable;
    m_hAccelTable = nullptr;
    if (CWnd* pane = GetDlgItem(static_cast<int>(pState->nIDMainPane))) {
      // The pane gives up its id so that the preview's window can take it. The substitute id is
      // also how the branch below finds the pane again.
      pane->SetDlgCtrlID(AFX_IDW_PANE_SAVE);
      pane->ShowWindow(SW_HIDE);
    }
    pState->lpfnCloseProc = m_lpfnCloseProc;
    m_lpfnCloseProc = PreviewCloseProc;
  } else {
    // Leaving undoes each step of entering from the values in pState, so it needs the same object
    // that was passed on entering.
    m_lpfnCloseProc = pState->lpfnCloseProc;
    if (CWnd* pane = GetDlgItem(AFX_IDW_PANE_SAVE)) {
      pane->SetDlgCtrlID(static_cast<int>(pState->nIDMainPane));
      pane->ShowWindow(SW_SHOW);
    }
    m_hAccelTable = pState->hAccelTable;
    if (pState->hMenu) SetMenu(CMenu::FromHandle(pState->hMenu));
    for (POSITION pos = pState->barsHidden.GetHeadPosition(); pos;) {
      auto* bar = static_cast<CWnd*>(pState->barsHidden.GetNext(pos));
      // Bars destroyed during the preview have left the frame's list.
      if (m_listControlBars.Find(bar) && bar->m_hWnd) bar->ShowWindow(SW_SHOW);
    }
    pState->barsHidden.RemoveAll();
  }
  RecalcLayout();
}

// ---------------------------------------------------------------------------------------------------------
// The views' preview command

void CView::OnFilePrintPreview() {
  // The state changes owner on success: the preview then deletes it in its destructor. Only after
  // FALSE is it still this method's to delete.
  auto* state = new CPrintPreviewState;
  if (!DoPrintPreview(AFX_IDD_PREVIEW_TOOLBAR, this, RUNTIME_CLASS(CPreviewView), state)) delete state;
}

BOOL CView::DoPrintPreview(UINT nIDResource, CView* pPrintView, CRuntimeClass* pPreviewViewClass,
                           CPrintPreviewState* pState) {
  CFrameWnd* frame = dynamic_cast<CFrameWnd*>(AfxGetMainWnd());
  if (!frame) frame = GetParentFrame();
  // All these checks come before the frame is touched, so a FALSE up to the mode switch needs no
  // clean-up of the frame.
  if (!frame || !pPrintView || !pPreviewViewClass || !pState) return FALSE;
  auto* preview = dynamic_cast<CPreviewView*>(pPreviewViewClass->CreateObject());
  if (!preview) return FALSE;
  preview->m_pPreviewState = pState;
  // The active view is noted before the mode changes, so that OnEndPrintPreview can make it active
  // again.
  pState->pViewActiveOld = frame->GetActiveView();
  frame->OnSetPreviewMode(TRUE, pState);

  preview->m_pToolBar = new CDialogBar;
  // With this flag the bar deletes itself when its window is destroyed. The failure path below
  // therefore calls DestroyWindow on a bar that has a window and uses delete only on one that has
  // none.
  preview->m_pToolBar->m_bAutoDelete = TRUE;
  BOOL bar = preview->m_pToolBar->Create(frame, nIDResource, CBRS_TOP, AFX_IDW_PREVIEW_BAR);
  // The built-in template stands in only for the standard id. A caller's own resource that cannot
  // be loaded makes the preview fail instead.
  if (!bar && nIDResource == AFX_IDD_PREVIEW_TOOLBAR) {
    const std::vector<BYTE> bytes = PreviewToolBarTemplate();
    bar = preview->m_pToolBar->CreateIndirect(frame, bytes.data(), CBRS_TOP, AFX_IDW_PREVIEW_BAR);
  }
  CCreateContext context;
  context.m_pCurrentFrame = frame;
  context.m_pLastView = this;
  if (!bar || !preview->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), frame, AFX_IDW_PANE_FIRST,
                               &context)) {
    if (bar) preview->m_pToolBar->DestroyWindow();
    else delete preview->m_pToolBar;
    preview->m_pToolBar = nullptr;
    // The state is taken from the preview before the preview is deleted; otherwise its destructor
    // would delete the state and the caller would do so again after FALSE.
    preview->m_pPreviewState = nullptr;
    frame->OnSetPreviewMode(FALSE, pState);
    delete preview;
    return FALSE;
  }
  preview->m_pDocument = pPrintView->GetDocument();
  // The old view is told that it is no longer active before the print view starts preparing; the
  // preview becomes the active view only once that has succeeded.
  if (CView* active = frame->GetActiveView()) active->OnActivateView(FALSE, active, active);
  if (!preview->SetPrintView(pPrintView)) {
    preview->OnPreviewClose();
    return TRUE;  // the state went with the preview
  }
  frame->SetActiveView(preview);
  frame->RecalcLayout();
  preview->UpdateWindow();
  return TRUE;
}

void CView::OnEndPrintPreview(CDC* pDC, CPrintInfo* pInfo, POINT, CView* pView) {
  auto* preview = dynamic_cast<CPreviewView*>(pView);
  if (!preview) return;
  // The printer's context is attached only after OnPreparePrinting has succeeded, shortly before
  // OnBeginPrinting. Testing it keeps OnEndPrinting paired with OnBeginPrinting when the preview
  // ends because preparing failed.
  if (preview->m_pPrintView && preview->m_pPrintView == this && preview->m_dcPrint.m_hDC) OnEndPrinting(pDC, pInfo);
  // The frame and the state are fetched now because the preview, and the state it owns, are gone
  // after DestroyWindow.
  CFrameWnd* frame = preview->GetParentFrame();
  CPrintPreviewState* state = preview->m_pPreviewState;
  if (frame && state) {
    frame->OnSetPreviewMode(FALSE, state);
    // The old view becomes active before the preview is destroyed, so that the frame does not keep
    // a destroyed view as its active one.
    frame->SetActiveView(state->pViewActiveOld);
  }
  preview->DestroyWindow();
  if (frame) {
    // OnSetPreviewMode laid the frame out while the preview's window still existed; this second
    // layout runs without it.
    frame->RecalcLayout();
    frame->SendMessage(WM_SETMESSAGESTRING, AFX_IDS_IDLEMESSAGE, 0);
    frame->UpdateWindow();
  }
}

// ---------------------------------------------------------------------------------------------------------
// CPreviewView

IMPLEMENT_DYNCREATE(CPreviewView, CView)

BEGIN_MESSAGE_MAP(CPreviewView, CView)
  ON_COMMAND(AFX_ID_PREVIEW_CLOSE, OnPreviewClose)
  ON_COMMAND(AFX_ID_PREVIEW_NEXT, OnNextPage)
  ON_COMMAND(AFX_ID_PREVIEW_PREV, OnPrevPage)
  ON_COMMAND(AFX_ID_PREVIEW_NUMPAGE, OnNumPageChange)
  ON_COMMAND(AFX_ID_PREVIEW_ZOOMIN, OnZoomIn)
  ON_COMMAND(AFX_ID_PREVIEW_ZOOMOUT, OnZoomOut)
  ON_COMMAND(AFX_ID_PREVIEW_PRINT, OnPreviewPrint)
  ON_UPDATE_COMMAND_UI(AFX_ID_PREVIEW_NEXT, OnUpdateNextPage)
  ON_UPDATE_COMMAND_UI(AFX_ID_PREVIEW_PREV, OnUpdatePrevPage)
  ON_UPDATE_COMMAND_UI(AFX_ID_PREVIEW_NUMPAGE, OnUpdateNumPageChange)
  ON_UPDATE_COMMAND_UI(AFX_ID_PREVIEW_ZOOMIN, OnUpdateZoomIn)
  ON_UPDATE_COMMAND_UI(AFX_ID_PREVIEW_ZOOMOUT, OnUpdateZoomOut)
  ON_WM_KEYDOWN()
  ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CPreviewView::CPreviewView() = default;

CPreviewView::~CPreviewView() {
  // The preview never joined the document's views.
  m_pDocument = nullptr;
  // The preview context goes first, while the printer's context it refers to still exists:
  // m_dcPrint is a member and is destroyed only after this body. Pointers that were never set are
  // null, which delete accepts.
  delete m_pPreviewDC;
  delete m_pPreviewInfo;
  delete m_pPreviewState;
}

BOOL CPreviewView::SetPrintView(CView* pPrintView) {
  m_pPrintView = pPrintView;
  // The objects are stored in members at once, so after a FALSE return the destructor still frees
  // them.
  m_pPreviewInfo = new CPrintInfo;
  m_pPreviewInfo->m_bPreview = TRUE;
  m_pPreviewDC = new CPreviewDC;
  if (!m_pPrintView->OnPreparePrinting(m_pPreviewInfo) || !m_pPreviewInfo->m_pPD ||
      !m_pPreviewInfo->m_pPD->m_pd.hDC) {
    return FALSE;
  }
  // The printer's context is the preview's from here on.
  m_dcPrint.Attach(m_pPreviewInfo->m_pPD->m_pd.hDC);
  // The handle is cleared so that it has a single owner; m_dcPrint deletes the context when it is
  // destroyed.
  m_pPreviewInfo->m_pPD->m_pd.hDC = nullptr;
  m_dcPrint.m_bPrinting = TRUE;
  // The printer's capabilities must be in place before OnBeginPrinting, where views commonly
  // create fonts and count pages from the context's metrics.
  m_pPreviewDC->SetAttribDC(m_dcPrint.m_hDC);
  const UINT pages = m_pPreviewInfo->m_nNumPreviewPages;
  // The view's wish is brought into the range 1 to 2: 0 gives 1, and 5 gives 2.
  m_nPages = pages == 0 ? 1 : std::min<UINT>(pages, 2);
  m_nZoomOutPages = m_nPages;
  m_pPrintView->OnBeginPrinting(m_pPreviewDC, m_pPreviewInfo);
  // This comes after OnBeginPrinting because the view may set its page range there, and
  // SetCurrentPage clamps to that range.
  SetCurrentPage(std::max(m_pPreviewInfo->m_nCurPage, m_pPreviewInfo->GetMinPage()));
  return TRUE;
}

UINT CPreviewView::LastPage() const { return m_pPreviewInfo ? m_pPreviewInfo->GetMaxPage() : 1; }

void CPreviewView::SetCurrentPage(UINT nPage) {
  const UINT first = m_pPreviewInfo ? m_pPreviewInfo->GetMinPage() : 1;
  // std::clamp requires that the upper bound is not below the lower one, hence the max: with a
  // first page of 3 and a last page of 1, the result is 3.
  m_nCurrentPage = std::clamp(nPage, first, std::max(first, LastPage()));
  Invalidate(TRUE);
}

void CPreviewView::GetScale(int* num, int* den) const {
  CRect client;
  GetClientRect(&client);
  const int paperWidth = std::max(1, m_dcPrint.GetDeviceCaps(PHYSICALWIDTH));
  const int paperHeight = std::max(1, m_dcPrint.GetDeviceCaps(PHYSICALHEIGHT));
  const int pages = static_cast<int>(m_nZoomState == 0 ? m_nPages : 1);
  // The margins lie left and right of the pages and between them, one more than there are pages. A
  // client 1000 wide leaves (1000 - 24) / 2 = 488 for each of two pages.
  const int availableWidth = std::max(1, (client.Width() - kMargin * (pages + 1)) / pages);
  const int availableHeight = std::max(1, client.Height() - 2 * kMargin);
  // Whole pages: the smaller of the two fits.
  int fitNum = availableHeight, fitDen = paperHeight;
  // The two ratios are compared by cross-multiplying, without fractions. For paper of 4960 x 7016
  // in a client of 1000 x 800, one page has 984 x 784 available and the height decides, giving
  // 784/7016. With two pages only 488 of width remain, and 488/4960 is the smaller.
  if (static_cast<long long>(availableWidth) * paperHeight < static_cast<long long>(availableHeight) * paperWidth) {
    fitNum = availableWidth;
    fitDen = paperWidth;
  }
  // The printer's size on the screen.
  const int realNum = std::max(1, platform::ui::ScreenCaps().dpiX);
  const int realDen = std::max(1, m_dcPrint.GetDeviceCaps(LOGPIXELSX));
  int n = fitNum, d = fitDen;
  if (m_nZoomState == 2) {
    n = realNum;
    d = realDen;
  } else if (m_nZoomState == 1) {
    // Half-way between the two; the factors are small enough for int (pixels times a few thousand).
    const long long mn = static_cast<long long>(fitNum) * realDen + static_cast<long long>(realNum) * fitDen;
    const long long md = 2LL * fitDen * realDen;
    // Both parts are divided by the same g, which keeps the ratio nearly exact and the numbers
    // small. Between 784/7016 and 96/600, mn is 1143936, md is 8419200 and g is 280, giving
    // 4085/30068, about 0.1359.
    const long long g = std::max(1LL, md / 30000);
    n = static_cast<int>(std::max(1LL, mn / g));
    d = static_cast<int>(std::max(1LL, md / g));
  }
  if (num) *num = n;
  if (den) *den = d;
}

// nPage is the position on the screen, 0 or 1, not a page number of the document.
CPoint CPreviewView::GetPageCorner(UINT nPage) const {
  int num = 1, den = 1;
  GetScale(&num, &den);
  CRect client;
  GetClientRect(&client);
  const int pageWidth = static_cast<int>(static_cast<long long>(m_dcPrint.GetDeviceCaps(PHYSICALWIDTH)) * num / den);
  const int pages = static_cast<int>(m_nZoomState == 0 ? m_nPages : 1);
  const int total = pages * pageWidth + (pages - 1) * kMargin;
  // The row is centred but starts no further left than the margin. Two pages 488 wide take 984 of
  // a client of 1000, so the first starts at 8 and the second at 504; a single page 554 wide
  // starts at 223.
  const int left = std::max(kMargin, (client.Width() - total) / 2);
  return CPoint(left + static_cast<int>(nPage) * (pageWidth + kMargin), kMargin);
}

// OnDraw fills the whole client area itself, so erasing first would only make it flicker.
BOOL CPreviewView::OnEraseBkgnd(CDC*) { return TRUE; }

void CPreviewView::OnDraw(CDC* pDC) {
  CRect client;
  GetClientRect(&client);
  pDC->FillSolidRect(&client, RGB(128, 128, 128));
  // The grey ground is already painted here, so a preview that is not set up yet shows an empty
  // area.
  if (!m_pPreviewInfo || !m_pPrintView || !m_dcPrint.m_hDC) return;
  int num = 1, den = 1;
  GetScale(&num, &den);
  const UINT pages = m_nZoomState == 0 ? m_nPages : 1;
  const int paperWidth = m_dcPrint.GetDeviceCaps(PHYSICALWIDTH), paperHeight = m_dcPrint.GetDeviceCaps(PHYSICALHEIGHT);
  CPoint offset(m_dcPrint.GetDeviceCaps(PHYSICALOFFSETX), m_dcPrint.GetDeviceCaps(PHYSICALOFFSETY));
  // The scale must be set before the next line, which converts the printer's unprintable margin
  // with it: an offset of 100 at 784/7016 becomes 11 pixels.
  m_pPreviewDC->SetScaleRatio(num, den);
  m_pPreviewDC->PrinterDPtoScreenDP(&offset);
  for (UINT n = 0; n < pages; ++n) {
    const UINT page = m_nCurrentPage + n;
    // When two pages are shown and the current one is the last, only the left sheet is drawn.
    if (page > LastPage()) break;
    const CPoint corner = GetPageCorner(n);
    const CRect sheet(corner.x, corner.y, corner.x + static_cast<int>(static_cast<long long>(paperWidth) * num / den),
                      corner.y + static_cast<int>(static_cast<long long>(paperHeight) * num / den));
    // The shadow is painted before the sheet, which then covers all of it but a strip of 3 pixels
    // at the right and the bottom.
    pDC->FillSolidRect(sheet.left + 3, sheet.top + 3, sheet.Width(), sheet.Height(), RGB(0, 0, 0));
    pDC->FillSolidRect(&sheet, RGB(255, 255, 255));
    m_pPreviewDC->SetOutputDC(pDC->m_hDC);
    // The printer's origin is the corner of the printable area, not of the paper, so the scaled
    // margin is added to the sheet's corner. ClipToPage has to follow, as it uses this offset.
    m_pPreviewDC->SetTopLeftOffset(CSize(corner.x + offset.x, corner.y + offset.y));
    m_pPreviewDC->ClipToPage();
    // What the view changes in the context, such as mapping and selected objects, is undone after
    // each page, so that the next page starts from the same state.
    const int saved = m_pPreviewDC->SaveDC();
    m_pPreviewInfo->m_nCurPage = page;
    m_pPreviewInfo->m_rectDraw.SetRect(0, 0, m_pPreviewDC->GetDeviceCaps(HORZRES), m_pPreviewDC->GetDeviceCaps(VERTRES));
    m_pPreviewDC->DPtoLP(&m_pPreviewInfo->m_rectDraw);
    m_pPrintView->OnPrepareDC(m_pPreviewDC, m_pPreviewInfo);
    // A view can clear this flag in OnPrepareDC to say that there is no such page. OnPrint is then
    // skipped, but the context is still restored and released before the loop ends.
    const bool more = m_pPreviewInfo->m_bContinuePrinting;
    if (more) m_pPrintView->OnPrint(m_pPreviewDC, m_pPreviewInfo);
    m_pPreviewDC->RestoreDC(saved);
    m_pPreviewDC->ReleaseOutputDC();
    if (!more) break;
  }
  // The loop has moved the page number on to the last page it handled; it is set back to the first
  // page shown.
  m_pPreviewInfo->m_nCurPage = m_nCurrentPage;
}

void CPreviewView::OnActivateView(BOOL bActivate, CView*, CView*) {
  // The focus brings the keyboard to this view, which OnKeyDown needs for paging and for Esc.
  if (bActivate) SetFocus();
}

void CPreviewView::OnPreviewClose() {
  if (m_pToolBar) {
    m_pToolBar->DestroyWindow();  // deletes itself
    m_pToolBar = nullptr;
  }
  // The view's OnEndPrintPreview receives this information and can read from it which page was
  // shown last.
  if (m_pPreviewInfo) m_pPreviewInfo->m_nCurPage = m_nCurrentPage;
  // The call goes through the printing view, so that its own override of OnEndPrintPreview runs.
  // If SetPrintView was never called, the view that was active before takes its place, and failing
  // that the base version runs on the preview itself.
  CView* printView = m_pPrintView ? m_pPrintView : (m_pPreviewState ? m_pPreviewState->pViewActiveOld : nullptr);
  if (printView) {
    printView->OnEndPrintPreview(m_pPreviewDC, m_pPreviewInfo, CPoint(0, 0), this);
  } else {
    CView::OnEndPrintPreview(m_pPreviewDC, m_pPreviewInfo, CPoint(0, 0), this);
  }
}

// Paging moves by a single page even when two are shown: pages 1 and 2 are followed by 2 and 3.
void CPreviewView::OnNextPage() {
  if (m_nCurrentPage < LastPage()) SetCurrentPage(m_nCurrentPage + 1);
}

void CPreviewView::OnPrevPage() {
  if (m_pPreviewInfo && m_nCurrentPage > m_pPreviewInfo->GetMinPage()) SetCurrentPage(m_nCurrentPage - 1);
}

void CPreviewView::OnNumPageChange() {
  m_nPages = m_nPages == 1 ? 2 : 1;
  m_nZoomOutPages = m_nPages;
  // The application object keeps the choice beyond the life of this preview.
  if (AfxGetApp()) AfxGetApp()->m_nNumPreviewPages = m_nPages;
  // The button names what the next click will do, not what is shown now.
  if (m_pToolBar) m_pToolBar->SetDlgItemText(AFX_ID_PREVIEW_NUMPAGE, m_nPages == 1 ? "&Zwei Seiten" : "&Eine Seite");
  Invalidate(TRUE);
}

void CPreviewView::OnZoomIn() {
  // Outside state 0 GetScale and OnDraw work with one page, but m_nPages keeps its value, so
  // zooming all the way out shows two pages again if two were chosen.
  if (m_nZoomState < 2) ++m_nZoomState;
  Invalidate(TRUE);
}

void CPreviewView::OnZoomOut() {
  if (m_nZoomState > 0) --m_nZoomState;
  Invalidate(TRUE);
}

void CPreviewView::OnPreviewPrint() {
  OnPreviewClose();  // destroys this view
  // Posted: the print command is routed afresh to the view that is active again once this one is done.
  if (CWnd* main = AfxGetMainWnd()) main->PostMessage(WM_COMMAND, ID_FILE_PRINT);
}

// The button depends on the last page in view, not the first: with 5 pages and two shown, it is
// enabled at page 3, where 4 < 5, and disabled at page 4.
void CPreviewView::OnUpdateNextPage(CCmdUI* pCmdUI) { pCmdUI->Enable(m_nCurrentPage + (m_nZoomState == 0 ? m_nPages : 1) - 1 < LastPage()); }

void CPreviewView::OnUpdatePrevPage(CCmdUI* pCmdUI) {
  pCmdUI->Enable(m_pPreviewInfo && m_nCurrentPage > m_pPreviewInfo->GetMinPage());
}

// The choice between one and two pages has an effect only at whole-page zoom, and two need a
// document of more than one page.
void CPreviewView::OnUpdateNumPageChange(CCmdUI* pCmdUI) { pCmdUI->Enable(m_nZoomState == 0 && LastPage() > 1); }

void CPreviewView::OnUpdateZoomIn(CCmdUI* pCmdUI) { pCmdUI->Enable(m_nZoomState < 2); }

void CPreviewView::OnUpdateZoomOut(CCmdUI* pCmdUI) { pCmdUI->Enable(m_nZoomState > 0); }

void CPreviewView::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  switch (nChar) {
    // The method returns at once because closing destroys this view, and no member may be touched
    // afterwards.
    case VK_ESCAPE: OnPreviewClose(); return;
    case VK_NEXT: OnNextPage(); return;
    case VK_PRIOR: OnPrevPage(); return;
    default: CView::OnKeyDown(nChar, nRepCnt, nFlags);
  }
}
