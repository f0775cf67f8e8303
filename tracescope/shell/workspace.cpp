/*
 * Keeps the layout of a review window and moves it to and from a profile: the version, the docked
 * bars, the frame values, the time scale lists and the settings of two panes. CWorkspace holds the
 * dock state and two CTraceViewSettings and hands each pane's part of a save, load, reset or copy
 * to them. Writing renews a section and then stops at its first failed key; reading gives each key
 * a fallback and limits stored counts by what the profile holds. Bar places belong to a screen
 * size, so that size must be set before the bars are scaled and replaced by the present one only
 * afterwards.
 */
#include "tracescope/shell/workspace.h"

#include <algorithm>

#include "archivist/catalog/database/quilmaramodes.h"
#include "bedrock/assertion.h"
#include "commons/commonsutil.h"
#include "commons/profile.h"
#include "platform/base/archive.h"
#include "platform/base/file.h"
#include "platform/ui/barstatekeys.h"
#include "platform/ui/sysmetrics.h"
#include "tracescope/shell/sigapp.h"
#include "tracescope/shell/profilecount.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/reformmtg.h"

IMPLEMENT_DYNAMIC(CTraceViewSettings, CObject)
IMPLEMENT_DYNAMIC(CWorkspace, CObject)

namespace {

// "An error was encountered while saving the workspace to disk."
constexpr UINT kSaveError = 61333;
// "Cannot open file RevDockState.cfg. ..."
constexpr UINT kDockStateError = 61349;

// Holds the number of bar sections and the screen size their places refer to. Save writes it after
// the bars, because only then is it known how many were kept.
const char kSummary[] = "Toolbars-SummarySection";
// Shared by the frame values and both time scale lists. Save renews it once and adds the lists
// through the same writer; a second renewal would delete the frame values.
const char kFrame[] = "FrameLevelSetgs";
// The screen a workspace without a summary was taken on.
const CSize kDefaultScreen{1024, 768};

// Writes keys into one section until the first write fails; the later ones are then left out.
class SectionWriter {
 public:
  SectionWriter(CProfile& profile, const CString& section) : m_profile(profile), m_section(section) {}
  // The section deleted and made anew, so that no key of an earlier save survives.
  void Renew() {
    // The result of the deletion is not looked at, so a section that was not there yet does not
    // count as a failure. Only the creation decides whether the writer goes on.
    m_profile.DeleteSection(m_section);
    m_ok = m_ok && m_profile.CreateSection(m_section) != 0;
  }
  // The type of the argument is passed on unchanged, so the casts and GetString() calls at the
  // call sites decide which type CProfile::Write receives.
  template <class T>
  void operator()(LPCSTR key, T value) {
    m_ok = m_ok && m_profile.Write(m_section, key, value) != 0;
  }
  // The pattern holds one %d for the number: Indexed("ChannelSens%d", 3, v) writes the key
  // ChannelSens3.
  template <class T>
  void Indexed(const char* pattern, int n, T value) {
    (*this)(IndexedKey(pattern, n), value);
  }
  bool Ok() const { return m_ok; }

 private:
  // Held by reference, so the profile must outlive the writer.
  CProfile& m_profile;
  CString m_section;
  // Goes from true to false and never back. Callers can therefore write a whole section and ask
  // Ok() once at the end.
  bool m_ok = true;
};

// One bar section of the workspace as the bar records' keys see it; after a failed write nothing more is
// written.
class ProfileBarKeys : public CBarStateKeys {
 public:
  // Unlike SectionWriter this does not renew the section; Save does so before it hands the keys
  // over, and Load must find the section as it was stored.
  ProfileBarKeys(CProfile& profile, const CString& section) : m_profile(profile), m_section(section) {}
  // After the first failure each later call gives FALSE too, so a caller that looks only at a
  // later result still learns of it.
  BOOL WriteInt(LPCSTR key, int value) override {
    m_ok = m_ok && m_profile.Write(m_section, key, value) != 0;
    return m_ok ? TRUE : FALSE;
  }
  // Reading takes no notice of m_ok. The value starts as the fallback, so the result is defined
  // whatever the read does.
  int GetInt(LPCSTR key, int fallback) override {
    int value = fallback;
    m_profile.Read(m_section, key, value, fallback);
    return value;
  }

 private:
  CProfile& m_profile;
  CString m_section;
  bool m_ok = true;
};

// These two metrics give the primary monitor in pixels, not the whole desktop across several
// monitors.
CSize PresentScreen() { return CSize(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)); }

// A stored screen size no screen has (a side under 100 or above 65535 pixels) reads as the default one, so
// that scaling stays within the coordinates' range.
CSize PlausibleScreen(int cx, int cy) {
  // One bad side discards both, since a mixed pair would scale the two directions by unrelated
  // screens: 1920 by 50 reads as 1024 by 768, while 100 by 65535 still passes.
  const auto fits = [](int side) { return side >= 100 && side <= 0xFFFF; };
  return fits(cx) && fits(cy) ? CSize(cx, cy) : kDefaultScreen;
}

