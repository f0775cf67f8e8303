// CFilterlDlgBar: the review program's filter bar. It keeps the low-frequency, high-frequency and notch
// choice of every trace type and the per-channel choices of the displayed channels, opens the per-type and
// per-channel dialogs and, in the sleep mode, switches the sleep filter. It filters nothing itself: after
// each change it sends the view the filter notification (WM_USER + 200) and the view reads the choices back.
#pragma once

#include "platform/base/collections.h"
#include "platform/ui/toolbar.h"
#include "workbench/display/filterchoice.h"

class CFilterlDlgBar : public CDialogBar {
  DECLARE_DYNAMIC(CFilterlDlgBar)
 public:
  CFilterlDlgBar();
  ~CFilterlDlgBar() override;
  CFilterlDlgBar(const CFilterlDlgBar&) = delete;
  CFilterlDlgBar& operator=(const CFilterlDlgBar&) = delete;

  // The number of display channels (0 to 129; others are reported and clamped).
  void SetNumChannels(int n);
  int GetNumChannels() const { return m_nNumChannels; }
  // The label and trace type of a display channel (0 to 128).
  void SetChanLabelAt(int index, LPCSTR label) { m_strChanLabels[index] = label; }
  CString GetChanLabelAt(int index) const { return m_strChanLabels[index]; }
  void SetChanTypeAt(int index, UINT type) { m_nChanTypes[index] = type; }
  UINT GetChanTypeAt(int index) const { return m_nChanTypes[index]; }
  // The type table: the distinct trace types of the channels in ascending order, then -1.
  void ConstructTypeArray();
  int GetTypeAt(int entry) const { return m_nTypeArray[entry]; }
  // 1 when the type table holds a type that the type list shows, else 0.
  int HasAvailableChanType() const;
  // Sets LF, HF and notch of the first record of the label (exact), else appends a record with PerChan 1,
  // ChanType 2147483647 and InMontage 0: a choice the view handed in stays in force.
  void AddFilterPerChSetting(LPCSTR label, LPCSTR lf, LPCSTR hf, int notch);

  // The per-channel records; the trace view reads them.
  CArray<FILTER_perCH_WORKBENCH> m_FilterPerChArray;

 private:
  CString m_strChanLabels[kFilterMaxChannels];
  UINT m_nChanTypes[kFilterMaxChannels] = {};
  int m_nTypeArray[kFilterTraceTypes];
  int m_nNumChannels = 0;
};
