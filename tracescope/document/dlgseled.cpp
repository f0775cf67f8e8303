// The multiple sections marker: the list of event groups, the preview in the marked selections and the
// read-outs of space and duration.
#include "tracescope/document/dlgseled.h"

#include <cmath>

#include "archivist/storage/tools.h"
#include "bedrock/assertion.h"
#include "bedrock/versiontext.h"
#include "commons/commonsutil.h"
#include "commons/datetime.h"
#include "platform/ui/windowdc.h"
#include "tracescope/document/dspfile.h"
#include "tracescope/document/sigdoc.h"
#include "tracescope/document/vsigfile.h"
#include "tracescope/traceview/tracevw.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"
#include "workbench/framework/workbenchmodule.h"

namespace {

// Turns checked event groups into a preview of marked selections. Opening the dialog fills the
// list and shows the figures of the existing selections. Each change of the list then clears the
// marks, copies the existing selections back unless they are to be removed, collects the checked
// groups into m_arrayNodes and adds their events on top. The order matters: the preview takes its
// video flags from the nodes, and the read-outs measure the marks that the preview has just
// written.
constexpr const char kSelEdUnit[] = "dlgseled";
constexpr UINT kDvTitle = 61366;
constexpr UINT kBothMarks = 61370;
constexpr LONG kWholeSequence = 2147483647;
constexpr char kCheckBox = '\x02';
constexpr int kNameColumn = 0;
constexpr int kDvColumn = 1;
constexpr UINT kColumnFormat = 9;
constexpr UINT kSpanForm = 5;

void ReportSelEdLine(LONG line) {
  KvtDumpStack();
  KvtAssert(nullptr, kSelEdUnit, line);
}

}  // namespace

BEGIN_MESSAGE_MAP(CSelectionEditorDlg, CDialog)
  ON_LBN_SELCHANGE(CSelectionEditorDlg::kGroupList, OnListChange)
  ON_BN_CLICKED(CSelectionEditorDlg::kSelectAll, OnSelectAll)
  ON_BN_CLICKED(CSelectionEditorDlg::kSelectAllWithDv, OnSelectAllWithDv)
  ON_BN_CLICKED(CSelectionEditorDlg::kRemoveAll, OnRemoveAll)
  ON_BN_CLICKED(CSelectionEditorDlg::kRemoveAllDv, OnRemoveAllDv)
  ON_BN_CLICKED(CSelectionEditorDlg::kRemoveCheck, OnRemoveMarks)
  ON_BN_CLICKED(CSelectionEditorDlg::kInvertCheck, OnInvertMarks)
  ON_BN_CLICKED(CSelectionEditorDlg::kHelpButton, OnHelpButton)
  ON_WM_HELPINFO()
END_MESSAGE_MAP()

CSelectionEditorDlg::CSelectionEditorDlg(CVSigFile* fileSet, CSigDoc* doc, CWnd* parent)
    : CDialog(IDD, parent), m_pFileSet(fileSet), m_pDoc(doc) {
  // Read once, since the list columns, the hidden buttons and the video flag of every node depend
  // on it. fileSet must not be null; doc may be, as SecondsAt copes without one.
  m_bHasVideo = CTools::IsFileHasDigVideo(fileSet->GetFileName()) != 0;
}

void CSelectionEditorDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, kRemoveCheck, m_checkRemove);
  DDX_Control(pDX, kInvertCheck, m_checkInvert);
  DDX_Control(pDX, IDOK, m_btnOK);
  DDX_Control(pDX, kGroupList, m_listGroups);
  if (!pDX->m_bSaveAndValidate) return;
  // The chosen groups, with their video when the recording has video, as the list shows them now (a "DV"
  // box toggled on the selected entry sends no change of the list).
  m_arrayNodes.RemoveAll();
  for (int i = 0; i < m_listGroups.GetCount(); ++i) {
    if (!m_listGroups.GetCheckBoxVal(i, kNameColumn)) continue;
    GROUPNODE node;
    node.pGroup = static_cast<const CStatusGroup*>(m_listGroups.GetItemDataPtr(i));
    node.nVideo = m_bHasVideo && m_listGroups.GetCheckBoxVal(i, kDvColumn) ? 1 : 0;
    m_arrayNodes.Add(node);
  }
}

