/*
 * Builds three layers of montages in a status file, each on the one before: electrodes, recorded
 * channels, and the traces of the BMSI montage structures. InitMontages runs the steps in that
 * order and stops at the first failure. "ref" is the first electrode, so channel k is electrode k
 * + 1 in all the builders. Trace formulas are texts that name electrodes or global formulas, so
 * electrode names must be unique, which ElectrodeName sees to.
 */
#include "wavestore/formats/bmsi/bmsimontage.h"

#include <cstring>

#include "platform/base/encoding.h"
#include "wavestore/files/intstsfile.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/reformmtg.h"

namespace bmsi {

// BuildPhysical puts the position of a match in place of the placeholder (-1, 0, 0). Some entries
// hold the same values as the placeholder, yet a match with them still counts as a standard
// electrode.
const SStandardElectrode seaStandardElectrodes[27] = {
    {"A1", {-1, 120, 180}},  {"A2", {-1, 120, 0}},    {"C3", {1, 45, 180}},   {"C4", {1, 45, 0}},
    {"CZ", {1, 0, 0}},       {"EOGl", {-1, 0, 0}},    {"EOGR", {-1, 0, 0}},   {"F3", {1, 64, 129.1}},
    {"F4", {1, 64, 50.9}},   {"F7", {1, 90, 144}},    {"F8", {1, 90, 36}},    {"FZ", {1, 45, 90}},
    {"FP1", {1, 90, 108}},   {"FP2", {1, 90, 72}},    {"FPZ", {1, 90, 90}},   {"O1", {1, 90, 252}},
    {"O2", {1, 90, 288}},    {"OZ", {1, 90, 270}},    {"P3", {1, 64, 230.9}}, {"P4", {1, 64, 309.1}},
    {"PZ", {1, 45, 270}},    {"SP1", {-1, 0, 0}},     {"SP2", {-1, 0, 0}},    {"T3", {1, 90, 180}},
    {"T4", {1, 90, 0}},      {"T5", {1, 90, 216}},    {"T6", {1, 90, 324}},
};

// Index i here goes with formula i below, so both tables must change together: C3 at index 13
// takes "(F3+P3+T3+CZ)/4".
const char* const pcszaLaplacianElectrodes[32] = {
    "NZ", "FP1", "FPZ", "FP2", "F9", "F7", "F3", "FZ", "F4", "F8", "F10", "A1", "T3", "C3", "CZ", "C4",
    "T4", "A2", "P9", "T5", "P3", "PZ", "P4", "T6", "P10", "O1", "OZ", "O2", "IZ", "T9", "T10", "ECG",
};

const char* const pcszaLaplacianFormulas[32] = {
    "((2*FPZ-NZ)+(2*F9+NZ)/3+(2*F10+NZ)/3)/3",
    "((2*NZ-FP1)+F3+F7+(2*FPZ-FP1))/4",
    "((2*NZ-FPZ)+FZ+(2*FP1-FPZ)+(2*FP2-FPZ))/4",
    "((2*NZ-FP2)+F4+(2*FPZ-FP2)+F8)/4",
    "((2*NZ+F9)/3+A1+(2*F10+3*F9)/5+(2*F7-F9))/4",
    "(FP1+T3+(2*F9-F7)+F3)/4",
    "(FP1+C3+F7+FZ)/4",
    "(FPZ+CZ+F3+F4)/4",
    "(FP2+C4+FZ+F8)/4",
    "(FP2+T4+F4+(2*F10-F8))/4",
    "((2*NZ+F9)/3+A2+(2*F8-F9)+(2*F9+3*F10)/5)/4",
    "(F9+P9+(2*A2+3*A1)/5+(2*T3-A1))/4",
    "(F7+T5+(2*A1-T3)+C3)/4",
    "(F3+P3+T3+CZ)/4",
    "(FZ+PZ+C3+C4)/4",
    "(F4+P4+CZ+T4)/4",
    "(F8+T6+C4+(2*A2-T4))/4",
    "(F10+P10+(2*T4-A2)+(2*A1+3*A2)/5)/4",
    "(A1+(2*IZ+P9)+(2*P10+3*P9)/5+(2*T5-P9))/4",
    "(T3+O1+(2*P9-T5)+P3)/4",
    "(C3+O1+T5+PZ)/4",
    "(CZ+OZ+P3+P4)/4",
    "(C4+O2+PZ+T6)/4",
    "(T4+O2+P4+(2*P10-T6))/4",
    "(A2+(2*IZ+P10)/3+(2*T6-P10)+(2*P9+3*P10)/5)/4",
    "(P3+(2*IZ-O1)+T5+(2*OZ-O1))/4",
    "(PZ+(2*IZ-OZ)+(2*O1-OZ)+(2*O2-OZ))/4",
    "(P4+(2*IZ-O2)+(2*OZ-O2)+T6)/4",
    "((2*OZ-IZ)+(2*P9+IZ)/3+(2*P10+IZ)/3)/3",
    "(F9+P9+(2*A1-T9)+(2*T3-T9))/4",
    "(F10+P10+(2*T4-T10)+(2*A2-T10))/4",
    "",
};

// COLORREF keeps red in the lowest byte, so 0xFF0000 is blue and 0x0000FF is red.
const COLORREF craTraceColors[16] = {0x000000, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF,
                                     0x000078, 0xC0C0C0, 0x7F7F7F, 0xFF3C3C, 0x3CFF3C, 0xFFFF3C,
                                     0x3C3CFF, 0xFF3CFF, 0x00FFFF, 0xFFFFFF};

namespace {

constexpr int kMaxNameLength = 16;  // montage names
constexpr int kMaxLabelLength = 8;  // electrode names made from labels
const char kReference[] = "ref";

CString Limited(CString text, int n) {
  LimitString(text, n);
  return text;
}

const SStandardElectrode* FindStandard(const CString& name) {
  for (const SStandardElectrode& electrode : seaStandardElectrodes)
    if (name.CompareNoCase(electrode.pszName) == 0) return &electrode;
  return nullptr;
}

// The Laplacian formula of an electrode, or null when it has none in the table.
const char* FindLaplacian(const CString& name) {
  // Exact case works here because ElectrodeName gives upper-case names, like those of the table.
  // An empty formula is a match too, and callers must tell it from null.
  for (int i = 0; i < 32; ++i)
    if (name == pcszaLaplacianElectrodes[i]) return pcszaLaplacianFormulas[i];
  return nullptr;
}

bool HasElectrode(const CPhysicalMontage& physical, const CString& name) {
  for (UINT e = 0; e < physical.GetNumElectrodes(); ++e)
    if (name.CompareNoCase(physical.GetElectrodeName(e)) == 0) return true;
  return false;
}

// The electrode name of a channel label: "C%03d" for an empty label, "C" before one that does not begin
// with a letter, at most 8 characters in upper case, and "~2", "~3", ... in place of its last characters
// while the name is taken.
CString ElectrodeName(const CPhysicalMontage& physical, CString label, int channel) {
  if (label.IsEmpty())
    label.Format("C%03d", channel + 1);
  else if (!platform::IsAlpha1252(label[0]))
    label = "C" + label;
  LimitString(label, kMaxLabelLength);
  label.MakeUpper();
  CString name = label;
  // The suffix takes the place of characters even in a short name. A channel labelled "ref"
  // becomes "REF", clashes with the reference because case is ignored, and ends as "R~2"; a second
  // "C3" becomes "~2".
  for (int n = 2; HasElectrode(physical, name); ++n) {
    CString suffix;
    suffix.Format("~%d", n);
    name = label.Left(label.GetLength() > suffix.GetLength() ? label.GetLength() - suffix.GetLength() : 0) + suffix;
  }
  return name;
}

bool BuildPhysical(CStsFile& sts, const SMontageInput& input, const CProtocolStruct& protocol, bool defaultProtocol,
                   CPhysicalMontage*& physical, CString& error) {
  CString name = protocol.GetName();
  if (name.IsEmpty()) name = "<NoName>";
  physical = new CPhysicalMontage(Limited(name + "-Phy", kMaxNameLength), 1);
  // The status file gets the montage before it is filled, so a failure below leaves the part built
  // so far with the file.
  sts.SetPhysicalMontage(physical);
  // The reference goes in first, which gives channel k the electrode index k + 1 that the later
  // builders count on.
  if (!physical->AddElectrode(kReference, CPolar3D(-1, 0, 0))) {
    error = "Failure adding electrode to physical montage";
    return false;
  }
  bool standard = false;
  for (int k = 0; k < input.nChannels; ++k) {
    const CString electrode = ElectrodeName(*physical, protocol.GetLabel(k), k);
    if (!physical->AddElectrode(electrode, CPolar3D(-1, 0, 0))) {
      error = "Failure adding electrode to physical montage";
      return false;
    }
    if (const SStandardElectrode* position = FindStandard(electrode)) {
      physical->SetElectrodePosition(physical->GetNumElectrodes() - 1, position->position);
      standard = true;
    }
  }
  // The labels of a default protocol are mere numbers, yet "C3" or "C4" can match the table by
  // chance; the flag keeps such a match from counting as a real position.
  if (!standard || defaultProtocol) physical->SetMapType(0);
  return true;
}

bool BuildRecording(const SMontageInput& input, const CString& protocolName, CPhysicalMontage& physical,
                    CRecordingMontage*& recording, CString& error) {
  recording = physical.CreateRecordingMontage();
  recording->SetMontageName(Limited((protocolName.IsEmpty() ? CString("<NoName>") : protocolName) + "-Rec",
                                    kMaxNameLength));
  recording->SetBaseFrequency(static_cast<UINT>(input.nFrequency));
  for (int k = 0; k < input.nChannels; ++k) {
    if (!recording->AddChannel(physical.GetElectrodeName(static_cast<UINT>(k) + 1), kReference, 1, 1,
                               static_cast<UINT>(input.nFrequency), 0, 1, "")) {
      error = "Failure adding channel to recording montage";
      return false;
    }
  }
  return true;
}

// Names the new reformatted montage: existing ones called `name` or `name:n` are numbered ":1", ":2", ...
// in their order and the new one takes the next number.
CString ReformattedName(CRecordingMontage& recording, const CString& name) {
  // With "A-Ref" present, that one becomes "A-Ref:1" and the new one "A-Ref:2"; the next time both
  // are numbered again and the new one is "A-Ref:3". The length is compared first so that the
  // colon is looked for inside the text.
  int count = 0;
  for (UINT r = 0; r < recording.GetNumReformatedMontages(); ++r) {
    CReformatedMontage* other = recording.GetReformatedMontageAt(static_cast<int>(r));
    const CString existing = other->GetMontageName();
    const bool same = existing.CompareNoCase(name) == 0 ||
                      (existing.GetLength() > name.GetLength() && existing[name.GetLength()] == ':' &&
                       existing.Left(name.GetLength()).CompareNoCase(name) == 0);
    if (!same) continue;
    CString renamed;
    renamed.Format("%s:%d", static_cast<LPCSTR>(name), ++count);
    other->SetMontageName(renamed);
  }
  CString result = name;
  if (count > 0) result.AppendFormat(":%d", count + 1);
  return Limited(result, kMaxNameLength);
}

bool BuildReformatted(const SMontageInfo& info, const SMontageInput& input, const CPhysicalMontage& physical,
                      CRecordingMontage& recording, CString& error) {
  const CMontageStruct structure(info);
  if (!structure.IsSupported()) {
    error = "Unsupported BMSI montage structure version";
    return false;
  }
  CString name = structure.GetName();
  if (name.IsEmpty()) name = "<NoName>";
  if (info.bDetection) name += "-SD";
  name += "-Ref";
  // Worked out before the new montage is created, so the scan sees only the earlier ones.
  const CString montageName = ReformattedName(recording, name);
  CReformatedMontage* montage = recording.CreateReformatedMontage();
  montage->SetMontageName(montageName);

  auto electrode = [&](int channel) { return CString(physical.GetElectrodeName(static_cast<UINT>(channel) + 1)); };
  // If channels 0 and 2, named C3 and C4, are in the average, the text is "(C3+C4)/2"; `selected`
  // picks the bracket for the first, a plus for the others, and the divisor.
  CString average;
  int selected = 0;
  for (int k = 0; k < input.nChannels; ++k) {
    if (!structure.IsInAverage(k)) continue;
    average += selected++ ? "+" : "(";
    average += electrode(k);
  }
  if (selected > 0) {
    average.AppendFormat(")/%d", selected);
    if (!montage->AddGlobal("avg", average)) {
      error = "Failure adding average reference global formula";
      return false;
    }
  }

  for (int i = 0; i < kMaxTraces; ++i) {
    STrace trace;
    // Slots that fail either test are passed over, so a channel's place in the montage can be
    // lower than its slot number.
    if (!structure.GetTrace(i, trace) || !trace.IsUsed(input.nChannels)) continue;
    const CString first = electrode(trace.nFirst);
    CString label, formula;
    // A second input of -1 stands for the common reference, -2 for the average and -3 for the
    // Laplacian; the last branch takes it as a channel number.
    if (trace.nSecond == -1) {
      label = first + "-ref";
      // Recorded channels are already against "ref", so the electrode alone is the formula and
      // only the label names the reference.
      formula = first;
    } else if (trace.nSecond == -2) {
      // Without channels in the average there is no "avg" to refer to: the trace is left out.
      if (selected == 0) continue;
      label = formula = first + "-avg";
    } else if (trace.nSecond == -3) {
      const char* laplacian = FindLaplacian(first);
      // An electrode outside the table drops the trace, while one with an empty formula, such as
      // ECG, is shown against the common reference.
      if (!laplacian) continue;
      if (!*laplacian) {
        label = first + "-ref";
        formula = first;
      } else {
        // One global per electrode, shared by every trace against its Laplacian reference.
        const CString global = "lap" + first;
        if (!montage->GetGlobalFormula(global) && !montage->AddGlobal(global, laplacian)) {
          error = "Failure adding Laplacian reference global formula";
          return false;
        }
        label = formula = first + "-" + global;
      }
    } else {
      label = formula = first + "-" + electrode(trace.nSecond);
    }
    // An index outside the 16 palette entries gives 0, which is black.
    const COLORREF colour = trace.nColor >= 0 && trace.nColor < 16 ? craTraceColors[trace.nColor] : 0;
    if (!montage->AddChannel(label, formula, colour)) {
      error = "Failure adding channel to reformated montage";
      return false;
    }
  }
  return true;
}

}  // namespace

// Lays the structure out as bytes: version at 0, name at 12, channel count at 36 and 4-byte labels
// from 38. The zero fill ends the name. The count is a single byte, so it can hold at most 255.
SStructInfo MakeDefaultProtocol(int channels) {
  SStructInfo info;
  info.nVersion = 7;
  info.bytes.assign(kProtocolSize7, 0);
  info.bytes[0] = 7;
  info.bytes[36] = static_cast<BYTE>(channels);
  std::memcpy(&info.bytes[12], "<Default>", 9);
  // A label fills its 4 bytes without a closing zero: k = 0 gives "C1" and two blanks, k = 99
  // gives "C100". The loop stops before a label would run past the structure.
  for (int k = 0; k < channels && 38 + 4 * static_cast<size_t>(k) + 4 <= kProtocolSize7; ++k) {
    CString label;
    label.Format("C%-3d", k + 1);
    std::memcpy(&info.bytes[38 + 4 * static_cast<size_t>(k)], static_cast<LPCSTR>(label), 4);
  }
  return info;
}

bool InitMontages(CStsFile& sts, const SMontageInput& input, const SStructInfo& protocolInfo, bool defaultProtocol,
                  const CStructInfoArray& montages, CString& error) {
  const CProtocolStruct protocol(protocolInfo);
  // Checked before the read-only flag is touched, so this return has nothing to restore.
  if (!protocol.IsSupported()) {
    error = "Unsupported BMSI protocol structure version";
    return false;
  }
  const BOOL readOnly = sts.IsReadOnly();
  sts.ClearReadOnly();
  CPhysicalMontage* physical = nullptr;
  CRecordingMontage* recording = nullptr;
  // BuildPhysical sets `physical`, and the && keeps the pointer from being dereferenced unless
  // that step succeeded.
  bool done = BuildPhysical(sts, input, protocol, defaultProtocol, physical, error) &&
              BuildRecording(input, protocol.GetName(), *physical, recording, error);
  for (size_t m = 0; done && m < montages.size(); ++m) {
    // A structure without bytes or version has nothing to build.
    if (montages[m].IsEmpty()) continue;
    done = BuildReformatted(montages[m], input, *physical, *recording, error);
  }
  // Reached after success and failure alike, so the flag comes back in both cases.
  if (readOnly) sts.SetReadOnly();
  return done;
}

}  // namespace bmsi
