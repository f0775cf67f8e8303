// CAnnotationKeys: what the annotation set-up dialog edits, without its windows: the user annotations with
// their keys and list lines, the body-position and predefined annotations, the two colours, the two group
// switches, the key pool and the nine key lists (their items, the text each shows, the key each stands for).
// The dialog (annotationdlg.h) copies the lists' and edits' texts in before a command and shows the lists,
// items and lines afterwards; questions and messages go through the two prompts it sets.
//
// Keys are one character "0" to "9" or "A" to "Z"; "<NONE>" and the empty text mean none. Within one
// template a key belongs to one annotation only, across all groups. Application modes: 0 full, 1 routine
// EEG, 2 long-term monitoring, 3 sleep; only modes 0 and 3 have the body-position and predefined groups
// (the full layout), modes 1 and 2 edit the free-text key alone.
//
// Nothing is written into the template before Store has passed its checks. Every index into a list is
// checked against the list's size, so lists of any length from a template file are safe.
#pragma once

#include <functional>
#include <span>

#include "platform/base/coll_ob.h"
#include "platform/base/cstring.h"
#include "platform/base/types.h"

class CRecordingTemplate;

class CAnnotationKeys {
 public:
  // The nine key lists: the predefined ones first (their slot is the working predefined key of the same
  // index), then the body positions (slot: body-position key of index list - kSupine).
  enum List { kFreeText, kSplitNight, kCpap, kBilevel, kSupine, kRight, kLeft, kProne, kUpright, kLists };
  static constexpr const char* kNone = "<NONE>";
  static constexpr int kBodyPositions = 5;
  static constexpr COLORREF kDefaultAnnotationColor = 0xFFFF;
  static constexpr COLORREF kDefaultBodyPositionColor = 0xFF00;
  // Owners of a key taken over in the edit dialog (CEditAnnotationDialog::GetArrayNum).
  enum Owner { kNoOwner, kUserOwner, kPredefinedOwner, kBodyPositionOwner };

  // Shows a message with an OK button.
  using Tell = std::function<void(const CString& message)>;
  // Asks a question with Yes and No; true for Yes.
  using Ask = std::function<bool(const CString& question)>;
  // The label a user annotation's text shows in the list (the text itself when none is set).
  using Label = std::function<CString(const CString& text)>;

  // Copies the template's lists (not kept): the user texts that are not empty, each with the key of its
  // place, the colours, in modes 0 and 3 the body-position lists (brought to five entries) and the
  // predefined keys followed by the first two PAP keys (a PAP list of one entry gets "B" as its second);
  // in modes 1 and 2 the first predefined key. Keys are turned to upper case.
  explicit CAnnotationKeys(CRecordingTemplate& recTemplate);

  void SetPrompts(Tell tell, Ask ask);
  void SetLabel(Label label);

  // ---- Start state: reads the group switches from the template, fills the lists and lines, and runs the
  // Standard commands of groups that hold nothing.
  void Start();

  // ---- Key rules ----
  int IsAccelUsed(const CString& key) const;
  int AccelExists(const CString& key) const;
  void UpdateAllAccelComboBox();
  void UpdateComboBoxes(const CString& key);
  void ModifyDefault(const CString& key);
  // A key picked in the list (the selected item's text, empty for none).
  void PickKey(int list, const CString& picked);
  // The list's edit field now shows the text the user typed.
  void EditKey(int list, const CString& typed);
  // The pool entries that are not empty and not in use, in pool order.
  CStringArray& FreeKeys(CStringArray& keys) const;

  // ---- User annotation list ----
  // The message id shown when one more user annotation is refused with `lines` lines listed; 0 when add
  // may go on; -1 when it is refused without a message.
  int AddRefusal(int lines) const;
  // Adds (index -1) or replaces the user annotation with the text and key an edit dialog accepted; `owner`
  // and `ownerPosition` name the annotation whose key was taken over (kNoOwner for none).
  void AddAnnotation(CString text, const CString& key, int owner, int ownerPosition);
  void EditAnnotation(int index, CString text, const CString& key, int owner, int ownerPosition);
  // Removes the user annotations at the indices (any order, duplicates and indices outside ignored).
  void DeleteAnnotations(const CUIntArray& indices);
  void DeleteAll();
  // The Standard of the user list; false when the user refused it.
  bool DefaultAnnotations();

