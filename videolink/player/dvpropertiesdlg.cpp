/*
 * Fills a dialog with two ready-made texts: the constructor only stores them, because the controls
 * exist only once the window does, and OnInitDialog then puts them in.
 */
#include "videolink/player/dvpropertiesdlg.h"

IMPLEMENT_DYNAMIC(CDvPropertiesDlg, CVideolinkDialog)

namespace {
const int kNamesText = 14;
const int kValuesText = 15;
}  // namespace

CDvPropertiesDlg::CDvPropertiesDlg(CString names, CString values, CWnd* parent)
    : CVideolinkDialog(IDD, parent), m_strNames(names), m_strValues(values) {}

void CDvPropertiesDlg::DoDataExchange(CDataExchange*) {}

BOOL CDvPropertiesDlg::OnInitDialog() {
  CVideolinkDialog::OnInitDialog();
  SetDlgItemText(kNamesText, m_strNames);
  SetDlgItemText(kValuesText, m_strValues);
  return TRUE;
}
