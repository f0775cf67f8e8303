/*
 * Serves a BMSI recording as raw records, each a time stamp followed by the samples channel by
 * channel, and handles the recording's files as one set. Init prepares what Load relies on: it
 * opens the sample file and the status object, and takes from them the channel count, frequency,
 * sample width, block layout and section table. Load finds the clock time in that table and
 * regroups decoded blocks through the shared buffers m_block and m_values. GetFileType is the gate
 * for both recognition and opening. Delete, Copy and Rename deal with the companions first and the
 * samples last.
 */
#include "wavestore/formats/bmsi/bmsisigfile.h"

#include <cstring>
#include <initializer_list>
#include <new>

#include "platform/base/encoding.h"
#include "platform/base/exceptions.h"
#include "platform/base/lasterror.h"
#include "commons/extdirw.h"
#include "wavestore/files/filecopy.h"
#include "wavestore/files/foreignfile.h"
#include "wavestore/files/sigcodec.h"
#include "wavestore/formats/bmsi/bmsiopen.h"
#include "wavestore/formats/bmsi/bmsistsfile.h"
#include "wavestore/model/calib.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"

IMPLEMENT_DYNAMIC(CBmsiSigFile, CIntSigFile)

namespace {

constexpr size_t kBmsiSigFileTimeBytes = sizeof(CSDateTime);  // the time stamp at the head of a stored record
constexpr int kRecordSamples = bmsi::kRecordSamples;

bool IsLetterOrDigit(char c) { return platform::IsAlpha1252(c) || (c >= '0' && c <= '9'); }

// The first `n` bytes of a file, or fewer when it is shorter; empty when it cannot be opened.
std::vector<BYTE> ReadHead(LPCSTR path, size_t n) {
  std::vector<BYTE> bytes(n);
  try {
    CFile file(path, CFile::modeRead | CFile::shareDenyNone | CFile::typeBinary);
    // Shrunk to the number of bytes read, so that the zeros the vector was filled with are not
    // taken for file content.
    bytes.resize(file.Read(bytes.data(), static_cast<UINT>(n)));
  } catch (CFileException* e) {
    e->Delete();
    bytes.clear();
  }
  return bytes;
}

}  // namespace

// ---- Recognition ----------------------------------------------------------------------------------------------

BOOL CBmsiSigFile::GetFileNameExt(LPCSTR path, CString& base, CString& ext) {
  // With ".EEG" as the one default, a bare base is accepted just when that file exists. Another
  // extension given by the caller passes here and is refused by GetFileType.
  return CBmsiStsFile::SplitFileName(path, {".EEG"}, base, ext);
}

int CBmsiSigFile::GetFileType(LPCSTR path) {
  CString base, ext;
  if (!GetFileNameExt(path, base, ext) || ext != ".EEG" || !FileExists(base + ext)) return 0;
  // With a ".TAG" the channel count, frequency and sample width come from that file, so the
  // content of the ".EEG" is not looked at.
  if (FileExists(base + ".TAG")) return 15;
  // kProtocolSize4 is the larger of the two structure sizes checked below, so one read serves
  // both.
  const std::vector<BYTE> head = ReadHead(base + ext, bmsi::kEegHeaderBytes + bmsi::kProtocolSize4);
  bmsi::SEegHeader header;
  if (!bmsi::ParseEegHeader(bmsi::CByteView(head), header) || !IsValidFileType(header.nFileType)) return 0;
  // A ".PTR" beside the file is taken as evidence enough. Without it the header must pass the
  // checks below, because the type byte alone can match by chance in some other ".EEG" file.
  if (FileExists(base + ".PTR")) return header.nFileType;
  const bmsi::CByteView raw(head);
  // The protocol code as stored (two letters or digits) and the channel count.
  const char code0 = static_cast<char>(raw.U8(60)), code1 = static_cast<char>(raw.U8(61));
  if (!IsLetterOrDigit(code0) || !IsLetterOrDigit(code1) || header.nChannels < 1 || header.nChannels > 256) return 0;
  // These types have a protocol structure right behind the header, in the version 4 form for 5 to
  // 8 and the version 6 form for 9 to 12. Its code at 0 and its count at 26 (16 bits in version 4,
  // a byte in version 6) must repeat those of the header.
  if (header.nFileType >= 5 && header.nFileType <= 12) {
    const bool four = header.nFileType <= 8;
    const size_t size = four ? bmsi::kProtocolSize4 : bmsi::kProtocolSize6;
    if (!raw.Has(bmsi::kEegHeaderBytes, size)) return 0;
    const bmsi::CByteView protocol = raw.Part(bmsi::kEegHeaderBytes, size);
    const int count = four ? protocol.I16(26) : protocol.U8(26);
    if (static_cast<char>(protocol.U8(0)) != code0 || static_cast<char>(protocol.U8(1)) != code1 || count < 1 ||
        count > 256 || count != header.nChannels)
      return 0;
  }
  return header.nFileType;
}

