/*
 * Moves one-character keys between a pool of free keys and the user, predefined and body-position
 * annotations, on copies taken from a recording template. In the full layout a key stands in three
 * places: the slot array, which the in-use test reads; m_current, from which lists are refilled;
 * and m_text, which Store reads. A key change therefore releases the old key, writes slot and
 * m_current, then calls UpdateAllAccelComboBox. Prompts must be set before Start, because Start
 * can ask a question and a missing Ask counts as No.
 */
#include "workbench/recording/annotationkeys.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "workbench/framework/workbenchmodule.h"
#include "workbench/recording/rectemplate.h"

namespace {

// Messages.
constexpr UINT kKeyInUse = 29025;
constexpr UINT kInvalidKey = 29026;
constexpr UINT kDuplicateKey = 29030;
constexpr UINT kTakeOverKey = 29035;
constexpr UINT kPreDefinedUndefined = 29100;
constexpr UINT kUserUndefined = 60036;
constexpr UINT kDefaultsInUse = 60039;
constexpr UINT kMaximum27 = 60068;
constexpr UINT kMaximum35 = 60069;
constexpr UINT kMaximum30 = 60155;

constexpr int kMostLines = 35;
// Both body-position tables follow the lists from kSupine to kUpright and are indexed by list
// minus kSupine. The text ids skip 22198, so they cannot be counted up from the first one.
constexpr UINT kBodyPositionTexts[CAnnotationKeys::kBodyPositions] = {22196, 22197, 22199, 22200, 22201};
constexpr const char* kBodyPositionKeys[CAnnotationKeys::kBodyPositions] = {"S", "R", "L", "P", "U"};
// Indexed by list from kFreeText to kBilevel. Store writes the first two as predefined keys and
// the last two as PAP keys; modes 1 and 2 use the first alone.
constexpr const char* kPreDefinedKeys[4] = {"0", "9", "C", "B"};

struct UserDefault {
  UINT text;
  const char* key;
};
// These keys must differ from the standard S, R, L, P, U and 0, 9, C, B, which exist beside them
// in mode 3. The other two sets can use "C" because modes 1 and 2 have "0" as their only standard
// predefined key.
constexpr UserDefault kSleepDefaults[] = {{60077, "1"}, {60078, "2"}, {60084, "H"}, {60085, "G"}, {60086, "T"}};
constexpr UserDefault kMonitoringDefaults[] = {{60077, "1"}, {60078, "2"}, {60079, "O"}, {60080, "C"}, {60081, "D"}};
constexpr UserDefault kRoutineDefaults[] = {{60079, "O"}, {60080, "C"}, {60081, "D"}, {60082, "A"}, {60083, "M"}};

// The loaded message is itself the format string, so a message used here may hold one string
// placeholder at most. Messages without a key are loaded directly instead.
CString Formatted(UINT id, const CString& key) {
  CString text;
  text.Format(KvtLoadString(id), key.GetString());
  return text;
}

// Both spellings occur in the key arrays: SetToNone empties a slot, while SetOwnerToNone writes
// kNone. Either one counts as free in the in-use test and as missing in CheckEmptyKey.
bool IsNone(const CString& key) { return key.IsEmpty() || key == CAnnotationKeys::kNone; }

CString Upper(CString key) {
  key.MakeUpper();
  return key;
}

}  // namespace

