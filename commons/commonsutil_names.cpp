// The name tables and machine helpers of CommonsUtil.

#include <cstring>
#include <mutex>

#include "bedrock/assertion.h"
#include "bedrock/versiontext.h"
#include "commons/commonsmodule.h"
#include "commons/commonsutil.h"
#include "commons/profile.h"
#include "bedrock/userroot.h"
#include "platform/base/sysinfo.h"
#include "platform/base/systime.h"

namespace {

constexpr char kUtilNamesUnit[] = "CommonsUtil";
constexpr char kUnknown[] = "???";

// The calling thread's result text of one function.
LPCSTR Keep(CString& buffer, const CString& text) {
  // The returned pointer refers to the buffer's own text, so it holds only until the same function
  // is called again on this thread.
  buffer = text;
  return buffer.GetString();
}

#define COUNT_OF(a) (sizeof(a) / sizeof((a)[0]))

// The index is the trace type. Entry 0 is null because KvtGetTraceTypeName takes that name from
// the string table before it looks here.
const char* const kTraceTypes[] = {nullptr, "EEG",  "SEEG", "EMG",  "ESP",  "SpO2", "MOV",  "EOG",  "EKG",
                                   "X1",    "X2",   "X3",   "X4",   "X5",   "X6",   "X7",   "X8",   "PHOT",
                                   "PRES",  "VOL",  "ACID", "TEMP", "POS",  "FLOW", "EFF",  "RATE", "LENG",
                                   "LIGH",  "DINP", "MIC",  "ECoG", "CO2",  "PLTH"};
// Runs parallel to kTraceTypes, and each value is an index into kUnits. Type 5, "SpO2", holds 4,
// which KvtGetUnitName turns into "%". A type added to one table needs its entry at the same place
// in the other.
const UINT kTraceUnits[] = {0, 1, 1, 1, 1, 4, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                            2, 5, 7, 9, 10, 2, 1, 1, 12, 14, 15, 16, 1, 1, 6, 16};
const char* const kUnits[] = {nullptr, "uV", "mV", "V", "%", "cmH2O", "mmHg", "cc", "mL",
                              "pH",    "C",  "F",  "BPM", "mm", "cm", "LUX", "Ad"};
// Callers pass the position, not the rate: index 12 gives 200. Inserting a rate in the middle
// would renumber those behind it.
const UINT kBaseFrequencies[] = {1,   2,   4,   8,   16,  25,   32,   50,   64,   100,  125,  128,  200,  250, 256,
                                 400, 500, 512, 600, 700, 800, 900, 1000, 1024, 2000, 2048, 3000, 4000, 4096};
// The order must agree with the codes in KvtGetFileType, where "EMG" is 5 although it is listed
// second there.
const char* const kFileTypes[] = {"NONE", "SIG", "SPC", "SXT", "REC", "EMG"};

// Names are kept as string table ids and loaded on each request; only the colour is stored
// directly.
struct StageEntry {
  UINT adultString;
  UINT neonatalString;  // 0: none
  COLORREF color;
};
// Stages 0 to 9; 7 and 8 have neither name nor colour (adultString 0).
const StageEntry kStages[] = {
    {13, 22, RGB(0, 255, 0)},     {14, 23, RGB(0, 255, 255)}, {15, 24, RGB(255, 255, 0)},
    {16, 25, RGB(255, 0, 255)},   {17, 0, RGB(128, 0, 128)},  {18, 26, RGB(255, 0, 0)},
    {19, 19, RGB(192, 192, 192)}, {0, 0, 0},                   {0, 0, 0},
    {20, 28, RGB(127, 127, 127)},
};
const UINT kStorageStates[] = {29, 30, 31, 32, 33, 49, 50};
const UINT kReadStates[] = {29, 34, 35};

// Takes the line from the caller, so the report points at the function that got the bad code.
// Callers follow it with a fallback value of their own.
void Report(LONG line) {
  KvtDumpStack();
  KvtAssert(nullptr, kUtilNamesUnit, line);
}

}  // namespace

LPCSTR KvtGetFilterClassName(UINT code) {
  static const char* const names[] = {"Undefined", "IIR", "FIR"};
  // The code is unsigned, so a negative number converted to it becomes very large and fails this
  // one comparison too.
  if (code < COUNT_OF(names)) return names[code];
  Report(__LINE__);
  return kUnknown;
}

LPCSTR KvtGetFilterTypeName(UINT code) {
  thread_local CString buffer;
  // Codes 0 to 4 map to string ids 4 to 8; id 9 already belongs to trace type 0.
  if (code <= 4) return Keep(buffer, CommonsLoadString(4 + code));
  Report(__LINE__);
  return Keep(buffer, kUnknown);
}

LPCSTR KvtGetTraceTypeName(UINT traceType) {
  thread_local CString buffer;
  if (traceType == 0) return Keep(buffer, CommonsLoadString(9));
  if (traceType < COUNT_OF(kTraceTypes)) return kTraceTypes[traceType];
  return kUnknown;
}

