/*
 * Keeps a montage of computed channels and of named formulas that those channels may use. Labels
 * and formulas lie in lists parallel to the per-channel lists of the base class, so adding,
 * dropping or moving a channel has to touch them all at the same index. Checked edits fill a
 * throwaway compiler from the bound recording montage and the globals, compile, and change the
 * lists only after success; the Confirmed methods store without a trial and rely on their caller.
 * Binding therefore comes before adding channels or globals. Loading restores the binding and the
 * lists, then repairs the labels.
 */
#include "wavestore/model/reformmtg.h"

#include <vector>

#include "bedrock/assertion.h"
#include "commons/commonsutil.h"
#include "platform/base/exceptions.h"
#include "wavestore/model/ownedobject.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/rfmt.h"

namespace {

const char kReformMtgUnit[] = "mtgs";

// Labels of channels made elsewhere are at most this long; a longer label that is its own formula is
// shown without its spaces.
constexpr int kMaxLabel = 17;

// Entry k receives the old entry order[k]: the order 2, 0, 1 turns A, B, C into C, A, B. Reading
// from a copy is needed because writing in place would overwrite entries still to be read.
template <class ARRAY>
void Reorder(ARRAY& list, const std::vector<UINT>& order) {
  ARRAY copy;
  copy.Copy(list);
  for (size_t k = 0; k < order.size(); ++k) list.SetAt(static_cast<INT_PTR>(k), copy.GetAt(order[k]));
}

}  // namespace

// When MFC loads a montage it creates it with the default constructor, thus unbound; Serialize
// then binds it.
IMPLEMENT_SERIAL(CReformatedMontage, CLogicalMontage, 1)

void CReformatedMontage::Empty() {
  CLogicalMontage::Empty();
  m_labels.RemoveAll();
  m_formulas.RemoveAll();
}

UINT CReformatedMontage::GetSamplesChannel(UINT channel) const {
  if (!m_pRecordingMontage) return 0;
  return KvtGetSamplesChannel(m_pRecordingMontage->GetSamplesRecord(), m_pRecordingMontage->GetBaseFrequency(),
                              GetFrequency(channel));
}

LPCSTR CReformatedMontage::GetLabel(UINT channel) const { return m_labels.GetAt(ChannelIndex(channel)); }

LPCSTR CReformatedMontage::GetFormula(UINT channel) const { return m_formulas.GetAt(ChannelIndex(channel)); }

LPCSTR CReformatedMontage::GetGlobalName(UINT global) const {
  KVT_ASSERT(global < GetNumGlobals(), kReformMtgUnit);
  return m_globalNames.GetAt(global);
}

LPCSTR CReformatedMontage::GetGlobalFormula(LPCSTR name) const {
  if (!name) return nullptr;
  // A global with an empty formula still gives a non-null pointer, so null means that no global
  // has the name. InsertGlobal relies on this to detect duplicates.
  for (UINT g = 0; g < GetNumGlobals(); ++g)
    if (m_globalNames.GetAt(g).CompareNoCase(name) == 0) return m_globalFormulas.GetAt(g);
  return nullptr;
}

LPCSTR CReformatedMontage::GetGlobalFormula(UINT global) const { return m_globalFormulas.GetAt(global); }

int CReformatedMontage::SetMontageName(LPCSTR name) {
  if (m_pRecordingMontage) {
    for (UINT r = 0; r < m_pRecordingMontage->GetNumReformatedMontages(); ++r) {
      const CReformatedMontage* other =
          static_cast<const CRecordingMontage*>(m_pRecordingMontage)->GetReformatedMontageAt(static_cast<int>(r));
      // The montage itself is left out, so it can keep its name or change only the case. A null
      // name is compared as an empty one.
      if (other != this && CString(other->GetMontageName()).CompareNoCase(name ? name : "") == 0) return 0;
    }
  }
  return CLogicalMontage::SetMontageName(name);
}

// ---- Trial compilations -----------------------------------------------------------------------------

