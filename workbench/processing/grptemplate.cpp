#include "workbench/processing/grptemplate.h"

#include <memory>
#include <vector>

#include "commons/extdirw.h"
#include "platform/base/archive.h"
#include "platform/base/exceptions.h"
#include "platform/base/file.h"
#include "platform/base/replacefile.h"
#include "wavestore/files/intstsfile.h"
#include "wavestore/files/sigfile.h"
#include "wavestore/model/logmtg.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/reformmtg.h"
#include "wavestore/model/stsgroup.h"

namespace {

constexpr WORD kCurrentVersion = 8;
// The least bytes a group takes in either layout: its counts, numbers and text length prefixes.
constexpr ULONGLONG kLeastGroupBytes = 20;

CStatusGroup* GroupAt(const CObArray& groups, INT_PTR i) { return static_cast<CStatusGroup*>(groups.GetAt(i)); }

bool IsTemplateGroup(const CStatusGroup* group) {
  if (group->GetGroupType() == 1) return false;
  // The bookmark group only in the system's own spelling of its id: a byte comparison.
  return (group->GetGroupAccess() & 1) != 0 || group->GetGroupID().Compare(StsGroupId::kBookmark) == 0;
}

[[noreturn]] void Damaged(int cause = CArchiveException::genericException) { AfxThrowArchiveException(cause); }

// A count of the older layout: a negative one, or one that the rest of the file cannot hold with at least
// `least` bytes per entry, marks a damaged file.
LONG ReadCount(CArchive& ar, ULONGLONG least) {
  LONG count = 0;
  ar >> count;
  if (count < 0) Damaged();
  ar.EnsureAvailable(static_cast<ULONGLONG>(count) * least);
  return count;
}

struct DefaultEvent {
  CString name;
  COLORREF color;
};

// A default event without a name cannot be stored in a group, and a group holds at most 36.
void Keep(std::vector<DefaultEvent>& events, const CString& name, COLORREF color) {
  if (name.IsEmpty()) return;
  if (events.size() >= static_cast<size_t>(CStatusGroup::kMaxDefaultEvents)) Damaged();
  events.push_back(DefaultEvent{name, color});
}

// Versions 1 to 4 list the names in one text, separated by commas; each takes the group colour.
void SplitNames(const CString& list, COLORREF color, std::vector<DefaultEvent>& events) {
  int start = 0;
  const int length = list.GetLength();
  while (start <= length && length > 0) {
    int comma = list.Find(',', start);
    if (comma < 0) comma = length;
    Keep(events, list.Mid(start, comma - start), color);
    start = comma + 1;
  }
}

}  // namespace

CGroupTemplate::CGroupTemplate(const char* path) {
  char base[MAX_PATH] = {};
  if (ExtractDriveDirFName(path ? path : "", base, sizeof base)) m_strPath = CString(base) + ".GRF";
}

int CGroupTemplate::LoadGroups(CObArray* groups) {
  const INT_PTR first = groups->GetSize();
  WORD version = 0;
  try {
    CFile file(m_strPath, CFile::modeRead | CFile::shareDenyWrite);
    CArchive ar(&file, CArchive::load, 4096);
    ar >> version;
    if (version == 0 || version > kCurrentVersion) Damaged(CArchiveException::badSchema);
    if (version == kCurrentVersion) {
      LONG count = 0;
      ar >> count;
      if (count < 0) Damaged();
      ar.EnsureAvailable(static_cast<ULONGLONG>(count) * kLeastGroupBytes);
      for (LONG i = 0; i < count; ++i) {
        auto group = std::make_unique<CStatusGroup>();
        group->Serialize(ar);
        // The group's own form counts its default events freely; a group holds at most 36.
        if (group->GetNumDefaultEventNames() > CStatusGroup::kMaxDefaultEvents) Damaged();
        groups->Add(group.release());
      }
      CIntStsFile::PatchGroupProperties(*groups);
    } else {
      LoadOldGroups(ar, groups, version);
    }
    ar.Close();
    file.Close();
  } catch (CException* e) {
    e->Delete();
    return 0;
  }
  // The file is closed before it is rewritten. The rewrite keeps every group read, so that the next load
  // gives what this one gave; its failure leaves the older file in place and costs only the conversion.
  if (version < kCurrentVersion) WriteGroups(*groups, first, false);
  return 1;
}

