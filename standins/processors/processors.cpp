// The processing stand-in: scriptable processors that answer as their script says and log every call, and
// two small real detectors (a threshold and a section detector) for runs end to end. See processorscript.h.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "platform/base/file.h"
#include "platform/base/inprocserver.h"
#include "standins/processors/processorscript.h"

namespace {

// Live processor objects; together with g_locks, which the class factories are given, it decides
// in DllCanUnloadNow whether the library may go.
std::atomic<LONG> g_objects{0};
std::atomic<LONG> g_locks{0};
// One script per scripted class, not per object: all objects of a class read the same script and
// write what they receive back into it. ProcessorScriptOf hands these out for setting up and
// inspecting.
ProcessorScript g_scripts[kScriptedClasses];
ProcessorLog g_log;

// Copies a text for an out-parameter. By COM custom the receiver frees it, so a pointer into a
// script's own string must not be handed out instead.
char* TaskText(const std::string& text) { return platform::TaskMemText(text.c_str()); }

// A std::string must not be built from a null pointer; this also makes a null argument visible in
// the log and usable as the key "(null)" in the script's maps.
std::string Text(const char* text) { return text ? text : "(null)"; }

std::string TimeText(const SYSTEMTIME* t) {
  if (!t) return "(null)";
  // Large enough for nonsense times too: seven WORD fields of up to five digits, six separators
  // and the terminator need 42 characters.
  char text[48];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u.%03u", t->wYear, t->wMonth, t->wDay, t->wHour,
                t->wMinute, t->wSecond, t->wMilliseconds);
  return text;
}

// The samples of one record of the montage: the sum of its channels' samples per record.
size_t RecordSize(const tagKVTMTG& montage) {
  size_t size = 0;
  // The channel count is capped at KVT_MAX_CHANNELS and a negative sample count adds nothing, so
  // channels of 256, 128 and -1 samples give 384.
  const DWORD channels = montage.GetNumChannels() < KVT_MAX_CHANNELS ? montage.GetNumChannels() : KVT_MAX_CHANNELS;
  for (DWORD c = 0; c < channels; ++c) size += static_cast<size_t>(std::max<LONG>(montage.GetSamplesChannel(c), 0));
  return size;
}

// What every processor object of the library shares: its reference count and the contract's plumbing.
class ProcessorBase : public platform::ServerObject<IKvtProcessor> {
 public:
  ProcessorBase() : ServerObject(g_objects) {}
};

// ---- The scriptable processor ----------------------------------------------------------------------------

class ScriptedProcessor final : public ProcessorBase {
 public:
  // Keeps a reference, so a change to the script takes effect at the object's next call, and what
  // the object records stays readable after it is gone.
  explicit ScriptedProcessor(int index) : m_script(g_scripts[index]) {}

