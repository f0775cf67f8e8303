// CEventMarkerTool: marks an event of a group where the reader presses and drags on the traces, names it and
// adds it to the recording. The view makes it directly (it has no dynamic creation) for each entry of the
// event-marker menu and attaches it with the entry's group, or with none for the automatic entry, which
// picks the group from the row pressed.
//
// Until its marking is built the tool refuses to attach, so its commands leave no tool.
#pragma once

#include "tracescope/tools/tracetool.h"

class CStatusGroup;

class CEventMarkerTool : public CTraceTool {
  DECLARE_DYNAMIC(CEventMarkerTool)
 public:
  BOOL Attach(CTraceView* pView, UINT nCommandId) override;

  // Attaches the tool and keeps the group (null: the group follows the row pressed). FALSE when the tool
  // could not be attached.
  BOOL AttachGroup(CStatusGroup* pGroup, CTraceView* pView, UINT nCommandId);

 protected:
  CStatusGroup* m_pGroup = nullptr;
  BOOL m_bAutoGroup = FALSE;
};
