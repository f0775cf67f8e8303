#include "wavestore/formats/nihonkohden/nknames.h"

#include <array>
#include <cctype>
#include <cstring>
#include <string>

#include "commons/commonsutil.h"
#include "commons/profile.h"
#include "platform/base/file.h"
#include "platform/base/filesystem.h"
#include "platform/base/registry.h"
#include "platform/base/thread.h"
#include "platform/base/userfolders.h"
#include "wavestore/files/filecopy.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/reformmtg.h"

namespace nkfmt {

namespace {

constexpr char kOptionKey[] = "Software\\NFX\\EEG-1100\\SET1\\OPTSET";
constexpr char kOptionKeyText[] = "HKEY_CURRENT_USER\\Software\\NFX\\EEG-1100\\SET1\\OPTSET";
constexpr char kPatternKey[] = "Software\\NFX\\EEG-1100\\SET1";
constexpr char kPatternKeyText[] = "HKEY_CURRENT_USER\\Software\\NFX\\EEG-1100\\SET1";
constexpr DWORD kValueBytes = 256;
constexpr int kPatterns = 36;

using NameTable = std::array<std::array<char, kElectrodeNameChars + 1>, kNames1100>;
// Which codes the registry or the file's section "ELECTRODE" has named (their names are never replaced).
using NamedCodes = std::array<bool, kNames1100>;

NameTable& ThreadTable() {
  thread_local NameTable table{};
  return table;
}

void SetName(UINT code, const CString& name) {
  std::array<char, kElectrodeNameChars + 1>& slot = ThreadTable()[code];
  slot.fill(0);
  const int n = name.GetLength() < kElectrodeNameChars ? name.GetLength() : kElectrodeNameChars;
  memcpy(slot.data(), name.GetString(), static_cast<size_t>(n));
}

void Note(CString* log, const CString& message) {
  if (log != nullptr) *log += "\n" + message;
}

CString Numbered(const char* prefix, UINT number) {
  CString text;
  text.Format("%s%u", prefix, number);
  return text;
}

// Names 0 to 36, shared by both tables.
CString CommonName(UINT code) {
  static const char* const kNames[] = {"FP1", "FP2", "F3", "F4", "C3", "C4", "P3", "P4",  "O1",
                                       "O2",  "F7",  "F8", "T3", "T4", "T5", "T6", "FZ",  "CZ",
                                       "PZ",  "E",   "PG1", "PG2", "A1", "A2", "T1", "T2"};
  return code <= 25 ? CString(kNames[code]) : Numbered("X", code - 25);
}

// Registry user names; false when any is missing.
bool ReadRegistryNames(NamedCodes& named, CString* log) {
  bool complete = true;
  HKEY key = nullptr;
  const LONG opened = RegOpenKeyEx(HKEY_CURRENT_USER, kOptionKey, 0, KEY_READ, &key);
  if (opened != ERROR_SUCCESS) {
    complete = false;
    Note(log, CString("Cannot open the NK registry key ") + kOptionKeyText);
  } else {
    for (UINT code = 0; code < kNames1100; ++code) {
      CString value;
      value.Format("ELECTRODE_NAME_USER%03u", code);
      BYTE data[kValueBytes];
      DWORD size = sizeof data;
      if (RegQueryValueEx(key, value, nullptr, nullptr, data, &size) == ERROR_SUCCESS) {
        SetName(code, CString(reinterpret_cast<const char*>(data), static_cast<int>(strnlen(
                                                                       reinterpret_cast<const char*>(data), size))));
        named[code] = true;
      } else {
        complete = false;
        Note(log, "Cannot read the registry value " + value);
      }
    }
  }
  if (opened != ERROR_SUCCESS || RegCloseKey(key) != ERROR_SUCCESS)
    Note(log, CString("Cannot close the NK registry key ") + kOptionKeyText);
  return complete;
}

// Formula identifiers begin with a letter or "$".
CString AsIdentifier(CString name) {
  if (name.IsEmpty() || (!std::isalpha(static_cast<unsigned char>(name[0])) && name[0] != '$')) name = "C~" + name;
  return name;
}

CString TableName(UINT code) { return GetElectrodeName1100(code); }

// The names that the section "REFERENCE" gives the codes nothing else has named. A name is taken only when no
// other code of the finished table has it (ignoring case, as the montages compare electrode names): the
// candidates are tried together, and those that would share their names are dropped, their codes keeping the
// names they had, until no taken name is shared. So two codes given one name both keep theirs, while two codes that swap
// their built-in names take the new ones.
void ReadReferenceNames(CFileProfile& profile, const NamedCodes& named) {
  std::array<CString, kNames1100> names;
  std::array<bool, kNames1100> candidate{};
  for (UINT code = 0; code < kNames1100; ++code) {
    names[code] = TableName(code);
    if (named[code]) continue;
    CString key, name;
    key.Format("%04u", code);
    if (!profile.Read("REFERENCE", key, name, "Unknow")) continue;
    // The table keeps at most kElectrodeNameChars characters of a name.
    names[code] = AsIdentifier(name).Left(kElectrodeNameChars);
    candidate[code] = true;
  }
  for (bool dropped = true; dropped;) {
    // Every candidate that shares its name now is dropped at once, so a name given to two codes goes from both.
    std::array<bool, kNames1100> shared{};
    dropped = false;
    for (UINT code = 0; code < kNames1100; ++code) {
      if (!candidate[code]) continue;
      for (UINT other = 0; other < kNames1100 && !shared[code]; ++other)
        shared[code] = other != code && names[other].CompareNoCase(names[code]) == 0;
      dropped = dropped || shared[code];
    }
    for (UINT code = 0; code < kNames1100; ++code) {
      if (!shared[code]) continue;
      candidate[code] = false;
      names[code] = TableName(code);
    }
  }
  for (UINT code = 0; code < kNames1100; ++code)
    if (candidate[code]) SetName(code, names[code]);
}

// The names of the ".21E" profile at `path`; false when it cannot be opened or a key of "ELECTRODE" is
// missing. The section "REFERENCE" names what neither "ELECTRODE" nor the registry has named.
bool ReadFileNames(const CString& path, NamedCodes& named, CString* log) {
  CFileProfile profile;
  if (!profile.Open(path, 1)) {
    Note(log, "Cannot open the file " + path + " !");
    return false;
  }
  bool complete = true;
  for (UINT code = 0; code < kNames1100; ++code) {
    CString key, name;
    key.Format("%04u", code);
    if (!profile.Read("ELECTRODE", key, name, "Unknow")) {
      complete = false;
      Note(log, "Cannot read the electrode name " + key + " from the 21E file !");
      continue;
    }
    SetName(code, AsIdentifier(name));
    named[code] = true;
  }
  ReadReferenceNames(profile, named);
  return complete;
}

}  // namespace

CString BuiltInName1100(UINT code) {
  static const char* const kNames37[] = {"BN", "AV", "SD", "Aav", "OV"};
  static const char* const kNames74[] = {"BN1",  "BN2",  "$A1",  "$A2",  "$A1P", "$A2P", "$CZ1", "$CZ2",
                                         "$AV1", "$AV2", "$BN1", "$BN2", "Aav1", "Aav2", "$SD1", "$SD2"};
  static const char* const kNames90[] = {"ZZZZ", "ORG1", "ORG2"};
  if (code <= 36) return CommonName(code);
  if (code <= 41) return kNames37[code - 37];
  if (code <= 73) return Numbered(code - 41 < 10 ? "DC0" : "DC", code - 41);
  if (code <= 89) return kNames74[code - 74];
  if (code <= 92) return kNames90[code - 90];
  if (code <= 99) return Numbered("RFU", code - 92);
  if (code <= 106) return Numbered("BP", code - 99);
  if (code <= 253) return Numbered("X", code - 88);
  if (code == 254) return "YYYY";
  if (code == 255) return "Z";
  return CString();
}

CString Name2100(UINT code) {
  static const char* const kNames74[] = {"BN1", "BN2", "MK1", "MK2"};
  if (code <= 36) return CommonName(code);
  if (code <= 41) {
    CString text;
    text.Format("?%u?", code);
    return text;
  }
  if (code <= 73) return Numbered(code - 41 < 10 ? "D0" : "D", code - 41);
  if (code < kNames2100) return kNames74[code - 74];
  return CString();
}

LPCSTR GetElectrodeName1100(UINT code) { return code < kNames1100 ? ThreadTable()[code].data() : nullptr; }

int QueryElectrodeNames1100(LPCSTR basePath, CString* log) {
  for (UINT code = 0; code < kNames1100; ++code) SetName(code, BuiltInName1100(code));
  NamedCodes named{};
  bool complete = ReadRegistryNames(named, log);

  const CString names = CString(basePath != nullptr ? basePath : "") + ".21E";
  // The copy is read so that the Nihon Kohden software can go on writing its file meanwhile; it lies in the
  // user's private folder under a name of this process and thread, where nobody else can plant or race it.
  std::string folder;
  CString copy;
  if (platform::UserTemporaryFolder(&folder)) {
    copy.Format("%s/nkopen-%lu-%lu.21E", folder.c_str(), static_cast<unsigned long>(GetCurrentProcessId()),
                static_cast<unsigned long>(GetCurrentThreadId()));
  }
  const bool copied = !copy.IsEmpty() && KvtCopyFile(names, copy, nullptr, FALSE);
  if (!copied) Note(log, "Cannot copy the 21E file !");
  else if (!SetFileAttributes(copy, FILE_ATTRIBUTE_ARCHIVE)) Note(log, "Cannot change attributes of the file 'Temp.21E'");
  complete = ReadFileNames(copied ? copy : names, named, log) && complete;
  if (!copy.IsEmpty()) {
    // A failed copy may have left part of a file.
    try {
      CFile::Remove(copy);
    } catch (CException* e) {
      e->Delete();
      if (copied) Note(log, "Cannot delete the file 'Temp.21E'");
    }
  }
  return complete ? 1 : 0;
}

namespace {

// One 256-byte value of a pattern; shorter values read as zeros behind their end. false when it cannot be
// read (missing, or longer than 256 bytes).
bool ReadPatternValue(HKEY key, const CString& name, std::array<BYTE, kValueBytes>* bytes) {
  bytes->fill(0);
  DWORD size = kValueBytes;
  return RegQueryValueEx(key, name, nullptr, nullptr, bytes->data(), &size) == ERROR_SUCCESS;
}

// The first channel of the montage whose first electrode has the name (ignoring case).
bool IsFirstElectrode(const CRecordingMontage& montage, const CString& name) {
  for (UINT c = 0; c < montage.GetNumChannels(); ++c)
    if (name.CompareNoCase(montage.GetElectrodeName1(c)) == 0) return true;
  return false;
}

// One pattern as a reformatted montage; false when it is not compatible with the montage.
bool ImportPattern(HKEY key, int pattern, CRecordingMontage& montage, CString* log) {
  static const char* const kParts[] = {"NAME", "DISP", "G1", "G2"};
  std::array<std::array<BYTE, kValueBytes>, 4> values;
  for (int part = 0; part < 4; ++part) {
    CString value;
    value.Format("PATTERN_TABLE%02d.%s", pattern, kParts[part]);
    if (!ReadPatternValue(key, value, &values[part])) {
      Note(log, "Cannot read the registry value " + value);
      return true;
    }
  }
  const char* text = reinterpret_cast<const char*>(values[0].data());
  const CString name(text, static_cast<int>(strnlen(text, kValueBytes)));
  CReformatedMontage* made = montage.CreateReformatedMontage();
  if (made == nullptr) {
    Note(log, "Cannot create new montage " + name);
    return true;
  }
  if (!made->SetMontageName(name)) {
    montage.DeleteReformatedMontageAt(static_cast<int>(montage.GetNumReformatedMontages()) - 1);
    Note(log, "Cannot set the new montage name " + name);
    return true;
  }
  bool compatible = true;
  for (UINT q = 0; q < kValueBytes; ++q) {
    if (values[1][q] == 0) continue;
    const CString first = GetElectrodeName1100(values[2][q]), second = GetElectrodeName1100(values[3][q]);
    const bool haveFirst = IsFirstElectrode(montage, first), haveSecond = IsFirstElectrode(montage, second);
    if (haveFirst && haveSecond) {
      CString label;
      label.Format("%s - %s", first.GetString(), second.GetString());
      if (made->AddChannel(label, label, 0x000000)) continue;
      Note(log, "Cannot add the channel " + label + " to " + name);
      return false;
    }
    compatible = false;
    for (const CString* missing : {&first, &second})
      if (!IsFirstElectrode(montage, *missing)) Note(log, "Cannot find the channel " + *missing + " in the recording montage");
  }
  return compatible;
}

}  // namespace

int ImportReformatMontages1100(LPCSTR basePath, CRecordingMontage* montage, int queryNames) {
  int result = 1;
  CString log = "NK Importing Reformatting Montages LOG:\n";
  if (queryNames) QueryElectrodeNames1100(basePath, &log);
  HKEY key = nullptr;
  const LONG opened = RegOpenKeyEx(HKEY_CURRENT_USER, kPatternKey, 0, KEY_READ, &key);
  if (opened != ERROR_SUCCESS) {
    result = 0;
    Note(&log, CString("Cannot open the NK registry key ") + kPatternKeyText);
  } else {
    bool compatible = true;
    for (int pattern = 1; pattern <= kPatterns && montage != nullptr; ++pattern)
      compatible = ImportPattern(key, pattern, *montage, &log) && compatible;
    if (RegCloseKey(key) != ERROR_SUCCESS) Note(&log, CString("Cannot close the NK registry key ") + kPatternKeyText);
    if (!compatible)
      Note(&log,
           "Some patterns are not compatible to the KORVANTA reformatting montage definitionand can not be applied to "
           "the KORVANTA detectors.");
  }
  // The log lies beside "nkfile.ini" in the user's own folder: a shared current folder would let two
  // processes overwrite each other's log, or a link planted there redirect the write.
  CStdioFile file;
  if (file.Open(CString(KvtGetUserPath()) + "NKOpen.LOG", CFile::modeCreate | CFile::modeWrite | CFile::typeText)) {
    try {
      file.WriteString(log);
      file.Close();
    } catch (CException* e) {
      e->Delete();
      file.Abort();
    }
  }
  return result;
}

}  // namespace nkfmt
