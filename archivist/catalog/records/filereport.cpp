/*
 * Keeps report records and moves their contents between memory and a compressed database column.
 * In memory the contents are a section backed by the paging file, a small header followed by the
 * plain data; in the column the same header is followed by the data packed with implode. Reading a
 * row leaves the contents out: the first access fetches them over a separate connection, using the
 * connection string and id remembered from the row. The setters replace the section and raise a
 * changed flag, and Store writes the column just when that flag is set. Steps that can throw run
 * inside Guarded, which turns their failures into 0.
 */
#include "archivist/catalog/records/filereport.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "archivist/catalog/ado/dbsourceinfo.h"
#include "archivist/catalog/database/korvantadatabase.h"
#include "archivist/catalog/records/fileinfo.h"
#include "archivist/storage/archivistmodule.h"
#include "bedrock/assertion.h"
#include "dossier/lightweightinfo.h"
#include "platform/base/file.h"
#include "platform/base/filemapping.h"
#include "platform/base/paths.h"
#include "platform/base/userfolders.h"
#include "standins/implode/implode.h"

IMPLEMENT_DYNAMIC(CFileReportSet, CInfoSet)

namespace {

constexpr char kFileReportSource[] = "FileRpt";
// A text's length limit, as a file's size limit, for the contents setters.
constexpr uint64_t kMaxContentsSource = 0x7FFFFFF0;

// Ends a contents step; the reason is for a debugger, never shown.
struct ContentsFailure {
  const char* reason;
};

// Callers add their own return or throw where the step must stop, so this call is not relied on to
// end it.
void FailedPrecondition(LONG line) {
  KvtDumpStack();
  KvtAssert(nullptr, kFileReportSource, line);
}

uint32_t Checksum(const BYTE* data, uint32_t length) {
  // The routine takes size and start value by pointer, hence the local copies. Starting with all
  // bits set and inverting the result is the usual CRC-32 convention. Reading and writing both
  // come through here, so a change would make stored contents fail their check.
  unsigned int size = length;
  unsigned int crc = 0xFFFFFFFFu;
  return ~crc32(reinterpret_cast<const char*>(data), &size, &crc);
}

// The attributes are the leading decimal digits of the stored text.
DWORD LeadingNumber(const CString& text) {
  // "35" goes 0, 3, 35; "12abc" stops at 12; an empty text or a leading sign gives 0. A number
  // beyond 32 bits wraps round.
  DWORD value = 0;
  for (int i = 0; i < text.GetLength() && text[i] >= '0' && text[i] <= '9'; ++i)
    value = value * 10 + static_cast<DWORD>(text[i] - '0');
  return value;
}

// Runs a contents step; database, file and memory errors and the step's own failures give 0.
template <typename Step>
int Guarded(Step step) {
  // Exception types not listed below pass through to the caller.
  try {
    return step();
  } catch (const ContentsFailure&) {
  } catch (const _com_error& error) {
    KvtDbDeleteException(error);
  } catch (CException* error) {
    // MFC throws these by pointer, and the handler has to free them.
    error->Delete();
  } catch (const std::bad_alloc&) {
  }
  return 0;
}

}  // namespace

// ---- Construction ----

CFileReport::CFileReport() = default;

CFileReport::CFileReport(const CFileReport& other)
    : CDbObject(other),
      m_strDbFileId(other.m_strDbFileId),
      m_strDbAuthorId(other.m_strDbAuthorId),
      m_strReportName(other.m_strReportName),
      m_strReportType(other.m_strReportType),
      m_strSignature(other.m_strSignature),
      m_dtCreated(other.m_dtCreated),
      m_dwAttributes(other.m_dwAttributes),
      m_strSourceConnect(other.m_strSourceConnect) {
  // This may reach the database: a source whose contents were not fetched yet loads them first.
  CopyContentsFrom(other);
  // The copy has the same id and connection as its source and stands for the same row, so it takes
  // over the flag instead of raising it.
  m_bContentsChanged = other.m_bContentsChanged;
}

CFileReport& CFileReport::operator=(const CFileReport& other) {
  // Without this test NewContents would close the very section that is about to be copied.
  if (this == &other) return *this;
  m_strDbFileId = other.m_strDbFileId;
  m_strDbAuthorId = other.m_strDbAuthorId;
  m_strSignature = other.m_strSignature;
  m_strReportName = other.m_strReportName;
  m_strReportType = other.m_strReportType;
  m_dtCreated = other.m_dtCreated;
  m_dwAttributes = other.m_dwAttributes;
  CopyContentsFrom(other);
  // Id and connection stay the target's, so these contents are new to its row. The flag makes
  // Store write them and, if the source had none, keeps LoadContents from bringing back the
  // target's old ones.
  m_bContentsChanged = 1;
  return *this;
}

