// Removing what a new physical montage leaves without a channel: groups bound to a channel that no montage
// shows any more, and, where the file has groups whose events name their own channels, those events. Both
// the recording handle and the status file do this when their physical montage is replaced.
#pragma once

#include "wavestore/model/physmtg.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/reformmtg.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"

namespace wavestore {

// Whether a recording montage of the physical montage, or one of their reformatted montages, shows a
// channel with this label. A null montage shows none.
inline bool IsLabelShownBy(const CPhysicalMontage* montage, const CString& label) {
  if (!montage) return false;
  for (UINT r = 0; r < montage->GetNumRecordingMontages(); ++r) {
    const CRecordingMontage* recording = montage->GetRecordingMontageAt(static_cast<int>(r));
    if (recording->IsLabelUsed(label)) return true;
    for (UINT f = 0; f < recording->GetNumReformatedMontages(); ++f)
      if (recording->GetReformatedMontageAt(static_cast<int>(f))->IsLabelUsed(label)) return true;
  }
  return false;
}

// Holder offers GetNumGroups, GetGroupAt, DeleteGroupAt, GetNumStatusItems, GetStatusItemAt and
// DeleteStatusItemAt, as both status holders do.
template <class Holder>
void PruneForNewMontage(Holder& holder, const CPhysicalMontage* newMontage) {
  constexpr UINT kGroupChannel = 0;                         // the group's own channel
  constexpr UINT kEventChannels = static_cast<UINT>(-2);    // each event names its channel
  bool checkEvents = false;
  for (UINT i = holder.GetNumGroups(); i-- > 0;) {
    const CStatusGroup* group = holder.GetGroupAt(i);
    UINT channelType = group->GetGroupChannelType();
    if (channelType == kEventChannels) {
      checkEvents = true;
    } else if (channelType == kGroupChannel && !IsLabelShownBy(newMontage, group->GetGroupChannel())) {
      holder.DeleteGroupAt(i);
      checkEvents = true;
    }
  }
  if (!checkEvents) return;
  for (UINT i = holder.GetNumStatusItems(); i-- > 0;) {
    const CString& channel = holder.GetStatusItemAt(i)->GetChannel();
    if (!channel.IsEmpty() && !IsLabelShownBy(newMontage, channel)) holder.DeleteStatusItemAt(i);
  }
}

}  // namespace wavestore
