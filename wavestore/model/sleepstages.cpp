/*
 * Builds the sleep-staging group in memory: the constructor fixes its kind, then the calls below
 * fill its two property tables.
 */
#include "wavestore/model/sleepstages.h"

CStatusGroup* NewSleepStageGroup(LPCSTR name, LPCSTR description, COLORREF colour, double epochSeconds) {
  auto* group = new CStatusGroup(StsGroupId::kSleepStages, name, description, 4, 0, 1, static_cast<UINT>(-1), "",
                                 colour, 6, 1, 0);
  CString epoch;
  epoch.Format("%f", epochSeconds);
  // A description call creates the key, so it must come before SetGroupPropertyAt. 30 seconds is
  // stored as "30.000000".
  group->SetGroupPropertyDescriptionAt("EpochLength", "Scoring page length (double)");
  group->SetGroupPropertyAt("EpochLength", epoch);
  group->SetGroupPropertyDescriptionAt("NumEpochs", "Number of pages (int)");
  // Events find their values by key position, so this order counts: Stage is 0, Stage1 is 6.
  group->SetPropertyDescriptionAt("Stage", "Sleep stage (int)");
  group->SetPropertyDescriptionAt("SaO2Min", "Min saturation of oxygen in blood (int)");
  group->SetPropertyDescriptionAt("SaO2Max", "Max saturation of oxygen in blood (int)");
  group->SetPropertyDescriptionAt("PAP", "CPAP or Bi-level titration (int)");
  group->SetPropertyDescriptionAt("BPos", "Body position (int)");
  group->SetPropertyDescriptionAt("SaO2", "SaO2 every second");
  group->SetPropertyDescriptionAt("Stage1", "Sleep stage1 (int)");
  return group;
}
