/*
 * Holds what is known about 24 hours of epochs: two rows of stages, REM period flags, clock times,
 * and float series for SpO2, body position, PAP and added properties. Access is by epoch index or
 * by time, and TimeEpoch turns a time into an index. Writes outside the range do nothing, and
 * reads there give a fallback value. Changes to stages and built-in values repaint the epoch
 * through UpdateHypBarWnd while the bar shows this store. The REM flags do not follow the stages
 * by themselves: CalculateRemp or CalculateRemp1 has to run after stage changes.
 */
#include "workbench/hypno/hypinfo.h"

#include <cfloat>
#include <cmath>

#include "bedrock/assertion.h"
#include "workbench/hypno/hypbarwnd.h"
#include "workbench/plot/saturatingcast.h"

namespace {

const char kHypInfoUnit[] = "HypInfo";

constexpr int kHypInfoNoStage = -1;
constexpr int kRem = 5;
// Series of the built-in values.
constexpr UINT kSao2Min = 0;
constexpr UINT kSao2Max = 1;
constexpr UINT kBodyPos = 2;
constexpr UINT kPapHigh = 3;
constexpr UINT kPapLow = 4;
// The constructor sizes just these series. Later ones stay empty until AddProperty assigns them,
// which is why SeriesValue and SetSeries compare the epoch with the size of the vector.
constexpr UINT kBuiltInSeries = 5;

// Epochs of 30 seconds give 86400 / 30 + 1 = 2881, so the last index, 2880, begins exactly 24
// hours after the start.
UINT NumEpochs(float epochLength) {
  // The quotient in single precision, as the store has always been sized.
  return SaturatingCast<UINT>(std::ceil(static_cast<double>(86400.0F / epochLength))) + 1;
}

// Rounded down to whole epochs: 15 minutes of 30-second epochs are 30. Epochs longer than the
// period give 0.
int PeriodEpochs(int minutes, float epochLength) {
  return SaturatingCast<int>(std::floor(static_cast<double>(static_cast<float>(minutes * 60) / epochLength)));
}

}  // namespace

// Members are initialised in the order the class declares them, so m_uNumEpochs has to stay
// declared ahead of the vectors sized from it. An epoch length that is not positive is reported
// and leaves a store of one epoch.
CHypInfo::CHypInfo(const CSDateTime& reference, CSDateTime start, float epochLength, float samplingFrequency,
                   int stageType)
    : m_ReferenceTime(reference),
      m_StartTime(start),
      m_fEpochLength(epochLength),
      m_fSamplingFrequency(samplingFrequency),
      m_uNumEpochs(epochLength > 0 ? NumEpochs(epochLength) : 1),
      m_nStageType(stageType),
      m_Stages(m_uNumEpochs, kHypInfoNoStage),
      m_Stages1(m_uNumEpochs, kHypInfoNoStage),
      m_Remp(m_uNumEpochs, 0),
      m_Remp1(m_uNumEpochs, 0),
      m_RealEpochIx(m_uNumEpochs, -1),
      m_nRempEpochs(PeriodEpochs(15, epochLength)) {
  KVT_ASSERT(epochLength > 0, kHypInfoUnit);
  for (UINT s = 0; s < kBuiltInSeries; ++s) m_Series[s].assign(m_uNumEpochs, FLT_MAX);
  m_RealTimes.reserve(m_uNumEpochs);
  // Each time is computed from the index and not from the epoch before it, so rounding errors do
  // not add up. These regular times hold until a real time is set.
  for (UINT i = 0; i < m_uNumEpochs; ++i) m_RealTimes.push_back(start + CSTimeSpan(i * static_cast<double>(epochLength)));
  m_Sao2Sec.SetSize(m_uNumEpochs);
}

CHypInfo::~CHypInfo() = default;

// ---------------------------------------------------------------------------------------------------------
// Epochs and times