void CGroupTemplate::LoadOldGroups(CArchive& ar, CObArray* groups, WORD version) {
  const LONG count = ReadCount(ar, kLeastGroupBytes);
  for (LONG g = 0; g < count; ++g) {
    CString id = StsGroupId::kUserDefined;
    if (version >= 2) ar >> id;
    CString name, description, label;
    DWORD type = 0, flags = 0, extent = 0, color = 0, access = 0, visibility = 1;
    LONG channelType = -1;
    ar >> name >> description >> type >> flags >> extent;
    if (version >= 3) {
      ar >> channelType;
    } else {
      CString ignored;
      ar >> ignored;
    }
    ar >> label;
    if (version <= 2) {
      short code = 0;
      ar >> code;
      channelType = code == -2 ? -2 : (code == -1 ? -1 : 0);
    }
    ar >> color >> access;

    std::vector<DefaultEvent> events;
    if (version >= 5) {
      const LONG names = ReadCount(ar, 5);
      for (LONG i = 0; i < names; ++i) {
        CString eventName;
        DWORD eventColor = 0;
        ar >> eventName >> eventColor;
        Keep(events, eventName, eventColor);
      }
    } else {
      CString list;
      ar >> list;
      SplitNames(list, color, events);
    }
    if (version >= 4) ar >> visibility;
    LONG eventNameType = 0;
    if (version >= 7) {
      ar >> eventNameType;
    } else if (type == 0 || type == 1 || type == 4 || type == 5) {
      eventNameType = 0;
    } else {
      eventNameType = events.empty() ? 0 : 1;
    }
    // Only a group whose events take their names from the list keeps default events.
    if (eventNameType != 1) events.clear();

    auto group = std::make_unique<CStatusGroup>(id, name, description, type, flags, extent,
                                                static_cast<UINT>(channelType), label, color, access, visibility,
                                                static_cast<UINT>(eventNameType));
    if (version >= 6) {
      const LONG properties = ReadCount(ar, 3);
      for (LONG i = 0; i < properties; ++i) {
        CString key, keyDescription, value;
        ar >> key >> keyDescription >> value;
        group->SetGroupPropertyDescriptionAt(key, keyDescription);
        group->SetGroupPropertyAt(key, value);
      }
    }
    const LONG eventProperties = ReadCount(ar, 2);
    for (LONG i = 0; i < eventProperties; ++i) {
      CString key, keyDescription;
      ar >> key >> keyDescription;
      group->SetPropertyDescriptionAt(key, keyDescription);
    }
    for (const DefaultEvent& event : events) group->AddDefaultEvent(event.name, event.color);
    // Versions 1 and 2 cannot name the channel of a group bound to one channel.
    if (version >= 3 || channelType != 0) groups->Add(group.release());
  }
  if (version == 1) CIntStsFile::PatchGroupIDs(*groups);
  CIntStsFile::PatchGroupProperties(*groups);
}

int CGroupTemplate::SaveGroups(CObArray* groups) { return WriteGroups(*groups, 0, true); }

int CGroupTemplate::WriteGroups(const CObArray& groups, INT_PTR first, bool templateGroupsOnly) {
  std::vector<CStatusGroup*> written;
  for (INT_PTR i = first; i < groups.GetSize(); ++i)
    if (!templateGroupsOnly || IsTemplateGroup(GroupAt(groups, i))) written.push_back(GroupAt(groups, i));
  const BOOL saved = platform::ReplaceFileContents(m_strPath, [&](CFile& file) -> BOOL {
    CArchive ar(&file, CArchive::store, 4096);
    try {
      ar << kCurrentVersion << static_cast<LONG>(written.size());
      for (CStatusGroup* group : written) group->Serialize(ar);
      ar.Close();
    } catch (...) {
      ar.Abort();
      throw;
    }
    return TRUE;
  });
  return saved ? 1 : 0;
}

int CGroupTemplate::CreateFrom(const CSigFile* recording) {
  CObArray groups;
  for (UINT i = 0; i < recording->GetNumGroups(); ++i) {
    const CStatusGroup* group = recording->GetGroupAt(i);
    // The array only lends the recording's groups to the writer, which reads them.
    if (IsTemplateGroup(group)) groups.Add(const_cast<CStatusGroup*>(group));
  }
  if (groups.GetSize() == 0) return 1;
  return SaveGroups(&groups);
}

int CGroupTemplate::MergeWith(CSigFile* recording) {
  if (recording->IsReadOnly()) return 1;
  CObArray loaded;
  const int read = LoadGroups(&loaded);
  for (INT_PTR i = 0; i < loaded.GetSize(); ++i) {
    CStatusGroup* group = GroupAt(loaded, i);
    // A group added earlier in this merge is one of the recording's by now, and counts as existing.
    if (read && !GroupExists(recording, group->GetGroupName()) && FindChannel(recording, group->GetGroupChannel()))
      recording->AddGroup(group);
    else
      delete group;
  }
  return read;
}

int CGroupTemplate::GroupExists(const CSigFile* recording, const char* name) {
  for (UINT i = 0; i < recording->GetNumGroups(); ++i)
    if (recording->GetGroupAt(i)->GetGroupName().CompareNoCase(name) == 0) return 1;
  return 0;
}

int CGroupTemplate::FindChannel(const CSigFile* recording, const char* label) {
  if (!label || !*label) return 1;
  const CPhysicalMontage* physical = recording->GetPhysicalMontage();
  if (!physical || physical->GetNumRecordingMontages() == 0) return 0;
  const CRecordingMontage* montage = physical->GetRecordingMontageAt(0);
  auto holds = [label](const CLogicalMontage* logical) {
    for (UINT c = 0; c < logical->GetNumChannels(); ++c)
      if (CString(logical->GetLabel(c)).CompareNoCase(label) == 0) return true;
    return false;
  };
  if (holds(montage)) return 1;
  for (UINT r = 0; r < montage->GetNumReformatedMontages(); ++r)
    if (holds(montage->GetReformatedMontageAt(static_cast<int>(r)))) return 1;
  return 0;
}
