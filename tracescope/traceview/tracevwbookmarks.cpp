// The trace view's stored display states: the reader's bookmarks (status items of the bookmark group that
// keep the whole display state in their properties, placed at the page start and found again backwards or
// forwards by kind) and the traces as observed (items of the recording that hold the settings in use while
// it was recorded, applied at every page move while that mode is on), with the bookmark commands.
//
// The properties of a settings item (n = the channel count of the montage shown, per-channel entries in
// channel order): "Montage", "TimeScale" ("999" in Show All Data), "MMSec", "LFperType", "HFperType" (32
// filter names), "NOTCHperType" (32 letters), "CurentSelType", "FilterperChan", "LFperChan", "HFperChan",
// "NOTCHperChan", "Channels", "Sensitivities", "Baselines", "Widths", "Channel Type", "Grids" and "Type"
// ("1" or "2"). Lists are separated by "," and never end with one; letters are "T" or "F"; numbers are in
// the "C" format. Item properties come from the recording: every text is taken as it is, a letter missing
// from a short text counts as "F" and a word missing from a short list as an empty word.
#include <cmath>
#include <cstdlib>
#include <iterator>

#include "commons/commonsutil.h"
#include "tracescope/document/dspfile.h"
#include "tracescope/document/sigdoc.h"
#include "tracescope/document/vsigfile.h"
#include "tracescope/shell/appcfg.h"
#include "tracescope/shell/mainfrm.h"
#include "tracescope/shell/sigapp.h"
#include "tracescope/tools/tracetool.h"
#include "tracescope/tools/voltagemapcursortool.h"
#include "tracescope/traceview/tracevw.h"
#include "tracescope/traceview/tvdisplaymtgdlginfo.h"
#include "tracescope/traceview/tvevdlginfo.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/reformmtg.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"
#include "workbench/display/filterbar.h"
#include "workbench/reviewbars/chnnlbar.h"

namespace {

// A COLORREF keeps red in its lowest byte, so 0x000286FD reads backwards as red FD (253), green 86
// (134) and blue 02.
constexpr COLORREF kBookmarkColour = 0x000286FD;  // RGB(253, 134, 2)
constexpr UINT kFirstName = 61322;                 // "B1"
constexpr UINT kSecondName = 61343;                // "B2"
constexpr UINT kAnyKind = 32757;                   // "<Any>"
// "The "%s" group cannot be created since the group with this name already exits. ..."
constexpr UINT kNameClashText = 61403;
// The three kind commands map to m_nBookmarkMode by subtracting this id: 32754 gives 0 (any kind),
// 32755 gives 1 and 32756 gives 2. The ids must stay consecutive and in this order, because the
// update handler derives its menu entry the same way.
constexpr UINT kFirstKindCmd = 32754;
constexpr UINT kLastKindCmd = 32756;
constexpr int kStoredTypes = 32;
// Types 1 to 31 are restored; the stored 32nd stays unused.
constexpr int kRestoredTypes = 31;
// Stands in "TimeScale" for the Show All Data mode instead of a real scale. StoreSettingsInItem
// writes it and ApplyStoredTimeScale tests for it, so both must use the same number.
constexpr int kShowAllData = 999;
constexpr UINT kShowAllPoints = 64;
constexpr char kBookmarksNoFilter[] = "<NONE>";
// The item's keys in the order a bookmark is written.
const char* const kKeys[] = {"Montage",      "TimeScale",    "MMSec",         "LFperType",     "HFperType",
                             "NOTCHperType", "CurentSelType", "FilterperChan", "LFperChan",     "HFperChan",
                             "NOTCHperChan", "Channels",     "Sensitivities", "Baselines",     "Widths",
                             "Channel Type", "Grids",        "Type"};

CString LoadBookmarkText(UINT id) {
  CString text;
  text.LoadString(id);
  return text;
}

// Letter i of a "T"/"F" text: set only for a "T" that is there.
BOOL LetterAt(const CString& text, int i) { return i < text.GetLength() && text[i] == 'T' ? TRUE : FALSE; }

// Word i of a ","-list; empty when the list is shorter.
CString WordAt(const CString& text, int i) {
  // The empty text is caught first and the index is checked against the word count, so GetWordAt
  // is not asked for a word past the end. With "a,b", index 1 gives "b" and index 2 gives an empty
  // text.
  if (text.IsEmpty() || static_cast<UINT>(i) >= GetNumWords(text, ',')) return CString();
  return GetWordAt(text, static_cast<UINT>(i), ',');
}

// A filter name of a list, "<NONE>" for an empty list.
CString FilterAt(const CString& text, int i) { return text.IsEmpty() ? CString(kBookmarksNoFilter) : WordAt(text, i); }

CString Letter(BOOL on) { return on ? "T" : "F"; }

// A ","-list built entry by entry; it never ends with a separator.
class ListText {
 public:
  void Add(const CString& entry) {
    // The entry count decides on the separator, not whether the text is empty. An empty first
    // entry therefore still holds its place: adding "" and then "x" gives ",x", and "x" stays word
    // 1.
    if (m_count++ > 0) m_text += ",";
    m_text += entry;
  }
  const CString& Text() const { return m_text; }

