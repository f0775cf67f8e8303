/*
 * Connects the controls of the annotation set-up to the model m_keys. A handler passes the user's
 * change to the model and then has the Show methods fill the controls from it again, so the model
 * and not the controls holds the current state. While they fill controls, m_bShowing is set, and
 * the handlers drop the notifications this causes. The template is written in OnOK through Store;
 * until then the edits go to m_keys.
 */
#include "workbench/recording/annotationdlg.h"

#include <algorithm>
#include <vector>

#include "bedrock/versiontext.h"
#include "platform/ui/commdlg.h"
#include "platform/ui/gdiobject.h"
#include "platform/ui/msgmap.h"
#include "platform/ui/windowdc.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/recmtg.h"
#include "workbench/framework/workbenchmodule.h"
#include "workbench/recording/editannodlg.h"
#include "workbench/recording/rectemplate.h"

namespace {

constexpr UINT kAnnotationHeader = 29014;
constexpr UINT kKeyHeader = 29015;
constexpr UINT kNoFocusLine = 29017;
constexpr UINT kEmptyText = 29021;
constexpr UINT kEmptyKey = 29018;
constexpr UINT kAnnotationColumnFormat = 9;
constexpr UINT kBodyPositionChannel = 22;
constexpr char kAnnotationHelpTopic[] = "WORKBENCH_IDD_ANNOTATION_DIALOG";
constexpr char kCut[] = "(...)";

// The index in this table is the list number used with m_keys and m_keyLists, so the order must
// stay that of CAnnotationKeys::List.
constexpr int kKeyListIds[CAnnotationKeys::kLists] = {IDC_KEY_FREE_TEXT, IDC_KEY_SPLIT_NIGHT, IDC_KEY_CPAP,
                                                      IDC_KEY_BILEVEL,   IDC_KEY_SUPINE,      IDC_KEY_RIGHT,
                                                      IDC_KEY_LEFT,      IDC_KEY_PRONE,       IDC_KEY_UPRIGHT};
// In the order supine, right, left, prone, upright.
constexpr int kBpEditIds[CAnnotationKeys::kBodyPositions] = {IDC_BPOS_TEXT_SUPINE, IDC_BPOS_TEXT_RIGHT,
                                                             IDC_BPOS_TEXT_LEFT, IDC_BPOS_TEXT_PRONE,
                                                             IDC_BPOS_TEXT_UPRIGHT};

// Turns a control id into its list number, or -1 for a control that is no key list; OnCommand
// relies on the -1 to pass other controls on.
int ListOf(int id) {
  for (int l = 0; l < CAnnotationKeys::kLists; ++l)
    if (kKeyListIds[l] == id) return l;
  return -1;
}

int PositionOf(int id) {
  for (int p = 0; p < CAnnotationKeys::kBodyPositions; ++p)
    if (kBpEditIds[p] == id) return p;
  return -1;
}

}  // namespace

BEGIN_MESSAGE_MAP(CAnnotationDialog, CDialog)
  ON_WM_PAINT()
  ON_WM_HELPINFO()
  ON_BN_CLICKED(IDC_ANNO_COLOR, OnSetAnnotColor)
  ON_BN_CLICKED(IDC_BPOS_COLOR, OnSetBPosColor)
  ON_BN_CLICKED(IDC_ANNO_HELP, OnHelpbuttonannot)
  ON_BN_CLICKED(IDC_ANNO_ADD, OnAddAnnotation)
  ON_BN_CLICKED(IDC_ANNO_EDIT, OnEditAnnotation)
  ON_BN_CLICKED(IDC_ANNO_DELETE, OnDeleteAnnotation)
  ON_BN_CLICKED(IDC_ANNO_DELETE_ALL, OnDeleteAll)
  ON_BN_CLICKED(IDC_ANNO_DEFAULT, OnDefaultAnnotation)
  ON_BN_CLICKED(IDC_BPOS_DEFAULT, OnDefaultBodyPosition)
  ON_BN_CLICKED(IDC_BPOS_DISABLE, OnCheckDisableBpos)
  ON_BN_CLICKED(IDC_PREDEF_DISABLE, OnCheckDisablePrefinedGroup)
  ON_LBN_SELCHANGE(IDC_ANNO_LIST, OnSelChangeAnnoList)
  ON_LBN_DBLCLK(IDC_ANNO_LIST, OnDblClkAnnoList)
