// CDlgModSelect (template 162, "Auswählen für Arbeitsbereich"): which graphs of a workspace are shown and
// in what order. Each side, the digital read-outs (at most 6) and the waveform graphs (at most 24), shows its
// chosen graphs beside the workspace's other graphs of that side that fit the open recording (by module
// index); Add and Remove move the selected entries between the two lists, Up and Down move a selected block
// within the chosen list by one place. The current graph, an index over the chosen digital graphs followed by
// the chosen waveform graphs, follows the moves (-1 once it is removed). Add takes the selected available
// graphs in order while the chosen list has room; the rest stay available and selected.
//
// The dialog changes nothing in the workspace; the caller reads the lists and flags after IDOK. While open
// it is the application's open dialog. Help: "IDD_MODULE_SELECT".
#pragma once

#include <vector>

#include "platform/ui/control.h"
#include "platform/ui/dialog.h"

class CLPWorkspace;

class CDlgModSelect : public CDialog {
 public:
  enum { IDD = 162 };
  enum {
    kAvailableDigital = 1153,
    kChosenDigital = 1154,
    kAvailableWaveform = 1155,
    kChosenWaveform = 1156,
    kAddDigital = 1157,
    kRemoveDigital = 1158,
    kAddWaveform = 1159,
    kRemoveWaveform = 1160,
    kUpDigital = 1161,
    kDownDigital = 1162,
    kUpWaveform = 1163,
    kDownWaveform = 1164,
    kHelp = 1209,
  };
  static constexpr UINT kDigitalPlaces = 6;
  static constexpr UINT kWaveformPlaces = 24;

  // Copies the first count entries of each array (counts above the places are cut to them).
  CDlgModSelect(CWnd* pParent, CLPWorkspace* workspace, UINT modules, UINT digitalCount, UINT waveformCount,
                const int* digitalGraphs, const int* waveformGraphs, int currentGraph);

  UINT GetDigitalCount() const { return m_sides[0].count; }
  UINT GetWaveformCount() const { return m_sides[1].count; }
  // The module index at a place, -1 when empty or beyond the places.
  int GetDigitalGraph(int place) const { return m_sides[0].Chosen(place); }
  int GetWaveformGraph(int place) const { return m_sides[1].Chosen(place); }
  int GetCurrentGraph() const { return m_nCurrent; }
  BOOL IsModified() const { return m_bModified; }
  BOOL IsOrderChanged() const { return m_bOrderChanged; }

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  afx_msg void OnClose();
  afx_msg void OnAddDigital() { Add(0); }
  afx_msg void OnAddWaveform() { Add(1); }
  afx_msg void OnRemoveDigital() { Remove(0); }
  afx_msg void OnRemoveWaveform() { Remove(1); }
  afx_msg void OnUpDigital() { Up(0); }
  afx_msg void OnUpWaveform() { Up(1); }
  afx_msg void OnDownDigital() { Down(0); }
  afx_msg void OnDownWaveform() { Down(1); }
  afx_msg void OnHelp();
  afx_msg BOOL OnHelpInfo(HELPINFO* pHelpInfo);
  DECLARE_MESSAGE_MAP()

 private:
  struct Side {
    Side(UINT places, int availableId, int chosenId, int addId, int removeId, int upId, int downId)
        : limit(places), availableList(availableId), chosenList(chosenId), add(addId), remove(removeId), up(upId),
          down(downId) {}
    UINT limit;
    int availableList, chosenList, add, remove, up, down;
    UINT count = 0;
    std::vector<int> chosen;     // limit places, -1 beyond the count
    std::vector<int> available;  // ascending module indexes
    int Chosen(int place) const {
      return place >= 0 && place < static_cast<int>(chosen.size()) ? chosen[static_cast<size_t>(place)] : -1;
    }
  };

  CListBox& List(int id);
  std::vector<int> Selected(int id);
  CString NameOf(int module) const;
  // The combined index of a chosen place of a side.
  int Combined(int side, int place) const;
  void Enable(int id, bool enable);
  void Add(int side);
  void Remove(int side);
  void Up(int side);
  void Down(int side);
  void MoveName(int listId, int from, int to);

  CLPWorkspace* m_pWorkspace;
  UINT m_nModules;
  Side m_sides[2];
  CListBox m_lists[4];
  int m_nCurrent;
  BOOL m_bModified = FALSE;
  BOOL m_bOrderChanged = FALSE;
};