BOOL CBmsiSigFile::IsValidFormat(LPCSTR path) { return path && *path && GetFileType(path) != 0; }

// ---- Opening --------------------------------------------------------------------------------------------------

CBmsiSigFile* CBmsiSigFile::Create(LPCSTR, const CFileHeader*, const CPatientInfo*, const CPhysicalMontage*,
                                   const CCalibration*, LONG* error) {
  SetLastError(ERROR_INVALID_FUNCTION);
  if (error) *error = ERROR_INVALID_FUNCTION;
  return nullptr;
}

CBmsiSigFile* CBmsiSigFile::Open(LPCSTR path, BOOL readOnly, LONG* error) {
  // The lambdas stand inside this member because the constructor is protected and Init is private;
  // OpenHandle, a free template, could reach neither by itself.
  return bmsi::OpenHandle(
      path, error, [] { return new CBmsiSigFile; },
      [&](CBmsiSigFile& file) { return file.Init(path, readOnly); });
}

bool CBmsiSigFile::Init(LPCSTR path, BOOL readOnly) {
  CString base, ext;
  if (!GetFileNameExt(path, base, ext)) {
    m_strFailure = "Bad signal file extension";
    return false;
  }
  m_strFileName = base + ext;
  m_bReadOnly = readOnly;
  m_nFileType = GetFileType(m_strFileName);
  if (m_nFileType == 0) {
    m_strFailure = "Unrecognized signal file type";
    return false;
  }
  // The sample file: shared for reading, or kept from other writers.
  if (!wavestore::OpenSampleFile(m_file, m_strFileName, readOnly)) {
    m_strFailure = "Failure opening the sample file";
    return false;
  }
  LONG stsError = 0;
  // The base goes in without an extension, so the status object takes the first that exists of
  // ".STS", ".TAG" and ".EEG".
  CBmsiStsFile* sts = CBmsiStsFile::Open(base, readOnly, &stsError);
  if (!sts) {
    // OpenHandle reads the last error once Init has returned false, so the cause is handed on
    // through it.
    SetLastError(static_cast<DWORD>(stsError));
    m_strFailure = "Failure creating status file object";
    return false;
  }
  // Owned by this handle from here on (SetStsFile would refuse a read-only handle and mark it changed).
  m_pStsFile = sts;
  const bmsi::SFileTypeInfo* type = bmsi::GetFileTypeInfo(m_nFileType);
  if (!type) {
    m_strFailure = "Unsupported file type";
    return false;
  }
  m_nCoding = type->nCoding;
  m_nHeaderSize = type->nHeaderSize;
  const CCalibration* calibration = sts->GetCalibration();
  if (!calibration) {
    m_strFailure = "Bad calibration object";
    return false;
  }
  short adMin = 0, adMax = 0;
  float voltMin = 0, voltMax = 0;
  calibration->GetBaseCalib(adMin, voltMin, adMax, voltMax);
  m_nChannels = static_cast<int>(calibration->GetNumChannels());
  m_nFrequency = static_cast<int>(calibration->GetTrueFrequency());
  // AD offset: the AD maximum + 1 made even; the mask 2 x offset - 1 must be one less than a power of two.
  const LONG offset = (static_cast<LONG>(adMax) + 1) & ~1L;
  // For adMax 2047 the offset is 2048 = 1 << 11, which gives 12 bits. For adMax 2046 it is 2047 &
  // ~1 = 2046, no power of two, so m_nBits stays 0 and the file is refused below.
  m_nBits = 0;
  for (int bits = 1; bits <= 16; ++bits)
    if ((1L << (bits - 1)) == offset) m_nBits = bits;
  m_layout = bmsi::CDataLayout(m_nCoding, m_nChannels, m_nFrequency);
  if (m_nBits == 0 || !m_layout.IsValid()) {
    m_strFailure = "Unsupported data type";
    return false;
  }
  // Both buffers are sized once for a single block. Load reads exactly m_block.size() bytes at a
  // time and also uses that size as the distance between blocks, so it must not change later.
  m_block.resize(m_layout.GetUnitBytes());
  m_values.resize(static_cast<size_t>(m_layout.GetUnitSamples()) * static_cast<size_t>(m_nChannels));
  m_nNumRecords = sts->GetNumRecords();
  // Items whose group has type 0 are the physical sections. Load searches them from the front and
  // stops at the first that begins too late, so their begin samples must ascend in item order.
  for (UINT i = 0; i < sts->GetNumStatusItems(); ++i) {
    const CStatusItem* item = sts->GetStatusItemAt(i);
    if (item->GetGroup() && item->GetGroup()->GetGroupType() == 0)
      m_sections.push_back({item->GetBeginSample(), item->GetBeginTime()});
  }
  // This test has to come before the end mark is added, after which the list is no longer empty.
  if (m_sections.empty()) {
    m_strFailure = "No physical sections in file";
    return false;
  }
  // The end mark lies one sample behind the last record, and its time is not used. With 100
  // records of 64 samples it is at 6400, so record 99, beginning at 6336, still falls into the
  // last real section.
  m_sections.push_back({m_nNumRecords * kRecordSamples, CSDateTime()});
  sts->PatchStsInfo(1);
  return true;
}

