// CEditRespGroupDlg, "Definition Gruppe für Respiratorische Erkennung" (template 16611, which Workbench's
// respiratory editor shares): a respiratory detection group of the open recording, with or without PAP.
//
// The respiratory detector is asked every time for its default group (of the kind without PAP for a new
// group at position -1, of the PAP kind otherwise) and for the extra names it offers with their colours.
// A new group is the default group on the first FLOW channel chosen (the labels of recording montage 0 and
// then of its reformatted montages, each once). An existing group keeps its channel, takes every group
// property of the default group it lacks, and gets its four fixed events back in their places: events 0 to
// 3 are named by the group properties "OA", "OH", "CA" and "MA", a misplaced one is dropped and a missing
// one inserted in its own colour. Every opening makes the group colour green.
//
// The fixed names may change colour (the first is the group colour too); the extra names after them are
// chosen from the detector's offer or typed, at most five of one's own, as CRespGroupNames keeps them. In
// an existing group a colour reaches the group's events of that name at once, and a name removed after
// the warning takes every recorded event of the group with that name along. When the detector cannot be
// had or refuses a query, a new group's dialog ends as it opens and an existing group opens without offered
// names and takes no property. The frame, modes and closing are CGroupKindDlg's; failed preconditions name
// "EdRespGrpDg".
#pragma once

#include "tracescope/groups/grpkinddlg.h"
#include "workbench/processing/respgrpnames.h"

class CEditRespGroupDlg : public CGroupKindDlg {
 public:
  static constexpr UINT IDD = 16611;

  // groupIndex: the group's order position; -1 a new respiratory group, -2 a new respiratory PAP group.
  CEditRespGroupDlg(CVSigFile* recording, int groupIndex, int readOnly, CWnd* parent);

  BOOL OnInitDialog() override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  afx_msg void OnFixedNameColor();
  afx_msg void OnChosenNameColor();
  afx_msg void OnChooseOne();
  afx_msg void OnChooseAll();
  afx_msg void OnRemoveOne();
  afx_msg void OnRemoveAll();
  afx_msg void OnAddName();
  DECLARE_MESSAGE_MAP()

 private:
  // The kind of the group at the position, by its identifier.
  static const GroupKind& KindAt(const CVSigFile* recording, int groupIndex);
  // Events 0 to 3 named by "OA", "OH", "CA" and "MA" in this order: each name once, a name that stood in
  // its place with its colour, a missing one in its own colour.
  void PlaceFixedNames();
  // The colour of default event `index`; in an existing group its events of that name follow.
  void ChangeColor(int index);
  // In an existing group, after the warning, the recording's events of the group with one of the names go;
  // false when the user said No.
  bool DeleteEventsOfNames(const CStringArray& names);

  CListBoxEx m_lstFixed;
  CListBox m_lstOffered;
  CListBoxEx m_lstChosen;
  CRespGroupNames m_names;
};