CFileReport::~CFileReport() { CloseContentsMapping(); }

void CFileReport::SetDbFileId(LPCSTR id) {
  CInfoSet::KeepText(m_strDbFileId, id, kMaxIdLength, kFileReportSource);
}

void CFileReport::SetDbAuthorId(LPCSTR id) {
  CInfoSet::KeepText(m_strDbAuthorId, id, kMaxIdLength, kFileReportSource);
}

void CFileReport::SetReportName(LPCSTR name) {
  CInfoSet::KeepText(m_strReportName, name, kMaxReportNameLength, kFileReportSource);
}

void CFileReport::SetReportType(LPCSTR type) {
  CInfoSet::KeepText(m_strReportType, type, kMaxReportTypeLength, kFileReportSource);
}

void CFileReport::SetSignature(LPCSTR signature) {
  CInfoSet::KeepText(m_strSignature, signature, kMaxSignatureLength, kFileReportSource);
}

// ---- The section ----

int CFileReport::CreateContentsMapping(DWORD size) {
  // size counts the header too, so a smaller section could not even hold that.
  if (size < kContentsHeaderSize) {
    FailedPrecondition(__LINE__);
    return 0;
  }
  // The old section goes before the new one exists; if creation fails, the report is left without
  // contents in memory.
  CloseContentsMapping();
  HANDLE section = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size, nullptr);
  if (!section) return 0;
  m_hContentsMapping = section;
  // A size other than 0 is how the other methods recognise that contents are present, so it is set
  // after the section exists.
  m_dwContentsSize = size;
  return 1;
}

int CFileReport::MapContentsView() {
  if (!m_hContentsMapping) return 0;
  // The view is kept and reused until the section is closed, so a pointer into it holds until the
  // contents are replaced, cleared or read anew.
  if (m_pContentsView) return 1;
  // A length of 0 maps the whole section.
  m_pContentsView = MapViewOfFile(m_hContentsMapping, FILE_MAP_WRITE, 0, 0, 0);
  return m_pContentsView ? 1 : 0;
}

int CFileReport::UnmapContentsView() {
  if (m_pContentsView) UnmapViewOfFile(m_pContentsView);
  m_pContentsView = nullptr;
  return 1;
}

int CFileReport::CloseContentsMapping() {
  // Views are made from an open section and released with it, so without a section there is
  // nothing to undo.
  if (!m_hContentsMapping) return 1;
  UnmapContentsView();
  CloseHandle(m_hContentsMapping);
  m_hContentsMapping = nullptr;
  m_dwContentsSize = 0;
  return 1;
}

int CFileReport::NewContents(uint32_t length) {
  // length is the data alone; the header's size is added here. If mapping fails the section is
  // closed again, so no size remains without usable memory. The new header's checksum stays 0
  // until WriteContentsColumn computes it.
  if (!CreateContentsMapping(length + kContentsHeaderSize) || !MapContentsView()) {
    CloseContentsMapping();
    return 0;
  }
  *Header() = ContentsHeader{kContentsHeaderSize, length, 0, 0};
  return 1;
}

// ---- Contents in memory ----

void CFileReport::LoadContents() {
  // Contents the user cleared or replaced are not fetched again.
  if (m_dwContentsSize == 0 && !m_bContentsChanged && !m_strSourceConnect.IsEmpty() && HasDbObjId())
    RetrieveContentsField();
}

int CFileReport::CopyContentsFrom(const CFileReport& other) {
  // Loading the source's contents fills its cache only; the report it stands for is unchanged.
  CFileReport& source = const_cast<CFileReport&>(other);
  // The load comes before the size test, because a size of 0 may just mean that the contents were
  // not fetched yet.
  source.LoadContents();
  if (source.m_dwContentsSize == 0 || !source.MapContentsView()) {
    CloseContentsMapping();
    // A source without contents makes a successful empty copy; one whose view cannot be mapped is
    // a failure. Both leave the target empty.
    return source.m_dwContentsSize == 0 ? 1 : 0;
  }
  const uint32_t length = source.m_dwContentsSize - kContentsHeaderSize;
  if (!NewContents(length)) return 0;
  // Header and data go over in one piece. The new section has the same size, since its length was
  // derived from the source's.
  std::memcpy(m_pContentsView, source.m_pContentsView, source.m_dwContentsSize);
  return 1;
}