// ---- Records --------------------------------------------------------------------------------------------------

int CBmsiSigFile::Write(CRawSigRec*) { return 1; }

int CBmsiSigFile::Save(DWORD, CByteArray*) { return 1; }

int CBmsiSigFile::Load(DWORD record, CByteArray* bytes) {
  if (record >= static_cast<DWORD>(m_nNumRecords) || !GetSigCoDec()) return 0;
  const size_t channels = static_cast<size_t>(m_nChannels);
  const UINT size = GetSigCoDec()->GetCompRecSize();
  // The codec must expect exactly what is laid out below: the stamp, then 64 shorts for each
  // channel. For 32 channels that is the stamp plus 4096 bytes.
  if (size != kBmsiSigFileTimeBytes + channels * kRecordSamples * sizeof(short)) return 0;
  if (static_cast<UINT>(bytes->GetSize()) != size) bytes->SetSize(size);
  BYTE* out = bytes->GetData();
  const LONG first = static_cast<LONG>(record) * kRecordSamples;
  // The section holding the record: the entry before the first that begins after the record's first sample.
  size_t next = 0;
  while (next < m_sections.size() && m_sections[next].nBeginSample <= first) ++next;
  // next is 0 when the record begins before the first section, and the list's size when it begins
  // at or behind the end mark. In both cases there is no begin time to count from.
  if (next == 0 || next == m_sections.size()) {
    m_strFailure = "No physical section found containing record index";
    return 0;
  }
  const SSectionInfo& section = m_sections[next - 1];
  // The time counts from the section's own start, since there may be pauses between sections. At
  // 200 Hz, record 15 (sample 960) in a section beginning at sample 640 is stamped (960 - 640) /
  // 200 = 1.6 seconds after the section began.
  const CSDateTime time = section.dtBegin + CSTimeSpan((first - section.nBeginSample) / static_cast<double>(m_nFrequency));
  std::memcpy(out, &time, kBmsiSigFileTimeBytes);
  try {
    const LONG unitSamples = m_layout.GetUnitSamples();
    // A record can begin inside a block and run into the next. With blocks of 200 samples, record
    // 3 begins at sample 192: block 0 gives 8 samples from position 192, then block 1 gives the
    // other 56 from position 0.
    LONGLONG block = first / unitSamples;
    size_t position = static_cast<size_t>(first % unitSamples);
    size_t done = 0;
    while (done < kRecordSamples) {
      // The offset is computed in 64 bits, so that it does not overflow in files above 2 GB.
      m_file.Seek(static_cast<LONGLONG>(m_nHeaderSize) + block * static_cast<LONGLONG>(m_block.size()), CFile::begin);
      // A short read is made into a file exception so that it ends in the same handler as a
      // failing disk.
      if (m_file.Read(m_block.data(), static_cast<UINT>(m_block.size())) != m_block.size())
        throw new CFileException(CFileException::endOfFile, ERROR_HANDLE_EOF, m_strFileName);
      if (!m_layout.DecodeUnit(bmsi::CByteView(m_block), m_nBits, m_values.data(), m_values.size())) return 0;
      const size_t n = std::min(static_cast<size_t>(unitSamples) - position, kRecordSamples - done);
      for (size_t c = 0; c < channels; ++c)
        for (size_t j = 0; j < n; ++j) {
          // Decoded values lie sample by sample, the record channel by channel. With 4 channels,
          // and position and done at 0, sample 5 of channel 2 comes from m_values[5 * 4 + 2] and
          // goes to place 2 * 64 + 5 behind the stamp.
          const short value = m_values[(position + j) * channels + c];
          std::memcpy(out + kBmsiSigFileTimeBytes + (c * kRecordSamples + done + j) * sizeof(short), &value, sizeof(short));
        }
      done += n;
      // Just the first block can be entered in the middle; the later ones are used from their
      // start.
      position = 0;
      ++block;
    }
  } catch (CFileException* e) {
    e->Delete();
    SetIOError();
    // The caller's array may by now hold the stamp and part of the samples, so its content counts
    // only when 1 is returned.
    return 0;
  }
  return 1;
}

