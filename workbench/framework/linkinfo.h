// The link file by which the review program hands a recording and a choice of its sections to an external
// analysis program (the coherence program): Run writes it and asks the program, by DDE, to open it; the
// program reads it back with Load, which deletes it.
//
// The file is text with CR LF line ends: the signal file, the montage to show first, the catalogue's file
// instance (an empty line without one), the number of sections, then each section's first and last sample,
// one number a line.
#pragma once

#include <vector>

#include "platform/base/cstring.h"
#include "platform/base/types.h"

class CLinkInfo {
 public:
  CLinkInfo() = default;
  virtual ~CLinkInfo() = default;

  // Stores the texts (a null file instance as an empty one); the sections stay. Always TRUE.
  BOOL Create(const char* sigFileName, const char* defMontageName, const char* fileInstance);
  // Appends a section; an end below its start is reported ("LinkInfo") and the section is appended as given.
  void AddSection(LONG start, LONG end);
  UINT GetNumSections() const { return static_cast<UINT>(m_sections.size() / 2); }
  // The section's first and last sample; an index without a section is reported and then refused with the
  // invalid-argument exception.
  void GetSectionAt(UINT index, LONG& start, LONG& end) const;
  const char* GetSigFileName() const { return m_strSigFileName.GetString(); }
  const char* GetDefMontageName() const { return m_strDefMontageName.GetString(); }
  const char* GetFileInstance() const { return m_strFileInstance.GetString(); }

  // Writes the link file into the user's temporary folder and has the program (its file name, looked for in
  // the suite's program folder) open it through the service "coherenc". FALSE when the file cannot be made
  // or the program cannot be reached; the file then stays.
  BOOL Run(const char* programName);
  // Reads a link file into the object and deletes it. FALSE, the object unchanged, when it cannot be opened.
  BOOL Load(const char* linkFilePath);

 private:
  CString m_strSigFileName;
  CString m_strDefMontageName;
  CString m_strFileInstance;
  std::vector<LONG> m_sections;  // start, end, start, end, ...
};
