/*
 * Manages the recorded channels of a montage and the reformatted montages whose formulas refer to
 * them by electrode name. A channel is one index into several parallel lists, some here and some
 * in the base class, so edits must touch them together. Before an edit, the formulas are compiled
 * against a TrialChannel that describes the changed or missing channel while the lists remain as
 * they are. The plain edits refuse when a trial fails, while the Carry edits delete or rewrite
 * what would fail and then store the change. The reformatted montages are owned and deleted here,
 * the physical montage is not, and channels can be added only while a physical montage is set.
 */
#include "wavestore/model/recmtg.h"

#include "bedrock/assertion.h"
#include "commons/commonsutil.h"
#include "platform/base/exceptions.h"
#include "wavestore/model/elecgroup.h"
#include "wavestore/model/ownedobject.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/reformmtg.h"
#include "wavestore/model/rfmt.h"

namespace {

const char kRecMtgUnit[] = "mtgs";

// A null text counts as empty. This exact comparison serves the names of reformatted montages and
// the count of electrode uses.
bool SameText(const CString& a, LPCSTR b) { return a == (b ? b : ""); }

// Electrode names are matched without regard to case in the channel edits, so "FP1" and "Fp1" are
// the same electrode there.
bool SameNoCase(const CString& a, LPCSTR b) { return a.CompareNoCase(b ? b : "") == 0; }

// Counters are the caller's; they only grow.
void CountInto(int* counter) {
  if (counter) ++*counter;
}

}  // namespace

IMPLEMENT_SERIAL(CRecordingMontage, CLogicalMontage, 1)

CRecordingMontage::CRecordingMontage(CPhysicalMontage* physicalMontage) : m_pPhysicalMontage(physicalMontage) {}

// Frees the reformatted montages through Empty. The pointer to the physical montage is only
// dropped, since that object belongs elsewhere.
CRecordingMontage::~CRecordingMontage() { CRecordingMontage::Empty(); }

void CRecordingMontage::DeleteAllReformated() {
  // Runs from the back, so removing an entry does not move those still to be visited.
  for (INT_PTR r = m_reformated.GetSize() - 1; r >= 0; --r) {
    delete m_reformated.GetAt(r);
    m_reformated.RemoveAt(r);
  }
}

// Without a physical montage, SetMontageName and InsertChannel return 0, so an emptied montage
// needs a new one before it can be filled again.
void CRecordingMontage::Empty() {
  m_pPhysicalMontage = nullptr;
  DeleteAllReformated();
  CLogicalMontage::Empty();
  m_electrodes1.RemoveAll();
  m_electrodes2.RemoveAll();
  m_underSampling.RemoveAll();
  m_preprocessing.RemoveAll();
}

UINT CRecordingMontage::GetSamplesChannel(UINT channel) const {
  return KvtGetSamplesChannel(m_nSamplesRecord, m_nBaseFrequency, GetFrequency(channel));
}

LPCSTR CRecordingMontage::GetLabel(UINT channel) const {
  // One buffer for all recording montages (per thread): valid until the next label request.
  thread_local CString label;
  const CString& second = m_electrodes2.GetAt(ChannelIndex(channel));
  // A channel without a second electrode shows the first name whole. A pair is joined from at most
  // eight characters of each name, which gives the bound of the assertion below: 8 + 1 + 8 = 17.
  // "Fp1" and "F7" give "Fp1-F7".
  if (second.IsEmpty())
    label = m_electrodes1.GetAt(channel);
  else
    label.Format("%-.8s-%-.8s", static_cast<LPCSTR>(m_electrodes1.GetAt(channel)), static_cast<LPCSTR>(second));
  KVT_ASSERT(label.GetLength() <= 17, kRecMtgUnit);
  return label;
}

// The second electrode does not appear in the formula: a recorded channel is addressed by its
// first electrode alone.
LPCSTR CRecordingMontage::GetFormula(UINT channel) const { return GetElectrodeName1(channel); }

// The name must be unique among the recording montages of the physical montage, ignoring case.
// This montage itself is skipped, so a change of case in its own name is allowed. Returns 0 when
// the name is taken or no physical montage is set.
int CRecordingMontage::SetMontageName(LPCSTR name) {
  if (!m_pPhysicalMontage) return 0;
  for (UINT m = 0; m < m_pPhysicalMontage->GetNumRecordingMontages(); ++m) {
    const CRecordingMontage* other = m_pPhysicalMontage->GetRecordingMontageAt(static_cast<int>(m));
    if (other != this && CString(other->GetMontageName()).CompareNoCase(name ? name : "") == 0) return 0;
  }
  return CLogicalMontage::SetMontageName(name);
}

LPCSTR CRecordingMontage::GetElectrodeName1(UINT channel) const {
  return m_electrodes1.GetAt(ChannelIndex(channel));
}

LPCSTR CRecordingMontage::GetElectrodeName2(UINT channel) const {
  return m_electrodes2.GetAt(ChannelIndex(channel));
}