  STDMETHODIMP GetCategories(UINT* categories) override {
    Log("GetCategories");
    *categories = m_script.categories;
    return S_OK;
  }
  STDMETHODIMP GetName(char** name) override {
    Log("GetName");
    *name = TaskText(m_script.name);
    return S_OK;
  }
  STDMETHODIMP GetID(char** first, char** second, char** third) override {
    Log("GetID");
    *first = TaskText(m_script.ids[0]);
    *second = TaskText(m_script.ids[1]);
    *third = TaskText(m_script.ids[2]);
    return S_OK;
  }
  STDMETHODIMP InitSettings(int montageCount, tagKVTMTG* montages, IProcessingServices*, int mode,
                            char** error) override {
    Log("InitSettings", std::to_string(montageCount) + " " + std::to_string(mode));
    m_script.montageCount = montageCount;
    // Copied, because AppendRecord and AppendBuffer later work out from these montages how many
    // samples to take, when the caller's array may no longer exist.
    m_script.montages.assign(montages, montages + montageCount);
    *error = m_script.initSettingsText.empty() ? nullptr : TaskText(m_script.initSettingsText);
    // The result and the error text are scripted separately, so a failure without a text, or a
    // text with a success, can be played as well.
    return m_script.initSettingsResult;
  }
  STDMETHODIMP GetStaticSpecs(tagKVTPROCSTATICSPECS* specs) override {
    Log("GetStaticSpecs");
    *specs = m_script.specs;
    return S_OK;
  }
  STDMETHODIMP CheckGeneralSettingsFile(const char* path, int* info) override {
    Log("CheckGeneralSettingsFile", Text(path));
    *info = 0;
    // A path the script does not list gives 0. The info value is 0 in either case.
    const auto found = m_script.generalFileResult.find(Text(path));
    return found == m_script.generalFileResult.end() ? 0 : found->second;
  }
  STDMETHODIMP CheckParameterFile(const char* path, int* status) override {
    Log("CheckParameterFile", Text(path));
    // An entry holds the return value first and the status second: {1, 3} returns 1 and sets the
    // status to 3. An unlisted path gives 0 for both.
    const auto found = m_script.parameterFileResult.find(Text(path));
    *status = found == m_script.parameterFileResult.end() ? 0 : found->second.second;
    return found == m_script.parameterFileResult.end() ? 0 : found->second.first;
  }
  STDMETHODIMP SetParameters(int montageIndex, const char* general, const char* additional, int* status) override {
    Log("SetParameters", std::to_string(montageIndex) + " \"" + Text(general) + "\" \"" + Text(additional) + "\"");
    // The most specific entry wins: for montage 1 and the file a.set the key "1:a.set" is tried
    // first, then "a.set", and last the script's general status. The answer goes out through the
    // status alone; the call itself returns S_OK.
    auto found = m_script.setParametersStatusFor.find(std::to_string(montageIndex) + ":" + Text(general));
    if (found == m_script.setParametersStatusFor.end()) found = m_script.setParametersStatusFor.find(Text(general));
    *status = found == m_script.setParametersStatusFor.end() ? m_script.setParametersStatus : found->second;
    return S_OK;
  }
  STDMETHODIMP EditGeneralSettings(const char* settingsPath, int montageIndex, char** path) override {
    Log("EditGeneralSettings", Text(settingsPath) + " " + std::to_string(montageIndex) + " " + Text(*path));
    // Plays the two ways a processor can answer with a path: replacing the caller's buffer or
    // writing into it. With no edited file in the script, the caller's path stays untouched.
    if (!m_script.editedFile.empty() && m_script.replacesEditedBuffer) {
      // The old buffer must come from the COM task allocator, as must the new one that takes its
      // place, since the caller goes on to own it.
      CoTaskMemFree(*path);
      *path = TaskText(m_script.editedFile);
    } else if (!m_script.editedFile.empty()) {
      // The caller's buffer must hold 260 bytes whatever the length of the path: strncpy fills up
      // with zeros to 259, and the terminator goes into the last byte.
      std::strncpy(*path, m_script.editedFile.c_str(), 259);
      (*path)[259] = '\0';
    }
    return S_OK;
  }
  STDMETHODIMP GetProcessorGuid(char** guid) override {
    Log("GetProcessorGuid");
    // Counts the texts handed out, also while the script is quiet and logs nothing.
    ++m_script.guidTexts;
    *guid = TaskText(m_script.guid);
    return S_OK;
  }
  STDMETHODIMP InitProcessing(int montageIndex, const char* general, const char* additional, char** error) override {
    Log("InitProcessing", std::to_string(montageIndex) + " \"" + Text(general) + "\" \"" + Text(additional) + "\"");
    // AppendBuffer picks its montage by this index, so it has to be set before buffers arrive.
    m_script.montageIndex = montageIndex;
    *error = m_script.initProcessingText.empty() ? nullptr : TaskText(m_script.initProcessingText);
    return m_script.initProcessingResult;
  }
  STDMETHODIMP GetCreationDelays(tagKVTDELAYS* delays) override {
    Log("GetCreationDelays");
    *delays = m_script.delays;
    return S_OK;
  }
  // A groupCount of zero or more overrides the true number, so a script can announce more or fewer
  // groups than it has: with one group, 3 reports 3 and -1 reports 1.
  STDMETHODIMP GetNumGroups(UINT* count) override {
    Log("GetNumGroups");
    *count = m_script.groupCount >= 0 ? static_cast<UINT>(m_script.groupCount)
                                      : static_cast<UINT>(m_script.groups.size());
    return S_OK;
  }
  STDMETHODIMP GetGroupAt(UINT index, tagKVTGROUP* group) override {
    Log("GetGroupAt", std::to_string(index));
    // Past the end the caller's group is left as it was and the call still succeeds, which can
    // happen when groupCount announces more than there are.
    if (index < m_script.groups.size()) *group = m_script.groups[index];
    return S_OK;
  }
  STDMETHODIMP Start(LONG firstSample) override {
    Log("Start", std::to_string(firstSample));
    return S_OK;
  }
  STDMETHODIMP AppendRecord(SYSTEMTIME* time, float* samples, UINT state, int connected) override {
    // Quiet drops the samples as well as the log line, so a long run does not pile up records in
    // memory.
    if (m_script.quiet) return S_OK;
    Log("AppendRecord", TimeText(time) + " " + std::to_string(state) + " " + std::to_string(connected));
    if (!m_script.montages.empty()) {
      // Records are measured by the first montage, unlike buffers, which follow the index given to
      // InitProcessing. Before InitSettings there is no montage, and the call is only logged.
      const size_t size = RecordSize(m_script.montages[0]);
      // Null samples are kept as an empty record, so the number of records still matches the
      // number of calls.
      m_script.records.emplace_back(samples, samples + (samples ? size : 0));
    }
    return S_OK;
  }
  STDMETHODIMP AppendBuffer(SYSTEMTIME* time, float* buffer, UINT state, int connected) override {
    if (m_script.quiet) return S_OK;
    Log("AppendBuffer", TimeText(time) + " " + std::to_string(state) + " " + std::to_string(connected));
    const int index = m_script.montageIndex;
    // Stays 0 for a null buffer or an index without a montage, so nothing is read from the
    // pointer. An empty entry is stored all the same, which keeps buffers and bufferTimes in step:
    // entry n of both belongs to the same call.
    size_t size = 0;
    if (buffer && index >= 0 && index < static_cast<int>(m_script.montages.size()))
      size = RecordSize(m_script.montages[static_cast<size_t>(index)]);
    m_script.buffers.emplace_back(buffer, buffer + size);
    m_script.bufferTimes.push_back(time ? *time : SYSTEMTIME{});
    return S_OK;
  }
  STDMETHODIMP RetrieveItem(tagKVTITEM* item) override {
    Log("RetrieveItem");
    // The result says whether an item was delivered: 0 with one, 1 when the queue is empty and the
    // caller's item is untouched. Callers repeat the call until they get 1.
    if (m_script.items.empty()) return 1;
    std::memcpy(item, &m_script.items.front(), sizeof *item);
    m_script.items.pop_front();
    return 0;
  }
  STDMETHODIMP Stop(SYSTEMTIME* endTime) override {
    Log("Stop", TimeText(endTime));
    // A null end time leaves the script's earlier stop time standing.
    if (endTime) m_script.stopTime = *endTime;
    return S_OK;
  }
  STDMETHODIMP EndProcessing(ISigFile*) override {
    Log("EndProcessing");
    return S_OK;
  }
  STDMETHODIMP GetAdjParams(tagKVTPARAMSPEC* parameter) override {
    Log("GetAdjParams");
    *parameter = m_script.adjustable;
    return S_OK;
  }
  STDMETHODIMP SetAdjParam(float value, int index) override {
    Log("SetAdjParam", std::to_string(index));
    // The value is found only here; the log line names just the index.
    m_script.adjusted.emplace_back(value, index);
    return S_OK;
  }

