// CProfile and CFileProfile: the suite's ini-format profiles.
//
// CProfile holds the text of a profile in one buffer of fixed capacity and reads and edits it by section and
// key. Lines end with a line feed in memory. Sections and keys compare without regard to ASCII letter case;
// only blanks (not tabs) are skipped before a key and between a key and its "=", and the value is every
// character after the "=" up to the line feed. A "[" anywhere in the text starts a section, so Write refuses
// (returns 0) a key or value that holds "[" or a line feed, which would otherwise split the profile.
//
// Numbers are written and read in the "C" notation whatever the user's locale; float and double keep six
// significant digits ("%g"). Edits that do not fit in the buffer return 0 and leave the text unchanged.
//
// CFileProfile binds the text to a file opened in text mode (CR LF on disk) that other processes may read
// and write at any time. Close writes the whole text back, only when it was changed, under a lock of the
// file's first byte, so two write-backs never interleave; the last one wins. Every write-back (Close, Save,
// SaveAs) first reserves the disk space of the new text and only then overwrites the old text in place:
// when the space cannot be had (a full disk, a file-size limit) the file keeps its old text whole, the lock
// is released and the write-back returns 0. The file is never replaced by another, so the lock that a
// waiting process takes is always on the profile's own file.
//
// A profile object is used by one thread at a time.
#pragma once

#include "commons/datetime.h"
#include "commons/numarray.h"
#include "platform/base/coll_ob.h"
#include "platform/base/cstring.h"
#include "platform/base/object.h"
#include "platform/base/types.h"

class CStdioFile;

class CProfile : public CObject {
  DECLARE_DYNAMIC(CProfile)
 public:
  // size 0: no buffer; otherwise a buffer of size + 2 characters holding the empty text.
  explicit CProfile(UINT size = 0);
  ~CProfile() override;
  CProfile(const CProfile&) = delete;
  CProfile& operator=(const CProfile&) = delete;

  // Replaces the whole text (a line feed is appended when a non-empty text lacks one) and clears the
  // cursors; the modified flag is kept. A text that does not fit raises CMemoryException, unchanged.
  void SetContents(LPCSTR text);
  LPCSTR GetContents() const;
  int IsModified() const { return m_nModified; }

  // 1 when the section exists or was appended; 0 when "[name]\n" would not fit (even if it exists), or the
  // name holds "[", "]" or a line feed.
  int CreateSection(LPCSTR section);
  int DeleteSection(LPCSTR section);

  // An empty value deletes an existing key (a missing one gets the line "key="); a null value deletes an
  // existing key and adds nothing. 1 on success, 0 when it does not fit or the key or value is refused.
  int Write(LPCSTR section, LPCSTR key, LPCSTR value);
  int Write(LPCSTR section, LPCSTR key, UINT value);
  int Write(LPCSTR section, LPCSTR key, int value);
  int Write(LPCSTR section, LPCSTR key, float value);
  int Write(LPCSTR section, LPCSTR key, double value);
  int Write(LPCSTR section, LPCSTR key, const CStringArray& values);
  int Write(LPCSTR section, LPCSTR key, const CWordArray& values);
  int Write(LPCSTR section, LPCSTR key, const CDWordArray& values);
  int Write(LPCSTR section, LPCSTR key, const CFloatArray& values);
  int Write(LPCSTR section, LPCSTR key, const CDoubleArray& values);
  int Write(LPCSTR section, LPCSTR key, const CSDateTime& value);

  // 1 when the key exists (whatever its value holds); otherwise the default (lists: emptied; date-time:
  // unchanged) and 0.
  int Read(LPCSTR section, LPCSTR key, CString& value, LPCSTR defaultValue = nullptr);
  int Read(LPCSTR section, LPCSTR key, UINT& value, UINT defaultValue = 0);
  int Read(LPCSTR section, LPCSTR key, int& value, int defaultValue = 0);
  // Values above 65,535 (negative ones too) become 65,535.
  int Read(LPCSTR section, LPCSTR key, WORD& value, WORD defaultValue = 0);
  int Read(LPCSTR section, LPCSTR key, float& value, float defaultValue = 0.0f);
  int Read(LPCSTR section, LPCSTR key, double& value, double defaultValue = 0.0);
  int Read(LPCSTR section, LPCSTR key, CStringArray& values);
  int Read(LPCSTR section, LPCSTR key, CWordArray& values);
  int Read(LPCSTR section, LPCSTR key, CDWordArray& values);
  int Read(LPCSTR section, LPCSTR key, CFloatArray& values);
  int Read(LPCSTR section, LPCSTR key, CDoubleArray& values);
  int Read(LPCSTR section, LPCSTR key, CSDateTime& value);

 protected:
  // Replaces the buffer by an empty one of `capacity` characters (0: none); false when it cannot be had.
  bool AllocateBuffer(UINT capacity);
  void ClearCursors();
  size_t Length() const;

  int m_nModified = 0;
  UINT m_nCapacity = 0;
  char* m_pText = nullptr;

 private:
  static constexpr size_t kNone = static_cast<size_t>(-1);

  // The offset of the section's "[" or kNone.
  size_t FindSection(LPCSTR section, bool create);
  size_t ScanSections(size_t from, LPCSTR section) const;
  // The offset of the key's first character or kNone.
  size_t FindItem(size_t sectionPos, LPCSTR key);
  size_t ScanItems(size_t from, LPCSTR key) const;
  bool FindValue(LPCSTR section, LPCSTR key, CString& value);
  void Replace(size_t at, size_t removed, const char* inserted, size_t insertedLength);

  size_t m_section = kNone;
  size_t m_itemSection = kNone;
  size_t m_item = kNone;
};

class CFileProfile : public CProfile {
 public:
  CFileProfile();
  // Closes (writing back) a profile that is still open.
  ~CFileProfile() override;

  // Before Open: a buffer of n MiB + 2 characters (1 <= n <= 9) instead of the default 2 MiB.
  void SetNewSize(UINT megabytes);
  // 1 when the profile is open and holds the file's text. A missing file is created (empty) unless readOnly;
  // a file another program keeps from being opened is retried, and after about two seconds the user is
  // asked whether to try again.
  int Open(LPCSTR path, int readOnly);
  // Writes back when changed and not read-only, then unbinds; the text stays readable in memory. 0 when the
  // file could not be locked or written (or closing it failed): the file keeps its old text, the changes
  // are lost and the buffer is freed.
  int Close();
  // Binds to the path and writes the text there; the file stays open. 0 when it cannot be opened, locked
  // or written: an existing file keeps its old text, the profile is left unbound, modified, its text kept.
  int SaveAs(LPCSTR path);
  // Writes to the bound file when the path is the bound path (exact comparison), else SaveAs. 0 when the
  // file cannot be opened, locked or written: it keeps its old text and the profile stays modified.
  int Save(LPCSTR path);
  int IsOpen() const { return m_bOpen; }

 private:
  void DiscardFile();
  // Under the caller's lock of the first byte: reserves the space of the text on disk, writes it over the
  // old text from the start, cuts what is left of the old text and flushes; then releases the lock. false
  // when the space cannot be reserved (the old text is then untouched) or a write fails.
  bool WriteText(CStdioFile& file);

  CString m_strPath;
  CStdioFile* m_pFile = nullptr;
  int m_bReadOnly = 0;
  int m_bOpen = 0;
  UINT m_nRequestedSize = 0;
};