// Places beyond any screen read as where the frame puts the bar.
void DropImplausiblePlaces(CControlBarInfo& info) {
  // The three places are judged and reset together. Load calls this before ScaleBarPlaces, so that
  // wild stored coordinates are not multiplied.
  if (CDockState::PlausiblePlaces(info.m_pointPos, info.m_rectMRUDockPos, info.m_ptMRUFloatPos)) return;
  info.m_pointPos = CPoint(-1, -1);
  info.m_rectMRUDockPos = CRect(0, 0, 0, 0);
  info.m_ptMRUFloatPos = CPoint(0, 0);
}

// A visible dock bar at its own place listing at most one bar says nothing worth keeping.
bool SkippedBar(const CControlBarInfo& info) {
  // All conditions must hold. The same dock bar is kept when it is hidden, floating, placed
  // anywhere but at (-1, -1), or lists two bars.
  return info.m_bDockBar && info.m_bVisible && !info.m_bFloating && info.m_pointPos.x == -1 &&
         info.m_pointPos.y == -1 && info.m_arrBarID.GetSize() <= 1;
}

// Copies member by member into a record that already exists. A member added to the bar record and
// meant to survive CWorkspace::Copy needs a line here as well. The ID list is copied by its
// elements, so the two records do not share it.
void CopyBarInfo(CControlBarInfo& to, const CControlBarInfo& from) {
  to.m_nBarID = from.m_nBarID;
  to.m_bVisible = from.m_bVisible;
  to.m_bFloating = from.m_bFloating;
  to.m_bHorz = from.m_bHorz;
  to.m_bDockBar = from.m_bDockBar;
  to.m_pointPos = from.m_pointPos;
  to.m_nMRUWidth = from.m_nMRUWidth;
  to.m_bDocking = from.m_bDocking;
  to.m_uMRUDockID = from.m_uMRUDockID;
  to.m_rectMRUDockPos = from.m_rectMRUDockPos;
  to.m_dwMRUFloatStyle = from.m_dwMRUFloatStyle;
  to.m_ptMRUFloatPos = from.m_ptMRUFloatPos;
  to.m_arrBarID.Copy(from.m_arrBarID);
}

// The list "<pattern>" 0 .. count-1 of the frame section, the count only up to the entries it holds.
void ReadScaleList(CProfile& profile, LPCSTR countKey, LPCSTR prefix, LPCSTR pattern, CWordArray& list) {
  // Emptied before the count is read, so a profile without the count key leaves an empty list and
  // not the values of an earlier load. The prefix serves to find the stored keys, the pattern to
  // name a single one.
  list.RemoveAll();
  int stored = 0;
  if (!profile.Read(kFrame, countKey, stored, 0)) return;
  const int count = BoundedCount(stored, IndexedKeyBound(profile, kFrame, {prefix}));
  for (int i = 0; i < count; ++i) {
    // An entry missing inside the range adds a 0, so the later entries keep their positions.
    WORD value = 0;
    profile.Read(kFrame, IndexedKey(pattern, i), value, 0);
    list.Add(value);
  }
}

// Sets the general save message and returns FALSE, so that a failing step can report and leave in
// one statement.
BOOL Failed(CString& error) {
  error.LoadString(kSaveError);
  return FALSE;
}

// Same channel count and, channel by channel, the same formula (case-sensitive).
bool SameChannels(const CTraceViewSettings& s, const CLogicalMontage* montage) {
  // The counts are compared first so that the loop stays within the montage's channels. The
  // formula list must hold at least m_nNumChannels entries, which FindMontage checks before
  // calling.
  if (montage->GetNumChannels() != s.m_nNumChannels) return false;
  for (UINT c = 0; c < s.m_nNumChannels; ++c) {
    if (s.m_arrChannelFormulas[c] != montage->GetFormula(c)) return false;
  }
  return true;
}

}  // namespace

// ---- CTraceViewSettings ------------------------------------------------------------------------------------

CTraceViewSettings::CTraceViewSettings() : m_clrBackground(GetSysColor(COLOR_WINDOW)) {
  // Filter types are numbered from 1 to kNumTypes, here and in the other loops over them; entry 0
  // is left alone.
  for (int t = 1; t <= kNumTypes; ++t) {
    m_strLFPerType[t] = "<NONE>";
    m_strHFPerType[t] = "<NONE>";
  }
}