CAnnotationKeys::CAnnotationKeys(CRecordingTemplate& recTemplate)
    : m_template(recTemplate), m_nMode(recTemplate.GetQuilmaraMode()), m_annotationColor(recTemplate.GetAnnotationColor()) {
  // Texts and keys are taken as pairs, so that a text keeps the key of its own place: an empty text goes
  // with its key, a text without a key (an empty one, or none in a shorter key list) gets an empty key,
  // which OK then refuses, and keys beyond the texts are dropped.
  const CStringArray& texts = recTemplate.GetAnnotationsArray();
  const CStringArray& keys = recTemplate.GetAnnotationsAccelArray();
  for (INT_PTR i = 0; i < texts.GetSize(); ++i) {
    if (texts[i].IsEmpty()) continue;
    m_userTexts.Add(texts[i]);
    m_userKeys.Add(i < keys.GetSize() ? Upper(keys[i]) : CString());
  }

  // The pool starts with kNone and all 36 keys, including those the template uses; the first
  // refresh in Start takes the used ones out. kNone is never in use, so it stays and every
  // refilled list offers it.
  m_pool.Add(kNone);
  for (char c = '0'; c <= '9'; ++c) m_pool.Add(CString(c));
  for (char c = 'A'; c <= 'Z'; ++c) m_pool.Add(CString(c));

  const CStringArray& preDefKeys = recTemplate.GetPreDefAnnotationsAccelArray();
  if (Full()) {
    const CStringArray& bpTexts = recTemplate.GetBPAnnotationsArray();
    const CStringArray& bpKeys = recTemplate.GetBPAnnotationsAccelArray();
    // Padding to five entries lets Start read m_bpKeys by position without a size test.
    for (int p = 0; p < kBodyPositions; ++p) {
      m_bpTexts.Add(p < bpTexts.GetSize() ? bpTexts[p] : CString());
      m_bpKeys.Add(p < bpKeys.GetSize() ? Upper(bpKeys[p]) : CString());
    }
    m_bpColor = recTemplate.GetBPAnnotationColor();
    for (const CString& key : Each(preDefKeys)) m_preDefKeys.Add(Upper(key));
    // The PAP keys stand at places 2 and 3: a free-text key without its split-night key gets the default
    // one first, further predefined keys of a damaged template are dropped, and without predefined keys
    // the group starts with its Standard instead. A group stored disabled keeps its free-text key alone:
    // a default added there would count as in use at the first refresh and leave the pool for good.
    const CStringArray& papKeys = recTemplate.GetPapAnnotationsAccelArray();
    if (m_preDefKeys.GetSize() == 1 && !recTemplate.GetPreDefinedDisable()) m_preDefKeys.Add(kPreDefinedKeys[1]);
    // With the group enabled, a stored "0" and a PAP key "c" become "0", "9", "C", "B": the line
    // above adds "9", "C" lands at index 2, and the missing second PAP key is filled with "B".
    if (!papKeys.IsEmpty() && !m_preDefKeys.IsEmpty()) {
      m_preDefKeys.SetSize(2);
      m_preDefKeys.Add(Upper(papKeys[0]));
      m_preDefKeys.Add(papKeys.GetSize() > 1 ? Upper(papKeys[1]) : CString(kPreDefinedKeys[3]));
    }
  } else if (!preDefKeys.IsEmpty()) {
    m_preDefKeys.Add(Upper(preDefKeys[0]));
  }
}

void CAnnotationKeys::SetPrompts(Tell tell, Ask ask) {
  m_tell = std::move(tell);
  m_ask = std::move(ask);
}

void CAnnotationKeys::SetLabel(Label label) { m_label = std::move(label); }

bool CAnnotationKeys::Has(const CStringArray& list, const CString& text) { return Find(list, text) >= 0; }

int CAnnotationKeys::Find(const CStringArray& list, const CString& text) {
  for (INT_PTR i = 0; i < list.GetSize(); ++i)
    if (list[i] == text) return static_cast<int>(i);
  return -1;
}

// An index past the end grows the list with empty entries in between, so writing slot 3 of a
// one-entry list leaves slots 1 and 2 empty. A negative index is ignored.
void CAnnotationKeys::Set(CStringArray& list, INT_PTR index, const CString& text) {
  if (index >= 0) list.SetAtGrow(index, text);
}

// Keys "S" and "9" give "[S], [9]", the form in which the Standard questions name the keys they
// would take.
CString CAnnotationKeys::Bracketed(const CStringArray& keys) {
  CString text;
  for (INT_PTR i = 0; i < keys.GetSize(); ++i) {
    if (i) text += ", ";
    text += "[" + keys[i] + "]";
  }
  return text;
}