UINT KvtGetTraceTypeDefaultUnits(UINT traceType) {
  if (traceType < COUNT_OF(kTraceUnits)) return kTraceUnits[traceType];
  Report(__LINE__);
  return 0;
}

LPCSTR KvtGetUnitName(UINT unit) {
  // Unit 0 is shut out because its table entry is a null pointer, not a text.
  if (unit > 0 && unit < COUNT_OF(kUnits)) return kUnits[unit];
  return kUnknown;
}

UINT KvtGetBaseFrequency(UINT index) {
  if (index < COUNT_OF(kBaseFrequencies)) return kBaseFrequencies[index];
  Report(__LINE__);
  return 0;
}

UINT KvtGetSamplesChannel(UINT samplesPerRecord, UINT baseFrequency, UINT channelFrequency) {
  // One product, one division: the quotient of the two rates truncated first would be wrong wherever the
  // base rate is not a multiple of the channel rate (500 Hz base, 200 Hz channel).
  if (baseFrequency == 0) return 0;
  // With 1000 samples, a 500 Hz base and a 200 Hz channel this gives 200000 / 500 = 400; dividing
  // the rates first would give 1000 / 2 = 500. The product is formed in 64 bits because 2,000,000
  // samples at 4096 Hz already exceed 32 bits.
  return static_cast<UINT>(static_cast<ULONGLONG>(samplesPerRecord) * channelFrequency / baseFrequency);
}

LPCSTR KvtGetFileFormatName(UINT format) {
  static const char* const names[] = {"Korvanta file format for WINDOWS", "Korvanta file format for DOS",
                                      "Korvanta file format for Nihon Kohden"};
  if (format >= 1 && format <= 3) return names[format - 1];
  Report(__LINE__);
  return kUnknown;
}

LPCSTR KvtGetFileExtensionName(UINT format) {
  // Formats 2 and 3 share an extension, so the format cannot be recovered from it, and
  // KvtGetFileType has no code for "EEG".
  static const char* const names[] = {"SIG", "EEG", "EEG"};
  if (format >= 1 && format <= 3) return names[format - 1];
  Report(__LINE__);
  return kUnknown;
}

UINT KvtGetFileType(LPCSTR extension) {
  if (!extension) return 0;
  static const struct {
    const char* name;
    UINT code;
  } types[] = {{"SIG", 1}, {"EMG", 5}, {"SPC", 2}, {"SXT", 3}, {"REC", 4}};
  // Case is ignored but the dot is not: "sig" gives 1, ".sig" gives 0. The 0 for null or unknown
  // text is the "NONE" entry of kFileTypes.
  for (const auto& type : types)
    if (CString(extension).CompareNoCase(type.name) == 0) return type.code;
  return 0;
}

LPCSTR KvtGetFileTypeName(UINT fileType) {
  return fileType < COUNT_OF(kFileTypes) ? kFileTypes[fileType] : kUnknown;
}

LPCSTR KvtGetMapTypeName(UINT mapType) {
  thread_local CString buffer;
  return Keep(buffer, mapType <= 2 ? CommonsLoadString(10 + mapType) : CString(kUnknown));
}

LPCSTR KvtGetSleepStageName(UINT stage, int staging) {
  thread_local CString buffer;
  if (staging != 1 && staging != 2) return buffer.GetString();
  UINT id = 0;
  // Staging 2 selects the adult names and 1 the neonatal ones. Stage 4 under staging 1 has no
  // name, so its id stays 0 and it takes the same path as an out-of-range stage: a report, then
  // string 21.
  if (stage < COUNT_OF(kStages)) id = staging == 2 ? kStages[stage].adultString : kStages[stage].neonatalString;
  if (id == 0) {
    Report(__LINE__);
    id = 21;
  }
  return Keep(buffer, CommonsLoadString(id));
}

COLORREF KvtGetSleepStageColor(UINT stage, int staging) {
  // Testing adultString keeps stages 7 and 8 from returning their zero colour, which would be
  // black; they get the same grey as an unknown stage.
  if (stage >= COUNT_OF(kStages) || kStages[stage].adultString == 0) {
    Report(__LINE__);
    return RGB(127, 127, 127);
  }
  // The table has one colour per stage, so the single colour that differs for neonatal staging is
  // handled here.
  if (stage == 3 && staging == 1) return RGB(100, 0, 0);
  return kStages[stage].color;
}

LPCSTR KvtGetStorageStatusName(UINT state) {
  thread_local CString buffer;
  return Keep(buffer, state < COUNT_OF(kStorageStates) ? CommonsLoadString(kStorageStates[state]) : CString(kUnknown));
}