 private:
  void Released() override { Log("Release"); }
  void Log(const char* operation, const std::string& arguments = std::string()) {
    if (m_script.quiet) return;
    // The log is shared by all scripted processors, so a line is added under its lock. It reads
    // script name, operation, arguments, as in "P SetAdjParam 2" for a script named P.
    std::lock_guard<std::mutex> guard(g_log.lock);
    g_log.lines.push_back(m_script.name + " " + operation + (arguments.empty() ? "" : " " + arguments));
  }

  ProcessorScript& m_script;
};

// ---- The detectors -----------------------------------------------------------------------------------------

// The level of a settings file: its text "level=<number>"; false when the file cannot be read or says
// nothing of a level.
bool ReadLevel(const char* path, float* level) {
  CFile file;
  if (!path || !*path || !file.Open(path, CFile::modeRead | CFile::shareDenyNone)) return false;
  char text[256] = {};
  // One byte is left for the terminator, so only the first 255 bytes of the file are searched; a
  // level further down is not found.
  const UINT read = file.Read(text, sizeof text - 1);
  text[read] = '\0';
  const char* at = std::strstr(text, "level=");
  if (!at) return false;
  char* end = nullptr;
  // The number starts after the six characters of "level=", so "level=75.5" gives 75.5. If strtod
  // takes no character, end stays at the start and the file counts as having no level. The
  // caller's value is changed only on success.
  const double value = std::strtod(at + 6, &end);
  if (end == at + 6) return false;
  *level = static_cast<float>(value);
  return true;
}