END_MESSAGE_MAP()

CAnnotationDialog::CAnnotationDialog(CWnd* pParent, CRecordingTemplate* recTemplate, int fullLayout)
    : CDialog(fullLayout ? IDD_ANNOTATION_SETUP : IDD_ANNOTATION_KEYS, pParent),
      m_pTemplate(recTemplate),
      m_keys(*recTemplate),
      m_bFull(m_keys.Full()) {
  // The model shows no boxes of its own accord but calls these two functions; the second gives
  // true for Yes only. Full() is read into m_bFull in the initialiser list, so m_keys must stay
  // declared before m_bFull.
  m_keys.SetPrompts([](const CString& message) { AfxMessageBox(message, MB_OK); },
                    [](const CString& question) { return AfxMessageBox(question, MB_YESNO | MB_ICONQUESTION) == IDYES; });
}

// Looks at the first recording montage only; without a montage or a recording montage the answer
// is 0.
int CAnnotationDialog::HasBPosChan() {
  const CPhysicalMontage* montage = m_pTemplate->GetMontage();
  const CRecordingMontage* recording =
      montage && montage->GetNumRecordingMontages() > 0 ? montage->GetRecordingMontageAt(0) : nullptr;
  if (!recording) return 0;
  for (UINT c = 0; c < recording->GetNumChannels(); ++c)
    if (recording->GetType(c) == kBodyPositionChannel) return 1;
  return 0;
}

void CAnnotationDialog::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_ANNO_LIST, m_annoList);
  // A list the model does not have gets no window attached, so code that touches m_keyLists must
  // first ask HasList or m_bFull.
  for (int l = 0; l < CAnnotationKeys::kLists; ++l)
    if (m_keys.HasList(l)) DDX_Control(pDX, kKeyListIds[l], m_keyLists[l]);
  if (m_bFull)
    for (int p = 0; p < CAnnotationKeys::kBodyPositions; ++p) DDX_Control(pDX, kBpEditIds[p], m_bpEdits[p]);
}

BOOL CAnnotationDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  // ResizeAnnoLabel measures the list box, which the base class's OnInitDialog has just attached
  // through DoDataExchange; hence the label function is set after it and before Start.
  m_keys.SetLabel([this](const CString& text) { return ResizeAnnoLabel(text); });
  m_annoList.RemoveColumn();
  m_annoList.AddColumn(KvtLoadString(kAnnotationHeader), 70, kAnnotationColumnFormat);
  m_annoList.AddColumn(KvtLoadString(kKeyHeader), 25, kAnnotationColumnFormat);
  m_annoSample = SampleRect(IDC_ANNO_SAMPLE);
  if (m_bFull) m_bpSample = SampleRect(IDC_BPOS_SAMPLE);
  m_keys.Start();
  // The check boxes must start in step with the model, because their click handlers toggle the
  // model without reading the box.
  CheckDlgButton(IDC_PREDEF_DISABLE, m_keys.PreDefinedDisabled() ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(IDC_BPOS_DISABLE, m_keys.BposDisabled() ? BST_CHECKED : BST_UNCHECKED);
  ShowLines();
  // Selecting from code sends no LBN_SELCHANGE, so UpdateButtons has to be called by hand here and
  // in the handlers below.
  m_annoList.SetSel(0, TRUE);
  UpdateButtons();
  ShowBodyPositionTexts();
  ShowKeyLists();
  EnableGroups();
  Invalidate();
  return FALSE;
}

// Converts to client coordinates because OnPaint draws the sample straight onto the dialog with
// them.
CRect CAnnotationDialog::SampleRect(int id) {
  CRect rect;
  if (CWnd* sample = GetDlgItem(id)) {
    sample->GetWindowRect(&rect);
    ScreenToClient(&rect);
  }
  return rect;
}

