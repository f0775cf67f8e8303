// CCalTraceWindow: the traces of the automatic calibration, one horizontal band per visible channel, in
// volts (positive voltages down the screen).
//
// While recording, records arrive one by one (AddFmtRecord) and are drawn into a ring of record-wide
// columns that sweeps from left to right, a red bar marking the column written next; a record repaints its
// own column and the bar only. For each calibration channel the window tracks the lowest and the highest
// voltage since the owner's Start, with the sample and the time where each occurred: the automatic low and
// high calibration points.
//
// Once the recording is handed over (SetSigFile) the window shows the stored records from the first one it
// is told, scrolls through them (the scroll bar, the paging commands), draws the calibration's Low and High
// label events and the recording's break events, and lets the operator place a cursor on a trace with the
// mouse; the owner's read-out shows the channel and the voltage under it.
//
// A list position p refers to the p-th calibration channel (SetValidIndexes); the per-channel values
// (inclusion, sensitivity in volts per millimetre, baseline) are kept by the montage's channel index. Both
// are sized by the montage: an index outside throws the invalid-argument exception.
#pragma once

#include <deque>
#include <memory>
#include <vector>

#include "commons/datetime.h"
#include "platform/base/coll_ob.h"
#include "platform/ui/gdiobject.h"
#include "platform/ui/msgmap.h"
#include "platform/ui/window.h"
#include "workbench/calibration/dsprec.h"

class CCalAutoDlg;
class CDC;
class CFmtSigRec;
class CRecordingMontage;
class CSigFile;
class CStatusItem;

class CCalTraceWindow : public CWnd {
  DECLARE_DYNAMIC(CCalTraceWindow)
 public:
  CCalTraceWindow();
  ~CCalTraceWindow() override;

  using CWnd::Create;
  // A child of the owner in the rectangle, for the montage's channels; FALSE when it cannot be made.
  BOOL Create(const RECT& rect, const CRecordingMontage* montage, CCalAutoDlg* owner, UINT id);

  void SetSamplesRec(UINT samples) { m_nSamplesRec = samples; }
  UINT GetSamplesRec() const { return m_nSamplesRec; }
  void SetRecording(int recording) { m_bRecording = recording; }
  int IsRecording() const { return m_bRecording; }
  void SetValidIndexes(const CWordArray& indexes);
  void SetNumChannelsVisible(UINT count) { m_nVisibleRows = count; }
  void SetPosInFile(LONG record) { m_nFirstRecord = record; }
  LONG GetPosInFile() const { return m_nFirstRecord; }
  int GetNumSlots() const { return m_nSlots; }
  int GetWriteSlot() const { return m_nWriteSlot; }
  // The ring's records, newest first, and the count received since creation.
  size_t GetRingSize() const { return m_Ring.size(); }
  LONG GetNumRecordsReceived() const { return m_nRecordsReceived; }
  // Whether a recording was handed over.
  int HasSigFile() const { return m_pSigFile != nullptr; }

  void SetChannelInclAt(UINT channel, int included);
  int GetChannelInclAt(UINT channel) const;
  void SetChannelSensAt(UINT channel, float sensitivity);
  float GetChannelSensAt(UINT channel) const;
  void SetChannelBaseline(UINT channel, float baseline);
  float GetChannelBaseline(UINT channel) const;
  void SetMinSampleAt(UINT position, LONG sample);
  LONG GetMinSampleAt(UINT position) const;
  void SetMaxSampleAt(UINT position, LONG sample);
  LONG GetMaxSampleAt(UINT position) const;
  void SetMinOuputValAt(UINT position, float value);
  float GetMinOuputValAt(UINT position) const;
  void SetMaxOuputValAt(UINT position, float value);
  float GetMaxOuputValAt(UINT position) const;
  CSDateTime GetMinTimeAt(UINT position) const;
  CSDateTime GetMaxTimeAt(UINT position) const;

  // A record in volts from the device (recording mode): copied into the ring, tracked and drawn.
  void AddFmtRecord(const CFmtSigRec* record);
  // Halve or double every channel's sensitivity (volts per millimetre); the traces are redrawn unless
  // recording.
  void IncreaseSensitivity();
  void DecreaseSensitivity();
  // Paging through the stored records; nothing while recording.
  void PageLeft();
  void PageRight();
  void LineLeft();
  void LineRight();
  void Home();
  void End();

