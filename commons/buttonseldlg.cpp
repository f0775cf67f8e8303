/*
 * Runs a modal picker that shows a list as pages of twelve buttons and ends with the chosen item's
 * 1-based position, or 0 when the user closes it. The constructor turns the selection into a page
 * and a place on it; OnInitDialog then styles the controls, fills the page and narrows the window
 * for short lists. OnNext and OnPrevious change m_page, after which FillPage and UpdatePaging
 * bring the texts, page label and paging buttons into line with it. OnButton uses m_page again to
 * turn a button id back into a list position.
 */
#include "commons/buttonseldlg.h"

#include <algorithm>

#include "commons/windowhelpers.h"

IMPLEMENT_DYNAMIC(CButtonSelDialog, CCommonsDialog)

namespace {

constexpr UINT kTemplate = 3003;
// The twelve choice buttons need consecutive ids, 3009 to 3020; the next one, 3021, is already the
// title.
constexpr int kFirstChoice = 3009;
constexpr int kPerPage = 12;
constexpr int kMore = 3005;
constexpr int kClose = 3007;
constexpr int kBack = 3008;
constexpr int kTitle = 3021;
constexpr int kPageText = 3022;
constexpr UINT kCloseMessage = WM_USER + 197;
// Longer choices are cut to their first 19 characters and "...".
constexpr int kLongestShown = 22;
// With the three dots a cut text has 22 characters, as many as the longest uncut one.
constexpr int kCutTo = 19;
constexpr COLORREF kButtonSelBackground = RGB(137, 199, 255);
constexpr COLORREF kButtonSelHeaderBand = RGB(6, 102, 188);
constexpr COLORREF kButtonSelButtonFace = RGB(20, 138, 245);
constexpr COLORREF kButtonSelWhite = RGB(255, 255, 255);
constexpr COLORREF kPageTextColour = RGB(0, 82, 155);

// Moves the control so that its horizontal centre is `centre`, keeping its vertical place.
void CentreOn(CWnd& dialog, CWnd& control, int centre) {
  CRect place = commons::PlaceOf(dialog, control);
  const int width = place.Width();
  place.left = centre - width / 2;
  place.right = place.left + width;
  control.MoveWindow(&place);
}

}  // namespace

BEGIN_MESSAGE_MAP(CButtonSelDialog, CCommonsDialog)
  ON_WM_PAINT()
  ON_COMMAND_RANGE(kFirstChoice, kFirstChoice + kPerPage - 1, OnButton)
  ON_BN_CLICKED(kMore, OnNext)
  ON_BN_CLICKED(kBack, OnPrevious)
  ON_BN_CLICKED(kClose, OnCloseButton)
  ON_MESSAGE(kCloseMessage, OnCloseMsg)
END_MESSAGE_MAP()

CButtonSelDialog::CButtonSelDialog(CStringArray* choices, CString title, int selection, CWnd* parent, int header)
    : CCommonsDialog(kTemplate, parent), m_title(title), m_header(header) {
  if (choices) m_choices.Copy(*choices);
  m_count = static_cast<int>(m_choices.GetSize());
  m_selection = selection < 0 ? -1 : selection;
  // Selection 14 opens page 14 / 12 = 1 with button 14 % 12 = 2 marked; a negative one opens page
  // 0 with no button marked.
  m_marked = selection < 0 ? -1 : selection % kPerPage;
  m_page = selection < 0 ? 0 : selection / kPerPage;
}

CButtonSelDialog::~CButtonSelDialog() = default;

void CButtonSelDialog::DoDataExchange(CDataExchange* pDX) {
  CCommonsDialog::DoDataExchange(pDX);
  for (int i = 0; i < kPerPage; ++i) DDX_Control(pDX, kFirstChoice + i, m_choiceButtons[i]);
  DDX_Control(pDX, kClose, m_close);
  DDX_Control(pDX, kMore, m_more);
  DDX_Control(pDX, kBack, m_back);
  DDX_Control(pDX, kTitle, m_titleLabel);
  DDX_Control(pDX, kPageText, m_pageLabel);
}

void CButtonSelDialog::FillPage() {
  for (int p = 0; p < kPerPage; ++p) {
    const int index = m_page * kPerPage + p;
    CDialogButton& button = m_choiceButtons[p];
    if (index < m_count) {
      CString text = m_choices[index];
      if (text.GetLength() > kLongestShown) text = text.Left(kCutTo) + "...";
      button.SetWindowText(text);
      button.ShowWindow(SW_SHOW);
    } else {
      button.SetWindowText(" ");
      button.ShowWindow(SW_HIDE);
    }
  }
  if (m_count > kPerPage) {
    CString text;
    // Rounds up, so 13 choices give (13 + 11) / 12 = 2 pages.
    text.Format("Page %d of %d", m_page + 1, (m_count + kPerPage - 1) / kPerPage);
    m_pageLabel.SetWindowText(text);
    CRect place = commons::PlaceOf(*this, m_pageLabel);
    InvalidateRect(&place, TRUE);
  }
}

void CButtonSelDialog::UpdatePaging() {
  m_back.EnableWindow(m_page > 0);
  m_more.EnableWindow((m_page + 1) * kPerPage < m_count);
}