void* CFileReport::GetContents() {
  LoadContents();
  if (m_dwContentsSize == 0 || !MapContentsView()) return nullptr;
  // The pointer starts at the header, the layout SetContents expects, and the memory stays the
  // report's. Writing through it does not raise the changed flag.
  return m_pContentsView;
}

int CFileReport::SetContents(const void* block) {
  // Null clears the contents here, whereas SetContentsAsString refuses null and leaves them alone.
  if (!block) return ClearContents();
  ContentsHeader header;
  // Copied into a local because the block may lie at any alignment.
  std::memcpy(&header, block, sizeof header);
  // The length comes from the block itself and sizes the copy below, so it is bounded first. The
  // caller must supply that many bytes behind the header.
  if (header.headerSize != kContentsHeaderSize || header.length > kMaxContentsLength) return 0;
  // This closes the present section, so block must not point into this report's own view.
  if (!NewContents(header.length)) return 0;
  std::memcpy(m_pContentsView, block, kContentsHeaderSize + static_cast<size_t>(header.length));
  m_bContentsChanged = 1;
  return 1;
}

int CFileReport::GetContentsAsString(CString& text) {
  text.Empty();
  LoadContents();
  if (m_dwContentsSize == 0 || !MapContentsView()) return 0;
  return Guarded([&] {
    // The length is passed explicitly because the section holds no terminator; zero bytes within
    // the data are kept.
    text = CString(reinterpret_cast<LPCSTR>(Data()), static_cast<int>(Header()->length));
    return 1;
  });
}

int CFileReport::SetContentsAsString(LPCSTR text) {
  if (!text) return 0;
  const size_t length = std::strlen(text);
  // The limit leaves room for the header and keeps the length within the int that
  // GetContentsAsString passes to CString.
  if (length >= kMaxContentsSource) return 0;
  // An empty text still makes a section, with a header and length 0, which differs from having no
  // contents.
  if (!NewContents(static_cast<uint32_t>(length))) return 0;
  std::memcpy(Data(), text, length);
  m_bContentsChanged = 1;
  return 1;
}

CString CFileReport::ContentsFileName() const {
  CString name = m_strReportName + m_strReportType;
  // Separators in a report name would lead into another folder: "Befund 3/4" with the type ".rtf"
  // becomes "Befund 3_4.rtf".
  name.Replace('\\', '_');
  name.Replace('/', '_');
  // These names denote directories or nothing at all; the empty result makes WriteContentsFile
  // give up.
  if (name.IsEmpty() || name == "." || name == "..") return CString();
  return name;
}

int CFileReport::WriteContentsFile(CString& path, LPCSTR folder) {
  const CString name = ContentsFileName();
  if (name.IsEmpty()) return 0;
  CString directory;
  if (folder) {
    directory = folder;
  } else {
    std::string temporary;
    if (!platform::UserTemporaryFolder(&temporary)) return 0;
    directory = platform::SuitePath(temporary).c_str();
  }
  // A folder given by the caller must end with a separator, as the name is appended directly.
  const CString target = directory + name;
  CFile file;
  // modeCreate empties an existing file of the same name.
  if (!file.Open(target, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary)) return 0;
  const int written = Guarded([&] {
    file.Write(Data(), Header()->length);
    // Closing inside the guarded step lets an error that shows up at closing count as a failed
    // write.
    file.Close();
    return 1;
  });
  if (!written) {
    // Abort closes the file without throwing and must come first, since the open handle would
    // block the deletion of the half-written file.
    file.Abort();
    DeleteFile(target);
    return 0;
  }
  path = target;
  return 1;
}

int CFileReport::GetContentsAsFile(CString& path, LPCSTR folder) {
  path.Empty();
  LoadContents();
  if (m_dwContentsSize == 0 || !MapContentsView()) return 0;
  return WriteContentsFile(path, folder);
}

