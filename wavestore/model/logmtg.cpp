/*
 * Keeps the values of each channel in six parallel lists, with a separate 16-bit count beside
 * them, so that one index names one channel in every list. The insert, remove and swap helpers
 * therefore work on all six lists at once; a derived class with channel lists of its own has to
 * change those in the same step. Getters report an index that is out of range, while setters
 * refuse it quietly with 0. After a read the count and the list lengths come from separate parts
 * of the stream, and HasWholeChannelLists tells whether they agree.
 */
#include "wavestore/model/logmtg.h"

#include "bedrock/assertion.h"

namespace {

const char kLogMtgUnit[] = "mtgs";

}  // namespace

IMPLEMENT_DYNAMIC(CLogicalMontage, CObject)

void CLogicalMontage::Empty() {
  m_strName.Empty();
  m_nChannels = 0;
  m_frequencies.RemoveAll();
  m_types.RemoveAll();
  m_units.RemoveAll();
  m_spikeOptions.RemoveAll();
  m_seizureOptions.RemoveAll();
  m_colours.RemoveAll();
}

UINT CLogicalMontage::ChannelIndex(UINT channel) const {
  KVT_ASSERT(channel < m_nChannels, kLogMtgUnit);
  return channel;
}

UINT CLogicalMontage::GetFrequency(UINT channel) const {
  return m_frequencies.GetAt(ChannelIndex(channel));
}

UINT CLogicalMontage::GetType(UINT channel) const {
  return m_types.GetAt(ChannelIndex(channel));
}

UINT CLogicalMontage::GetUnit(UINT channel) const {
  return m_units.GetAt(ChannelIndex(channel));
}

UINT CLogicalMontage::GetSpikeOptions(UINT channel) const {
  // The two option lists are tested against their own length, not the channel count, so a list
  // that was stored too short is reported here before GetAt is reached.
  KVT_ASSERT(channel < static_cast<UINT>(m_spikeOptions.GetSize()), kLogMtgUnit);
  return m_spikeOptions.GetAt(channel);
}

UINT CLogicalMontage::GetSeizureOptions(UINT channel) const {
  KVT_ASSERT(channel < static_cast<UINT>(m_seizureOptions.GetSize()), kLogMtgUnit);
  return m_seizureOptions.GetAt(channel);
}

DWORD CLogicalMontage::GetColor(UINT channel) const {
  return m_colours.GetAt(ChannelIndex(channel));
}

LPCSTR CLogicalMontage::GetGlobalName(UINT) const {
  KVT_ASSERT(false, kLogMtgUnit);
  return nullptr;
}

LPCSTR CLogicalMontage::GetGlobalFormula(LPCSTR) const {
  KVT_ASSERT(false, kLogMtgUnit);
  return nullptr;
}

LPCSTR CLogicalMontage::GetGlobalFormula(UINT) const {
  KVT_ASSERT(false, kLogMtgUnit);
  return nullptr;
}

int CLogicalMontage::SetMontageName(LPCSTR name) {
  m_strName = name;
  return 1;
}

int CLogicalMontage::SetFrequency(UINT channel, UINT frequency) {
  // The test uses the list, since SetAt needs an entry that exists. The cut to 16 bits drops the
  // upper half: 65537 would be stored as 1.
  if (channel >= static_cast<UINT>(m_frequencies.GetSize())) return 0;
  m_frequencies.SetAt(channel, static_cast<WORD>(frequency));
  return 1;
}

int CLogicalMontage::SetType(UINT channel, UINT type) {
  if (channel >= static_cast<UINT>(m_types.GetSize())) return 0;
  m_types.SetAt(channel, static_cast<WORD>(type));
  return 1;
}

int CLogicalMontage::SetUnit(UINT channel, UINT unit) {
  if (channel >= static_cast<UINT>(m_units.GetSize())) return 0;
  m_units.SetAt(channel, static_cast<WORD>(unit));
  return 1;
}

int CLogicalMontage::SetColor(UINT channel, DWORD colour) {
  if (channel >= static_cast<UINT>(m_colours.GetSize())) return 0;
  m_colours.SetAt(channel, colour);
  return 1;
}

