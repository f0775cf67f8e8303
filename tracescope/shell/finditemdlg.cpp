#include "tracescope/shell/finditemdlg.h"

CFindItemDlg::CFindItemDlg(CVSigFile* fileSet, CSigDoc* doc, CWnd* parent)
    : CDialog(IDD, parent), m_pVSigFile(fileSet), m_pDoc(doc) {}
