#include "tracescope/shell/workspace.h"

#include <algorithm>

#include "bedrock/assertion.h"
#include "commons/profile.h"
#include "platform/ui/sysmetrics.h"
#include "tracescope/shell/profilecount.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/reformmtg.h"

IMPLEMENT_DYNAMIC(CTraceViewSettings, CObject)
IMPLEMENT_DYNAMIC(CWorkspace, CObject)

namespace {

// "An error was encountered while saving the workspace to disk."
constexpr UINT kSaveError = 61333;

// Writes keys into one section until the first write fails; the later ones are then left out.
class SectionWriter {
 public:
  SectionWriter(CProfile& profile, const CString& section) : m_profile(profile), m_section(section) {}
  // The section deleted and made anew, so that no key of an earlier save survives.
  void Renew() {
    m_profile.DeleteSection(m_section);
    m_ok = m_ok && m_profile.CreateSection(m_section) != 0;
  }
  template <class T>
  void operator()(LPCSTR key, T value) {
    m_ok = m_ok && m_profile.Write(m_section, key, value) != 0;
  }
  template <class T>
  void Indexed(const char* pattern, int n, T value) {
    (*this)(IndexedKey(pattern, n), value);
  }
  bool Ok() const { return m_ok; }

 private:
  CProfile& m_profile;
  CString m_section;
  bool m_ok = true;
};

BOOL Failed(CString& error) {
  error.LoadString(kSaveError);
  return FALSE;
}

// Same channel count and, channel by channel, the same formula (case-sensitive).
bool SameChannels(const CTraceViewSettings& s, const CLogicalMontage* montage) {
  if (montage->GetNumChannels() != s.m_nNumChannels) return false;
  for (UINT c = 0; c < s.m_nNumChannels; ++c) {
    if (s.m_arrChannelFormulas[c] != montage->GetFormula(c)) return false;
  }
  return true;
}

}  // namespace

// ---- CTraceViewSettings ------------------------------------------------------------------------------------

CTraceViewSettings::CTraceViewSettings() : m_clrBackground(GetSysColor(COLOR_WINDOW)) {
  for (int t = 1; t <= kNumTypes; ++t) {
    m_strLFPerType[t] = "<NONE>";
    m_strHFPerType[t] = "<NONE>";
  }
}

void CTraceViewSettings::SetDefaults() {
  const int channels = static_cast<int>(std::min<UINT>(m_nNumChannels, kMaxChannels));
  for (int c = 0; c < channels; ++c) {
    m_bChannelIncl[c] = 1;
    m_nChannelWidth[c] = 0;
    m_fChannelSens[c] = 7.5f;
    m_fChannelBaseline[c] = 0.0f;
    m_bChannelGrid[c] = 0;
    m_bChannelDigitRO[c] = 0;
    m_bChannelAutoSensi[c] = 0;
  }
  m_nChannelBarShowStyle = 17;
  m_bColorTrace = 0;
  m_bTraceClip = 0;
  m_bElapsedTimeOn = 0;
  m_bHorizontalAnnotation = 0;
  m_nCurrentTimescale = 10;
  m_nTypeForSensitivity = 1;
  for (int t = 1; t <= kNumTypes; ++t) {
    m_strLFPerType[t] = "<NONE>";
    m_strHFPerType[t] = "<NONE>";
    m_bNotchPerType[t] = 0;
  }
  m_nTypeForFilter = 0;
  m_bSleepFilterClicked = 0;
  m_arrFilterPerCh.RemoveAll();
  m_nFilterPerChSetSize = 0;
  m_bResetChannelFilters = 1;
  m_nPauseLength = 1000;
  m_nRulerTicksPerSecond = 5;
  m_bViewEvents = 1;
  m_bViewEventsStatus = 0;
  m_bViewStages = 1;
  m_bViewDetections = 1;
  m_bPageErase = 0;
  m_bTimeScaleUnit = 1;
  m_bTimeScaleShowAll = 0;
  m_fGoToCursorPoz = 1.0f / 3.0f;
  m_bViewTraceAsObserved = 0;
  std::fill(std::begin(m_bTAO), std::end(m_bTAO), 1);
  m_bDVActive = 0;
  m_nReBarNbBands = 0;
  m_strMainFrame.Empty();
  m_strSizeToView.Empty();
  m_strToolsToView.Empty();
  m_arrReBarBands.RemoveAll();
  m_clrWatermark = 0xEBEBEB;
  m_clrTimeline = 0x00FF00;
  m_clrBackground = GetSysColor(COLOR_WINDOW);
  m_clrGrid = 0x7300E6;
  m_bWaterMarkOn = 1;
  m_fNumTimeLinesSec = 1.0f;
  m_bIsTimeLineInSec = 1;
  m_nMaxTimeLine = 20;
}