int CLogicalMontage::IsLabelUsed(LPCSTR label) const {
  KVT_ASSERT(label != nullptr, kLogMtgUnit);
  if (!label) return 0;
  // The CString around the label makes == compare the characters; two plain pointers would be
  // compared by address.
  for (UINT i = 0; i < GetNumChannels(); ++i)
    if (CString(GetLabel(i)) == label) return 1;
  return 0;
}

CLogicalMontage& CLogicalMontage::operator=(const CLogicalMontage& other) {
  if (this == &other) return *this;
  UINT count = other.GetNumChannels();
  m_nChannels = static_cast<WORD>(count);
  m_strName = other.GetMontageName();
  // SetAt writes only to entries that exist, so all lists get their size first. The size is the
  // other montage's count and not its list lengths, so surplus entries in its lists are not
  // copied.
  m_frequencies.SetSize(count);
  m_types.SetSize(count);
  m_units.SetSize(count);
  m_spikeOptions.SetSize(count);
  m_seizureOptions.SetSize(count);
  m_colours.SetSize(count);
  for (UINT i = 0; i < count; ++i) {
    m_frequencies.SetAt(i, static_cast<WORD>(other.GetFrequency(i)));
    m_types.SetAt(i, static_cast<WORD>(other.GetType(i)));
    m_units.SetAt(i, static_cast<WORD>(other.GetUnit(i)));
    m_spikeOptions.SetAt(i, static_cast<WORD>(other.GetSpikeOptions(i)));
    m_seizureOptions.SetAt(i, static_cast<WORD>(other.GetSeizureOptions(i)));
    m_colours.SetAt(i, other.GetColor(i));
  }
  return *this;
}

// A position equal to the count appends the channel. The count follows the lists, so a derived
// class must not raise it again.
void CLogicalMontage::InsertBaseChannel(UINT position, UINT frequency, UINT type, UINT unit, DWORD colour) {
  m_frequencies.InsertAt(position, static_cast<WORD>(frequency));
  m_types.InsertAt(position, static_cast<WORD>(type));
  m_units.InsertAt(position, static_cast<WORD>(unit));
  m_spikeOptions.InsertAt(position, static_cast<WORD>(0));
  m_seizureOptions.InsertAt(position, static_cast<WORD>(0));
  m_colours.InsertAt(position, colour);
  ++m_nChannels;
}

// The channel must exist: nothing is tested here before the six removals.
void CLogicalMontage::RemoveBaseChannel(UINT channel) {
  m_frequencies.RemoveAt(channel);
  m_types.RemoveAt(channel);
  m_units.RemoveAt(channel);
  m_spikeOptions.RemoveAt(channel);
  m_seizureOptions.RemoveAt(channel);
  m_colours.RemoveAt(channel);
  --m_nChannels;
}

void CLogicalMontage::SwapBaseChannel(UINT a, UINT b) {
  SwapEntries(m_frequencies, a, b);
  SwapEntries(m_types, a, b);
  SwapEntries(m_units, a, b);
  SwapEntries(m_spikeOptions, a, b);
  SwapEntries(m_seizureOptions, a, b);
  SwapEntries(m_colours, a, b);
}

void CLogicalMontage::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << kSchema << m_strName << m_nChannels;
  } else {
    // The schema is tested before any member is read, so a refused stream leaves name, count and
    // lists as they were.
    WORD schema;
    ar >> schema;
    if (schema > kSchema) AfxThrowArchiveException(CArchiveException::badSchema);
    ar >> m_strName >> m_nChannels;
  }
  // These calls serve both directions, as each list follows the direction of the archive. Their
  // order is the stored order and must stay as it is.
  m_frequencies.Serialize(ar);
  m_types.Serialize(ar);
  m_units.Serialize(ar);
  m_spikeOptions.Serialize(ar);
  m_seizureOptions.Serialize(ar);
  m_colours.Serialize(ar);
}

// With 3 channels and only 2 stored units the answer is 0; an emptied montage gives 1, as the
// count and all lengths are 0.
int CLogicalMontage::HasWholeChannelLists() const {
  const INT_PTR n = m_nChannels;
  return m_frequencies.GetSize() == n && m_types.GetSize() == n && m_units.GetSize() == n &&
                 m_spikeOptions.GetSize() == n && m_seizureOptions.GetSize() == n && m_colours.GetSize() == n
             ? 1
             : 0;
}