// Text that fits is returned unchanged, as is any text while the list has no window to measure. A
// list 400 pixels wide gives a limit of 400 * 3.4 / 4 = 340 pixels, which the cut label has to
// meet with its "(...)" included.
CString CAnnotationDialog::ResizeAnnoLabel(const CString& text) {
  if (!m_annoList.GetSafeHwnd()) return text;
  CRect list;
  m_annoList.GetWindowRect(&list);
  const double limit = list.Width() * 3.4 / 4;
  CClientDC dc(this);
  // A fresh device context carries the system font, so the dialog's font is selected for measuring
  // and the previous one put back before the context is released.
  CFont* previous = dc.SelectObject(GetFont());
  const auto width = [&dc](const CString& s) { return static_cast<double>(dc.GetTextExtent(s).cx); };
  CString label = text;
  if (width(text) > limit) {
    const int length = text.GetLength();
    int prefix = 0;
    while (prefix < length - 1 && width(text.Left(prefix) + kCut) <= limit) ++prefix;
    // At the first prefix too wide the label is one character shorter; when none up to the whole text
    // less one is too wide, that longest prefix.
    if (width(text.Left(prefix) + kCut) > limit && prefix > 0) --prefix;
    // If six characters plus the mark are the first to be too wide, five are kept. If not even the
    // mark alone fits, the label is still "(...)".
    label = text.Left(prefix) + kCut;
  }
  dc.SelectObject(previous);
  return label;
}

// ---------------------------------------------------------------------------------------------------------
// Showing the model

void CAnnotationDialog::ShowLines() {
  // Refilling drops the selection, so each caller follows with UpdateButtons, after selecting a
  // line again where one should be selected.
  m_bShowing = true;
  m_annoList.ResetContent();
  for (const CString& line : CAnnotationKeys::Each(m_keys.Lines())) m_annoList.AddString(line);
  m_bShowing = false;
}

void CAnnotationDialog::ShowKeyLists() {
  m_bShowing = true;
  for (int l = 0; l < CAnnotationKeys::kLists; ++l) {
    if (!m_keys.HasList(l)) continue;
    CComboBox& combo = m_keyLists[l];
    const CStringArray& items = m_keys.Items(l);
    // Compares the count and then looks up each item, so order does not matter: a combo holding C,
    // A, B matches the items A, B, C. An unchanged list is not refilled, since this also runs
    // while the user types in the combo and a reset would clear the edit field.
    bool same = combo.GetCount() == items.GetSize();
    for (INT_PTR i = 0; same && i < items.GetSize(); ++i) same = combo.FindStringExact(-1, items[i]) >= 0;
    CString shown;
    combo.GetWindowText(shown);
    if (!same) {
      combo.ResetContent();
      for (const CString& item : CAnnotationKeys::Each(items)) combo.AddString(item);
    }
    const CString text = m_keys.Text(l);
    // Text that already matches is left untouched, which keeps the caret in place during typing.
    if (!same || shown != text) {
      // A key that is among the items is selected. For an empty or unlisted one, index -1 clears
      // the selection and the edit field, and the text is then set directly.
      const int at = text.IsEmpty() ? -1 : combo.FindStringExact(-1, text);
      combo.SetCurSel(at);
      if (at < 0) combo.SetWindowText(text);
    }
    if (m_keys.LimitedToOne(l)) combo.LimitText(1);
  }
  m_bShowing = false;
}

void CAnnotationDialog::ShowBodyPositionTexts() {
  if (!m_bFull) return;
  m_bShowing = true;
  // Setting the text can raise EN_CHANGE at once; without m_bShowing, OnCommand would write it
  // back to the model.
  for (int p = 0; p < CAnnotationKeys::kBodyPositions; ++p) m_bpEdits[p].SetWindowText(m_keys.BodyPositionText(p));
  m_bShowing = false;
}

