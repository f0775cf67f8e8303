/*
 * Collects the text and key of an annotation and finds out which other annotation holds a key the
 * user typed. The constructors copy the key lists, so the search works on the state at opening.
 * OnOK checks text and key, then looks through the user, predefined and body position lists. A hit
 * leads to a question, and the owner's list and index are kept for the caller. A failed check or a
 * refused question leaves the dialog open.
 */
#include "workbench/recording/editannodlg.h"

#include "platform/ui/msgmap.h"
#include "workbench/framework/workbenchmodule.h"
#include "workbench/recording/annotationkeys.h"

namespace {

constexpr UINT kAnnoKeysEmptyText = 29021;
constexpr UINT kAnnoKeysEmptyKey = 29018;
constexpr UINT kAnnoKeysInvalidKey = 29026;
constexpr UINT kAnnoKeysTakeOverKey = 29035;
constexpr int kMaxText = 40;

// Gives the index of the first match. Both limits apply, so a count of 1 on an empty list gives -1
// without reading an element.
int Find(const CStringArray& list, const CString& key, INT_PTR count) {
  for (INT_PTR i = 0; i < count && i < list.GetSize(); ++i)
    if (list[i] == key) return static_cast<int>(i);
  return -1;
}

}  // namespace

BEGIN_MESSAGE_MAP(CEditAnnotationDialog, CDialog)
  ON_CBN_SELCHANGE(IDC_ANNOTATION_KEY, OnUpdateKey)
  ON_CBN_EDITCHANGE(IDC_ANNOTATION_KEY, OnEditKey)
END_MESSAGE_MAP()

CEditAnnotationDialog::CEditAnnotationDialog(const CStringArray& offeredKeys, const CStringArray& userKeys,
                                             const CStringArray& bposKeys, const CStringArray& preDefKeys, int bposDisabled, int preDefDisabled,
                                             int textReadOnly, CWnd* pParent)
    : CEditAnnotationDialog(offeredKeys, userKeys, bposKeys, preDefKeys, CString(), CString(), bposDisabled,
                            preDefDisabled, textReadOnly, pParent) {}

CEditAnnotationDialog::CEditAnnotationDialog(const CStringArray& offeredKeys, const CStringArray& userKeys,
                                             const CStringArray& bposKeys, const CStringArray& preDefKeys, const CString& text, const CString& key,
                                             int bposDisabled, int preDefDisabled, int textReadOnly, CWnd* pParent)
    : CDialog(IDD_EDIT_ANNOTATION, pParent),
      m_strText(text),
      m_strKey(key),
      m_strOwnKey(key),
      m_bTextReadOnly(textReadOnly),
      m_bBposDisabled(bposDisabled),
      m_bPreDefDisabled(preDefDisabled) {
  m_offeredKeys.Copy(offeredKeys);
  m_userKeys.Copy(userKeys);
  m_bposKeys.Copy(bposKeys);
  m_preDefKeys.Copy(preDefKeys);
}

void CEditAnnotationDialog::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_ANNOTATION_TEXT, m_textEdit);
  DDX_Control(pDX, IDC_ANNOTATION_KEY, m_keyList);
  DDX_Text(pDX, IDC_ANNOTATION_TEXT, m_strText);
  DDX_Text(pDX, IDC_ANNOTATION_KEY, m_strKey);
}

BOOL CEditAnnotationDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  m_textEdit.SetFocus();
  m_textEdit.LimitText(kMaxText);
  m_keyList.LimitText(1);
  // Resetting a combo box also clears its edit field, so the key that the base class's data
  // exchange put there is set again below.
  m_keyList.ResetContent();
  for (const CString& key : CAnnotationKeys::Each(m_offeredKeys)) m_keyList.AddString(key);
  m_textEdit.SetWindowText(m_strText);
  m_textEdit.EnableWindow(!m_bTextReadOnly);
  // The field takes one typed character and shows "<NONE>" cut; with its item selected it still stands
  // for "<NONE>" (ShownKey).
  const int item = m_strKey.IsEmpty() ? -1 : m_keyList.FindStringExact(-1, m_strKey);
  if (item >= 0) m_keyList.SetCurSel(item);
  else m_keyList.SetWindowText(m_strKey);
  m_nOwnerList = m_nOwnerPosition = m_bTakenOver = 0;
  return FALSE;
}

