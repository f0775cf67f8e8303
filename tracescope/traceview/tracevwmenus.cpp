// The trace view's right button: the menu of the event under the pointer (its default names, the most
// recent name, its properties and its deletion) and the traces menu (reference electrode, automatic
// scaling, the page colours, coloured traces and the time lines). Both menus are built anew each time and
// tracked with the choice returned here, so their ids are private numbers.
//
// An event is never changed in place: a chosen name or edited properties replace it by a changed copy
// through the display file, so that every view and the events bar hear of it.
#include "commons/profile.h"
#include "platform/ui/commdlg.h"
#include "platform/ui/dialog.h"
#include "platform/ui/menu.h"
#include "tracescope/document/dspfile.h"
#include "tracescope/document/vsigfile.h"
#include "tracescope/shell/appcfg.h"
#include "tracescope/shell/sigapp.h"
#include "tracescope/tools/channelsselectortool.h"
#include "tracescope/tools/tracetool.h"
#include "tracescope/traceview/tracevw.h"
#include "wavestore/model/logmtg.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"
#include "workbench/framework/workbenchmodule.h"
#include "workbench/reviewbars/chnnlbar.h"
#include "workbench/reviewbars/verticallayout.h"

namespace {

// Both menus open this far right of the pointer.
constexpr int kMenuOffsetX = 8;
constexpr UINT kMenuFlags = TPM_RETURNCMD | TPM_NONOTIFY;

// ---- The event menu ----
constexpr UINT kEventProperties = 100;
constexpr UINT kEventRecentName = 150;
constexpr UINT kEventDelete = 200;
constexpr const char* kNoRecentName = "<#Empty>";
constexpr UINT kMenusSectionGroupType = 1;
constexpr UINT kAccessNames = 0x2;
constexpr UINT kAccessDelete = 0x4;
constexpr UINT kPropertiesText = 5121;
constexpr UINT kDeleteText = 5125;
constexpr UINT kSectionPropertiesText = 5128;
constexpr UINT kSectionDeleteText = 5136;

// ---- The traces menu ----
constexpr UINT kAutoScale = 250;
constexpr UINT kAutoScaleOff = 300;
constexpr UINT kTimelineColor = 100;
constexpr UINT kBackgroundColor = 150;
constexpr UINT kGridColor = 175;
constexpr UINT kWatermarkColor = 200;
constexpr UINT kColorTraces = 350;
constexpr UINT kNoTimelines = 1;  // "<None>" in either time-line pop-up
constexpr UINT kFirstTimelineCount = 2;
constexpr UINT kLastTimelineCount = 30;
constexpr UINT kFirstElectrode = 490;
constexpr int kElectrodesPerColumn = 32;
constexpr UINT kTimelineColorText = 4;
constexpr UINT kBackgroundColorText = 5;
constexpr UINT kWatermarkColorText = 6;
constexpr UINT kTimelineCountText = 7;
constexpr UINT kTimelineIntervalText = 8;
constexpr UINT kColorTracesText = 9;
constexpr UINT kNoneText = 5040;
constexpr UINT kAutoScaleOffText = 23082;
constexpr UINT kAutoScaleText = 23088;
constexpr UINT kGridColorText = 23091;
constexpr UINT kReferenceText = 60167;

// The time-line intervals offered: the item's id, its text and its value in seconds.
struct IntervalItem {
  UINT id;
  const char* text;
  double seconds;
};
constexpr IntervalItem kIntervals[] = {{34, "0.2", 0.2}, {35, "1", 1},   {40, "2", 2},   {45, "3", 3},  {50, "5", 5},
                                       {55, "10", 10},   {60, "20", 20}, {65, "30", 30}, {70, "60", 60}};

// The channel types whose first electrodes may become the reference.
BOOL IsReferenceType(UINT type) {
  return type == 1 || type == 2 || type == 3 || type == 4 || type == 7 || type == 8 || type == 30;
}

// The distinct first electrodes of those channels of the recording montage, in channel order.
void ReferenceElectrodes(const CVSigFile& fileSet, CStringArray& names) {
  const CPhysicalMontage* physical = fileSet.GetPhysicalMontage();
  const CRecordingMontage* recording = physical ? physical->GetRecordingMontageAt(0) : nullptr;
  if (!recording) return;
  for (UINT c = 0; c < recording->GetNumChannels(); ++c) {
    if (!IsReferenceType(recording->GetType(c))) continue;
    const CString name(recording->GetElectrodeName1(c));
    BOOL known = FALSE;
    for (INT_PTR i = 0; i < names.GetSize() && !known; ++i) known = names[i] == name;
    if (!known) names.Add(name);
  }
}

// Some channel of the display file's montage is both shown and selected.
BOOL AnyShownSelected(CDspFile& file) {
  const CLogicalMontage* montage = file.GetMontage();
  if (!montage) return FALSE;
  for (UINT c = 0; c < montage->GetNumChannels(); ++c)
    if (file.IsChannelShown(static_cast<int>(c)) && file.IsChannelSelected(static_cast<int>(c))) return TRUE;
  return FALSE;
}

// The sub-menu is handed to the menu as a pop-up item; the menu owns it from then on.
void AppendPopup(CMenu& menu, CMenu& popup, UINT textId) {
  menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(popup.Detach()), KvtLoadString(textId));
}

