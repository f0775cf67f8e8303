// CHypInfo: the in-memory hypnogram of one recording, one entry per scoring epoch over one day from a start
// time: the stages of the main and the second scoring, the REM-period flags derived from each, the SpO2
// minimum and maximum, the body position, the PAP pressure (one value or a pair), a text per epoch and the
// values of properties a caller declares. Beside these it keeps each epoch's real start time, the order in
// which epochs received their first stage (the real epoch index, 0 for the first, -1 for an epoch never
// staged) and the last staged epoch, which bounds the valid epochs.
//
// The store is made once for the whole day ((86400 / epoch length, rounded up) + 1 epochs) and never grows:
// every epoch operation is an array access. Epochs are staged for the first time in increasing order; an
// unstaged epoch at or before the last staged one cannot be staged any more (staging 10 and then 5 leaves 5
// without stage). Stage codes are passed through; the store gives meaning only to -1 (no stage) and 5 (REM).
//
// Float values with a fixed meaning, stored as given and read by the hypnogram bar: FLT_MAX never set,
// -FLT_MAX artefact, -FLT_MIN not determined.
//
// Every epoch operation has an index form and a time form; the time form maps the time with GetEpochIndex.
// A failed precondition of an index form (an epoch beyond the store, a property, value or level beyond its
// count, the single PAP value with PAP type 1, a REM period under a minute) is reported with the source name
// "HypInfo"; then setters change nothing and getters answer what a fresh store holds. A time form whose time
// lies beyond the store's day (a recording longer than a day) does the same without a report.
//
// The bar window that shows the store (SetHypBarWnd) is told of every change of stage, SpO2, body position
// and PAP while the store is its active one; the store does not own it and does not tell it of its own
// deletion. User-interface thread only.
#pragma once

#include <array>
#include <vector>

#include "commons/datetime.h"
#include "platform/base/coll_ob.h"
#include "platform/base/cstring.h"
#include "platform/base/object.h"

class CHypBarWnd;

class CHypInfo : public CObject {
 public:
  // reference: the origin of elapsed times; start: the start of epoch 0; epochLength in seconds (> 0);
  // samplingFrequency is kept for the caller; stageType 1 neonate, 2 standard staging.
  CHypInfo(const CSDateTime& reference, CSDateTime start, float epochLength, float samplingFrequency,
           int stageType);
  ~CHypInfo() override;
  CHypInfo(const CHypInfo&) = delete;
  CHypInfo& operator=(const CHypInfo&) = delete;

  UINT GetNumEpochs() const { return m_uNumEpochs; }
  float GetEpochLength() const { return m_fEpochLength; }
  CSDateTime GetStartTime() const { return m_StartTime; }
  int GetStageType() const { return m_nStageType; }
  // The epoch whose start lies nearest to the time (half an epoch after a start belongs to the next); a
  // time before the start gives 0. No upper bound: a time more than a day after the start gives an index at
  // or beyond the number of epochs.
  UINT GetEpochIndex(CSDateTime time) const;

  // Main scoring; the time form stores the time as the epoch's real time when setRealTime is non-zero.
  void SetHypStgAt(UINT epoch, int stage);
  void SetHypStgAt(CSDateTime time, int stage, int setRealTime);
  int GetHypStgAt(UINT epoch) const;
  int GetHypStgAt(CSDateTime time) const;
  // Second scoring: stored and shown, no real or valid epoch bookkeeping.
  void SetHypStg1At(UINT epoch, int stage);
  void SetHypStg1At(CSDateTime time, int stage, int setRealTime);
  int GetHypStg1At(UINT epoch) const;
  int GetHypStg1At(CSDateTime time) const;

  void SetSao2At(UINT epoch, float min, float max);
  void SetSao2At(CSDateTime time, float min, float max);
  void GetSao2At(UINT epoch, float& min, float& max) const;
  void GetSao2At(CSDateTime time, float& min, float& max) const;
  // A free text per epoch; the bar is not told.
  void SetSao2SecAt(UINT epoch, const char* text);
  void SetSao2SecAt(CSDateTime time, const char* text);
  const char* GetSao2SecAt(UINT epoch) const;
  const char* GetSao2SecAt(CSDateTime time) const;
  // The body position code; the getter truncates the stored float (INT_MAX for a position never set).
  void SetBodyPosAt(UINT epoch, int code);
  void SetBodyPosAt(CSDateTime time, int code);
  int GetBodyPosAt(UINT epoch) const;
  int GetBodyPosAt(CSDateTime time) const;
  // One PAP value per epoch (PAP type 0 only): the value, the lower value 0.
  void SetPapAt(UINT epoch, float value);
  void SetPapAt(CSDateTime time, float value);
  float GetPapAt(UINT epoch) const;
  float GetPapAt(CSDateTime time) const;
  // A PAP pair: the higher value first, whatever order it was given in.
  void SetPapAt(UINT epoch, float a, float b);
  void SetPapAt(CSDateTime time, float a, float b);
  void GetPapAt(UINT epoch, float& a, float& b) const;
  void GetPapAt(CSDateTime time, float& a, float& b) const;
  // A declared property's value number `value`; the bar is not told.
  void SetValueAt(UINT property, UINT value, UINT epoch, float v);
  void SetValueAt(UINT property, UINT value, CSDateTime time, float v);
  float GetValueAt(UINT property, UINT value, UINT epoch) const;
  float GetValueAt(UINT property, UINT value, CSDateTime time) const;