void CEditAnnotationDialog::OnUpdateKey() {
  const int selected = m_keyList.GetCurSel();
  m_strKey.Empty();
  // When the selection-change message arrives, the edit field does not show the new choice yet, so
  // the key is read from the list item.
  if (selected >= 0) m_keyList.GetLBText(selected, m_strKey);
}

CString CEditAnnotationDialog::ShownKey(CComboBox& list) {
  CString text, item;
  list.GetWindowText(text);
  const int selected = list.GetCurSel();
  // With "<NONE>" selected and "<" in the field, the item is longer and starts with the field's
  // text, so the whole item is returned. A typed "A" without a selection leaves item empty, and
  // "A" is returned.
  if (selected >= 0) list.GetLBText(selected, item);
  // The platform cuts a picked item to the field's limit; typed text stands as it is.
  return !text.IsEmpty() && item.GetLength() > text.GetLength() && item.Left(text.GetLength()) == text ? item : text;
}

void CEditAnnotationDialog::OnOK() {
  const CString previous = m_strKey;
  m_textEdit.GetWindowText(m_strText);
  m_strKey = ShownKey(m_keyList);
  if (m_strText.IsEmpty()) {
    AfxMessageBox(KvtLoadString(kAnnoKeysEmptyText), MB_OK);
    return;
  }
  if (m_strKey.IsEmpty() || m_strKey == CAnnotationKeys::kNone) {
    AfxMessageBox(KvtLoadString(kAnnoKeysEmptyKey), MB_OK);
    return;
  }
  if (!CAnnotationKeys::IsValidKey(m_strKey)) {
    CString message;
    message.Format(KvtLoadString(kAnnoKeysInvalidKey), m_strKey.GetString());
    AfxMessageBox(message, MB_OK);
    return;
  }
  if (m_strKey == previous || m_strKey == m_strOwnKey) {
    EndDialog(IDOK);
    return;
  }
  int position = -1;
  m_nOwnerList = CAnnotationKeys::kNoOwner;
  // The lists are searched in a fixed order and the first hit wins, so a key that is in both the
  // user and the predefined list is reported as the user's.
  if ((position = Find(m_userKeys, m_strKey, m_userKeys.GetSize())) >= 0) {
    m_nOwnerList = CAnnotationKeys::kUserOwner;
  } else if ((position = Find(m_preDefKeys, m_strKey, m_bPreDefDisabled ? 1 : m_preDefKeys.GetSize())) >= 0) {
    m_nOwnerList = CAnnotationKeys::kPredefinedOwner;
  } else if (!m_bBposDisabled && (position = Find(m_bposKeys, m_strKey, m_bposKeys.GetSize())) >= 0) {
    m_nOwnerList = CAnnotationKeys::kBodyPositionOwner;
  }
  if (m_nOwnerList == CAnnotationKeys::kNoOwner) {
    m_nOwnerPosition = 0;
    EndDialog(IDOK);
    return;
  }
  m_nOwnerPosition = position;
  CString question;
  question.Format(KvtLoadString(kAnnoKeysTakeOverKey), m_strKey.GetString());
  if (AfxMessageBox(question, MB_YESNO | MB_ICONQUESTION) == IDYES) {
    m_bTakenOver = 1;
    EndDialog(IDOK);
    return;
  }
  // After a refusal the key that m_strKey held when OnOK began comes back, in the member and in
  // the field, and the dialog stays open.
  m_strKey = previous;
  m_keyList.SetWindowText(m_strKey);
}
