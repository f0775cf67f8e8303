#include "tracescope/groups/grpevents.h"

#include <algorithm>
#include <memory>
#include <unordered_set>
#include <vector>

#include "bedrock/assertion.h"
#include "platform/ui/app.h"
#include "platform/ui/dialog.h"
#include "tracescope/document/vsigfile.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"
#include "workbench/framework/workbenchmodule.h"

namespace {

// Workbench's question before the events of a default event are deleted.
constexpr UINT kDeleteNamedEvents = 60105;

// The events of the file set that the operation matches, in the file set's order.
std::vector<CStatusItem*> CollectGroupEvents(const CVSigFile& fileSet, const GroupEventMatch& match) {
  std::vector<CStatusItem*> events;
  const int count = fileSet.GetNumStatusItems();
  for (int i = 0; i < count; ++i) {
    CStatusItem* item = fileSet.GetStatusItemAt(i);
    if (match(*item)) events.push_back(item);
  }
  return events;
}

// After a step that removed more events from the file set than its own, the collected events after it
// that went with them are forgotten. An address that the file set freed may since hold a copy this
// operation added, so those copies count as gone too.
// Answers how many it forgot.
int ForgetRemovedEvents(const CVSigFile& fileSet, std::vector<CStatusItem*>& events, size_t from,
                        const std::unordered_set<const CStatusItem*>& added) {
  std::unordered_set<const CStatusItem*> present;
  const int count = fileSet.GetNumStatusItems();
  present.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) present.insert(fileSet.GetStatusItemAt(i));
  int forgotten = 0;
  for (size_t i = from; i < events.size(); ++i) {
    if (events[i] && (!present.count(events[i]) || added.count(events[i]))) {
      events[i] = nullptr;
      ++forgotten;
    }
  }
  return forgotten;
}

// A copy of the event of the event's own run-time class.
CStatusItem* CopyGroupEvent(const CStatusItem& item, const char* unit) {
  std::unique_ptr<CObject> made(item.GetRuntimeClass()->CreateObject());
  const bool isItem = made && made->IsKindOf(RUNTIME_CLASS(CStatusItem));
  KVT_ASSERT(isItem, unit);
  auto* copy = isItem ? static_cast<CStatusItem*>(made.release()) : new CStatusItem;
  *copy = item;
  return copy;
}

}  // namespace

int ReplaceGroupEvents(CVSigFile* fileSet, const GroupEventMatch& match, const GroupEventChange& change,
                       const char* unit) {
  CWaitCursor wait;
  std::vector<CStatusItem*> events = CollectGroupEvents(*fileSet, match);
  std::unordered_set<const CStatusItem*> added;
  int replaced = 0;
  for (size_t i = 0; i < events.size(); ++i) {
    CStatusItem* item = events[i];
    if (!item) continue;
    if (fileSet->GetSourceItem(item) == nullptr) {
      // A run marker: the file set's own, shown as the event of the recording's first group.
      fileSet->NotifyStatusItemChanged(item);
      change(*item);
      ++replaced;
      continue;
    }
    CStatusItem* copy = CopyGroupEvent(*item, unit);
    change(*copy);
    const int before = fileSet->GetNumStatusItems();
    const bool section = item->GetGroup() && item->GetGroup()->GetGroupType() == 1;
    fileSet->NotifyStatusItemChanged(item);
    fileSet->ReplaceStatusItem(item, copy);
    added.insert(copy);
    ++replaced;
    // A section stands in the sequence once for each run it reaches into: its other copies went with the
    // one replaced, and the new section stands in as many runs with copies of its own, so the count may
    // not change.
    if (section) {
      const CStatusItem* source = fileSet->GetSourceItem(copy);
      for (int k = 0; source && k < fileSet->GetNumStatusItems(); ++k)
        if (fileSet->GetSourceItem(fileSet->GetStatusItemAt(k)) == source) added.insert(fileSet->GetStatusItemAt(k));
    }
    if (section || fileSet->GetNumStatusItems() != before) ForgetRemovedEvents(*fileSet, events, i + 1, added);
  }
  return replaced;
}

