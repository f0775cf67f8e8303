/*
 * Keeps a protocol's steps as two parallel arrays, frequencies and durations, and applies each
 * edit to both at the same index, so that one index names one step. The step methods check their
 * arguments by assertion and then pass them on to the arrays. Serialize stores and loads the name
 * and the two arrays in one fixed order; on loading it compares the arrays with each other and
 * with the frequency range before it accepts them. A protocol list is stored through the same
 * Serialize, by way of the element function at the end.
 */
#include "workbench/recording/stimuliprotocol.h"

#include "bedrock/assertion.h"
#include "platform/base/exceptions.h"

IMPLEMENT_SERIAL(CStimuliProtocol, CObject, 1)

namespace {

// The protocol is the photic generator's data; its reports carry the generator's unit.
constexpr const char* kStimProtocolUnit = "Stimgen";

bool IsFrequency(float frequency) { return CStimuliProtocol::IsStepFrequency(frequency); }

}  // namespace

CStimuliProtocol::CStimuliProtocol(const char* name) : m_strName(name) {}

CStimuliProtocol::CStimuliProtocol(const CStimuliProtocol& other) : CObject() { *this = other; }

CStimuliProtocol& CStimuliProtocol::operator=(const CStimuliProtocol& other) {
  if (this == &other) return *this;
  m_strName = other.m_strName;
  m_frequencies = other.m_frequencies;
  m_durations.Copy(other.m_durations);
  return *this;
}

int CStimuliProtocol::operator==(const CStimuliProtocol& other) const {
  // The step counts are compared first, so that the loop's index is valid in both protocols.
  // Frequencies then have to be exactly equal, without a tolerance.
  if (m_strName != other.m_strName || GetNumSteps() != other.GetNumSteps()) return 0;
  for (unsigned int s = 0; s < GetNumSteps(); ++s) {
    if (GetStepFrequency(s) != other.GetStepFrequency(s) || GetStepDuration(s) != other.GetStepDuration(s))
      return 0;
  }
  return 1;
}

float CStimuliProtocol::GetStepFrequency(unsigned int index) const {
  KVT_ASSERT(index < GetNumSteps(), kStimProtocolUnit);
  return m_frequencies.GetAt(static_cast<int>(index));
}

unsigned int CStimuliProtocol::GetStepDuration(unsigned int index) const {
  KVT_ASSERT(index < GetNumSteps(), kStimProtocolUnit);
  return m_durations.GetAt(static_cast<INT_PTR>(index));
}

void CStimuliProtocol::AddStep(float frequency, unsigned int duration) {
  KVT_ASSERT(IsFrequency(frequency), kStimProtocolUnit);
  m_frequencies.Add(frequency);
  m_durations.Add(static_cast<WORD>(duration));
}

void CStimuliProtocol::InsertStepAt(unsigned int index, float frequency, unsigned int duration) {
  KVT_ASSERT(index <= GetNumSteps(), kStimProtocolUnit);
  KVT_ASSERT(IsFrequency(frequency), kStimProtocolUnit);
  m_frequencies.InsertAt(static_cast<int>(index), frequency);
  m_durations.InsertAt(static_cast<INT_PTR>(index), static_cast<WORD>(duration));
}

void CStimuliProtocol::ReplaceStepAt(unsigned int index, float frequency, unsigned int duration) {
  KVT_ASSERT(index < GetNumSteps(), kStimProtocolUnit);
  KVT_ASSERT(IsFrequency(frequency), kStimProtocolUnit);
  m_frequencies.SetAt(static_cast<int>(index), frequency);
  m_durations.SetAt(static_cast<INT_PTR>(index), static_cast<WORD>(duration));
}

void CStimuliProtocol::RemoveStepAt(unsigned int index) {
  KVT_ASSERT(index < GetNumSteps(), kStimProtocolUnit);
  m_frequencies.RemoveAt(static_cast<int>(index));
  m_durations.RemoveAt(static_cast<INT_PTR>(index));
}

void CStimuliProtocol::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << kSchema;
    ar << m_strName;
    m_frequencies.Serialize(ar);
    m_durations.Serialize(ar);
    return;
  }
  WORD schema = 0;
  ar >> schema;
  // Checked before the name is read, because a later schema may lay out differently what follows.
  if (schema > kSchema) AfxThrowArchiveException(CArchiveException::badSchema);
  ar >> m_strName;
  try {
    m_frequencies.Serialize(ar);
    m_durations.Serialize(ar);
  } catch (CException*) {
    // Whatever was read of the steps goes, so that both arrays still hold one entry per step.
    m_frequencies.RemoveAll();
    m_durations.RemoveAll();
    // The same exception goes on to the caller, which thus sees the original cause.
    throw;
  }
  // One entry per step, each a frequency the lamp can flash at, as the steps' editing allows.
  bool fit = m_frequencies.GetSize() == m_durations.GetSize();
  // With 3 frequencies and 2 durations fit is already false and the loop does not run; otherwise
  // it stops at the first frequency out of range.
  for (INT_PTR s = 0; fit && s < m_frequencies.GetSize(); ++s) fit = IsFrequency(m_frequencies[s]);
  if (!fit) {
    m_frequencies.RemoveAll();
    m_durations.RemoveAll();
    AfxThrowArchiveException(CArchiveException::genericException);
  }
}

template <>
void SerializeElements<CStimuliProtocol>(CArchive& ar, CStimuliProtocol* elements, DWORD_PTR count) {
  // Each element must go through its own Serialize: the general template handles elements as raw
  // bytes, which would store the string's and arrays' pointers instead of their contents.
  for (DWORD_PTR i = 0; i < count; ++i) elements[i].Serialize(ar);
}