BOOL CButtonSelDialog::OnInitDialog() {
  // The base call runs DoDataExchange, which ties the members to the controls that the steps below
  // change.
  CCommonsDialog::OnInitDialog();
  CDialogButton* const others[] = {&m_close, &m_more, &m_back};
  auto shade = [](CDialogButton& button) {
    button.SetKvtButtonStyle(KVT_BTN_SHADED);
    button.SetKvtBackgroundColor(kButtonSelButtonFace);
    button.SetKvtTextColor(kButtonSelWhite);
  };
  for (CDialogButton& button : m_choiceButtons) shade(button);
  for (CDialogButton* button : others) shade(*button);
  m_pageLabel.SetTextClr(kPageTextColour);
  m_titleLabel.SetTextClr(kButtonSelWhite);
  if (m_page * kPerPage <= m_count) FillPage();
  UpdatePaging();
  m_titleLabel.SetWindowText(m_title);
  if (m_count >= 1 && m_count <= 8) Narrow();
  if (m_marked == -1) {
    m_close.SetKvtButtonStyle(KVT_BTN_SHADED | KVT_BTN_TOOLTIP);
  } else if (m_marked >= 0 && m_marked < kPerPage) {
    // Makes the marked button the default, so that Enter presses it.
    SendMessage(DM_SETDEFID, static_cast<WPARAM>(kFirstChoice + m_marked));
    m_choiceButtons[m_marked].SetKvtButtonStyle(KVT_BTN_SHADED | KVT_BTN_TOOLTIP);
  }
  // FillPage writes the label only for more than twelve choices, so the template's text is cleared
  // here.
  if (m_count <= kPerPage) m_pageLabel.SetWindowText("");
  return TRUE;
}

// 1 to 8 choices: the dialog narrows to one (up to 4) or two columns of buttons, without paging.
void CButtonSelDialog::Narrow() {
  // All widths derive from the first button: at 100 wide, three choices give a window of 150 with
  // buttons centred at 75, and six give 300 with columns centred at 75 and 225. Places 8 to 11 are
  // not moved because FillPage has hidden them.
  const int w = commons::PlaceOf(*this, m_choiceButtons[0]).Width();
  const int c = m_count <= 4 ? static_cast<int>(w * 1.5) : static_cast<int>(w * 3.0);
  CRect window;
  GetWindowRect(&window);
  SetWindowPos(nullptr, 0, 0, c, window.Height(), SWP_NOMOVE | SWP_NOZORDER);
  m_more.ShowWindow(SW_HIDE);
  m_back.ShowWindow(SW_HIDE);
  CRect title = commons::PlaceOf(*this, m_titleLabel);
  title.right = title.left + std::min(title.Width(), c);
  m_titleLabel.MoveWindow(&title);
  CentreOn(*this, m_titleLabel, c / 2);
  CentreOn(*this, m_close, c / 2);
  for (int p = 0; p < 4; ++p) CentreOn(*this, m_choiceButtons[p], m_count <= 4 ? c / 2 : c / 4);
  if (m_count > 4) {
    for (int p = 4; p < 8; ++p) CentreOn(*this, m_choiceButtons[p], c * 3 / 4);
  }
}

void CButtonSelDialog::OnPaint() {
  // Done once, at the first paint: OnInitDialog returns TRUE, so the dialog manager sets the focus
  // itself after it. Later paints must leave the focus where the user put it.
  if (!m_focusPlaced) {
    m_focusPlaced = 1;
    if (m_marked == -1) {
      m_close.SetFocus();
    } else if (m_marked >= 0 && m_marked < kPerPage && m_page * kPerPage <= m_selection &&
               m_selection < (m_page + 1) * kPerPage) {
      m_choiceButtons[m_marked].SetFocus();
    }
  }
  commons::PaintOffScreen(this, [this](CDC& picture, const CRect& client) {
    picture.FillSolidRect(&client, kButtonSelBackground);
    if (!m_header) return;
    CPen line(PS_SOLID, 1, kButtonSelWhite);
    CPen* old = picture.SelectObject(&line);
    picture.MoveTo(0, 45);
    picture.LineTo(client.right, 45);
    // The pen must leave the device context before it is destroyed at the end of the lambda.
    picture.SelectObject(old);
    // The band covers rows 0 to 44, leaving the white line in row 45 as its lower edge.
    picture.FillSolidRect(0, 0, client.Width(), 45, kButtonSelHeaderBand);
  });
}

// On page 1, id 3011 gives 12 + 2 + 1 = 15; the added 1 keeps 0 free for leaving without a choice.
void CButtonSelDialog::OnButton(UINT id) { EndDialog(m_page * kPerPage + static_cast<int>(id - kFirstChoice) + 1); }

void CButtonSelDialog::OnNext() {
  if ((m_page + 1) * kPerPage < m_count) {
    ++m_page;
    FillPage();
  }
  UpdatePaging();
}

void CButtonSelDialog::OnPrevious() {
  if (m_page > 0) {
    --m_page;
    FillPage();
  }
  UpdatePaging();
}

// Ends with 0 because the usual IDCANCEL is 2, which a caller would read as the second choice.
void CButtonSelDialog::OnCancel() { EndDialog(0); }

LRESULT CButtonSelDialog::OnCloseMsg(WPARAM, LPARAM) {
  EndDialog(0);
  return 0;
}