// Lower case is refused, not converted: the constructor turns stored keys to upper case, but
// EditKey passes typed text here as it is.
bool CAnnotationKeys::IsValidKey(const CString& key) {
  if (key.GetLength() != 1) return false;
  const char c = key[0];
  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

CString CAnnotationKeys::BodyPositionText(int position) const {
  return position >= 0 && position < m_bpTexts.GetSize() ? m_bpTexts[position] : CString();
}

void CAnnotationKeys::SetBodyPositionText(int position, const CString& text) {
  if (position >= 0 && position < kBodyPositions) Set(m_bpTexts, position, text);
}

// ---------------------------------------------------------------------------------------------------------
// Start state

void CAnnotationKeys::Start() {
  if (Full()) {
    // Both switches still read as enabled here, so this refresh takes the stored keys of both
    // groups out of the pool before the template's switches are read.
    UpdateAllAccelComboBox();
    m_bPreDefDisable = m_template.GetPreDefinedDisable() ? 1 : 0;
    if (!m_bPreDefDisable) {
      ReducePool();
      UpdateAllAccelComboBox();
    }
    m_bBposDisable = m_template.GetBposDisable() ? 1 : 0;
    if (!m_bBposDisable) {
      ReducePool();
      UpdateAllAccelComboBox();
    } else {
      // A disabled group holds no keys of its own.
      m_bpKeys.RemoveAll();
    }
  }
  FillLines();

  if (!Full()) {
    // m_text is still empty at this point, so in modes 1 and 2 the in-use test sees the user keys
    // alone and the template's own free-text key gets into the list. If a user annotation holds
    // that key, it is not listed and the field stays empty, which Store then refuses.
    for (const CString& key : Each(m_pool))
      if (!key.IsEmpty() && !IsAccelUsed(key) && !Has(m_items[kFreeText], key)) m_items[kFreeText].Add(key);
    if (!m_preDefKeys.IsEmpty()) {
      m_current[kFreeText] = m_preDefKeys[0];
      if (Has(m_items[kFreeText], m_preDefKeys[0])) m_text[kFreeText] = m_preDefKeys[0];
    }
    return;
  }

  if (!m_bBposDisable) {
    // Texts decide whether the group holds anything: with five empty texts the Standard is run
    // even if keys were stored.
    bool noTexts = true;
    for (const CString& text : Each(m_bpTexts)) noTexts = noTexts && text.IsEmpty();
    if (noTexts) {
      DefaultBodyPosition();
    } else {
      for (int p = 0; p < kBodyPositions; ++p) m_current[kSupine + p] = m_bpKeys[p];
    }
  }
  if (m_bPreDefDisable) {
    // A disabled group still has a free-text key, so an empty template gets "0" here without the
    // Standard and its question.
    if (m_preDefKeys.IsEmpty()) m_preDefKeys.Add(kPreDefinedKeys[0]);
    m_current[kFreeText] = m_text[kFreeText] = m_preDefKeys[0];
  } else if (m_preDefKeys.IsEmpty()) {
    DefaultPreDefined();
  } else {
    while (m_preDefKeys.GetSize() < 4) m_preDefKeys.Add(kPreDefinedKeys[m_preDefKeys.GetSize()]);
    // The loop needs four entries. The fill above uses the current size as its index, so a stored
    // "0", "9" without PAP keys is completed with "C" and then "B".
    for (int list = kFreeText; list <= kBilevel; ++list) m_current[list] = m_text[list] = m_preDefKeys[list];
  }
  UpdateAllAccelComboBox();
}

// Line n has to belong to user text n, because SetOwnerToNone and EditAnnotation replace a line by
// the annotation's index.
void CAnnotationKeys::FillLines() {
  m_lines.RemoveAll();
  for (INT_PTR i = 0; i < m_userTexts.GetSize(); ++i)
    if (!m_userTexts[i].IsEmpty()) m_lines.Add(LabelOf(m_userTexts[i]) + "\t" + m_userKeys[i]);
}

// ---------------------------------------------------------------------------------------------------------
// Key rules

int CAnnotationKeys::IsAccelUsed(const CString& key) const {
  if (IsNone(key)) return 0;
  if (Has(m_userKeys, key)) return 1;
  // Modes 1 and 2 test the text in the field, not the slot, so the answer changes as soon as
  // m_text does.
  if (!Full()) return key == m_text[kFreeText] ? 1 : 0;
  // A disabled predefined group keeps only its free-text key; a disabled body-position group none.
  const INT_PTR preDefined = m_bPreDefDisable ? std::min<INT_PTR>(1, m_preDefKeys.GetSize()) : m_preDefKeys.GetSize();
  for (INT_PTR i = 0; i < preDefined; ++i)
    if (m_preDefKeys[i] == key) return 1;
  return !m_bBposDisable && Has(m_bpKeys, key) ? 1 : 0;
}

int CAnnotationKeys::AccelExists(const CString& key) const { return Has(m_pool, key) ? 1 : 0; }

// kNone is among the results, since it stays in the pool and never counts as used. Released keys
// are appended to the pool, so the order is not alphabetical after edits.
CStringArray& CAnnotationKeys::FreeKeys(CStringArray& keys) const {
  keys.RemoveAll();
  for (const CString& key : Each(m_pool))
    if (!key.IsEmpty() && !IsAccelUsed(key)) keys.Add(key);
  return keys;
}

// A key dropped here does not come back by itself. Code that frees a key must put it into the pool
// again, through UpdateComboBoxes or directly, or no list will offer it.
void CAnnotationKeys::ReducePool() {
  CStringArray kept;
  for (const CString& key : Each(m_pool))
    if (!key.IsEmpty() && !IsAccelUsed(key) && !Has(kept, key)) kept.Add(key);
  m_pool.RemoveAll();
  m_pool.Append(kept);
}

// Works in three passes: empty the lists down to their own key, add the free pool keys, then show
// each list's own key again. That key is in use and so missing from the pass over the pool, which
// is why it is added separately.
void CAnnotationKeys::UpdateAllAccelComboBox() {
  const int lists = ListCount();
  for (int l = 0; l < lists; ++l) {
    // The list changed last keeps its items and is not refilled. Callers that need all lists
    // rebuilt set m_lastChanged to -1 first.
    if (l == m_lastChanged) continue;
    m_items[l].RemoveAll();
    m_text[l].Empty();
    if (!m_current[l].IsEmpty()) m_items[l].Add(m_current[l]);
  }
  for (const CString& key : Each(m_pool)) {
    if (key.IsEmpty() || IsAccelUsed(key)) continue;
    for (int l = 0; l < lists; ++l)
      if (l != m_lastChanged && !Has(m_items[l], key)) m_items[l].Add(key);
  }
  for (int l = 0; l < lists; ++l) {
    // A list whose key is empty keeps the text it has: already emptied above, or what the user
    // left in the list changed last.
    if (m_current[l].IsEmpty()) continue;
    if (!Has(m_items[l], m_current[l])) m_items[l].Add(m_current[l]);
    m_text[l] = m_current[l];
  }
  ReducePool();
}

// Releases a key into the pool and straight into the lists, because the refresh that usually
// follows skips the list changed last. With body positions disabled or in modes 1 and 2, the
// free-text list alone gets it directly.
void CAnnotationKeys::UpdateComboBoxes(const CString& key) {
  if (key.IsEmpty()) return;
  const int lists = Full() && !m_bBposDisable ? kLists : 1;
  for (int l = 0; l < lists; ++l)
    if (!Has(m_items[l], key)) m_items[l].Add(key);
  if (!Has(m_pool, key)) m_pool.Add(key);
}

// Goes together with SetOwnerToNone, which clears the slot but not m_current. Without this step
// the next refresh would show the taken key in its old list again.
void CAnnotationKeys::ModifyDefault(const CString& key) {
  const int lists = ListCount();
  for (int l = 0; l < lists; ++l)
    if (m_current[l] == key) m_current[l] = kNone;
}

// A list number outside the range falls back to the free-text slot, so the returned pointer is
// never null.
CStringArray* CAnnotationKeys::Slots(int list, INT_PTR* index) {
  if (list >= kSupine && list < kLists) {
    *index = list - kSupine;
    return &m_bpKeys;
  }
  *index = list >= 0 && list < kSupine ? list : 0;
  return &m_preDefKeys;
}

void CAnnotationKeys::SetSlot(int list, const CString& key) {
  INT_PTR index = 0;
  CStringArray* slots = Slots(list, &index);
  Set(*slots, index, key);
}

// The old key is not put back into the pool, because the callers hand it to another annotation.
// The field is empty only until the next refresh, which shows kNone from m_current.
void CAnnotationKeys::SetToNone(int list) {
  m_current[list] = kNone;
  m_text[list].Empty();
  SetSlot(list, CString());
}

void CAnnotationKeys::PickKey(int list, const CString& picked) {
  if (!HasList(list)) return;
  // The field still shows the previous text while the selection changes, so that text is what the in-use
  // test of modes 1 and 2 sees.
  m_lastChanged = list;
  if (picked == kNone) {
    UpdateComboBoxes(m_current[list]);
    m_current[list] = kNone;
    SetSlot(list, CString());
  } else if (picked == m_current[list]) {
    // Picking the list's own key must be handled before the in-use test, which would find that key
    // in the list's own slot and refuse it.
    SetSlot(list, picked);
  } else if (IsAccelUsed(picked)) {
    // The list skipped by a refresh can still offer a key that another annotation has taken since.
    // The refusal empties the field but leaves m_current and the slot with the previous key.
    if (m_tell) m_tell(Formatted(kKeyInUse, picked));
    m_text[list].Empty();
    return;
  } else {
    UpdateComboBoxes(m_current[list]);
    m_current[list] = picked;
    SetSlot(list, picked);
  }
  UpdateAllAccelComboBox();
}

// Unlike PickKey, this can take a key from its owner after a question. Empty text is accepted as
// no key; for text that is not a valid key, the field is emptied and the stored key stays.
void CAnnotationKeys::EditKey(int list, const CString& typed) {
  if (!HasList(list)) return;
  m_text[list] = typed;
  if (!typed.IsEmpty() && !IsValidKey(typed)) {
    if (m_tell) m_tell(Formatted(kInvalidKey, typed));
    m_text[list].Empty();
    return;
  }
  int owner = kNoOwner;
  int position = -1;
  if (!typed.IsEmpty()) {
    // A disabled predefined group owns its free-text key alone, as in the in-use test: the other entries a
    // template stored with the group disabled leaves in the working list belong to no annotation.
    const bool freeTextOnly = Full() && m_bPreDefDisable;
    // Each search overwrites position, so it belongs to the group that matched last in this chain.
    // User keys come first, then predefined and body-position keys.
    if ((position = Find(m_userKeys, typed)) >= 0) owner = kUserOwner;
    else if ((position = Find(m_preDefKeys, typed)) >= 0 && !(freeTextOnly && position > 0)) owner = kPredefinedOwner;
    else if ((position = Find(m_bpKeys, typed)) >= 0) owner = kBodyPositionOwner;
  }
  if (owner != kNoOwner) {
    if (!m_ask || !m_ask(Formatted(kTakeOverKey, typed))) {
      m_text[list] = m_current[list];
      return;
    }
    // The owner has to lose the key before this list receives it: ModifyDefault run later would
    // reset the new m_current to kNone as well.
    SetOwnerToNone(owner, position);
    ModifyDefault(typed);
  }
  m_lastChanged = list;
  UpdateComboBoxes(m_current[list]);
  m_current[list] = typed;
  SetSlot(list, typed);
  UpdateAllAccelComboBox();
  m_text[list] = typed;
}

// The owner keeps its annotation with kNone as key, so for an enabled group or a user annotation
// Store fails until another key is given. An unknown owner or a position outside the array changes
// nothing.
void CAnnotationKeys::SetOwnerToNone(int owner, int position) {
  CStringArray* keys = owner == kUserOwner ? &m_userKeys
                       : owner == kPredefinedOwner ? &m_preDefKeys
                       : owner == kBodyPositionOwner ? &m_bpKeys
                                                     : nullptr;
  if (!keys || position < 0 || position >= keys->GetSize()) return;
  keys->SetAt(position, kNone);
  if (owner == kUserOwner && position < m_lines.GetSize() && position < m_userTexts.GetSize())
    m_lines.SetAt(position, m_userTexts[position] + "\t" + kNone);
}

// ---------------------------------------------------------------------------------------------------------
// User annotation list

int CAnnotationKeys::AddRefusal(int lines) const {
  if (Full()) {
    // The limit is the 36 keys less those the groups hold: five body positions and four predefined
    // keys leave 27. Disabling the predefined group frees three, not four, because its free-text
    // key remains, so both groups disabled give 35.
    const int limit = 27 + (m_bBposDisable ? 5 : 0) + (m_bPreDefDisable ? 3 : 0);
    // A group switched back on lowers the limit below a list that grew meanwhile: that list takes no more.
    if (lines >= limit) {
      switch (limit) {
        case 27: return kMaximum27;
        case 30: return kMaximum30;
        case 35: return kMaximum35;
        // Reached with body positions disabled and predefined keys enabled: the limit is then 32,
        // which has no message of its own.
        default: return -1;
      }
    }
  }
  // Decides for modes 1 and 2, where one of the 36 keys is the free-text key. In the full layout
  // the limit above is at most 35, so a list that long has returned already.
  return lines >= kMostLines ? static_cast<int>(kMaximum35) : 0;
}

void CAnnotationKeys::AddAnnotation(CString text, const CString& key, int owner, int ownerPosition) {
  // A comma becomes a space before the text is kept, so "Eyes open,left" is listed and stored as
  // "Eyes open left".
  text.Replace(',', ' ');
  if (owner != kNoOwner) {
    SetOwnerToNone(owner, ownerPosition);
    ModifyDefault(key);
    // Resetting this makes the refresh rebuild the list changed last too, which could otherwise go
    // on offering the key just taken over.
    m_lastChanged = -1;
    UpdateAllAccelComboBox();
  }
  m_userTexts.Add(text);
  m_userKeys.Add(key);
  m_lines.Add(LabelOf(text) + "\t" + key);
  UpdateAllAccelComboBox();
}

void CAnnotationKeys::EditAnnotation(int index, CString text, const CString& key, int owner, int ownerPosition) {
  if (index < 0 || index >= m_userTexts.GetSize()) return;
  text.Replace(',', ' ');
  // The old key is copied before it is overwritten, since it has to go back into the pool below.
  // If neither key nor owner changed, only the text and line are replaced.
  const CString previous = m_userKeys[index];
  m_userTexts.SetAt(index, text);
  m_userKeys.SetAt(index, key);
  if (owner != kNoOwner) {
    SetOwnerToNone(owner, ownerPosition);
    UpdateComboBoxes(previous);
    ModifyDefault(key);
    m_lastChanged = -1;
    UpdateAllAccelComboBox();
  } else if (key != previous) {
    UpdateComboBoxes(previous);
    m_lastChanged = -1;
    UpdateAllAccelComboBox();
  }
  Set(m_lines, index, LabelOf(text) + "\t" + key);
}

void CAnnotationKeys::DeleteAnnotations(const CUIntArray& indices) {
  std::vector<UINT> order(indices.GetData(), indices.GetData() + indices.GetSize());
  // Removal runs from the highest index down, so that an erased entry does not shift those still
  // to go: 1, 4, 1 becomes 4, 1. The sorting also puts duplicates side by side, as std::unique
  // needs.
  std::sort(order.rbegin(), order.rend());
  order.erase(std::unique(order.begin(), order.end()), order.end());
  for (UINT index : order) {
    if (index >= static_cast<UINT>(m_userTexts.GetSize())) continue;
    const CString key = m_userKeys[index];
    m_userTexts.RemoveAt(index);
    m_userKeys.RemoveAt(index);
    UpdateComboBoxes(key);
  }
  ReducePool();
  FillLines();
}

void CAnnotationKeys::DeleteAll() {
  if (m_lines.IsEmpty() && m_userTexts.IsEmpty()) return;
  m_lines.RemoveAll();
  // The keys enter the pool while the list still exists, but ReducePool may run only after the
  // list is cleared; before that it would find them in use and drop them again.
  for (const CString& key : Each(m_userKeys))
    if (!Has(m_pool, key)) m_pool.Add(key);
  m_userTexts.RemoveAll();
  m_userKeys.RemoveAll();
  ReducePool();
  UpdateAllAccelComboBox();
}

// The defaults are written into the working arrays first so that the duplicate test can read them
// there, and the saved copies undo this on a No. The lines are rebuilt after that point, so a
// refusal leaves them as they were.
bool CAnnotationKeys::DefaultAnnotations() {
  CStringArray savedTexts, savedKeys;
  savedTexts.Copy(m_userTexts);
  savedKeys.Copy(m_userKeys);
  m_userTexts.RemoveAll();
  m_userKeys.RemoveAll();
  const UserDefault* defaults = nullptr;
  size_t count = 0;
  // Mode 0 matches none of these and count stays 0, so its Standard leaves the user list empty.
  if (m_nMode == 3) defaults = kSleepDefaults, count = std::size(kSleepDefaults);
  if (m_nMode == 2) defaults = kMonitoringDefaults, count = std::size(kMonitoringDefaults);
  if (m_nMode == 1) defaults = kRoutineDefaults, count = std::size(kRoutineDefaults);
  for (size_t i = 0; i < count; ++i) {
    m_userTexts.Add(KvtLoadString(defaults[i].text));
    m_userKeys.Add(defaults[i].key);
  }
  if (Full() && DuplicateAnnotationDefaults()) {
    m_userTexts.Copy(savedTexts);
    m_userKeys.Copy(savedKeys);
    return false;
  }
  DefaultPreDefined();
  m_lines.RemoveAll();
  for (INT_PTR i = 0; i < m_userTexts.GetSize(); ++i) m_lines.Add(m_userTexts[i] + "\t" + m_userKeys[i]);
  m_annotationColor = kDefaultAnnotationColor;
  return true;
}

// Returns 1 when the user says No, and 0 when nothing clashes or the body position gave up its
// key. A disabled group holds no keys and is passed over.
int CAnnotationKeys::DuplicateAnnotationDefaults() {
  if (m_bBposDisable) return 0;
  for (const CString& key : Each(m_userKeys)) {
    const int position = Find(m_bpKeys, key);
    if (position < 0) continue;
    if (!m_ask || !m_ask(Formatted(kDefaultsInUse, "[" + key + "]"))) return 1;
    SetToNone(kSupine + position);
    UpdateAllAccelComboBox();
    return 0;
  }
  return 0;
}

// ---------------------------------------------------------------------------------------------------------
// Groups

void CAnnotationKeys::DefaultBodyPosition() {
  CStringArray saved;
  const bool hadKeys = !m_bpKeys.IsEmpty();
  saved.Copy(m_bpKeys);
  m_bpKeys.RemoveAll();
  for (const char* key : kBodyPositionKeys) m_bpKeys.Add(key);
  if (DuplicateBPDefaults()) {
    if (hadKeys) m_bpKeys.Copy(saved);
    return;
  }
  m_bpTexts.RemoveAll();
  for (int p = 0; p < kBodyPositions; ++p) {
    m_bpTexts.Add(KvtLoadString(kBodyPositionTexts[p]));
    m_text[kSupine + p] = m_current[kSupine + p] = kBodyPositionKeys[p];
    m_limitOne[kSupine + p] = true;
  }
  m_bpColor = kDefaultBodyPositionColor;
  UpdateAllAccelComboBox();
}

// Collects the clashes first, asks once for all those it names, and changes other groups only
// after a Yes. If the free-text key is "S", the question names "[S]" and a Yes empties the
// free-text slot. Returns 1 for a refusal.
int CAnnotationKeys::DuplicateBPDefaults() {
  if (m_bBposDisable) return 0;
  int userHit = -1;
  for (INT_PTR b = 0; b < m_bpKeys.GetSize() && userHit < 0; ++b) userHit = Find(m_userKeys, m_bpKeys[b]);
  std::vector<int> preDefHits;
  for (const CString& key : Each(m_bpKeys)) {
    const int hit = Find(m_preDefKeys, key);
    if (hit >= 0) preDefHits.push_back(hit);
  }
  if (userHit < 0 && preDefHits.empty()) return 0;
  CStringArray named;
  if (userHit >= 0) named.Add(m_userKeys[userHit]);
  for (int hit : preDefHits) named.Add(m_preDefKeys[hit]);
  if (!m_ask || !m_ask(Formatted(kDefaultsInUse, Bracketed(named)))) return 1;
  if (userHit >= 0) SetOwnerToNone(kUserOwner, userHit);
  for (int hit : preDefHits) {
    // Entries beyond bilevel come from a damaged template and have no key list.
    if (hit < kSupine) SetToNone(hit);
    else m_preDefKeys.SetAt(hit, CString());
  }
  return 0;
}

// Sets four keys in the full layout and the free-text key alone in modes 1 and 2. As with the body
// positions, they are put in place before the question and taken back on a No.
void CAnnotationKeys::DefaultPreDefined() {
  CStringArray saved;
  saved.Copy(m_preDefKeys);
  m_preDefKeys.RemoveAll();
  for (int i = 0; i < (Full() ? 4 : 1); ++i) m_preDefKeys.Add(kPreDefinedKeys[i]);
  if (DuplicatePreDefDefaults()) {
    m_preDefKeys.Copy(saved);
    return;
  }
  for (int list = kFreeText; list < (Full() ? kSupine : kSplitNight); ++list) {
    m_text[list] = m_current[list] = kPreDefinedKeys[list];
    m_limitOne[list] = true;
  }
  UpdateAllAccelComboBox();
}

// Compares with the body-position keys only; a clash with a user key comes up in
// CheckDoublicateEntry. In modes 1 and 2 there are no body-position keys, so nothing is asked.
int CAnnotationKeys::DuplicatePreDefDefaults() {
  if (m_bPreDefDisable) return 0;
  std::vector<int> hits;
  for (const CString& key : Each(m_preDefKeys)) {
    const int hit = Find(m_bpKeys, key);
    if (hit >= 0) hits.push_back(hit);
  }
  if (hits.empty()) return 0;
  CStringArray named;
  for (int hit : hits) named.Add(m_bpKeys[hit]);
  if (!m_ask || !m_ask(Formatted(kDefaultsInUse, Bracketed(named)))) return 1;
  for (int hit : hits) {
    SetToNone(kSupine + hit);
    UpdateAllAccelComboBox();
  }
  return 0;
}

// Switching on restores the standard keys, but keeps the texts if at least one is not empty.
// Switching off returns the shown keys to the pool and leaves the texts for the next switch.
void CAnnotationKeys::ToggleBposDisable() {
  if (!Full()) return;
  m_bBposDisable = !m_bBposDisable;
  if (!m_bBposDisable) {
    m_bpKeys.RemoveAll();
    for (const char* key : kBodyPositionKeys) m_bpKeys.Add(key);
    // The keys are taken out of the predefined lists by hand because the refresh below does not
    // refill the list changed last.
    for (const char* key : kBodyPositionKeys)
      for (int list = kFreeText; list <= kBilevel; ++list) {
        const int at = Find(m_items[list], key);
        if (at >= 0) m_items[list].RemoveAt(at);
      }
    bool noTexts = true;
    for (const CString& text : Each(m_bpTexts)) noTexts = noTexts && text.IsEmpty();
    if (noTexts) {
      m_bpTexts.RemoveAll();
      for (UINT id : kBodyPositionTexts) m_bpTexts.Add(KvtLoadString(id));
    }
    for (int p = 0; p < kBodyPositions; ++p) m_current[kSupine + p] = kBodyPositionKeys[p];
    ReducePool();
  } else {
    for (int list = kSupine; list < kLists; ++list)
      if (!Has(m_pool, m_text[list])) m_pool.Add(m_text[list]);
    m_bpKeys.RemoveAll();
  }
  UpdateAllAccelComboBox();
}

// Switching on resets all four keys to the standard ones, the free-text key included. Switching
// off keeps the shown free-text key as the only entry and returns the other three to the pool.
void CAnnotationKeys::TogglePreDefinedDisable() {
  if (!Full()) return;
  m_bPreDefDisable = !m_bPreDefDisable;
  if (!m_bPreDefDisable) {
    m_preDefKeys.RemoveAll();
    for (int list = kFreeText; list <= kBilevel; ++list) {
      m_preDefKeys.Add(kPreDefinedKeys[list]);
      m_text[list] = m_current[list] = kPreDefinedKeys[list];
    }
    ReducePool();
  } else {
    const CString freeText = m_text[kFreeText];
    m_preDefKeys.RemoveAll();
    m_preDefKeys.Add(freeText);
    for (int list : {kCpap, kBilevel, kSplitNight})
      if (!Has(m_pool, m_text[list])) m_pool.Add(m_text[list]);
  }
  UpdateAllAccelComboBox();
}

// ---------------------------------------------------------------------------------------------------------
// OK

int CAnnotationKeys::CheckEmptyKey(CString& message) const {
  int failed = 0;
  if (!m_preDefKeys.IsEmpty() && !m_bPreDefDisable)
    for (const CString& key : Each(m_preDefKeys))
      if (IsNone(key)) {
        message = KvtLoadString(kPreDefinedUndefined);
        failed = 1;
      }
  for (const CString& key : Each(m_userKeys))
    if (IsNone(key)) {
      message = KvtLoadString(kUserUndefined);
      failed = 1;
    }
  return failed;
}

// Tests the first character, which is enough to refuse an empty key and "<NONE>" with its leading
// "<". A disabled group has an empty array and passes.
int CAnnotationKeys::CheckInvalidKey(CString& message) const {
  for (const CString& key : Each(m_bpKeys)) {
    const char c = key.IsEmpty() ? '\0' : key[0];
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) {
      message = Formatted(kInvalidKey, key);
      return 1;
    }
  }
  return 0;
}

