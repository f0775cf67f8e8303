/*
 * Routes edit, create and paint requests to handlers registered by group id. AddHandler stores an
 * entry for the id and, separately, each distinct handler object; the entries serve the lookups
 * and the distinct lists serve the deletion. A request looks for its entry first and falls back to
 * the default handler, so handlers have to be registered before the requests that need them.
 */
#include "workbench/processing/stsmanager.h"

#include <algorithm>
#include <string_view>

#include "bedrock/assertion.h"
#include "platform/base/encoding.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"

namespace {

// Views the characters without copying them, so the result holds only while the CString lives
// unchanged.
std::string_view View(const CString& text) { return std::string_view(text.GetString(), text.GetLength()); }

// Keeps each pointer once however many ids share the object. The destructors depend on this to
// avoid deleting a handler twice.
template <class Handler>
void AddDistinct(std::vector<Handler*>& list, Handler* handler) {
  if (std::find(list.begin(), list.end(), handler) == list.end()) list.push_back(handler);
}

// The entry of the id. Group ids compare as the suite compares names: without regard to case, by
// Windows-1252's rules. No two entries compare equal that way, so an entry spelled exactly as the key, the
// usual case when a page of events is painted, is the one; the comparison without regard to case serves
// the other spellings.
template <class Entry>
const Entry* FindEntry(const std::vector<Entry>& entries, std::string_view key) {
  for (const Entry& entry : entries)
    if (View(entry.strGroupId) == key) return &entry;
  // The second pass starts only after the whole list has failed the exact comparison, so an exact
  // match further down is still found by the cheaper test.
  for (const Entry& entry : entries)
    if (platform::CompareNoCase1252(View(entry.strGroupId), key) == 0) return &entry;
  return nullptr;
}

// Lets a null id count as not found, since a string_view must not be built from a null pointer.
template <class Entry>
const Entry* FindEntry(const std::vector<Entry>& entries, const char* groupId) {
  return groupId ? FindEntry(entries, std::string_view(groupId)) : nullptr;
}

// A second registration of an id, in any spelling, is reported.
template <class Entry>
bool IsRegistered(const std::vector<Entry>& entries, const char* groupId) {
  if (!FindEntry(entries, groupId)) return false;
  KVT_ASSERT(false, "StsManager");
  return true;
}

}  // namespace

// ---- CStsGrpManager ---------------------------------------------------------------------------------

CStsGrpManager::~CStsGrpManager() {
  // Goes through the distinct list and not the entries: two ids served by one handler make two
  // entries but one deletion.
  for (CStsGrpEdit* handler : m_handlers) delete handler;
  m_handlers.clear();
  m_entries.clear();
  m_pDefault = nullptr;
}

int CStsGrpManager::AddHandler(const char* groupId, CStsGrpEdit* handler, int isDefault) {
  KVT_ASSERT(groupId && handler, "StsManager");
  KVT_ASSERT(!isDefault || !m_pDefault, "StsManager");
  // Nothing can be registered under no id, and a null handler could never be called.
  if (!groupId || !handler) return 0;
  if (IsRegistered(m_entries, groupId)) return 0;
  m_entries.push_back(tagSTSGRPMAP{CString(groupId), handler});
  if (isDefault) m_pDefault = handler;
  // A handler registered for a second id gets another entry above but is not listed again here.
  AddDistinct(m_handlers, handler);
  return 1;
}

// The pointer leads into m_entries, and a later AddHandler may move the vector's storage, so use
// it at once and do not keep it.
const tagSTSGRPMAP* CStsGrpManager::Find(const char* groupId) const { return FindEntry(m_entries, groupId); }

int CStsGrpManager::Edit(const char* groupId, CObject* target, int a, int b, CWnd* parent) {
  KVT_ASSERT(groupId && target && parent, "StsManager");
  if (const tagSTSGRPMAP* entry = Find(groupId)) return entry->pHandler->Edit(target, a, b, parent);
  KVT_ASSERT(m_pDefault, "StsManager");
  return m_pDefault ? m_pDefault->Edit(target, a, b, parent) : 0;
}

int CStsGrpManager::CanCreate(const char* groupId, CObject* context, CString& reason) {
  KVT_ASSERT(groupId && context, "StsManager");
  // The handler sees one spelling whatever the caller typed: an id registered as "Abc" and asked
  // for as "ABC" arrives as "Abc".
  if (const tagSTSGRPMAP* entry = Find(groupId)) return entry->pHandler->CanCreate(entry->strGroupId, context, reason);
  KVT_ASSERT(m_pDefault, "StsManager");
  return m_pDefault ? m_pDefault->CanCreate(groupId, context, reason) : 0;
}

// ---- CStsItmManager ---------------------------------------------------------------------------------

CStsItmManager::~CStsItmManager() {
  // Editors and painters are kept in separate lists, and duplicates are removed only within each
  // list.
  for (CStsItmEdit* editor : m_editors) delete editor;
  for (CStsItmDraw* painter : m_painters) delete painter;
  m_editors.clear();
  m_painters.clear();
  m_entries.clear();
  m_pDefaultEditor = nullptr;
  m_pDefaultPainter = nullptr;
}

int CStsItmManager::AddHandler(const char* groupId, CStsItmEdit* editor, CStsItmDraw* painter, int isDefault) {
  KVT_ASSERT(groupId && editor && painter, "StsManager");
  KVT_ASSERT(!isDefault || (!m_pDefaultEditor && !m_pDefaultPainter), "StsManager");
  if (!groupId || !editor || !painter) return 0;
  if (IsRegistered(m_entries, groupId)) return 0;
  m_entries.push_back(tagSTSITMMAP{CString(groupId), editor, painter});
  // Both defaults are set together, so an event that falls back is edited and painted by a pair
  // registered in the same call.
  if (isDefault) {
    m_pDefaultEditor = editor;
    m_pDefaultPainter = painter;
  }
  AddDistinct(m_editors, editor);
  AddDistinct(m_painters, painter);
  return 1;
}

// An event without a group has no id to look up and gets null, which sends it to the default
// handler. The item itself is not tested here; Draw and Edit turn away null before calling.
const tagSTSITMMAP* CStsItmManager::Find(const CStatusItem* item) const {
  const CStatusGroup* group = item->GetGroup();
  return group ? FindEntry(m_entries, View(group->GetGroupID())) : nullptr;
}

void CStsItmManager::Draw(const CStatusItem* item, CDC* dc, CView* view, LONG a, LONG b, LONG c, LONG d) {
  KVT_ASSERT(item && view, "StsManager");
  // Only a null event ends the call. A null view is reported above and then handed on to the
  // painter.
  if (!item) return;
  // Returning here keeps the default painter from drawing over the registered one.
  if (const tagSTSITMMAP* entry = Find(item)) return entry->pPainter->Draw(item, dc, view, a, b, c, d);
  KVT_ASSERT(m_pDefaultPainter, "StsManager");
  if (m_pDefaultPainter) m_pDefaultPainter->Draw(item, dc, view, a, b, c, d);
}

int CStsItmManager::Edit(CStatusItem* item, int a, CView* view, CArrayNewWindows* windows) {
  KVT_ASSERT(item && view, "StsManager");
  if (!item) return 0;
  if (const tagSTSITMMAP* entry = Find(item)) return entry->pEditor->Edit(item, a, view, windows);
  KVT_ASSERT(m_pDefaultEditor, "StsManager");
  return m_pDefaultEditor ? m_pDefaultEditor->Edit(item, a, view, windows) : 0;
}