// The reader's choice to take the most recent name when an event's properties changed it.
BOOL ApplyMruEvent() {
  CFileProfile profile;
  if (!profile.Open(CAppCfg::ProgramIniPath(), 1)) return FALSE;
  CString value;
  profile.Read("Trace-View", "Apply MRU event", value, "");
  profile.Close();
  return value == "Yes";
}

}  // namespace

void CTraceView::OnRButtonDown(UINT, CPoint point) {
  // 1.
  m_bInContextMenu = TRUE;
  // 2. The channels selector tool started by "&Orvelle" takes the button.
  if (m_pTool && m_pTool->IsKindOf(RUNTIME_CLASS(CChannelsSelectorTool)) && m_nChannelsSelectorMode == 0) {
    m_pTool->OnRButtonDown(point.x, point.y);
    m_bInContextMenu = FALSE;
    return;
  }
  // 3.
  if (CChannelBar* bar = GetChannelBar(); bar && bar->GetSafeHwnd()) bar->ClearSelectedChan(1);
  // 4.
  if (m_bDragItemBegin || m_bDragItemEnd || m_bDragItemMove) {
    m_bInContextMenu = FALSE;
    return;
  }
  // 5.
  if (!m_pDragItem && AnnotationTipHitTest(static_cast<int>(point.x * m_dPointsPerPixel), point.y, m_nTipHitKind))
    m_pDragItem = const_cast<CStatusItem*>(m_AnnTipList.GetCurrentEvent());
  // 6.
  if (m_pDragItem) {
    ShowEventMenu(point);
    return;
  }
  // 7.
  m_bInContextMenu = FALSE;
  UINT top = 0, bottom = 0;
  if (!m_pLayout) return;
  m_pLayout->GetTracesBand(top, bottom);
  if (point.y >= static_cast<int>(top)) ShowTracesMenu(point);
}