BOOL CSelectionEditorDlg::OnInitDialog() {
  // The base call runs DoDataExchange, which attaches m_listGroups to its control; FillList needs
  // that done first.
  CDialog::OnInitDialog();
  FillList();
  if (!m_bHasVideo) {
    for (int id : {kSelectAllWithDv, kRemoveAllDv})
      if (CWnd* button = GetDlgItem(id)) button->ShowWindow(SW_HIDE);
  }
  ShowSpace();
  // No preview exists yet, so the duration starts from the file set's ordinary selections; after a
  // change it comes from the marked ones.
  ShowDuration(FALSE);
  return TRUE;
}

void CSelectionEditorDlg::FillList() {
  if (m_bHasVideo) {
    m_listGroups.AddColumn("", 88, kColumnFormat);
    m_listGroups.AddColumn(KvtLoadString(kDvTitle), 12, kColumnFormat);
  } else {
    m_listGroups.AddColumn("", 100, kColumnFormat);
  }
  for (int g = 0; g < m_pFileSet->GetNumOrderedGroups(); ++g) {
    const CStatusGroup* group = m_pFileSet->GetOrderedGroupAt(g);
    // A group is skipped before the item search when its extent is not 1, and after it when no
    // status item refers to it, so an entry that is offered has at least one event to preview.
    if (group == nullptr || group->GetGroupExtent() != 1) continue;
    bool hasItems = false;
    for (int i = 0; i < m_pFileSet->GetNumStatusItems() && !hasItems; ++i)
      hasItems = m_pFileSet->GetStatusItemAt(i)->GetGroup() == group;
    if (!hasItems) continue;
    CString entry = CString(kCheckBox) + FitToList("F" + group->GetGroupName());
    if (m_bHasVideo) entry += CString("\t") + kCheckBox + "F";
    const int index = m_listGroups.AddString(entry);
    // The group pointer is the key by which the nodes and IsGroupChecked find the entry again.
    m_listGroups.SetItemDataPtr(index, const_cast<CStatusGroup*>(group));
  }
}

// Measures with the dialog's own font and allows 92.5 percent of the list's width: a list 400
// pixels wide leaves 370. The previous font goes back into the device context before that is
// released.
CString CSelectionEditorDlg::FitToList(const CString& text) {
  CRect rect;
  m_listGroups.GetWindowRect(&rect);
  const double limit = rect.Width() * 3.7 / 4;
  CClientDC dc(this);
  CFont* previous = dc.SelectObject(GetFont());
  auto fits = [&](const CString& candidate) { return dc.GetTextExtent(candidate).cx <= limit; };
  CString result = text;
  if (!fits(text)) {
    int length = 0;
    while (length < text.GetLength() && fits(text.Left(length) + "(...)")) ++length;
    // The loop stops one past the last prefix that fitted with the ellipsis, hence the minus one:
    // if 12 characters fit and 13 do not, length is 13 and 12 are kept. When even the bare
    // ellipsis is too wide, it is returned alone.
    result = text.Left(length > 0 ? length - 1 : 0) + "(...)";
  }
  dc.SelectObject(previous);
  return result;
}

// ---- Changes of the list --------------------------------------------------------------------------------

void CSelectionEditorDlg::OnListChange() {
  m_pFileSet->ClearMarkedSelections(FALSE, 0, kWholeSequence);
  if (!m_checkRemove.GetCheck()) {
    for (int i = 0; i < m_pFileSet->GetNumSelections(); ++i) {
      const SELECTION sel = m_pFileSet->GetSelectionAt(i);
      if (sel.nFirst > sel.nLast) ReportSelEdLine(232);
      if (sel.nFirst != sel.nLast) m_pFileSet->ReplaceMarkedSelections(sel.nFirst, sel.nLast, FALSE, sel.bVideo, FALSE);
    }
  }
  RebuildNodes();
}

