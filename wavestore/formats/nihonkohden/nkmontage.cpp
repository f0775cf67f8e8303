// The montages and the calibration of a Nihon Kohden recording.
//
// Electrode names come from the electrode codes of the stored channels through a name table: the lines of
// the electrode name file that "nkfile.ini" names, or else the EEG-2100 table (78 codes) or the calling
// thread's EEG-1100 table (256 codes). A code without a name in the table has no electrode, and the
// recording is then refused.
//
// "nkfile.ini" (the user's template folder, read only with the converter's settings flag):
//   [Nihon Kohden Initialization]  Electrode Names = path of the electrode name file
//   [Trace Properties]             NUMTRACES = n; TRACE1 ... TRACEn = label, type, unit, volt low, volt high,
//                                  world low, world high (a definition of another length is ignored)
// The label is the channel's first electrode, "-" and its reference when it has one, compared trimmed and
// without regard to case; the first definition in number order that matches a channel decides its type and
// unit and its calibration.
//
// Electrode name file: line k names code k (the text after its first "=", or the whole line without one),
// for the N codes of the table; an optional further line "sl<n>" starts n sleep pairs, one per line, the
// first 1-based name number at the line's start and the second from its fourth character on. Each pair
// becomes a channel of the reformatted montage "Sleep".
#include <algorithm>
#include <vector>

#include "commons/commonsutil.h"
#include "commons/profile.h"
#include "platform/base/cnumber.h"
#include "platform/base/file.h"
#include "wavestore/formats/dos/dosbytes.h"
#include "wavestore/formats/dos/dospositions.h"
#include "wavestore/formats/nihonkohden/nkconv.h"
#include "wavestore/formats/nihonkohden/nknames.h"
#include "wavestore/model/calib.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/reformmtg.h"

namespace {

constexpr char kSettingsFile[] = "nkfile.ini";
constexpr char kInitSection[] = "Nihon Kohden Initialization";
constexpr char kTraceSection[] = "Trace Properties";
constexpr char kReference[] = "ref";
// Elements of a trace definition.
constexpr INT_PTR kTraceElements = 7;
// AD range and volt range of every channel.
constexpr short kAdLow = -32768, kAdHigh = 32767;
constexpr float kVoltLow = -10.0f, kVoltHigh = 10.0f;

struct TraceDefinition {
  CString label;
  UINT type = 0;
  UINT unit = 0;
  float voltLow = 0, voltHigh = 0, worldLow = 0, worldHigh = 0;
};

struct SleepPair {
  LONG first = 0;
  LONG second = 0;
};

CString TrimField(CString text) {
  text.Trim();
  return text;
}

LONG IntOf(const CString& text) { return dosfmt::ParseInt(text.GetString(), static_cast<size_t>(text.GetLength())); }

float FloatOf(const CString& text) { return static_cast<float>(platform::StrToDoubleC(text.GetString())); }

// Codes on the EEG scale in the default calibration.
bool IsEegCode(int code) { return (code >= 0 && code <= 36) || code == 74 || code == 75; }

// Codes recorded against the common reference.
bool IsReferentialCode(int code) {
  return IsEegCode(code) || (code >= 100 && code <= 253) || code == 255;
}

// The trace definitions of "nkfile.ini" in number order; none without the settings flag or the file.
std::vector<TraceDefinition> ReadTraceDefinitions(bool settings) {
  std::vector<TraceDefinition> traces;
  CFileProfile profile;
  UINT count = 0;
  if (!settings || !profile.Open(CString(KvtGetUserPath()) + kSettingsFile, 1) ||
      !profile.Read(kTraceSection, "NUMTRACES", count))
    return traces;
  for (UINT t = 1; t <= count; ++t) {
    CString key;
    key.Format("TRACE%u", t);
    CStringArray items;
    // A definition that is not there ends nothing: the numbers need not be contiguous.
    if (!profile.Read(kTraceSection, key, items) || items.GetSize() != kTraceElements) continue;
    TraceDefinition d;
    d.label = TrimField(items[0]);
    d.type = static_cast<UINT>(IntOf(items[1]));
    d.unit = static_cast<UINT>(IntOf(items[2]));
    d.voltLow = FloatOf(items[3]);
    d.voltHigh = FloatOf(items[4]);
    d.worldLow = FloatOf(items[5]);
    d.worldHigh = FloatOf(items[6]);
    traces.push_back(d);
  }
  return traces;
}

const TraceDefinition* FindTrace(const std::vector<TraceDefinition>& traces, const CString& label) {
  for (const TraceDefinition& d : traces)
    if (d.label.CompareNoCase(label) == 0) return &d;
  return nullptr;
}

CString ChannelPairLabel(const CString& first, const CString& second) {
  CString label = TrimField(first);
  if (!TrimField(second).IsEmpty()) label += "-" + TrimField(second);
  return label;
}

// Makes the names unique: every later holder of a name equal to name i gets the next digit, appended to a
// name of one or two characters and in place of the third character of one of three. A repeated name of
// four to eight characters cannot be changed so: false.
bool MakeUnique(std::vector<CString>& names) {
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i].IsEmpty()) continue;
    char digit = '1';
    for (size_t j = 0; j < names.size(); ++j) {
      if (j == i || names[j] != names[i]) continue;
      const int length = names[j].GetLength();
      if (length >= 4) return false;
      if (length == 3)
        names[j].SetAt(2, digit);
      else
        names[j] += digit;
      ++digit;
    }
  }
  return true;
}