  int GetRempAt(UINT epoch) const;
  int GetRempAt(CSDateTime time) const;
  int GetRemp1At(UINT epoch) const;
  int GetRemp1At(CSDateTime time) const;
  int GetRealEpochIx(UINT epoch) const;
  int GetRealEpochIx(CSDateTime time) const;

  // Real start times of the epochs (start + index x epoch length until set); setting one tells no one.
  void SetEpochRealTime(UINT epoch, CSDateTime time);
  CSDateTime GetEpochRealTime(UINT epoch) const;
  // The epoch's real time from the reference, rounded to the nearest whole second.
  CSTimeSpan GetEpochElapsedTime(UINT epoch) const;

  UINT GetNumRealEpochs() const { return m_uNumRealEpochs; }
  // The last staged epoch + 1; 0 when none is staged.
  UINT GetNumValidEpochs() const { return static_cast<UINT>(m_nLastValidEpoch + 1); }
  // 1 when an epoch has a main-scoring stage.
  int HasOneEpoch() const;

  // The REM period in minutes (at least 1); the flags are recalculated only by CalculateRemp and
  // CalculateRemp1, which callers run after changing stages or the period. A REM period starts at a REM
  // epoch and ends after the last REM epoch that is not followed by a period's worth of other epochs.
  void SetRempPeriod(int minutes);
  int GetRempPeriod() const { return m_nRempPeriod; }
  void CalculateRemp();
  void CalculateRemp1();

  void SetPapType(UINT type) { m_uPapType = type; }
  UINT GetPapType() const { return m_uPapType; }
  void SetHypNum(int number) { m_nHypNum = number; }
  int GetHypNum() const { return m_nHypNum; }

  // Declares a property with `values` consecutive value series, handed out in declaration order from
  // series 0: the first properties share the built-in series (SpO2 minimum and maximum, body position, PAP
  // pair). A declaration reaching series 5 or beyond gets fresh series (every value FLT_MAX) for all of its
  // values, replacing the built-in ones it covers. Returns the property's index; beyond 30 properties or 30
  // series the declaration is reported, fills nothing and returns the number of properties.
  UINT AddProperty(UINT graphType, const char* name, UINT values, UINT levels, double defYMin, double defYMax);
  void SetLevelNameAt(UINT property, UINT level, const char* name);
  CString GetLevelNameAt(UINT property, UINT level) const;
  UINT GetNumLevelsAt(UINT property) const;
  UINT GetNumProperties() const { return static_cast<UINT>(m_Properties.size()); }
  UINT GetGraphTypeAt(UINT property) const;
  CString GetPropertyNameAt(UINT property) const;
  UINT GetNumValuesAt(UINT property) const;
  void GetDefYMinMaxAt(UINT property, double& min, double& max) const;

  void SetHypBarWnd(CHypBarWnd* wnd) { m_pHypBarWnd = wnd; }
  CHypBarWnd* GetHypBarWnd() const { return m_pHypBarWnd; }
  // The staging commands' hand-shake with the bar: set by a staging command, cleared by the bar's paint.
  void SetWaitForPaint(int wait) { m_bWaitForPaint = wait; }
  int GetWaitForPaint() const { return m_bWaitForPaint; }

  static constexpr UINT kMaxProperties = 30;
  static constexpr UINT kMaxSeries = 30;

 private:
  struct Property {
    UINT graphType = 0;
    CString name;
    UINT numValues = 0;
    UINT firstSeries = 0;
    std::vector<CString> levelNames;
    double defYMin = 0;
    double defYMax = 0;
  };

  // The epoch check of the index forms (reported) and the time forms (silent).
  bool IsEpoch(UINT epoch) const;
  bool TimeEpoch(CSDateTime time, UINT& epoch) const;
  bool IsProperty(UINT property) const;
  // Tells the bar of a change of the epoch when this store is the one it shows.
  void UpdateHypBarWnd(UINT epoch);
  // The series of a property's value, after the checks of the property operations; kMaxSeries when one
  // fails.
  UINT GetValueIxAt(UINT property, UINT value) const;
  float SeriesValue(UINT series, UINT epoch) const;
  void SetSeries(UINT series, UINT epoch, float value);
  void SetStage(std::vector<signed char>& stages, UINT epoch, int stage);
  void CalculateRemp(const std::vector<signed char>& stages, std::vector<int>& flags) const;

  CSDateTime m_ReferenceTime;
  CSDateTime m_StartTime;
  float m_fEpochLength;
  // The recording's, kept for the caller; no operation of the store uses it.
  [[maybe_unused]] float m_fSamplingFrequency;
  UINT m_uNumEpochs;
  int m_nStageType;
  std::vector<signed char> m_Stages;
  std::vector<signed char> m_Stages1;
  std::vector<int> m_Remp;
  std::vector<int> m_Remp1;
  // Series 0 to 4 exist from the start; a series from 5 on is empty until a declaration hands it out.
  std::array<std::vector<float>, kMaxSeries> m_Series;
  std::vector<int> m_RealEpochIx;
  std::vector<CSDateTime> m_RealTimes;
  CStringArray m_Sao2Sec;
  int m_nLastValidEpoch = -1;
  UINT m_uNumRealEpochs = 0;
  int m_nRempPeriod = 15;
  int m_nRempEpochs;
  std::vector<Property> m_Properties;
  UINT m_uSeriesInUse = 0;
  UINT m_uPapType = 0;
  int m_nHypNum = 0;
  CHypBarWnd* m_pHypBarWnd = nullptr;
  int m_bWaitForPaint = FALSE;
};