LPCSTR KvtGetReadStatusName(UINT state) {
  thread_local CString buffer;
  return Keep(buffer, state < COUNT_OF(kReadStates) ? CommonsLoadString(kReadStates[state]) : CString(kUnknown));
}

// ---- Machine helpers -----------------------------------------------------------------------------------

namespace {

// Guards both arrays below. LogPixels holds it through the profile access as well, so two threads
// cannot fill the same entry at once.
std::mutex g_screenMutex;
int g_pixelsPerInch[2] = {96, 96};
float g_pixelsPerMm[2] = {0.0f, 0.0f};

float LogPixels(int axis) {
  std::lock_guard<std::mutex> lock(g_screenMutex);
  // Zero marks an axis not yet worked out. At 96 pixels per inch the first call gives 96 / 25.4,
  // about 3.78 pixels per millimetre. The result is then kept, so SetScreenPixelsPerInch has to
  // run before the first query of an axis to affect it.
  if (g_pixelsPerMm[axis] == 0.0f) {
    g_pixelsPerMm[axis] = static_cast<float>(g_pixelsPerInch[axis]) / 25.4f;
    CString path = CString(KvtGetUserPath()) + "Screen.ini";
    VerifyIniFileVersion(path, 1, 0, 0);
    CFileProfile profile;
    if (profile.Open(path, 0)) {
      // The default handed to Read is a copy, because the output argument is the cache entry
      // itself.
      float measured = g_pixelsPerMm[axis];
      profile.Read("Screen info", axis == 0 ? "Logical Pixel in X" : "Logical Pixel in Y", g_pixelsPerMm[axis],
                   measured);
      profile.Close();
    }
  }
  return g_pixelsPerMm[axis];
}

}  // namespace

namespace commons {
void SetScreenPixelsPerInch(int x, int y) {
  std::lock_guard<std::mutex> lock(g_screenMutex);
  g_pixelsPerInch[0] = x;
  g_pixelsPerInch[1] = y;
}
}  // namespace commons

float KvtGetLogPixelsX() { return LogPixels(0); }
float KvtGetLogPixelsY() { return LogPixels(1); }

int KvtIsLocaleMetric() { return platform::CurrentSystemInfo().LocaleIsMetric() ? 1 : 0; }
int KvtIsLocaleComma() { return platform::CurrentSystemInfo().LocaleUsesDecimalComma() ? 1 : 0; }

// Waits by polling the performance counter, so the thread stays busy for the whole time and
// handles no messages.
void KvtDelay(UINT milliseconds) {
  LARGE_INTEGER frequency, start, now;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  // Multiplying before dividing keeps the full resolution of the counter: 250 ms at 10,000,000
  // ticks per second gives 2,500,000 ticks.
  LONGLONG ticks = static_cast<LONGLONG>(milliseconds) * frequency.QuadPart / 1000;
  do {
    QueryPerformanceCounter(&now);
  } while (now.QuadPart - start.QuadPart < ticks);
}

UINT GetNumWords(LPCSTR text, char separator) {
  if (!text || !*text) return 0;
  // The count is one more than the number of separators, so empty words count: "a,,b" has three
  // words and "a," has two. GetWordAt divides the text the same way, with indexes from 0 to count
  // - 1.
  UINT count = 1;
  for (const char* p = text; *p; ++p)
    if (*p == separator) ++count;
  return count;
}

CString GetWordAt(LPCSTR text, UINT index, char separator) {
  KVT_ASSERT(text && *text, kUtilNamesUnit);
  if (!text || !*text) return CString();
  const char* p = text;
  // Each pass steps behind one separator. In "a,,b" index 1 yields an empty word and index 2
  // yields "b"; index 3 finds no further separator, is reported and also yields an empty string.
  for (UINT i = 0; i < index; ++i) {
    const char* next = std::strchr(p, separator);
    if (!next) {
      Report(__LINE__);
      return CString();
    }
    p = next + 1;
  }
  // The last word has no separator behind it and runs to the end of the text.
  const char* end = std::strchr(p, separator);
  return end ? CString(p, static_cast<int>(end - p)) : CString(p);
}

LPCSTR KvtGetQuilmaraVersion(int selector) {
  thread_local CString buffer;
  return Keep(buffer, KvtGetVersionText(selector));
}

LPCSTR KvtGetDistributorCompanyName() {
  thread_local char buffer[256];
  // Set in advance so that a profile that does not open still leaves a name to return.
  CString name = "Korvanta";
  CFileProfile profile;
  if (profile.Open(CString(KvtGetUserPath()) + "KvDBase.Ini", 1)) {
    profile.Read("Distributor Info", "Company Name", name, "Korvanta");
    profile.Close();
  }
  std::strncpy(buffer, name, sizeof(buffer) - 1);
  // strncpy writes no terminator when the name fills the space, so it is set here; longer names
  // are cut to 255 bytes.
  buffer[sizeof(buffer) - 1] = '\0';
  return buffer;
}
