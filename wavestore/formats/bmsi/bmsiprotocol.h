// BMSI protocol and montage structures, the protocol file (".PRO"), the installation file "SYSTEM.DAT" and
// the user's settings file "bmsifile.ini".
//
// A protocol structure names the recorded channels' electrodes; a montage structure describes one display
// montage as up to 128 traces over those channels. Both come in several versions with their fields at
// other offsets; the accessors below take the version into account and read nothing outside the bytes
// (a field outside them reads as empty or 0).
#pragma once

#include <vector>

#include "platform/base/cstring.h"
#include "platform/base/types.h"
#include "wavestore/formats/bmsi/bmsifields.h"

namespace bmsi {

// The bytes of a protocol or montage structure with its version; empty when there is none.
struct SStructInfo {
  std::vector<BYTE> bytes;
  int nVersion = 0;
  bool IsEmpty() const { return bytes.empty() || nVersion == 0; }
};

struct SMontageInfo : SStructInfo {
  bool bDetection = false;  // the detection montage of a ".TAG" file
};

using CStructInfoArray = std::vector<SMontageInfo>;

constexpr size_t kProtocolSize4 = 1085;
constexpr size_t kProtocolSize6 = 540;
constexpr size_t kProtocolSize7 = 550;
constexpr size_t kMontageSize5 = 2216;
constexpr size_t kMontageSize6 = 2280;
constexpr size_t kMontageSize7 = 1256;
constexpr int kMaxTraces = 128;

// The protocol structure of a version (4, 6 or 7) read through its layout.
class CProtocolStruct {
 public:
  explicit CProtocolStruct(const SStructInfo& info);
  bool IsSupported() const { return m_nLabels != 0; }
  size_t GetExpectedSize() const { return m_nSize; }
  CString GetCode() const;
  CString GetName() const;
  int GetChannelCount() const;
  // The trimmed 4-character label of channel k (from 0); empty when it lies outside the bytes.
  CString GetLabel(int channel) const;

 private:
  CByteView m_bytes;
  int m_nVersion;
  size_t m_nSize = 0, m_nCode = 0, m_nName = 0, m_nCount = 0, m_nLabels = 0;
};

// One trace of a montage structure: electrodes are recorded channel indexes from 0; the second may be
// -1 (recording reference), -2 (average reference) or -3 (Laplacian reference of the first).
struct STrace {
  int nFirst = 0;
  int nSecond = 0;
  int nColor = 0;
  // False for a trace whose first electrode is not a channel index or whose second is below -3 or not
  // below the channel count.
  bool IsUsed(int channels) const {
    return nFirst >= 0 && nFirst < channels && nSecond >= -3 && nSecond < channels;
  }
};

// The montage structure of a version (5, 6 or 7) read through its layout.
class CMontageStruct {
 public:
  explicit CMontageStruct(const SStructInfo& info);
  bool IsSupported() const { return m_nTraces != 0; }
  CString GetName() const;
  // Channel k belongs to the average when bit k mod 8 of mask byte k / 8 is set.
  bool IsInAverage(int channel) const;
  // Trace i (0 to 127); false when its record lies outside the bytes.
  bool GetTrace(int index, STrace& trace) const;

 private:
  CByteView m_bytes;
  int m_nTraceVersion = 0;
  size_t m_nName = 0, m_nMask = 0, m_nTraces = 0, m_nTraceSize = 0;
};

// A protocol file: its protocol structure and its montage structures.
struct SProFile {
  int nVersion = 0;      // the file's version word: 5, 6 or 7
  SStructInfo protocol;  // version 6 (files of versions 5 and 6) or 7
  CStructInfoArray montages;
};

// Reads the bytes of a ".PRO" file. False with "Unsupported BMSI protocol structure version" for a version
// other than 5 to 7, and with a text naming the sizes when the file holds no whole protocol structure or
// its rest is not a whole number of montage structures.
bool ParseProFile(CByteView bytes, SProFile& pro, CString& error);
// The version word and the protocol code of a ".PRO" file's bytes, as the protocol search compares them;
// false for a version other than 5 to 7 or a file too short for its code.
bool PeekProFile(CByteView bytes, CString& code);

// "SYSTEM.DAT" of a BMSI installation: from its first 296 bytes, the protocol folder (zero-terminated at
// offset 136) when the version at offset 0 is 300. A folder that begins with a letter and a colon is taken
// as it stands, any other is put after `installFolder` (with a backslash between). False for another
// version or fewer than 296 bytes.
constexpr size_t kSystemDatBytes = 296;
bool ParseSystemDat(CByteView bytes, LPCSTR installFolder, CString& protocolFolder);

// The folders that "bmsifile.ini" names in its section "Bmsi Installation": "ProtocolFilePath" and
// "InstallationPath", each a list separated by ";" or ",", trimmed, empty entries left out.
struct SBmsiSettings {
  std::vector<CString> protocolFolders;
  std::vector<CString> installFolders;
};
// Reads the settings file at `path` (read only); false when it cannot be opened.
bool ReadBmsiSettings(LPCSTR path, SBmsiSettings& settings);
// The path of "bmsifile.ini" in the user's folder.
CString GetBmsiSettingsPath();

// Appends "\" unless the text is empty or already ends with one.
void AddBackslash(CString& folder);

}  // namespace bmsi