UINT CHypInfo::GetEpochIndex(CSDateTime time) const {
  // Times before the start count as the start and give epoch 0.
  if (time < m_StartTime) time = m_StartTime;
  const CSTimeSpan span = time - m_StartTime;
  const double offset = span.GetTotalSeconds() + span.GetMilliSeconds() / 1000.0;
  // Adding half an epoch picks the nearest epoch start: with 30-second epochs, 44 seconds give
  // floor(59 / 30) = 1 and 45 seconds give floor(60 / 30) = 2. The result follows the regular
  // grid, not m_RealTimes, and can lie past the last epoch, which TimeEpoch tests.
  return SaturatingCast<UINT>(std::floor((offset + m_fEpochLength * 0.5) / m_fEpochLength));
}

// An index out of range is reported as a failed precondition, whereas TimeEpoch turns away a late
// time without a report.
bool CHypInfo::IsEpoch(UINT epoch) const {
  KVT_ASSERT(epoch < m_uNumEpochs, kHypInfoUnit);
  return epoch < m_uNumEpochs;
}

bool CHypInfo::TimeEpoch(CSDateTime time, UINT& epoch) const {
  epoch = GetEpochIndex(time);
  return epoch < m_uNumEpochs;
}

void CHypInfo::SetEpochRealTime(UINT epoch, CSDateTime time) {
  if (IsEpoch(epoch)) m_RealTimes[epoch] = time;
}

CSDateTime CHypInfo::GetEpochRealTime(UINT epoch) const {
  if (IsEpoch(epoch)) return m_RealTimes[epoch];
  // Past the last epoch the regular grid is carried on.
  return m_StartTime + CSTimeSpan(epoch * static_cast<double>(m_fEpochLength));
}

CSTimeSpan CHypInfo::GetEpochElapsedTime(UINT epoch) const {
  // Rounds to whole seconds, counted from m_ReferenceTime and not from m_StartTime: 29.6 seconds
  // plus 0.5 are 30.1, and floor gives 30.
  const double seconds = static_cast<double>(GetEpochRealTime(epoch) + CSTimeSpan(0.5) - m_ReferenceTime);
  return CSTimeSpan(std::floor(seconds));
}

// ---------------------------------------------------------------------------------------------------------
// Stages

void CHypInfo::SetStage(std::vector<signed char>& stages, UINT epoch, int stage) {
  stages[epoch] = static_cast<signed char>(stage);
  UpdateHypBarWnd(epoch);
}

// The first stage of an epoch also gives it the next real index, which numbers the staged epochs
// without gaps: stages for 0, 1 and 4 give them 0, 1 and 2. A first stage for 3 is then ignored,
// as it would break that order. A new stage for a staged epoch is accepted at any time and keeps
// its real index.
void CHypInfo::SetHypStgAt(UINT epoch, int stage) {
  if (!IsEpoch(epoch)) return;
  if (m_Stages[epoch] == kHypInfoNoStage) {
    // Epochs get their first stage in increasing order.
    if (static_cast<int>(epoch) <= m_nLastValidEpoch) return;
    m_nLastValidEpoch = static_cast<int>(epoch);
    m_RealEpochIx[epoch] = static_cast<int>(m_uNumRealEpochs++);
    // The range is widened before SetStage asks for the repaint, so the new epoch already lies
    // inside the bar's data.
    if (m_pHypBarWnd && m_pHypBarWnd->GetActiveInfo() == this) m_pHypBarWnd->SetXDataRange(0, epoch + 1.0, 1);
  }
  SetStage(m_Stages, epoch, stage);
}

void CHypInfo::SetHypStgAt(CSDateTime time, int stage, int setRealTime) {
  UINT epoch = 0;
  if (!TimeEpoch(time, epoch)) return;
  // Stored ahead of the stage, because setting the stage triggers the repaint. The time stays even
  // if the stage is refused for its order.
  if (setRealTime) m_RealTimes[epoch] = time;
  SetHypStgAt(epoch, stage);
}

