// CAnnoteDlg ("Freien Text bearbeiten"): the text of a free-text annotation and an optional comment. The
// trace view opens it with the Insert key, proposing the annotation text last used in the document, and
// after OK creates a free-text event named by the annotation, with the comment as its comments.
#pragma once

#include "platform/ui/dialog.h"
#include "platform/ui/msgmap.h"

#define IDD_FREETEXT 5001
#define IDC_FREETEXT_ANNOTATION 5003
#define IDC_FREETEXT_COMMENT 5307

class CAnnoteDlg : public CDialog {
 public:
  explicit CAnnoteDlg(CWnd* parent);
  ~CAnnoteDlg() override;

  // The text proposed in the annotation field.
  void SetString(LPCSTR text) { m_strProposed = text; }
  // The texts entered, after OK.
  CString GetAnnotationString() const { return m_strAnnotation; }
  CString GetCommentString() const { return m_strComment; }

 protected:
  BOOL OnInitDialog() override;
  // Refuses an empty annotation with a message; the dialog stays open.
  void OnOK() override;
  afx_msg BOOL OnHelpInfo(HELPINFO* info);
  afx_msg LRESULT OnCloseMsg(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  CString m_strAnnotation;
  CString m_strComment;
  CString m_strProposed;
};