int CFileReport::SetContentsAsFile(LPCSTR path) {
  if (!path) return 0;
  CFile file;
  // shareDenyNone lets the file be read while another program still has it open, if that program's
  // own sharing mode permits it.
  if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone | CFile::typeBinary)) return 0;
  const int read = Guarded([&] {
    const ULONGLONG size = file.GetLength();
    // Compared in 64 bits, before the narrowing below could cut a huge size to a small one.
    if (size >= kMaxContentsSource) throw ContentsFailure{"Report file too large"};
    const uint32_t length = static_cast<uint32_t>(size);
    if (!NewContents(length)) throw ContentsFailure{"Failure creating contents memory"};
    uint32_t done = 0;
    // A read may return less than asked: for 10 bytes, 6 and then 4 finish the loop. A read of 0
    // means that the file ended before its measured length.
    while (done < length) {
      const UINT got = file.Read(Data() + done, length - done);
      if (got == 0) throw ContentsFailure{"Error reading from report file"};
      done += got;
    }
    return 1;
  });
  file.Abort();
  if (!read) {
    // Drops a partly filled section. The flag is not raised, so contents that were unchanged
    // before can be fetched from the row again.
    CloseContentsMapping();
    return 0;
  }
  m_bContentsChanged = 1;
  return 1;
}

int CFileReport::ClearContents() {
  CloseContentsMapping();
  // The flag makes the clearing last: LoadContents no longer fetches the old contents, and Store
  // empties the column.
  m_bContentsChanged = 1;
  return 1;
}

int CFileReport::CreateLightWeightCopy(CLightWeightFileReport* target) {
  if (!target) return 0;
  target->SetDbAuthorID(m_strDbAuthorId);
  target->SetDbFileID(m_strDbFileId);
  target->SetReportName(m_strReportName);
  target->SetReportType(m_strReportType);
  CString path;
  // Null selects the user's temporary folder. After success the file stays on disk for the target;
  // after a failure the target already has its ids and names.
  if (!GetContentsAsFile(path, nullptr)) return 0;
  // A path cut to the record's field would name another file.
  if (static_cast<size_t>(path.GetLength()) >= sizeof target->m_szContentAsFile) {
    DeleteFile(path);
    return 0;
  }
  target->SetContentAsFile(path);
  return 1;
}

BOOL CFileReport::FileExists(LPCSTR path, WIN32_FIND_DATA* findData) {
  if (!path || !*path) return FALSE;
  WIN32_FIND_DATA data{};
  // The search also matches directories and accepts wildcards, so a pattern counts as existing
  // when anything fits it.
  HANDLE find = FindFirstFile(path, &data);
  if (find == INVALID_HANDLE_VALUE) return FALSE;
  FindClose(find);
  if (findData) *findData = data;
  return TRUE;
}

// ---- The compression callbacks ----

unsigned int CFileReport::ReadMemory(char* buffer, unsigned int* size, void* param) {
  auto* context = static_cast<CompressionContext*>(param);
  // With 5000 bytes available and requests of 4096, the calls give 4096, 904 and then 0, which
  // tells implode that the input has ended.
  const uint32_t count = std::min<uint32_t>(*size, context->available - context->read);
  std::memcpy(buffer, context->memory + context->read, count);
  context->read += count;
  return count;
}

void CFileReport::WriteMemory(char* buffer, unsigned int* size, void* param) {
  auto* context = static_cast<CompressionContext*>(param);
  // The memory lies right behind the section's header, whose length bounds what may be written: a stream
  // that unpacks to more than its header says must not write past the section.
  ContentsHeader header;
  std::memcpy(&header, context->memory - kContentsHeaderSize, sizeof header);
  // With length 100 and 90 written, a piece of 20 exceeds the remaining 10 and is refused. The
  // subtraction cannot wrap, because each earlier piece passed this same test. The exception
  // leaves through explode and is caught in Guarded.
  if (*size > header.length - context->written) throw ContentsFailure{"Report contents decompression aborted"};
  std::memcpy(context->memory + context->written, buffer, *size);
  context->written += *size;
}

unsigned int CFileReport::ReadRecord(char* buffer, unsigned int* size, void* param) {
  auto* context = static_cast<CompressionContext*>(param);
  const uint32_t count = std::min<uint32_t>(*size, context->available - context->read);
  // The end is known from the stored size, so the column is not asked for more than it holds.
  if (count == 0) return 0;
  const LONG got = context->field->set->GetChunk(context->field->column, static_cast<LONG>(count),
                                                 reinterpret_cast<BYTE*>(buffer));
  // Counts what actually arrived, which may be less than requested.
  context->read += static_cast<uint32_t>(got);
  return static_cast<unsigned int>(got);
}

