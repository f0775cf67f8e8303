/*
 * Shows a message in a box that grows with the length of its text, either modally with answer
 * buttons or modelessly while a long operation runs. Both boxes start the same way: the data
 * exchange binds the controls, then a shared layout colours the buttons, enlarges and centres the
 * window and moves the controls. The modal box hands its answer back as the dialog result. The
 * progress box runs no loop of its own, so the operation has to call it regularly: those calls
 * dispatch waiting messages, and a press of Cancel just sets a flag that the operation reads and
 * thereby clears.
 */
#include "commons/kvtmsgbox.h"

#include <algorithm>

#include "commons/windowhelpers.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/windowplace.h"
#include "platform/ui/windowdc.h"

IMPLEMENT_DYNAMIC(CKvtMessageBox, CCommonsDialog)
IMPLEMENT_DYNAMIC(CKvtMessageProgBox, CCommonsDialog)

namespace {

constexpr UINT kMessageBoxTemplate = 3022;
constexpr UINT kProgressBoxTemplate = 6001;
constexpr int kMessage = 3029;
constexpr int kYes = 3024;
constexpr int kOk = 3025;
constexpr int kNo = 3026;
constexpr int kCancel = 3031;
constexpr COLORREF kBackground = RGB(137, 199, 255);
constexpr COLORREF kButtonFace = RGB(20, 138, 245);
constexpr COLORREF kButtonText = RGB(255, 255, 255);

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// The shared layout

void CKvtBoxLayout::LayOut(CDialog& box, CHMXStatic& message, CDialogButton* const* buttons, int buttonCount,
                           const CString& caption, const CString& text) {
  for (int i = 0; i < buttonCount; ++i) {
    buttons[i]->SetKvtButtonStyle(KVT_BTN_SHADED);
    buttons[i]->SetKvtBackgroundColor(kButtonFace);
    buttons[i]->SetKvtTextColor(kButtonText);
  }
  // The message's height: as many lines as its characters at their widest fill, at least one more line.
  TEXTMETRIC metrics{};
  {
    CClientDC dc(&box);
    dc.GetTextMetrics(&metrics);
  }
  CRect messagePlace = commons::PlaceOf(box, message);
  // A width of at least 1 keeps the division below from failing when the message control has no
  // width.
  const int messageWidth = std::max(messagePlace.Width(), 1);
  // Integer division rounds down, with 1 as the minimum even for an empty text: 100 characters at
  // 20 pixels in a control 300 wide give 2000 / 300 = 6 lines, and at a line height of 16 the box
  // grows by 96 pixels.
  const int lines = std::max(text.GetLength() * static_cast<int>(metrics.tmMaxCharWidth) / messageWidth, 1);
  const int extra = lines * static_cast<int>(metrics.tmHeight);
  // The window that much taller, centred on the screen.
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  box.GetWindowPlacement(&placement);
  RECT& window = placement.rcNormalPosition;
  const int width = window.right - window.left, height = window.bottom - window.top + extra;
  window.left = GetSystemMetrics(SM_CXSCREEN) / 2 - width / 2;
  window.top = GetSystemMetrics(SM_CYSCREEN) / 2 - height / 2;
  window.right = window.left + width;
  window.bottom = window.top + height;
  box.SetWindowPlacement(&placement);
  messagePlace.bottom += extra;
  message.MoveWindow(&messagePlace);
  // The buttons' tops at the window's height less two button heights and 10 pixels.
  const int buttonHeight = buttonCount > 0 ? commons::PlaceOf(box, *buttons[0]).Height() : 0;
  // Example: a window 300 high with buttons 30 high gives 300 - 60 - 10 = 230. The first button's
  // height serves for the others too.
  const int top = height - 2 * buttonHeight - 10;
  for (int i = 0; i < buttonCount; ++i) {
    CRect place = commons::PlaceOf(box, *buttons[i]);
    place.top = top;
    place.bottom = top + buttonHeight;
    buttons[i]->MoveWindow(&place);
  }
  message.SetWindowText(text);
  box.SetWindowText(caption);
}

void CKvtBoxLayout::PaintBackground(CDialog& box) {
  commons::PaintOffScreen(&box, [](CDC& picture, const CRect& client) { picture.FillSolidRect(&client, kBackground); });
}

// ---------------------------------------------------------------------------------------------------------
// CKvtMessageBox

BEGIN_MESSAGE_MAP(CKvtMessageBox, CCommonsDialog)
  ON_WM_PAINT()
  ON_BN_CLICKED(kYes, OnYes)
  ON_BN_CLICKED(kNo, OnNo)
  ON_BN_CLICKED(kOk, OnOk)
END_MESSAGE_MAP()

CKvtMessageBox::CKvtMessageBox(const CString& caption, const CString& message, UINT type, CWnd* parent)
    : CCommonsDialog(kMessageBoxTemplate, parent), m_caption(caption), m_text(message), m_type(type) {}

CKvtMessageBox::~CKvtMessageBox() = default;

void CKvtMessageBox::DoDataExchange(CDataExchange* pDX) {
  CCommonsDialog::DoDataExchange(pDX);
  DDX_Control(pDX, kNo, m_no);
  DDX_Control(pDX, kYes, m_yes);
  DDX_Control(pDX, kOk, m_ok);
  DDX_Control(pDX, kMessage, m_message);
}

BOOL CKvtMessageBox::OnInitDialog() {
  // The base call comes first because it runs the data exchange that attaches the buttons and the
  // message used by LayOut.
  CCommonsDialog::OnInitDialog();
  CDialogButton* const buttons[] = {&m_yes, &m_no, &m_ok};
  LayOut(*this, m_message, buttons, 3, m_caption, m_text);
  // LayOut has placed all three buttons whatever the type; the type then decides which of them are
  // visible.
  if (m_type == 0) {
    m_yes.ShowWindow(SW_HIDE);
    m_no.ShowWindow(SW_HIDE);
    m_ok.ShowWindow(SW_SHOW);
  } else if (m_type == MB_YESNO) {
    m_ok.ShowWindow(SW_HIDE);
    m_yes.ShowWindow(SW_SHOW);
    m_no.ShowWindow(SW_SHOW);
    SetDefID(kNo);
  }
  return TRUE;
}

void CKvtMessageBox::OnPaint() { PaintBackground(*this); }

// ---------------------------------------------------------------------------------------------------------
// CKvtMessageProgBox

BEGIN_MESSAGE_MAP(CKvtMessageProgBox, CCommonsDialog)
  ON_WM_PAINT()
  ON_WM_DESTROY()
  ON_BN_CLICKED(kCancel, OnCancelButton)
END_MESSAGE_MAP()

CKvtMessageProgBox::CKvtMessageProgBox(const CString& caption, const CString& message, CWnd* parent)
    : CCommonsDialog(kProgressBoxTemplate, parent), m_caption(caption), m_text(message), m_parent(parent) {
  // Called in the body, when caption, text and parent are set: OnInitDialog runs inside the
  // creation and reads all three.
  Create();
}

CKvtMessageProgBox::~CKvtMessageProgBox() {
  // Destroyed here, while the object is still a CKvtMessageProgBox, so that OnDestroy of this
  // class runs and enables the parent again.
  if (m_hWnd) DestroyWindow();
}

BOOL CKvtMessageProgBox::Create() {
  CCommonsDialog::Create(kProgressBoxTemplate, m_parent);
  return 1;
}

void CKvtMessageProgBox::DoDataExchange(CDataExchange* pDX) {
  CCommonsDialog::DoDataExchange(pDX);
  DDX_Control(pDX, kCancel, m_cancel);
  DDX_Control(pDX, kMessage, m_message);
}

BOOL CKvtMessageProgBox::OnInitDialog() {
  CCommonsDialog::OnInitDialog();
  CDialogButton* const buttons[] = {&m_cancel};
  LayOut(*this, m_message, buttons, 1, m_caption, m_text);
  m_cancel.ShowWindow(SW_SHOW);
  if (m_parent) {
    m_parent->EnableWindow(FALSE);
    EnableWindow(TRUE);
  }
  return TRUE;
}

// The box stays; the operation sees the press through IsCanceled.
void CKvtMessageProgBox::OnCancel() { m_canceled = 1; }

// The parent, disabled while the box lived, takes input again.
void CKvtMessageProgBox::OnDestroy() {
  // The handle is checked because the parent's window may already be gone when the box is
  // destroyed.
  if (m_parent && m_parent->m_hWnd) m_parent->EnableWindow(TRUE);
  CCommonsDialog::OnDestroy();
}

void CKvtMessageProgBox::OnPaint() { PaintBackground(*this); }

void CKvtMessageProgBox::PumpMessages() const { PumpWaitingMessages(); }

void CKvtMessageProgBox::Progress() {
  if (m_hWnd) PumpMessages();
}

// Dispatches first, so that a press still waiting in the queue sets the flag before it is read.
// Reading clears it, which is why the flag is mutable; several presses between two calls count as
// one.
int CKvtMessageProgBox::IsCanceled() const {
  PumpMessages();
  const int canceled = m_canceled;
  m_canceled = 0;
  return canceled;
}

void CKvtMessageProgBox::UpdateMessage(const CString& text) {
  m_text = text;
  if (!m_hWnd) return;
  // Emptied first, so that the box repaints the background under the old text.
  m_message.SetWindowText("");
  CRect place = commons::PlaceOf(*this, m_message);
  InvalidateRect(&place, TRUE);
  m_message.SetWindowText(text);
  PumpMessages();
}