UINT CRecordingMontage::GetUnderSamplingMethod(UINT channel) const {
  return m_underSampling.GetAt(ChannelIndex(channel));
}

LPCSTR CRecordingMontage::GetPreprocessing(UINT channel) const {
  return m_preprocessing.GetAt(ChannelIndex(channel));
}

// Every channel frequency must divide the new base frequency, and the quotient must not exceed the
// samples in a record. With base 200 a channel at 50 gives 4 and passes if a record has at least 4
// samples; one at 30 leaves a remainder of 20 and is refused. The channels are tested before the
// member is written, so a refusal changes nothing. InsertChannel keeps the same rule.
int CRecordingMontage::SetBaseFrequency(UINT frequency) {
  for (UINT c = 0; c < GetNumChannels(); ++c) {
    UINT f = GetFrequency(c);
    // A channel frequency of 0 cannot divide anything.
    if (f == 0 || frequency < f || frequency / f > m_nSamplesRecord || frequency % f != 0) return 0;
  }
  m_nBaseFrequency = static_cast<WORD>(frequency);
  return 1;
}

// An entry of the physical montage is either one electrode or a group. A group entry matches
// through its members, and its own name is not accepted as an electrode. The physical montage is
// used without a test, so the caller must have made sure that it is set.
bool CRecordingMontage::IsMontageElectrode(LPCSTR name) const {
  const CPhysicalMontage* physical = m_pPhysicalMontage;
  for (UINT e = 0; e < physical->GetNumElectrodes(); ++e) {
    CString entry = physical->GetElectrodeName(e);
    if (CElecGroup::IsElecGroup(entry)) {
      const CElecGroup* group = physical->GetElecGroup(entry);
      if (group && group->IsElectrodeExist(name)) return true;
    } else if (entry.CompareNoCase(name) == 0) {
      return true;
    }
  }
  return false;
}

int CRecordingMontage::AddChannel(LPCSTR electrode1, LPCSTR electrode2, UINT type, UINT unit, UINT frequency,
                                  DWORD colour, UINT underSampling, LPCSTR preprocessing) {
  return InsertChannel(GetNumChannels(), electrode1, electrode2, type, unit, frequency, colour, underSampling,
                       preprocessing);
}

// All tests come before the first insertion, so a result of 0 leaves the lists unchanged. The
// electrodes must belong to the physical montage, the pair must be new, and the frequency must
// suit the base frequency.
int CRecordingMontage::InsertChannel(UINT position, LPCSTR electrode1, LPCSTR electrode2, UINT type, UINT unit,
                                     UINT frequency, DWORD colour, UINT underSampling, LPCSTR preprocessing) {
  if (!m_pPhysicalMontage) return 0;
  KVT_ASSERT(position <= GetNumChannels(), kRecMtgUnit);
  // A position past the end would leave a gap in the lists.
  if (position >= kMaxChannels || position > GetNumChannels()) return 0;
  CString first = electrode1 ? electrode1 : "", second = electrode2 ? electrode2 : "";
  if (!IsMontageElectrode(first)) return 0;
  // An empty second electrode is allowed and means a channel with one electrode; the first may not
  // be empty unless the physical montage has such a name.
  if (!second.IsEmpty() && !IsMontageElectrode(second)) return 0;
  // The order of a pair matters: A with B and B with A are different channels. The same first
  // electrode may also appear again with another second one.
  for (UINT c = 0; c < GetNumChannels(); ++c)
    if (m_electrodes1.GetAt(c).CompareNoCase(first) == 0 && m_electrodes2.GetAt(c).CompareNoCase(second) == 0)
      return 0;
  // A frequency of 0 would divide by zero: no channel is sampled that way.
  if (frequency == 0 || frequency > m_nBaseFrequency) return 0;
  // A larger quotient would leave the channel with less than one sample in a record. With base 200
  // and 100 samples a channel at 1 is refused, since 200 is more than 100.
  if (m_nBaseFrequency / frequency > m_nSamplesRecord) return 0;
  if (m_nBaseFrequency % frequency != 0) return 0;

  // The entry goes to the same position in each list, as one index later reads them all.
  m_electrodes1.InsertAt(position, first);
  m_electrodes2.InsertAt(position, second);
  m_underSampling.InsertAt(position, static_cast<WORD>(underSampling));
  m_preprocessing.InsertAt(position, CString(preprocessing));
  InsertBaseChannel(position, frequency, type, unit, colour);
  return 1;
}

// Writes without testing the pair or the formulas; ReplaceChannel and CarryChangeRecordingChannel
// do that first. An empty electrode1 keeps the stored name, whereas an empty electrode2 is stored
// and turns a pair into a channel with one electrode.
int CRecordingMontage::ReplaceChannelConfirmed(UINT channel, LPCSTR electrode1, LPCSTR electrode2, UINT type,
                                               UINT unit, UINT frequency, DWORD colour, UINT underSampling,
                                               LPCSTR preprocessing) {
  UINT c = ChannelIndex(channel);
  if (electrode1 && *electrode1) m_electrodes1.SetAt(c, electrode1);
  m_electrodes2.SetAt(c, CString(electrode2));
  m_frequencies.SetAt(c, static_cast<WORD>(frequency));
  m_types.SetAt(c, static_cast<WORD>(type));
  m_units.SetAt(c, static_cast<WORD>(unit));
  m_colours.SetAt(c, colour);
  m_underSampling.SetAt(c, static_cast<WORD>(underSampling));
  m_preprocessing.SetAt(c, CString(preprocessing));
  return 1;
}