int CHypInfo::GetHypStgAt(UINT epoch) const { return IsEpoch(epoch) ? m_Stages[epoch] : kHypInfoNoStage; }

int CHypInfo::GetHypStgAt(CSDateTime time) const {
  UINT epoch = 0;
  return TimeEpoch(time, epoch) ? m_Stages[epoch] : kHypInfoNoStage;
}

// This row has no order rule, gives out no real index and leaves the bar's data range alone.
void CHypInfo::SetHypStg1At(UINT epoch, int stage) {
  if (IsEpoch(epoch)) SetStage(m_Stages1, epoch, stage);
}

void CHypInfo::SetHypStg1At(CSDateTime time, int stage, int setRealTime) {
  UINT epoch = 0;
  if (!TimeEpoch(time, epoch)) return;
  if (setRealTime) m_RealTimes[epoch] = time;
  SetStage(m_Stages1, epoch, stage);
}

int CHypInfo::GetHypStg1At(UINT epoch) const { return IsEpoch(epoch) ? m_Stages1[epoch] : kHypInfoNoStage; }

int CHypInfo::GetHypStg1At(CSDateTime time) const {
  UINT epoch = 0;
  return TimeEpoch(time, epoch) ? m_Stages1[epoch] : kHypInfoNoStage;
}

int CHypInfo::HasOneEpoch() const {
  for (const signed char stage : m_Stages) {
    if (stage != kHypInfoNoStage) return 1;
  }
  return 0;
}

int CHypInfo::GetRealEpochIx(UINT epoch) const { return IsEpoch(epoch) ? m_RealEpochIx[epoch] : -1; }

int CHypInfo::GetRealEpochIx(CSDateTime time) const {
  UINT epoch = 0;
  return TimeEpoch(time, epoch) ? m_RealEpochIx[epoch] : -1;
}

// ---------------------------------------------------------------------------------------------------------
// REM periods

void CHypInfo::SetRempPeriod(int minutes) {
  KVT_ASSERT(minutes >= 1, kHypInfoUnit);
  if (minutes < 1) return;
  // Flags already computed keep the old period until the next calculation.
  m_nRempPeriod = minutes;
  m_nRempEpochs = PeriodEpochs(minutes, m_fEpochLength);
}

// A period begins at a REM epoch and ends once m_nRempEpochs other epochs follow in a row; shorter
// gaps stay inside it. Unstaged epochs count as others. A period still open at the end keeps its
// flags up to the last epoch. flags must be as long as stages.
void CHypInfo::CalculateRemp(const std::vector<signed char>& stages, std::vector<int>& flags) const {
  bool inPeriod = false;
  int others = 0;
  for (size_t i = 0; i < stages.size(); ++i) {
    if (!inPeriod) {
      if (stages[i] == kRem) inPeriod = true;
    } else if (stages[i] == kRem) {
      others = 0;
    } else if (++others >= m_nRempEpochs) {
      // A period's worth of other epochs: the period ended with the REM epoch before them.
      for (size_t k = 0; k < static_cast<size_t>(m_nRempEpochs) && k < i; ++k) flags[i - k] = 0;
      // The epochs after the last REM epoch were flagged while the outcome was open, and the loop
      // above takes that back. With a limit of 30 and the last REM epoch at 100, the count reaches
      // 30 at epoch 130, and flags 130 down to 101 are cleared.
      inPeriod = false;
      others = 0;
    }
    flags[i] = inPeriod ? 1 : 0;
  }
}

void CHypInfo::CalculateRemp() { CalculateRemp(m_Stages, m_Remp); }

void CHypInfo::CalculateRemp1() { CalculateRemp(m_Stages1, m_Remp1); }

int CHypInfo::GetRempAt(UINT epoch) const { return IsEpoch(epoch) ? m_Remp[epoch] : 0; }

int CHypInfo::GetRempAt(CSDateTime time) const {
  UINT epoch = 0;
  return TimeEpoch(time, epoch) ? m_Remp[epoch] : 0;
}