 private:
  CString m_text;
  int m_count = 0;
};

CString Number(LPCSTR format, double value) {
  CString text;
  text.Format(format, value);
  return text;
}

CString Decimal(int value) {
  CString text;
  text.Format("%d", value);
  return text;
}

// A missing property reads as an empty text.
CString Property(const CStatusItem* item, LPCSTR key) {
  // The null test is needed because the pointer goes straight into a CString. Callers can then
  // treat a missing key and an empty value alike.
  const LPCSTR text = item->GetPropertyValueAt(key);
  return text ? CString(text) : CString();
}

}  // namespace

// ---- Finding the special groups -------------------------------------------------------------------------------

const CStatusGroup* CTraceView::FindGroupById(const CVSigFile* fileSet, LPCSTR id, BOOL ignoreCase) {
  // Callers pass the file set unchecked, so a null one has to end here as "no group".
  if (!fileSet) return nullptr;
  for (UINT g = 0; g < fileSet->GetNumGroups(); ++g) {
    const CStatusGroup* group = fileSet->GetGroupAt(g);
    if (!group) continue;
    // The first group that matches in file order wins. The ignoreCase flag chooses between a
    // comparison that accepts any casing of the id and an exact one.
    if (ignoreCase ? group->GetGroupID().CompareNoCase(id) == 0 : group->GetGroupID() == id) return group;
  }
  return nullptr;
}

// Called once no group with the bookmark id was found. It looks for a group that has another id
// but already bears the default name, tells the user about the clash, and returns TRUE so that the
// caller gives up. The comparison is case-sensitive, and fileSet must not be null.
BOOL CTraceView::IsGroupNameTaken(const CVSigFile* fileSet, LPCSTR id) {
  const CString name = GetDefaultGroupName(id);
  for (UINT g = 0; g < fileSet->GetNumGroups(); ++g) {
    const CStatusGroup* group = fileSet->GetGroupAt(g);
    if (!group || group->GetGroupName() != name) continue;
    CString message;
    message.Format(LoadBookmarkText(kNameClashText), name.GetString());
    AfxMessageBox(message, MB_OK | MB_ICONERROR);
    return TRUE;
  }
  return FALSE;
}

// ---- Placing a bookmark -----------------------------------------------------------------------------------

void CTraceView::AddBookmark(BOOL first) {
  CDspFile* file = GetDspFile();
  CVSigFile* fileSet = file ? file->GetVSigFile() : nullptr;
  // 1.
  if (!fileSet || fileSet->GetNumRecords() <= 0) return;
  // 2.
  auto* group = const_cast<CStatusGroup*>(FindGroupById(fileSet, StsGroupId::kBookmark, TRUE));
  if (!group) {
    // The clash test has to come before the new group is built, since the return here leaves
    // nothing behind to release.
    if (IsGroupNameTaken(fileSet, StsGroupId::kBookmark)) return;
    group = new CStatusGroup(StsGroupId::kBookmark, GetDefaultGroupName(StsGroupId::kBookmark), "", 3, 0, 0,
                             0xFFFFFFFF, "", kBookmarkColour, 6, 1, 1);
    group->AddDefaultEvent(LoadBookmarkText(kFirstName), kBookmarkColour);
    group->AddDefaultEvent(LoadBookmarkText(kSecondName), kBookmarkColour);
    // The group must declare the keys before an item is filled, because StoreSettingsInItem writes
    // a value only where it finds its key among the group's properties.
    for (const char* key : kKeys) group->AddProperty(key, GetGroupPropertyDesc(StsGroupId::kBookmark, key));
    fileSet->AddGroup(group);
  }
  // 3.
  CRect page;
  GetPageRect(&page);
  // The mark goes ten display points to the right of the page's left edge. A page rectangle whose
  // right side is still 0 has no usable position, so point 10 of the recording is taken.
  const LONG point = page.right == 0 ? 10 : XToPoint(page.left) + 10;
  // 4.
  if (group->GetNumDefaultEventNames() == 0) group->AddDefaultEvent(LoadBookmarkText(kFirstName), group->GetGroupColor());
  // Together with the line before, this completes a group that has fewer than two default names.
  // An empty group passes both tests in turn and gets both names, one with a single name gets just
  // the second. The order matters because kind 0 or 1 is used below as an index into these names.
  if (group->GetNumDefaultEventNames() == 1) group->AddDefaultEvent(LoadBookmarkText(kSecondName), group->GetGroupColor());
  const int kind = first ? 0 : 1;
  // 5.
  const LONG sample = file->DisplayPointToSample(point);
  // This time and the sample are both taken from the same point, and each is passed twice below as
  // begin and end. A bookmark therefore has no length, and the backward search by end sample and
  // the forward search by begin sample test the same position.
  const CSDateTime time = file->GetClockTimeAtPoint(point);
  auto* item = new CStatusItem(group, sample, time, sample, time, group->GetGroupChannel(),
                               group->GetDefaultEventNameAt(kind), "", group->GetDefaultEventColorAt(kind), 1);
  // 6.
  StoreSettingsInItem(item, first);
  // 7.
  file->AddStatusItem(item);
}

