// CRecordingMontage: the channels as a recording stores them. Channel i is electrode 1 minus electrode 2 of
// the physical montage, sampled at its own frequency, which divides the base frequency; a channel at the
// base frequency has "samples per record" samples in one record. The montage owns the reformatted montages
// computed from its channels.
//
// Labels are "%-.8s-%-.8s" of the two electrodes (electrode 1 alone when electrode 2 is empty), formatted
// into one buffer per thread that the next label request of any recording montage overwrites. The formula
// of a channel is its electrode 1: formulas name recorded channels that way.
//
// Edits that could break a formula are tested first by a trial compilation (AddTrialInputs): every channel
// becomes an input named by its electrode 1, referenced to its electrode 2, with 1 sample per record.
//
// Stored form: the logical-montage part, then the physical montage as an object reference (a back-reference
// when written inside it), WORD samples per record, WORD base frequency, the electrode 1 and electrode 2
// names, the under-sampling methods (WORDs) and the preprocessing texts (each a count and the items), then
// the reformatted montages (count, then each as an object). No schema word of its own. Written alone, the
// montage brings its physical montage as a new object whose list names this montage by a back-reference;
// read back, that physical montage owns the montage (delete it to free both). A reformatted montage of the
// list must name this montage as its owner, and a physical montage read for this one must take it into its
// list; otherwise the read fails with the bad-index cause (ownedobject.h).
//
// Failed preconditions are reported under the unit "mtgs"; an index outside an indexed list then raises
// CInvalidArgException. Refusals return 0 and change nothing.
#pragma once

#include "wavestore/model/logmtg.h"

class CCReformater;
class CPhysicalMontage;
class CReformatedMontage;

class CRecordingMontage : public CLogicalMontage {
  DECLARE_SERIAL(CRecordingMontage)
 public:
  // Positions from this on are refused by InsertChannel.
  static constexpr UINT kMaxChannels = 128;

  CRecordingMontage() = default;
  explicit CRecordingMontage(CPhysicalMontage* physicalMontage);
  ~CRecordingMontage() override;

  // Forgets the physical montage, deletes the reformatted montages, clears the name and every channel.
  void Empty() override;
  UINT GetSamplesChannel(UINT channel) const override;
  CRecordingMontage* GetRecordingMontage() override { return this; }
  const CRecordingMontage* GetRecordingMontage() const override { return this; }
  LPCSTR GetLabel(UINT channel) const override;
  LPCSTR GetFormula(UINT channel) const override;
  // 0 without a physical montage, or when another recording montage of it has the name (ignoring case).
  int SetMontageName(LPCSTR name) override;

  virtual int AddChannel(LPCSTR electrode1, LPCSTR electrode2, UINT type, UINT unit, UINT frequency,
                         DWORD colour, UINT underSampling, LPCSTR preprocessing);
  // 0 without a physical montage, at position 128 or more, for an electrode not in the physical montage, a
  // pair that exists (ignoring case), or a frequency that does not divide the base frequency into at most
  // samples-per-record parts.
  virtual int InsertChannel(UINT position, LPCSTR electrode1, LPCSTR electrode2, UINT type, UINT unit,
                            UINT frequency, DWORD colour, UINT underSampling, LPCSTR preprocessing);
  // Stores without a check; electrode 1 only when the new one is not empty; the option words stay.
  virtual int ReplaceChannelConfirmed(UINT channel, LPCSTR electrode1, LPCSTR electrode2, UINT type, UINT unit,
                                      UINT frequency, DWORD colour, UINT underSampling, LPCSTR preprocessing);
  // Removes the channel without looking at the reformatted montages.
  virtual int DeleteChannelConfirmed(UINT channel);
  virtual int SwapChannel(UINT a, UINT b);

