/*
 * Opens a legacy recording's files and turns its header into a file header, a patient and the
 * sample layout. Create comes first; the reading methods then reread the header into m_hdr
 * themselves, so they depend on no order among each other. ReadPtntInfo also fills the storage,
 * header type and record count that the getters return, which are not set before it has succeeded.
 */
#include "wavestore/formats/dos/dosconv.h"

#include <algorithm>

#include "platform/base/exceptions.h"
#include "platform/base/file.h"
#include "wavestore/formats/dos/doscodec.h"
#include "wavestore/formats/dos/dosbytes.h"
#include "wavestore/model/fileheader.h"
#include "wavestore/model/ptntinfo.h"

namespace {

constexpr int kNameWidth = 18;

// Opens a legacy file for reading, others allowed to read and write; null (the file object deleted) when
// it cannot be opened.
CFile* OpenShared(const CString& path, CFileException* error) {
  CFile* file = new CFile;
  if (!file->Open(path, CFile::modeRead | CFile::shareDenyNone | CFile::typeBinary, error)) {
    delete file;
    return nullptr;
  }
  return file;
}

CString TrimBlanks(const CString& text) {
  int begin = 0, end = text.GetLength();
  while (begin < end && text[begin] == ' ') ++begin;
  while (end > begin && text[end - 1] == ' ') --end;
  return text.Mid(begin, end - begin);
}

}  // namespace

IMPLEMENT_DYNAMIC(CDosFileConverter, CObject)

CDosFileConverter::CDosFileConverter() { m_hdr.type = -1; }

CDosFileConverter::~CDosFileConverter() {
  for (CFile* file : {m_pEegFile, m_pStaFile}) {
    // Abort closes the file without throwing, as a destructor needs.
    if (file != nullptr) file->Abort();
    delete file;
  }
}

int CDosFileConverter::Create(LPCSTR path, CFileException* error) {
  CString upper(path != nullptr ? path : "");
  upper.MakeUpper();
  // "data\r1.eeg" gives the base path "DATA\R1"; a path without the extension is kept whole, so
  // "r1" opens "R1.EEG".
  const int at = upper.Find(".EEG");
  m_strBasePath = at > 0 ? upper.Left(at) : upper;
  m_pEegFile = OpenShared(m_strBasePath + ".EEG", error);
  m_bEegClosed = m_pEegFile == nullptr;
  if (m_bEegClosed) return 0;
  m_pStaFile = OpenShared(m_strBasePath + ".STA", nullptr);
  m_bStaClosed = m_pStaFile == nullptr;
  return 1;
}

int CDosFileConverter::Close() { return 1; }

int CDosFileConverter::ReadHeader() {
  // Reset first, so that without an open file no type of an earlier read remains.
  m_hdr.type = -1;
  return m_bEegClosed ? 0 : dosfmt::ReadHeader(*m_pEegFile, &m_hdr);
}

CSDateTime CDosFileConverter::ReadCreationTime(const HDR& hdr) const {
  CSDateTime time;
  const char* bytes = reinterpret_cast<const char*>(hdr.bytes);
  if (dosfmt::ParseDateTime(bytes + dosfmt::kDate, 12, bytes + dosfmt::kTime, 11, &time)) return time;
  // The fallback has whole seconds only, hence the 0 milliseconds below.
  CFileStatus status;
  if (m_bEegClosed || !m_pEegFile->GetStatus(status)) return CSDateTime();
  const CTime& m = status.m_mtime;
  return CSDateTime(static_cast<UINT>(m.GetYear()), static_cast<UINT>(m.GetMonth()), static_cast<UINT>(m.GetDay()),
                    static_cast<UINT>(m.GetHour()), static_cast<UINT>(m.GetMinute()),
                    static_cast<UINT>(m.GetSecond()), 0);
}