// Gathers the display state into texts first and then writes them through the group's property
// positions. Without a montage or a group it returns with nothing stored. Such an item has no
// "Type", so GoToBookmark can find it when any kind is wanted but not when looking for kind 1 or
// 2.
void CTraceView::StoreSettingsInItem(CStatusItem* item, BOOL first) const {
  const CDspFile* file = GetDspFile();
  const CLogicalMontage* montage = file ? file->GetMontage() : nullptr;
  const CStatusGroup* group = item->GetGroup();
  if (!montage || !group) return;
  const int channels = static_cast<int>(montage->GetNumChannels());
  ListText lowTypes, highTypes;
  CString notchTypes;
  // Filter types count from 1 while the lists count from 0, so type t ends up as word t - 1 and
  // letter t - 1. ApplyStoredFilters reads them back with the same shift.
  for (int t = 1; t <= kStoredTypes; ++t) {
    lowTypes.Add(file->GetLowFilterOfType(t));
    highTypes.Add(file->GetHighFilterOfType(t));
    notchTypes += Letter(file->GetNotchOfType(t));
  }
  ListText low, high, sensitivities, baselines, widths, channelTypes;
  CString own, notch, shown, grids;
  for (int c = 0; c < channels; ++c) {
    // The flags are joined without separators, so letter c belongs to channel c and the length
    // equals the channel count. ApplyStoredSettings relies on that length in "Channels" to tell
    // whether the item still fits the montage.
    own += Letter(file->GetFiltersOn(c));
    low.Add(file->GetLowFilter(c));
    high.Add(file->GetHighFilter(c));
    notch += Letter(file->GetNotchOn(c));
    shown += Letter(file->IsChannelShown(c));
    sensitivities.Add(Number("%f", file->GetSensitivity(c)));
    baselines.Add(Number("%f", file->GetBaseLine(c)));
    widths.Add("1.000000");
    channelTypes.Add(Decimal(static_cast<int>(montage->GetType(static_cast<UINT>(c)))));
    grids += Letter(file->GetGridOn(c));
  }
  // One number serves three cases: 999 in Show All Data, otherwise m_nSpeed when m_bTimeScaleMMs
  // is set and m_nSecondsPerPage when it is not. "MMSec" is stored beside it because a plain 30
  // does not tell which of the two it is.
  const int timeScale = m_bShowAllData ? kShowAllData : static_cast<int>(m_bTimeScaleMMs ? m_nSpeed : m_nSecondsPerPage);
  // Entry k is the value for kKeys[k], matched by position alone. A key that is added, removed or
  // moved in one list needs the same change in the other, or values end up under the wrong keys.
  const CString values[] = {montage->GetMontageName(),
                            Decimal(timeScale),
                            Decimal(m_bTimeScaleMMs),
                            lowTypes.Text(),
                            highTypes.Text(),
                            notchTypes,
                            Decimal(file->GetTypeForFilter()),
                            own,
                            low.Text(),
                            high.Text(),
                            notch,
                            shown,
                            sensitivities.Text(),
                            baselines.Text(),
                            widths.Text(),
                            channelTypes.Text(),
                            grids,
                            first ? "1" : "2"};
  for (size_t k = 0; k < std::size(kKeys); ++k) {
    // A group that an older program made may lack some keys: those values are not kept.
    for (int p = 0; p < group->GetNumProperties(); ++p) {
      // The position p in the group's own property list, not k, addresses the value in the item.
      // The keys are searched by name because a group read from a recording may hold them in
      // another order.
      if (group->GetPropertyKeyAt(p).CompareNoCase(kKeys[k]) == 0) {
        item->SetPropertyValueAt(p, values[k]);
        break;
      }
    }
  }
}

// ---- Going to a bookmark -------------------------------------------------------------------------------------