  LPCSTR GetElectrodeName1(UINT channel) const;
  LPCSTR GetElectrodeName2(UINT channel) const;
  UINT GetUnderSamplingMethod(UINT channel) const;
  LPCSTR GetPreprocessing(UINT channel) const;
  UINT GetBaseFrequency() const { return m_nBaseFrequency; }
  UINT GetSamplesRecord() const { return m_nSamplesRecord; }
  const CPhysicalMontage* GetPhysicalMontage() const { return m_pPhysicalMontage; }
  CPhysicalMontage* GetPhysicalMontage() { return m_pPhysicalMontage; }
  void SetPhysicalMontage(CPhysicalMontage* physicalMontage) { m_pPhysicalMontage = physicalMontage; }
  // 0 unless every channel frequency divides the frequency into at most samples-per-record parts.
  int SetBaseFrequency(UINT frequency);

  // ---- Reformatted montages ----
  UINT GetNumReformatedMontages() const { return static_cast<UINT>(m_reformated.GetSize()); }
  CReformatedMontage* CreateReformatedMontage();
  const CReformatedMontage* GetReformatedMontageAt(int index) const;
  CReformatedMontage* GetReformatedMontageAt(int index);
  // Exact comparison of the names.
  const CReformatedMontage* GetReformatedMontage(LPCSTR name) const { return FindReformated(name); }
  CReformatedMontage* GetReformatedMontage(LPCSTR name) { return FindReformated(name); }
  int HasReformatedMontage(const CReformatedMontage* montage) const;
  // Copies a reformatted montage of another recording montage under the name (null: the source's); each
  // global and channel is compiled against this montage, so channels take the properties found here.
  int ImportReformatedMontage(const CReformatedMontage* src, LPCSTR name);
  int AddReformatedMontage(CReformatedMontage* montage);
  // Takes the montage (1) when its name is new (exactly) and every channel compiles here; else 0, and the
  // montage is neither changed nor taken.
  int InsertReformatedMontageAt(int position, CReformatedMontage* montage);
  int DeleteReformatedMontageAt(int index);
  void DeleteReformatedMontage(CReformatedMontage* montage);

  // ---- Channel queries ----
  int HasDepthChannel() const;
  // 0 without a physical montage.
  int IsDepthChannel(UINT channel) const;
  // Channels whose electrode 1 is the name, exactly.
  UINT CheckUsageElectrode(LPCSTR electrode) const;
  // 1 when a channel of one of the reformatted montages has the label, ignoring case.
  int IsRecChLabelFoundElseInRecMtg(LPCSTR label) const;

  // Declares every channel as an input of a trial compilation (electrode 1, electrode 2, 1 sample per
  // record, frequency, type, unit).
  void AddTrialInputs(CCReformater& compiler) const;

  // Compares name, samples per record, base frequency and, per channel, the electrodes, the under-sampling
  // method and the preprocessing, then the reformatted montages; not the colours, frequencies, types, units.
  int operator==(const CRecordingMontage& other) const;
  // The logical montage's lists and the electrode names, under-sampling methods and preprocessing texts.
  int HasWholeChannelLists() const override;
  int operator!=(const CRecordingMontage& other) const { return !(*this == other); }
  // Copies everything but the physical montage, which stays this montage's own.
  CRecordingMontage& operator=(const CRecordingMontage& other);

  void Serialize(CArchive& ar) override;

 private:
  CReformatedMontage* FindReformated(LPCSTR name) const;
  void DeleteAllReformated();
  // Whether the name is an electrode of the physical montage (ignoring case), a group entry standing for
  // its group's electrodes.
  bool IsMontageElectrode(LPCSTR name) const;

  CPhysicalMontage* m_pPhysicalMontage = nullptr;
  WORD m_nSamplesRecord = 64;
  WORD m_nBaseFrequency = 0;
  CStringArray m_electrodes1;
  CStringArray m_electrodes2;
  CWordArray m_underSampling;
  CStringArray m_preprocessing;
  CObArray m_reformated;  // of CReformatedMontage, owned
};