void CTraceView::ShowEventMenu(CPoint point) {
  CDspFile* file = GetDspFile();
  CVSigFile* fileSet = file ? file->GetVSigFile() : nullptr;
  CStatusItem* item = m_pDragItem;
  const CStatusGroup* group = item ? item->GetGroup() : nullptr;
  if (!fileSet || !group) {
    m_pDragItem = nullptr;
    m_bInContextMenu = FALSE;
    return;
  }
  // 1. The event is drawn selected while its menu is open.
  fileSet->AddSelectedItem(item);
  m_bRedrawPage = TRUE;
  UpdateWindow();

  // 2.
  const BOOL readOnly = fileSet->IsReadOnly();
  const CString groupName = group->GetGroupName();
  const UINT access = group->GetGroupAccess();
  const int names = group->GetNumDefaultEventNames();
  CMenu menu;
  menu.CreatePopupMenu();
  BOOL namesAdded = FALSE;
  if (group->GetGroupID().CompareNoCase(kPapGroup) != 0 && !readOnly) {
    const CString recent = fileSet->GetMruEventName(groupName);
    if (recent != kNoRecentName && names >= 2) {
      menu.AppendMenu(MF_STRING, kEventRecentName, recent);
      menu.AppendMenu(MF_SEPARATOR);
    }
    if (access & kAccessNames) {
      for (int k = 0; k < names; ++k) menu.AppendMenu(MF_STRING, static_cast<UINT_PTR>(k + 1), group->GetDefaultEventNameAt(k));
      namesAdded = names > 0;
    }
  }
  if (namesAdded) menu.AppendMenu(MF_SEPARATOR);
  const BOOL section = group->GetGroupType() == kMenusSectionGroupType;
  CString propertiesText(KvtLoadString(kPropertiesText));
  CString deleteText(KvtLoadString(kDeleteText));
  if (section) {
    const CString name = item->GetName().IsEmpty() ? groupName : item->GetName();
    propertiesText.Format(KvtLoadString(kSectionPropertiesText), name.GetString());
    deleteText.Format(KvtLoadString(kSectionDeleteText), name.GetString());
  }
  menu.AppendMenu(MF_STRING, kEventProperties, propertiesText);
  if ((access & kAccessDelete) && !readOnly &&
      (!section || fileSet->IsSectionGroupShown(fileSet->GetSectionGroupNumber(group)))) {
    menu.AppendMenu(MF_SEPARATOR);
    menu.AppendMenu(MF_STRING, kEventDelete, deleteText);
  }

  // 3.
  CPoint screen = point;
  ClientToScreen(&screen);
  const UINT chosen = static_cast<UINT>(menu.TrackPopupMenu(kMenuFlags, screen.x + kMenuOffsetX, screen.y, this));
  if (!m_pDragItem) {
    // The event went while its menu was open.
    Beep(400, 100);
    menu.DestroyMenu();
    fileSet->ClearSelectedItems();
    m_bInContextMenu = FALSE;
    return;
  }
  item = m_pDragItem;
  CStatusItem* copy = CopyEvent(*item);
  fileSet->ClearSelectedItems();
  if (chosen == kEventProperties) {
    const BOOL editReadOnly = !((access & kAccessNames) && !readOnly);
    if (m_StsItmManager.Edit(copy, editReadOnly, this, nullptr)) {
      const CString name = copy->GetName();
      ReplaceEvent(item, copy);
      if (ApplyMruEvent()) fileSet->SetMruEventName(groupName, name, 1);
    } else {
      delete copy;
      m_pDragItem = nullptr;
    }
  } else if (chosen == kEventRecentName) {
    const CString name = fileSet->GetMruEventName(groupName);
    COLORREF color = group->GetGroupColor();
    for (int k = 0; k < names; ++k) {
      if (group->GetDefaultEventNameAt(k) == name) {
        color = group->GetDefaultEventColorAt(k);
        break;
      }
    }
    copy->SetName(name);
    copy->SetColor(color);
    ReplaceEvent(item, copy);
  } else if (chosen == kEventDelete) {
    delete copy;
    file->DeleteStatusItem(item, 1);
    m_pDragItem = nullptr;
  } else if (chosen >= 1 && static_cast<int>(chosen) <= names) {
    const int k = static_cast<int>(chosen) - 1;
    const CString name = group->GetDefaultEventNameAt(k);
    copy->SetName(name);
    copy->SetColor(group->GetDefaultEventColorAt(k));
    if (names > 1) fileSet->SetMruEventName(groupName, name, 1);
    ReplaceEvent(item, copy);
  } else {
    // Nothing chosen.
    delete copy;
    m_pDragItem = nullptr;
  }
  // 4.
  m_bInContextMenu = FALSE;
  menu.DestroyMenu();
}

