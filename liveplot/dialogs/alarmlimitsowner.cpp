/*
 * Runs the alarm-limit dialog over a settings dialog, takes its values over on OK only, and can
 * ask that dialog to close.
 */
#include "liveplot/dialogs/alarmlimitsowner.h"

#include "liveplot/dialogs/displayfields.h"
#include "liveplot/dialogs/dlgmodalarm.h"
#include "platform/ui/window.h"

namespace lpdialogs {

void CAlarmLimitsOwner::EditAlarm(CDialog& settings) {
  CDlgModAlarmEdit alarm(&settings, m_limits.dAmax, m_limits.dAmin, m_limits.nT1, m_limits.nT2, 0, m_nOwnerKind);
  if (alarm.DoModal() == IDOK) m_limits = {alarm.GetAmax(), alarm.GetAmin(), alarm.GetT1(), alarm.GetT2()};
  // The alarm-limit dialog's fields had limits of their own.
  LimitScaleNumbers();
}

void CAlarmLimitsOwner::CloseAlarmDialog() {
  // The recorded handle may be empty or outlive its window; SendMessage returns only after the
  // close message was handled.
  if (m_hAlarmDialog != nullptr && ::IsWindow(m_hAlarmDialog)) ::SendMessage(m_hAlarmDialog, WM_CLOSE, 0, 0);
}

}  // namespace lpdialogs