// Reads the electrode name file: `count` names, then the sleep pairs (fewer than `storedChannels`).
// false when the file cannot be opened (it is then as absent) or a name cannot be made unique (*refused).
bool ReadNameFile(const CString& path, size_t count, int storedChannels, std::vector<CString>* names,
                  std::vector<SleepPair>* pairs, bool* refused) {
  *refused = false;
  CStdioFile file;
  if (path.IsEmpty() || !file.Open(path, CFile::modeRead | CFile::shareDenyNone | CFile::typeText)) return false;
  names->assign(count, CString());
  pairs->clear();
  auto nextLine = [&file](CString& line) {
    if (!file.ReadString(line)) return false;
    if (!line.IsEmpty() && (line[line.GetLength() - 1] == '\r' || line[line.GetLength() - 1] == '\n'))
      line = line.Left(line.GetLength() - 1);
    return true;
  };
  CString line;
  for (size_t k = 0; k < count && nextLine(line); ++k) {
    const int equal = line.Find('=');
    (*names)[k] = (equal >= 0 ? line.Mid(equal + 1) : line).Left(nkfmt::kElectrodeNameChars);
  }
  if (!MakeUnique(*names)) {
    *refused = true;
    return false;
  }
  if (nextLine(line) && line.GetLength() >= 2 && line.Left(2).CompareNoCase("sl") == 0) {
    const LONG n = dosfmt::ParseInt(line.GetString() + 2, 5);
    for (LONG p = 0; n > 0 && n < storedChannels && p < n && nextLine(line); ++p) {
      SleepPair pair;
      pair.first = IntOf(line);
      pair.second = line.GetLength() > 3 ? IntOf(line.Mid(3)) : 0;
      pairs->push_back(pair);
    }
  }
  return true;
}

// The built-in or thread table's names of the codes.
std::vector<CString> TableNames(int eeg2100) {
  std::vector<CString> names;
  if (eeg2100) {
    for (UINT code = 0; code < nkfmt::kNames2100; ++code) names.push_back(nkfmt::Name2100(code));
  } else {
    for (UINT code = 0; code < nkfmt::kNames1100; ++code) names.push_back(nkfmt::GetElectrodeName1100(code));
  }
  return names;
}

// The "Sleep" montage's channel of a pair, labelled and computed alike.
CString SleepLabel(const SleepPair& pair, const SleepPair& firstPair, const std::vector<CString>& names,
                   const CPhysicalMontage& montage) {
  auto nameOf = [&names](LONG number) {
    return number >= 1 && static_cast<size_t>(number) <= names.size() ? names[static_cast<size_t>(number) - 1]
                                                                       : CString();
  };
  auto isElectrode = [&](LONG number) { return number != 0 && montage.CheckElectrode(nameOf(number)) != 0; };
  CString label;
  if (isElectrode(pair.first)) {
    label = nameOf(pair.first);
    if (isElectrode(pair.second)) label += "-";
  }
  if (isElectrode(pair.second))
    label += nameOf(pair.second);
  else
    label.Empty();
  if (label.IsEmpty()) label = nameOf(firstPair.first) + "-" + nameOf(firstPair.first);
  label.TrimRight(' ');
  if (!label.IsEmpty() && label[label.GetLength() - 1] == '-') label = label.Left(label.GetLength() - 1);
  return label;
}

}  // namespace