// Does not look at the reformatted montages, so the caller must have tested or cleaned their
// formulas before. The lists here and in the base class lose the same index, which moves later
// channels down by one.
int CRecordingMontage::DeleteChannelConfirmed(UINT channel) {
  UINT c = ChannelIndex(channel);
  m_electrodes1.RemoveAt(c);
  m_electrodes2.RemoveAt(c);
  m_underSampling.RemoveAt(c);
  m_preprocessing.RemoveAt(c);
  RemoveBaseChannel(c);
  return 1;
}

// Exchanges the entries in the lists here and in the base class. No trial is run, since trials
// hand channels to the compiler by electrode name, which a new order does not alter.
int CRecordingMontage::SwapChannel(UINT a, UINT b) {
  KVT_ASSERT(a < GetNumChannels() && b < GetNumChannels(), kRecMtgUnit);
  if (a >= GetNumChannels() || b >= GetNumChannels()) return 0;
  SwapEntries(m_electrodes1, a, b);
  SwapEntries(m_electrodes2, a, b);
  SwapEntries(m_underSampling, a, b);
  SwapEntries(m_preprocessing, a, b);
  SwapBaseChannel(a, b);
  return 1;
}

// ---- Checked and carried channel edits ---------------------------------------------------------------

CString CRecordingMontage::NewElectrode1(UINT channel, LPCSTR electrode1) const {
  // ReplaceChannelConfirmed keeps electrode 1 for an empty one: the tests must see the pair it stores.
  return electrode1 && *electrode1 ? CString(electrode1) : m_electrodes1.GetAt(channel);
}

// The channel being edited is left out of the search, so storing it again with its own pair is no
// conflict.
bool CRecordingMontage::IsPairTaken(UINT channel, const CString& electrode1, LPCSTR electrode2) const {
  for (UINT c = 0; c < GetNumChannels(); ++c)
    if (c != channel && SameNoCase(m_electrodes1.GetAt(c), electrode1) &&
        SameNoCase(m_electrodes2.GetAt(c), electrode2))
      return true;
  return false;
}

// Covers the changes that matter to formulas besides the first electrode, whose change counts as a
// rename and is handled apart. Colour, undersampling and preprocessing are missing on purpose of
// the trial: the compiler is not given them.
bool CRecordingMontage::IsPropertyChange(UINT channel, LPCSTR electrode2, UINT type, UINT unit,
                                         UINT frequency) const {
  return !SameNoCase(m_electrodes2.GetAt(channel), electrode2) || type != GetType(channel) ||
         unit != GetUnit(channel) || frequency != GetFrequency(channel);
}

// Stops at the first global or channel that does not compile. A formula that was already failing
// before the change counts too.
bool CRecordingMontage::IsAnyTrialFailing(const TrialChannel& changed) const {
  // The index is unsigned, so the test comes before the decrement: with a count of 2 the loop
  // visits 1 and 0, and with a count of 0 it does not run.
  for (UINT r = GetNumReformatedMontages(); r-- > 0;) {
    const CReformatedMontage& montage = *GetReformatedMontageAt(static_cast<int>(r));
    for (UINT g = montage.GetNumGlobals(); g-- > 0;)
      if (!TrialGlobal(changed, montage, g)) return true;
    for (UINT c = montage.GetNumChannels(); c-- > 0;)
      if (!TrialOutput(changed, montage, c)) return true;
  }
  return false;
}

// Deletes what fails and goes on after a refused deletion, so 0 means that something failing may
// remain while other items are gone. Running backwards keeps the lower indexes valid during
// deletion.
int CRecordingMontage::RemoveFailing(const TrialChannel& changed, int* nRefDeleted, int* nGlobDeleted) {
  int result = 1;
  for (UINT r = GetNumReformatedMontages(); r-- > 0;) {
    CReformatedMontage& montage = *GetReformatedMontageAt(static_cast<int>(r));
    // Globals go first: TrialOutput compiles a channel together with all globals of its montage,
    // so a failing global left in place would make channels fail that have nothing to do with it.
    for (UINT g = montage.GetNumGlobals(); g-- > 0;) {
      if (TrialGlobal(changed, montage, g)) continue;
      // Receives the counter of deleted channels as well, because deleting a global can take
      // channels with it. The channel loop below reads its count afresh after that.
      if (montage.CarryDeleteGlobal(g, nRefDeleted))
        CountInto(nGlobDeleted);
      else
        result = 0;
    }
    for (UINT c = montage.GetNumChannels(); c-- > 0;) {
      if (TrialOutput(changed, montage, c)) continue;
      if (montage.DeleteChannel(c))
        CountInto(nRefDeleted);
      else
        result = 0;
    }
    // A montage without channels is deleted as a whole, including one that was empty before the
    // edit.
    if (montage.GetNumChannels() == 0 && !DeleteReformatedMontageAt(static_cast<int>(r))) result = 0;
  }
  return result;
}