// The whole comparison runs to its end, so with several clashes the message names the one found
// last.
int CAnnotationKeys::CheckDoublicateEntry(CString& message) const {
  int failed = 0;
  const auto pair = [&](const CString& a, const CString& b) {
    if (a != b) return;
    message = Formatted(kDuplicateKey, a);
    failed = 1;
  };
  const INT_PTR users = m_userKeys.GetSize();
  for (INT_PTR i = 0; i < users; ++i)
    if (!m_userKeys[i].IsEmpty())
      for (INT_PTR j = i + 1; j < users; ++j) pair(m_userKeys[i], m_userKeys[j]);
  if (!m_bBposDisable)
    for (const CString& bp : Each(m_bpKeys))
      for (const CString& user : Each(m_userKeys)) pair(bp, user);
  if (!m_bPreDefDisable)
    for (const CString& preDef : Each(m_preDefKeys))
      for (const CString& user : Each(m_userKeys)) pair(preDef, user);
  if (Full())
    for (INT_PTR i = 0; i < m_bpKeys.GetSize(); ++i) {
      if (!m_bBposDisable)
        for (INT_PTR j = i + 1; j < m_bpKeys.GetSize(); ++j) pair(m_bpKeys[i], m_bpKeys[j]);
      for (const CString& user : Each(m_userKeys)) pair(m_bpKeys[i], user);
      if (!m_bPreDefDisable)
        for (const CString& preDef : Each(m_preDefKeys)) pair(m_bpKeys[i], preDef);
    }
  return failed;
}