int CNkFileConverter::ReadMontagesCalibration(CPhysicalMontage** montage, CCalibration** calibration, int eeg2100) {
  *calibration = nullptr;
  CPhysicalMontage* physical = new CPhysicalMontage("EEG-2100", 1);
  *montage = physical;
  CRecordingMontage* recording = physical->CreateRecordingMontage();
  recording->SetMontageName("Referential");
  if (!ReadHeader()) return 0;
  const UINT frequency = m_layout.frequency;
  const bool settings = m_bSettings != 0;

  std::vector<CString> names;
  std::vector<SleepPair> pairs;
  bool fromFile = false;
  if (settings) {
    CFileProfile profile;
    CString path;
    if (profile.Open(CString(KvtGetUserPath()) + kSettingsFile, 1)) profile.Read(kInitSection, "Electrode Names", path);
    bool refused = false;
    fromFile = ReadNameFile(path, eeg2100 ? nkfmt::kNames2100 : nkfmt::kNames1100, m_nStoredChannels, &names, &pairs,
                            &refused);
    if (refused) return 0;
  }
  if (!fromFile) names = TableNames(eeg2100);

  recording->SetBaseFrequency(frequency);
  physical->AddElectrode(kReference, CPolar3D(0, 0, 0));
  const std::vector<TraceDefinition> traces = ReadTraceDefinitions(settings);
  for (int i = 0; i < m_nStoredChannels; ++i) {
    const int code = m_electrodeCodes[i];
    const CString name = code >= 0 && static_cast<size_t>(code) < names.size() ? names[code] : CString();
    if (name.IsEmpty()) return 0;
    physical->AddElectrode(name, CPolar3D(0, 0, 0));
    const CString reference = IsReferentialCode(code) ? kReference : "";
    UINT type = 1, unit = 1;
    if (const TraceDefinition* d = FindTrace(traces, ChannelPairLabel(name, reference))) {
      type = d->type;
      unit = d->unit;
    }
    if (!recording->AddChannel(name, reference, type, unit, frequency, 0x000000, 0, "")) return 0;
  }

  if (!ReadCalibration(calibration, physical)) return 0;

  if (!pairs.empty()) {
    CReformatedMontage* sleep = recording->CreateReformatedMontage();
    if (sleep != nullptr) {
      sleep->SetMontageName("Sleep");
      for (const SleepPair& pair : pairs) {
        const CString label = SleepLabel(pair, pairs.front(), names, *physical);
        sleep->AddChannel(label, label, 0x000000);
      }
    }
  }

  const bool positioned = physical->GetNumElectrodes() > 0 && dosfmt::PlaceStandardElectrodes(*physical);
  physical->SetMapType(positioned ? 1 : 0);
  return 1;
}

int CNkFileConverter::ReadCalibration(CCalibration** calibration, CPhysicalMontage* montage) {
  CCalibration* made = new CCalibration;
  *calibration = made;
  if (!ReadHeader()) return 0;
  if (!made->Create(static_cast<UINT>(m_nStoredChannels), kAdLow, kVoltLow, kAdHigh, kVoltHigh, m_layout.frequency))
    return 0;
  const std::vector<TraceDefinition> traces = ReadTraceDefinitions(m_bSettings != 0);
  CRecordingMontage* recording = montage != nullptr && montage->GetNumRecordingMontages() > 0
                                     ? montage->GetRecordingMontageAt(0)
                                     : nullptr;
  for (int i = 0; i < m_nStoredChannels; ++i) {
    const UINT c = static_cast<UINT>(i);
    const bool inMontage = recording != nullptr && c < recording->GetNumChannels();
    const CString label =
        inMontage ? ChannelPairLabel(recording->GetElectrodeName1(c), recording->GetElectrodeName2(c)) : CString();
    float voltLow = kVoltLow, voltHigh = kVoltHigh, worldLow, worldHigh;
    if (const TraceDefinition* d = inMontage ? FindTrace(traces, label) : nullptr) {
      voltLow = d->voltLow;
      voltHigh = d->voltHigh;
      worldLow = d->worldLow;
      worldHigh = d->worldHigh;
    } else if (IsEegCode(m_electrodeCodes[i])) {
      // The amplifier's EEG scale: 10,240 AD units per millivolt.
      worldHigh = static_cast<float>(32767 * 1000 / 10240.0);
      worldLow = static_cast<float>(-32768 * 1000 / 10240.0);
    } else {
      // The DC inputs: 2.73 AD units per world unit, in millivolts.
      worldHigh = 32767 / 2.73f;
      worldLow = -32768 / 2.73f;
      if (inMontage)
        recording->ReplaceChannelConfirmed(c, recording->GetElectrodeName1(c), recording->GetElectrodeName2(c), 1, 2,
                                           recording->GetFrequency(c), recording->GetColor(c), 0, "");
    }
    made->SetCalibFromPoints(c, -1, voltLow, worldLow, -1, voltHigh, worldHigh);
  }
  return 1;
}