int CDosFileConverter::ReadFileHeader(CFileHeader** header) {
  CFileHeader* made = new CFileHeader;
  *header = made;
  // On failure the caller still holds the empty file header, whereas ReadPtntInfo deletes its
  // patient.
  if (!ReadHeader()) return 0;
  m_dtCreation = ReadCreationTime();
  return made->Create("", "", 1, m_dtCreation);
}

int CDosFileConverter::ReadPtntInfo(CPatientInfo** patient) {
  CPatientInfo* made = new CPatientInfo;
  *patient = made;
  ULONGLONG length = 0;
  bool ok = ReadHeader() != 0;
  if (ok) {
    // GetLength can throw; turning that into a plain failure lets the one cleanup below delete the
    // patient.
    try {
      length = m_pEegFile->GetLength();
    } catch (CException* e) {
      e->Delete();
      ok = false;
    }
  }
  // Header types 1 to 3 store 12-bit words; one that says 8 bits has records no reader can decode.
  if (ok && m_hdr.type != 0 && dosfmt::GetStorageBits(m_hdr) == 8) ok = false;
  if (!ok) {
    delete made;
    *patient = nullptr;
    return 0;
  }
  m_dtCreation = ReadCreationTime();
  const BYTE* bytes = m_hdr.bytes;
  made->SetPatientId1(dosfmt::GetText(bytes + dosfmt::kPatientId, 12));
  made->SetPatientId2("");
  made->SetAddress("");
  made->SetCity("");
  made->SetState("");
  made->SetZip("");
  made->SetCountry("");
  made->SetPhoneHome("");
  made->SetPhoneWork("");
  // The split leaves its result in the two name members, so it has to run before they are read.
  BreakPatientName(dosfmt::GetText(bytes + dosfmt::kPatientName, kNameWidth));
  made->SetLastName(m_strLastName);
  made->SetFirstName(m_strFirstName);
  made->SetComment(dosfmt::GetText(bytes + dosfmt::kComment, 30));
  SetStorage(dosfmt::GetStorageBits(m_hdr));
  m_nTbqFmt = m_hdr.type;
  m_nRecords = dosfmt::RecordCount(length, m_hdr);
  return 1;
}

int CDosFileConverter::BreakPatientName(LPCSTR name) {
  CString text(name != nullptr ? name : "");
  int start = 0;
  while (start < text.GetLength() && text[start] == ' ') ++start;
  text = text.Mid(start);
  int comma = text.Find(',');
  int blank = text.Find(' ');
  if (comma >= 0) {
    // Last name, separator and first name together fill at most the 18 characters of the field: a
    // comma at 5 leaves 18 - 1 - 5 = 12 for the first name. From 17 on nothing is left, and
    // std::max keeps the count from going negative.
    if (comma > kNameWidth) comma = kNameWidth;
    m_strLastName = text.Left(comma);
    m_strFirstName = text.Mid(comma + 1).Left(std::max(0, kNameWidth - 1 - comma));
  } else if (blank >= 0) {
    if (blank > kNameWidth) blank = kNameWidth;
    m_strFirstName = text.Left(blank);
    m_strLastName = text.Mid(blank + 1).Left(std::max(0, kNameWidth - 1 - blank));
  } else {
    m_strLastName = text.Left(kNameWidth);
    m_strFirstName = "";
  }
  // The blank after a comma ends up at the front of the first name and is removed here.
  m_strFirstName = TrimBlanks(m_strFirstName);
  return 1;
}

int CDosFileConverter::ReadCodec(CDosCoDec** codec) {
  *codec = new CDosCoDec;
  // The codec has no channels yet, and the storage and header type found by ReadPtntInfo are not
  // passed on to it.
  return 1;
}

// Takes bits but keeps bytes: 12 becomes 2, the unit that CDosCoDec::SetStorage expects.
int CDosFileConverter::SetStorage(WORD storageBits) {
  m_nStorage = static_cast<short>(dosfmt::BytesPerSample(storageBits));
  return 1;
}
