// Native recordings for the tests and fuzz targets of the programs, written by the suite's own writer: by
// default one channel at 256 Hz, records of 64 samples (the writer's record length) whose time is the
// recording's start plus the record number in seconds, the groups and events a test names. The status
// reader covers the stretch after each recording start with one hidden sample section (to the next start,
// the last one to the latest section's end), which a test that writes recording starts sees among the events.
#pragma once

#include <algorithm>
#include <functional>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/archive.h"
#include "platform/base/cstring.h"
#include "platform/base/file.h"
#include "wavestore/files/sigfile.h"
#include "wavestore/model/calib.h"
#include "wavestore/model/fileheader.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/ptntinfo.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/reformmtg.h"
#include "wavestore/model/sigrec.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"

namespace nativerecording {

struct GroupSpec {
  CString id;
  CString name;
  UINT type = 3;
  UINT flags = 0;
  UINT access = 7;
  UINT extent = 0;
  std::vector<std::pair<CString, CString>> properties{};  // group properties: key, value
  UINT visibility = 1;
  // Default event names (the group then names its events from them; types 2 and 3 only).
  std::vector<CString> defaultEvents{};
};

// An event of group `group` (an index into the groups given) over signal-file samples. Times follow the
// samples unless beginSeconds is set (then the event begins that many seconds after the start and ends
// (end - begin) / 256 s later).
struct ItemSpec {
  int group = 0;
  LONG begin = 0;
  LONG end = 0;
  CString name;
  double beginSeconds = -1;
  CString channel{};
  std::vector<std::pair<CString, CString>> properties{};  // event properties: key, value
};

inline CSDateTime Start() { return CSDateTime(2020, 5, 4, 10, 0, 0, 0); }
inline CSDateTime TimeOf(double sample) { return Start() + CSTimeSpan(sample / 256.0); }

// The recording-start group, the sample-section group and the annotation group, as most tests use them.
inline GroupSpec StartGroup() { return {"6F80B696-F252-4D4E-8B70-CCBBA0AB2374", "Aufzeichnungsbeginn", 0, 0, 7, 0}; }
inline GroupSpec SectionGroup() { return {"3B105C44-0417-4B59-9B0A-5E6AC9291806", "Sampleabschnitt", 1, 0, 7, 1}; }
inline GroupSpec AnnotationGroup() { return {"99E65CBA-9E82-417A-90A7-B398116464A2", "Anmerkung", 3, 0, 7, 0}; }

// The sleep-stage group with its properties (an epoch of 30 s unless given).
inline GroupSpec StageGroup(std::vector<std::pair<CString, CString>> properties = {{"EpochLength", "30"}}) {
  return {StsGroupId::kSleepStages, "Stad.", 4, 0, 7, 0, std::move(properties)};
}

// A stage event of group `group` that begins (and ends) `seconds` after the start.
inline ItemSpec Stage(int group, double seconds, std::vector<std::pair<CString, CString>> properties) {
  ItemSpec item{group, static_cast<LONG>(seconds * 256), static_cast<LONG>(seconds * 256), "W"};
  item.beginSeconds = seconds;
  item.properties = std::move(properties);
  return item;
}

// A recorded channel: electrode 1 (a standard position is not needed), channel type and frequency.
struct ChannelSpec {
  CString electrode;
  UINT type = 1;
  UINT frequency = 256;
  // Electrode 2 (empty: none).
  CString reference = "";
};

// A display montage of the recording montage: its name and (label, formula) channels.
struct MontageSpec {
  CString name;
  std::vector<std::pair<CString, CString>> channels;
};

// What the records hold: the channels, the base frequency, the converter's range (AD counts over world
// values), the value of each sample (channel, sample of that channel from the start; null: 0) and the
// display montages.
struct SignalSpec {
  std::vector<ChannelSpec> channels{{"E1", 1, 256}};
  UINT baseFrequency = 256;
  short adMin = -2048;
  float worldMin = -0.5f;
  short adMax = 2047;
  float worldMax = 0.5f;
  std::function<float(UINT channel, LONG sample)> value = nullptr;
  std::vector<MontageSpec> montages;
  // Samples per record as another device stores them (the suite's writer always writes 64).
  WORD samplesRecord = 64;
  // Body positions of the calibration: threshold and name each (none: the calibration has none).
  std::vector<std::pair<WORD, CString>> bodyPositions{};
  // Key and identifier of each body position, by position (none: empty keys, identifiers 0).
  std::vector<std::pair<CString, WORD>> bodyPositionKeys{};
  // The physical montage's map type, and electrode groups put into it before the channels' electrodes
  // (which then get no entry of their own when a group has them).
  UINT mapType = 0;
  std::function<void(CPhysicalMontage*)> electrodeGroups = nullptr;
  // The patient's first and last name.
  CString firstName = "";
  CString lastName = "";
  // The patient's identifier.
  CString patientId = "";
  // Where it was recorded.
  CString institution = "Labor";
  // The time of record r in seconds after the start (null: r), so that a recording can pause between
  // sections as a recorder's does.
  std::function<double(LONG record)> recordSeconds = nullptr;
};

// Finds the bytes and rewrites the WORD at the offset inside them; false when they are not there once.
inline bool RewriteWord(std::vector<BYTE>& data, const std::vector<BYTE>& pattern, size_t offset, WORD value) {
  auto at = std::search(data.begin(), data.end(), pattern.begin(), pattern.end());
  if (at == data.end() || std::search(at + 1, data.end(), pattern.begin(), pattern.end()) != data.end()) return false;
  at[static_cast<std::ptrdiff_t>(offset)] = static_cast<BYTE>(value & 0xFF);
  at[static_cast<std::ptrdiff_t>(offset) + 1] = static_cast<BYTE>(value >> 8);
  return true;
}

// The montage stored and read back with its recording montage's samples per record rewritten (the WORD
// before the base frequency), so that its channels have that many samples; null when that fails.
inline CPhysicalMontage* WithSamplesRecord(CPhysicalMontage* montage, WORD samples, WORD base) {
  CMemFile out;
  {
    CArchive ar(&out, CArchive::store);
    ar << montage;
    ar.Close();
  }
  delete montage;
  std::vector<BYTE> data(static_cast<size_t>(out.GetLength()));
  out.SeekToBegin();
  out.Read(data.data(), static_cast<UINT>(data.size()));
  if (!RewriteWord(data, {64, 0, static_cast<BYTE>(base & 0xFF), static_cast<BYTE>(base >> 8)}, 0, samples))
    return nullptr;
  CMemFile in(data.data(), static_cast<UINT>(data.size()));
  CArchive ar(&in, CArchive::load);
  return static_cast<CPhysicalMontage*>(ar.ReadObject(RUNTIME_CLASS(CPhysicalMontage)));
}

// Writes records [from, to) of the signal into the open file; false when a write failed.
inline bool WriteRecords(CSigFile* file, LONG from, LONG to, const SignalSpec& signal) {
  CFmtSigRec* record = file->CreateCompatibleFmtCapturon();
  bool written = true;
  for (LONG r = from; r < to && written; ++r) {
    const double seconds = signal.recordSeconds ? signal.recordSeconds(r) : static_cast<double>(r);
    record->SetTime(Start() + CSTimeSpan(seconds));
    for (UINT c = 0; c < record->GetNumChannels(); ++c) {
      const LONG n = static_cast<LONG>(record->GetNumSamples(c));
      for (LONG s = 0; s < n; ++s) record->SetAt(c, s, signal.value ? signal.value(c, r * n + s) : 0.0f);
    }
    file->MoveTo(r);
    written = file->Write(record) != 0;
  }
  delete record;
  return written;
}

// Adds the events to the open file; an event's group indexes `groups` (one outside it is left out).
inline void AddItems(CSigFile* file, const std::vector<CStatusGroup*>& groups, const std::vector<ItemSpec>& items) {
  for (const ItemSpec& i : items) {
    if (i.group < 0 || i.group >= static_cast<int>(groups.size())) continue;
    const CSDateTime begin =
        i.beginSeconds >= 0 ? Start() + CSTimeSpan(i.beginSeconds) : TimeOf(static_cast<double>(i.begin));
    const CSDateTime end = begin + CSTimeSpan((static_cast<double>(i.end) - i.begin) / 256.0);
    auto* item = new CStatusItem(groups[i.group], i.begin, begin, i.end, end, i.channel, i.name, "", 0x00FF00, 1);
    for (const auto& [key, value] : i.properties) item->SetPropertyValueAt(key, value);
    file->AddStatusItem(item);
  }
}

// Writes the recording; false when the writer failed.
inline bool MakeRecording(const std::string& path, LONG records, const std::vector<GroupSpec>& groups,
                          const std::vector<ItemSpec>& items, const SignalSpec& signal = SignalSpec()) {
  auto* montage = new CPhysicalMontage("Test", signal.mapType);
  if (signal.electrodeGroups) signal.electrodeGroups(montage);
  for (const ChannelSpec& c : signal.channels)
    for (const CString& name : {c.electrode, c.reference})
      if (!name.IsEmpty() && montage->GetElectrodeNumber(name) < 0 && !montage->IsElecOfGroup(name))
        montage->AddElectrode(name, CPhysicalMontage::GetStdElecPosition("Cz"));
  CRecordingMontage* recording = montage->CreateRecordingMontage();
  recording->SetMontageName("Rec");
  recording->SetBaseFrequency(signal.baseFrequency);
  for (const ChannelSpec& c : signal.channels)
    recording->AddChannel(c.electrode, c.reference, c.type, 1, c.frequency, 0, 1, "");
  for (const MontageSpec& m : signal.montages) {
    CReformatedMontage* display = recording->CreateReformatedMontage();
    display->SetMontageName(m.name);
    for (const auto& [label, formula] : m.channels)
      if (!display->AddChannel(label, formula, 0x0000FF)) {
        // A formula the montage refuses: nothing was written, and the montage is still this function's.
        delete montage;
        return false;
      }
  }
  const UINT channels = static_cast<UINT>(signal.channels.size());
  if (signal.samplesRecord != 64) {
    montage = WithSamplesRecord(montage, signal.samplesRecord, static_cast<WORD>(signal.baseFrequency));
    if (montage == nullptr) return false;
  }
  LONG error = 0;
  auto* calibration =
      new CCalibration(channels, signal.adMin, signal.worldMin, signal.adMax, signal.worldMax, signal.baseFrequency);
  if (!signal.bodyPositions.empty()) {
    const UINT count = static_cast<UINT>(signal.bodyPositions.size());
    calibration->SetBposArrSize(count);
    calibration->SetNumBpos(count);
    for (UINT i = 0; i < count; ++i) {
      calibration->SetBposThresAt(i, signal.bodyPositions[i].first);
      calibration->SetBposNamesAt(i, signal.bodyPositions[i].second);
      if (i < signal.bodyPositionKeys.size()) {
        calibration->SetBposKeysAt(i, signal.bodyPositionKeys[i].first);
        calibration->SetBposUidAt(i, signal.bodyPositionKeys[i].second);
      }
    }
  }
  auto* patient = new CPatientInfo;
  patient->SetFirstName(signal.firstName);
  patient->SetLastName(signal.lastName);
  patient->SetPatientId1(signal.patientId);
  CSigFile* file = CSigFile::Create(path.c_str(), new CFileHeader("Test", signal.institution, 1, Start()), patient, montage,
                                    calibration, 1, &error);
  if (file == nullptr) return false;
  std::vector<CStatusGroup*> made;
  for (const GroupSpec& g : groups) {
    made.push_back(new CStatusGroup(g.id, g.name, "", g.type, g.flags, g.extent, static_cast<UINT>(-1), "", 0x00FF00,
                                    g.access, g.visibility, 0));
    for (const auto& [key, value] : g.properties) made.back()->AddGroupProperty(key, "", value);
    if (!g.defaultEvents.empty()) made.back()->SetGroupEventNameType(1);
    for (const CString& name : g.defaultEvents) made.back()->AddDefaultEvent(name, 0x0000FF);
    // The event property keys the group's events use.
    for (const ItemSpec& i : items) {
      if (i.group != static_cast<int>(made.size()) - 1) continue;
      for (const auto& property : i.properties) {
        bool known = false;
        for (int k = 0; k < made.back()->GetNumProperties(); ++k) known = known || made.back()->GetPropertyKeyAt(k) == property.first;
        if (!known) made.back()->AddProperty(property.first, "");
      }
    }
    file->AddGroup(made.back());
  }
  AddItems(file, made, items);
  const bool written = WriteRecords(file, 0, records, signal);
  if (file->Close() == 0 || !written) return false;
  if (signal.samplesRecord == 64) return true;
  // The stored codec (schema 1, channels, record size, samples per record, the table) names the samples
  // per record of the montage it was made from.
  // The writer names its files in upper case.
  std::filesystem::path stored(path);
  std::string name = stored.stem().string();
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  stored.replace_filename(name + ".STS");
  std::vector<BYTE> bytes;
  {
    std::ifstream in(stored, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Each channel holds its share of the record's samples (a channel at half the base rate half of them).
  UINT recordSize = 8;
  for (const ChannelSpec& c : signal.channels)
    recordSize += 2 * static_cast<UINT>(static_cast<ULONGLONG>(signal.samplesRecord) * c.frequency / signal.baseFrequency);
  if (!RewriteWord(bytes,
                   {1, 0, static_cast<BYTE>(channels), static_cast<BYTE>(channels >> 8),
                    static_cast<BYTE>(recordSize & 0xFF), static_cast<BYTE>(recordSize >> 8), 64, 0},
                   6, signal.samplesRecord))
    return false;
  std::ofstream(stored, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                               static_cast<std::streamsize>(bytes.size()));
  return true;
}

// Goes on writing the recording as a recorder does between two looks of a program that follows it: opens
// it for writing, appends `records` records of the signal at its record count, adds the events (their groups
// index the recording's groups), flushes and closes it; false when the file could not be opened or written.
inline bool GrowRecording(const std::string& path, LONG records, const std::vector<ItemSpec>& items,
                          const SignalSpec& signal = SignalSpec()) {
  LONG error = 0;
  CSigFile* file = CSigFile::Open(path.c_str(), 0, &error, 0);
  if (file == nullptr) return false;
  if (file->IsReadOnly()) {
    file->Close();
    return false;
  }
  const LONG from = file->GetNumRecords();
  const bool written = WriteRecords(file, from, from + records, signal);
  std::vector<CStatusGroup*> groups;
  for (UINT g = 0; g < file->GetNumGroups(); ++g) groups.push_back(const_cast<CStatusGroup*>(file->GetGroupAt(g)));
  AddItems(file, groups, items);
  const bool flushed = file->Flush() != 0;
  return file->Close() != 0 && written && flushed;
}

// Appends `records` records of the signal to the recording, as a recorder goes on writing it (the events
// stay as they are); false when the file could not be opened or written.
inline bool AppendRecords(const std::string& path, LONG records, const SignalSpec& signal = SignalSpec()) {
  return GrowRecording(path, records, {}, signal);
}

}  // namespace nativerecording