bool CReformatedMontage::StartTrial(CCReformater& compiler, UINT global, LPCSTR name, LPCSTR formula) const {
  if (!m_pRecordingMontage) return false;
  m_pRecordingMontage->AddTrialInputs(compiler);
  // The globals go in by their stored index, so UINT(-1) matches none and all of them go in
  // unchanged. The caller still has to add outputs, if it wants any, and compile.
  for (UINT g = 0; g < GetNumGlobals(); ++g) {
    if (g != global)
      compiler.AddGlobal(m_globalNames.GetAt(g), m_globalFormulas.GetAt(g));
    else if (name)
      compiler.AddGlobal(name, formula);
  }
  return true;
}

bool CReformatedMontage::TrialChannels(UINT global, LPCSTR name, LPCSTR formula, UINT channel) const {
  CCReformater compiler;
  if (!StartTrial(compiler, global, name, formula)) return false;
  // The default channel, UINT(-1), lies outside the montage and so selects all channels. Without
  // channels the trial still compiles the globals.
  for (UINT c = 0; c < GetNumChannels(); ++c)
    if (channel >= GetNumChannels() || c == channel) compiler.AddOutput(m_labels.GetAt(c), m_formulas.GetAt(c));
  return compiler.Compile() != 0;
}

// ---- Channels ---------------------------------------------------------------------------------------

int CReformatedMontage::AddChannel(LPCSTR label, LPCSTR formula, DWORD colour) {
  return InsertChannel(GetNumChannels(), label, formula, colour);
}

int CReformatedMontage::InsertChannel(UINT position, LPCSTR label, LPCSTR formula, DWORD colour) {
  // A position past the end would leave a gap in the lists.
  if (position >= kMaxChannels || position > GetNumChannels()) return 0;
  CCReformater compiler;
  if (!StartTrial(compiler, UINT(-1), nullptr, nullptr)) return 0;
  // Only the new formula is an output, because formulas cannot name other channels. It is compiled
  // before the lists are touched, so a refusal leaves them as they were.
  compiler.AddOutput(label, formula);
  if (!compiler.Compile()) return 0;
  m_labels.InsertAt(position, CString(label));
  m_formulas.InsertAt(position, CString(formula));
  // The new formula is the only output of this compiler, hence index 0.
  InsertBaseChannel(position, compiler.GetFrequency(0), compiler.GetType(0), compiler.GetUnit(0), colour);
  return 1;
}

int CReformatedMontage::ReplaceChannel(UINT channel, LPCSTR label, LPCSTR formula, DWORD colour) {
  // At the end, the insertion would append a channel and replace none.
  KVT_ASSERT(channel < GetNumChannels(), kReformMtgUnit);
  if (channel >= GetNumChannels()) return 0;
  // The new channel goes in first and pushes the old one to channel + 1, where it is then deleted.
  // In the opposite order a formula that does not compile would cost the old channel.
  if (!InsertChannel(channel, label, formula, colour)) return 0;
  DeleteChannel(channel + 1);
  return 1;
}

int CReformatedMontage::DeleteChannel(UINT channel) {
  KVT_ASSERT(channel < GetNumChannels(), kReformMtgUnit);
  if (channel >= GetNumChannels()) return 0;
  m_labels.RemoveAt(channel);
  m_formulas.RemoveAt(channel);
  RemoveBaseChannel(channel);
  return 1;
}

int CReformatedMontage::SwapChannel(UINT a, UINT b) {
  KVT_ASSERT(a < GetNumChannels() && b < GetNumChannels(), kReformMtgUnit);
  if (a >= GetNumChannels() || b >= GetNumChannels()) return 0;
  SwapEntries(m_labels, a, b);
  SwapEntries(m_formulas, a, b);
  SwapBaseChannel(a, b);
  return 1;
}

