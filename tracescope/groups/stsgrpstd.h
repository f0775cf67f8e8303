// The review program's group editor plug-ins, one per group kind, which the event group list registers
// with its CStsGrpManager. Edit opens the kind's dialog on the open recording's file set (the CObject is a
// CVSigFile) with the group's order position (-1 a new group, -2 a new respiratory PAP group) and the
// read-only flag, and answers 1 when the dialog ended with OK, else 0.
//
// CanCreate answers whether a group of the kind may be created or edited for the recording. The standard,
// PAP and body-position kinds always may. The detection kinds and arousal ask what Workbench's editor of
// the kind asks of recording montage 0 of the recording's physical montage (evtgrpstd.h): a detection
// kind needs its detector component, and every one of them a channel of its trace type in the montage or
// one of its reformatted montages; on refusal the reason names the kind of the id passed in. A null
// recording or an id that is not the editor's own is reported first (source "StsGrpStd"); the check then
// goes on.
#pragma once

#include "workbench/processing/stsmanager.h"

#define TS_GROUP_EDITOR(name)                                                          \
  class name : public CStsGrpEdit {                                                    \
   public:                                                                             \
    int Edit(CObject* recording, int position, int readOnly, CWnd* parent) override;   \
    int CanCreate(const char* groupId, CObject* recording, CString& reason) override;  \
  };

// The general kind and, as the registry's default, every kind without an editor of its own.
TS_GROUP_EDITOR(CStsGrpEditStd)
// Both respiratory kinds, with and without PAP.
TS_GROUP_EDITOR(CStsGrpEditResp)
TS_GROUP_EDITOR(CStsGrpEditPap)
TS_GROUP_EDITOR(CStsGrpEditBodypos)
TS_GROUP_EDITOR(CStsGrpEditArous)
TS_GROUP_EDITOR(CStsGrpEditSnor)
TS_GROUP_EDITOR(CStsGrpEditDesat)
TS_GROUP_EDITOR(CStsGrpEditEcgPrem)
TS_GROUP_EDITOR(CStsGrpEditEcgArr)
TS_GROUP_EDITOR(CStsGrpEditLmPlm)

#undef TS_GROUP_EDITOR

// Registers one editor of each kind with the registry, the standard editor as the default and one
// respiratory editor for both respiratory kinds; the registry owns them.
void RegisterGroupEditors(CStsGrpManager& manager);