void CTraceViewSettings::SetMontage(const CLogicalMontage* montage) {
  m_strMontageName = montage->GetMontageName();
  // The per-channel arrays hold 128 channels; a montage never has more.
  m_nNumChannels = std::min<UINT>(montage->GetNumChannels(), kMaxChannels);
  m_arrChannelFormulas.SetSize(m_nNumChannels);
  for (UINT c = 0; c < m_nNumChannels; ++c) m_arrChannelFormulas[c] = montage->GetFormula(c);
}

BOOL CTraceViewSettings::FindMontage(const CRecordingMontage* recording, int* index) const {
  if (m_strMontageName.IsEmpty() || !recording) return FALSE;
  // The formula list may be shorter than the count after a damaged read: such settings match nothing.
  if (m_arrChannelFormulas.GetSize() < static_cast<INT_PTR>(m_nNumChannels)) return FALSE;
  if (m_strMontageName == recording->GetMontageName()) {
    if (!SameChannels(*this, recording)) return FALSE;
    *index = -1;
    return TRUE;
  }
  for (UINT i = 0; i < recording->GetNumReformatedMontages(); ++i) {
    const CReformatedMontage* montage = recording->GetReformatedMontageAt(static_cast<int>(i));
    if (montage && m_strMontageName == montage->GetMontageName() && SameChannels(*this, montage)) {
      *index = static_cast<int>(i);
      return TRUE;
    }
  }
  return FALSE;
}

BOOL CTraceViewSettings::Write(CProfile& profile, int pane, CString& error) const {
  CString section;
  section.Format("Traceview%d", pane);
  SectionWriter w(profile, section);
  w.Renew();
  const int channels = static_cast<int>(std::min<UINT>(m_nNumChannels, kMaxChannels));
  w("Number of Channels", static_cast<UINT>(channels));
  w("Montage Name", m_strMontageName.GetString());
  for (int n = 0; n < channels; ++n) {
    w.Indexed("ChannelFormula%d", n, n < m_arrChannelFormulas.GetSize() ? m_arrChannelFormulas[n].GetString() : "");
    w.Indexed("ChannelIncl%d", n, m_bChannelIncl[n]);
    w.Indexed("ChannelWidth%d", n, m_nChannelWidth[n]);
    w.Indexed("ChannelSens%d", n, m_fChannelSens[n]);
    w.Indexed("ChannelBaseline%d", n, m_fChannelBaseline[n]);
    w.Indexed("ChannelGrid%d", n, m_bChannelGrid[n]);
    w.Indexed("ChannelDigitRO%d", n, m_bChannelDigitRO[n]);
    w.Indexed("ChannelAutoSensi%d", n, m_bChannelAutoSensi[n]);
  }
  w("ChannelBarShowStyle", m_nChannelBarShowStyle);
  w("ColorTrace", m_bColorTrace);
  w("TraceClip", m_bTraceClip);
  w("ElapsedTimeOn", m_bElapsedTimeOn);
  w("HorizontalAnnotation", m_bHorizontalAnnotation);
  w("NumTimeLinesSec", m_fNumTimeLinesSec);
  w("Is TimeLine In Sec", m_bIsTimeLineInSec);
  w("MaxTimeLine", m_nMaxTimeLine);
  w("CurrentTimescale", m_nCurrentTimescale);
  // The list goes by its own count.
  const int records = static_cast<int>(m_arrFilterPerCh.GetSize());
  w("FilterPerChSet_Size", static_cast<UINT>(records));
  for (int r = 0; r < records; ++r) {
    const FILTER_perCH_SETTINGS& record = m_arrFilterPerCh[r];
    w.Indexed("LabelPerCh%d", r, record.strLabel.GetString());
    w.Indexed("LFPerChan%d", r, record.strLowFilter.GetString());
    w.Indexed("HFPerChan%d", r, record.strHighFilter.GetString());
    w.Indexed("NotchSelPerCh%d", r, record.nNotch);
  }
  for (int t = 1; t <= kNumTypes; ++t) {
    w.Indexed("LFPerType%d", t, m_strLFPerType[t].GetString());
    w.Indexed("HFPerType%d", t, m_strHFPerType[t].GetString());
    w.Indexed("NotchPerType%d", t, m_bNotchPerType[t]);
  }
  w("TypeForFilter", m_nTypeForFilter);
  w("SleepFilterClicked", m_bSleepFilterClicked);
  w("TypeForSensitivity", m_nTypeForSensitivity);
  w("PauseLength", m_nPauseLength);
  w("RulerTicksPerSecond", m_nRulerTicksPerSecond);
  w("ViewEvents", m_bViewEvents);
  w("ViewEventsStatus", m_bViewEventsStatus);
  w("ViewStages", m_bViewStages);
  w("TimeScaleUnit", m_bTimeScaleUnit);
  w("GoToCursorPoz", m_fGoToCursorPoz);
  w("TimeScaleShowAll", m_bTimeScaleShowAll);
  w("ViewTraceAsObserved", m_bViewTraceAsObserved);
  w("TAOMontageOn", m_bTAO[kTAOMontage]);
  w("TAOBaseLineOn", m_bTAO[kTAOBaseLine]);
  w("TAOChannelOn", m_bTAO[kTAOChannel]);
  w("TAOFilterOn", m_bTAO[kTAOFilter]);
  w("TAOGridOn", m_bTAO[kTAOGrid]);
  w("TAOSensitivityOn", m_bTAO[kTAOSensitivity]);
  w("TAOTimeScaleOn", m_bTAO[kTAOTimeScale]);
  w("ViewDetections", m_bViewDetections);
  w("PageErase", m_bPageErase);
  w("DVActive", m_bDVActive);
  w("Watermark Color", static_cast<UINT>(m_clrWatermark));
  w("Timeline Color", static_cast<UINT>(m_clrTimeline));
  w("Background Color", static_cast<UINT>(m_clrBackground));
  w("Grid Color", static_cast<UINT>(m_clrGrid));
  w("Water Mark On", m_bWaterMarkOn);
  if (!w.Ok()) return Failed(error);

  section.Format("DvLookBackPlayer%d", pane);
  SectionWriter player(profile, section);
  player.Renew();
  player("MainFrame", m_strMainFrame.GetString());
  player("SizeToView", m_strSizeToView.GetString());
  player("ToolsToView", m_strToolsToView.GetString());
  const int bands = static_cast<int>(m_arrReBarBands.GetSize());
  player("ReBarNbBands", bands);
  for (int b = 0; b < bands; ++b) player.Indexed("ReBarBand#%d", b, m_arrReBarBands[b].GetString());
  return player.Ok() ? TRUE : Failed(error);
}

