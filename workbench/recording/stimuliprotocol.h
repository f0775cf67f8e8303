// CStimuliProtocol: a photic stimulation protocol, a named sequence of steps, each a flash frequency and a
// duration. A recording template carries a list of them, the protocol dialogs edit them and the photic
// generator plays a copy of one.
//
// Frequencies are in Hz, 0 to 63.5 (0: the stimulator stays dark for the step); durations are whole seconds
// kept in 16 bits, so a larger value keeps only its low 16 bits (70000 is kept as 4464). Both arrays always
// hold one entry per step.
//
// Stored form (object stream, class schema 1): WORD schema 1, the name text, the frequencies as a CFloatArray
// (WORD count, then 32-bit floats), the durations as a CWordArray (the archive's count form, then WORDs).
// Reading a schema above 1 raises the archive's bad-schema cause (7) with the protocol left partly read. A
// stream whose two counts differ is refused with the generic cause (1) and leaves the protocol without steps;
// a protocol of more than 65,535 steps cannot be stored (the generic cause, before any step is written).
//
// A list of protocols (CStimuliProtocolArray) is stored as the archive's count and then each protocol's own
// form, one after the other (no class tags).
//
// Failed preconditions (an index outside the steps, a frequency outside 0 to 63.5) are reported under the
// generator's unit "Stimgen" and the call goes on; where going on reaches outside the arrays, the arrays
// raise CInvalidArgException. A protocol is a plain value and takes no lock.
#pragma once

#include "commons/numarray.h"
#include "platform/base/coll_ob.h"
#include "platform/base/cstring.h"
#include "platform/base/object.h"

class CStimuliProtocol : public CObject {
  DECLARE_SERIAL(CStimuliProtocol)
 public:
  static constexpr WORD kSchema = 1;
  static constexpr float kMaxFrequency = 63.5f;
  // Whether the lamp can flash at the frequency (0 to kMaxFrequency Hz), as a step must; false for NaN.
  static bool IsStepFrequency(double frequency) { return frequency >= 0.0 && frequency <= kMaxFrequency; }

  CStimuliProtocol() = default;
  explicit CStimuliProtocol(const char* name);
  CStimuliProtocol(const CStimuliProtocol& other);
  ~CStimuliProtocol() override = default;

  // Copies the name and both arrays entry by entry; assignment to itself does nothing.
  CStimuliProtocol& operator=(const CStimuliProtocol& other);
  // Same name (exactly) and the same steps.
  int operator==(const CStimuliProtocol& other) const;
  int operator!=(const CStimuliProtocol& other) const { return !(*this == other); }

  const char* GetProtocolName() const { return m_strName; }
  unsigned int GetNumSteps() const { return static_cast<unsigned int>(m_frequencies.GetSize()); }
  float GetStepFrequency(unsigned int index) const;
  unsigned int GetStepDuration(unsigned int index) const;

  void AddStep(float frequency, unsigned int duration);
  // index equal to the number of steps appends (into an empty protocol too).
  void InsertStepAt(unsigned int index, float frequency, unsigned int duration);
  void ReplaceStepAt(unsigned int index, float frequency, unsigned int duration);
  void RemoveStepAt(unsigned int index);

  void Serialize(CArchive& ar) override;

 private:
  CString m_strName;
  CFloatArray m_frequencies;  // Hz per step
  CWordArray m_durations;     // seconds per step
};

// The list of protocols a recording template holds.
typedef CArray<CStimuliProtocol, CStimuliProtocol&> CStimuliProtocolArray;

// The list's stored form calls each protocol's Serialize in order.
template <>
void SerializeElements<CStimuliProtocol>(CArchive& ar, CStimuliProtocol* elements, DWORD_PTR count);
