/*
 * Keeps the channel cross-walk of a reformatted montage in step with its channels. Each edit first
 * checks that the cross-walk has one entry per channel, then runs the base edit, and adjusts the
 * cross-walk only once the base has succeeded, so that the two do not drift apart. Assigning a
 * recording montage rebuilds its reformatted montages one by one, and each copy either starts a
 * fresh cross-walk or takes over that of its source.
 */
#include "wavestore/model/tsmtg.h"

#include "bedrock/assertion.h"

namespace {

const char kTsMtgUnit[] = "mtgs";

}  // namespace

IMPLEMENT_SERIAL(CTraceScopeRecMtg, CRecordingMontage, 1)
IMPLEMENT_SERIAL(CTraceScopeRefMtg, CReformatedMontage, 1)

// ---- CTraceScopeRecMtg ------------------------------------------------------------------------------

CTraceScopeRecMtg& CTraceScopeRecMtg::operator=(const CRecordingMontage& other) {
  Assign(other, false);
  return *this;
}

CTraceScopeRecMtg& CTraceScopeRecMtg::operator=(const CTraceScopeRecMtg& other) {
  Assign(other, true);
  return *this;
}

void CTraceScopeRecMtg::Assign(const CRecordingMontage& other, bool withCrossWalks) {
  // Self-assignment must stop here: the next steps delete the reformatted montages that the loop
  // would then copy from.
  if (this == &other) return;
  CopyChannels(other);
  DeleteAllReformated();
  for (UINT r = 0; r < other.GetNumReformatedMontages(); ++r) {
    const CReformatedMontage* source = other.GetReformatedMontageAt(static_cast<int>(r));
    CTraceScopeRefMtg* copy = CreateReformatedMontage();
    // A montage read from a stream may hold plain reformatted montages: those have no cross-walk to copy.
    if (withCrossWalks && source->IsKindOf(RUNTIME_CLASS(CTraceScopeRefMtg)))
      *copy = *static_cast<const CTraceScopeRefMtg*>(source);
    else
      *copy = *source;
  }
}

CTraceScopeRefMtg* CTraceScopeRecMtg::CreateReformatedMontage() {
  CTraceScopeRefMtg* montage = new CTraceScopeRefMtg(this);
  AppendReformated(montage);
  return montage;
}

// ---- CTraceScopeRefMtg ------------------------------------------------------------------------------

CTraceScopeRefMtg& CTraceScopeRefMtg::operator=(const CReformatedMontage& other) {
  CReformatedMontage::operator=(other);
  // The size is set first because ResetChanCrsWlk refuses a cross-walk whose size differs from the
  // channel count. This is also how a montage read from a stream gets a usable cross-walk.
  m_crossWalk.SetSize(GetNumChannels());
  ResetChanCrsWlk();
  return *this;
}

CTraceScopeRefMtg& CTraceScopeRefMtg::operator=(const CTraceScopeRefMtg& other) {
  if (this == &other) return *this;
  CReformatedMontage::operator=(other);
  m_crossWalk.SetSize(GetNumChannels());
  // A source whose cross-walk is not whole answers 0xFFFF for each channel, so the copy then
  // treats them all as inserted.
  for (UINT i = 0; i < GetNumChannels(); ++i) m_crossWalk.SetAt(i, other.GetChanCrsWlkNewToOrg(static_cast<WORD>(i)));
  return *this;
}

bool CTraceScopeRefMtg::IsCrossWalkWhole() const {
  const bool whole = static_cast<UINT>(m_crossWalk.GetSize()) == GetNumChannels();
  KVT_ASSERT(whole, kTsMtgUnit);
  return whole;
}

void CTraceScopeRefMtg::Empty() {
  CReformatedMontage::Empty();
  m_crossWalk.RemoveAll();
}

int CTraceScopeRefMtg::InsertChannel(UINT position, LPCSTR label, LPCSTR formula, DWORD colour) {
  if (!IsCrossWalkWhole() || !CReformatedMontage::InsertChannel(position, label, formula, colour)) return 0;
  // Later entries shift along with their channels: inserting at 1 turns {0, 1, 2} into {0, 0xFFFF,
  // 1, 2}.
  m_crossWalk.InsertAt(position, kInserted);
  return 1;
}

int CTraceScopeRefMtg::ReplaceChannel(UINT channel, LPCSTR label, LPCSTR formula, DWORD colour) {
  if (!IsCrossWalkWhole()) return 0;
  // The base replacement inserts the new channel and deletes the old one through the overrides, which
  // leave 0xFFFF in its place: the starting position is put back afterwards.
  const WORD start = channel < GetNumChannels() ? m_crossWalk.GetAt(channel) : kInserted;
  if (!CReformatedMontage::ReplaceChannel(channel, label, formula, colour)) return 0;
  m_crossWalk.SetAt(channel, start);
  return 1;
}

int CTraceScopeRefMtg::DeleteChannel(UINT channel) {
  if (!IsCrossWalkWhole() || !CReformatedMontage::DeleteChannel(channel)) return 0;
  // Entries behind the deleted one move down but keep their values: deleting 1 from {0, 1, 2}
  // leaves {0, 2}, so starting position 2 is now found at 1.
  m_crossWalk.RemoveAt(channel);
  return 1;
}

int CTraceScopeRefMtg::SwapChannel(UINT a, UINT b) {
  if (!IsCrossWalkWhole() || !CReformatedMontage::SwapChannel(a, b)) return 0;
  SwapEntries(m_crossWalk, a, b);
  return 1;
}

int CTraceScopeRefMtg::MoveChannel(const CWordArray& order) {
  if (!IsCrossWalkWhole() || !CReformatedMontage::MoveChannel(order)) return 0;
  // The base move accepted the order: it names every channel once.
  CWordArray moved;
  moved.SetSize(GetNumChannels());
  // Entry p of the order names the old position of the channel that moves to p. With cross-walk
  // {0, 0xFFFF, 1} and order {2, 0, 1} the result is {1, 0, 0xFFFF}. A second array is needed
  // because writing in place would overwrite entries still to be read.
  for (UINT p = 0; p < GetNumChannels(); ++p) moved.SetAt(p, m_crossWalk.GetAt(order.GetAt(p)));
  m_crossWalk.Copy(moved);
  return 1;
}

void CTraceScopeRefMtg::ResetChanCrsWlk() {
  if (!IsCrossWalkWhole()) return;
  for (UINT p = 0; p < GetNumChannels(); ++p) m_crossWalk.SetAt(p, static_cast<WORD>(p));
}

WORD CTraceScopeRefMtg::GetChanCrsWlkNewToOrg(WORD i) const {
  KVT_ASSERT(i < GetNumChannels(), kTsMtgUnit);
  if (i >= GetNumChannels() || !IsCrossWalkWhole()) return kInserted;
  return m_crossWalk.GetAt(i);
}

WORD CTraceScopeRefMtg::GetChanCrsWlkOrgToNew(WORD k) const {
  if (!IsCrossWalkWhole()) return kInserted;
  for (UINT p = 0; p < GetNumChannels(); ++p)
    if (m_crossWalk.GetAt(p) == k) return static_cast<WORD>(p);
  return kInserted;
}
