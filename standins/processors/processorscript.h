// The processing stand-in's classes and the script of its scriptable processors, for the tests that load it.
//
// The library serves, as in-process servers of IKvtProcessor:
//   - kScriptedClasses scriptable processors (CLSID_ScriptedProcessor(i)): every answer comes from the
//     script the test fills through "ProcessorScriptOf", and every call is written to the shared call log;
//   - the threshold detector (CLSID_ThresholdDetector): reads "level=<number>" from its general settings
//     file (".sng") and reports a whole event (kind 0) at every sample where a channel of its montage rises
//     from below the level to the level or above;
//   - the section detector (CLSID_SectionDetector): the same file; reports a begin (kind 1) at the first
//     sample at or above the level and an end (kind 2) at the first sample below it again.
// DllRegisterServer registers the classes as in-process servers; listing them in the category "Sequential
// Processors" is the installer's work (the tests do it).
//
// The script crosses the library's edge as C++ objects: the stand-in and its tests are built together, by
// one compiler.
#pragma once

#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/com.h"
#include "workbench/processing/kvtprocessor.h"

constexpr int kScriptedClasses = 4;
constexpr CLSID CLSID_ScriptedProcessors[kScriptedClasses] = {
    platform::GuidFromText("{3C1F9A20-5B7D-4E21-8F3A-6D2C1B0E9A70}"),
    platform::GuidFromText("{3C1F9A21-5B7D-4E21-8F3A-6D2C1B0E9A70}"),
    platform::GuidFromText("{3C1F9A22-5B7D-4E21-8F3A-6D2C1B0E9A70}"),
    platform::GuidFromText("{3C1F9A23-5B7D-4E21-8F3A-6D2C1B0E9A70}")};
constexpr CLSID CLSID_ThresholdDetector = platform::GuidFromText("{3C1F9A30-5B7D-4E21-8F3A-6D2C1B0E9A70}");
constexpr CLSID CLSID_SectionDetector = platform::GuidFromText("{3C1F9A31-5B7D-4E21-8F3A-6D2C1B0E9A70}");

// What one scriptable class answers, and what its objects were given. Counts and texts the host reads are
// handed out as they stand, so a script can break the contract on purpose.
struct ProcessorScript {
  std::string name = "Prozessor";
  std::string ids[3] = {"ID1", "ID2", "ID3"};
  std::string guid = "{00000000-0000-0000-0000-000000000000}";
  UINT categories = 0;
  tagKVTPROCSTATICSPECS specs{};
  int initSettingsResult = 0;
  std::string initSettingsText;
  int initProcessingResult = 0;
  std::string initProcessingText;
  // SetParameters: the status for "<montage index>:<general settings path>", else for the path alone (exact
  // bytes), else `setParametersStatus`.
  int setParametersStatus = 0;
  std::map<std::string, int> setParametersStatusFor;
  // CheckGeneralSettingsFile / CheckParameterFile: the result for a path, else 0 (status 0).
  std::map<std::string, int> generalFileResult;
  std::map<std::string, std::pair<int, int>> parameterFileResult;  // result, status
  // The file EditGeneralSettings hands back (unchanged buffer when empty): written into the buffer it was
  // given, or, with `replacesEditedBuffer`, in a task-memory text of its own after freeing that buffer, as
  // the contract lets a processor do.
  std::string editedFile;
  bool replacesEditedBuffer = false;
  std::vector<tagKVTGROUP> groups;
  // Overrides GetNumGroups' count when not negative.
  long long groupCount = -1;
  tagKVTDELAYS delays{};
  // RetrieveItem hands these out, first to last, then answers 1.
  std::deque<tagKVTITEM> items;
  tagKVTPARAMSPEC adjustable{};
  // No log lines and no copies of samples (for long runs).
  bool quiet = false;
  // The GUID texts handed out by GetProcessorGuid (task memory, which the host frees).
  int guidTexts = 0;

  // What the objects were given.
  int montageCount = 0;
  std::vector<tagKVTMTG> montages;  // as InitSettings saw them
  int montageIndex = -1;            // of the last InitProcessing
  std::vector<std::vector<float>> buffers;  // every AppendBuffer's samples (empty for a null buffer)
  std::vector<std::vector<float>> records;  // every AppendRecord's samples
  std::vector<SYSTEMTIME> bufferTimes;
  SYSTEMTIME stopTime{};
  std::vector<std::pair<float, int>> adjusted;  // SetAdjParam's arguments
};

// The call log of all scriptable objects, one line per call: "<name> <Operation>[ <arguments>]".
struct ProcessorLog {
  std::mutex lock;
  std::vector<std::string> lines;
};

// Exports: the script of class `index` (0 to kScriptedClasses - 1; null otherwise), and the shared log.
typedef ProcessorScript* (*ProcessorScriptOfFunction)(int index);
typedef ProcessorLog* (*ProcessorLogFunction)();