void CTraceView::GoToBookmark(LONG point, int kind, BOOL previous) {
  CDspFile* file = GetDspFile();
  CVSigFile* fileSet = file ? file->GetVSigFile() : nullptr;
  auto* doc = dynamic_cast<CSigDoc*>(GetDocument());
  // 1.
  const CStatusGroup* group = FindGroupById(fileSet, StsGroupId::kBookmark, TRUE);
  // A null file or file set also ends here, because FindGroupById then returns no group. The code
  // below uses file, fileSet and doc without further tests.
  if (!group || !doc) {
    MessageBeep(MB_ICONWARNING);
    return;
  }
  // 3.
  if (!doc->IsSpecialGroupMarked(StsGroupId::kBookmark)) {
    // The filter check runs once per document: the mark set right after it keeps later bookmark
    // moves from repeating it.
    CheckRecordedFilters(fileSet, StsGroupId::kBookmark);
    doc->MarkSpecialGroup(StsGroupId::kBookmark);
  }
  // The kind is read from the stored "Type" and not from the item's name, so a bookmark with
  // changed text is still recognised. An item without "Type" matches neither kind.
  const auto ofKind = [kind](const CStatusItem* item) {
    return item->GetGroup() && Property(item, "Type") == (kind == 1 ? "1" : "2");
  };
  CStatusItem* found = nullptr;
  if (previous) {
    // 4.
    found = file->FindPrevItemOfGroup(group, point);
    // With kind 0 the neighbour just found is the result. For kind 1 or 2 it shows only that the
    // group has an item on this side, and the items are then scanned again with the kind test.
    if (found && (kind == 1 || kind == 2)) {
      const LONG sample = file->DisplayPointToSample(point);
      found = nullptr;
      // Scanning from the last item down returns the matching item with the highest index whose
      // end is at or before the page start. This is the nearest one as long as the items are kept
      // in time order.
      for (int i = fileSet->GetNumStatusItems() - 1; i >= 0 && !found; --i) {
        CStatusItem* item = fileSet->GetStatusItemAt(i);
        if (item->GetGroup() == group && item->GetEndSample() <= sample && ofKind(item)) found = item;
      }
    }
  } else {
    // 5.
    if (!doc->IsBookmarkFound()) {
      // The first forward search of a document starts at the page start itself, so a bookmark on
      // the page's first record can be found. The flag is set once the group is seen to hold an
      // item, and later searches take the other branch.
      for (int i = 0; i < fileSet->GetNumStatusItems(); ++i) {
        if (fileSet->GetStatusItemAt(i)->GetGroup() == group) {
          doc->SetBookmarkFound();
          break;
        }
      }
    } else {
      // Later searches begin one record further on, since otherwise the bookmark just reached
      // could be found again. With 100 points per record and a page starting at record 5, the
      // first search starts at point 500 and the following ones at 600.
      point += file->GetPointsPerRecord();
    }
    found = file->FindNextItemOfGroup(group, point);
    if (found && (kind == 1 || kind == 2)) {
      // Taken after the possible step of one record, so that this scan starts at the same place as
      // FindNextItemOfGroup did.
      const LONG sample = file->DisplayPointToSample(point);
      found = nullptr;
      for (int i = 0; i < fileSet->GetNumStatusItems() && !found; ++i) {
        CStatusItem* item = fileSet->GetStatusItemAt(i);
        if (item->GetGroup() == group && item->GetBeginSample() >= sample && ofKind(item)) found = item;
      }
    }
  }
  // Reached when there is no bookmark on that side or none of the wanted kind. The return comes
  // before any stored setting is applied.
  if (!found) {
    MessageBeep(MB_ICONWARNING);
    return;
  }
  // 6.
  StopToolForDisplayChange();
  // 7.
  ApplyStoredSettings(1, found);
  // 8.
  if (m_pTool && !m_pTool->IsKindOf(RUNTIME_CLASS(CVoltageMapCursorTool))) m_pTool->OnDisplayChanged();
  // 9.
  m_nPointOffset = 0;
  m_bSyncCursor = TRUE;
  const LONG samplesRecord = static_cast<LONG>(fileSet->GetSamplesRecord());
  // Whole-number division turns the sample into the record that contains it: with 256 samples per
  // record, sample 1300 gives record 5. The test for a positive divisor avoids a division by zero
  // and falls back to record 0.
  MoveCursor(samplesRecord > 0 ? found->GetBeginSample() / samplesRecord : 0, 0, TRUE, TRUE);
  InvalidateRect(&m_pDrawInfo->m_rcPage, TRUE);
  m_bRedrawPage = TRUE;
}

// Must run before the display state changes. The voltage map cursor tool is deleted, and both the
// pointer and the tool id are cleared so that nothing refers to it afterwards. Another tool stays
// alive and is told of the coming change; GoToBookmark sends it OnDisplayChanged once the settings
// are in place.
void CTraceView::StopToolForDisplayChange() {
  if (!m_pTool) return;
  if (m_pTool->IsKindOf(RUNTIME_CLASS(CVoltageMapCursorTool))) {
    delete m_pTool;
    m_pTool = nullptr;
    m_nToolId = 0;
  } else {
    m_pTool->OnDisplayChanging();
  }
}