int CHypInfo::GetRemp1At(UINT epoch) const { return IsEpoch(epoch) ? m_Remp1[epoch] : 0; }

int CHypInfo::GetRemp1At(CSDateTime time) const {
  UINT epoch = 0;
  return TimeEpoch(time, epoch) ? m_Remp1[epoch] : 0;
}

// ---------------------------------------------------------------------------------------------------------
// Values

float CHypInfo::SeriesValue(UINT series, UINT epoch) const {
  // FLT_MAX stands for a missing value, whether it was never set, the series is not in use or the
  // epoch lies outside it.
  return series < kMaxSeries && epoch < m_Series[series].size() ? m_Series[series][epoch] : FLT_MAX;
}

// Does not repaint. The setters of built-in values call UpdateHypBarWnd themselves; SetValueAt
// does not.
void CHypInfo::SetSeries(UINT series, UINT epoch, float value) {
  if (series < kMaxSeries && epoch < m_Series[series].size()) m_Series[series][epoch] = value;
}

void CHypInfo::SetSao2At(UINT epoch, float min, float max) {
  if (!IsEpoch(epoch)) return;
  SetSeries(kSao2Min, epoch, min);
  SetSeries(kSao2Max, epoch, max);
  UpdateHypBarWnd(epoch);
}

void CHypInfo::SetSao2At(CSDateTime time, float min, float max) {
  UINT epoch = 0;
  if (TimeEpoch(time, epoch)) SetSao2At(epoch, min, max);
}

void CHypInfo::GetSao2At(UINT epoch, float& min, float& max) const {
  const bool in = IsEpoch(epoch);
  min = in ? SeriesValue(kSao2Min, epoch) : FLT_MAX;
  max = in ? SeriesValue(kSao2Max, epoch) : FLT_MAX;
}

void CHypInfo::GetSao2At(CSDateTime time, float& min, float& max) const {
  UINT epoch = 0;
  // Filled in first, so that a time outside the store still leaves defined results.
  min = max = FLT_MAX;
  if (TimeEpoch(time, epoch)) GetSao2At(epoch, min, max);
}

void CHypInfo::SetSao2SecAt(UINT epoch, const char* text) {
  if (IsEpoch(epoch)) m_Sao2Sec.SetAt(static_cast<INT_PTR>(epoch), text ? text : "");
}

void CHypInfo::SetSao2SecAt(CSDateTime time, const char* text) {
  UINT epoch = 0;
  if (TimeEpoch(time, epoch)) SetSao2SecAt(epoch, text);
}

const char* CHypInfo::GetSao2SecAt(UINT epoch) const {
  return IsEpoch(epoch) ? m_Sao2Sec.GetAt(static_cast<INT_PTR>(epoch)).GetString() : "";
}

const char* CHypInfo::GetSao2SecAt(CSDateTime time) const {
  UINT epoch = 0;
  return TimeEpoch(time, epoch) ? GetSao2SecAt(epoch) : "";
}

void CHypInfo::SetBodyPosAt(UINT epoch, int code) {
  if (!IsEpoch(epoch)) return;
  SetSeries(kBodyPos, epoch, static_cast<float>(code));
  UpdateHypBarWnd(epoch);
}

void CHypInfo::SetBodyPosAt(CSDateTime time, int code) {
  UINT epoch = 0;
  if (TimeEpoch(time, epoch)) SetBodyPosAt(epoch, code);
}

int CHypInfo::GetBodyPosAt(UINT epoch) const {
  // A position never set goes through the cast as FLT_MAX, so callers get a number far beyond the
  // codes that FormatBP knows.
  return SaturatingCast<int>(IsEpoch(epoch) ? SeriesValue(kBodyPos, epoch) : FLT_MAX);
}

