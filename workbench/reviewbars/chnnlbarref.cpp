// The channel bar's re-referencing: a channel A-B of the displayed montage becomes A-C, where C was
// recorded against the same reference as A. The bar keeps working copies of the montage, offers the
// electrodes that qualify, derives the new channel and hands the owner the changed copy (notification 26).
#include <algorithm>
#include <cstdio>
#include <string>

#include "bedrock/assertion.h"
#include "platform/base/exceptions.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/reformmtg.h"
#include "workbench/reviewbars/chnnlbar.h"

namespace {

// Works out a new reference on private copies, so the owner's montage stays unchanged until the
// owner acts on the notification. SetCurrentMontage makes the copies, FillReferenceMenu lists the
// electrodes CheckChanforRef accepts, and OnChanRef has GetRefChan derive formula and label before
// it changes the copy. The result is left in m_pWorkReformated, m_arrRefChanIndex (the old index
// for a new position) and m_arrIncludedRef (which channels are shown). Without a reformatted copy
// the menu entry is greyed and OnChanRef does nothing.
constexpr const char* kChnBarRefUnit = "chnnlbar";

// The numbered label keeps to this many characters.
constexpr int kMaxNumberedLabel = 17;
// Candidates of this many items fill a column of the sub-menu.
constexpr UINT kItemsPerColumn = 32;

// Trace types that may serve as reference: EEG, SEEG, EMG, ESP, EOG, EKG, ECoG.
BOOL IsReferenceType(UINT type) {
  switch (type) {
    case 1: case 2: case 3: case 4: case 7: case 8: case 30:
      return TRUE;
    default:
      return FALSE;
  }
}

// The active electrode of a formula (trimmed): the text before its first '-', or all of it.
CString ActiveElectrode(const char* formula, BOOL* single = nullptr) {
  // A null formula counts as empty. "Fp1-F7" gives "Fp1" and sets single to false; plain "Fp1"
  // gives "Fp1" and sets it to true.
  CString text = formula ? formula : "";
  text.Trim();
  const int dash = text.Find('-');
  if (single) *single = dash < 0;
  return dash < 0 ? text : text.Left(dash);
}

CString Pair(const CString& a, const char* b) {
  CString text;
  text.Format("%s-%s", a.GetString(), b);
  return text;
}

}  // namespace

void CChannelBar::DeleteWorkingMontages() {
  // The reformatted copy goes first, because it was built on a recording montage that belongs to
  // the physical copy.
  delete m_pWorkReformated;
  m_pWorkReformated = nullptr;
  delete m_pWorkPhysical;
  m_pWorkPhysical = nullptr;
}

void CChannelBar::SetCurrentMontage(CLogicalMontage* montage) {
  // Null keeps the present copies. A montage of another kind drops just the reformatted copy,
  // which is enough to grey the re-reference entry.
  if (!montage) return;
  auto* reformated = dynamic_cast<CReformatedMontage*>(montage);
  if (!reformated) {
    delete m_pWorkReformated;
    m_pWorkReformated = nullptr;
    return;
  }
  const CRecordingMontage* recording = reformated->GetRecordingMontage();
  const CPhysicalMontage* physical = recording ? recording->GetPhysicalMontage() : nullptr;
  // The old copies are deleted before the given montage is read for copying, so the caller must
  // not pass the bar's own working copy.
  delete m_pWorkReformated;
  m_pWorkReformated = nullptr;
  delete m_pWorkPhysical;
  m_pWorkPhysical = nullptr;
  if (!physical) return;
  // Creating the object through its runtime class keeps the actual class of the physical montage,
  // which a plain new of the base class would lose.
  m_pWorkPhysical = static_cast<CPhysicalMontage*>(physical->GetRuntimeClass()->CreateObject());
  *m_pWorkPhysical = *physical;
  if (m_pWorkPhysical->GetNumRecordingMontages() == 0) return;
  // The new recording montage is built on the physical copy, so the working chain refers to
  // copies. It takes over the contents before the old one is deleted.
  auto* fresh = new CRecordingMontage(m_pWorkPhysical);
  *fresh = *m_pWorkPhysical->GetRecordingMontageAt(0);
  m_pWorkPhysical->DeleteRecordingMontageAt(0);
  // Just a successful insertion hands fresh over to the physical copy. On failure it is deleted
  // here and re-referencing stays unavailable.
  if (!m_pWorkPhysical->InsertRecordingMontageAt(0, fresh)) {
    delete fresh;
    return;
  }
  m_pWorkReformated = new CReformatedMontage(fresh);
  if (!m_bRecMontage) *m_pWorkReformated = *reformated;
}

int CChannelBar::CheckChanType(UINT index) const {
  if (!m_pWorkReformated || index >= m_pWorkReformated->GetNumChannels()) return 0;
  return IsReferenceType(m_pWorkReformated->GetType(index)) ? 1 : 0;
}