// ---- Applying stored settings -----------------------------------------------------------------------------

BOOL CTraceView::ApplyStoredSettings(int source, const CStatusItem* item) {
  CDspFile* file = GetDspFile();
  CVSigFile* fileSet = file ? file->GetVSigFile() : nullptr;
  // Source 1 is a bookmark, which restores every part. Source 2 is an observed item, for which the
  // configuration chooses the parts. Any other source, a missing item or a missing montage leaves
  // the display untouched.
  if (!item || !fileSet || !file->GetMontage() || (source != 1 && source != 2)) return FALSE;
  CAppCfg& cfg = GetRunningAppCfg();
  // 1. The parts that apply.
  const BOOL all = source == 1;
  const BOOL montagePart = all || cfg.GetTracesAsObservedMontageOn();
  // This part and the four after it depend on the montage part, because their values are stored by
  // channel position and would fall on other channels under a different montage. The time scale
  // has no such tie and is decided separately.
  const BOOL channelPart = montagePart && (all || cfg.GetTracesAsObservedChannelOn());
  const BOOL sensitivityPart = montagePart && (all || cfg.GetTracesAsObservedSensitivityOn());
  const BOOL baseLinePart = montagePart && (all || cfg.GetTracesAsObservedBaseLineOn());
  const BOOL filterPart = montagePart && (all || cfg.GetTracesAsObservedFilterOn());
  const BOOL gridPart = montagePart && (all || cfg.GetTracesAsObservedGridOn());
  const BOOL timeScalePart = all || cfg.GetTracesAsObservedTimeScaleOn();
  BOOL changed = FALSE;
  if (montagePart) {
    // Remembered before any switch, because GetMontage returns the new montage afterwards and the
    // comparison near the end could no longer see a change.
    CLogicalMontage* shown = file->GetMontage();
    // The search must come before the channel bar is set: it also updates m_nMontageCmd, from
    // which the bar learns whether it edits the recording montage.
    CLogicalMontage* montage = FindStoredMontage(Property(item, "Montage"));
    const CString channelsText = Property(item, "Channels");
    if (montage) {
      // The bar edits the recording montage or a display montage, as the montage command sets it.
      CChannelBar* bar = GetChannelBar();
      if (bar && bar->GetSafeHwnd()) {
        bar->SetRecMontage(m_nMontageCmd == kRecordingMontageCmd ? 1 : 0);
        bar->SetCurrentMontage(montage);
      }
    }
    // The letters must match the montage's channel count exactly. An item stored with 20 channels
    // is not applied to a montage that now has 21, since its per-channel values could belong to
    // other channels. The time scale below is still restored.
    if (montage && channelsText.GetLength() == static_cast<int>(montage->GetNumChannels())) {
      // 2.
      if (montage != shown) {
        // The switch comes before the per-channel setters, because channel c below means channel c
        // of this montage.
        file->SetMontageAndBuild(montage);
        changed = TRUE;
      }
      const int channels = static_cast<int>(montage->GetNumChannels());
      // Per channel: the flag of letter i, or the number of word i of a present list.
      const auto letters = [&](BOOL part, LPCSTR key, auto get, auto set) {
        if (!part) return;
        const CString text = Property(item, key);
        for (int c = 0; c < channels; ++c) {
          const BOOL on = LetterAt(text, c);
          // Both sides are reduced to true or false first, so a getter that returns some other
          // nonzero value does not count as a difference. A missing letter reads as off, so an
          // item without "Grids" turns the grids off.
          if (((file->*get)(c) != 0) == (on != 0)) continue;
          (file->*set)(c, on);
          changed = TRUE;
        }
      };
      // A value that is not a finite number (or a sensitivity of 0) leaves the channel as it is.
      const auto numbers = [&](BOOL part, LPCSTR key, BOOL zeroAllowed, auto get, auto set) {
        const CString text = Property(item, key);
        // Unlike the letters, a missing list changes nothing here, so an item without the key
        // keeps the present values.
        if (!part || text.IsEmpty()) return;
        for (int c = 0; c < channels; ++c) {
          // atof returns 0 for a missing or non-numeric word. A sensitivity is then kept, as 0 is
          // not allowed for it, while a base line is set to 0.
          const float value = static_cast<float>(std::atof(WordAt(text, c)));
          if (!std::isfinite(value) || (value == 0.0f && !zeroAllowed) || value == (file->*get)(c)) continue;
          (file->*set)(c, value);
          changed = TRUE;
        }
      };
      // 3.
      letters(channelPart, "Channels", &CDspFile::IsChannelShown, &CDspFile::ShowChannel);
      // 4.
      numbers(sensitivityPart, "Sensitivities", FALSE, &CDspFile::GetSensitivity, &CDspFile::SetSensitivity);
      // Zero is allowed here because it is an ordinary base line, whereas a sensitivity of 0 is
      // refused.
      numbers(baseLinePart, "Baselines", TRUE, &CDspFile::GetBaseLine, &CDspFile::SetBaseLine);
      // 5.
      letters(gridPart, "Grids", &CDspFile::GetGridOn, &CDspFile::SetGridOn);
      // 6.
      if (filterPart && ApplyStoredFilters(item, channels)) changed = TRUE;
    }
    // 7.
    if (changed) {
      UpdateStatusText();
      FillSensitivityBar(TRUE);
      // Built after the filters were restored, so the records carry the new values. Just the
      // channels with their own filters switched on are recorded, identified by label.
      CArray<FILTER_perCH_SETTINGS, const FILTER_perCH_SETTINGS&> records;
      const CLogicalMontage* now = file->GetMontage();
      for (UINT c = 0; c < now->GetNumChannels(); ++c) {
        const int channel = static_cast<int>(c);
        if (file->GetFiltersOn(channel))
          records.Add({now->GetLabel(c), file->GetLowFilter(channel), file->GetHighFilter(channel), file->GetNotchOn(channel)});
      }
      StoreChannelFilterRecords(records);
      // In this review mode the file's flag and the filter bar's button are set together, so that
      // the bar agrees with the file before the filter change is applied.
      if (GetReviewMode() == 3) {
        file->SetSleepFilterOn(TRUE);
        CMainFrame* main = GetMainFrameWnd();
        if (main && main->GetFilterBar().GetSafeHwnd()) {
          main->GetFilterBar().SetSleepFilterClicked(TRUE);
          main->GetFilterBar().ChangeSleepButton(TRUE);
        }
      }
      ApplyFilterChange(0, 1);
      UpdateFilterBar();
      FillChannelBar();
      // The event groups and the montage dialog are refreshed only when the montage itself was
      // replaced; changed values on the same montage do not need it.
      if (file->GetMontage() != shown) {
        CWaitCursor wait;
        auto* doc = dynamic_cast<CSigDoc*>(GetDocument());
        if (doc && doc->GetEventsDlgInfo()) doc->GetEventsDlgInfo()->UpdateGroups();
        ShowMontageInDisplayMtgDlg(fileSet->GetPhysicalMontage());
      }
    }
  }
  // 8.
  if (timeScalePart) {
    const CString scaleText = Property(item, "TimeScale");
    const CString kindText = Property(item, "MMSec");
    int value = 10;
    BOOL mms = TRUE;
    // Both texts are needed, since a number without its kind is ambiguous. If either is missing,
    // the scale falls back to 10 with mms set, so "30" without "MMSec" is not used.
    if (!scaleText.IsEmpty() && !kindText.IsEmpty()) {
      value = std::atoi(scaleText);
      mms = std::atoi(kindText) != 0;
    }
    ApplyStoredTimeScale(value, mms);
    // Set without a comparison, so the method returns TRUE whenever the time scale part applies,
    // even if the scale was already the same.
    changed = TRUE;
  }
  // 9.
  return changed;
}