void CFileReport::WriteRecord(char* buffer, unsigned int* size, void* param) {
  auto* context = static_cast<CompressionContext*>(param);
  // Pieces are appended in the order implode delivers them, behind the header that
  // WriteContentsColumn put there first.
  context->field->set->AppendChunk(context->field->column, reinterpret_cast<const BYTE*>(buffer),
                                   static_cast<LONG>(*size));
  context->written += *size;
}

// ---- The contents column ----

int CFileReport::ReadContentsColumn(CFileReportSet* set) {
  LPCSTR column = CFileReportSet::GetFieldNameContents();
  LONG stored = 0;
  const HRESULT result = set->get_FieldSize(COleVariant(column), &stored);
  if (FAILED(result)) KvtDbThrowException(result);
  // An empty column is no error: the report simply has no contents, and no section is made.
  if (stored <= 0) return 1;
  if (stored < static_cast<LONG>(kContentsHeaderSize)) {
    FailedPrecondition(__LINE__);
    throw ContentsFailure{"Contents data header corrupt"};
  }
  ContentsHeader header{};
  // Reading the header first also moves the column's read position to the packed data, where
  // ReadRecord continues. Its length is bounded before it sizes the section.
  if (set->GetChunk(column, kContentsHeaderSize, reinterpret_cast<BYTE*>(&header)) !=
          static_cast<LONG>(kContentsHeaderSize) ||
      header.headerSize != kContentsHeaderSize || header.length > kMaxContentsLength)
    throw ContentsFailure{"Contents data header corrupt"};
  if (!CreateContentsMapping(header.length + kContentsHeaderSize))
    throw ContentsFailure{"Failure creating contents memory"};
  if (!MapContentsView()) throw ContentsFailure{"Failure mapping contents memory view"};
  *Header() = header;
  // Empty contents were stored as a header alone, so there is no stream to unpack.
  if (header.length == 0) return 1;

  ContentsField field{set, column};
  // available is the packed size, taken from the column; the unpacked size is the header's length,
  // which WriteMemory enforces.
  CompressionContext context{&field, Data(), static_cast<uint32_t>(stored) - kContentsHeaderSize, 0, 0};
  std::unique_ptr<char[]> work(new char[kExplodeWorkSize]);
  if (explode(&ReadRecord, &WriteMemory, work.get(), &context) != kDclOk)
    throw ContentsFailure{"Report contents decompression aborted"};
  // Packed bytes left over are reported but do not fail the read; length and checksum below
  // decide.
  if (context.read != context.available) FailedPrecondition(__LINE__);
  // A stream that ends early would leave zeros that a checksum of zeros accepts.
  if (context.written != header.length) throw ContentsFailure{"Report contents decompression aborted"};
  // The checksum covers the unpacked data, so it also catches damage that still unpacks to the
  // right length.
  if (Checksum(Data(), header.length) != header.checksum)
    throw ContentsFailure{"Report contents decompression CRC mismatch"};
  return 1;
}

int CFileReport::RetrieveContentsField(CFileReportSet* set) {
  if (!set || !set->IsOpen(0)) return 0;
  if (!CloseContentsMapping()) return 0;
  // From here on the contents in memory stand for the row, so unsaved changes are given up even if
  // the read fails.
  m_bContentsChanged = 0;
  if (Guarded([&] { return ReadContentsColumn(set); })) return 1;
  // A section filled before the failure is dropped, so damaged data is not taken for the report's
  // contents.
  CloseContentsMapping();
  return 0;
}