// What both detectors share: the montage they read, their settings file, the sample numbers of the records
// fed and the queue of items found.
class Detector : public ProcessorBase {
 public:
  Detector(const char* name, const char* folder, const char* groupId, const char* groupName, DWORD type,
           DWORD extent)
      : m_name(name), m_folder(folder), m_groupId(groupId), m_groupName(groupName), m_type(type), m_extent(extent) {}

  STDMETHODIMP GetCategories(UINT* categories) override {
    *categories = 1;
    return S_OK;
  }
  STDMETHODIMP GetName(char** name) override {
    *name = TaskText(m_name);
    return S_OK;
  }
  STDMETHODIMP GetID(char** first, char** second, char** third) override {
    *first = TaskText(m_name);
    *second = TaskText(m_folder);
    *third = TaskText("1.0");
    return S_OK;
  }
  STDMETHODIMP InitSettings(int montageCount, tagKVTMTG* montages, IProcessingServices*, int, char** error) override {
    *error = nullptr;
    // A negative count is taken as zero, which leaves no montage, so that SetParameters and
    // InitProcessing refuse each index.
    m_montages.assign(montages, montages + std::max(montageCount, 0));
    return 0;
  }
  STDMETHODIMP GetStaticSpecs(tagKVTPROCSTATICSPECS* specs) override {
    std::memset(specs, 0, sizeof *specs);
    specs->SetUsesMontage(1);
    specs->SetUsesGeneralSettingsFile(1);
    specs->SetRunsDuringRecording(1);
    kvtrecord::SetText(specs->szSettingsFolder, m_folder.c_str());
    return S_OK;
  }
  // Success is 0 here: a file with a readable level gives 0, any other 1.
  STDMETHODIMP CheckGeneralSettingsFile(const char* path, int* info) override {
    *info = 0;
    float level = 0;
    return ReadLevel(path, &level) ? 0 : 1;
  }
  STDMETHODIMP CheckParameterFile(const char*, int* status) override {
    *status = 0;
    return 1;
  }
  // Only checks: the status is 2 for an index without a montage, 3 for a file without a level,
  // else 0. The level read here is dropped; InitProcessing reads the file again and keeps it.
  STDMETHODIMP SetParameters(int montageIndex, const char* general, const char*, int* status) override {
    float level = 0;
    *status = montageIndex < 0 || montageIndex >= static_cast<int>(m_montages.size()) ? 2
              : !ReadLevel(general, &level)                                             ? 3
                                                                                        : 0;
    return S_OK;
  }
  STDMETHODIMP EditGeneralSettings(const char*, int, char**) override { return S_OK; }
  // The group's id in braces doubles as the processor's GUID.
  STDMETHODIMP GetProcessorGuid(char** guid) override {
    *guid = TaskText(std::string("{") + m_groupId + "}");
    return S_OK;
  }
  STDMETHODIMP InitProcessing(int montageIndex, const char* general, const char*, char** error) override {
    *error = nullptr;
    // The index is tested first, so a bad one leaves m_level alone. This call has to come before
    // Start, which derives its starting values from the level.
    if (montageIndex < 0 || montageIndex >= static_cast<int>(m_montages.size()) || !ReadLevel(general, &m_level)) {
      *error = TaskText("Keine Schwelle");
      return 1;
    }
    m_montage = m_montages[static_cast<size_t>(montageIndex)];
    // Items left over from an earlier run must not turn up in this one.
    m_items.clear();
    return 0;
  }
  STDMETHODIMP GetCreationDelays(tagKVTDELAYS* delays) override {
    std::memset(delays, 0, sizeof *delays);
    return S_OK;
  }
  STDMETHODIMP GetNumGroups(UINT* count) override {
    *count = 1;
    return S_OK;
  }
  STDMETHODIMP GetGroupAt(UINT, tagKVTGROUP* group) override {
    // Cleared first, so that fields not set below are zero whatever the caller passed. The index
    // is ignored, as there is only one group.
    std::memset(group, 0, sizeof *group);
    kvtrecord::SetText(group->szGroupId, m_groupId.c_str());
    kvtrecord::SetText(group->szGroupName, m_groupName.c_str());
    group->SetGroupType(m_type);
    group->SetExtent(m_extent);
    // Follows the extent: the section detector with extent 1 gets -1, the same channel its items
    // carry, and the threshold detector with extent 0 gets -2.
    group->SetChannel(m_extent ? -1 : -2);
    group->SetGroupColor(0x0000FF);
    group->SetVisibility(1);
    group->SetAccess(1);
    return S_OK;
  }
  STDMETHODIMP Start(LONG firstSample) override {
    m_next = firstSample;
    // Starts each channel just below the level, so a recording that begins above it counts as a
    // crossing: with a level of 50 the previous value is 49, and a first sample of 60 is reported.
    m_previous.assign(KVT_MAX_CHANNELS, m_level - 1);
    // Likewise, a first sample at or above the level opens a section at once.
    m_above = false;
    return S_OK;
  }
  // Records are ignored; detection works on the samples passed to AppendBuffer.
  STDMETHODIMP AppendRecord(SYSTEMTIME*, float*, UINT, int) override { return S_OK; }
  STDMETHODIMP AppendBuffer(SYSTEMTIME*, float* buffer, UINT, int) override {
    const LONG spr = static_cast<LONG>(m_montage.GetSamplesRecord());
    if (buffer) {
      const DWORD channels = std::min<DWORD>(m_montage.GetNumChannels(), KVT_MAX_CHANNELS);
      // The buffer holds one channel after the other, each with its own number of samples. Items
      // found in one buffer are therefore queued by channel, not by time.
      const float* samples = buffer;
      for (DWORD c = 0; c < channels; ++c) {
        const LONG count = std::max<LONG>(m_montage.GetSamplesChannel(c), 0);
        // Spreads a slower channel over the record: with 256 samples per record and 64 in the
        // channel the step is 4, so its sample 3 lies at m_next + 12. The step is at least 1, even
        // if a channel has more samples than the record states.
        const LONG step = count > 0 ? std::max<LONG>(spr / count, 1) : 1;
        for (LONG i = 0; i < count; ++i) Look(c, samples[i], m_next + i * step);
        samples += count;
      }
    }
    // Moves on for a null buffer too, so that a gap does not shift the sample numbers of what
    // follows.
    m_next += spr;
    return S_OK;
  }
  STDMETHODIMP RetrieveItem(tagKVTITEM* item) override {
    if (m_items.empty()) return 1;
    // Copied out before pop_front destroys the element.
    std::memcpy(item, &m_items.front(), sizeof *item);
    m_items.pop_front();
    return 0;
  }
  STDMETHODIMP Stop(SYSTEMTIME*) override { return S_OK; }
  STDMETHODIMP EndProcessing(ISigFile*) override { return S_OK; }
  STDMETHODIMP GetAdjParams(tagKVTPARAMSPEC* parameter) override {
    std::memset(parameter, 0, sizeof *parameter);
    return S_OK;
  }
  STDMETHODIMP SetAdjParam(float, int) override { return S_OK; }