int CHypInfo::GetBodyPosAt(CSDateTime time) const {
  UINT epoch = 0;
  return TimeEpoch(time, epoch) ? GetBodyPosAt(epoch) : SaturatingCast<int>(FLT_MAX);
}

void CHypInfo::SetPapAt(UINT epoch, float value) {
  KVT_ASSERT(m_uPapType == 0, kHypInfoUnit);
  if (!IsEpoch(epoch) || m_uPapType != 0) return;
  SetSeries(kPapHigh, epoch, value);
  // The second value is written too, so that neither the never-set marker nor an older value stays
  // beside the new one.
  SetSeries(kPapLow, epoch, 0);
  UpdateHypBarWnd(epoch);
}

void CHypInfo::SetPapAt(CSDateTime time, float value) {
  UINT epoch = 0;
  if (TimeEpoch(time, epoch)) SetPapAt(epoch, value);
}

float CHypInfo::GetPapAt(UINT epoch) const {
  KVT_ASSERT(m_uPapType == 0, kHypInfoUnit);
  return IsEpoch(epoch) ? SeriesValue(kPapHigh, epoch) : FLT_MAX;
}

float CHypInfo::GetPapAt(CSDateTime time) const {
  UINT epoch = 0;
  return TimeEpoch(time, epoch) ? GetPapAt(epoch) : FLT_MAX;
}

void CHypInfo::SetPapAt(UINT epoch, float a, float b) {
  if (!IsEpoch(epoch)) return;
  // The larger value goes to kPapHigh whatever the order of the arguments: 8 and 12 are read back
  // as 12 and 8. PapText relies on this order.
  const bool exchange = a < b;
  SetSeries(kPapHigh, epoch, exchange ? b : a);
  SetSeries(kPapLow, epoch, exchange ? a : b);
  UpdateHypBarWnd(epoch);
}

void CHypInfo::SetPapAt(CSDateTime time, float a, float b) {
  UINT epoch = 0;
  if (TimeEpoch(time, epoch)) SetPapAt(epoch, a, b);
}

void CHypInfo::GetPapAt(UINT epoch, float& a, float& b) const {
  const bool in = IsEpoch(epoch);
  a = in ? SeriesValue(kPapHigh, epoch) : FLT_MAX;
  b = in ? SeriesValue(kPapLow, epoch) : FLT_MAX;
}

void CHypInfo::GetPapAt(CSDateTime time, float& a, float& b) const {
  UINT epoch = 0;
  a = b = FLT_MAX;
  if (TimeEpoch(time, epoch)) GetPapAt(epoch, a, b);
}

// ---------------------------------------------------------------------------------------------------------
// Properties

UINT CHypInfo::AddProperty(UINT graphType, const char* name, UINT values, UINT levels, double defYMin,
                           double defYMax) {
  // Compared by subtraction, because m_uSeriesInUse + values could wrap around in unsigned
  // arithmetic.
  const bool fits = m_Properties.size() < kMaxProperties && values <= kMaxSeries - m_uSeriesInUse;
  KVT_ASSERT(fits, kHypInfoUnit);
  // The count is one past the last valid index, so IsProperty rejects it if the caller uses it as
  // a property.
  if (!fits) return GetNumProperties();
  Property property;
  property.graphType = graphType;
  property.name = name ? name : "";
  property.numValues = values;
  // The values take consecutive series from here: with 5 in use, a property of 2 values gets
  // series 5 and 6 and leaves 7 in use.
  property.firstSeries = m_uSeriesInUse;
  property.levelNames.resize(levels);
  property.defYMin = defYMin;
  property.defYMax = defYMax;
  m_uSeriesInUse += values;
  // A declaration reaching beyond the built-in series gets fresh series for all of its values.
  if (m_uSeriesInUse > kBuiltInSeries) {
    for (UINT s = property.firstSeries; s < m_uSeriesInUse; ++s) m_Series[s].assign(m_uNumEpochs, FLT_MAX);
  }
  m_Properties.push_back(property);
  return GetNumProperties() - 1;
}