// Checked entries become nodes before RebuildPreview runs, which looks up each group's video flag
// there. OK then follows whether a group is checked.
void CSelectionEditorDlg::RebuildNodes() {
  m_arrayNodes.RemoveAll();
  BOOL anyChecked = FALSE;
  for (int i = 0; i < m_listGroups.GetCount(); ++i) {
    if (!m_listGroups.GetCheckBoxVal(i, kNameColumn)) continue;
    anyChecked = TRUE;
    GROUPNODE node;
    node.pGroup = static_cast<const CStatusGroup*>(m_listGroups.GetItemDataPtr(i));
    node.nVideo = m_bHasVideo && m_listGroups.GetCheckBoxVal(i, kDvColumn) ? 1 : 0;
    m_arrayNodes.Add(node);
  }
  RebuildPreview();
  m_btnOK.EnableWindow(anyChecked);
}

// Adds to the marks without clearing them, so callers clear first. It reads the check boxes for
// the choice of groups and the nodes for the video flag.
void CSelectionEditorDlg::RebuildPreview() {
  for (int i = 0; i < m_pFileSet->GetNumStatusItems(); ++i) {
    const CStatusItem* item = m_pFileSet->GetStatusItemAt(i);
    const CStatusGroup* group = item->GetGroup();
    if (!IsGroupChecked(group)) continue;
    const GROUPNODE* node = FindNode(group);
    const int video = node ? node->nVideo : 0;
    const bool stage = group->GetGroupID() == StsGroupId::kSleepStages;
    // A sleep stage is taken from one sample before its begin: begin 1001 and end 2000 mark 1000
    // to 2000, so a stage that begins one sample after the previous one's end joins it without a
    // gap.
    const LONG first = stage ? item->GetBeginSample() - 1 : item->GetBeginSample();
    const LONG last = item->GetEndSample();
    if (first >= last) ReportSelEdLine(stage ? 392 : 399);
    m_pFileSet->ReplaceMarkedSelections(first, last, FALSE, video, FALSE);
  }
  ShowSpace();
  ShowDuration(TRUE);
}

BOOL CSelectionEditorDlg::IsGroupChecked(const CStatusGroup* group) {
  for (int i = 0; i < m_listGroups.GetCount(); ++i)
    if (m_listGroups.GetItemDataPtr(i) == group) return m_listGroups.GetCheckBoxVal(i, kNameColumn);
  return FALSE;
}

const GROUPNODE* CSelectionEditorDlg::FindNode(const CStatusGroup* group) const {
  for (INT_PTR i = 0; i < m_arrayNodes.GetSize(); ++i)
    if (m_arrayNodes[i].pGroup == group) return &m_arrayNodes[i];
  return nullptr;
}

BOOL CSelectionEditorDlg::FindGroup(const CStatusItem* item, int* video) const {
  const GROUPNODE* node = item ? FindNode(item->GetGroup()) : nullptr;
  if (node == nullptr) return FALSE;
  if (video) *video = node->nVideo;
  return TRUE;
}

// ---- Read-outs --------------------------------------------------------------------------------------------

void CSelectionEditorDlg::ShowSpace() {
  __int64 signalBytes = 0;
  __int64 videoBytes = 0;
  m_pFileSet->EstimateSelectionSize(&signalBytes, &videoBytes, m_bHasVideo);
  SetDlgItemText(kTotalSpace, KvtFormatFileSize(static_cast<ULONGLONG>(signalBytes + videoBytes)));
}