int CChannelBar::CheckChanforRef(const char* electrode, UINT index) const {
  if (!m_pWorkReformated || index >= m_pWorkReformated->GetNumChannels()) return 0;
  const CRecordingMontage* recording = m_pWorkReformated->GetRecordingMontage();
  if (!recording) return 0;
  // Two recordings against the same reference can be subtracted, because the reference cancels
  // out: Fp1-Ref minus C3-Ref is Fp1-C3. A candidate must therefore share the second electrode and
  // the unit with the recording of the active electrode.
  const CString active = ActiveElectrode(m_pWorkReformated->GetFormula(index));
  for (UINT i = 0; i < recording->GetNumChannels(); ++i) {
    if (active != recording->GetElectrodeName1(i)) continue;
    // Only the first recorded channel of the active electrode counts.
    const CString reference = recording->GetElectrodeName2(i);
    const UINT unit = recording->GetUnit(i);
    for (UINT k = 0; k < recording->GetNumChannels(); ++k) {
      if (CString(recording->GetElectrodeName1(k)).CompareNoCase(electrode ? electrode : "") == 0 &&
          reference == recording->GetElectrodeName2(k) && recording->GetUnit(k) == unit &&
          IsReferenceType(recording->GetType(k))) {
        return 1;
      }
    }
    return 0;
  }
  return 0;
}

int CChannelBar::GetRefChan(const char* electrode, UINT index, CString& formula, CString& label) const {
  if (!CheckChanforRef(electrode, index)) return 0;
  const CString oldFormula = m_pWorkReformated->GetFormula(index);
  const CString oldLabel = m_pWorkReformated->GetLabel(index);
  BOOL single = FALSE;
  const CString active = ActiveElectrode(oldFormula, &single);
  // A label equal to the formula carries no name of its own, so it follows the new formula:
  // "Fp1-F7" with C3 becomes "Fp1-C3" in both.
  if (oldLabel == oldFormula) {
    formula = Pair(active, electrode);
    label = formula;
    return 1;
  }
  if (single) {
    // A single electrode: derived only when a recorded channel of that label has the electrode.
    const CRecordingMontage* recording = m_pWorkReformated->GetRecordingMontage();
    for (UINT i = 0; i < recording->GetNumChannels(); ++i) {
      if (oldLabel.CompareNoCase(recording->GetLabel(i)) == 0 &&
          active.CompareNoCase(recording->GetElectrodeName1(i)) == 0) {
        formula = Pair(active, electrode);
        label = formula;
        return 1;
      }
    }
    return 0;
  }
  formula = Pair(active, electrode);
  for (int n = 1;; ++n) {
    const std::string number = std::to_string(n);
    CString base = oldLabel;
    const int digits = static_cast<int>(number.size());
    // Room is kept for the underscore and the digits: a label of 17 characters is cut to 15 for
    // "_1" and to 14 for "_10", which makes 17 again. A label of 15 characters stays whole with
    // "_1".
    if (base.GetLength() + 1 + digits > kMaxNumberedLabel) base = base.Left(kMaxNumberedLabel - 1 - digits);
    CString candidate;
    candidate.Format("%s_%s", base.GetString(), number.c_str());
    BOOL taken = FALSE;
    for (UINT c = 0; c < m_pWorkReformated->GetNumChannels() && !taken; ++c) {
      if (candidate.CompareNoCase(m_pWorkReformated->GetLabel(c)) == 0) taken = TRUE;
    }
    // Different numbers give different candidates and the montage has finitely many labels, so the
    // loop finds a free one.
    if (!taken) {
      label = candidate;
      return 1;
    }
  }
}

void CChannelBar::FillReferenceMenu() {
  int first = -1;
  for (UINT i = 0; i < m_nNumChannels; ++i) {
    if (m_channels[i].bMarked) {
      first = static_cast<int>(i);
      break;
    }
  }
  // Re-referencing can add a channel, so a full bar greys the entry as well. In these cases the
  // sub-menu stays empty.
  BOOL grey = m_bRecMontage || !m_pWorkReformated || m_nNumChannels >= CHANBAR_MAX_CHANNELS || first < 0 ||
              !CheckChanType(static_cast<UINT>(first));
  UINT names = 0;
  if (!grey) {
    const CRecordingMontage* recording = m_pWorkReformated->GetRecordingMontage();
    CStringArray listed;
    for (UINT k = 0; recording && k < recording->GetNumChannels(); ++k) {
      const CString name = recording->GetElectrodeName1(k);
      if (!CheckChanforRef(name, static_cast<UINT>(first))) continue;
      BOOL seen = FALSE;
      for (INT_PTR j = 0; j < listed.GetSize() && !seen; ++j) seen = listed[j] == name;
      // An electrode recorded more than once is listed once, and names beyond the id range are
      // left out.
      if (seen || IDM_CHANBAR_REF_FIRST + names > IDM_CHANBAR_REF_LAST) continue;
      listed.Add(name);
      const UINT flags = MF_STRING | (names > 0 && names % kItemsPerColumn == 0 ? MF_MENUBARBREAK : 0);
      m_menuReference.AppendMenu(flags, IDM_CHANBAR_REF_FIRST + names, name);
      ++names;
    }
    // A read-only file or several marks grey the entry after the list has been filled.
    grey = names == 0 || m_bFileReadOnly || m_nNumMarked >= 2;
  }
  // The sub-menu's item in the main menu is found by its handle.
  for (int i = 0; i < static_cast<int>(m_menuMain.GetMenuItemCount()); ++i) {
    if (::GetSubMenu(m_menuMain.GetSafeHmenu(), i) == m_menuReference.GetSafeHmenu()) {
      // The pop-up entry has no command id of its own here, so it is switched by position.
      m_menuMain.EnableMenuItem(static_cast<UINT>(i), MF_BYPOSITION | (grey ? MF_GRAYED : MF_ENABLED));
    }
  }
}