 protected:
  // One sample of channel c at its place in the recording.
  virtual void Look(DWORD channel, float value, LONG sample) = 0;
  // Queues one item for RetrieveItem, which hands them out in the order of reporting. The item is
  // cleared first, so fields not set here go out as zero.
  void Report(DWORD kind, LONG channel, LONG sample) {
    tagKVTITEM item;
    std::memset(&item, 0, sizeof item);
    item.SetKind(kind);
    item.SetChannel(channel);
    item.SetSample(static_cast<DWORD>(sample));
    kvtrecord::SetText(item.szName, m_groupName.c_str());
    item.SetColor(0x0000FF);
    item.SetVisibility(1);
    m_items.push_back(item);
  }

  float m_level = 0;
  // The last value of each channel. It persists between buffers, so a crossing that falls on the
  // border of two is still seen.
  std::vector<float> m_previous;
  bool m_above = false;

 private:
  std::string m_name, m_folder, m_groupId, m_groupName;
  DWORD m_type, m_extent;
  std::vector<tagKVTMTG> m_montages;
  tagKVTMTG m_montage{};
  // Sample number at which the next buffer starts, counted from the firstSample given to Start.
  LONG m_next = 0;
  std::deque<tagKVTITEM> m_items;
};

// Reports each upward crossing of the level, channel by channel. With a level of 50 the values 40,
// 55, 60, 45, 50 give two items, at 55 and at the final 50: staying above adds nothing, and
// reaching the level exactly counts.
class ThresholdDetector final : public Detector {
 public:
  ThresholdDetector()
      : Detector("Schwellenwert", "Schwelle", "5E0D2A10-7C3B-4A8E-9F21-3B6D7E8F9A01", "Schwelle", 0, 0) {}