// Tries the formulas as if the channel were gone, without changing anything. An index out of range
// also gives 0, after the assertion.
int CRecordingMontage::CheckChannelInUse(UINT channel) const {
  KVT_ASSERT(channel < GetNumChannels(), kRecMtgUnit);
  if (channel >= GetNumChannels()) return 0;
  return IsAnyTrialFailing(TrialChannel::Without(channel)) ? 1 : 0;
}

// Returns 1 when the new pair is taken or when changed properties break a formula.
int CRecordingMontage::CheckChannelPropertyInConflict(UINT channel, LPCSTR electrode1, LPCSTR electrode2,
                                                      UINT type, UINT unit, UINT frequency, DWORD, UINT,
                                                      LPCSTR) const {
  KVT_ASSERT(channel < GetNumChannels(), kRecMtgUnit);
  if (channel >= GetNumChannels()) return 0;
  if (IsPairTaken(channel, NewElectrode1(channel, electrode1), electrode2)) return 1;
  if (!IsPropertyChange(channel, electrode2, type, unit, frequency)) return 0;
  // The trial keeps the present first electrode. A mere rename is therefore no conflict, since
  // CarryChangeRecordingChannel can rewrite the formulas that use the old name.
  return IsAnyTrialFailing(TrialChannel(channel, GetElectrodeName1(channel), electrode2, frequency, type, unit)) ? 1
                                                                                                               : 0;
}

// The strict edit: the first montage that no longer compiles makes it return 0 with nothing
// changed. Unlike the Carry edits, it rewrites no formula, so the trial uses the new name and a
// formula that needs the old one blocks a rename. A channel index out of range throws instead of
// giving 0.
int CRecordingMontage::ReplaceChannel(UINT channel, LPCSTR electrode1, LPCSTR electrode2, UINT type, UINT unit,
                                      UINT frequency, DWORD colour, UINT underSampling, LPCSTR preprocessing) {
  const UINT c = ChannelIndex(channel);
  if (c >= GetNumChannels()) AfxThrowInvalidArgException();
  const CString first = NewElectrode1(c, electrode1);
  if (IsPairTaken(c, first, electrode2)) return 0;
  // When just colour, undersampling or preprocessing differ, no trial is needed and the values are
  // stored at once.
  if (!SameNoCase(m_electrodes1.GetAt(c), first) || IsPropertyChange(c, electrode2, type, unit, frequency)) {
    const TrialChannel changed(c, first, electrode2, frequency, type, unit);
    for (UINT r = 0; r < GetNumReformatedMontages(); ++r)
      if (!TrialMontage(changed, *GetReformatedMontageAt(static_cast<int>(r)))) return 0;
  }
  return ReplaceChannelConfirmed(c, electrode1, electrode2, type, unit, frequency, colour, underSampling,
                                 preprocessing);
}

// Changes a channel and makes the reformatted montages follow, in a fixed order: delete what the
// new properties break, pass the properties on to the channels that use this one, rewrite the name
// in formulas, then store the channel. A taken pair is refused before anything changes. Later
// failures do not stop the work, so 0 can also mean a change that was partly carried out.
int CRecordingMontage::CarryChangeRecordingChannel(UINT channel, int* nRefChanged, int* nGlobChanged,
                                                   int* nRefDeleted, int* nGlobDeleted, LPCSTR electrode1,
                                                   LPCSTR electrode2, UINT type, UINT unit, UINT frequency,
                                                   DWORD colour, UINT underSampling, LPCSTR preprocessing,
                                                   int labelsToo) {
  KVT_ASSERT(channel < GetNumChannels(), kRecMtgUnit);
  if (channel >= GetNumChannels()) return 0;
  const CString oldName = GetElectrodeName1(channel);
  const CString newName = NewElectrode1(channel, electrode1);
  if (IsPairTaken(channel, newName, electrode2)) return 0;
  const bool properties = IsPropertyChange(channel, electrode2, type, unit, frequency);
  const bool renamed = !SameNoCase(oldName, newName);
  int result = 1;

  // The trial uses the old name together with the new properties, because the formulas still
  // contain the old name. With the new name they would fail merely for the rename and be deleted
  // instead of rewritten.
  if (properties &&
      !RemoveFailing(TrialChannel(channel, oldName, electrode2, frequency, type, unit), nRefDeleted, nGlobDeleted))
    result = 0;

  if (properties) {
    // A reformatted channel uses the recorded channel when removing its name as a word changes the formula
    // (before any rewrite: the rewrite below keeps that).
    for (UINT r = 0; r < GetNumReformatedMontages(); ++r) {
      CReformatedMontage& montage = *GetReformatedMontageAt(static_cast<int>(r));
      for (UINT c = 0; c < montage.GetNumChannels(); ++c) {
        const CString former = montage.GetFormula(c);
        CString without = former;
        // With the old name Fp1, the formula "Fp1-F3" loses a word and differs from its former
        // text, so the channel takes over type, unit and frequency. A formula without that word
        // stays the same and is left alone.
        ReplaceNameInFormula(without, oldName, "");
        if (without.CompareNoCase(former) != 0 &&
            !(montage.SetType(c, type) && montage.SetUnit(c, unit) && montage.SetFrequency(c, frequency)))
          result = 0;
      }
    }
  }
  // The lists still hold the old type, unit and frequency, and those are used on purpose of the
  // trial: together with the new name it finds formulas that fail because of the rename.
  if (renamed && !CarryNameIntoFormulas(TrialChannel(channel, newName, electrode2, GetFrequency(channel),
                                                      GetType(channel), GetUnit(channel)),
                                         oldName, newName, nRefChanged, nGlobChanged, labelsToo))
    result = 0;

  // The channel is stored last, since the steps above compare with its former values. It is stored
  // even if one of them failed.
  if (!ReplaceChannelConfirmed(channel, electrode1, electrode2, type, unit, frequency, colour, underSampling,
                               preprocessing))
    result = 0;
  return result;
}