void CSelectionEditorDlg::ShowDuration(BOOL marked) {
  const int count = marked ? m_pFileSet->GetNumMarkedSelections() : m_pFileSet->GetNumSelections();
  double seconds = 0;
  for (int i = 0; i < count; ++i) {
    const SELECTION sel = marked ? m_pFileSet->GetMarkedSelectionAt(i) : m_pFileSet->GetSelectionAt(i);
    if (sel.nFirst > sel.nLast) ReportSelEdLine(432);
    if (sel.nFirst != sel.nLast) seconds += std::fabs(SecondsAt(sel.nLast) - SecondsAt(sel.nFirst));
  }
  SetDlgItemText(kTotalDuration, CSTimeSpan(seconds).AsString(kSpanForm));
}

// Only the document's first view is asked; when that is not a CTraceView the cast gives null and
// the file set's clock is used.
double CSelectionEditorDlg::SecondsAt(LONG sample) const {
  POSITION pos = m_pDoc ? m_pDoc->GetFirstViewPosition() : nullptr;
  auto* view = pos ? dynamic_cast<CTraceView*>(m_pDoc->GetNextView(pos)) : nullptr;
  const CDspFile* file = view ? view->GetDspFile() : nullptr;
  // Without a view the file set's own clock serves: a difference of times is the same either way.
  if (file == nullptr) return m_pFileSet->GetTimeAtSample(sample).GetValue();
  return file->GetTimeAtPoint(file->SampleToDisplayPoint(sample)).GetValue();
}

// ---- Buttons --------------------------------------------------------------------------------------------

void CSelectionEditorDlg::SetAllChecks(int first, int video) {
  for (int i = 0; i < m_listGroups.GetCount(); ++i) {
    if (first >= 0) m_listGroups.SetCheckBoxVal(i, kNameColumn, first);
    if (video >= 0 && m_bHasVideo) m_listGroups.SetCheckBoxVal(i, kDvColumn, video);
  }
  // Called once after the loop, so the preview is computed for the final state and not once per
  // entry.
  OnListChange();
}

void CSelectionEditorDlg::OnSelectAll() { SetAllChecks(TRUE, -1); }
void CSelectionEditorDlg::OnSelectAllWithDv() { SetAllChecks(TRUE, TRUE); }
void CSelectionEditorDlg::OnRemoveAll() { SetAllChecks(FALSE, FALSE); }
void CSelectionEditorDlg::OnRemoveAllDv() { SetAllChecks(-1, FALSE); }

// Ticking the box leaves just the events of the checked groups marked and enables OK even with no
// group checked, so a removal can be confirmed by itself. Unticking goes through OnListChange,
// which puts the existing selections back.
void CSelectionEditorDlg::OnRemoveMarks() {
  m_pFileSet->ClearMarkedSelections(FALSE, 0, kWholeSequence);
  if (m_checkRemove.GetCheck()) {
    m_bRemoveMarks = TRUE;
    RebuildPreview();
    m_btnOK.EnableWindow(TRUE);
  } else {
    m_bRemoveMarks = FALSE;
    OnListChange();
  }
}

void CSelectionEditorDlg::OnInvertMarks() {
  m_bInvertMarks = m_checkInvert.GetCheck() != 0;
  m_btnOK.EnableWindow(m_bInvertMarks);
}

void CSelectionEditorDlg::OnOK() {
  if (m_checkRemove.GetCheck() && m_checkInvert.GetCheck()) {
    // Both boxes together are refused: returning without the base call keeps the dialog open, and
    // boxes and flags are reset so that the next attempt starts from neither.
    AfxMessageBox(kBothMarks, MB_OK);
    m_bRemoveMarks = FALSE;
    m_bInvertMarks = FALSE;
    m_checkRemove.SetCheck(0);
    m_checkInvert.SetCheck(0);
    m_btnOK.EnableWindow(FALSE);
    return;
  }
  // The exchange appends the chosen groups to the nodes.
  CDialog::OnOK();
}

void CSelectionEditorDlg::OnHelpButton() { HelpFunction(nullptr, "IDD_SELECTIONEDITOR"); }

BOOL CSelectionEditorDlg::OnHelpInfo(HELPINFO*) {
  OnHelpButton();
  return TRUE;
}