int CChannelBar::IsChanIncludedRef(UINT index) const {
  KVT_ASSERT(index < CHANBAR_MAX_CHANNELS, kChnBarRefUnit);
  return index < CHANBAR_MAX_CHANNELS ? m_arrIncludedRef[index] : 0;
}

UINT CChannelBar::GetRefChanIndex(UINT index) const {
  // An index outside the last re-referencing result raises an exception, whereas IsChanIncludedRef
  // answers 0 beyond its range.
  if (index >= static_cast<UINT>(m_arrRefChanIndex.GetSize())) AfxThrowInvalidArgException();
  return m_arrRefChanIndex[index];
}

void CChannelBar::OnChanRef(UINT id) {
  if (!ValidClicked() || !m_pWorkReformated) return;
  const UINT c = static_cast<UINT>(m_nClicked);
  m_nCmdChannel = m_nClicked;
  CString text;
  m_menuReference.GetMenuString(id, text, MF_BYCOMMAND);
  CString formula;
  CString label;
  if (!GetRefChan(text, c, formula, label)) {
    m_nCmdChannel = -2;
    return;
  }
  int existing = -1;
  for (UINT i = 0; i < m_pWorkReformated->GetNumChannels(); ++i) {
    if (formula == m_pWorkReformated->GetFormula(i)) {
      existing = static_cast<int>(i);
      break;
    }
  }
  const UINT count = m_nNumChannels;
  for (UINT i = 0; i < count; ++i) m_arrIncludedRef[i] = m_channels[i].bShown;
  m_nCurrentSel = c;
  m_arrRefChanIndex.SetSize(count);
  // The mapping starts as the identity, and the insertions and removals below must mirror those in
  // the montage. Inserting at 1 among four channels gives 0, 1, 1, 2, 3: the new channel refers to
  // the one it was derived from.
  for (UINT i = 0; i < count; ++i) m_arrRefChanIndex[i] = static_cast<WORD>(i);
  // The included flags of the enlarged montage: the new channel at c shown, the clicked one behind it not.
  int enlarged[CHANBAR_MAX_CHANNELS + 1] = {};
  for (UINT i = 0; i <= count && i <= CHANBAR_MAX_CHANNELS; ++i) {
    if (i < c) enlarged[i] = m_channels[i].bShown;
    else if (i == c) enlarged[i] = 1;
    else if (i == c + 1) enlarged[i] = 0;
    else enlarged[i] = m_channels[i - 1].bShown;
  }
  auto fail = [this]() {
    m_nCmdChannel = -2;
    ClearSelectedChan(TRUE);
  };
  if (existing < 0) {
    if (count >= CHANBAR_MAX_CHANNELS) {
      m_nCmdChannel = -2;
      return;
    }
    if (!m_pWorkReformated->InsertChannel(c, label, formula, m_pWorkReformated->GetColor(c))) {
      fail();
      return;
    }
    m_arrRefChanIndex.InsertAt(c, static_cast<WORD>(c));
    for (UINT i = 0; i <= count; ++i) m_arrIncludedRef[i] = enlarged[i];
    ++m_nNumChannels;
  } else {
    UINT e = static_cast<UINT>(existing);
    // The clicked channel already has this formula, so there is nothing to exchange.
    if (e == c) {
      fail();
      return;
    }
    const CString existingLabel = m_pWorkReformated->GetLabel(e);
    if (!m_pWorkReformated->InsertChannel(c, existingLabel, formula, m_pWorkReformated->GetColor(e))) {
      fail();
      return;
    }
    m_arrRefChanIndex.InsertAt(c, static_cast<WORD>(e));
    // The insertion moves an existing channel behind c one place back. With c = 1 and e = 3, e
    // becomes 4. With c = 2 and e = 0, e stays, but its removal moves the new channel to 1, hence
    // the smaller selection.
    if (c < e) ++e;
    else m_nCurrentSel = c - 1;
    m_pWorkReformated->DeleteChannel(e);
    UINT to = 0;
    for (UINT i = 0; i <= count; ++i) {
      // The flags close up over the removed channel just as the montage does, so both keep the
      // same positions.
      if (i != e) m_arrIncludedRef[to++] = enlarged[i];
    }
    m_arrRefChanIndex.RemoveAt(e);
  }
  if (!Notify(kChanBarReReference)) return;
  // Unlike the failure paths, success leaves the new channel's index as the command channel and
  // selects it.
  m_nCmdChannel = static_cast<int>(m_nCurrentSel);
  SetCurrentSel(m_nCurrentSel);
}