void CAnnotationDialog::EnableGroups() {
  // The short layout has neither the switches nor the attached controls used below.
  if (!m_bFull) return;
  const BOOL bpos = !m_keys.BposDisabled();
  for (int id : {IDC_BPOS_SAMPLE, IDC_BPOS_DEFAULT, IDC_BPOS_COLOR})
    if (CWnd* control = GetDlgItem(id)) control->EnableWindow(bpos);
  for (int p = 0; p < CAnnotationKeys::kBodyPositions; ++p) {
    m_bpEdits[p].EnableWindow(bpos);
    // Position p pairs with list kSupine + p, so the five position lists must follow kSupine in
    // the order of kBpEditIds: supine, right, left, prone, upright.
    m_keyLists[CAnnotationKeys::kSupine + p].EnableWindow(bpos);
  }
  const BOOL preDef = !m_keys.PreDefinedDisabled();
  // The range covers split night, CPAP and bilevel; the free-text list lies before it and is
  // affected by neither switch.
  for (int l = CAnnotationKeys::kSplitNight; l <= CAnnotationKeys::kBilevel; ++l) m_keyLists[l].EnableWindow(preDef);
}

// Editing needs exactly one selected line, deleting at least one: with three selected, only Delete
// is enabled.
void CAnnotationDialog::UpdateButtons() {
  const int selected = m_annoList.GetSelCount();
  if (CWnd* edit = GetDlgItem(IDC_ANNO_EDIT)) edit->EnableWindow(selected == 1);
  if (CWnd* remove = GetDlgItem(IDC_ANNO_DELETE)) remove->EnableWindow(selected >= 1);
}

// ---------------------------------------------------------------------------------------------------------
// Key lists and body-position texts

BOOL CAnnotationDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  // Key lists and position edits are handled here by table lookup instead of message map entries;
  // whatever matches neither table and notification goes on to the base class.
  const int id = LOWORD(wParam);
  const UINT code = HIWORD(wParam);
  const int list = ListOf(id);
  if (list >= 0 && m_keys.HasList(list) && (code == CBN_SELCHANGE || code == CBN_EDITCHANGE)) {
    if (m_bShowing) return TRUE;
    CComboBox& combo = m_keyLists[list];
    CString text;
    if (code == CBN_SELCHANGE) {
      // At CBN_SELCHANGE the edit field still holds the old text, so the new key is read from the
      // selected item; after typing, the window text is the right source.
      const int selected = combo.GetCurSel();
      if (selected >= 0) combo.GetLBText(selected, text);
      m_keys.PickKey(list, text);
    } else {
      combo.GetWindowText(text);
      m_keys.EditKey(list, text);
    }
    // Lines and key lists are both filled anew from the model. The refill leaves no line selected,
    // so UpdateButtons disables Edit and Delete.
    ShowLines();
    ShowKeyLists();
    UpdateButtons();
    return TRUE;
  }
  const int position = PositionOf(id);
  if (position >= 0 && m_bFull && code == EN_CHANGE) {
    // The edit already shows what was typed, so the model is updated without showing anything
    // again.
    if (!m_bShowing) {
      CString text;
      m_bpEdits[position].GetWindowText(text);
      m_keys.SetBodyPositionText(position, text);
    }
    return TRUE;
  }
  return CDialog::OnCommand(wParam, lParam);
}

// ---------------------------------------------------------------------------------------------------------
// User annotation list

void CAnnotationDialog::OnSelChangeAnnoList() {
  if (!m_bShowing) UpdateButtons();
}

void CAnnotationDialog::OnDblClkAnnoList() {
  // The list allows several selected lines; the caret index tells which one was double-clicked.
  const int focus = m_annoList.GetCaretIndex();
  if (m_annoList.GetCount() > 1) m_annoList.SetSel(-1, FALSE);
  EditAnnotation(focus);
}

bool CAnnotationDialog::Accepted(CEditAnnotationDialog& dialog) {
  // Cancelling is silent. Otherwise an empty text is reported before an empty key, so with both
  // empty only the text message appears. After a refusal the callers return, and what was entered
  // is dropped.
  if (dialog.DoModal() == IDCANCEL) return false;
  if (!dialog.GetAnnotation().IsEmpty() && !dialog.GetAnnoKey().IsEmpty()) return true;
  AfxMessageBox(KvtLoadString(dialog.GetAnnotation().IsEmpty() ? kEmptyText : kEmptyKey), MB_OK);
  return false;
}