int CReformatedMontage::MoveChannel(const CWordArray& order) {
  const UINT count = GetNumChannels();
  KVT_ASSERT(order.GetSize() == count, kReformMtgUnit);
  if (static_cast<UINT>(order.GetSize()) < count) AfxThrowInvalidArgException();
  // The whole order is checked into positions before a list changes. As many distinct positions as
  // channels, all below the count, must name each channel once; entries of the order beyond the
  // count are not read.
  std::vector<UINT> positions(count);
  std::vector<bool> taken(count, false);
  for (UINT k = 0; k < count; ++k) {
    positions[k] = order.GetAt(k);
    if (positions[k] >= count) AfxThrowInvalidArgException();
    // A repeated position would duplicate one channel and lose another.
    if (taken[positions[k]]) return 0;
    taken[positions[k]] = true;
  }
  // All eight per-channel lists take the same order. One left out would give channels the colour,
  // unit or options of another.
  Reorder(m_labels, positions);
  Reorder(m_formulas, positions);
  Reorder(m_frequencies, positions);
  Reorder(m_types, positions);
  Reorder(m_units, positions);
  Reorder(m_spikeOptions, positions);
  Reorder(m_seizureOptions, positions);
  Reorder(m_colours, positions);
  return 1;
}

// Stores the text without a trial; the channel's frequency, type and unit stay as they are.
int CReformatedMontage::ReplaceFormulaConfirmed(UINT channel, LPCSTR formula) {
  m_formulas.SetAt(ChannelIndex(channel), CString(formula));
  return 1;
}

int CReformatedMontage::ReplaceLabelConfirmed(UINT channel, LPCSTR label) {
  m_labels.SetAt(ChannelIndex(channel), CString(label));
  return 1;
}

// ---- Globals ----------------------------------------------------------------------------------------

int CReformatedMontage::AddGlobal(LPCSTR name, LPCSTR formula) { return InsertGlobal(GetNumGlobals(), name, formula); }

int CReformatedMontage::InsertGlobal(UINT global, LPCSTR name, LPCSTR formula) {
  // A name that differs from an existing one only in case counts as a duplicate here.
  if (global > GetNumGlobals() || GetGlobalFormula(name)) return 0;
  // The new global is tried alone: globals see no globals.
  CCReformater compiler;
  if (!m_pRecordingMontage) return 0;
  m_pRecordingMontage->AddTrialInputs(compiler);
  compiler.AddGlobal(name, formula);
  if (!compiler.Compile()) return 0;
  m_globalNames.InsertAt(global, CString(name));
  m_globalFormulas.InsertAt(global, CString(formula));
  return 1;
}

int CReformatedMontage::ReplaceGlobal(UINT global, LPCSTR name, LPCSTR formula) {
  KVT_ASSERT(global < GetNumGlobals(), kReformMtgUnit);
  if (global >= GetNumGlobals()) return 0;
  for (UINT g = 0; g < GetNumGlobals(); ++g)
    if (g != global && m_globalNames.GetAt(g) == (name ? name : "")) return 0;
  // All channels are tried together, so one failure refuses the edit. Renaming AV to AVG is thus
  // refused while a channel needs AV; CarryChangeGlobal rewrites such channels instead.
  if (!TrialChannels(global, name, formula)) return 0;
  return ReplaceGlobalConfirmed(global, name, formula);
}

int CReformatedMontage::ReplaceGlobalConfirmed(UINT global, LPCSTR name, LPCSTR formula) {
  KVT_ASSERT(global < GetNumGlobals(), kReformMtgUnit);
  m_globalNames.SetAt(global, CString(name));
  m_globalFormulas.SetAt(global, CString(formula));
  return 1;
}

int CReformatedMontage::DeleteGlobal(UINT global) {
  KVT_ASSERT(global < GetNumGlobals(), kReformMtgUnit);
  // The null name leaves the global out of the trial, which shows whether the channels can do
  // without it.
  if (!TrialChannels(global, nullptr, nullptr)) return 0;
  return DeleteGlobalConfirmed(global);
}