int CFileReport::WriteContentsColumn(CFileReportSet* set) {
  if (m_dwContentsSize > 0 && m_dwContentsSize < kContentsHeaderSize) {
    FailedPrecondition(__LINE__);
    throw ContentsFailure{"Contents memory corrupt"};
  }
  // StoreContentsField has already set the column to null, so for cleared contents just the flag
  // is left to reset.
  if (m_dwContentsSize == 0) {
    m_bContentsChanged = 0;
    return 1;
  }
  if (!MapContentsView()) throw ContentsFailure{"Failure mapping contents memory view"};
  ContentsHeader* header = Header();
  // Callers can reach the header through GetContents, so its length is checked against the section
  // before it bounds any reading.
  if (m_dwContentsSize != header->length + kContentsHeaderSize) {
    FailedPrecondition(__LINE__);
    throw ContentsFailure{"Contents memory corrupt"};
  }
  // Computed at this point so that it covers the data as it is being written, including changes
  // made directly in the view.
  header->checksum = Checksum(Data(), header->length);
  LPCSTR column = CFileReportSet::GetFieldNameContents();
  // The header goes in unpacked, because the reader needs its length before it can unpack the
  // rest.
  set->AppendChunk(column, static_cast<const BYTE*>(m_pContentsView), kContentsHeaderSize);
  if (header->length > 0) {
    ContentsField field{set, column};
    CompressionContext context{&field, Data(), header->length, 0, 0};
    unsigned int type = kImplodeBinary;
    // implode accepts just these three dictionary sizes: 5000 bytes take 4096, 3000 take 2048 and
    // 500 take 1024.
    unsigned int dictionary = header->length > 4095 ? 4096 : header->length > 2047 ? 2048 : 1024;
    std::unique_ptr<char[]> work(new char[kImplodeWorkSize]);
    if (implode(&ReadMemory, &WriteRecord, work.get(), &context, &type, &dictionary) != kDclOk)
      throw ContentsFailure{"Report contents compression aborted"};
    if (context.read != context.available) FailedPrecondition(__LINE__);
  }
  m_bContentsChanged = 0;
  return 1;
}

int CFileReport::StoreContentsField(CFileReportSet* set) {
  if (!set || !set->IsOpen(0)) return 0;
  // Pieces are appended, so the old value has to go before the new one is written.
  if (!ClearContentsField(set)) return 0;
  if (Guarded([&] { return WriteContentsColumn(set); })) return 1;
  // Removes a partly appended stream. The changed flag is still set, since the failure came before
  // its reset.
  ClearContentsField(set);
  return 0;
}

int CFileReport::ClearContentsField(CFileReportSet* set) {
  if (!set) return 0;
  return Guarded([&] {
    return SUCCEEDED(set->SetFieldValueNull(COleVariant(CFileReportSet::GetFieldNameContents()))) ? 1 : 0;
  });
}

int CFileReport::OpenOwnRow(CKorvantaDatabase& database, CFileReportSet& set) const {
  const CString server = CDbSourceInfo::GetServerName(m_strSourceConnect);
  const CString name = CDbSourceInfo::GetDatabaseName(m_strSourceConnect);
  // The catalogue login's default password comes from the server's own name, known for the catalogue in use.
  const CString trueServer = m_strSourceConnect.CompareNoCase(CKorvantaDatabase::GetConnectStr()) == 0
                                 ? CKorvantaDatabase::GetDbTrueServerName()
                                 : server;
  if (!database.Open(name, server, trueServer, "SQLOLEDB.1", nullptr, nullptr)) return 0;
  // The id travels as a parameter, not as part of the SQL text.
  set.SetFilter("[DbObjId] = ?", {Ado::Value(GetDbObjId())});
  return set.OpenSet() && set.IsCurSelValid(0) ? 1 : 0;
}

int CFileReport::RetrieveContentsField() {
  // Without a remembered connection or an id there is no row to look for.
  if (m_strSourceConnect.IsEmpty() || !HasDbObjId()) return 0;
  return Guarded([&] {
    // A connection and set of its own leave the current row of the caller's set where it is.
    CKorvantaDatabase database;
    CFileReportSet set(&database);
    if (!OpenOwnRow(database, set)) return 0;
    const int result = RetrieveContentsField(&set);
    set.Close();
    return result;
  });
}

int CFileReport::StoreContentsField() {
  if (m_strSourceConnect.IsEmpty() || !HasDbObjId()) return 0;
  return Guarded([&] {
    CKorvantaDatabase database;
    CFileReportSet set(&database);
    // The row must be in edit mode before its contents column can be changed.
    if (!OpenOwnRow(database, set) || !set.Edit()) return 0;
    // Success is reported after the row is written as well; if the contents cannot be stored, the
    // edit is cancelled and the row keeps its old ones.
    int result = StoreContentsField(&set);
    if (result)
      result = set.Update();
    else
      set.CancelUpdate();
    set.Close();
    return result;
  });
}

// ---- The row ----