// Rewrites just those formulas that do not compile under the new name; one that compiles is
// neither changed nor counted. Globals come first, because the trial of a channel includes them
// and would otherwise fail for a global not yet rewritten.
int CRecordingMontage::CarryNameIntoFormulas(const TrialChannel& changed, LPCSTR oldName, LPCSTR newName,
                                             int* nRefChanged, int* nGlobChanged, int labelsToo) {
  int result = 1;
  for (UINT r = 0; r < GetNumReformatedMontages(); ++r) {
    CReformatedMontage& montage = *GetReformatedMontageAt(static_cast<int>(r));
    for (UINT g = 0; g < montage.GetNumGlobals(); ++g) {
      if (TrialGlobal(changed, montage, g)) continue;
      CString formula = montage.GetGlobalFormula(g);
      ReplaceNameInFormula(formula, oldName, newName);
      const CString name = montage.GetGlobalName(g);
      if (montage.ReplaceGlobalConfirmed(g, name, formula))
        CountInto(nGlobChanged);
      else
        result = 0;
    }
    for (UINT c = 0; c < montage.GetNumChannels(); ++c) {
      if (TrialOutput(changed, montage, c)) continue;
      const CString former = montage.GetFormula(c);
      CString formula = former;
      ReplaceNameInFormula(formula, oldName, newName);
      if (montage.ReplaceFormulaConfirmed(c, formula))
        CountInto(nRefChanged);
      else
        result = 0;
      // A label follows the rename only if it repeated the former formula: with label and formula
      // both "Fp1" and the new name "Fpz", both become "Fpz", but a label "Left" stays. The former
      // text must be saved before the formula is replaced for this comparison.
      if (labelsToo && SameNoCase(montage.GetLabel(c), former) && !montage.ReplaceLabelConfirmed(c, formula))
        result = 0;
    }
  }
  return result;
}

// The strict deletion: one montage that does not compile without the channel blocks it, and
// nothing is changed. An index out of range throws.
int CRecordingMontage::DeleteChannel(UINT channel) {
  const UINT c = ChannelIndex(channel);
  if (c >= GetNumChannels()) AfxThrowInvalidArgException();
  const TrialChannel changed = TrialChannel::Without(c);
  for (UINT r = 0; r < GetNumReformatedMontages(); ++r)
    if (!TrialMontage(changed, *GetReformatedMontageAt(static_cast<int>(r)))) return 0;
  return DeleteChannelConfirmed(c);
}

int CRecordingMontage::CarryDeleteRecordingChannel(UINT channel, int* nRefDeleted, int* nGlobDeleted) {
  KVT_ASSERT(channel < GetNumChannels(), kRecMtgUnit);
  if (channel >= GetNumChannels()) return 0;
  // The formulas must be cleaned before the channel leaves the lists. The trial omits a channel by
  // its index, which would point to the next channel after the deletion.
  int result = RemoveFailing(TrialChannel::Without(channel), nRefDeleted, nGlobDeleted);
  if (!DeleteChannelConfirmed(channel)) result = 0;
  return result;
}

// ---- Reformatted montages ---------------------------------------------------------------------------

CReformatedMontage* CRecordingMontage::CreateReformatedMontage() {
  // The new montage has no channels yet and is already in the list, which owns it. The returned
  // pointer must not be deleted by the caller and is valid until the montage is removed here.
  CReformatedMontage* montage = new CReformatedMontage(this);
  AppendReformated(montage);
  return montage;
}

void CRecordingMontage::AppendReformated(CReformatedMontage* montage) { m_reformated.Add(montage); }