// ---- CWorkspace -------------------------------------------------------------------------------------------

CTraceViewSettings& CWorkspace::GetTraceViewSettings(int pane) {
  if (pane == 2) return m_traceViewSettings2;
  if (pane != 1) {
    KvtDumpStack();
    KvtAssert(nullptr, "workspace", __LINE__);
  }
  return m_traceViewSettings1;
}

const CTraceViewSettings& CWorkspace::GetTraceViewSettings(int pane) const {
  return const_cast<CWorkspace*>(this)->GetTraceViewSettings(pane);
}

BOOL CWorkspace::Save(CProfile& profile, CString& error) {
  // 1.
  m_strMajor = "1.0";
  m_strMinor = "2.0";
  SectionWriter version(profile, "Version");
  version.Renew();
  version("Major", m_strMajor.GetString());
  version("Minor", m_strMinor.GetString());
  if (!version.Ok()) return FALSE;
  // 2 and 3. The bar layout: no bar records yet, so no bar section, and the present screen size.
  SectionWriter summary(profile, "Toolbars-SummarySection");
  summary.Renew();
  summary("Bars", 0);
  summary("ScreenCX", GetSystemMetrics(SM_CXSCREEN));
  summary("ScreenCY", GetSystemMetrics(SM_CYSCREEN));
  if (!summary.Ok()) return Failed(error);
  // 4.
  SectionWriter frame(profile, "FrameLevelSetgs");
  frame.Renew();
  frame("Splitted", m_bSplitted);
  frame("SplitRowCount", m_nSplitRowCount);
  frame("Panel1RelSize", m_fPanel1RelSize);
  frame("SizeRatio", m_fSizeRatio);
  frame("ShowCmd", m_nShowCmd);
  frame("LivePlHoriz", m_bLivePlHoriz);
  frame("PaneSync", m_bPaneSync);
  frame("LivePlotting", m_bLivePlotting);
  frame("QuilmaraMode", m_nMode);
  if (!frame.Ok()) return Failed(error);
  // 5.
  profile.DeleteSection("DialogBarsSettings");
  profile.CreateSection("DialogBarsSettings");
  m_dlgBarsSettings.Write(profile);
  CString ignored;
  m_traceViewSettings1.Write(profile, 1, ignored);
  if (m_bSplitted) m_traceViewSettings2.Write(profile, 2, ignored);
  // 6. Seconds per page first.
  const auto writeList = [&frame](LPCSTR countKey, LPCSTR pattern, const CWordArray& list) {
    const int count = static_cast<int>(list.GetSize());
    frame(countKey, count);
    for (int i = 0; i < count; ++i) frame.Indexed(pattern, i, static_cast<int>(list[i]));
  };
  writeList("NbSecPgTimescales", "TimeScaleSecPg#%d", m_arrSecPgScales);
  writeList("NbMMSecTimescales", "TimeScaleMMSec#%d", m_arrMMSecScales);
  return frame.Ok() ? TRUE : Failed(error);
}