int CReformatedMontage::DeleteGlobalConfirmed(UINT global) {
  KVT_ASSERT(global < GetNumGlobals(), kReformMtgUnit);
  m_globalNames.RemoveAt(global);
  m_globalFormulas.RemoveAt(global);
  return 1;
}

int CReformatedMontage::CarryChangeGlobal(UINT global, int* rewritten, LPCSTR name, LPCSTR formula,
                                          int labelsToo) {
  KVT_ASSERT(global < GetNumGlobals(), kReformMtgUnit);
  if (global >= GetNumGlobals()) return 0;
  const CString newName = name ? name : "";
  for (UINT g = 0; g < GetNumGlobals(); ++g)
    if (g != global && m_globalNames.GetAt(g) == newName) return 0;
  {
    CCReformater compiler;
    // This trial has no outputs: it checks the new name and formula together with the other
    // globals, before anything is changed.
    if (!StartTrial(compiler, global, newName, formula) || !compiler.Compile()) return 0;
  }

  int result = 1;
  const CString oldName = m_globalNames.GetAt(global);
  // Formulas refer to a global by its name, so only a new name calls for rewriting them.
  if (newName != oldName) {
    for (UINT c = 0; c < GetNumChannels(); ++c) {
      // A channel that compiles with the global left out does not need it and keeps its formula.
      if (TrialChannels(global, nullptr, nullptr, c)) continue;
      const CString oldFormula = m_formulas.GetAt(c);
      CString newFormula = oldFormula;
      // Whole names are replaced, ignoring case: with AV renamed to AVG, "C3-AV" becomes "C3-AVG",
      // while AV2 would stay.
      ReplaceNameInFormula(newFormula, oldName, newName);
      if (ReplaceFormulaConfirmed(c, newFormula)) {
        if (rewritten) ++*rewritten;
      } else {
        // The method is virtual, so an override may refuse. The loop still goes on, and changes
        // already made are not undone.
        result = 0;
      }
      // The label is compared with the saved old formula, since the stored one may already be
      // rewritten.
      if (labelsToo && m_labels.GetAt(c).CompareNoCase(oldFormula) == 0 && !ReplaceLabelConfirmed(c, newFormula))
        result = 0;
    }
  }
  if (!ReplaceGlobalConfirmed(global, newName, formula)) result = 0;
  return result;
}

int CReformatedMontage::CarryDeleteGlobal(UINT global, int* removed) {
  KVT_ASSERT(global < GetNumGlobals(), kReformMtgUnit);
  if (global >= GetNumGlobals()) return 0;
  int result = 1;
  // Running from the last channel down keeps the indices still to be visited valid after a
  // deletion. The test before the decrement ends the unsigned count at 0 and skips an empty
  // montage.
  for (UINT c = GetNumChannels(); c-- > 0;) {
    if (TrialChannels(global, nullptr, nullptr, c)) continue;
    if (DeleteChannel(c)) {
      if (removed) ++*removed;
    } else {
      result = 0;
    }
  }
  // The global goes last: removed earlier, its index would mean the next global in the remaining
  // trials.
  if (!DeleteGlobalConfirmed(global)) result = 0;
  return result;
}

int CReformatedMontage::IsRefChLabelFoundElseInRecMtg(LPCSTR label) const {
  if (!m_pRecordingMontage || !label) return 0;
  const CRecordingMontage* recording = m_pRecordingMontage;
  for (UINT r = 0; r < recording->GetNumReformatedMontages(); ++r) {
    const CReformatedMontage* other = recording->GetReformatedMontageAt(static_cast<int>(r));
    if (other == this) continue;
    for (UINT c = 0; c < other->GetNumChannels(); ++c)
      if (CString(other->GetLabel(c)).CompareNoCase(label) == 0) return 1;
  }
  for (UINT c = 0; c < recording->GetNumChannels(); ++c)
    if (CString(recording->GetLabel(c)).CompareNoCase(label) == 0) return 1;
  return 0;
}

// ---- Copy and comparison ----------------------------------------------------------------------------