  // ---- Groups ----
  void DefaultBodyPosition();
  int DuplicateBPDefaults();
  void DefaultPreDefined();
  int DuplicatePreDefDefaults();
  int DuplicateAnnotationDefaults();
  void ToggleBposDisable();
  void TogglePreDefinedDisable();

  // ---- OK ----
  int CheckEmptyKey(CString& message) const;
  int CheckInvalidKey(CString& message) const;
  int CheckDoublicateEntry(CString& message) const;
  // Gathers the keys from the lists' texts and the body-position texts, runs the checks and, when they
  // pass, writes everything into the template; false (with the message shown) when a check failed.
  bool Store();

  // ---- State ----
  UINT Mode() const { return m_nMode; }
  bool Full() const { return m_nMode == 0 || m_nMode == 3; }
  // Whether the key list exists in this mode.
  bool HasList(int list) const { return list == kFreeText || (Full() && list >= 0 && list < kLists); }
  int BposDisabled() const { return m_bBposDisable; }
  int PreDefinedDisabled() const { return m_bPreDefDisable; }
  const CStringArray& UserTexts() const { return m_userTexts; }
  const CStringArray& UserKeys() const { return m_userKeys; }
  const CStringArray& Lines() const { return m_lines; }
  const CStringArray& BodyPositionKeys() const { return m_bpKeys; }
  const CStringArray& PreDefinedKeys() const { return m_preDefKeys; }
  const CStringArray& Pool() const { return m_pool; }
  // The body-position texts that the edits show; the dialog sets them as the user types.
  CString BodyPositionText(int position) const;
  void SetBodyPositionText(int position, const CString& text);
  COLORREF AnnotationColor() const { return m_annotationColor; }
  void SetAnnotationColor(COLORREF colour) { m_annotationColor = colour; }
  COLORREF BodyPositionColor() const { return m_bpColor; }
  void SetBodyPositionColor(COLORREF colour) { m_bpColor = colour; }
  // A key list: its items (in the order added; the list sorts them), the text its field shows, the key it
  // stands for, and whether the Standard limited its field to one character.
  const CStringArray& Items(int list) const { return m_items[Index(list)]; }
  CString Text(int list) const { return m_text[Index(list)]; }
  void SetText(int list, const CString& text) { m_text[Index(list)] = text; }
  CString Current(int list) const { return m_current[Index(list)]; }
  bool LimitedToOne(int list) const { return m_limitOne[Index(list)]; }
  int LastChanged() const { return m_lastChanged; }

  static bool IsValidKey(const CString& key);
  // The list's entries, for a range loop.
  static std::span<const CString> Each(const CStringArray& list) {
    return {list.GetData(), static_cast<size_t>(list.GetSize())};
  }

 private:
  static int Index(int list) { return list >= 0 && list < kLists ? list : kFreeText; }
  static bool Has(const CStringArray& list, const CString& text);
  static int Find(const CStringArray& list, const CString& text);
  static void Set(CStringArray& list, INT_PTR index, const CString& text);
  static CString Bracketed(const CStringArray& keys);
  CString LabelOf(const CString& text) const { return m_label ? m_label(text) : text; }
  CStringArray* Slots(int list, INT_PTR* index);
  void SetSlot(int list, const CString& key);
  void SetToNone(int list);
  // The pool keeps its entries that are not empty and not in use, each once.
  void ReducePool();
  void SetOwnerToNone(int owner, int position);
  void FillLines();
  // The lists a refresh and a release reach in this mode.
  int ListCount() const { return Full() ? kLists : 1; }

  CRecordingTemplate& m_template;
  UINT m_nMode;
  CStringArray m_userTexts, m_userKeys, m_lines;
  CStringArray m_bpTexts, m_bpKeys;
  CStringArray m_preDefKeys;
  COLORREF m_annotationColor;
  COLORREF m_bpColor = kDefaultBodyPositionColor;
  CStringArray m_pool;
  int m_lastChanged = -1;
  CString m_current[kLists];
  CStringArray m_items[kLists];
  CString m_text[kLists];
  bool m_limitOne[kLists] = {};
  int m_bBposDisable = 0;
  int m_bPreDefDisable = 0;
  Tell m_tell;
  Ask m_ask;
  Label m_label;
};