// Goes by the present channel count and leaves the montage name, the count and the formulas as
// they are. After a change to a montage with more channels it has to run after SetMontage, or the
// added channels are not reset.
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
  // The list and its separate size member are cleared together. Read sets both as well, while
  // Write trusts only the list.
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
  // Takes the system's window colour at the moment of the call; a later change of the Windows
  // colours does not reach settings already filled.
  m_clrBackground = GetSysColor(COLOR_WINDOW);
  // A COLORREF has blue in the high byte and red in the low one, so 0x7300E6 is red 230, green 0,
  // blue 115.
  m_clrGrid = 0x7300E6;
  m_bWaterMarkOn = 1;
  m_fNumTimeLinesSec = 1.0f;
  m_bIsTimeLineInSec = 1;
  m_nMaxTimeLine = 20;
}

// Takes over just what FindMontage later compares: name, channel count and formulas. Widths,
// sensitivities and the other per-channel values stay as they were. The montage must not be null.
void CTraceViewSettings::SetMontage(const CLogicalMontage* montage) {
  m_strMontageName = montage->GetMontageName();
  // The per-channel arrays hold 128 channels; a montage never has more.
  m_nNumChannels = std::min<UINT>(montage->GetNumChannels(), kMaxChannels);
  m_arrChannelFormulas.SetSize(m_nNumChannels);
  for (UINT c = 0; c < m_nNumChannels; ++c) m_arrChannelFormulas[c] = montage->GetFormula(c);
}

// On success the index is -1 for the recording's own montage and otherwise the position among the
// reformatted ones. On FALSE it is not written, so the caller must not use it. A null recording is
// allowed and matches nothing.
BOOL CTraceViewSettings::FindMontage(const CRecordingMontage* recording, int* index) const {
  if (m_strMontageName.IsEmpty() || !recording) return FALSE;
  // The formula list may be shorter than the count after a damaged read: such settings match nothing.
  if (m_arrChannelFormulas.GetSize() < static_cast<INT_PTR>(m_nNumChannels)) return FALSE;
  // The recording's own montage is tried first and settles the matter: if its name fits but its
  // channels differ, no reformatted montage of the same name is considered.
  if (m_strMontageName == recording->GetMontageName()) {
    if (!SameChannels(*this, recording)) return FALSE;
    *index = -1;
    return TRUE;
  }
  for (UINT i = 0; i < recording->GetNumReformatedMontages(); ++i) {
    const CReformatedMontage* montage = recording->GetReformatedMontageAt(static_cast<int>(i));
    // Here a mismatch only moves on to the next one, so of two reformatted montages with the same
    // name the first with equal formulas is found. Null entries are passed over.
    if (montage && m_strMontageName == montage->GetMontageName() && SameChannels(*this, montage)) {
      *index = static_cast<int>(i);
      return TRUE;
    }
  }
  return FALSE;
}