bool CHypInfo::IsProperty(UINT property) const {
  KVT_ASSERT(property < m_Properties.size(), kHypInfoUnit);
  return property < m_Properties.size();
}

// kMaxSeries means that there is no such series. SetSeries and SeriesValue both reject it, so for
// an unknown property or value SetValueAt writes nothing and GetValueAt gives FLT_MAX.
UINT CHypInfo::GetValueIxAt(UINT property, UINT value) const {
  if (!IsProperty(property)) return kMaxSeries;
  KVT_ASSERT(value < m_Properties[property].numValues, kHypInfoUnit);
  if (value >= m_Properties[property].numValues) return kMaxSeries;
  const UINT series = m_Properties[property].firstSeries + value;
  KVT_ASSERT(series < m_uSeriesInUse, kHypInfoUnit);
  return series < m_uSeriesInUse ? series : kMaxSeries;
}

void CHypInfo::SetValueAt(UINT property, UINT value, UINT epoch, float v) {
  const UINT series = GetValueIxAt(property, value);
  if (IsEpoch(epoch)) SetSeries(series, epoch, v);
}

void CHypInfo::SetValueAt(UINT property, UINT value, CSDateTime time, float v) {
  UINT epoch = 0;
  if (TimeEpoch(time, epoch)) SetValueAt(property, value, epoch, v);
}

float CHypInfo::GetValueAt(UINT property, UINT value, UINT epoch) const {
  const UINT series = GetValueIxAt(property, value);
  return IsEpoch(epoch) ? SeriesValue(series, epoch) : FLT_MAX;
}

float CHypInfo::GetValueAt(UINT property, UINT value, CSDateTime time) const {
  UINT epoch = 0;
  return TimeEpoch(time, epoch) ? GetValueAt(property, value, epoch) : FLT_MAX;
}

void CHypInfo::SetLevelNameAt(UINT property, UINT level, const char* name) {
  if (!IsProperty(property)) return;
  std::vector<CString>& names = m_Properties[property].levelNames;
  KVT_ASSERT(level < names.size(), kHypInfoUnit);
  // AddProperty fixes the number of levels; a level beyond it is reported and not added.
  if (level < names.size()) names[level] = name ? name : "";
}

CString CHypInfo::GetLevelNameAt(UINT property, UINT level) const {
  if (!IsProperty(property)) return CString();
  const std::vector<CString>& names = m_Properties[property].levelNames;
  KVT_ASSERT(level < names.size(), kHypInfoUnit);
  return level < names.size() ? names[level] : CString();
}

UINT CHypInfo::GetNumLevelsAt(UINT property) const {
  return IsProperty(property) ? static_cast<UINT>(m_Properties[property].levelNames.size()) : 0;
}

UINT CHypInfo::GetGraphTypeAt(UINT property) const {
  return IsProperty(property) ? m_Properties[property].graphType : 0;
}

CString CHypInfo::GetPropertyNameAt(UINT property) const {
  return IsProperty(property) ? m_Properties[property].name : CString();
}

UINT CHypInfo::GetNumValuesAt(UINT property) const {
  return IsProperty(property) ? m_Properties[property].numValues : 0;
}

void CHypInfo::GetDefYMinMaxAt(UINT property, double& min, double& max) const {
  const bool known = IsProperty(property);
  min = known ? m_Properties[property].defYMin : 0;
  max = known ? m_Properties[property].defYMax : 0;
}

// ---------------------------------------------------------------------------------------------------------
// The bar

void CHypInfo::UpdateHypBarWnd(UINT epoch) {
  // The bar may show another store by now, and a repaint would then redraw that store's epoch for
  // a change made in this one. The test itself reads through m_pHypBarWnd, so the pointer must not
  // outlast the window.
  if (m_pHypBarWnd && m_pHypBarWnd->GetActiveInfo() == this) m_pHypBarWnd->RefreshEpoch(epoch);
}