// Looks at the montage on display first, then at the first recording montage, then at its display
// montages, ignoring case. With duplicate names the one already shown therefore wins and no switch
// takes place. In that case m_nMontageCmd stays as it is; a match found later sets it to the
// command of that montage.
CLogicalMontage* CTraceView::FindStoredMontage(const CString& name) {
  CDspFile* file = GetDspFile();
  CVSigFile* fileSet = file ? file->GetVSigFile() : nullptr;
  if (CLogicalMontage* shown = file ? file->GetMontage() : nullptr; shown && name.CompareNoCase(shown->GetMontageName()) == 0)
    return shown;
  auto* physical = fileSet ? const_cast<CPhysicalMontage*>(fileSet->GetPhysicalMontage()) : nullptr;
  CRecordingMontage* recording =
      physical && physical->GetNumRecordingMontages() > 0 ? physical->GetRecordingMontageAt(0) : nullptr;
  if (!recording) return nullptr;
  if (name.CompareNoCase(recording->GetMontageName()) == 0) {
    m_nMontageCmd = kRecordingMontageCmd;
    return recording;
  }
  for (UINT i = 0; i < recording->GetNumReformatedMontages(); ++i) {
    CReformatedMontage* montage = recording->GetReformatedMontageAt(static_cast<int>(i));
    if (montage && name.CompareNoCase(montage->GetMontageName()) == 0) {
      // The command id follows the position in the list: the third display montage, i = 2, gets
      // kFirstDisplayMontageCmd + 2. Null entries are skipped but still counted, so the ids keep
      // their places.
      m_nMontageCmd = kFirstDisplayMontageCmd + i;
      return montage;
    }
  }
  return nullptr;
}