// Writes two sections for the pane, for pane 1 Traceview1 and then DvLookBackPlayer1. The second
// is begun only when the first was written in full. Key names and types must stay in step with
// Read, which replaces a key it cannot find by a fallback without reporting it.
BOOL CTraceViewSettings::Write(CProfile& profile, int pane, CString& error) const {
  CString section;
  section.Format("Traceview%d", pane);
  SectionWriter w(profile, section);
  w.Renew();
  // The limited number is used both for the stored count and for the loop, so the loop stays
  // inside the per-channel arrays and the count matches the keys that follow.
  const int channels = static_cast<int>(std::min<UINT>(m_nNumChannels, kMaxChannels));
  w("Number of Channels", static_cast<UINT>(channels));
  w("Montage Name", m_strMontageName.GetString());
  for (int n = 0; n < channels; ++n) {
    // A formula list shorter than the channel count gives empty texts for the rest instead of an
    // access past its end.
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
  // Each flag has a key of its own name, not its index, so the order of the index constants can
  // change without altering the meaning of stored profiles.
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
  // One check for the whole section: a failure at any key above has been kept by the writer.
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

// The counterpart of Write. It returns nothing, because a missing key is no error here: its member
// gets a fallback and reading goes on.
void CTraceViewSettings::Read(CProfile& p, int pane) {
  CString s;
  s.Format("Traceview%d", pane);
  p.Read(s, "Montage Name", m_strMontageName, "");
  // Without a stored count the maximum is assumed, and the channels that have no keys get their
  // fallbacks.
  int channels = kMaxChannels;
  p.Read(s, "Number of Channels", channels, kMaxChannels);
  // The count comes from the profile and is about to size a list and index fixed arrays. A stored
  // 300 becomes kMaxChannels and a stored -5 becomes 0.
  channels = std::clamp(channels, 0, static_cast<int>(kMaxChannels));
  m_nNumChannels = static_cast<UINT>(channels);
  m_arrChannelFormulas.SetSize(channels);
  for (int n = 0; n < channels; ++n) {
    p.Read(s, IndexedKey("ChannelFormula%d", n), m_arrChannelFormulas[n], "");
    p.Read(s, IndexedKey("ChannelIncl%d", n), m_bChannelIncl[n], 1);
    p.Read(s, IndexedKey("ChannelWidth%d", n), m_nChannelWidth[n], 0);
    p.Read(s, IndexedKey("ChannelSens%d", n), m_fChannelSens[n], 7.5f);
    p.Read(s, IndexedKey("ChannelBaseline%d", n), m_fChannelBaseline[n], 0.0f);
    p.Read(s, IndexedKey("ChannelGrid%d", n), m_bChannelGrid[n], 0);
    p.Read(s, IndexedKey("ChannelDigitRO%d", n), m_bChannelDigitRO[n], 0);
    p.Read(s, IndexedKey("ChannelAutoSensi%d", n), m_bChannelAutoSensi[n], 0);
  }
  p.Read(s, "ChannelBarShowStyle", m_nChannelBarShowStyle, 17);
  // Only a stored 0 is replaced, and only while IsBrowseEditionRunning() says so; any other style
  // is kept.
  if (m_nChannelBarShowStyle == 0 && IsBrowseEditionRunning()) m_nChannelBarShowStyle = 17;
  p.Read(s, "ColorTrace", m_bColorTrace, 0);
  p.Read(s, "TraceClip", m_bTraceClip, 0);
  p.Read(s, "ElapsedTimeOn", m_bElapsedTimeOn, 0);
  p.Read(s, "HorizontalAnnotation", m_bHorizontalAnnotation, 0);
  p.Read(s, "NumTimeLinesSec", m_fNumTimeLinesSec, 1.0f);
  p.Read(s, "Is TimeLine In Sec", m_bIsTimeLineInSec, 1);
  p.Read(s, "MaxTimeLine", m_nMaxTimeLine, 20);
  p.Read(s, "CurrentTimescale", m_nCurrentTimescale, 10);
  int stored = 0;
  p.Read(s, "FilterPerChSet_Size", stored, 0);
  const int records =
      BoundedCount(stored, IndexedKeyBound(p, s, {"LabelPerCh", "LFPerChan", "HFPerChan", "NotchSelPerCh"}));
  // Emptied first because records are appended below; a second Read would otherwise add its
  // records to those of the first.
  m_arrFilterPerCh.RemoveAll();
  for (int r = 0; r < records; ++r) {
    FILTER_perCH_SETTINGS record;
    p.Read(s, IndexedKey("LabelPerCh%d", r), record.strLabel, "");
    p.Read(s, IndexedKey("LFPerChan%d", r), record.strLowFilter, "<NONE>");
    p.Read(s, IndexedKey("HFPerChan%d", r), record.strHighFilter, "<NONE>");
    p.Read(s, IndexedKey("NotchSelPerCh%d", r), record.nNotch, 0);
    m_arrFilterPerCh.Add(record);
  }
  // Follows the records really read and not the stored number, so it agrees with the length of the
  // list.
  m_nFilterPerChSetSize = static_cast<UINT>(records);
  for (int t = 1; t <= kNumTypes; ++t) {
    p.Read(s, IndexedKey("LFPerType%d", t), m_strLFPerType[t], "<NONE>");
    p.Read(s, IndexedKey("HFPerType%d", t), m_strHFPerType[t], "<NONE>");
    p.Read(s, IndexedKey("NotchPerType%d", t), m_bNotchPerType[t], 0);
  }
  p.Read(s, "TypeForFilter", m_nTypeForFilter, 0);
  p.Read(s, "SleepFilterClicked", m_bSleepFilterClicked, 0);
  p.Read(s, "TypeForSensitivity", m_nTypeForSensitivity, 1);
  p.Read(s, "PauseLength", m_nPauseLength, 1000);
  p.Read(s, "RulerTicksPerSecond", m_nRulerTicksPerSecond, 5);
  p.Read(s, "ViewEvents", m_bViewEvents, 1);
  p.Read(s, "ViewEventsStatus", m_bViewEventsStatus, 1);
  p.Read(s, "ViewStages", m_bViewStages, 1);
  p.Read(s, "TimeScaleUnit", m_bTimeScaleUnit, 1);
  p.Read(s, "GoToCursorPoz", m_fGoToCursorPoz, 1.0f / 3.0f);
  // The member is its own fallback, so a missing key leaves it as it was instead of setting a
  // fixed value.
  p.Read(s, "TimeScaleShowAll", m_bTimeScaleShowAll, m_bTimeScaleShowAll);
  p.Read(s, "ViewTraceAsObserved", m_bViewTraceAsObserved, 0);
  p.Read(s, "TAOMontageOn", m_bTAO[kTAOMontage], 1);
  p.Read(s, "TAOBaseLineOn", m_bTAO[kTAOBaseLine], 1);
  p.Read(s, "TAOChannelOn", m_bTAO[kTAOChannel], 1);
  p.Read(s, "TAOFilterOn", m_bTAO[kTAOFilter], 1);
  p.Read(s, "TAOGridOn", m_bTAO[kTAOGrid], 1);
  p.Read(s, "TAOSensitivityOn", m_bTAO[kTAOSensitivity], 1);
  p.Read(s, "TAOTimeScaleOn", m_bTAO[kTAOTimeScale], 1);
  p.Read(s, "ViewDetections", m_bViewDetections, 1);
  p.Read(s, "PageErase", m_bPageErase, 0);
  p.Read(s, "DVActive", m_bDVActive, 0);
  // COLORREF is an unsigned long and cannot be bound to the UINT reference used for the read,
  // hence the local value in between.
  const auto readColor = [&](LPCSTR key, COLORREF& color, COLORREF fallback) {
    UINT value = fallback;
    p.Read(s, key, value, fallback);
    color = value;
  };
  readColor("Watermark Color", m_clrWatermark, 0xEBEBEB);
  readColor("Timeline Color", m_clrTimeline, 0x00FF00);
  readColor("Background Color", m_clrBackground, GetSysColor(COLOR_WINDOW));
  readColor("Grid Color", m_clrGrid, 0x7300E6);
  p.Read(s, "Water Mark On", m_bWaterMarkOn, 0);

  s.Format("DvLookBackPlayer%d", pane);
  p.Read(s, "MainFrame", m_strMainFrame, "");
  p.Read(s, "SizeToView", m_strSizeToView, "");
  p.Read(s, "ToolsToView", m_strToolsToView, "");
  // The variable still holds the filter record count from above, so it is cleared before its
  // second use.
  stored = 0;
  p.Read(s, "ReBarNbBands", stored, 0);
  m_nReBarNbBands = BoundedCount(stored, IndexedKeyBound(p, s, {"ReBarBand#"}));
  // The list gets its full size first, because the loop reads each text straight into its element.
  m_arrReBarBands.SetSize(m_nReBarNbBands);
  for (int b = 0; b < m_nReBarNbBands; ++b) p.Read(s, IndexedKey("ReBarBand#%d", b), m_arrReBarBands[b], "");
}

// Copies the per-channel values only for the channels in use; entries beyond them keep what this
// object had. The formula list is copied whole.
void CTraceViewSettings::Copy(const CTraceViewSettings& o) {
  m_strMontageName = o.m_strMontageName;
  m_nNumChannels = std::min<UINT>(o.m_nNumChannels, kMaxChannels);
  m_arrChannelFormulas.Copy(o.m_arrChannelFormulas);
  for (UINT c = 0; c < m_nNumChannels; ++c) {
    m_bChannelIncl[c] = o.m_bChannelIncl[c];
    m_nChannelWidth[c] = o.m_nChannelWidth[c];
    m_fChannelSens[c] = o.m_fChannelSens[c];
    m_fChannelBaseline[c] = o.m_fChannelBaseline[c];
    m_bChannelGrid[c] = o.m_bChannelGrid[c];
    m_bChannelDigitRO[c] = o.m_bChannelDigitRO[c];
    m_bChannelAutoSensi[c] = o.m_bChannelAutoSensi[c];
  }
  m_nChannelBarShowStyle = o.m_nChannelBarShowStyle;
  m_bColorTrace = o.m_bColorTrace;
  m_bTraceClip = o.m_bTraceClip;
  m_bElapsedTimeOn = o.m_bElapsedTimeOn;
  m_bHorizontalAnnotation = o.m_bHorizontalAnnotation;
  m_nCurrentTimescale = o.m_nCurrentTimescale;
  m_nTypeForSensitivity = o.m_nTypeForSensitivity;
  for (int t = 1; t <= kNumTypes; ++t) {
    m_strLFPerType[t] = o.m_strLFPerType[t];
    m_strHFPerType[t] = o.m_strHFPerType[t];
    m_bNotchPerType[t] = o.m_bNotchPerType[t];
  }
  m_nTypeForFilter = o.m_nTypeForFilter;
  m_bSleepFilterClicked = o.m_bSleepFilterClicked;
  // The list is emptied before it is refilled from the other object, so the source must not be
  // this object itself.
  m_arrFilterPerCh.RemoveAll();
  for (INT_PTR r = 0; r < o.m_arrFilterPerCh.GetSize(); ++r) m_arrFilterPerCh.Add(o.m_arrFilterPerCh[r]);
  m_nFilterPerChSetSize = o.m_nFilterPerChSetSize;
  m_nPauseLength = o.m_nPauseLength;
  m_nRulerTicksPerSecond = o.m_nRulerTicksPerSecond;
  m_bViewEvents = o.m_bViewEvents;
  m_bViewEventsStatus = o.m_bViewEventsStatus;
  m_bViewStages = o.m_bViewStages;
  m_bViewDetections = o.m_bViewDetections;
  m_bPageErase = o.m_bPageErase;
  m_bTimeScaleUnit = o.m_bTimeScaleUnit;
  m_bTimeScaleShowAll = o.m_bTimeScaleShowAll;
  m_fGoToCursorPoz = o.m_fGoToCursorPoz;
  m_bViewTraceAsObserved = o.m_bViewTraceAsObserved;
  std::copy(std::begin(o.m_bTAO), std::end(o.m_bTAO), std::begin(m_bTAO));
  m_bDVActive = o.m_bDVActive;
  m_nReBarNbBands = o.m_nReBarNbBands;
  m_strMainFrame = o.m_strMainFrame;
  m_strSizeToView = o.m_strSizeToView;
  m_strToolsToView = o.m_strToolsToView;
  m_arrReBarBands.Copy(o.m_arrReBarBands);
  m_clrWatermark = o.m_clrWatermark;
  m_clrTimeline = o.m_clrTimeline;
  m_clrBackground = o.m_clrBackground;
  m_clrGrid = o.m_clrGrid;
  m_bWaterMarkOn = o.m_bWaterMarkOn;
  m_fNumTimeLinesSec = o.m_fNumTimeLinesSec;
  m_bIsTimeLineInSec = o.m_bIsTimeLineInSec;
  m_nMaxTimeLine = o.m_nMaxTimeLine;
}

// Fills the state from the user's dock state file. It is cleared at the start and again after a
// failed read, so on FALSE the caller gets an empty state and not half of the stored bars.
BOOL LoadDefaultDockState(CDockState& state) {
  state.Clear();
  CFile file;
  // The file name is appended without a separator, so the user path has to end in one.
  const CString path = CString(KvtGetUserPath()) + "RevDockState.cfg";
  // Other programs may read the file meanwhile but not write to it, so the contents cannot change
  // halfway through loading.
  if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite)) return FALSE;
  try {
    CArchive archive(&file, CArchive::load, 4096);
    state.Serialize(archive);
  } catch (CException* e) {
    // Library exceptions arrive as pointers and whoever catches one without rethrowing must delete
    // it. The archive, declared inside the try block, is already destroyed here, before the file
    // it refers to.
    e->Delete();
    state.Clear();
    return FALSE;
  }
  return TRUE;
}

