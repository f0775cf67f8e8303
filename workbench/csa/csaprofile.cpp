/*
 * Writes a spectral set-up to a profile section and later decides whether that section still fits
 * the current recording. StoreProfile lays down the montages with their channels, the chosen
 * channels and the epoch and FFT values; CheckProfile compares the stored names, labels and
 * frequencies with the montages in use; ReadPanel turns the section into a StoredPanel without
 * touching a control. All three build their numbered keys through Key, and those numbers start at
 * 1 while the montage and channel indices start at 0. The epoch functions at the end are plain
 * arithmetic and share no state.
 */
#include "workbench/csa/csaprofile.h"

#include <cmath>

#include "commons/profile.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/reformmtg.h"

namespace csasetup {

namespace {

CString Key(LPCSTR format, UINT a) {
  CString key;
  key.Format(format, a);
  return key;
}

CString Key(LPCSTR format, UINT a, UINT b) {
  CString key;
  key.Format(format, a, b);
  return key;
}

// Writes a montage's channel count, labels and frequencies under the given key forms.
int WriteChannels(CProfile& profile, LPCSTR section, const CLogicalMontage& montage, LPCSTR countKey,
                  LPCSTR labelForm, LPCSTR frequencyForm, UINT number) {
  // A number of 0 selects the one-number key forms of the recording montage, such as Channel1;
  // with number 2 the first label goes to ReformatedMontage2Channel1. The results are joined with
  // &=, so a failed write does not keep the later ones from being tried.
  int ok = profile.Write(section, countKey, montage.GetNumChannels());
  for (UINT c = 0; c < montage.GetNumChannels(); ++c)
    ok &= profile.Write(section, number ? Key(labelForm, number, c + 1) : Key(labelForm, c + 1),
                        montage.GetLabel(c));
  for (UINT c = 0; c < montage.GetNumChannels(); ++c)
    ok &= profile.Write(section, number ? Key(frequencyForm, number, c + 1) : Key(frequencyForm, c + 1),
                        montage.GetFrequency(c));
  return ok;
}

// 1 when the stored count, labels and frequencies equal the montage's (numbers as integers).
int SameChannels(CProfile& profile, LPCSTR section, const CLogicalMontage& montage, LPCSTR countKey,
                 LPCSTR labelForm, LPCSTR frequencyForm, UINT number) {
  int count = 0;
  // The count is read as a signed number and refused below 0 before the cast, which would turn -1
  // into 4294967295. Equal counts also let the loop below cover both sides completely.
  if (!profile.Read(section, countKey, count) || count < 0 ||
      static_cast<UINT>(count) != montage.GetNumChannels())
    return 0;
  for (UINT c = 0; c < montage.GetNumChannels(); ++c) {
    CString label;
    int frequency = 0;
    if (!profile.Read(section, number ? Key(labelForm, number, c + 1) : Key(labelForm, c + 1), label) ||
        label != montage.GetLabel(c))
      return 0;
    if (!profile.Read(section, number ? Key(frequencyForm, number, c + 1) : Key(frequencyForm, c + 1),
                      frequency) ||
        frequency < 0 || static_cast<UINT>(frequency) != montage.GetFrequency(c))
      return 0;
  }
  return 1;
}

// Looks the current montage up by name among the stored ones and compares channels under the
// number found there, so that number need not be montageIndex + 1. The index must be below the
// recording's reformatted montage count, because the pointer is used without a null test.
int CheckReformatedMontageProfile(CProfile& profile, LPCSTR section, const CRecordingMontage& recording,
                                  UINT montageIndex) {
  int stored = 0;
  profile.Read(section, "NumReformatedMontage", stored);
  if (stored <= 0) return 0;
  const CReformatedMontage* montage = recording.GetReformatedMontageAt(static_cast<int>(montageIndex));
  // The first stored number of the montage's name; a count beyond the keys ends at the first missing one.
  for (UINT j = 1; j <= static_cast<UINT>(stored); ++j) {
    CString name;
    if (!profile.Read(section, Key("ReformatedMontage%d", j), name)) return 0;
    if (name != montage->GetMontageName()) continue;
    // The first stored montage of this name decides: when its channels differ the answer is 0, and
    // no later number is tried.
    return SameChannels(profile, section, *montage, Key("NumReformatedMontage%dChannels", j),
                        "ReformatedMontage%dChannel%d", "ReformatedMontage%dFrequency%d", j);
  }
  return 0;
}

// The selected montage's item for the stored montage name, or -1.
int StoredMontageItem(CProfile& profile, LPCSTR section, const CRecordingMontage& recording,
                      const CString& csaMontage) {
  // The recording montage's name is tested first, so it wins over a reformatted montage of the
  // same name.
  if (csaMontage == recording.GetMontageName()) return 0;
  for (UINT i = 0; i < recording.GetNumReformatedMontages(); ++i) {
    CString name;
    if (!profile.Read(section, Key("ReformatedMontage%d", i + 1), name)) continue;
    if (name == csaMontage) return static_cast<int>(i) + 1;
  }
  return -1;
}

}  // namespace

CString LengthText(double seconds) {
  CString text;
  text.Format("%.4f", seconds);
  return text;
}

// Index values match the items of the dialog's montage list: 0 is the recording montage, 1 the
// first reformatted one. Every negative index also yields the recording montage, so callers must
// test for "none" themselves.
const CLogicalMontage* MontageAt(const CRecordingMontage& recording, int index) {
  if (index <= 0) return &recording;
  if (static_cast<UINT>(index) > recording.GetNumReformatedMontages()) return nullptr;
  return recording.GetReformatedMontageAt(index - 1);
}

int FindSelectedMontage(const CRecordingMontage& recording, LPCSTR name) {
  if (recording.GetMontageName() == CString(name)) return 0;
  for (UINT i = 0; i < recording.GetNumReformatedMontages(); ++i)
    if (CString(recording.GetReformatedMontageAt(static_cast<int>(i))->GetMontageName()) == name)
      return static_cast<int>(i) + 1;
  return 0;
}

int StoreProfile(CProfile& profile, LPCSTR section, const CRecordingMontage& recording,
                 const CLogicalMontage& chosen, const std::vector<UINT>& channels, StoredValues& values) {
  // Clearing the section first keeps keys of a longer earlier set-up from surviving: after eight
  // channels, storing three would otherwise leave CsaChannel4 to CsaChannel8 behind.
  profile.DeleteSection(section);
  int ok = profile.Write(section, "RecordingMontage", recording.GetMontageName());
  ok &= WriteChannels(profile, section, recording, "NumRecordingChannels", "Channel%d", "Frequency%d", 0);
  ok &= profile.Write(section, "NumReformatedMontage", recording.GetNumReformatedMontages());
  for (UINT i = 0; i < recording.GetNumReformatedMontages(); ++i) {
    const CReformatedMontage* montage = recording.GetReformatedMontageAt(static_cast<int>(i));
    ok &= profile.Write(section, Key("ReformatedMontage%d", i + 1), montage->GetMontageName());
    ok &= WriteChannels(profile, section, *montage, Key("NumReformatedMontage%dChannels", i + 1),
                        "ReformatedMontage%dChannel%d", "ReformatedMontage%dFrequency%d", i + 1);
  }
  ok &= profile.Write(section, "CsaMontage", chosen.GetMontageName());
  ok &= profile.Write(section, "NumCsaChannels", static_cast<UINT>(channels.size()));
  // The entries of channels are indices into the chosen montage, not into the recording montage,
  // and must be below its channel count.
  for (UINT c = 0; c < channels.size(); ++c)
    ok &= profile.Write(section, Key("CsaChannel%d", c + 1), chosen.GetLabel(channels[c]));
  for (UINT c = 0; c < channels.size(); ++c)
    ok &= profile.Write(section, Key("CsaFrequency%d", c + 1), chosen.GetFrequency(channels[c]));
  if (values.advanceOption >= 0)
    ok &= profile.Write(section, "AdvanceOption", Key("%d", static_cast<UINT>(values.advanceOption)));
  ok &= profile.Write(section, "FftMinEpochLength", LengthText(values.minFftEpoch));
  ok &= profile.Write(section, "FftMaxEpochLength", LengthText(values.maxFftEpoch));
  ok &= profile.Write(section, "FftEpochLength", LengthText(values.fftEpoch));
  ok &= profile.Write(section, "CsaEpochLength", LengthText(values.csaEpoch));
  ok &= profile.Write(section, "CsaRestartInterval", LengthText(values.restartInterval));
  // The limits are applied before the three writes, so the profile and the caller's record hold
  // the same values. The fields are unsigned, so a -1 stored in one is a huge number and becomes 0
  // too.
  if (values.overlap > 100) values.overlap = 0;
  if (values.preprocessing > 2) values.preprocessing = 0;
  if (values.tapering > 4) values.tapering = 0;
  ok &= profile.Write(section, "FftOverlapOpt", values.overlap);
  ok &= profile.Write(section, "CsaPreProcessOpt", values.preprocessing);
  ok &= profile.Write(section, "CsaEdgeTaperOpt", values.tapering);
  return ok ? 1 : 0;
}

int CheckProfile(CProfile& profile, LPCSTR section, const CRecordingMontage& recording, LPCSTR givenMontage) {
  CString csaMontage, recordingName;
  if (!profile.Read(section, "CsaMontage", csaMontage) || csaMontage != givenMontage) return 0;
  if (!profile.Read(section, "RecordingMontage", recordingName) || recordingName != recording.GetMontageName())
    return 0;
  // The recording's own channels are compared for every set-up, even one made on a reformatted
  // montage.
  if (!SameChannels(profile, section, recording, "NumRecordingChannels", "Channel%d", "Frequency%d", 0))
    return 0;
  // A set-up on the recording montage needs nothing more, since its channels have just been
  // compared.
  if (csaMontage == recording.GetMontageName()) return 1;
  for (UINT i = 0; i < recording.GetNumReformatedMontages(); ++i) {
    CString name;
    if (!profile.Read(section, Key("ReformatedMontage%d", i + 1), name) || name != csaMontage) continue;
    return CheckReformatedMontageProfile(profile, section, recording, i);
  }
  return 0;
}

int ReadPanel(CProfile& profile, LPCSTR section, const CRecordingMontage& recording, StoredPanel& panel) {
  panel = StoredPanel();
  CString csaMontage;
  profile.Read(section, "CsaMontage", csaMontage);
  panel.montage = StoredMontageItem(profile, section, recording, csaMontage);
  const CLogicalMontage* montage = MontageAt(recording, panel.montage);
  // The test for a negative item is needed beside the null test, because MontageAt answers -1 with
  // the recording montage.
  if (panel.montage < 0 || montage == nullptr) {
    panel.montage = -1;
    return 0;
  }
  // A stored count is believed only as far as the montage's channels and the keys reach.
  int stored = 0;
  profile.Read(section, "NumCsaChannels", stored);
  for (int c = 0; c < stored && panel.chosen.size() < montage->GetNumChannels(); ++c) {
    CString label;
    // A missing key ends the list, whereas an unknown or repeated label below is only passed over:
    // stored F3, X9, F3, C3 gives F3, C3 when the montage has no X9.
    if (!profile.Read(section, Key("CsaChannel%d", static_cast<UINT>(c) + 1), label)) break;
    bool known = false;
    for (UINT m = 0; m < montage->GetNumChannels() && !known; ++m) known = label == montage->GetLabel(m);
    bool twice = false;
    for (const CString& chosen : panel.chosen) twice = twice || chosen == label;
    if (known && !twice) panel.chosen.push_back(label);
  }
  // The results of these reads are not tested, so a missing option or length does not make the
  // panel fail.
  profile.Read(section, "AdvanceOption", panel.advanceOption);
  profile.Read(section, "FftEpochLength", panel.fftEpoch);
  profile.Read(section, "CsaEpochLength", panel.csaEpoch);
  profile.Read(section, "CsaRestartInterval", panel.restartInterval);
  profile.Read(section, "FftOverlapOpt", panel.overlap);
  profile.Read(section, "CsaPreProcessOpt", panel.preprocessing);
  profile.Read(section, "CsaEdgeTaperOpt", panel.tapering);
  // An option that no list offers reads as the list's first (no overlap, none, rectangular): an overlap
  // index of 4 or more would leave the FFT no restart time.
  if (panel.overlap > 3) panel.overlap = 0;
  if (panel.preprocessing > 2) panel.preprocessing = 0;
  if (panel.tapering > 4) panel.tapering = 0;
  profile.Read(section, "FftMinEpochLength", panel.minFftEpoch);
  profile.Read(section, "FftMaxEpochLength", panel.maxFftEpoch);
  return 1;
}

int IsAMultiple(double a, double b) {
  // The zero test stands before the division below.
  if (std::fabs(b) > std::fabs(a) || b == 0) return 0;
  // The rest is measured from the whole multiple next to a on the side of zero: 8 and 2 leave 0
  // and count as a multiple, 7 and 2 leave 1 and do not.
  return std::fabs(a - std::trunc(a / b) * b) < 0.001 ? 1 : 0;
}

UINT DetermineCsaEpochCase(double fftEpoch, double csaEpoch, double restartInterval) {
  const UINT base = IsAMultiple(csaEpoch, fftEpoch) ? 1 : 2;
  // The comparison is exact, without a tolerance. With FFT length 2 and CSA epoch 8, a restart of
  // 8 gives case 1, 4 gives 3 and 10 gives 5; a CSA epoch of 7 with restart 10 gives 6.
  if (restartInterval == csaEpoch) return base;
  return restartInterval < csaEpoch ? base + 2 : base + 4;
}

double CsaEpochFromRestart(double restartValue, double fftEpoch) {
  // A restart of 10 with FFT length 4 gives floor(2.5005) = 2 lengths, so 8. The added 0.0005
  // catches quotients that fall just short of a whole number: 0.3 / 0.1 is slightly below 3 in
  // doubles and would otherwise lose one length. The FFT length must not be 0.
  return std::floor(restartValue / fftEpoch + 0.0005) * fftEpoch;
}

}  // namespace csasetup
