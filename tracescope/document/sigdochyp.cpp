// The review document's hypnogram information, its change handler and the workspace's time-scale lists.
#include <cstdlib>
#include <cstring>

#include "tracescope/document/sigdoc.h"
#include "tracescope/document/vsigfile.h"
#include "tracescope/shell/appcfg.h"
#include "tracescope/shell/mainfrm.h"
#include "tracescope/shell/sigapp.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"
#include "workbench/hypno/hypbar.h"
#include "workbench/hypno/hypinfo.h"

namespace {

// The SpO2 pair of a stage whose values were not determined ("N/D").
float NotDetermined() {
  // The value is defined by its bits, and memcpy carries them over unchanged; a cast would convert
  // the integer's numeric value instead.
  const unsigned int bits = 0x80800000u;
  float value = 0.0f;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// Accepts null, so callers can pass the result of a failed dynamic_cast or the group of an item
// that has none.
bool IsStageGroup(const CStatusGroup* group) { return group && group->GetGroupID() == StsGroupId::kSleepStages; }

}  // namespace

// ---- Hypnogram information ----------------------------------------------------------------------------

int CSigDoc::BuildHypInfo() {
  // Returns 1 when hypnogram information exists afterwards, whether new or already there, and 0
  // when there is nothing to build it from.
  if (m_pVSigFile == nullptr) {
    Report(1093);
    return 0;
  }
  if (m_pHypInfo != nullptr) {
    Report(1094);
    return 1;  // the one there stays
  }
  const CStatusGroup* stageGroup = nullptr;
  for (UINT g = 0; g < m_pVSigFile->GetNumGroups() && !stageGroup; ++g) {
    if (IsStageGroup(m_pVSigFile->GetGroupAt(g))) stageGroup = m_pVSigFile->GetGroupAt(g);
  }
  if (stageGroup == nullptr) return 0;

  const CStatusItem* firstStage = nullptr;
  const CStatusItem* earliest = nullptr;
  // One pass finds both anchors of the time axis: the first stage in item order, and the earliest
  // event of the other groups by begin sample. Items without a group and those of the
  // recording-start group do not count as earliest.
  for (int i = 0; i < m_pVSigFile->GetNumStatusItems(); ++i) {
    const CStatusItem* item = m_pVSigFile->GetStatusItemAt(i);
    const CStatusGroup* group = item->GetGroup();
    if (group == stageGroup) {
      if (!firstStage) firstStage = item;
    } else if (group && group->GetGroupID().CompareNoCase(StsGroupId::kRecordingStart) != 0) {
      if (!earliest || item->GetBeginSample() < earliest->GetBeginSample()) earliest = item;
    }
  }
  if (firstStage == nullptr) return 0;

  const double epochLength = std::atof(stageGroup->GetGroupPropertyValueAt("EpochLength"));
  // atof gives 0 for an empty or non-numeric property, and the negated test also turns away a NaN.
  if (!(epochLength > 0.0)) {
    // The hypnogram counts in epochs: without a length there is none.
    Report(1136);
    return 0;
  }
  m_nHypLayout = stageGroup->GetGroupPropertyValueAt("Type") == "Neonate" ? 1 : 2;
  // Without an earliest event of another group the hypnogram starts with the first stage.
  const CSDateTime reference = earliest ? earliest->GetBeginTime() : firstStage->GetBeginTime();
  // The object has to be in m_pHypInfo before the loop below, because SetHypValues writes through
  // that member.
  m_pHypInfo = new CHypInfo(reference, firstStage->GetBeginTime(), static_cast<float>(epochLength),
                            static_cast<float>(m_pVSigFile->GetTrueFrequency()), m_nHypLayout);
  m_pHypInfo->SetPapType(1);
  m_pHypInfo->SetHypNum(m_bSecondHypnogram ? 2 : 1);
  for (int i = 0; i < m_pVSigFile->GetNumStatusItems(); ++i) {
    const CStatusItem* item = m_pVSigFile->GetStatusItemAt(i);
    if (item->GetGroup() == stageGroup) SetHypValues(item);
  }
  return 1;
}

CHypInfo* CSigDoc::RebuildHypInfo() {
  // The old information must go first: BuildHypInfo keeps an existing one. The result is null when
  // the new build finds no stages or no epoch length.
  delete m_pHypInfo;
  m_pHypInfo = nullptr;
  BuildHypInfo();
  return m_pHypInfo;
}

void CSigDoc::SetHypValues(const CStatusItem* item) {
  const CSDateTime time = item->GetBeginTime();
  const CString stage = item->GetPropertyValueAt(m_bSecondHypnogram ? "Stage1" : "Stage");
  // An empty stage text is stored as 9, while "2" is stored as 2; text that is no number becomes 0
  // through atoi.
  m_pHypInfo->SetHypStgAt(time, stage.IsEmpty() ? 9 : std::atoi(stage), 1);

  const CString sao2Min = item->GetPropertyValueAt("SaO2Min");
  const CString sao2Max = item->GetPropertyValueAt("SaO2Max");
  // The pair counts as determined only when both ends are: "N/D" with "97" stores NotDetermined()
  // twice and the 97 is dropped.
  if (sao2Min != "N/D" && sao2Max != "N/D") {
    m_pHypInfo->SetSao2At(time, static_cast<float>(std::atof(sao2Min)), static_cast<float>(std::atof(sao2Max)));
  } else {
    m_pHypInfo->SetSao2At(time, NotDetermined(), NotDetermined());
  }
  m_pHypInfo->SetBodyPosAt(time, std::atoi(item->GetPropertyValueAt("BPos")));

  const CString pap = item->GetPropertyValueAt("PAP");
  // The text holds one pressure or two: "8" is stored as 8 and 8, "4,12" as 4 and 12.
  const int comma = pap.Find(',');
  if (comma < 0) {
    const auto value = static_cast<float>(std::atof(pap));
    m_pHypInfo->SetPapAt(time, value, value);
  } else {
    m_pHypInfo->SetPapAt(time, static_cast<float>(std::atof(pap.Left(comma))),
                         static_cast<float>(std::atof(pap.Mid(comma + 1))));
  }
}

// ---- Change handler -----------------------------------------------------------------------------------

void CSigDoc::UpdateAllViews(CView* sender, int hint, CObject* object) {
  // The document brings its own data up to date first and calls the base class last, so the views
  // find the new state when they are told.
  switch (hint) {
    case 13:
    case 15: {
      auto* item = dynamic_cast<CStatusItem*>(object);
      // Hints 13 and 15 need a status item; without one the function ends before the base call and
      // no view is told.
      if (item == nullptr) return;
      if (m_pHypInfo && IsStageGroup(item->GetGroup())) {
        SetHypValues(item);
        m_pHypInfo->SetHypNum(m_bSecondHypnogram ? 2 : 1);
      }
      RefreshSectionDlg(hint, object);
      break;
    }
    case 14:
    case 18:
    case 20:
    case 22:
      RefreshSectionDlg(hint, object);
      break;
    case 19:
    case 24:
      // For these two hints a change of the stage group discards the hypnogram information; other
      // groups leave it alone.
      if (IsStageGroup(dynamic_cast<CStatusGroup*>(object))) {
        auto* mainFrame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
        if (mainFrame == nullptr) {
          Report(871);
        } else if (mainFrame->GetHypBar().GetSafeHwnd() && m_pHypInfo &&
                   mainFrame->GetHypBar().GetActiveInfo() == m_pHypInfo) {
          // The bar has to let go of the information before the delete below, or it would go on
          // using a freed object.
          mainFrame->GetHypBar().ActivateHypInfo(nullptr);
        }
        delete m_pHypInfo;
        m_pHypInfo = nullptr;
      }
      break;
    case 33:
      RequestEventsRefresh();
      break;
    default:
      break;
  }
  CDocument::UpdateAllViews(sender, hint, object);
}

// ---- Time scales of the workspace ---------------------------------------------------------------------

void CSigDoc::SetNumMMSecScales(int n) {
  // Emptying the list before sizing it makes sure no old scale survives, even when the count stays
  // the same. The configuration gets the same count.
  m_arrMMSecScales.RemoveAll();
  m_arrMMSecScales.SetSize(n);
  GetRunningAppCfg().SetNumMMSecTimeScales(n);
}

void CSigDoc::SetNumSecPgScales(int n) {
  m_arrSecPgScales.RemoveAll();
  m_arrSecPgScales.SetSize(n);
  GetRunningAppCfg().SetNumSecPgTimeScales(n);
}

void CSigDoc::SetMMSecScaleAt(int i, WORD value) {
  m_arrMMSecScales.SetAt(i, value);
  GetRunningAppCfg().SetMMSecTimeScaleAt(i, value);
}

void CSigDoc::SetSecPgScaleAt(int i, WORD value) {
  m_arrSecPgScales.SetAt(i, value);
  GetRunningAppCfg().SetSecPgTimeScaleAt(i, value);
}

WORD CSigDoc::GetMMSecScaleAt(int i) const {
  const CAppCfg& cfg = GetRunningAppCfg();
  // The value comes from the configuration, but the index must fit the document's list too, since
  // the two can differ in length. Outside either, the call is reported and gives 0.
  if (i < 0 || i >= GetNumMMSecScales() || i >= cfg.GetNumMMSecTimeScales()) {
    Report(2722);
    return 0;
  }
  return cfg.GetMMSecTimeScaleAt(i);
}

WORD CSigDoc::GetSecPgScaleAt(int i) const {
  const CAppCfg& cfg = GetRunningAppCfg();
  if (i < 0 || i >= GetNumSecPgScales() || i >= cfg.GetNumSecPgTimeScales()) {
    Report(2729);
    return 0;
  }
  return cfg.GetSecPgTimeScaleAt(i);
}
