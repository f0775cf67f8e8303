// The display-montage editor's channel operations: entry of a channel (electrode pair or formula), add,
// insert, replace, delete and move, the colour and its sample.
#include "archivist/montage/editreformmtgdlg.h"
#include "archivist/storage/archivistmodule.h"
#include "commons/commonsmodule.h"
#include "commons/commonsutil.h"
#include "platform/ui/app.h"
#include "platform/ui/commdlg.h"
#include "platform/ui/windowdc.h"
#include "prompter/kvmsgbox.h"
#include "wavestore/model/reformmtg.h"

namespace {

constexpr int kAdd = 0;
constexpr int kInsert = 1;
constexpr int kReplace = 2;

// Messages.
constexpr UINT kLabelTooLong = 43;  // Commons'
constexpr UINT kFormulaRefused = 22243;
constexpr UINT kEmptyLabel = 22347;
constexpr UINT kEditReformMtgChannelsTooManyChannels = 23093;
constexpr UINT kAskRelabel = 22345;
constexpr UINT kDeleteTitle = 23581;
constexpr UINT kEditReformMtgChannelsAskDelete = 22346;
constexpr UINT kNotMovedUp = 22274;
constexpr UINT kNotMovedDown = 22275;

// The controls of formula entry and of bipolar entry, shown alternately.
constexpr int kFormulaControls[] = {IDC_REFMTG_FORMULA_TEXT, IDC_REFMTG_FORMULA, IDC_REFMTG_LABEL_TEXT,
                                    IDC_REFMTG_LABEL, IDC_REFMTG_USE_FORMULA};
constexpr int kBipolarControls[] = {IDC_REFMTG_BIPOLAR_TEXT, IDC_REFMTG_ELECTRODE1, IDC_REFMTG_ELECTRODE2};

}  // namespace

// ---- Entry --------------------------------------------------------------------------------------------

void CEditReformatedMontageDialog::SelectElectrode(const CString& text) {
  // The check mark shows which electrode the next pick fills. Starting with the first checked,
  // picking Fp1 and then Fp2 leaves Fp1 in the first, Fp2 in the second and the mark back on the
  // first.
  if (m_bBipolar) {
    // Successive picks fill the first and the second electrode alternately.
    if (m_electrode1.GetCheck() == BST_CHECKED) {
      m_electrode1.SetWindowText(text);
      m_electrode1.SetCheck(BST_UNCHECKED);
      m_electrode2.SetCheck(BST_CHECKED);
    } else {
      m_electrode2.SetWindowText(text);
      m_electrode2.SetCheck(BST_UNCHECKED);
      m_electrode1.SetCheck(BST_CHECKED);
    }
  } else {
    // In formula entry a pick is appended to the text already there: "C3-" followed by a pick of
    // C4 becomes "C3-C4".
    m_formula.SetWindowText(ControlText(IDC_REFMTG_FORMULA) + text);
  }
  OnUpdateAddButtons();
}

void CEditReformatedMontageDialog::OnBipolarMontage() {
  m_bBipolar = 1;
  SwitchBipolarFormula();
}

void CEditReformatedMontageDialog::OnEditFormula() {
  m_bBipolar = 0;
  SwitchBipolarFormula();
}

// Exactly one of the two control sets is visible, chosen by m_bBipolar, so the flag must be set
// before this is called.
void CEditReformatedMontageDialog::SwitchBipolarFormula() {
  for (int id : kBipolarControls) GetDlgItem(id)->ShowWindow(m_bBipolar ? SW_SHOW : SW_HIDE);
  for (int id : kFormulaControls) GetDlgItem(id)->ShowWindow(m_bBipolar ? SW_HIDE : SW_SHOW);
  CRect area;
  m_channelData.GetWindowRect(&area);
  // InvalidateRect takes client coordinates while GetWindowRect gives screen coordinates, so the
  // rectangle has to be converted before the area is repainted.
  ScreenToClient(&area);
  InvalidateRect(&area);
  OnUpdateAddButtons();
}