const CReformatedMontage* CRecordingMontage::GetReformatedMontageAt(int index) const {
  KVT_ASSERT(index >= 0 && index < m_reformated.GetSize(), kRecMtgUnit);
  return static_cast<const CReformatedMontage*>(m_reformated.GetAt(index));
}

CReformatedMontage* CRecordingMontage::GetReformatedMontageAt(int index) {
  KVT_ASSERT(index >= 0 && index < m_reformated.GetSize(), kRecMtgUnit);
  return static_cast<CReformatedMontage*>(m_reformated.GetAt(index));
}

// The comparison respects case, unlike the one for recording montages in SetMontageName, so "Left"
// and "LEFT" may stand side by side.
CReformatedMontage* CRecordingMontage::FindReformated(LPCSTR name) const {
  for (INT_PTR r = 0; r < m_reformated.GetSize(); ++r) {
    auto* montage = static_cast<CReformatedMontage*>(m_reformated.GetAt(r));
    if (!montage) return nullptr;
    if (SameText(montage->GetMontageName(), name)) return montage;
  }
  return nullptr;
}

// Looks for the name, not the object: a different montage with the same name gives 1.
int CRecordingMontage::HasReformatedMontage(const CReformatedMontage* montage) const {
  return montage && FindReformated(montage->GetMontageName()) ? 1 : 0;
}

// Copies name, globals and channels into a new montage of this one and leaves the source alone. A
// null name takes over that of the source; a name already in use gives 0.
int CRecordingMontage::ImportReformatedMontage(const CReformatedMontage* src, LPCSTR name) {
  KVT_ASSERT(src != nullptr, kRecMtgUnit);
  if (!src) return 0;
  CString montageName = name ? name : src->GetMontageName();
  if (FindReformated(montageName)) return 0;
  CReformatedMontage* montage = CreateReformatedMontage();
  montage->SetMontageName(montageName);
  bool done = true;
  // Globals are added before the channels, whose formulas may use them. Either loop ends at the
  // first refusal.
  for (UINT g = 0; done && g < src->GetNumGlobals(); ++g)
    done = montage->AddGlobal(src->GetGlobalName(g), src->GetGlobalFormula(g)) != 0;
  for (UINT c = 0; done && c < src->GetNumChannels(); ++c)
    done = montage->AddChannel(src->GetLabel(c), src->GetFormula(c), src->GetColor(c)) != 0;
  // The new montage was put in the list at its creation, so a failed import has to take it out and
  // free it again.
  if (!done) DeleteReformatedMontage(montage);
  return done ? 1 : 0;
}

int CRecordingMontage::AddReformatedMontage(CReformatedMontage* montage) {
  return InsertReformatedMontageAt(static_cast<int>(GetNumReformatedMontages()), montage);
}

// Takes over the given montage only when it returns 1; after a 0 the caller still owns it.
// Position may equal the count, which appends. Each channel must compile against the recorded
// channels of this montage, and one without channels is accepted with no compilation.
int CRecordingMontage::InsertReformatedMontageAt(int position, CReformatedMontage* montage) {
  KVT_ASSERT(montage != nullptr, kRecMtgUnit);
  KVT_ASSERT(position >= 0 && position <= m_reformated.GetSize(), kRecMtgUnit);
  if (!montage || position < 0 || position > m_reformated.GetSize()) return 0;
  if (FindReformated(montage->GetMontageName())) return 0;
  CCReformater compiler;
  for (UINT c = 0; c < montage->GetNumChannels(); ++c) {
    // One compiler serves all channels, so the inputs, globals and output of the previous round
    // have to go first.
    compiler.Destroy();
    AddTrialInputs(compiler);
    for (UINT g = 0; g < montage->GetNumGlobals(); ++g)
      compiler.AddGlobal(montage->GetGlobalName(g), montage->GetGlobalFormula(g));
    compiler.AddOutput(montage->GetLabel(c), montage->GetFormula(c));
    if (!compiler.Compile()) return 0;
  }
  // Set after the trials, so a refused montage keeps the recording montage it had.
  montage->SetRecordingMontage(this);
  m_reformated.InsertAt(position, montage);
  return 1;
}

// The assertion is the one check of the index, so the caller must pass a valid one. The entry
// leaves the list before the object is deleted, so the list holds no pointer to freed memory.
int CRecordingMontage::DeleteReformatedMontageAt(int index) {
  KVT_ASSERT(index >= 0 && index < m_reformated.GetSize(), kRecMtgUnit);
  CObject* montage = m_reformated.GetAt(index);
  m_reformated.RemoveAt(index);
  delete montage;
  return 1;
}

// Matches by address. A montage that is not in this list is left alone and not deleted.
void CRecordingMontage::DeleteReformatedMontage(CReformatedMontage* montage) {
  for (INT_PTR r = 0; r < m_reformated.GetSize(); ++r) {
    if (m_reformated.GetAt(r) == montage) {
      DeleteReformatedMontageAt(static_cast<int>(r));
      return;
    }
  }
}

// ---- Channel queries --------------------------------------------------------------------------------