void CAnnotationDialog::OnAddAnnotation() {
  // 0 allows the addition, a positive value is the string id of the reason to show, and a negative
  // one refuses without a message here.
  const int refusal = m_keys.AddRefusal(m_annoList.GetCount());
  if (refusal > 0) AfxMessageBox(KvtLoadString(static_cast<UINT>(refusal)), MB_OK);
  if (refusal != 0) return;
  CStringArray freeKeys;
  CEditAnnotationDialog dialog(m_keys.FreeKeys(freeKeys), m_keys.UserKeys(), m_keys.BodyPositionKeys(),
                               m_keys.PreDefinedKeys(), m_keys.BposDisabled(), m_keys.PreDefinedDisabled(), 0);
  if (!Accepted(dialog)) return;
  // When the user took a key over, the number of the array it came from goes along with the
  // position in it; otherwise kNoOwner says that no other entry is involved.
  m_keys.AddAnnotation(dialog.GetAnnotation(), dialog.GetAnnoKey(), dialog.m_bTakenOver ? dialog.GetArrayNum() : CAnnotationKeys::kNoOwner,
                       dialog.GetArrayPosition());
  ShowLines();
  m_annoList.SetSel(-1, FALSE);
  // Relies on the model listing the new annotation last.
  m_annoList.SetSel(m_annoList.GetCount() - 1, TRUE);
  UpdateButtons();
  ShowKeyLists();
}

void CAnnotationDialog::OnEditAnnotation() { EditAnnotation(m_annoList.GetCurrentItem()); }

void CAnnotationDialog::EditAnnotation(int focus) {
  if (m_annoList.GetCount() == 0) return;
  // The line number doubles as the index into the user texts and keys: with three annotations, 0
  // to 2 are valid, while -1 or 3 brings the message.
  if (focus < 0 || focus >= m_keys.UserTexts().GetSize()) {
    AfxMessageBox(KvtLoadString(kNoFocusLine), MB_OK);
    return;
  }
  CStringArray offered;
  m_keys.FreeKeys(offered);
  const CString ownKey = m_keys.UserKeys()[focus];
  // The line's own key is offered as well so that the user can change the text and keep the key;
  // kNone stands for no key and is not offered.
  if (ownKey != CAnnotationKeys::kNone) offered.Add(ownKey);
  CEditAnnotationDialog dialog(offered, m_keys.UserKeys(), m_keys.BodyPositionKeys(), m_keys.PreDefinedKeys(),
                               m_keys.UserTexts()[focus], ownKey, m_keys.BposDisabled(), m_keys.PreDefinedDisabled(), 0);
  if (!Accepted(dialog)) return;
  m_keys.EditAnnotation(focus, dialog.GetAnnotation(), dialog.GetAnnoKey(), dialog.m_bTakenOver ? dialog.GetArrayNum() : CAnnotationKeys::kNoOwner,
                        dialog.GetArrayPosition());
  ShowLines();
  // Editing leaves the annotation at its index, so the same line is selected again.
  m_annoList.SetSel(focus, TRUE);
  UpdateButtons();
  ShowKeyLists();
}

void CAnnotationDialog::OnDeleteAnnotation() {
  if (m_annoList.GetCount() == 0) return;
  // The caret line is fetched before the list is refilled, since the new selection is derived from
  // it.
  const int focus = m_annoList.GetCurrentItem();
  if (focus < 0) {
    AfxMessageBox(KvtLoadString(kNoFocusLine), MB_OK);
    return;
  }
  const int selected = m_annoList.GetSelCount();
  std::vector<int> lines(static_cast<size_t>(selected));
  m_annoList.GetSelItems(selected, lines.data());
  CUIntArray indices;
  for (int line : lines) indices.Add(static_cast<UINT>(line));
  // The whole selection goes over in one call because the indices refer to the list as it stood
  // before any deletion.
  m_keys.DeleteAnnotations(indices);
  ShowLines();
  // Selects the line above the old caret, limited to the last one left. Caret 4 with one of six
  // lines deleted gives min(3, 4) = 3; caret 5 with four of six deleted gives min(4, 1) = 1; caret
  // 0 stays 0.
  if (m_annoList.GetCount() > 0) m_annoList.SetSel(std::min(focus > 0 ? focus - 1 : 0, m_annoList.GetCount() - 1), TRUE);
  UpdateButtons();
  ShowKeyLists();
}