// ---- CWorkspace -------------------------------------------------------------------------------------------

CWorkspace::CWorkspace() { m_dockState.SetScreenSize(PresentScreen()); }

// Panes are numbered 1 and 2. Any other number is reported, and if the report returns, the caller
// gets the first pane's settings, so that there is a valid reference in every case.
CTraceViewSettings& CWorkspace::GetTraceViewSettings(int pane) {
  if (pane == 2) return m_traceViewSettings2;
  if (pane != 1) {
    KvtDumpStack();
    KvtAssert(nullptr, "workspace", __LINE__);
  }
  return m_traceViewSettings1;
}

// The cast only serves to share the choice of pane. The other overload changes no member, and the
// result is const again.
const CTraceViewSettings& CWorkspace::GetTraceViewSettings(int pane) const {
  return const_cast<CWorkspace*>(this)->GetTraceViewSettings(pane);
}

// Writes section by section straight into the profile. A step that fails ends the save, and what
// was written before it stays there.
BOOL CWorkspace::Save(CProfile& profile, CString& error) {
  // 1.
  m_strMajor = "1.0";
  // Load compares both numbers as exact texts before it accepts the bar sections. A change here
  // has to be made there and in Reset too.
  m_strMinor = "2.0";
  SectionWriter version(profile, "Version");
  version.Renew();
  version("Major", m_strMajor.GetString());
  version("Minor", m_strMinor.GetString());
  if (!version.Ok()) return FALSE;
  // 2. Each record first renews the section of the present number, so a bar left out after the last one
  // saved leaves that section empty behind it.
  int saved = 0;
  // Sections are numbered by the bars kept, not by their place in the array: of three bars with
  // the second skipped, the third goes to Toolbars-Bar1 and Bars becomes 2. Higher sections of an
  // earlier, longer save are not deleted; the Bars count keeps Load from reading them.
  for (INT_PTR i = 0; i < m_dockState.m_arrBarInfo.GetSize(); ++i) {
    const auto* info = static_cast<const CControlBarInfo*>(m_dockState.m_arrBarInfo[i]);
    const CString section = IndexedKey("Toolbars-Bar%d", saved);
    SectionWriter bar(profile, section);
    bar.Renew();
    if (!bar.Ok()) return Failed(error);
    if (SkippedBar(*info)) continue;
    ProfileBarKeys keys(profile, section);
    if (!WriteBarStateKeys(*info, keys)) return Failed(error);
    ++saved;
  }
  // 3.
  SectionWriter summary(profile, kSummary);
  summary.Renew();
  summary("Bars", saved);
  // The screen the bar places refer to, not necessarily the present one. Load needs it to scale
  // the places to the screen it runs on.
  summary("ScreenCX", static_cast<int>(m_dockState.GetScreenSize().cx));
  summary("ScreenCY", static_cast<int>(m_dockState.GetScreenSize().cy));
  if (!summary.Ok()) return Failed(error);
  // 4.
  SectionWriter frame(profile, kFrame);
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
  // Takes the panes' error texts, which are dropped like their results: a failure there does not
  // make the save fail.
  CString ignored;
  m_traceViewSettings1.Write(profile, 1, ignored);
  // An unsplit window leaves the second pane's sections as they are. Load reads them only when
  // Splitted is set, so old ones are not picked up.
  if (m_bSplitted) m_traceViewSettings2.Write(profile, 2, ignored);
  // 6. Seconds per page first.
  const auto writeList = [&frame](LPCSTR countKey, LPCSTR pattern, const CWordArray& list) {
    // Writes through the frame section's writer, captured by reference. A failure in either list
    // therefore shows in the last check of that writer.
    const int count = static_cast<int>(list.GetSize());
    frame(countKey, count);
    for (int i = 0; i < count; ++i) frame.Indexed(pattern, i, static_cast<int>(list[i]));
  };
  writeList("NbSecPgTimescales", "TimeScaleSecPg#%d", m_arrSecPgScales);
  writeList("NbMMSecTimescales", "TimeScaleMMSec#%d", m_arrMMSecScales);
  return frame.Ok() ? TRUE : Failed(error);
}