 private:
  void Look(DWORD channel, float value, LONG sample) override {
    if (m_previous[channel] < m_level && value >= m_level) Report(0, static_cast<LONG>(channel), sample);
    m_previous[channel] = value;
  }
};

// Sections over the montage's first channel.
class SectionDetector final : public Detector {
 public:
  SectionDetector()
      : Detector("Abschnitte", "Abschnitt", "5E0D2A11-7C3B-4A8E-9F21-3B6D7E8F9A01", "Abschnitt", 1, 1) {}

 private:
  // Reports only changes of side: kind 1 where the signal reaches the level, kind 2 at the first
  // sample below it again. With a level of 50 the values 40, 60, 70, 30 give kind 1 at 60 and kind
  // 2 at 30.
  void Look(DWORD channel, float value, LONG sample) override {
    if (channel != 0) return;
    const bool above = value >= m_level;
    if (above != m_above) Report(above ? 1 : 2, -1, sample);
    m_above = above;
  }
};

// The index is a template argument because a creating function takes only the interface id and the
// out-pointer. The nothrow form of new gives null when memory runs out, so no exception leaves
// through the COM call.
template <int Index>
HRESULT CreateScripted(REFIID riid, void** object) {
  return platform::HandOut(new (std::nothrow) ScriptedProcessor(Index), riid, object);
}
HRESULT CreateThreshold(REFIID riid, void** object) { return platform::HandOut(new (std::nothrow) ThresholdDetector, riid, object); }
HRESULT CreateSection(REFIID riid, void** object) { return platform::HandOut(new (std::nothrow) SectionDetector, riid, object); }

// The class id is held by reference, so it must refer to an object that lives as long as the
// table.
struct Served {
  const CLSID& clsid;
  platform::StaticClassFactory factory;
  const char* name;
};
// Serves both creation and registration: a class missing here can neither be created nor
// registered. The factories live in the table itself and are shared by all callers.
Served g_served[] = {
    {CLSID_ScriptedProcessors[0], {CreateScripted<0>, g_locks}, "Skript 0"},
    {CLSID_ScriptedProcessors[1], {CreateScripted<1>, g_locks}, "Skript 1"},
    {CLSID_ScriptedProcessors[2], {CreateScripted<2>, g_locks}, "Skript 2"},
    {CLSID_ScriptedProcessors[3], {CreateScripted<3>, g_locks}, "Skript 3"},
    {CLSID_ThresholdDetector, {CreateThreshold, g_locks}, "Schwellenwert"},
    {CLSID_SectionDetector, {CreateSection, g_locks}, "Abschnitte"},
};

}  // namespace

extern "C" {

HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, LPVOID* object) {
  // The out-pointer is checked, then cleared, so an unknown class leaves null behind and not an
  // old value.
  if (!object) return E_POINTER;
  *object = nullptr;
  for (Served& served : g_served)
    if (clsid == served.clsid) return served.factory.QueryInterface(riid, object);
  return CLASS_E_CLASSNOTAVAILABLE;
}

// The library may be unloaded only when no object is alive and no lock is held; otherwise code
// still in use would vanish.
HRESULT DllCanUnloadNow() { return g_objects == 0 && g_locks == 0 ? S_OK : S_FALSE; }

HRESULT DllRegisterServer() {
  for (const Served& served : g_served) {
    // Passes an address inside this library along with each class. The first failure ends the
    // loop, and classes registered before it stay registered.
    const HRESULT hr = platform::RegisterInprocServer(reinterpret_cast<const void*>(&DllRegisterServer), served.clsid,
                                                      "Apartment", served.name);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT DllUnregisterServer() {
  for (const Served& served : g_served) {
    // Stops at the first failure as well, leaving the later classes untouched.
    const HRESULT hr = platform::UnregisterInprocServer(served.clsid);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

// Null for an index outside the scripted classes; otherwise a pointer to the live script, not a
// copy.
ProcessorScript* ProcessorScriptOf(int index) {
  return index >= 0 && index < kScriptedClasses ? &g_scripts[index] : nullptr;
}

// The log itself, not a copy: take its lock before reading the lines while processors may still be
// called.
ProcessorLog* ProcessorLogOf() { return &g_log; }

}  // extern "C"