void CTraceView::ShowTracesMenu(CPoint point) {
  CDspFile* file = GetDspFile();
  CVSigFile* fileSet = file ? file->GetVSigFile() : nullptr;
  if (!fileSet) return;
  CAppCfg& config = GetRunningAppCfg();
  const int mode = GetReviewMode();
  const BOOL fullMenu = mode == 0 || mode == 3;
  const BOOL inSeconds = config.GetTimelinesInSeconds();

  CMenu menu;
  menu.CreatePopupMenu();
  // The reference electrode.
  CStringArray electrodes;  // as their items were added: the item of id 490 + k is electrodes[k]
  if (mode != 3 && !fileSet->IsReadOnly()) {
    CMenu reference;
    reference.CreatePopupMenu();
    CStringArray names;
    ReferenceElectrodes(*fileSet, names);
    for (INT_PTR k = 0; k < names.GetSize(); ++k) {
      const UINT breakColumn = k >= kElectrodesPerColumn && k % kElectrodesPerColumn == 0 ? MF_MENUBARBREAK : 0;
      const UINT id = kFirstElectrode + static_cast<UINT>(electrodes.GetSize());
      if (reference.AppendMenu(MF_STRING | breakColumn, id, names[k])) electrodes.Add(names[k]);
    }
    AppendPopup(menu, reference, kReferenceText);
    menu.AppendMenu(MF_SEPARATOR);
  }
  // Automatic scaling.
  if (fullMenu) {
    const UINT state = AnyShownSelected(*file) ? MF_ENABLED : MF_GRAYED;
    menu.AppendMenu(MF_STRING | state, kAutoScale, KvtLoadString(kAutoScaleText));
    menu.AppendMenu(MF_STRING | state, kAutoScaleOff, KvtLoadString(kAutoScaleOffText));
    menu.AppendMenu(MF_SEPARATOR);
  }
  // The colours.
  menu.AppendMenu(MF_STRING, kTimelineColor, KvtLoadString(kTimelineColorText));
  menu.AppendMenu(MF_STRING, kBackgroundColor, KvtLoadString(kBackgroundColorText));
  if (fullMenu) {
    menu.AppendMenu(MF_STRING, kGridColor, KvtLoadString(kGridColorText));
    menu.AppendMenu(MF_STRING, kWatermarkColor, KvtLoadString(kWatermarkColorText));
  }
  menu.AppendMenu(MF_STRING | (config.GetColorTraces() ? MF_CHECKED : MF_UNCHECKED), kColorTraces,
                  KvtLoadString(kColorTracesText));
  menu.AppendMenu(MF_SEPARATOR);
  // The time lines: their greatest number, or their interval in seconds.
  const auto checkedIf = [](BOOL on) { return MF_STRING | (on ? MF_CHECKED : MF_UNCHECKED); };
  if (fullMenu && !inSeconds) {
    CMenu count;
    count.CreatePopupMenu();
    const int maximum = file->GetMaximumTimelines();
    count.AppendMenu(checkedIf(maximum == 0), kNoTimelines, KvtLoadString(kNoneText));
    for (UINT n = kFirstTimelineCount; n <= kLastTimelineCount; ++n) {
      CString text;
      text.Format("%u", n);
      count.AppendMenu(checkedIf(maximum == static_cast<int>(n)), n, text);
    }
    AppendPopup(menu, count, kTimelineCountText);
  }
  if (inSeconds) {
    CMenu interval;
    interval.CreatePopupMenu();
    const float current = static_cast<float>(file->GetTimeLineInterval());
    interval.AppendMenu(checkedIf(current == 0.0f), kNoTimelines, KvtLoadString(kNoneText));
    for (const IntervalItem& entry : kIntervals)
      interval.AppendMenu(checkedIf(current == static_cast<float>(entry.seconds)), entry.id, entry.text);
    AppendPopup(menu, interval, kTimelineIntervalText);
  }

  CPoint screen = point;
  ClientToScreen(&screen);
  const UINT chosen = static_cast<UINT>(menu.TrackPopupMenu(kMenuFlags, screen.x + kMenuOffsetX, screen.y, this));
  menu.DestroyMenu();

  double newInterval = file->GetTimeLineInterval();
  if (chosen >= kFirstElectrode && chosen < kFirstElectrode + static_cast<UINT>(electrodes.GetSize())) {
    CreateReferentialMontage(electrodes[chosen - kFirstElectrode]);
    // The display file stays the view's own; its montage is the new one.
    file = GetDspFile();
    if (!file) return;
  } else if (chosen == kAutoScaleOff) {
    if (const CLogicalMontage* montage = file->GetMontage())
      for (UINT c = 0; c < montage->GetNumChannels(); ++c) file->SelectChannel(static_cast<int>(c), 0);
    FillChannelBar();
  } else if (chosen == kAutoScale) {
    if (!AutoScaleSelectedChannels(TRUE)) return;
  } else if (chosen == kNoTimelines) {
    if (inSeconds) {
      newInterval = 0.0;
    } else {
      config.SetMaximumTimelines(0);
      file->SetMaximumTimelines(0);
    }
  } else if (chosen == kTimelineColor || chosen == kBackgroundColor || chosen == kGridColor ||
             chosen == kWatermarkColor) {
    COLORREF& color = chosen == kTimelineColor     ? m_clrTimeline
                      : chosen == kBackgroundColor ? m_clrBackground
                      : chosen == kGridColor       ? m_clrGrid
                                                   : m_clrStageWatermark;
    CColorDialog dialog(color, CC_FULLOPEN, this);
    if (dialog.DoModal() == IDOK) color = dialog.GetColor();
  } else if (chosen == kColorTraces) {
    config.SetColorTraces(!config.GetColorTraces());
  } else {
    for (const IntervalItem& entry : kIntervals)
      if (chosen == entry.id) newInterval = entry.seconds;
  }
  // Every outcome but an empty page keeps the colours and the interval and shows the page again.
  config.SetGridColor(m_clrGrid);
  config.SetTimelineColor(m_clrTimeline);
  config.SetStageWatermarkColor(m_clrStageWatermark);
  config.SetBackgroundColor(m_clrBackground);
  config.SetTimeLineInterval(newInterval);
  file->SetTimeLineInterval(newInterval);
  if (chosen >= kFirstTimelineCount && chosen <= kLastTimelineCount) {
    config.SetMaximumTimelines(chosen);
    file->SetMaximumTimelines(static_cast<int>(chosen));
  }
  m_bRedrawPage = TRUE;
  Invalidate(TRUE);
  UpdateStatusText();
}