void CAnnotationDialog::OnDeleteAll() {
  if (m_annoList.GetCount() == 0) return;
  m_keys.DeleteAll();
  ShowLines();
  // Nothing is selected after the refill, so this disables Edit and Delete.
  UpdateButtons();
  ShowKeyLists();
}

void CAnnotationDialog::OnDefaultAnnotation() {
  const bool done = m_keys.DefaultAnnotations();
  // The key lists are shown again even when the model reports that the defaults were not set;
  // lines, selection and colour sample follow only on success.
  ShowKeyLists();
  if (!done) return;
  ShowLines();
  m_annoList.SetSel(-1, FALSE);
  Invalidate();
  m_annoList.SetSel(0, TRUE);
  UpdateButtons();
}

// ---------------------------------------------------------------------------------------------------------
// Groups

void CAnnotationDialog::OnDefaultBodyPosition() {
  m_keys.DefaultBodyPosition();
  ShowLines();
  ShowBodyPositionTexts();
  ShowKeyLists();
  UpdateButtons();
  // The colour samples are painted from the model in OnPaint, so a repaint brings them up to date
  // with the defaults.
  Invalidate();
}

void CAnnotationDialog::OnCheckDisableBpos() {
  // Flips the model's switch rather than reading the check box; the two agree because OnInitDialog
  // set the box from the model.
  m_keys.ToggleBposDisable();
  EnableGroups();
  ShowBodyPositionTexts();
  ShowKeyLists();
}

void CAnnotationDialog::OnCheckDisablePrefinedGroup() {
  m_keys.TogglePreDefinedDisable();
  EnableGroups();
  ShowKeyLists();
}

// ---------------------------------------------------------------------------------------------------------
// Colours, help, OK

void CAnnotationDialog::UpdateColorSample(CDC& dc, const CRect& rect, COLORREF colour) {
  CBrush fill(colour);
  // Fill first, then frame: both use the same rectangle, and the fill would cover the border.
  dc.FillRect(&rect, &fill);
  CBrush frame(RGB(0, 0, 0));
  dc.FrameRect(&rect, &frame);
}

void CAnnotationDialog::OnPaint() {
  CPaintDC dc(this);
  UpdateColorSample(dc, m_annoSample, m_keys.AnnotationColor());
  // m_bpSample is measured only in the full layout.
  if (m_bFull) UpdateColorSample(dc, m_bpSample, m_keys.BodyPositionColor());
}

void CAnnotationDialog::OnSetAnnotColor() {
  // The dialog opens on the current colour, and cancelling it leaves the model as it was.
  CColorDialog dialog(m_keys.AnnotationColor(), 0, this);
  if (dialog.DoModal() == IDCANCEL) return;
  m_keys.SetAnnotationColor(dialog.GetColor());
  Invalidate();
}

void CAnnotationDialog::OnSetBPosColor() {
  CColorDialog dialog(m_keys.BodyPositionColor(), 0, this);
  if (dialog.DoModal() == IDCANCEL) return;
  m_keys.SetBodyPositionColor(dialog.GetColor());
  Invalidate();
}

void CAnnotationDialog::OnHelpbuttonannot() { HelpFunction(nullptr, kAnnotationHelpTopic); }

BOOL CAnnotationDialog::OnHelpInfo(HELPINFO*) {
  HelpFunction(nullptr, kAnnotationHelpTopic);
  return TRUE;
}

void CAnnotationDialog::OnOK() {
  for (int l = 0; l < CAnnotationKeys::kLists; ++l) {
    if (!m_keys.HasList(l)) continue;
    // The keys are read from the combos once more, so that Store checks what is on display.
    // Position texts need no such step, as each EN_CHANGE has already passed them on.
    m_keys.SetText(l, CEditAnnotationDialog::ShownKey(m_keyLists[l]));
  }
  // When Store returns false the dialog stays open with its entries, so the user can correct them
  // and press OK again.
  if (m_keys.Store()) EndDialog(IDOK);
}
