// CEventMarkerTool: marks an event of a group where the reader presses and drags on the traces, names it and
// adds it to the recording. The view makes it directly (it has no dynamic creation) for each entry of the
// event-marker menu and attaches it with the entry's group, or with none for the automatic entry, which
// picks the group from the row pressed.
//
// While a marking drag is under way the view's event-marking flag is on (a page step then moves half a
// page); it is off again however the drag ends: release, Esc, loss of the capture or a refused press.
#pragma once

#include "tracescope/tools/tracetool.h"

class CStatusGroup;
class CStatusItem;

class CEventMarkerTool : public CTraceTool {
  DECLARE_DYNAMIC(CEventMarkerTool)
 public:
  // Attaches the tool and keeps the group (null: the group follows the row pressed). FALSE when the tool
  // could not be attached.
  BOOL AttachGroup(CStatusGroup* pGroup, CTraceView* pView, UINT nCommandId);

  // The base's drag; afterwards the view's marking flag is off, whatever ended the drag.
  BOOL OnLButtonDown(int x, int y, BOOL bDoubleClick) override;
  // The range (or the instant) over the target row, and the range in the status bar.
  void Show(BOOL bShow) override;
  // Chooses the group for the press (automatic mode) or checks the group's channel; a refusal beeps.
  BOOL OnBeginDrag(int x, int y, BOOL bDoubleClick) override;
  // Builds the new event, names it and hands it to the recording.
  void OnEndDrag(BOOL bCompleted) override;

  // Gives a new event its name and colour: by the name last used, the pick menu or the property editor,
  // as the program ini's "Apply MRU event" and Ctrl tell. FALSE when the reader cancelled.
  BOOL NameNewEvent(CStatusItem* item);
  // The pop-up menu of the group's last name, default names and free text. FALSE when nothing was chosen
  // or the editor was cancelled.
  BOOL PickEventName(CStatusItem* item);

 protected:
  CStatusGroup* m_pGroup = nullptr;
  BOOL m_bAutoGroup = FALSE;

 private:
  // The montage channel whose label is the text (without regard to case); -1 for none.
  int LabelChannel(const CString& label) const;
  // The row the marks are drawn over; -1 for the whole traces band.
  int TargetRow() const;
  // Opens the property editor on the event named `name`; on OK the edited name becomes the group's last.
  BOOL EditFreeText(CStatusItem* item, LPCSTR name);
};