// While the use-formula box is checked the label mirrors the formula, cut to kMaxLabelLength
// characters; otherwise the label is left to the user.
void CEditReformatedMontageDialog::OnChangeFormula() {
  OnUpdateAddButtons();
  if (m_useFormula.GetCheck() != BST_CHECKED) return;
  const CString label = ControlText(IDC_REFMTG_FORMULA).Left(kMaxLabelLength);
  // The comparison avoids rewriting an unchanged label, which would raise another change
  // notification from the edit control.
  if (ControlText(IDC_REFMTG_LABEL) != label) m_label.SetWindowText(label);
}

// Copies the formula into the label at once, then locks the label for as long as it mirrors the
// formula, so the two cannot drift apart.
void CEditReformatedMontageDialog::OnClickUseFormula() {
  OnChangeFormula();
  m_label.SetReadOnly(m_useFormula.GetCheck() == BST_CHECKED);
}

void CEditReformatedMontageDialog::OnChangeLabel() { OnUpdateAddButtons(); }

// ---- Selection ----------------------------------------------------------------------------------------

void CEditReformatedMontageDialog::OnSelChangeChanList() {
  UpdateUpDnStatus();
  OnEdit();
}

// Loads the entry fields from the selection, always in formula entry, and records in
// m_bSameFormula and m_bSameColor whether the selected channels agree. ReplaceSelected relies on
// both flags to decide what it may overwrite.
void CEditReformatedMontageDialog::OnEdit() {
  m_bipolar.SetCheck(BST_UNCHECKED);
  m_formulaEntry.SetCheck(BST_CHECKED);
  OnEditFormula();
  // Mirroring is switched off because a stored label may differ from its formula and must not be
  // overwritten when the formula is edited.
  m_useFormula.SetCheck(BST_UNCHECKED);

  CString formula, label;
  DWORD colour = 0;
  bool first = true;
  // Both flags start as 1 and only a second selected channel can clear them. With nothing selected
  // they stay 1, so the fields become empty and the colour 0.
  m_bSameFormula = m_bSameColor = 1;
  for (int item = 0; item < m_channels.GetCount(); ++item) {
    if (!m_channels.GetSel(item)) continue;
    const UINT channel = static_cast<UINT>(item);
    if (first) {
      formula = m_pWorking->GetFormula(channel);
      label = m_pWorking->GetLabel(channel);
      colour = m_pWorking->GetColor(channel);
      first = false;
      continue;
    }
    // Only formulas and colours are compared; the label shown is that of the first selected
    // channel.
    if (formula != m_pWorking->GetFormula(channel)) m_bSameFormula = 0;
    if (colour != m_pWorking->GetColor(channel)) m_bSameColor = 0;
  }
  const int selected = m_channels.GetSelCount();
  if (m_bSameFormula) {
    m_formula.SetWindowText(formula);
    m_label.SetWindowText(label.Left(kMaxLabelLength));
  } else {
    m_formula.SetWindowText("");
    m_label.SetWindowText("");
  }
  if (m_bSameColor) {
    m_color = colour;
    UpdateColorSample(1);
  } else if (!m_bReadOnly && selected > 0) {
    // With mixed colours m_color keeps its earlier value and only the sample changes, to the
    // crossed form.
    UpdateColorSample(0);
  }
  OnUpdateAddButtons();
  OnUpdateButtonsRef();
  // No selection counts as single too, so that a new channel can be typed in. With two or more
  // selected the text fields are locked.
  const BOOL single = selected <= 1;
  m_formula.SetReadOnly(!single);
  m_label.SetReadOnly(!single);
  if (!m_bReadOnly) {
    m_useFormula.EnableWindow(single);
    m_formulaEntry.EnableWindow(single);
    m_bipolar.EnableWindow(single);
  }
}

// ---- Add, insert, replace -----------------------------------------------------------------------------

void CEditReformatedMontageDialog::OnAdd() { AddRefChannel(kAdd); }
void CEditReformatedMontageDialog::OnInsert() { AddRefChannel(kInsert); }
void CEditReformatedMontageDialog::OnReplace() { AddRefChannel(kReplace); }

