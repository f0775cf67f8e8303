/*
 * Reads BMSI protocol and montage structures through one set of byte offsets per version, and
 * yields the folders in which protocol files are looked for. ParseProFile cuts a protocol file
 * into one protocol structure and its montages, kept as raw bytes with a version number;
 * CProtocolStruct and CMontageStruct later turn such bytes into names, labels and traces on
 * demand. PeekProFile reads just the code, which is enough for a search over many files.
 * ParseSystemDat and ReadBmsiSettings supply the folders for that search.
 */
#include "wavestore/formats/bmsi/bmsiprotocol.h"

#include "commons/commonsutil.h"
#include "commons/profile.h"
#include "platform/base/encoding.h"

namespace bmsi {

// ---- Protocol structures ----------------------------------------------------------------------------------

CProtocolStruct::CProtocolStruct(const SStructInfo& info) : m_bytes(info.bytes), m_nVersion(info.nVersion) {
  // A version without a case keeps all offsets at 0, and the zero label offset is what IsSupported
  // reports. A layout added here must therefore set m_nLabels to something other than 0.
  switch (m_nVersion) {
    case 4:
      m_nSize = kProtocolSize4, m_nCode = 0, m_nName = 2, m_nCount = 26, m_nLabels = 29;
      break;
    case 6:
      m_nSize = kProtocolSize6, m_nCode = 0, m_nName = 2, m_nCount = 26, m_nLabels = 28;
      break;
    // The fields stand 10 bytes further on than in version 6 (name 2 + 10 = 12, count 26 + 10 =
    // 36, labels 28 + 10 = 38), and the size grows by the same 10, from 540 to 550.
    case 7:
      m_nSize = kProtocolSize7, m_nCode = 10, m_nName = 12, m_nCount = 36, m_nLabels = 38;
      break;
    default:
      break;
  }
}

CString CProtocolStruct::GetCode() const { return m_bytes.Text(m_nCode, 2); }

CString CProtocolStruct::GetName() const { return m_bytes.Text(m_nName, 24); }

int CProtocolStruct::GetChannelCount() const {
  // Version 4 keeps a 16-bit count, the later ones a byte.
  return m_nVersion == 4 ? m_bytes.I16(m_nCount) : m_bytes.U8(m_nCount);
}

CString CProtocolStruct::GetLabel(int channel) const {
  if (!IsSupported() || channel < 0) return CString();
  // Labels are packed 4 bytes apart: channel 3 of a version 6 structure is at 28 + 4 * 3 = 40. A
  // label cut off by the end of the bytes counts as absent.
  const size_t offset = m_nLabels + 4 * static_cast<size_t>(channel);
  return m_bytes.Has(offset, 4) ? m_bytes.Text(offset, 4) : CString();
}

// ---- Montage structures -----------------------------------------------------------------------------------

CMontageStruct::CMontageStruct(const SStructInfo& info) : m_bytes(info.bytes) {
  switch (info.nVersion) {
    // Version 5 has the trace records of version 6, hence trace version 6 here; its fields just
    // begin 64 bytes earlier. The sizes confirm the layout: 168 + 128 * 16 = 2216.
    case 5:
      m_nTraceVersion = 6, m_nName = 64, m_nMask = 88, m_nTraces = 168, m_nTraceSize = 16;
      break;
    case 6:
      m_nTraceVersion = 6, m_nName = 128, m_nMask = 152, m_nTraces = 232, m_nTraceSize = 16;
      break;
    case 7:
      m_nTraceVersion = 7, m_nName = 128, m_nMask = 152, m_nTraces = 232, m_nTraceSize = 8;
      break;
    default:
      break;
  }
}

CString CMontageStruct::GetName() const { return m_bytes.Text(m_nName, 24); }

bool CMontageStruct::IsInAverage(int channel) const {
  // The mask is 16 bytes long, so a channel from 128 on would pick its bit from the bytes behind
  // it. Channel 10 is bit 2 of mask byte 1.
  if (!IsSupported() || channel < 0 || channel >= 8 * 16) return false;
  return (m_bytes.U8(m_nMask + static_cast<size_t>(channel / 8)) >> (channel % 8)) & 1;
}

bool CMontageStruct::GetTrace(int index, STrace& trace) const {
  if (!IsSupported() || index < 0 || index >= kMaxTraces) return false;
  const size_t offset = m_nTraces + m_nTraceSize * static_cast<size_t>(index);
  // When the record is not wholly inside the bytes, trace keeps whatever the caller had in it.
  if (!m_bytes.Has(offset, m_nTraceSize)) return false;
  // The 16-byte record holds the electrodes as 16-bit numbers, the 8-byte one as signed bytes, so
  // the reference codes -1 to -3 come through in both.
  if (m_nTraceVersion == 6) {
    trace.nFirst = m_bytes.I16(offset);
    trace.nSecond = m_bytes.I16(offset + 2);
    trace.nColor = m_bytes.I16(offset + 8);
  } else {
    trace.nFirst = m_bytes.I8(offset);
    trace.nSecond = m_bytes.I8(offset + 1);
    trace.nColor = m_bytes.U8(offset + 3);
  }
  return true;
}

// ---- Protocol files ---------------------------------------------------------------------------------------

namespace {

// Where the protocol structure of a ".PRO" file of a version lies, and the size of its montage structures.
bool ProLayout(int version, size_t& protocolOffset, SStructInfo& protocol, size_t& montageSize, int& montageVersion) {
  switch (version) {
    case 5:
    case 6:
      // The version word stands before the structure and is not part of it. Both versions hold a
      // version 6 protocol; the montages alone differ.
      protocolOffset = 2;
      protocol.nVersion = 6;
      protocol.bytes.resize(kProtocolSize6);
      montageSize = version == 5 ? kMontageSize5 : kMontageSize6;
      montageVersion = version;
      return true;
    case 7:
      // Here the version word belongs to the structure, so the copy begins at 0 and the accessors'
      // offsets count from that word.
      protocolOffset = 0;
      protocol.nVersion = 7;
      protocol.bytes.resize(kProtocolSize7);
      montageSize = kMontageSize7;
      montageVersion = 7;
      return true;
    default:
      return false;
  }
}

}  // namespace

bool ParseProFile(CByteView bytes, SProFile& pro, CString& error) {
  // Cleared first, so that a reused object keeps no montages of an earlier file. After a failure
  // it may be partly filled.
  pro = SProFile();
  if (!bytes.Has(0, 2)) {
    error.Format("Protocol file of %u bytes holds no version word", static_cast<unsigned>(bytes.Size()));
    return false;
  }
  pro.nVersion = bytes.I16(0);
  size_t offset = 0, montageSize = 0;
  int montageVersion = 0;
  if (!ProLayout(pro.nVersion, offset, pro.protocol, montageSize, montageVersion)) {
    error = "Unsupported BMSI protocol structure version";
    return false;
  }
  const size_t protocolSize = pro.protocol.bytes.size();
  if (!bytes.Has(offset, protocolSize)) {
    error.Format("Protocol file of %u bytes is too short for a protocol structure of %u bytes at offset %u",
                 static_cast<unsigned>(bytes.Size()), static_cast<unsigned>(protocolSize),
                 static_cast<unsigned>(offset));
    return false;
  }
  std::copy(bytes.Data() + offset, bytes.Data() + offset + protocolSize, pro.protocol.bytes.begin());
  offset += protocolSize;
  // This cannot wrap below 0, since Has above proved that the file reaches this offset. A version
  // 6 file of 5102 bytes leaves 5102 - 542 = 4560, which is two montages; a rest of 0 is a valid
  // file without montages.
  const size_t rest = bytes.Size() - offset;
  if (rest % montageSize != 0) {
    error.Format("Protocol file: %u bytes after the protocol structure are not whole montage structures of %u bytes",
                 static_cast<unsigned>(rest), static_cast<unsigned>(montageSize));
    return false;
  }
  for (; offset < bytes.Size(); offset += montageSize) {
    SMontageInfo montage;
    montage.nVersion = montageVersion;
    montage.bytes.assign(bytes.Data() + offset, bytes.Data() + offset + montageSize);
    pro.montages.push_back(std::move(montage));
  }
  return true;
}

bool PeekProFile(CByteView bytes, CString& code) {
  const int version = bytes.I16(0);
  // The code is the first field of the structure: after the version word in versions 5 and 6, at 10 of the
  // version 7 structure, which begins with the word.
  const size_t offset = version == 5 || version == 6 ? 2 : version == 7 ? 10 : 0;
  // Offset 0 stands for an unsupported version, as no supported one keeps its code there.
  if (offset == 0 || !bytes.Has(offset, 2)) return false;
  code = bytes.Text(offset, 2);
  return true;
}

// ---- Installation and settings ----------------------------------------------------------------------------

void AddBackslash(CString& folder) {
  // An empty folder stays empty, so that a file name put after it remains relative and does not
  // point to the root of the drive.
  if (!folder.IsEmpty() && folder[folder.GetLength() - 1] != '\\') folder += '\\';
}

bool ParseSystemDat(CByteView bytes, LPCSTR installFolder, CString& protocolFolder) {
  if (!bytes.Has(0, kSystemDatBytes) || bytes.I16(0) != 300) return false;
  const CString folder = bytes.Text(136, kSystemDatBytes - 136);
  if (folder.GetLength() >= 2 && platform::IsAlpha1252(folder[0]) && folder[1] == ':') {
    protocolFolder = folder;
  } else {
    // "PROT" under "C:\BMSI" gives "C:\BMSI\PROT"; an empty entry gives the installation folder
    // itself.
    protocolFolder = installFolder ? installFolder : "";
    AddBackslash(protocolFolder);
    protocolFolder += folder;
  }
  return true;
}

namespace {

std::vector<CString> SplitFolders(const CString& list) {
  std::vector<CString> folders;
  CString entry;
  for (int i = 0; i <= list.GetLength(); ++i) {
    // A separator is supplied behind the last character, so the last entry is stored by the same
    // branch as the others. "a; b,,c" gives a, b and c.
    const char c = i < list.GetLength() ? list[i] : ';';
    if (c == ';' || c == ',') {
      TrimString(entry);
      if (!entry.IsEmpty()) folders.push_back(entry);
      entry.Empty();
    } else {
      entry += c;
    }
  }
  return folders;
}

}  // namespace

bool ReadBmsiSettings(LPCSTR path, SBmsiSettings& settings) {
  // Cleared before the file is opened, so a failure leaves both lists empty.
  settings = SBmsiSettings();
  CFileProfile profile;
  if (!profile.Open(path, TRUE)) return false;
  CString protocolPath, installPath;
  profile.Read("Bmsi Installation", "ProtocolFilePath", protocolPath, "");
  profile.Read("Bmsi Installation", "InstallationPath", installPath, "");
  profile.Close();
  settings.protocolFolders = SplitFolders(protocolPath);
  settings.installFolders = SplitFolders(installPath);
  return true;
}

CString GetBmsiSettingsPath() {
  CString path = KvtGetUserPath();
  AddBackslash(path);
  return path + "bmsifile.ini";
}

}  // namespace bmsi