// ---- File sets ------------------------------------------------------------------------------------------------

namespace {

// The destination base (path without extension) and its extension, the source's when it has none.
bool Destination(LPCSTR destination, const CString& sourceExt, CString& base, CString& ext) {
  if (!destination || !*destination) return false;
  char buffer[MAX_PATH];
  base = ExtractDriveDirFName(destination, buffer, sizeof buffer) ? buffer : "";
  ext = ExtractExt(destination, buffer, sizeof buffer) ? buffer : "";
  // Copying "A.EEG" to "D:\X\B" thus writes "D:\X\B.EEG".
  if (ext.IsEmpty()) ext = sourceExt;
  return !base.IsEmpty();
}

}  // namespace

BOOL CBmsiSigFile::Delete(LPCSTR path) {
  CString base, ext;
  // The companions go first because they are looked up by the bare base: with neither ".STS" nor
  // ".TAG" present, the ".EEG" is what the lookup finds, and without it they would be left behind.
  // If they cannot be removed, the samples stay.
  if (!GetFileNameExt(path, base, ext) || !CBmsiStsFile::Delete(base)) return FALSE;
  try {
    CFile::Remove(base + ext);
  } catch (CFileException* e) {
    e->Delete();
    return FALSE;
  }
  return TRUE;
}

BOOL CBmsiSigFile::Copy(LPCSTR source, LPCSTR destination, CProgressInfo* progress) {
  CString base, ext, targetBase, targetExt;
  if (!GetFileNameExt(source, base, ext) || !Destination(destination, ext, targetBase, targetExt)) return FALSE;
  if (!CBmsiStsFile::Copy(base, targetBase, progress)) return FALSE;
  if (!KvtCopyFile(base + ext, targetBase + targetExt, progress, TRUE)) {
    CBmsiStsFile::Delete(targetBase);
    // What the copy wrote of the samples (a canceled or failed copy leaves part of them) would stand at the
    // destination as a shorter recording. Removed after the companions, which are found through it.
    wavestore::RemoveIfThere(targetBase + targetExt);
    return FALSE;
  }
  return TRUE;
}

BOOL CBmsiSigFile::Rename(LPCSTR source, LPCSTR destination) {
  CString base, ext, targetBase, targetExt;
  if (!GetFileNameExt(source, base, ext) || !Destination(destination, ext, targetBase, targetExt)) return FALSE;
  // The companions reach the new name as copies, which would replace the files of a recording that has it
  // (or the recording's own, renamed onto itself); a name in use is left as it is.
  for (LPCSTR companion : {".STS", ".TAG", ".PRO", ".PTR"})
    if (CIntStsFile::FileExists(targetBase + companion)) return FALSE;
  if (CIntStsFile::FileExists(targetBase + targetExt)) return FALSE;
  // Like Delete, this needs the ".EEG" still under its old name, as the companions may be found
  // through it alone.
  if (!CBmsiStsFile::Rename(base, targetBase)) return FALSE;
  try {
    CFile::Rename(base + ext, targetBase + targetExt);
  } catch (CFileException* e) {
    e->Delete();
    CBmsiStsFile::Rename(targetBase, base);
    return FALSE;
  }
  return TRUE;
}
