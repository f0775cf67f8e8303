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

  // ---- Checked and carried channel edits ----
  // An empty new electrode 1 means that electrode 1 stays. A new pair that another channel has (ignoring
  // case) is refused by every tier. A channel at or above the count is reported; the questions and the
  // carried edits then give 0 with nothing changed.
  //
  // 1 when some global or channel of a reformatted montage would not compile without the channel.
  virtual int CheckChannelInUse(UINT channel) const;
  // 1 when the change would leave something that does not compile; electrode 1 is not looked at.
  virtual int CheckChannelPropertyInConflict(UINT channel, LPCSTR electrode1, LPCSTR electrode2, UINT type,
                                             UINT unit, UINT frequency, DWORD colour, UINT underSampling,
                                             LPCSTR preprocessing) const;
  virtual int AddChannel(LPCSTR electrode1, LPCSTR electrode2, UINT type, UINT unit, UINT frequency,
                         DWORD colour, UINT underSampling, LPCSTR preprocessing);
  // 0 without a physical montage, at position 128 or more, for an electrode not in the physical montage, a
  // pair that exists (ignoring case), or a frequency that does not divide the base frequency into at most
  // samples-per-record parts.
  virtual int InsertChannel(UINT position, LPCSTR electrode1, LPCSTR electrode2, UINT type, UINT unit,
                            UINT frequency, DWORD colour, UINT underSampling, LPCSTR preprocessing);
  // Stores without a check; electrode 1 only when the new one is not empty; the option words stay.
  // Replaces the channel only when every reformatted montage still compiles (0: refused, nothing changed);
  // a change of colour, under-sampling method or preprocessing alone compiles nothing.
  virtual int ReplaceChannel(UINT channel, LPCSTR electrode1, LPCSTR electrode2, UINT type, UINT unit,
                             UINT frequency, DWORD colour, UINT underSampling, LPCSTR preprocessing);
  virtual int ReplaceChannelConfirmed(UINT channel, LPCSTR electrode1, LPCSTR electrode2, UINT type, UINT unit,
                                      UINT frequency, DWORD colour, UINT underSampling, LPCSTR preprocessing);
  // Replaces the channel and brings the reformatted montages along: with other properties (electrode 2,
  // type, unit, frequency), the globals and channels that no longer compile are removed (montages left
  // without channels too) and the channels that use it take its type, unit and frequency; with a new
  // electrode 1, formulas that no longer compile get the new name for the old one (labels equal to the
  // former formula too when labelsToo). The counters grow by what was rewritten and removed. 0 for a pair
  // that exists (nothing changed) or when a step failed (what went before stays done).
  virtual int CarryChangeRecordingChannel(UINT channel, int* nRefChanged, int* nGlobChanged, int* nRefDeleted,
                                          int* nGlobDeleted, LPCSTR electrode1, LPCSTR electrode2, UINT type,
                                          UINT unit, UINT frequency, DWORD colour, UINT underSampling,
                                          LPCSTR preprocessing, int labelsToo);
  // Deletes the channel only when every reformatted montage still compiles without it.
  virtual int DeleteChannel(UINT channel);
  // Removes the channel without looking at the reformatted montages.
  virtual int DeleteChannelConfirmed(UINT channel);
  // Deletes the channel, and with it the globals and channels of the reformatted montages that no longer
  // compile and the reformatted montages left without channels; the counters grow by what was removed.
  virtual int CarryDeleteRecordingChannel(UINT channel, int* nRefDeleted, int* nGlobDeleted);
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

  // How a trial compilation declares one channel that is being changed: left out, or with these values.
  struct TrialChannel {
    UINT channel = UINT(-1);  // UINT(-1): no channel is changed
    bool leftOut = false;
    CString electrode1, electrode2;
    UINT frequency = 0, type = 0, unit = 0;

    TrialChannel() = default;
    // The channel declared with these values.
    TrialChannel(UINT c, LPCSTR e1, LPCSTR e2, UINT f, UINT t, UINT u)
        : channel(c), electrode1(e1), electrode2(e2), frequency(f), type(t), unit(u) {}
    // The channel left out.
    static TrialChannel Without(UINT c) {
      TrialChannel changed;
      changed.channel = c;
      changed.leftOut = true;
      return changed;
    }
  };
  // The inputs as above, the changed channel declared as the trial says.
  void AddTrialInputs(CCReformater& compiler, const TrialChannel& changed) const;
  // Carries a new name of a recorded channel into the reformatted montages (first to last), the channel
  // declared as given: each global that does not compile alone, then each channel that does not compile
  // with the globals, gets newName for every token equal to oldName (ignoring case); with labelsToo, a
  // label equal to the former formula becomes the new one. The counters grow by the formulas rewritten;
  // 0 when a replacement was refused (the others are still made).
  int CarryNameIntoFormulas(const TrialChannel& changed, LPCSTR oldName, LPCSTR newName, int* nRefChanged,
                            int* nGlobChanged, int labelsToo);

  // Compares name, samples per record, base frequency and, per channel, the electrodes, the under-sampling
  // method and the preprocessing, then the reformatted montages; not the colours, frequencies, types, units.
  int operator==(const CRecordingMontage& other) const;
  // The logical montage's lists and the electrode names, under-sampling methods and preprocessing texts.
  int HasWholeChannelLists() const override;
  int operator!=(const CRecordingMontage& other) const { return !(*this == other); }
  // Copies everything but the physical montage, which stays this montage's own.
  CRecordingMontage& operator=(const CRecordingMontage& other);

  void Serialize(CArchive& ar) override;

 protected:
  // Copies everything but the reformatted montages and the physical montage.
  void CopyChannels(const CRecordingMontage& other);
  void DeleteAllReformated();
  // Appends a new reformatted montage, bound to this one, to the owned list.
  void AppendReformated(CReformatedMontage* montage);

 private:
  CReformatedMontage* FindReformated(LPCSTR name) const;
  // The channel's electrode 1 after a change to electrode1 (empty: it stays).
  CString NewElectrode1(UINT channel, LPCSTR electrode1) const;
  // Whether electrode 2 (ignoring case), type, unit or frequency differ from the channel's.
  bool IsPropertyChange(UINT channel, LPCSTR electrode2, UINT type, UINT unit, UINT frequency) const;
  // 1 when a channel other than this one has the pair, ignoring case.
  bool IsPairTaken(UINT channel, const CString& electrode1, LPCSTR electrode2) const;
  // Whether global g of the montage compiles alone; whether channel c compiles as the only output with all
  // the montage's globals; whether every channel compiles with the globals.
  bool TrialGlobal(const TrialChannel& changed, const CReformatedMontage& montage, UINT global) const;
  bool TrialOutput(const TrialChannel& changed, const CReformatedMontage& montage, UINT channel) const;
  bool TrialMontage(const TrialChannel& changed, const CReformatedMontage& montage) const;
  // Whether some global or channel of a reformatted montage fails with the channel declared so.
  bool IsAnyTrialFailing(const TrialChannel& changed) const;
  // Removes from every reformatted montage (last first) the globals (with the channels that need them) and
  // the channels that fail with the channel declared so, and the montages left without channels.
  int RemoveFailing(const TrialChannel& changed, int* nRefDeleted, int* nGlobDeleted);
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
