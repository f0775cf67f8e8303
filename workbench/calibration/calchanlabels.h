// CCalChannelLabels: the bar beside the automatic calibration's traces. One row per visible channel, in list
// order, with the channel's name, "[type]", "[low;high]" of its inputs and "[low;high]" of its output
// voltages; the row of the channel under the trace window's cursor stands in cyan. The visible rows share
// the bar's height. A label column percent (0 to 100) widens the bar for long names and moves the columns
// to the right with it.
#pragma once

#include <vector>

#include "platform/base/collections.h"
#include "platform/ui/gdiobject.h"
#include "platform/ui/msgmap.h"
#include "platform/ui/toolbar.h"

class CCalChannelLabels : public CControlBar {
  DECLARE_DYNAMIC(CCalChannelLabels)
 public:
  struct LABEL {
    CString strName;
    UINT nType = 0;
    float fInLow = 0.0f;
    float fInHigh = 0.0f;
    float fOutLow = 0.0f;
    float fOutHigh = 0.0f;
  };

  CCalChannelLabels();
  ~CCalChannelLabels() override;

  using CWnd::Create;
  // The bar in the rectangle of the parent, with a label per channel; FALSE when the window cannot be made.
  BOOL Create(const RECT& rect, UINT channels, int labelPercent, CWnd* parent, UINT id);
  // Fills a label; an index outside the labels throws the invalid-argument exception.
  void AddChannel(UINT index, LPCSTR name, UINT type, float inLow, float inHigh, float outLow, float outHigh);
  // Stores the four values; the bar is repainted when an output value changed.
  void UpdateValues(UINT index, float inLow, float inHigh, float outLow, float outHigh);
  void SetIsVisibleAt(UINT index, int visible);
  void SetNumChannelsVisible(UINT count);
  // The highlighted row among the visible ones (-1: none).
  void SetActiveChannel(int row) { m_nActiveRow = row; }
  // No rows shown until the count of visible rows is set again.
  void EraseAll();

  const LABEL& GetLabelAt(UINT index) const;
  UINT GetNumChannelsVisible() const { return m_nVisible; }
  int GetActiveChannel() const { return m_nActiveRow; }

  CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
  void OnUpdateCmdUI(CCmdTarget*, BOOL) override {}

 protected:
  // The bar's font: a height of the bar's 48th, at most three quarters of a menu line.
  void SetFont();

  afx_msg void OnPaint();
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg BOOL OnEraseBkgnd(CDC* dc);
  DECLARE_MESSAGE_MAP()

 private:
  CArray<LABEL, LABEL&> m_arrLabels;
  CFont m_Font;
  CRect m_rcClient;
  UINT m_nChannels = 0;
  int m_nLabelPercent = 0;
  UINT m_nHeight = 0;
  UINT m_nVisible = 0;
  int m_nActiveRow = -1;
  std::vector<int> m_arrVisible;
};