// Another version does not reject the profile; it only means that the bars come from the default
// dock state file and not from the bar sections. If that file fails too, the load ends there and
// the frame values, pane settings and scale lists keep what they held before.
BOOL CWorkspace::Load(CProfile& profile, CString& error) {
  // 1.
  const bool major = profile.Read("Version", "Major", m_strMajor, "") != 0;
  // Read in a statement of its own and not joined to the first by &&, so that m_strMinor is set
  // even when the major number is missing.
  const bool minor = profile.Read("Version", "Minor", m_strMinor, "") != 0;
  const bool current = major && minor && m_strMajor == "1.0" && m_strMinor == "2.0";
  // 2.
  int bars = 0, cx = kDefaultScreen.cx, cy = kDefaultScreen.cy;
  // Remembers whether the Bars key could be read, which tells a profile without a summary from one
  // that stores zero bars.
  m_bNoToolbarSummary = profile.Read(kSummary, "Bars", bars, 0) ? 0 : 1;
  profile.Read(kSummary, "ScreenCX", cx, kDefaultScreen.cx);
  profile.Read(kSummary, "ScreenCY", cy, kDefaultScreen.cy);
  m_dockState.Clear();
  // Must come before the bars are read, because ScaleBarPlaces takes the screen to scale from out
  // of the dock state.
  m_dockState.SetScreenSize(PlausibleScreen(cx, cy));
  // 3.
  if (!current) {
    if (!LoadDefaultDockState(m_dockState)) {
      m_dockState.SetScreenSize(PresentScreen());
      error.LoadString(kDockStateError);
      return FALSE;
    }
  } else {
    // Three limits apply: the stored count, the bar sections present and kMaxBars. Each pass
    // allocates a record, so a damaged count must not drive the loop.
    const int count =
        std::min(BoundedCount(bars, IndexedSectionBound(profile, "Toolbars-Bar")), static_cast<int>(CDockState::kMaxBars));
    for (int i = 0; i < count; ++i) {
      auto* info = new CControlBarInfo;
      // Added before it is filled, so the dock state holds the record from the start and it is not
      // lost if a later step throws.
      m_dockState.m_arrBarInfo.Add(info);
      const CString section = IndexedKey("Toolbars-Bar%d", i);
      ProfileBarKeys keys(profile, section);
      // Reads the single values and returns the length the bar list claims to have. The list is
      // read separately below, so that this length can first be limited by the Bar# keys present.
      const int entries = ReadBarStateKeys(*info, keys);
      DropImplausiblePlaces(*info);
      ReadBarListKeys(*info, keys,
                      std::min(BoundedCount(entries, IndexedKeyBound(profile, section, {"Bar#"})),
                               static_cast<int>(CDockState::kMaxListEntries)));
      ScaleBarPlaces(*info, m_dockState);
    }
    // The positions are the present screen's now.
    m_dockState.SetScreenSize(PresentScreen());
  }
  // 4.
  profile.Read(kFrame, "Splitted", m_bSplitted, 0);
  profile.Read(kFrame, "SplitRowCount", m_nSplitRowCount, 1);
  profile.Read(kFrame, "Panel1RelSize", m_fPanel1RelSize, 1.0f);
  profile.Read(kFrame, "SizeRatio", m_fSizeRatio, 0.6f);
  profile.Read(kFrame, "ShowCmd", m_nShowCmd, 1);
  profile.Read(kFrame, "LivePlHoriz", m_bLivePlHoriz, 1);
  profile.Read(kFrame, "PaneSync", m_bPaneSync, 0);
  profile.Read(kFrame, "LivePlotting", m_bLivePlotting, 0);
  profile.Read(kFrame, "QuilmaraMode", m_nMode, 0);
  m_dlgBarsSettings.Read(profile);
  m_traceViewSettings1.Read(profile, 1);
  // Depends on Splitted having been read above. For an unsplit window the second pane's settings
  // stay unchanged.
  if (m_bSplitted) m_traceViewSettings2.Read(profile, 2);
  // 5.
  ReadScaleList(profile, "NbMMSecTimescales", "TimeScaleMMSec#", "TimeScaleMMSec#%d", m_arrMMSecScales);
  // A profile without these keys gives empty lists; the standard scales that Reset puts in are not
  // added here.
  ReadScaleList(profile, "NbSecPgTimescales", "TimeScaleSecPg#", "TimeScaleSecPg#%d", m_arrSecPgScales);
  return TRUE;
}

