/*
 * Numbers a recording's montages and finds its events by group and montage. Lookups start at
 * RecordingMontage and events are judged by Passes, so the walks and CPassingIndex agree. The
 * index trades memory for repeated walks and starts afresh when the recording changes.
 */
#include "tracescope/shell/addonevents.h"

#include "tracescope/document/vsigfile.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/reformmtg.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"

namespace addonevents {

const CRecordingMontage* RecordingMontage(const CVSigFile* file) {
  const CPhysicalMontage* physical = file ? file->GetPhysicalMontage() : nullptr;
  return physical && physical->GetNumRecordingMontages() > 0 ? physical->GetRecordingMontageAt(0) : nullptr;
}

UINT NumMontages(const CVSigFile* file) {
  const CRecordingMontage* recording = RecordingMontage(file);
  return recording ? 1 + recording->GetNumReformatedMontages() : 0;
}

const CLogicalMontage* MontageAt(const CVSigFile* file, UINT index) {
  const CRecordingMontage* recording = RecordingMontage(file);
  if (!recording) return nullptr;
  if (index == 0) return recording;
  // With three reformatted montages, index 3 gives the one at 2 and index 4 gives null. kNoMontage
  // exceeds the count too, so it gives null.
  if (index > recording->GetNumReformatedMontages()) return nullptr;
  return recording->GetReformatedMontageAt(static_cast<int>(index - 1));
}

bool IsValidMontageIndex(const CVSigFile* file, UINT index) {
  return index == kNoMontage || MontageAt(file, index) != nullptr;
}

bool Passes(const CStatusItem* item, const CStatusGroup* group, const CLogicalMontage* montage) {
  if (item->GetGroup() != group) return false;
  return !montage || item->GetChannel().IsEmpty() || montage->IsLabelUsed(item->GetChannel()) != 0;
}

int WalkToPassing(const CVSigFile* file, const CStatusGroup* group, const CLogicalMontage* montage, UINT n) {
  UINT seen = 0;
  for (int i = 0; i < file->GetNumStatusItems(); ++i) {
    if (!Passes(file->GetStatusItemAt(i), group, montage)) continue;
    // Compares before counting up, so n = 0 returns the first passing event.
    if (seen++ == n) return i;
  }
  return -1;
}

int CountPassing(const CVSigFile* file, const CStatusGroup* group, const CLogicalMontage* montage) {
  int count = 0;
  for (int i = 0; i < file->GetNumStatusItems(); ++i)
    if (Passes(file->GetStatusItemAt(i), group, montage)) ++count;
  return count;
}

const std::vector<int>& CPassingIndex::Positions(const CVSigFile* file, UINT group, UINT montage) {
  // Any difference drops the lists of all groups and montages, which ends the life of references
  // returned earlier.
  if (file != m_pFile || file->GetChangeCount() != m_nChanges || file->GetNumStatusItems() != m_nItems) {
    m_positions.clear();
    m_pFile = file;
    m_nChanges = file->GetChangeCount();
    m_nItems = file->GetNumStatusItems();
  }
  const auto key = std::make_pair(group, montage);
  auto found = m_positions.find(key);
  if (found != m_positions.end()) return found->second;
  // Creates the entry before the walk, so an empty result is remembered too. Later insertions into
  // a std::map leave this reference valid.
  std::vector<int>& positions = m_positions[key];
  const CStatusGroup* wanted = file->GetGroupAt(group);
  const CLogicalMontage* filter = montage == kNoMontage ? nullptr : MontageAt(file, montage);
  for (int i = 0; i < m_nItems; ++i)
    if (Passes(file->GetStatusItemAt(i), wanted, filter)) positions.push_back(i);
  return positions;
}

}  // namespace addonevents
