// The standard group editors that the group list of a recording template registers with its
// CStsGrpManager. Edit opens the dialog of the kind on the group array (a CObArray of CStatusGroup), with
// the index of the group or a negative value for a new one, and answers 1 when the dialog ended with OK.
// CanCreate answers whether a group of the kind may be created or edited for the recording montage given
// as context: a detection kind needs its detector's defaults component and a channel of a fitting trace
// type in the montage or one of its reformatted montages; on 0 the reason is the text to show.
#pragma once

#include "platform/base/cstring.h"
#include "workbench/processing/stsmanager.h"

// What a detection kind asks of the workstation and the montage.
struct KvtGroupKindRule {
  const char* groupIds[2];
  bool hasComponent;
  UINT missingText;     // Workbench string with the default group name for "%s"
  UINT traceTypes[2];
  int numTypes;
};

// The general editor: the definition dialog; CanCreate always allows.
class CEvtGrpEditStd : public CStsGrpEdit {
 public:
  int Edit(CObject* groups, int index, int unused, CWnd* parent) override;
  int CanCreate(const char* groupId, CObject* montage, CString& reason) override;
};

// The detection kinds share the creation test of their rule.
class CEvtGrpEditDetect : public CStsGrpEdit {
 public:
  int CanCreate(const char* groupId, CObject* montage, CString& reason) override;

 protected:
  explicit CEvtGrpEditDetect(const KvtGroupKindRule& rule) : m_rule(rule) {}

 private:
  const KvtGroupKindRule& m_rule;
};

#define KVT_DETECTION_EDITOR(name)                                  \
  class name : public CEvtGrpEditDetect {                           \
   public:                                                          \
    name();                                                         \
    int Edit(CObject* groups, int index, int unused, CWnd* parent) override; \
  };

// Respiratory groups, with and without PAP (one instance serves both ids).
KVT_DETECTION_EDITOR(CEvtGrpEditResp)
KVT_DETECTION_EDITOR(CEvtGrpEditArous)
KVT_DETECTION_EDITOR(CEvtGrpEditSnor)
KVT_DETECTION_EDITOR(CEvtGrpEditDesat)
KVT_DETECTION_EDITOR(CEvtGrpEditEcgPrem)
KVT_DETECTION_EDITOR(CEvtGrpEditEcgArr)
KVT_DETECTION_EDITOR(CEvtGrpEditLmPlm)

#undef KVT_DETECTION_EDITOR