// Brings the window values to their standard state without touching a profile. The montage name,
// channel count and formulas of both panes survive, because SetDefaults leaves them alone.
void CWorkspace::Reset() {
  m_strMajor = "1.0";
  m_strMinor = "2.0";
  m_bNoToolbarSummary = 0;
  m_dockState.Clear();
  m_dockState.SetScreenSize(PresentScreen());
  // The mode is the one currently in force and not a constant, so two resets can give different
  // results.
  m_nMode = CQuilmaraModes::GetMode();
  m_bPaneSync = 0;
  m_bSplitted = 0;
  m_bLivePlotting = 0;
  m_nSplitRowCount = 1;
  m_fPanel1RelSize = 1.0f;
  m_fSizeRatio = 0.6f;
  m_nShowCmd = 1;
  m_bLivePlHoriz = 1;
  m_dlgBarsSettings.SetDefaults();
  m_traceViewSettings1.SetDefaults();
  m_traceViewSettings2.SetDefaults();
  // Emptied first, since the eleven values would otherwise be appended again at each reset.
  m_arrSecPgScales.RemoveAll();
  for (const WORD scale : {5, 10, 15, 18, 20, 30, 60, 90, 120, 150, 180}) m_arrSecPgScales.Add(scale);
  m_arrMMSecScales.RemoveAll();
  for (const WORD scale : {10, 15, 20, 30, 40, 50, 100}) m_arrMMSecScales.Add(scale);
}

