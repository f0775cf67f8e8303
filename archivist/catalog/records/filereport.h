// CFileReport: one report of a recording (a row of "FileReport"): its owning file, author, name, type,
// creation time, attributes (the low byte is the report status) and signature, and its contents, a document
// kept uncompressed in memory and stored compressed in the row's "ReportContents". CFileReportSet is the set
// of the table: rows are found by their file ("DbOwnerId", sorted by "ReportName") and by their own id.
//
// Contents. In memory the contents are a block of a 16-byte header (ContentsHeader) followed by the data,
// held in an anonymous memory section of exactly that size, outside the heap, mapped once for reading and
// writing. Stored, "ReportContents" holds NULL (no contents), or the header followed by the data imploded in
// binary mode with a dictionary of 1,024, 2,048 or 4,096 bytes chosen by the data's length; the header's
// checksum is the complemented crc32 of the data, written when the contents are stored and checked when
// they are read. A record read from the catalogue loads its contents only when they are first asked for,
// through a connection of its own to the catalogue it was read from.
//
// Every contents operation gives 0 on failure and then leaves the record without contents (never with half
// of them); database, file and memory errors inside them are caught. Records are used on one thread.
#pragma once

#include <cstdint>

#include "archivist/catalog/database/dbobject.h"
#include "archivist/catalog/records/infoset.h"
#include "commons/datetime.h"
#include "platform/base/filesystem.h"

class CFileReportSet;
class CLightWeightFileReport;

class CFileReport : public CDbObject {
 public:
  // The longest texts of the setters; a longer one is a failed precondition and is kept all the same.
  static constexpr size_t kMaxReportNameLength = 255;
  static constexpr size_t kMaxReportTypeLength = 255;
  static constexpr size_t kMaxSignatureLength = 64;
  static constexpr size_t kMaxIdLength = kMaxDbObjIdLength;
  // The header's size and the greatest data length: header and data fit a signed 32-bit size.
  static constexpr uint32_t kContentsHeaderSize = 16;
  static constexpr uint32_t kMaxContentsLength = 0x7FFFFFEF;
  // Report statuses, the low byte of the attributes.
  enum { kStatusNew = 1, kStatusLocked = 2, kStatusUnlocked = 3 };

  // The head of a contents block, little-endian as stored.
  struct ContentsHeader {
    uint32_t headerSize;  // always kContentsHeaderSize
    uint32_t length;      // bytes of data after the header
    uint32_t checksum;    // complemented crc32 of the data, from all ones; may be stale in memory
    uint32_t reserved;    // 0 when the contents come from a text or a file
  };
  static_assert(sizeof(ContentsHeader) == kContentsHeaderSize, "the stored header has 16 bytes");

  // Empty texts, attributes 1 (new), no contents.
  CFileReport();
  // Everything, the id, the source connection and the changed flag included; the contents are copied into a
  // section of the copy's own (loaded from the catalogue first when the original has not loaded them).
  CFileReport(const CFileReport& other);
  // The report's fields and a copy of the source's contents (loaded first when needed); the target keeps its
  // id and source connection, and its contents count as changed.
  CFileReport& operator=(const CFileReport& other);
  ~CFileReport();

  // The next store creates a new row.
  void ResetDbObjId() { CDbObject::ResetDbObjId(); }

  LPCSTR GetDbFileId() const { return m_strDbFileId; }
  LPCSTR GetDbAuthorId() const { return m_strDbAuthorId; }
  LPCSTR GetReportName() const { return m_strReportName; }
  LPCSTR GetReportType() const { return m_strReportType; }
  LPCSTR GetSignature() const { return m_strSignature; }
  CSDateTime GetDateTimeCreated() const { return m_dtCreated; }
  DWORD GetAttributes() const { return m_dwAttributes; }
  WORD GetReportStatus() const { return static_cast<WORD>(m_dwAttributes & 0xFF); }
  void SetDbFileId(LPCSTR id);
  void SetDbAuthorId(LPCSTR id);
  void SetReportName(LPCSTR name);
  void SetReportType(LPCSTR type);
  // A null or empty text clears the signature.
  void SetSignature(LPCSTR signature);
  void SetDateTimeCreated(CSDateTime created) { m_dtCreated = created; }
  void SetAttributes(DWORD attributes) { m_dwAttributes = attributes; }
  // Replace all 32 bits of the attributes by the status.
  void SetReportLocked() { m_dwAttributes = kStatusLocked; }
  void SetReportUnlocked() { m_dwAttributes = kStatusUnlocked; }

  // ---- Contents ----
  // The block (header and data), loaded first when needed; null without contents. Valid until the contents
  // change.
  void* GetContents();
  // Copies a block (header size 16, length at most kMaxContentsLength, else 0); null clears the contents.
  int SetContents(const void* block);
  // The data as text (NULs included); 0 without contents.
  int GetContentsAsString(CString& text);
  // The text (without terminator) as the data, with a fresh header; 0 for null or a text of 0x7FFFFFF0
  // characters or more.
  int SetContentsAsString(LPCSTR text);
  // Writes the data to "<folder><report name><report type>" (the user's temporary folder when folder is
  // null) and gives that path. Every "\" and "/" of name and type becomes "_", so the file lies directly in
  // the folder; a name that comes out "." or ".." fails. 0, with the path empty and no file left, without
  // contents or when the file cannot be written.
  int GetContentsAsFile(CString& path, LPCSTR folder);
  // The file's bytes as the data, with a fresh header; 0 (without contents) for a missing file, one of
  // 0x7FFFFFF0 bytes or more, or a short read.
  int SetContentsAsFile(LPCSTR path);
  // 1.
  int ClearContents();
  // Bytes of data; 0 without contents (also when they are not loaded yet).
  DWORD GetContentsSize() const { return m_dwContentsSize ? m_dwContentsSize - kContentsHeaderSize : 0; }
  // Whether the contents were replaced or cleared since they were last read from or written to the catalogue.
  int IsContentsChanged() const { return m_bContentsChanged; }
  // Fills the exchange record (file id, author id, name, type, size) and writes the contents into the
  // user's temporary folder as GetContentsAsFile does, naming that file in the record; 0 without contents,
  // when the file cannot be written or when its path does not fit the record's path field.
  int CreateLightWeightCopy(CLightWeightFileReport* target);