int CReformatedMontage::operator==(const CReformatedMontage& other) const {
  if (m_strName != other.m_strName || m_nChannels != other.m_nChannels) return 0;
  // The lists are indexed up to the channel count below, so their sizes are checked first; each is
  // read from the archive with a count of its own and could differ.
  for (const CReformatedMontage* m : {this, &other})
    if (m->m_labels.GetSize() != m_nChannels || m->m_formulas.GetSize() != m_nChannels) return 0;
  for (UINT c = 0; c < m_nChannels; ++c)
    if (m_labels.GetAt(c) != other.m_labels.GetAt(c) || m_formulas.GetAt(c) != other.m_formulas.GetAt(c))
      return 0;
  const UINT globals = GetNumGlobals();
  if (globals != other.GetNumGlobals()) return 0;
  for (const CReformatedMontage* m : {this, &other})
    if (m->m_globalFormulas.GetSize() != globals) return 0;
  for (UINT g = 0; g < globals; ++g)
    if (m_globalNames.GetAt(g) != other.m_globalNames.GetAt(g) ||
        m_globalFormulas.GetAt(g) != other.m_globalFormulas.GetAt(g))
      return 0;
  return 1;
}

CReformatedMontage& CReformatedMontage::operator=(const CReformatedMontage& other) {
  if (this == &other) return *this;
  CLogicalMontage::operator=(other);
  // The base part is copied first because the channel count it holds sizes these lists.
  m_labels.SetSize(m_nChannels);
  m_formulas.SetSize(m_nChannels);
  for (UINT c = 0; c < m_nChannels; ++c) {
    m_labels.SetAt(c, other.GetLabel(c));
    m_formulas.SetAt(c, other.GetFormula(c));
  }
  m_globalNames.Copy(other.m_globalNames);
  m_globalFormulas.Copy(other.m_globalFormulas);
  return *this;
}

// ---- Stored form ------------------------------------------------------------------------------------

void CReformatedMontage::Serialize(CArchive& ar) {
  CLogicalMontage::Serialize(ar);
  if (ar.IsStoring()) {
    // Loading reads in this same order, so a change here needs the same change below.
    ar.WriteObject(m_pRecordingMontage);
    m_labels.Serialize(ar);
    m_formulas.Serialize(ar);
    m_globalNames.Serialize(ar);
    m_globalFormulas.Serialize(ar);
    return;
  }
  // Read alone, this montage names its recording montage as a new object that takes it into its list; the
  // reference lives to the end of the read so that a failure further on frees that owner again.
  COwnerReference owner(ar, this, RUNTIME_CLASS(CRecordingMontage));
  m_pRecordingMontage = static_cast<CRecordingMontage*>(owner.Get());
  m_labels.Serialize(ar);
  m_formulas.Serialize(ar);
  m_globalNames.Serialize(ar);
  m_globalFormulas.Serialize(ar);
  // The repair compares labels with formulas, so it has to wait until both lists are read.
  RepairLabels();
}

void CReformatedMontage::RepairLabels() {
  int number = 1;
  for (INT_PTR c = 0; c < m_labels.GetSize(); ++c) {
    CString label = m_labels.GetAt(c);
    if (label.IsEmpty()) {
      // The number runs on over the whole montage and grows with every attempt.
      for (;;) {
        label.Format("SEP%d", number++);
        bool used = false;
        // The search covers later labels too: "", "SEP1", "" becomes "SEP2", "SEP1", "SEP3".
        for (INT_PTR k = 0; k < m_labels.GetSize() && !used; ++k) used = m_labels.GetAt(k) == label;
        if (!used) break;
      }
      m_labels.SetAt(c, label);
    } else if (c < m_formulas.GetSize() && label == m_formulas.GetAt(c) && label.GetLength() > kMaxLabel) {
      // "C3 - (A1 + A2) / 2" has 18 characters and becomes "C3-(A1+A2)/2"; with 17 it would stay.
      // The formula keeps its spaces.
      label.Remove(' ');
      m_labels.SetAt(c, label);
    }
  }
}