CString CEditReformatedMontageDialog::ChannelLine(UINT channel) const {
  CString line;
  // The first column counts from 1: channel 0 is shown as 1. Inserting or deleting a channel
  // therefore makes the numbers of all later rows stale until ReloadChannels rebuilds them.
  line.Format("%d\t%s\t%d\t%s\t%s\t\x01%d", static_cast<int>(channel) + 1, m_pWorking->GetLabel(channel),
              static_cast<int>(m_pWorking->GetFrequency(channel)), KvtGetTraceTypeName(m_pWorking->GetType(channel)),
              KvtGetUnitName(m_pWorking->GetUnit(channel)), static_cast<int>(m_pWorking->GetColor(channel)));
  return line;
}

// Row n of the list stands for channel n of the working montage. Replacing a row's text means
// deleting and reinserting it, which loses its selection, so the caller passes the state to
// restore.
void CEditReformatedMontageDialog::RebuildLine(int item, BOOL selected) {
  m_channels.DeleteString(static_cast<UINT>(item));
  m_channels.InsertString(item, ChannelLine(static_cast<UINT>(item)));
  m_channels.SetSel(item, selected);
}

// Drops the rows from first to the end and appends them again from the working montage. The
// rebuilt rows are unselected; rows before first keep their text and selection.
void CEditReformatedMontageDialog::ReloadChannels(int first) {
  CWaitCursor wait;
  while (m_channels.GetCount() > first) m_channels.DeleteString(static_cast<UINT>(m_channels.GetCount() - 1));
  for (UINT channel = static_cast<UINT>(first < 0 ? 0 : first); channel < m_pWorking->GetNumChannels(); ++channel)
    m_channels.AddString(ChannelLine(channel));
}

// Returns 1 when the operation went through, wholly or in part, and 0 when it was refused or had
// nothing to work on. On 0 the entry fields keep their text, so the user can correct it.
int CEditReformatedMontageDialog::AddRefChannel(int mode) {
  CString label, formula;
  if (m_bBipolar) {
    CString first = ControlText(IDC_REFMTG_ELECTRODE1);
    CString second = ControlText(IDC_REFMTG_ELECTRODE2);
    first.Trim();
    second.Trim();
    // A bipolar channel uses the same text for both: electrodes " C3" and "C4" give the formula
    // and the label "C3-C4".
    formula = label = first + "-" + second;
  } else {
    label = ControlText(IDC_REFMTG_LABEL);
    formula = ControlText(IDC_REFMTG_FORMULA);
  }
  label.Trim();
  formula.Trim();
  // Checked after trimming, so surrounding blanks do not count, and before the mode is looked at,
  // so it holds for replacing as well.
  if (label.GetLength() > kMaxLabelLength) {
    AfxMessageBox(CommonsLoadString(kLabelTooLong), MB_OK | MB_ICONERROR);
    return 0;
  }
  // The first selected row is the insertion point; the new channel takes its index and that row
  // moves down by one.
  int insertAt = -1;
  for (int item = 0; item < m_channels.GetCount() && insertAt < 0; ++item)
    if (m_channels.GetSel(item)) insertAt = item;

  if (mode == kInsert && insertAt < 0) return 0;
  if (mode == kAdd || mode == kInsert) {
    if (m_pWorking->GetNumChannels() >= kMaxChannels) {
      CString message;
      message.Format(ArchivistLoadString(kEditReformMtgChannelsTooManyChannels), static_cast<int>(kMaxChannels));
      AfxMessageBox(message, MB_OK | MB_ICONERROR);
      return 0;
    }
    if (label.IsEmpty()) {
      AfxMessageBox(ArchivistLoadString(kEmptyLabel), MB_OK);
      return 0;
    }
    // The model changes first and the list follows only on success, so a refused formula leaves
    // both as they were.
    const int done = mode == kAdd ? m_pWorking->AddChannel(label, formula, m_color)
                                  : m_pWorking->InsertChannel(static_cast<UINT>(insertAt), label, formula, m_color);
    if (!done) {
      AfxMessageBox(ArchivistLoadString(kFormulaRefused), MB_OK);
      return 0;
    }
    if (mode == kAdd) {
      const int item = m_channels.AddString(ChannelLine(m_pWorking->GetNumChannels() - 1));
      // Index -1 addresses all rows of a multiple-selection list box; the new channel ends up as
      // the only selected one.
      m_channels.SetSel(-1, FALSE);
      m_channels.SetSel(item, TRUE);
    } else {
      // All rows from the insertion point on get new numbers. Rebuilding them also clears the old
      // selection, since no row above insertAt was selected.
      ReloadChannels(insertAt);
      m_channels.SetSel(insertAt, TRUE);
    }
  } else {
    if (m_channels.GetCount() == 0) return 0;
    const int replaced = ReplaceSelected(label, formula);
    if (replaced == 0) return 0;
    if (replaced < 0) {
      // Some channels were replaced before the refusal: they stay so.
      SetFlagOfChanging();
      return 1;
    }
  }
  ClearEntryFields();
  UpdateUpDnStatus();
  SetFlagOfChanging();
  OnUpdateButtonsRef();
  OnUpdateAddButtons();
  return 1;
}