int CFileReport::Retrieve(CFileReportSet* set) {
  // An unusable set gives 1 too and leaves the record untouched.
  if (!CInfoSet::IsUsableForRecord(set, kFileReportSource)) return 1;
  // The contents of the row read before are not this row's.
  CloseContentsMapping();
  m_bContentsChanged = 0;
  set->RetrieveDbObject(*this);
  m_strDbFileId = set->GetFieldAt(CFileReportSet::GetFieldNameDbFileId());
  m_strReportName = set->GetFieldAt(CFileReportSet::GetFieldNameReportName());
  // Reset first, so that the previous row's time cannot survive an unreadable date.
  m_dtCreated = CSDateTime();
  m_dtCreated.FromString(set->GetFieldAt(CFileReportSet::GetFieldNameDateCreated()) + " " +
                         set->GetFieldAt(CFileReportSet::GetFieldNameTimeCreated()));
  m_dwAttributes = LeadingNumber(set->GetFieldAt(CFileReportSet::GetFieldNameAttribute()));
  m_strDbAuthorId = set->GetFieldAt(CFileReportSet::GetFieldNameDbAuthorId());
  m_strReportType = set->GetFieldAt(CFileReportSet::GetFieldNameReportType());
  m_strSignature = set->GetFieldAt(CFileReportSet::GetFieldNameSignature());
  // Remembered in place of the contents, so that LoadContents can fetch them when they are first
  // needed.
  m_strSourceConnect = CKorvantaDatabase::GetConnectStr();
  return 1;
}

int CFileReport::Store(CFileReportSet* set) {
  if (!CInfoSet::IsUsableForRecord(set, kFileReportSource)) return 1;
  // Serves the wording of the audit entry below.
  const bool adding = set->GetEditMode() == 2;
  set->StoreDbObject(*this);
  set->SetFieldAt(CFileReportSet::GetFieldNameDbFileId(), m_strDbFileId);
  set->SetFieldAt(CFileReportSet::GetFieldNameReportName(), m_strReportName);
  set->SetFieldAt(CFileReportSet::GetFieldNameDateCreated(), m_dtCreated.AsString(0x10));
  set->SetFieldAt(CFileReportSet::GetFieldNameTimeCreated(), m_dtCreated.AsString(2));
  CString attributes;
  attributes.Format("%lu", static_cast<unsigned long>(m_dwAttributes));
  set->SetFieldAt(CFileReportSet::GetFieldNameAttribute(), attributes);
  set->SetFieldAt(CFileReportSet::GetFieldNameDbAuthorId(), m_strDbAuthorId);
  set->SetFieldAt(CFileReportSet::GetFieldNameSignature(), m_strSignature);
  set->SetFieldAt(CFileReportSet::GetFieldNameReportType(), m_strReportType);
  // Saved beforehand because a successful StoreContentsField resets the flag, while the audit text
  // still depends on it.
  const int changed = m_bContentsChanged;
  if (changed) StoreContentsField(set);

  CKorvantaDatabase* database = set->GetDatabase();
  // The audit entry names the recording the report belongs to; when its row is not found, no entry
  // is written.
  CFileInfoSet files(database);
  files.SetFilter("[DbObjId] = ?", {Ado::Value(m_strDbFileId)});
  if (files.OpenSet() && files.IsCurSelValid(0)) {
    CFileInfo file;
    files.Retrieve(&file);
    CString subject, action;
    subject.Format("%s -- %s", file.GetFileDescription(), (LPCSTR)m_strReportName);
    // Adding takes precedence over changed contents in the wording. The literals are split after
    // \xF6 because a hex escape takes in all hex digits that follow and would swallow the "ff".
    action.Format(adding    ? "Bericht erstellen: %s."
                  : changed ? "Bericht \xF6"
                              "ffnen/bearbeiten: %s."
                            : "Bericht \xF6"
                              "ffnen: %s.",
                  (LPCSTR)subject);
    database->AuditLog(action);
  }
  files.Close();
  return 1;
}

// ---- The set ----

CString CFileReportSet::GetDefaultSQL() { return CString("SELECT * FROM ") + GetTableNameFileReport(); }

int CFileReportSet::Retrieve(CFileReport* report) {
  // The row is checked even when report is null.
  CheckCurrentRow();
  if (report) report->Retrieve(this);
  return 1;
}

int CFileReportSet::Update(CFileReport* report) {
  if (!report) return 0;
  // Store fills the row that BeginUpdate has prepared, and UpdateCurrent then sends it; the order
  // matters. UpdateCurrent alone decides the result.
  BeginUpdate(*report);
  report->Store(this);
  return UpdateCurrent(ArchivistLoadString(23593));
}

int CFileReportSet::Delete() { return DeleteCurrent(ArchivistLoadString(23593)); }
