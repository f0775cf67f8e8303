// The changes that the review program's group dialogs make to the events of a group already in the
// recording, while the dialog is open: each event an operation matches is replaced by a changed copy of
// the event's own run-time class (the file set is told that the event changes and replaces it by the copy,
// which it takes over, keeping a section's stored range), or deleted together with the
// dependents the file set removes on request.
//
// The file set keeps its events sorted and sorts each added copy back in, and a copy of an event that
// shares its begin with others may land before or after the place of the event it replaces; so the
// matching events are collected first and then changed one by one, each exactly once. An event that an
// earlier step has already removed (a section that crosses a gap of the record sequence stands there once
// per run, and goes whole; a deletion takes the dependent detections inside its span along) is passed
// over. A run marker of the sequence (a copy that stands for no event of the recording) is changed where
// it is: replacing it would write an event into the recording that nobody made.
//
// Both show the wait cursor. The replacement answers how many events it changed, the deletion how many
// of the matched events are gone (those that went as another's dependents included). The file set must
// be writable. Main thread only.
#pragma once

#include <functional>

#include "platform/base/coll_ob.h"
#include "platform/base/cstring.h"
#include "platform/base/types.h"

class CStatusGroup;
class CStatusItem;
class CVSigFile;

using GroupEventMatch = std::function<bool(const CStatusItem& item)>;
using GroupEventChange = std::function<void(CStatusItem& copy)>;

// unit: the source unit a failed check of a copy names (an object made from an event's run-time class
// that is not a status item); such an event is then copied as a plain status item.
int ReplaceGroupEvents(CVSigFile* fileSet, const GroupEventMatch& match, const GroupEventChange& change,
                       const char* unit);
// fromTheEnd: the matched events are deleted from the last to the first.
int DeleteGroupEvents(CVSigFile* fileSet, const GroupEventMatch& match, bool fromTheEnd = false);

// The question before a change of a group's events that cannot be taken back: the text formatted with the
// name, Yes and No with No the default; whether the answer was Yes.
bool AskBeforeGroupEvents(const char* format, const char* name);

// Whether the event's group bears the name, without regard to case.
bool IsEventOfGroupNamed(const CStatusItem& item, const CString& groupName);

// The two changes of a group's default-event list that reach the recording's events, which belong to the
// group when their group bears its name (without regard to case). Recolouring the free-text row gives the
// colour to the events whose names are none of the group's default event names; renaming a default event
// gives the new name and colour to the events that bore the old name, in any letter case.
int RecolourFreeTextEvents(CVSigFile* fileSet, const CStatusGroup& group, COLORREF color, const char* unit);
int RenameGroupEvents(CVSigFile* fileSet, const CString& groupName, const CString& oldName, const CString& newName,
                      COLORREF color, const char* unit);
// The other changes of a group's events through its dialogs. Recolouring by name gives the colour to the
// events that bear the name in any letter case, recolouring by a part of the name to those whose names
// contain the text (case counts); the deletion takes, from the last to the first, the events that bear one
// of the names in any letter case, each with its dependents.
int RecolourNamedGroupEvents(CVSigFile* fileSet, const CString& groupName, const CString& name, COLORREF color,
                             const char* unit);
int RecolourGroupEventsContaining(CVSigFile* fileSet, const CString& groupName, const CString& text, COLORREF color,
                                  const char* unit);
int DeleteNamedGroupEvents(CVSigFile* fileSet, const CString& groupName, const CStringArray& names);
// Deletes default event `index` of the dialog's working copy. For a group already in the recording
// (existing) it first asks (60105 with the event's name) and, on Yes, deletes the events of the group that
// bear that name, in any letter case, each with its dependents; No changes nothing. Whether the default
// event was deleted.
bool DeleteDefaultEventAndItsEvents(CVSigFile* fileSet, CStatusGroup& group, int index, bool existing);