  // ---- Catalogue ----
  // The set's current row into the record, contents not read; the record remembers the catalogue's
  // connection text to load its contents later. The set must be open (failed precondition). 1.
  int Retrieve(CFileReportSet* set);
  // The record into the set's current row (a new id first when it has none), the contents column only when
  // the contents changed; then, when the owning file has a FileInfo row, an audit entry. Does not write the
  // row. 1.
  int Store(CFileReportSet* set);
  // Read or write "ReportContents" of the set's current row; 0 on failure (the record is then without
  // contents, and the column NULL when writing).
  int RetrieveContentsField(CFileReportSet* set);
  int StoreContentsField(CFileReportSet* set);
  // The same on the record's own row, through a connection of its own to the catalogue it was read from
  // (the catalogue login); 0 without source connection or id, or when the row is not found.
  int RetrieveContentsField();
  int StoreContentsField();
  // Sets "ReportContents" of the current row to NULL; 0 when the set refuses.
  int ClearContentsField(CFileReportSet* set);

  // Whether the path names an existing file or folder; fills findData when given.
  static BOOL FileExists(LPCSTR path, WIN32_FIND_DATA* findData = nullptr);

 protected:
  // The section's life. CreateContentsMapping closes the previous section and makes one of `size` bytes
  // (below 16 is a failed precondition, 0); MapContentsView maps it once for reading and writing;
  // CloseContentsMapping unmaps and closes it and sets the size to 0.
  int CreateContentsMapping(DWORD size);
  int MapContentsView();
  int UnmapContentsView();
  int CloseContentsMapping();

 private:
  // The context the compression callbacks share: the field of the current row, the memory of the data,
  // and the counts of bytes available, read and written.
  struct ContentsField {
    CFileReportSet* set;
    LPCSTR column;
  };
  struct CompressionContext {
    ContentsField* field;
    BYTE* memory;
    uint32_t available;
    uint32_t read;
    uint32_t written;
  };
  static unsigned int ReadMemory(char* buffer, unsigned int* size, void* param);
  static void WriteMemory(char* buffer, unsigned int* size, void* param);
  static unsigned int ReadRecord(char* buffer, unsigned int* size, void* param);
  static void WriteRecord(char* buffer, unsigned int* size, void* param);

  ContentsHeader* Header() const { return static_cast<ContentsHeader*>(m_pContentsView); }
  BYTE* Data() const { return static_cast<BYTE*>(m_pContentsView) + kContentsHeaderSize; }
  // Loads the contents from the catalogue when there are none in memory and the record was read from it.
  void LoadContents();
  // A mapped section for `length` bytes of data behind a fresh header; 0 without one.
  int NewContents(uint32_t length);
  // Copies the other record's contents (loading them first); 1 also when it has none.
  int CopyContentsFrom(const CFileReport& other);
  // The file name "<name><type>" with separators replaced; empty when it would be "." or "..".
  CString ContentsFileName() const;
  int WriteContentsFile(CString& path, LPCSTR folder);
  int ReadContentsColumn(CFileReportSet* set);
  int WriteContentsColumn(CFileReportSet* set);
  // Opens the catalogue of the source connection and the record's row in it; 0 when either fails.
  int OpenOwnRow(class CKorvantaDatabase& database, CFileReportSet& set) const;

  CString m_strDbFileId;
  CString m_strDbAuthorId;
  CString m_strReportName;
  CString m_strReportType;
  CString m_strSignature;
  CSDateTime m_dtCreated;
  DWORD m_dwAttributes = kStatusNew;
  HANDLE m_hContentsMapping = nullptr;
  void* m_pContentsView = nullptr;
  DWORD m_dwContentsSize = 0;
  CString m_strSourceConnect;
  int m_bContentsChanged = 0;
};

class CFileReportSet : public CInfoSet {
  DECLARE_DYNAMIC(CFileReportSet)
 public:
  explicit CFileReportSet(CKorvantaDatabase* database) : CInfoSet(database) {}

  static LPCSTR GetTableNameFileReport() { return "FileReport"; }
  static LPCSTR GetFieldNameDbFileId() { return "DbOwnerId"; }
  static LPCSTR GetFieldNameReportName() { return "ReportName"; }
  static LPCSTR GetFieldNameContents() { return "ReportContents"; }
  static LPCSTR GetFieldNameDateCreated() { return "DateCreated"; }
  static LPCSTR GetFieldNameTimeCreated() { return "TimeCreated"; }
  static LPCSTR GetFieldNameAttribute() { return "Attribute"; }
  static LPCSTR GetFieldNameDbAuthorId() { return "DbAuthorId"; }
  static LPCSTR GetFieldNameSignature() { return "Signature"; }
  static LPCSTR GetFieldNameReportType() { return "ReportType"; }

  CString GetDefaultSQL() override;
  // The current row into the record (contents not read); a set without a current row is a failed
  // precondition. 1.
  int Retrieve(CFileReport* report);
  // The record into the current row and the row written: a row added with AddNew gets a new id. 0, after
  // the database error message, when the server refuses the row.
  int Update(CFileReport* report);
  using CInfoSet::Update;
  // Deletes the current row; 0, after the database error message, when the server refuses it.
  int Delete();
};