// 1 when every selected channel was replaced, -1 when some were before a refusal, 0 when none was.
int CEditReformatedMontageDialog::ReplaceSelected(const CString& label, const CString& formula) {
  // The number is taken once, before any row is rebuilt, and decides whether the checks for a
  // single relabelled channel apply.
  const int selected = m_channels.GetSelCount();
  int replaced = 0;
  for (int item = 0; item < m_channels.GetCount(); ++item) {
    if (!m_channels.GetSel(item)) continue;
    const UINT channel = static_cast<UINT>(item);
    const CString oldLabel = m_pWorking->GetLabel(channel);
    // The comparison ignores case, so changing "Fp1" to "FP1" asks nothing. A real change of label
    // asks only when both label checks hold, and any answer but Yes leaves the channel untouched.
    if (selected == 1 && !oldLabel.IsEmpty() && oldLabel.CompareNoCase(label) != 0) {
      if (IsRefChLabelInUse(oldLabel) && IsRefChLabelUniqueInRecMtg(oldLabel) &&
          AfxMessageBox(ArchivistLoadString(kAskRelabel), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return 0;
      if (label.IsEmpty()) {
        AfxMessageBox(ArchivistLoadString(kEmptyLabel), MB_OK);
        return 0;
      }
    }
    CString newLabel = label;
    CString newFormula = formula;
    DWORD colour = m_color;
    // With differing formulas the entry fields are blank, so each channel keeps its own label and
    // formula. Selecting "C3-A1" and "C4-A2", choosing red and replacing turns both red and
    // changes nothing else.
    if (!m_bSameFormula) {
      newLabel = m_pWorking->GetLabel(channel);
      newFormula = m_pWorking->GetFormula(channel);
    }
    // Differing colours are kept per channel, unless the user has picked one since: OnSetColor
    // sets m_bSameColor.
    if (!m_bSameColor) {
      colour = m_pWorking->GetColor(channel);
      m_color = colour;
    }
    if (!m_pWorking->ReplaceChannel(channel, newLabel, newFormula, colour)) {
      AfxMessageBox(ArchivistLoadString(kFormulaRefused), MB_OK);
      // With three channels selected and the second refused, the first stays replaced, the third
      // is not reached and the result is -1.
      return replaced > 0 ? -1 : 0;
    }
    ++replaced;
    RebuildLine(item, TRUE);
  }
  if (!m_bReadOnly && m_channels.GetSelCount() == 0) {
    if (!m_bColorDefinite) {
      m_color = 0;
      UpdateColorSample(1);
    }
    ReleaseEntryControls();
  }
  return 1;
}

// The electrodes of bipolar entry are not cleared.
void CEditReformatedMontageDialog::ClearEntryFields() {
  m_formula.SetWindowText("");
  m_label.SetWindowText("");
}

// Undoes the lock that OnEdit puts on the entry controls when several channels are selected.
void CEditReformatedMontageDialog::ReleaseEntryControls() {
  if (!m_bBipolar) {
    m_useFormula.EnableWindow(TRUE);
    m_formula.SetReadOnly(FALSE);
    m_label.SetReadOnly(FALSE);
  }
  m_bipolar.EnableWindow(TRUE);
  m_formulaEntry.EnableWindow(TRUE);
}

// ---- Delete -------------------------------------------------------------------------------------------

void CEditReformatedMontageDialog::OnDeleteChannel() {
  const int selected = m_channels.GetSelCount();
  // Becomes the first selected row, near which the selection is placed after deleting.
  int next = -1;
  bool yesToAll = false;
  bool noToAll = false;
  bool deleted = false;
  const CWinApp* app = AfxGetApp();
  const char* caption = app && app->m_pszAppName ? app->m_pszAppName : "";
  // The index advances only past rows that stay. After row 2 is deleted the former row 3 is row 2
  // and is examined next; advancing would skip it.
  for (int item = 0; item < m_channels.GetCount();) {
    if (!m_channels.GetSel(item)) {
      ++item;
      continue;
    }
    if (next < 0) next = item;
    const CString label = m_pWorking->GetLabel(static_cast<UINT>(item));
    // Only channels for which both label checks hold need consent. The others are deleted without
    // a question, even after No to all.
    if (!yesToAll && IsRefChLabelInUse(label) && IsRefChLabelUniqueInRecMtg(label)) {
      if (noToAll) {
        ++item;
        continue;
      }
      CString text;
      text.Format("%s\n%s\n\n%s", ArchivistLoadString(kDeleteTitle).GetString(), label.GetString(),
                  ArchivistLoadString(kEditReformMtgChannelsAskDelete).GetString());
      const UINT options = MB_ICONWARNING | MB_DEFBUTTON2 | MB_SYSTEMMODAL;
      // A single channel gets Yes and No; several also get Cancel and the ask-again option. The
      // second button is the default, so a hasty Enter does not delete.
      const int answer =
          KvMsgBox(m_hWnd, text, caption, selected == 1 ? MB_YESNO | options : MB_YESNOCANCEL | options | KVMB_ASKAGAIN);
      const int button = answer & KVID_BUTTONMASK;
      // The sign test is needed because a result of -1 has all bits set and would pass any mask
      // comparison.
      const bool toAll = answer > 0 && (answer & KVID_ASKAGAIN) == KVID_ASKAGAIN;
      // Cancel ends the loop but does not bring back channels already deleted; the list and
      // buttons are still updated for them below.
      if (button == KVID_CANCEL) break;
      if (button != KVID_YES) {
        if (button == KVID_NO && toAll) noToAll = true;
        ++item;
        continue;
      }
      if (toAll) yesToAll = true;
    }
    if (!m_pWorking->DeleteChannel(static_cast<UINT>(item))) {
      ++item;
      continue;
    }
    // The row goes only after the model has dropped the channel, which keeps row and channel
    // indices equal for the next pass.
    m_channels.DeleteString(static_cast<UINT>(item));
    deleted = true;
  }
  if (deleted) {
    const int count = m_channels.GetCount();
    // Rows before next were not selected and remain, so count is at least next and one step back
    // is enough. Deleting rows 3 and 4 of five gives next 3 and count 3, so row 2 is selected.
    if (count > 0 && next >= count) --next;
    if (next >= 0 && next < count) {
      ReloadChannels(next);
      m_channels.SetSel(next, TRUE);
      // Selecting a row from code sends no selection notification, so the handler is called
      // directly to refill the fields.
      OnSelChangeChanList();
    }
    if (count == 0) {
      m_color = 0;
      UpdateColorSample(1);
    }
    UpdateUpDnStatus();
    SetFlagOfChanging();
    OnUpdateButtonsRef();
  }
  if (!m_bReadOnly && (m_channels.GetCount() == 0 || m_channels.GetSelCount() == 0)) {
    ReleaseEntryControls();
    m_replace.EnableWindow(FALSE);
  }
}

// ---- Move ---------------------------------------------------------------------------------------------

void CEditReformatedMontageDialog::GetTopBottomSelectedIndice(int& top, int& bottom) const {
  // Both stay -1 when nothing is selected. The range may have gaps: rows 2 and 5 selected give top
  // 2 and bottom 5.
  top = bottom = -1;
  for (int item = 0; item < m_channels.GetCount(); ++item) {
    if (!m_channels.GetSel(item)) continue;
    if (top < 0) top = item;
    bottom = item;
  }
}

// Moves each selected channel by one place, up for -1 and down for 1, by swapping it with its
// neighbour.
void CEditReformatedMontageDialog::MoveSelected(int direction) {
  int top = -1, bottom = -1;
  GetTopBottomSelectedIndice(top, bottom);
  if (top < 0) return;
  const int count = m_channels.GetCount();
  // If the outermost selected row is already at the edge, nothing moves, not even other selected
  // rows. This also keeps the neighbour index below within the list.
  if (direction < 0 ? top <= 0 : bottom >= count - 1) return;
  // Up visits from the top, down from the bottom, so a block moves as one.
  for (int step = 0; step < count; ++step) {
    const int item = direction < 0 ? step : count - 1 - step;
    if (!m_channels.GetSel(item)) continue;
    const int other = item + direction;
    // Must be read before the rows are rebuilt, because RebuildLine sets the selection anew.
    const BOOL otherSelected = m_channels.GetSel(other) > 0;
    if (!m_pWorking->SwapChannel(static_cast<UINT>(item), static_cast<UINT>(other))) {
      AfxMessageBox(ArchivistLoadString(direction < 0 ? kNotMovedUp : kNotMovedDown), MB_OK);
      break;
    }
    // The selection travels with the channel. Moving rows 2 and 3 up swaps 2 with 1, then 3 with
    // 2, and leaves rows 1 and 2 selected.
    RebuildLine(other, TRUE);
    RebuildLine(item, otherSelected);
    // Set after each completed swap, so moves made before a refusal still count as a change.
    SetFlagOfChanging();
  }
  UpdateUpDnStatus();
}

void CEditReformatedMontageDialog::OnUpChannel() { MoveSelected(-1); }
void CEditReformatedMontageDialog::OnDownChannel() { MoveSelected(1); }

// ---- Colour -------------------------------------------------------------------------------------------

void CEditReformatedMontageDialog::OnSetColor() {
  CColorDialog dialog(m_color, CC_RGBINIT, this);
  if (dialog.DoModal() != IDOK) return;
  m_color = dialog.GetColor();
  UpdateColorSample(1);
  // The picked colour now holds for the whole selection, so the next replace gives it to every
  // selected channel, even if their colours differed.
  m_bSameColor = 1;
  OnUpdateAddButtons();
}

// Only records the state and requests a repaint; OnPaint draws the sample, solid in m_color for 1
// and crossed for 0.
void CEditReformatedMontageDialog::UpdateColorSample(int definite) {
  m_bColorDefinite = definite;
  InvalidateRect(&m_colorSampleRect);
}

void CEditReformatedMontageDialog::OnPaint() {
  // Constructing the paint DC validates the update region; without it Windows would keep sending
  // paint messages.
  CPaintDC dc(this);
  if (m_bColorDefinite) {
    dc.FillSolidRect(&m_colorSampleRect, m_color);
    return;
  }
  // Channels of different colours: a crossed sample.
  dc.FillSolidRect(&m_colorSampleRect, dc.GetBkColor());
  dc.MoveTo(m_colorSampleRect.left, m_colorSampleRect.top);
  dc.LineTo(m_colorSampleRect.right, m_colorSampleRect.bottom);
  dc.MoveTo(m_colorSampleRect.left, m_colorSampleRect.bottom);
  dc.LineTo(m_colorSampleRect.right, m_colorSampleRect.top);
}