  // Shows the stored records of the recording from the first record set, with the label events of every
  // calibration channel added to it.
  void SetSigFile(CSigFile* file);
  // Keeps the recording and adds the label events of every calibration channel.
  void UpdateFileAndStatusItems(CSigFile* file);
  // Moves the channel's label event of the comment ("Low", "High") to the sample and time and names it by
  // the value.
  void UpdateStatusLabelAt(UINT channel, LPCSTR comment, LONG sample, float value, CSDateTime time);

  void HideCursor();
  // 0 without a cursor; else the voltage, sample, list position and time under it, and 1.
  int GetCursorParameters(float& value, LONG& sample, int& position, CSDateTime& time) const;

 protected:
  afx_msg void OnPaint();
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg void OnHScroll(UINT code, UINT position, CScrollBar* bar);
  afx_msg void OnLButtonDown(UINT flags, CPoint point);
  afx_msg void OnMouseMove(UINT flags, CPoint point);
  afx_msg void OnLButtonUp(UINT flags, CPoint point);
  DECLARE_MESSAGE_MAP()

 private:
  // The ring record of a column (null when it holds none).
  const CFmtSigRec* GetFmtCapturonRel(int column) const;
  // Reads the stored record in volts into the buffer; false when there is none.
  bool GetFmtCapturonAt(LONG record, CFmtSigRec* buffer);
  void DrawBar(CDC& dc);
  void DrawRecord(CDC& dc, LONG index, const CFmtSigRec* record);
  void GotoRecord(LONG record);
  void SetScrollBar();
  void UpdateStatusItems();
  void DrawLabels(CDC& dc);
  void DrawInstantaneousLabel(CDC& dc, const CStatusItem& item);
  void DrawStatusBreak(CDC& dc, const CStatusItem& item);
  void ShowCursor(CPoint point);
  // Draws the cursor in XOR at the column and row: a second drawing takes it away.
  void DrawCursor(int x, int y);
  // The value under the point (cursor channel, position, sample, time and the owner's read-out); 0 when
  // the point lies outside the stored records.
  int GetVoltValue(int x, int y);
  void CalcMinMax(const CFmtSigRec* record);

  // The centre of a band, and the pixels per volt of a channel.
  int BandCentre(int row) const;
  float PixelsPerVolt(UINT channel) const;
  // The montage channel whose label equals the text, ignoring case; -1 for none.
  int ChannelOfLabel(const CString& label) const;
  LONG LastRecord() const;
  void CheckChannel(UINT channel) const;
  void CheckPosition(UINT position) const;

  const CRecordingMontage* m_pMontage = nullptr;
  CCalAutoDlg* m_pOwner = nullptr;
  CSigFile* m_pSigFile = nullptr;
  std::unique_ptr<CFmtSigRec> m_pPrevRec;
  std::unique_ptr<CFmtSigRec> m_pCurrentRec;
  CSDateTime m_CursorTime;
  std::unique_ptr<CDspRec> m_pDspRec;
  std::deque<std::unique_ptr<CFmtSigRec>> m_Ring;
  CWordArray m_arrValid;
  CFont m_LabelFont;
  CBrush m_BarBrush;
  CRect m_rcClient;
  CPoint m_ptCursor;
  int m_nCursorY = 0;
  int m_bRecording = 0;
  int m_bCursorShown = 0;
  UINT m_nSamplesRec = 64;
  UINT m_nVisibleRows = 0;
  int m_nWriteSlot = 0;
  int m_nSlots = 0;
  int m_nCursorPos = 0;
  int m_nActiveRow = -1;
  LONG m_nCursorSample = 0;
  LONG m_nFirstRecord = 0;
  LONG m_nRecordsReceived = 0;
  float m_fCursorValue = 0.0f;
  float m_fCursorPosition = 0.0f;
  // By channel index.
  std::vector<int> m_arrIncluded;
  std::vector<float> m_arrSensitivity;
  std::vector<float> m_arrBaseline;
  // By list position.
  std::vector<float> m_arrLowest;
  std::vector<float> m_arrHighest;
  std::vector<LONG> m_arrLowestSample;
  std::vector<LONG> m_arrHighestSample;
  std::vector<CSDateTime> m_arrLowestTime;
  std::vector<CSDateTime> m_arrHighestTime;
};
