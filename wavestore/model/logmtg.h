// CLogicalMontage: the abstract base of every list of channels that a recording stores or a review shows.
//
// It holds the montage name and, per channel, the frequency (Hz), the trace type and unit codes (those of
// Commons' name tables), two option words carried for the spike and seizure detections, and the colour
// (red in the low byte). What a channel is comes from the derived classes: a difference of two electrodes
// (CRecordingMontage) or a label and a formula (CReformatedMontage).
//
// Stored form (written first by the derived classes, which append their own fields): WORD data schema 7,
// name, WORD channel count, then the lists of frequencies, types, units, spike options and seizure options
// (each a count and 16-bit words) and the colours (a count and 32-bit words). Schemas 0 to 7 read alike;
// each list takes the size stored with it. A newer schema fails with the archive's bad-schema cause: its
// remaining bytes are unknown, so the rest of the stream could not be read correctly.
//
// Failed preconditions are reported under the unit "mtgs"; a getter then raises CInvalidArgException when
// the index lies outside the list as well.
#pragma once

#include "platform/base/archive.h"
#include "platform/base/coll_ob.h"
#include "platform/base/cstring.h"
#include "platform/base/object.h"

class CRecordingMontage;

class CLogicalMontage : public CObject {
  DECLARE_DYNAMIC(CLogicalMontage)
 public:
  static constexpr WORD kSchema = 7;

  CLogicalMontage() = default;
  CLogicalMontage(const CLogicalMontage&) = delete;
  ~CLogicalMontage() override = default;

  // Clears the name and every channel.
  virtual void Empty();
  virtual LPCSTR GetMontageName() const { return m_strName; }
  virtual UINT GetNumChannels() const { return m_nChannels; }
  virtual UINT GetFrequency(UINT channel) const;
  virtual UINT GetType(UINT channel) const;
  virtual UINT GetUnit(UINT channel) const;
  virtual UINT GetSpikeOptions(UINT channel) const;
  virtual UINT GetSeizureOptions(UINT channel) const;
  virtual DWORD GetColor(UINT channel) const;
  virtual UINT GetSamplesChannel(UINT channel) const = 0;
  virtual CRecordingMontage* GetRecordingMontage() = 0;
  virtual const CRecordingMontage* GetRecordingMontage() const = 0;
  virtual LPCSTR GetLabel(UINT channel) const = 0;
  virtual LPCSTR GetFormula(UINT channel) const = 0;
  virtual UINT GetNumGlobals() const { return 0; }
  // Only reformatted montages have globals: the base reports the request and gives null.
  virtual LPCSTR GetGlobalName(UINT global) const;
  virtual LPCSTR GetGlobalFormula(LPCSTR name) const;
  virtual LPCSTR GetGlobalFormula(UINT global) const;
  virtual int SetMontageName(LPCSTR name);
  // 0 without change when the channel lies outside the list; the values are cut to 16 bits.
  virtual int SetFrequency(UINT channel, UINT frequency);
  virtual int SetType(UINT channel, UINT type);
  virtual int SetUnit(UINT channel, UINT unit);
  virtual int SetColor(UINT channel, DWORD colour);
  // Exact comparison with every channel's label; a null label is reported and gives 0.
  virtual int IsLabelUsed(LPCSTR label) const;
  // 1 when every per-channel list holds exactly one entry per channel; a stream read from outside may
  // store lists of other lengths, whose getters then raise for a valid channel.
  virtual int HasWholeChannelLists() const;

  void Serialize(CArchive& ar) override;

  // Name, count and every per-channel value, read through the other montage's accessors.
  CLogicalMontage& operator=(const CLogicalMontage& other);

 protected:
  // Inserts one channel's base values at the position (count plus one); options start at 0.
  void InsertBaseChannel(UINT position, UINT frequency, UINT type, UINT unit, DWORD colour);
  // Removes one channel's base values (count minus one).
  void RemoveBaseChannel(UINT channel);
  // Exchanges every base value of two channels.
  void SwapBaseChannel(UINT a, UINT b);
  // Exchanges two entries of a per-channel list.
  template <class ARRAY>
  static void SwapEntries(ARRAY& list, UINT a, UINT b) {
    auto value = list.GetAt(a);
    list.SetAt(a, list.GetAt(b));
    list.SetAt(b, value);
  }
  // Reports a channel at or above the count and gives it back: the caller goes on with it, and the list
  // access raises CInvalidArgException when it lies outside the list too.
  UINT ChannelIndex(UINT channel) const;

  CString m_strName;
  WORD m_nChannels = 0;
  CWordArray m_frequencies;
  CWordArray m_types;
  CWordArray m_units;
  CWordArray m_spikeOptions;
  CWordArray m_seizureOptions;
  CDWordArray m_colours;
};