// The working arrays are rebuilt from the fields before the checks, so a failed call changes them
// but not the template.
bool CAnnotationKeys::Store() {
  CStringArray pap;
  if (!Full() || m_bPreDefDisable) {
    m_preDefKeys.RemoveAll();
    m_preDefKeys.Add(m_text[kFreeText]);
  } else {
    // The checks see the keys the lists show, which are what is stored: a list whose field a refused key
    // left empty still has its previous key in its slot.
    m_preDefKeys.RemoveAll();
    for (int list = kFreeText; list <= kBilevel; ++list) m_preDefKeys.Add(m_text[list]);
    pap.Add(m_text[kCpap]);
    pap.Add(m_text[kBilevel]);
  }
  CStringArray bpTexts;
  if (Full() && !m_bBposDisable) {
    for (int p = 0; p < kBodyPositions; ++p) {
      CString text = BodyPositionText(p);
      text.Replace(',', ' ');
      bpTexts.Add(text);
    }
    m_bpKeys.RemoveAll();
    for (int list = kSupine; list < kLists; ++list) m_bpKeys.Add(m_text[list]);
  }

  CString message;
  // The order matters: two annotations that both lost their key hold equal "<NONE>" entries, which
  // must be reported as missing and not as duplicates.
  if (CheckEmptyKey(message) || CheckInvalidKey(message) || CheckDoublicateEntry(message)) {
    if (m_tell) m_tell(message);
    return false;
  }

  m_template.SetAnnotationsArray(m_userTexts);
  m_template.SetAnnotationAccelArray(m_userKeys);
  m_template.SetAnnotationColor(m_annotationColor);
  if (Full()) {
    m_template.SetPreDefinedDisable(m_bPreDefDisable);
    m_template.SetBposDisable(m_bBposDisable);
    // Empty lists are written first so that a disabled group leaves none of its earlier keys or
    // texts in the template. Modes 1 and 2 do not touch these entries.
    const CStringArray none;
    m_template.SetBPAnnotationsArray(none);
    m_template.SetBPAnnotationAccelArray(none);
    if (!m_bBposDisable) {
      m_template.SetBPAnnotationsArray(bpTexts);
      m_template.SetBPAnnotationAccelArray(m_bpKeys);
      m_template.SetBPAnnotationColor(m_bpColor);
    }
    // The PAP keys are stored in their own list, so "0", "9", "C", "B" becomes "0", "9" here and
    // "C", "B" in pap. Index 3 goes before index 2 so that no entry shifts in between. The
    // constructor joins the two lists again.
    if (m_preDefKeys.GetSize() > 3) m_preDefKeys.RemoveAt(3);
    if (m_preDefKeys.GetSize() > 2) m_preDefKeys.RemoveAt(2);
    m_template.SetPapAnnotationAccelArray(none);
    if (!m_bPreDefDisable) m_template.SetPapAnnotationAccelArray(pap);
  }
  m_template.SetPreDefAnnotationAccelArray(m_preDefKeys);
  return true;
}
