// CReformatedMontage: channels computed from the recorded channels of one recording montage when a
// recording is reviewed. A channel is a label and a formula (the formula language of CCReformater) whose
// names are recorded channels (by electrode 1) and the montage's globals (named formulas). Frequency, trace
// type and unit of a channel are what the compiler finds for its formula when the channel is inserted.
//
// Every edit that could break a formula is tried first by compiling it against the recording montage
// (a fresh CCReformater: all recorded channels as inputs, then the globals and outputs that the edit
// names); a failing compilation refuses the edit. An unbound montage has nothing to compile against and
// refuses such edits.
//
// Stored form: the logical-montage part, the recording montage as an object reference (a back-reference
// when written inside it), then the labels, formulas, global names and global formulas (each a count and
// the texts). No schema word of its own. Reading binds the montage to the recording montage read and
// repairs the labels: an empty label becomes the first free "SEP<n>" (n counting up from 1 over the
// whole montage), a label equal to its formula and longer than 17 characters loses its spaces. Written
// alone, the montage brings its recording montage (and that its physical montage) as new objects, which
// take it into their lists when read back; the physical montage at the top then owns them all
// (ownedobject.h).
//
// Failed preconditions are reported under the unit "mtgs"; an index outside an indexed list then raises
// CInvalidArgException. Refusals return 0 and change nothing.
#pragma once

#include "wavestore/model/logmtg.h"

class CCReformater;

class CReformatedMontage : public CLogicalMontage {
  DECLARE_SERIAL(CReformatedMontage)
 public:
  // Positions from this on are refused by InsertChannel.
  static constexpr UINT kMaxChannels = 128;

  CReformatedMontage() = default;
  explicit CReformatedMontage(CRecordingMontage* recordingMontage) : m_pRecordingMontage(recordingMontage) {}

  // Clears the name and the channels; the globals and the binding stay.
  void Empty() override;
  // 0 when unbound.
  UINT GetSamplesChannel(UINT channel) const override;
  CRecordingMontage* GetRecordingMontage() override { return m_pRecordingMontage; }
  const CRecordingMontage* GetRecordingMontage() const override { return m_pRecordingMontage; }
  LPCSTR GetLabel(UINT channel) const override;
  LPCSTR GetFormula(UINT channel) const override;
  UINT GetNumGlobals() const override { return static_cast<UINT>(m_globalNames.GetSize()); }
  LPCSTR GetGlobalName(UINT global) const override;
  // The formula of the first global of the name, ignoring case; null when none.
  LPCSTR GetGlobalFormula(LPCSTR name) const override;
  // An index outside the globals raises CInvalidArgException.
  LPCSTR GetGlobalFormula(UINT global) const override;
  // 0 when another reformatted montage of the recording montage has the name (ignoring case).
  int SetMontageName(LPCSTR name) override;

  void SetRecordingMontage(CRecordingMontage* recordingMontage) { m_pRecordingMontage = recordingMontage; }

  virtual int AddChannel(LPCSTR label, LPCSTR formula, DWORD colour);
  // 0 at position 128 or more (or past the end), or when the formula does not compile with the globals;
  // the channel takes the frequency, type and unit that the compiler finds.
  virtual int InsertChannel(UINT position, LPCSTR label, LPCSTR formula, DWORD colour);
  virtual int ReplaceChannel(UINT channel, LPCSTR label, LPCSTR formula, DWORD colour);
  virtual int DeleteChannel(UINT channel);
  virtual int SwapChannel(UINT a, UINT b);
  // Channel k becomes channel order[k]. The order must name every channel once: 0, nothing changed, for a
  // repeated position; a shorter order or a position outside the channels raises CInvalidArgException.
  virtual int MoveChannel(const CWordArray& order);
  virtual int ReplaceFormulaConfirmed(UINT channel, LPCSTR formula);
  virtual int ReplaceLabelConfirmed(UINT channel, LPCSTR label);
  // Renames or changes global g; channels that stop compiling get the old name replaced by the new one
  // (and, with labelsToo, a label equal to the old formula replaced too). *rewritten grows by the number
  // of formulas rewritten. 0 when refused, or when a step after the checks failed.
  virtual int CarryChangeGlobal(UINT global, int* rewritten, LPCSTR name, LPCSTR formula, int labelsToo);
  // Deletes global g and every channel that does not compile without it; *removed grows by their number.
  virtual int CarryDeleteGlobal(UINT global, int* removed);

  int AddGlobal(LPCSTR name, LPCSTR formula);
  // 0 past the end, for a name that exists (ignoring case), or a formula that does not compile.
  int InsertGlobal(UINT global, LPCSTR name, LPCSTR formula);
  // 0 for a name of another global (exactly), or when a channel would not compile any more.
  int ReplaceGlobal(UINT global, LPCSTR name, LPCSTR formula);
  int ReplaceGlobalConfirmed(UINT global, LPCSTR name, LPCSTR formula);
  // 0 when a channel would not compile without the global.
  int DeleteGlobal(UINT global);
  int DeleteGlobalConfirmed(UINT global);

  // 1 when a channel of another reformatted montage of the recording montage, or a recorded channel, has
  // the label (ignoring case).
  int IsRefChLabelFoundElseInRecMtg(LPCSTR label) const;

  // Compares name, labels, formulas and globals (exactly); not colours, frequencies, types and units.
  int operator==(const CReformatedMontage& other) const;
  int operator!=(const CReformatedMontage& other) const { return !(*this == other); }
  // Copies everything but the binding, which stays this montage's own.
  CReformatedMontage& operator=(const CReformatedMontage& other);

  void Serialize(CArchive& ar) override;

 private:
  // A trial compiler with every recorded channel as input and the globals, global g replaced by name and
  // formula (name null: left out; g past the end: none replaced); false when unbound.
  bool StartTrial(CCReformater& compiler, UINT global, LPCSTR name, LPCSTR formula) const;
  // Trial of all channels as outputs; of the one channel when channel lies inside.
  bool TrialChannels(UINT global, LPCSTR name, LPCSTR formula, UINT channel = UINT(-1)) const;
  void RepairLabels();

  CRecordingMontage* m_pRecordingMontage = nullptr;
  CStringArray m_labels;
  CStringArray m_formulas;
  CStringArray m_globalNames;
  CStringArray m_globalFormulas;
};