// The result is fitted to the present screen, so bar places can differ from the source when that
// one holds another screen size. The source must be a different object, as this dock state is
// cleared before the bars are taken over.
void CWorkspace::Copy(const CWorkspace& other) {
  m_strMajor = other.m_strMajor;
  m_strMinor = other.m_strMinor;
  // The screen size first: each record is scaled from it to the present one.
  m_dockState.Clear();
  m_dockState.SetScreenSize(other.m_dockState.GetScreenSize());
  for (INT_PTR i = 0; i < other.m_dockState.m_arrBarInfo.GetSize(); ++i) {
    auto* info = new CControlBarInfo;
    m_dockState.m_arrBarInfo.Add(info);
    // The places have to be copied before they are scaled, for the scaling changes this record in
    // place and the source stays as it was.
    CopyBarInfo(*info, *static_cast<const CControlBarInfo*>(other.m_dockState.m_arrBarInfo[i]));
    ScaleBarPlaces(*info, m_dockState);
  }
  // Only after the last bar: set earlier, it would pass for the screen the places came from, and
  // they would not be scaled from the right size.
  m_dockState.SetScreenSize(PresentScreen());
  m_nMode = other.m_nMode;
  m_bPaneSync = other.m_bPaneSync;
  m_bSplitted = other.m_bSplitted;
  m_bLivePlotting = other.m_bLivePlotting;
  m_nSplitRowCount = other.m_nSplitRowCount;
  m_fPanel1RelSize = other.m_fPanel1RelSize;
  m_fSizeRatio = other.m_fSizeRatio;
  m_nShowCmd = other.m_nShowCmd;
  m_bLivePlHoriz = other.m_bLivePlHoriz;
  m_dlgBarsSettings.Copy(other.m_dlgBarsSettings);
  m_traceViewSettings1.Copy(other.m_traceViewSettings1);
  // Copied even when the window is not split, unlike in Save and Load, so a later split finds the
  // source's settings.
  m_traceViewSettings2.Copy(other.m_traceViewSettings2);
  m_arrMMSecScales.Copy(other.m_arrMMSecScales);
  m_arrSecPgScales.Copy(other.m_arrSecPgScales);
}