int CRecordingMontage::HasDepthChannel() const {
  for (UINT c = 0; c < GetNumChannels(); ++c)
    if (IsDepthChannel(c)) return 1;
  return 0;
}

// One depth electrode of the pair is enough. A name for which the physical montage returns a
// negative number, as may happen with an empty second electrode, is passed over.
int CRecordingMontage::IsDepthChannel(UINT channel) const {
  if (!m_pPhysicalMontage) return 0;
  for (LPCSTR electrode : {GetElectrodeName1(channel), GetElectrodeName2(channel)}) {
    int e = m_pPhysicalMontage->GetElectrodeNumber(electrode);
    if (e >= 0 && m_pPhysicalMontage->IsDepthElectrode(static_cast<UINT>(e))) return 1;
  }
  return 0;
}

// Counts exact matches with the first electrode; second electrodes do not enter the count.
UINT CRecordingMontage::CheckUsageElectrode(LPCSTR electrode) const {
  UINT uses = 0;
  for (UINT c = 0; c < GetNumChannels(); ++c)
    if (SameText(m_electrodes1.GetAt(c), electrode)) ++uses;
  return uses;
}

// Searches the channels of the reformatted montages, ignoring case; the labels of the recorded
// channels are not looked at.
int CRecordingMontage::IsRecChLabelFoundElseInRecMtg(LPCSTR label) const {
  if (!label) return 0;
  for (INT_PTR r = 0; r < m_reformated.GetSize(); ++r) {
    const CReformatedMontage* montage = GetReformatedMontageAt(static_cast<int>(r));
    for (UINT c = 0; c < montage->GetNumChannels(); ++c)
      if (CString(montage->GetLabel(c)).CompareNoCase(label) == 0) return 1;
  }
  return 0;
}

void CRecordingMontage::AddTrialInputs(CCReformater& compiler) const { AddTrialInputs(compiler, TrialChannel()); }

// Describes the recorded channels to the compiler as they would be after the edit: the changed
// channel is replaced in its place, or skipped when leftOut is set, and the others come from the
// lists. This allows a trial without touching the montage, so nothing has to be undone after a
// failure.
void CRecordingMontage::AddTrialInputs(CCReformater& compiler, const TrialChannel& changed) const {
  for (UINT c = 0; c < GetNumChannels(); ++c) {
    if (c != changed.channel)
      compiler.AddInput(GetElectrodeName1(c), GetElectrodeName2(c), 1, GetFrequency(c),
                        static_cast<WORD>(GetType(c)), static_cast<WORD>(GetUnit(c)));
    else if (!changed.leftOut)
      compiler.AddInput(changed.electrode1, changed.electrode2, 1, changed.frequency,
                        static_cast<WORD>(changed.type), static_cast<WORD>(changed.unit));
  }
}

// The global is compiled by itself with the inputs, so a failure is due to it and not to a
// neighbour.
bool CRecordingMontage::TrialGlobal(const TrialChannel& changed, const CReformatedMontage& montage,
                                    UINT global) const {
  CCReformater compiler;
  AddTrialInputs(compiler, changed);
  compiler.AddGlobal(montage.GetGlobalName(global), montage.GetGlobalFormula(global));
  return compiler.Compile() != 0;
}

// All globals of the montage are included because the channel's formula may use them; one failing
// global therefore makes this trial fail too.
bool CRecordingMontage::TrialOutput(const TrialChannel& changed, const CReformatedMontage& montage,
                                    UINT channel) const {
  CCReformater compiler;
  AddTrialInputs(compiler, changed);
  for (UINT g = 0; g < montage.GetNumGlobals(); ++g)
    compiler.AddGlobal(montage.GetGlobalName(g), montage.GetGlobalFormula(g));
  compiler.AddOutput(montage.GetLabel(channel), montage.GetFormula(channel));
  return compiler.Compile() != 0;
}

// Compiles the montage in one go, which answers whether it survives but not which formula fails.
// The strict edits need no more than that.
bool CRecordingMontage::TrialMontage(const TrialChannel& changed, const CReformatedMontage& montage) const {
  CCReformater compiler;
  AddTrialInputs(compiler, changed);
  for (UINT g = 0; g < montage.GetNumGlobals(); ++g)
    compiler.AddGlobal(montage.GetGlobalName(g), montage.GetGlobalFormula(g));
  for (UINT c = 0; c < montage.GetNumChannels(); ++c) compiler.AddOutput(montage.GetLabel(c), montage.GetFormula(c));
  return compiler.Compile() != 0;
}

// ---- Copy and comparison ----------------------------------------------------------------------------