int DeleteGroupEvents(CVSigFile* fileSet, const GroupEventMatch& match, bool fromTheEnd) {
  CWaitCursor wait;
  std::vector<CStatusItem*> events = CollectGroupEvents(*fileSet, match);
  if (fromTheEnd) std::reverse(events.begin(), events.end());
  int deleted = 0;
  for (size_t i = 0; i < events.size(); ++i) {
    CStatusItem* item = events[i];
    if (!item) continue;
    const int before = fileSet->GetNumStatusItems();
    fileSet->DeleteStatusItem(item, TRUE);
    ++deleted;
    // The dependents that went with it may be events of the operation too.
    if (fileSet->GetNumStatusItems() != before - 1) deleted += ForgetRemovedEvents(*fileSet, events, i + 1, {});
  }
  return deleted;
}

bool AskBeforeGroupEvents(const char* format, const char* name) {
  CString text;
  text.Format(format, name);
  return AfxMessageBox(text, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

bool IsEventOfGroupNamed(const CStatusItem& item, const CString& groupName) {
  return item.GetGroup() && item.GetGroup()->GetGroupName().CompareNoCase(groupName) == 0;
}

int RecolourFreeTextEvents(CVSigFile* fileSet, const CStatusGroup& group, COLORREF color, const char* unit) {
  const CString groupName = group.GetGroupName();
  const auto freeText = [&](const CStatusItem& item) {
    if (!IsEventOfGroupNamed(item, groupName)) return false;
    for (int i = 0; i < group.GetNumDefaultEventNames(); ++i)
      if (item.GetName().CompareNoCase(group.GetDefaultEventNameAt(i)) == 0) return false;
    return true;
  };
  return ReplaceGroupEvents(fileSet, freeText, [color](CStatusItem& copy) { copy.SetColor(color); }, unit);
}

int RenameGroupEvents(CVSigFile* fileSet, const CString& groupName, const CString& oldName, const CString& newName,
                      COLORREF color, const char* unit) {
  return ReplaceGroupEvents(
      fileSet,
      [&](const CStatusItem& item) { return IsEventOfGroupNamed(item, groupName) && item.GetName().CompareNoCase(oldName) == 0; },
      [&](CStatusItem& copy) {
        copy.SetName(newName);
        copy.SetColor(color);
      },
      unit);
}

int RecolourNamedGroupEvents(CVSigFile* fileSet, const CString& groupName, const CString& name, COLORREF color,
                             const char* unit) {
  return ReplaceGroupEvents(
      fileSet,
      [&](const CStatusItem& item) { return IsEventOfGroupNamed(item, groupName) && item.GetName().CompareNoCase(name) == 0; },
      [color](CStatusItem& copy) { copy.SetColor(color); }, unit);
}

int RecolourGroupEventsContaining(CVSigFile* fileSet, const CString& groupName, const CString& text, COLORREF color,
                                  const char* unit) {
  return ReplaceGroupEvents(
      fileSet, [&](const CStatusItem& item) { return IsEventOfGroupNamed(item, groupName) && item.GetName().Find(text) >= 0; },
      [color](CStatusItem& copy) { copy.SetColor(color); }, unit);
}

int DeleteNamedGroupEvents(CVSigFile* fileSet, const CString& groupName, const CStringArray& names) {
  return DeleteGroupEvents(
      fileSet,
      [&](const CStatusItem& item) {
        if (!IsEventOfGroupNamed(item, groupName)) return false;
        for (INT_PTR i = 0; i < names.GetSize(); ++i)
          if (item.GetName().CompareNoCase(names[i]) == 0) return true;
        return false;
      },
      true);
}

bool DeleteDefaultEventAndItsEvents(CVSigFile* fileSet, CStatusGroup& group, int index, bool existing) {
  const CString name = group.GetDefaultEventNameAt(index);
  if (existing) {
    if (!AskBeforeGroupEvents(KvtLoadString(kDeleteNamedEvents), name)) return false;
    CStringArray names;
    names.Add(name);
    DeleteNamedGroupEvents(fileSet, group.GetGroupName(), names);
  }
  group.DeleteDefaultEventAt(index);
  return true;
}
