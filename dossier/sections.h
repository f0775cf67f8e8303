// A read-only reader of settings text in the profile format: "[Section]" lines, then "key = value" lines up
// to the next line that starts with "[". Sections and keys compare without regard to case (Windows-1252).
// Whole sections can be added or removed in memory; nothing is written back.
//
// The text is held in a buffer of 262,136 bytes, of which 262,134 characters count as capacity. The objects
// cannot be copied (each owns its buffer).
#pragma once

#include "platform/base/file.h"
#include "platform/base/types.h"

class CSections {
 public:
  static constexpr int kBufferSize = 262136;
  static constexpr int kCapacity = 262134;

  CSections();
  virtual ~CSections();
  CSections(const CSections&) = delete;
  CSections& operator=(const CSections&) = delete;

  // The text becomes the buffer's, followed by a newline when it does not end with one; a text beyond the
  // capacity keeps its first characters. The modified flag does not change.
  void SetContents(const char* text);
  const char* GetContents() const { return m_pText; }
  BOOL IsModified() const { return m_bModified; }

  // Appends "[name]" and a newline (without looking for a section of that name); 0 when it does not fit.
  int CreateSection(const char* name);
  // Removes the first section of that name up to the next "["; 0 when there is none.
  int DeleteSection(const char* name);

  // Typed look-ups: found, the value and 1; not found, the default and 0. Integers are read as decimal
  // (leading blanks, an optional sign, digits up to the first other character); a WORD above 0xFFFF, or
  // negative, reads as 0xFFFF. Numbers are read in the "C" convention. (ULONG is UINT here: 32 bits.)
  int Read(const char* section, const char* key, UINT& value, UINT defaultValue);
  int Read(const char* section, const char* key, int& value, int defaultValue);
  int Read(const char* section, const char* key, WORD& value, WORD defaultValue);
  int Read(const char* section, const char* key, float& value, float defaultValue);
  int Read(const char* section, const char* key, double& value, double defaultValue);
  // The value's characters up to its line's end, without the line's last character (the carriage return of
  // a CR LF end) and without a terminator, at most `bufferSize` of them. Not found: 0, buffer untouched.
  int Read(const char* section, const char* key, char* buffer, int bufferSize);

 protected:
  char* FindSection(const char* name, int create);
  char* FindItem(const char* section, const char* key);
  static char* FindValue(char* item);
  static int Length(const char* text);
  char* Buffer() { return m_pText; }

 private:
  // The value of an item as a decimal integer, in 64 bits so that range checks see the whole number.
  int ReadInteger(const char* section, const char* key, long long& value);

  char* m_pText;
  BOOL m_bModified = FALSE;
};

class CFileSections : public CSections {
 public:
  CFileSections() = default;
  ~CFileSections() override;

  // Loads the whole file (existing files only, opened without sharing) in chunks of 1,024 bytes; 0 when it
  // cannot be opened or holds more than the capacity. Keeps the first 64 characters of the name.
  int Open(const char* fileName);
  int Close();
  BOOL IsOpen() const { return m_bOpen; }
  const char* GetFileName() const { return m_szFileName; }

 private:
  char m_szFileName[65] = {};
  CFile m_file;
  BOOL m_bOpen = FALSE;
  int m_nReserved = 0;
};