int CRecordingMontage::operator==(const CRecordingMontage& other) const {
  if (m_strName != other.m_strName || m_nSamplesRecord != other.m_nSamplesRecord ||
      m_nBaseFrequency != other.m_nBaseFrequency || m_nChannels != other.m_nChannels)
    return 0;
  // The lists are measured before they are indexed, because their lengths can disagree with the
  // channel count. The loop below reads up to m_nChannels in both montages.
  for (const CRecordingMontage* m : {this, &other})
    if (m->m_electrodes1.GetSize() != m_nChannels || m->m_electrodes2.GetSize() != m_nChannels ||
        m->m_underSampling.GetSize() != m_nChannels || m->m_preprocessing.GetSize() != m_nChannels)
      return 0;
  for (UINT c = 0; c < m_nChannels; ++c)
    if (m_electrodes1.GetAt(c) != other.m_electrodes1.GetAt(c) ||
        m_electrodes2.GetAt(c) != other.m_electrodes2.GetAt(c) ||
        m_underSampling.GetAt(c) != other.m_underSampling.GetAt(c) ||
        m_preprocessing.GetAt(c) != other.m_preprocessing.GetAt(c))
      return 0;
  if (m_reformated.GetSize() != other.m_reformated.GetSize()) return 0;
  // Reformatted montages are compared by position, so the same ones in another order are unequal.
  for (INT_PTR r = 0; r < m_reformated.GetSize(); ++r)
    if (*GetReformatedMontageAt(static_cast<int>(r)) != *other.GetReformatedMontageAt(static_cast<int>(r)))
      return 0;
  return 1;
}

// Leaves out the physical montage and the reformatted montages; operator= adds the latter.
void CRecordingMontage::CopyChannels(const CRecordingMontage& other) {
  CLogicalMontage::operator=(other);
  m_nSamplesRecord = other.m_nSamplesRecord;
  m_nBaseFrequency = other.m_nBaseFrequency;
  m_electrodes1.Copy(other.m_electrodes1);
  m_electrodes2.Copy(other.m_electrodes2);
  m_underSampling.Copy(other.m_underSampling);
  m_preprocessing.Copy(other.m_preprocessing);
}

// The target keeps its own physical montage. Without the test for self-assignment, the reformatted
// montages would be deleted before they could be copied.
CRecordingMontage& CRecordingMontage::operator=(const CRecordingMontage& other) {
  if (this == &other) return *this;
  CopyChannels(other);
  DeleteAllReformated();
  // Each copy is a new object created for this montage and then filled, so the two montages share
  // no reformatted montage.
  for (UINT r = 0; r < other.GetNumReformatedMontages(); ++r)
    *CreateReformatedMontage() = *other.GetReformatedMontageAt(static_cast<int>(r));
  return *this;
}

// ---- Stored form ------------------------------------------------------------------------------------

void CRecordingMontage::Serialize(CArchive& ar) {
  // Storing and loading must keep the same order: base part, physical montage, the two sampling
  // numbers, the four lists, then the count and the reformatted montages.
  CLogicalMontage::Serialize(ar);
  if (ar.IsStoring()) {
    ar.WriteObject(m_pPhysicalMontage);
    ar << m_nSamplesRecord << m_nBaseFrequency;
    m_electrodes1.Serialize(ar);
    m_electrodes2.Serialize(ar);
    m_underSampling.Serialize(ar);
    m_preprocessing.Serialize(ar);
    ar.WriteCount(static_cast<DWORD_PTR>(m_reformated.GetSize()));
    for (INT_PTR r = 0; r < m_reformated.GetSize(); ++r) ar.WriteObject(m_reformated.GetAt(r));
    return;
  }
  // Read alone, this montage names its physical montage as a new object that takes it into its list; the
  // reference lives to the end of the read so that a failure further on frees that owner again.
  COwnerReference owner(ar, this, RUNTIME_CLASS(CPhysicalMontage));
  m_pPhysicalMontage = static_cast<CPhysicalMontage*>(owner.Get());
  ar >> m_nSamplesRecord >> m_nBaseFrequency;
  m_electrodes1.Serialize(ar);
  m_electrodes2.Serialize(ar);
  m_underSampling.Serialize(ar);
  m_preprocessing.Serialize(ar);
  COwnedListGuard guard(ar);
  // Montages held before the read are freed here, so loading into a used object replaces them and
  // does not add to them.
  DeleteAllReformated();
  DWORD_PTR count = ar.ReadCount();
  for (DWORD_PTR r = 0; r < count; ++r) {
    bool borrowed = false;
    CObject* montage = ReadOwnedObject(ar, RUNTIME_CLASS(CReformatedMontage), m_reformated, borrowed);
    // A montage in this list that names another owner (a sibling, say) would keep pointing there.
    if (montage && !borrowed && static_cast<CReformatedMontage*>(montage)->GetRecordingMontage() != this)
      AfxThrowArchiveException(CArchiveException::badIndex);
  }
}

// Tells whether the lists here and in the base class all have as many entries as m_nChannels.
// Loading reads the lists separately from that count, so they can disagree afterwards, and the
// methods that index by channel depend on equal lengths.
int CRecordingMontage::HasWholeChannelLists() const {
  const INT_PTR n = m_nChannels;
  return CLogicalMontage::HasWholeChannelLists() && m_electrodes1.GetSize() == n && m_electrodes2.GetSize() == n &&
                 m_underSampling.GetSize() == n && m_preprocessing.GetSize() == n
             ? 1
             : 0;
}
