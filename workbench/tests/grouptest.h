// Fixtures of the event-group tests: status groups described field by field, group template files laid
// out byte by byte, and small native recordings made by the signal-file layer.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/coll_ob.h"
#include "platform/base/types.h"

class CStatusGroup;
class CSigFile;

namespace grouptest {

constexpr char kGeneral[] = "AAAAAAAA-1796-405F-8D4A-BAFC8E385163";

// Little-endian bytes as the suite's object stream lays them out.
class Bytes {
 public:
  Bytes& Word(WORD value) { return Raw(&value, sizeof value); }
  Bytes& Short(short value) { return Raw(&value, sizeof value); }
  Bytes& Long(LONG value) { return Raw(&value, sizeof value); }
  Bytes& Dword(DWORD value) { return Raw(&value, sizeof value); }
  // A text: a length byte (texts here are shorter than 255), then the bytes.
  Bytes& Text(const std::string& text) {
    m_bytes.push_back(static_cast<char>(text.size()));
    m_bytes += text;
    return *this;
  }
  // A text array and a DWORD array: a WORD count, then the elements.
  Bytes& Texts(const std::vector<std::string>& texts) {
    Word(static_cast<WORD>(texts.size()));
    for (const std::string& text : texts) Text(text);
    return *this;
  }
  Bytes& Dwords(const std::vector<DWORD>& values) {
    Word(static_cast<WORD>(values.size()));
    for (DWORD value : values) Dword(value);
    return *this;
  }
  Bytes& Append(const std::string& bytes) {
    m_bytes += bytes;
    return *this;
  }
  const std::string& str() const { return m_bytes; }

 private:
  Bytes& Raw(const void* data, size_t size) {
    m_bytes.append(static_cast<const char*>(data), size);
    return *this;
  }
  std::string m_bytes;
};

// A group record of the older template layout (versions 1 to 7); each field is written only by the
// versions that have it.
struct OldGroup {
  std::string id = kGeneral;
  std::string name = "Gruppe";
  std::string description = "Beschreibung";
  DWORD type = 3, flags = 0, extent = 1;
  LONG channelType = -1;  // versions 3 to 7
  std::string label;
  short code = -1;  // versions 1 and 2
  DWORD color = 0x00FF00, access = 1;
  std::vector<std::pair<std::string, DWORD>> events;  // versions 5 to 7
  std::string nameList;                               // versions 1 to 4
  DWORD visibility = 1;                               // versions 4 to 7
  LONG nameType = 0;                                  // version 7
  std::vector<std::vector<std::string>> groupProperties;  // key, description, value; versions 6 and 7
  std::vector<std::pair<std::string, std::string>> eventProperties;
};
std::string OldRecord(const OldGroup& group, WORD version);
// A template file of the older layout: the version, the count and the records.
std::string OldFile(WORD version, const std::vector<OldGroup>& groups);

// The group the tests keep in templates: a general group on the channel "Pleth", with two default events,
// an event property and a group property.
CStatusGroup* NewCoughGroup(UINT access = 5);
// Its schema-7 body, as the status group stores it.
std::string CoughBody();

// Writes the seeds into a fuzzer's corpus folder (the first argument that is not an option) as
// "seed-<name>", each once, and silences failed-precondition reports, which a damaged input makes many of.
void SeedCorpus(int argc, char** argv, const std::vector<std::pair<std::string, std::string>>& seeds);

// Every field of the group on one line each, for comparing groups whole.
std::string Describe(const CStatusGroup& group);
std::string Describe(const CObArray& groups);
// Deletes the groups of the array and empties it.
void DeleteGroups(CObArray& groups);

// A native recording at the path (a suite path or a local one) of two channels, C3-A2 and Pleth (trace type
// 23), at 256 Hz, whose recording montage has the reformatted montage "Extra" with the channel "Doppelt".
// The handle is the caller's (Close).
CSigFile* MakeRecording(const std::string& path);
// Deletes the recording's groups, leaving it without any.
void RemoveGroups(CSigFile* recording);

}  // namespace grouptest