BOOL CTraceView::ApplyStoredFilters(const CStatusItem* item, int channels) {
  CDspFile* file = GetDspFile();
  BOOL changed = FALSE;
  // Calls the setter only for a real difference and notes the change, so restoring filters that
  // are already in place returns FALSE and the caller's refresh is not triggered by them.
  const auto apply = [&changed](bool differs, auto set) {
    if (!differs) return;
    set();
    changed = TRUE;
  };
  // 6.1 Types 1 to 31.
  const CString lowTypes = Property(item, "LFperType");
  const CString highTypes = Property(item, "HFperType");
  const CString notchTypes = Property(item, "NOTCHperType");
  for (int t = 1; t <= kRestoredTypes; ++t) {
    // Type t is word t - 1. An absent list gives "<NONE>" for each type, while a list that is
    // merely too short gives an empty name: with two words, type 3 gets an empty text.
    const CString low = FilterAt(lowTypes, t - 1);
    const CString high = FilterAt(highTypes, t - 1);
    const BOOL notch = LetterAt(notchTypes, t - 1);
    apply(low != file->GetLowFilterOfType(t), [&] { file->SetLowFilterOfType(t, low); });
    apply(high != file->GetHighFilterOfType(t), [&] { file->SetHighFilterOfType(t, high); });
    apply((notch != 0) != (file->GetNotchOfType(t) != 0), [&] { file->SetNotchOfType(t, notch); });
  }
  // 6.2 A type outside the 32 channel types is not taken.
  const int type = std::atoi(Property(item, "CurentSelType"));
  // A missing or non-numeric property reads as 0, which lies in the accepted range and selects
  // type 0. A stored 40 is refused and the present type stays.
  apply(type >= 0 && type <= kStoredTypes && type != file->GetTypeForFilter(), [&] {
    file->SetTypeForFilter(type);
    // The choice also goes into the running configuration, so that it agrees with the file.
    GetRunningAppCfg().SetTypeForFilter(static_cast<UINT>(type));
  });
  // 6.3
  const CString own = Property(item, "FilterperChan");
  const CString lowChannels = Property(item, "LFperChan");
  const CString highChannels = Property(item, "HFperChan");
  const CString notchChannels = Property(item, "NOTCHperChan");
  // The on/off flag and the filter names are restored independently, so a channel whose own
  // filters are off still gets its stored names back.
  for (int c = 0; c < channels; ++c) {
    const BOOL on = LetterAt(own, c);
    const CString low = FilterAt(lowChannels, c);
    const CString high = FilterAt(highChannels, c);
    const BOOL notch = LetterAt(notchChannels, c);
    apply((on != 0) != (file->GetFiltersOn(c) != 0), [&] { file->SetFilterPerChannelOn(c, on); });
    apply(low != file->GetLowFilter(c), [&] { file->SetLowFilterOfChannel(c, low); });
    apply(high != file->GetHighFilter(c), [&] { file->SetHighFilterOfChannel(c, high); });
    apply((notch != 0) != (file->GetNotchOn(c) != 0), [&] { file->SetNotchOfChannel(c, notch); });
  }
  return changed;
}

void CTraceView::ApplyStoredTimeScale(int value, BOOL mms) {
  CDspFile* file = GetDspFile();
  CAppCfg& cfg = GetRunningAppCfg();
  m_bTimeScaleMMs = mms;
  // The value 999 is tested before the kind is used, so it means Show All Data whatever mms says.
  // The early return keeps it from being treated as a scale.
  if (value == kShowAllData) {
    m_nSpeed = 0;
    m_nSecondsPerPage = 0;
    m_bShowAllData = TRUE;
    // The value -1 marks a type that is neither of the two ordinary ones, for which mms is passed
    // further below.
    file->SetTimeScaleTypeMMs(-1);
    file->SetPointsPerRecord(static_cast<int>(kShowAllPoints));
    // Show All Data's 64 points a record join no list of recent scales.
    cfg.SetShowAllTimeScale(1);
    return;
  }
  file->SetTimeScaleTypeMMs(mms);
  m_bShowAllData = FALSE;
  // Both the view's flag and the configuration's are cleared; otherwise the view would leave Show
  // All Data while the configuration still named it.
  cfg.SetShowAllTimeScale(0);
  if (mms)
    m_nSpeed = static_cast<UINT>(value);
  else
    m_nSecondsPerPage = static_cast<UINT>(value);
  file->SetPointsPerRecord(static_cast<int>(ComputePointsPerRecord(static_cast<UINT>(value))));
  // The scale leads the recent scales of its own kind.
  cfg.SetTimeScaleTypeMMs(mms);
  cfg.MoveTimeScaleToFront(static_cast<WORD>(value));
}

// ---- Traces as observed ---------------------------------------------------------------------------------------

