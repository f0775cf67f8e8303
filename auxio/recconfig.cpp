/*
 * Checks, reads and creates the recording program's settings through the profile class it derives
 * from. The tables below hold the default file's text, and BuildDefaultConfigFile writes them in
 * table order into emptied contents. CompatibleIniVersion may change the profile too, since it
 * fills in missing version keys.
 */
#include "auxio/recconfig.h"

#include "bedrock/assertion.h"
#include "commons/commonsmodule.h"
#include "commons/datetime.h"
#include "wavestore/files/wavestoremodule.h"

namespace {

const char kVersion[] = "Version";
const char kSystem[] = "System Information";

// The comments that explain the message and transfer settings (there is no key 06).
const struct {
  const char* key;
  const char* text;
} kComments[] = {
    {"00", "**************Description of the capturon ini file********************"},
    {"01", "Expected Message Cycle -> record interval vigilo will notify capturon"},
    {"02", "     of its current status (connected or not)"},
    {"03", "Cutoff Message Cycle -> maximum number of records that capturon will"},
    {"04", "     wait for the vigilo status before considering vigilo offline"},
    {"05", "     and then disconnecting it"},
    {"07", "Cutoff Mb Cycle -> how many MegaBytes of unacknowledged asynchronous DDE"},
    {"08", "     transactions between Vigilo and Capturon are considered tolerable before"},
    {"09", "     disconnecting the program"},
    {"10", "**************               end                ********************"},
};

const struct {
  const char* key;
  const char* value;
} kSystemDefaults[] = {
    {"Expected Message Cycle", "5"}, {"DelayAfterPF", "5"},         {"Cutoff Message Cycle", "150"},
    {"Low Loading", "10"},           {"High Loading", "50"},        {"Cutoff Mb Cycle", "500000"},
    {"HD Cache Size", "500000"},     {"DB Exec Tracking On", "0"},  {"BuildKvtLogFile", "0"},
    {"LOG Directory", "c:\\quilmara\\log\\"}, {"Max Detection Number", "16000"},
};

// The span form hours:minutes:seconds.milliseconds.
const UINT kSpanForm = 5;
// Line of the fatal stop, as the program's support knows it.
const int kMissingFloatLine = 76;
const UINT kReadingProfileText = 47;

}  // namespace

// An absent version counts as 1.0 and is written into the profile, so an empty profile passes.
// With Major 2 and no Minor, the 0 is still written but the result is 0.
int CRecordConfiguration::CompatibleIniVersion() {
  int major = 0, minor = 0;
  if (!Read(kVersion, "Major", major, 1)) {
    major = 1;
    // Only this branch creates the section: by the time Minor is read, Major was either found in
    // it or has just been written to it.
    CreateSection(kVersion);
    Write(kVersion, "Major", 1);
  }
  if (!Read(kVersion, "Minor", minor, 0)) {
    minor = 0;
    Write(kVersion, "Minor", 0);
  }
  return major == 1 && minor == 0 ? 1 : 0;
}

float CRecordConfiguration::GetFloat(LPCSTR section, LPCSTR key) {
  KVT_ASSERT(section != nullptr, "RECCFG");
  KVT_ASSERT(key != nullptr, "RECCFG");
  float value = 0.0f;
  // The null tests come first, so Read is not called with a missing name.
  if (!section || !key || !Read(section, key, value, 0.0f))
    SetErrorCondition("RECCFG", kMissingFloatLine, CommonsLoadString(kReadingProfileText));
  return value;
}

int CRecordConfiguration::BuildDefaultConfigFile() {
  // Emptying the contents first keeps old keys from surviving beside the defaults.
  SetContents("");
  // The results of these writes and of the version's are not checked; only the system section
  // decides the outcome.
  for (const auto& comment : kComments) Write("Comments", comment.key, comment.text);
  Write(kVersion, "Major", 1);
  Write(kVersion, "Minor", 0);
  if (!CreateSection(kSystem)) return 0;
  for (const auto& setting : kSystemDefaults)
    if (!Write(kSystem, setting.key, setting.value)) return 0;
  // Kept out of the table because its text is formatted at run time from a span of 60 seconds.
  if (!Write(kSystem, "Flush Time Cycle", CSTimeSpan(60.0).AsString(kSpanForm))) return 0;
  return 1;
}
