// What a graph's settings dialog with an "Alarm..." button holds of the alarm: the graph's limits Amax and
// Amin and times T1 and T2, changed only by OK of the alarm-limit dialog (CDlgModAlarmEdit) that the button
// opens over it, and that dialog's window while it is open (it records itself here by the owner kind the
// settings dialog gives it), so that the settings dialog's close box can close it first. Main thread only.
#pragma once

#include "liveplot/dialogs/opendialogrecord.h"
#include "liveplot/modules/modulealarm.h"
#include "platform/base/types.h"

class CDialog;

namespace lpdialogs {

class CAlarmLimitsOwner : public IOpenDialogRecord {
 public:
  // The alarm-limit dialog now open over the settings dialog (0 when it closes).
  void SetOpenDialog(HWND dialog) override { m_hAlarmDialog = dialog; }
  HWND GetOpenDialog() const { return m_hAlarmDialog; }

  double GetAlarmMax() const { return m_limits.dAmax; }
  double GetAlarmMin() const { return m_limits.dAmin; }
  int GetAlarmT1() const { return m_limits.nT1; }
  int GetAlarmT2() const { return m_limits.nT2; }

 protected:
  CAlarmLimitsOwner(double amax, double amin, int t1, int t2, int ownerKind)
      : m_limits{amax, amin, t1, t2}, m_nOwnerKind(ownerKind) {}
  ~CAlarmLimitsOwner() = default;

  // Runs the alarm-limit dialog over the settings dialog; its OK gives the limits and times.
  void EditAlarm(CDialog& settings);
  // Sends the open alarm-limit dialog the close message.
  void CloseAlarmDialog();

 private:
  tagALARMLIMITS m_limits;
  int m_nOwnerKind;
  HWND m_hAlarmDialog = nullptr;
};

}  // namespace lpdialogs