BOOL CTraceView::ApplyTracesAsObserved(LONG point) {
  // 1.
  if (!m_bTracesAsObserved) return FALSE;
  CDspFile* file = GetDspFile();
  CVSigFile* fileSet = file ? file->GetVSigFile() : nullptr;
  // 2.
  const CStatusGroup* group = FindGroupById(fileSet, StsGroupId::kTracesAsObserved, TRUE);
  // A recording without observed items' group turns the mode off, so later page moves return at
  // the first test and do not search again.
  if (!group) {
    m_bTracesAsObserved = FALSE;
    return FALSE;
  }
  // 3.
  if (auto* doc = dynamic_cast<CSigDoc*>(GetDocument()); doc && !doc->IsSpecialGroupMarked(StsGroupId::kTracesAsObserved)) {
    CheckRecordedFilters(fileSet, StsGroupId::kTracesAsObserved);
    doc->MarkSpecialGroup(StsGroupId::kTracesAsObserved);
  }
  // 4. The first observed item's settings also hold before it.
  const CStatusItem* item = file->FindPrevItemOfGroup(group, point);
  // FindPrevItemOfGroup finds nothing when the page lies before the first observed item, and the
  // next item's settings are taken then. If the group is empty as well, the method returns FALSE
  // and the mode stays on.
  if (!item) item = file->FindNextItemOfGroup(group, point);
  if (!item) return FALSE;
  // 5.
  StopToolForDisplayChange();
  // 6.
  return ApplyStoredSettings(2, item);
}

// ---- The bookmark commands ------------------------------------------------------------------------------------

void CTraceView::OnPlaceBookmark1() { AddBookmark(TRUE); }

void CTraceView::OnPlaceBookmark2() { AddBookmark(FALSE); }

void CTraceView::OnUpdatePlaceBookmark(CCmdUI* pCmdUI) {
  const CDspFile* file = GetDspFile();
  const CVSigFile* fileSet = file ? file->GetVSigFile() : nullptr;
  BOOL enable = fileSet && !fileSet->IsReadOnly();
  if (enable && pCmdUI->m_nID == 33097) {
    const CStatusGroup* group = FindGroupById(fileSet, StsGroupId::kBookmark, FALSE);
    // No group is no obstacle, because AddBookmark creates one with both names. An existing group
    // must already have two default names for this command to be enabled.
    enable = !group || group->GetNumDefaultEventNames() >= 2;
  }
  pCmdUI->Enable(enable);
}

LONG CTraceView::GetPageStartPoint() const {
  const CDspFile* file = GetDspFile();
  // The page start in display points is the first record times the points per record: record 5 at
  // 100 points gives 500. Without drawing information or a file it is 0.
  return m_pDrawInfo && file ? m_pDrawInfo->m_nFirstRecord * file->GetPointsPerRecord() : 0;
}

void CTraceView::OnPreviousBookmark() { GoToBookmark(GetPageStartPoint(), m_nBookmarkMode, TRUE); }

void CTraceView::OnNextBookmark() { GoToBookmark(GetPageStartPoint(), m_nBookmarkMode, FALSE); }

void CTraceView::OnBookmarkKindCommand(UINT nID) {
  // The command only remembers the kind for the next search and does not move the page. An id
  // outside the range leaves the mode unchanged, but the focus still goes to the active view.
  if (nID >= kFirstKindCmd && nID <= kLastKindCmd) m_nBookmarkMode = static_cast<int>(nID - kFirstKindCmd);
  CFrameWnd* frame = GetParentFrame();
  CView* active = frame ? frame->GetActiveView() : nullptr;
  if (active) active->SetFocus();
}

void CTraceView::OnUpdateBookmarkKindCommand(CCmdUI* pCmdUI) {
  const CDspFile* file = GetDspFile();
  // 1.
  const CStatusGroup* group = FindGroupById(file ? file->GetVSigFile() : nullptr, StsGroupId::kBookmark, FALSE);
  if (!group) return;
  // 2.
  const int count = group->GetNumDefaultEventNames();
  // The entries show the group's own names, which may differ from the defaults. The resource text
  // is used when the group has too few names, so the index stays within the list.
  const CString first = count >= 1 ? group->GetDefaultEventNameAt(0) : LoadBookmarkText(kFirstName);
  const CString second = count >= 2 ? group->GetDefaultEventNameAt(1) : LoadBookmarkText(kSecondName);
  // 3.
  const int entry = static_cast<int>(pCmdUI->m_nID - kFirstKindCmd);
  pCmdUI->Enable(TRUE);
  // Entry 0 is the "any" choice and entries 1 and 2 are the two kinds, the same numbering as
  // m_nBookmarkMode, which is why the check mark can compare the two directly.
  pCmdUI->SetText(entry == 0 ? LoadBookmarkText(kAnyKind) : entry == 1 ? first : second);
  pCmdUI->SetCheck(entry == m_nBookmarkMode ? 1 : 0);
}
