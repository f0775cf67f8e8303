// The stand-in signal-file server's data: the status data its signal-information object carries and the
// layout of its recording files.
//
// A recording file (little-endian):
//   8 bytes  "SSTARSIG"
//   DWORD    version (1)
//   DWORD    n, then n bytes: the status data (below)
//   DWORD    samples per record of the stored records (0 before the first record)
//   DWORD    values per record
//   DWORD    record count, then per record: its start time (OLE date, double) and its values (doubles),
//            so a section break shows as a record whose start does not follow on from the one before.
// The status data: texts as a DWORD count of UTF-16 units followed by them; counts as DWORDs before
// their elements; numbers as LONG (4 bytes) or double (8 bytes); an event names its group by index.
// ParseSignalData and ParseRecordingFile check every count and length against the bytes there and
// fail on anything that does not fit.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "wavestore/files/comsigserver.h"

namespace sigserver {

using Text = std::u16string;

struct ElectrodeGroupData {
  Text name;
  LONG type = 0, rows = 1, columns = 1, sequence = 1, origin = 1;
  double distance = 2.0, size = 1.0;
  LONG colour = 255;
  std::vector<LONG> inclusion = std::vector<LONG>(1, 0);  // rows x columns, row after row
};
// The server's own limit for an electrode group's rows and columns.
constexpr LONG kMaxGroupSide = 64;

struct ElectrodeData {
  Text name;
  double radius = 0, theta = 0, phi = 0;
  bool isGroup = false;
  ElectrodeGroupData group;
};

struct RecordingChannel {
  Text electrode1, electrode2;
  LONG type = 0, unit = 0;
  double frequency = 0;
  OLE_COLOR colour = 0;
};
struct ReformattedChannel {
  Text label, formula;
  OLE_COLOR colour = 0;
};
struct ReformattedMontageData {
  Text name;
  std::vector<std::pair<Text, Text>> globals;
  std::vector<ReformattedChannel> channels;
};
struct RecordingMontageData {
  Text name;
  double baseFrequency = 0;
  std::vector<RecordingChannel> channels;
  std::vector<std::shared_ptr<ReformattedMontageData>> reformatted;
};
struct MontageData {
  Text name;
  LONG mapType = 0;
  std::vector<ElectrodeData> electrodes;
  std::vector<std::shared_ptr<RecordingMontageData>> recordings;
};

struct CalibrationData {
  double trueFrequency = 0;
  double adLow = 0, adHigh = 0, worldLow = 0, worldHigh = 0;
  std::vector<std::array<double, 4>> added;   // as given to AddChannel
  std::vector<std::array<double, 4>> points;  // the channel calibrations (kSigCalibChannel)
};

struct GroupData {
  Text id, name, description, channel;
  LONG type = 0, flags = 0, extent = 0, access = 0, channelType = -1, visibility = 1;
  OLE_COLOR colour = 0;
  std::vector<std::pair<Text, OLE_COLOR>> defaults;
  std::vector<std::array<Text, 3>> groupProperties;  // key, description, value
  std::vector<std::pair<Text, Text>> eventProperties;  // key, description
};

struct EventData {
  Text name, comments, channel;
  DATE begin = 0;
  LONG beginSample = 0, sampleCount = 0, visibility = 1;
  double duration = 0;
  OLE_COLOR colour = 0;
  std::shared_ptr<GroupData> group;
  std::vector<std::pair<Text, Text>> values;  // key, value
};

struct HeaderData {
  Text description, institution;
  DATE created = 0;
};

// The patient's texts, in this order.
enum PatientText { kId1, kId2, kLastName, kFirstName, kAddress, kCity, kState, kZip, kCountry, kPhoneHome,
                   kPhoneWork, kComment, kPatientTexts };
struct PatientData {
  std::array<Text, kPatientTexts> texts;
  DATE birth = 0;
  LONG sex = 0;
};

struct SignalData {
  std::shared_ptr<HeaderData> header = std::make_shared<HeaderData>();
  std::shared_ptr<PatientData> patient = std::make_shared<PatientData>();
  std::shared_ptr<MontageData> montage = std::make_shared<MontageData>();
  std::shared_ptr<CalibrationData> calibration = std::make_shared<CalibrationData>();
  std::vector<std::shared_ptr<GroupData>> groups;
  std::vector<std::shared_ptr<EventData>> events;

  // Empties every part in place (objects handed out keep seeing their part).
  void Clear();
};

using Bytes = std::vector<unsigned char>;

Bytes SerializeSignalData(const SignalData& data);
// Fills `data` (replacing what it held); false for bytes that are not a whole status-data block.
bool ParseSignalData(const unsigned char* bytes, size_t size, SignalData& data);
// A deep copy: `to` gets parts of its own with the values of `from` (parts it handed out see the values).
void CopySignalData(const SignalData& from, SignalData& to);

struct RecordData {
  DATE start = 0;
  std::vector<double> values;
};
struct RecordingFile {
  SignalData info;
  LONG samplesPerRecord = 0;
  LONG valuesPerRecord = 0;
  std::vector<RecordData> records;
};

extern const char kSignature[8];
Bytes SerializeRecordingFile(const RecordingFile& file);
bool ParseRecordingFile(const unsigned char* bytes, size_t size, RecordingFile& file);

}  // namespace sigserver
