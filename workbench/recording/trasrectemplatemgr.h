// CTranscientRecTemplateManager: which recording template each of the most recent recordings was made with.
// At most 20 entries, each pairing a signal file (optionally with a name) with a stored copy of the template
// file under a cycling name "saved01" to "saved20". The list lives in the section "Transcient Template
// Information" of the recorder's configuration profile:
//   Number of Templates=N
//   1=<signal file>[(<name>)],<stored name>   ... up to N
// and the copies in "<template folder>Stored Record Template\<stored name>.TEM".
//
// The name list is used only while it is in step (as long as the signal file list); an addition without a
// name puts it out of step, and entries are then unnamed for saving, searching and removing.
//
// The list's owner creates it on the configuration profile, reads the section, adds the entry of a recorded
// signal file, copies the template file onto the entry's stored copy and writes the section back; only the
// profile in memory changes, the owner saves it. Calls without a profile, or with an index beyond the list,
// are failed preconditions reported under the unit "TrasRecTemplateMgr". Used on one thread.
#pragma once

#include "platform/base/coll_ob.h"
#include "platform/base/cstring.h"
#include "platform/base/object.h"
#include "platform/base/types.h"

class CRecordConfiguration;

class CTranscientRecTemplateManager : public CObject {
 public:
  static constexpr UINT kMaxTemplates = 20;

  CTranscientRecTemplateManager();
  // A null profile is a failed precondition.
  explicit CTranscientRecTemplateManager(CRecordConfiguration* configuration);
  ~CTranscientRecTemplateManager() override;
  CTranscientRecTemplateManager(const CTranscientRecTemplateManager&) = delete;
  CTranscientRecTemplateManager& operator=(const CTranscientRecTemplateManager&) = delete;

  // Binds the profile (not owned); null is a failed precondition.
  void SetRecordConfig(CRecordConfiguration* configuration);

  // Reads the list from the profile; 1, or 0 when an entry key is missing or holds no second field (the
  // entries read before it stay). A missing "Number of Templates" is an empty list.
  int BrowseInfo();
  // Writes the list into the profile (entry keys of a longer list stay and are ignored); 0 when a write fails.
  int SaveInfo();

  UINT GetNumTemplates() const { return static_cast<UINT>(m_signalFiles.GetSize()); }
  CString GetSignalFileAt(UINT index) const;
  CString GetSignalFileNameAt(UINT index) const { return GetSignalFileAt(index); }
  // The stored template name ("saved01" ...) and the full path of the stored copy.
  CString GetTemplateFileNameAt(UINT index) const;
  CString GetTemplateFileFullPathAt(UINT index) const;

  // The index of the entry of the signal file (trimmed of blanks, exact comparison), or -1.
  int SearchBySignalFile(const char* signalFile) const;
  // As above; with a name (and the names in step), an entry found without a name takes it, and when the
  // signal file is not found the first entry of that name (without regard to case) counts.
  int SearchBySignalFile(const char* signalFile, const CString* name);
  int SearchByTemplateFile(const char* storedName) const;

  // The index of the signal file's entry, appended (the oldest dropped at 20 entries) when it has none.
  UINT Add(const char* signalFile);
  UINT Add(const char* signalFile, const CString* name);
  // Removes the entry from the lists; its stored copy stays on disk. 1.
  int RemoveAt(UINT index);
  // Copies the template file onto the entry's stored copy (its folder created when missing, an older copy
  // replaced); non-zero when the copy was made.
  int StoreTemplateAt(UINT index, const char* templatePath);

 private:
  bool NamesInStep() const { return m_names.GetSize() == m_signalFiles.GetSize(); }
  // False (reported) when the index is beyond the list.
  bool CheckIndex(UINT index) const;
  // Drops the oldest entry when the list is full, then the stored name that follows the last entry's.
  CString MakeRoomAndName();

  CStringArray m_signalFiles;
  CStringArray m_names;
  CStringArray m_storedNames;
  CRecordConfiguration* m_pConfiguration = nullptr;  // not owned
};
