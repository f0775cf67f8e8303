// CRespGroupNames: the names of a respiratory detection group that its editors show, offer and choose, in
// the recording template's editor and in the review program's dialog alike, with the three lists that show
// them.
//
// The group's first four default events are the detector's fixed names (the fixed list). The events after
// them are the chosen names (the chosen list, in the same order as Chosen()): names the detector offers,
// each taking the detector's colour when it is chosen, or names of the user's own, which are none of the
// detector's names (case counts). The group properties "RespCustom0" to "RespCustom4" keep the names of
// one's own, packed from the first, the rest empty; the group must have them (its detector's default group
// does). The offered list holds the detector's names that the group does not use, in the detector's order;
// a name given back goes to its end. A group holds at most 36 default events.
//
// The operations change the group and the lists together and choose the row a user looks at next; what
// they mean for the recording's events is the editor's. A name missing from the lists, or a property
// missing from the group, is reported with the editor's source and the operation goes on.
#pragma once

#include "commons/lstboxex.h"
#include "platform/base/coll_ob.h"
#include "platform/base/cstring.h"
#include "platform/ui/control.h"

class CStatusGroup;
class CWnd;

class CRespGroupNames {
 public:
  static constexpr int kFixedNames = 4;
  static constexpr int kMaxCustomNames = 5;

  // The lists are the editor's controls; they are filled only once the editor's window exists.
  CRespGroupNames(const char* source, CListBoxEx& fixed, CListBox& offered, CListBoxEx& chosen);

  // Asks the respiratory component for the detector's names and colours (KvtGetRespiratoryNames) and
  // offers them all: the component's answer; on failure there are none.
  HRESULT LoadDetectorNames();
  // The group's default events after the fixed names become the chosen names, each taken out of the
  // offered names (without regard to case).
  void TakeChosen(const CStatusGroup& group);

  // At 36 default events the limit message; whether the group is full.
  static bool IsFull(const CStatusGroup& group);
  // Whether a name may be entered: not when five of the chosen names are one's own (message 23075) or the
  // group is full (the limit message).
  bool MayEnterName(const CStatusGroup& group) const;

  // The three lists from the group: fixed and chosen names with their colour swatches, offered names.
  void Fill(const CStatusGroup& group);
  // The colour dialog on the colour of default event `index`, owned by the parent; on OK the event takes
  // the colour (the group colour follows event 0), its list is filled again with the event's row chosen,
  // and the result is true with the colour.
  bool ChangeColor(CStatusGroup& group, int index, CWnd* parent, COLORREF* color);
  // The offered name chosen in the offered list (none: nothing; a full group: the limit message) becomes
  // the group's last default event, in the detector's colour, and the last chosen name; the chosen list
  // shows it, the offered list the same row or its last.
  void ChooseSelected(CStatusGroup& group);
  // Every offered name in turn, while the group has room (the limit message when one is left over); the
  // first chosen row is chosen. Nothing without offered names or in a full group.
  void ChooseAll(CStatusGroup& group);
  // A name entered: one the detector offers (without regard to case) is chosen from the offered list as
  // above, in the detector's colour; any other becomes the last default event in the colour given and the
  // last chosen name, and a name of one's own goes into the first empty "RespCustom" property.
  void Enter(CStatusGroup& group, const CString& name, COLORREF color);
  // The chosen name at the row leaves the group: a name of one's own its property (the later ones move up
  // one key), a detector's name goes back to the end of the offered names. The chosen list shows the same
  // row or its last.
  void Unchoose(CStatusGroup& group, int row);
  // Every chosen name leaves the group: its default events after the fixed names go, every detector name
  // is offered again in the detector's order with the first chosen, and the "RespCustom" properties are
  // emptied.
  void UnchooseAll(CStatusGroup& group);

 private:
  // Whether the name is none of the detector's (case counts).
  bool IsCustomName(const CString& name) const;
  // How many chosen names are names of one's own.
  int NumCustomChosen() const;
  // The detector's colour of the name: the exact spelling first, then without regard to case.
  COLORREF DetectorColor(const CString& name, COLORREF fallback) const;
  // The offered name at the row (out of range: nothing) is chosen.
  void Choose(CStatusGroup& group, int row);
  void FillFixed(const CStatusGroup& group);
  void FillChosen(const CStatusGroup& group);
  void FillOffered();
  void SetCustomNames(CStatusGroup& group, const CStringArray& names) const;

  const char* m_pszSource;
  CListBoxEx& m_lstFixed;
  CListBox& m_lstOffered;
  CListBoxEx& m_lstChosen;
  CStringArray m_names;
  CDWordArray m_colors;
  CStringArray m_offered;
  CStringArray m_chosen;
};
