#include "workbench/framework/openaddfiledlg.h"

#include "platform/ui/windowdc.h"

namespace {
constexpr int kTextBox = 22029;
}  // namespace

COpenADDFileDlg::COpenADDFileDlg(LPCSTR text, CWnd* pParent) : CDialog(IDD, pParent), m_strText(text) {}

void COpenADDFileDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, kTextBox, m_textBox);
  DDX_Text(pDX, kTextBox, m_strText);
}

BOOL COpenADDFileDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  CRect client;
  m_textBox.GetClientRect(&client);
  if (m_strText.IsEmpty()) return FALSE;

  // The last character's height, measured with the box's own font, and where the box has put it: the
  // text fits when that character's bottom lies within the client area. The box counts a line end as
  // two characters, so its own length gives the last character's index.
  CClientDC dc(&m_textBox);
  const HGDIOBJ font = reinterpret_cast<HGDIOBJ>(m_textBox.SendMessage(WM_GETFONT));
  const HGDIOBJ previous = font ? dc.SelectObject(font) : nullptr;
  SIZE size{0, 0};
  dc.GetTextExtentPoint32(m_strText.GetString() + m_strText.GetLength() - 1, 1, &size);
  if (previous) dc.SelectObject(previous);
  const int last = m_textBox.GetWindowTextLength() - 1;
  const CPoint at = m_textBox.PosFromChar(static_cast<UINT>(last));
  m_textBox.ShowScrollBar(SB_VERT, at.y + size.cy > client.bottom);
  return FALSE;
}
