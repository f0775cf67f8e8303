// CTraceScopeRecMtg and CTraceScopeRefMtg: the montages that the review program edits while a recording is
// open. The recording variant makes its reformatted montages as CTraceScopeRefMtg; that variant keeps a
// channel cross-walk so that the montage editor can tell, for each channel of the starting order, where it
// went after the edits: entry i of the cross-walk is the starting position of the channel now at i, 0xFFFF
// for a channel inserted since. The starting order is taken at construction, at assignment and at
// ResetChanCrsWlk.
//
// Stored form: that of the base classes, under the class names "CTraceScopeRecMtg" and
// "CTraceScopeRefMtg" (class schema 1); the cross-walk is not stored. A CTraceScopeRefMtg read from a
// stream starts with an empty cross-walk while it has channels: it answers 0xFFFF to every look-up and
// refuses channel edits until it is assigned from another montage.
//
// A cross-walk that does not hold one entry per channel, and a channel index beyond the count, are reported
// under the unit "mtgs"; edits then give 0 and look-ups 0xFFFF.
#pragma once

#include "wavestore/model/recmtg.h"
#include "wavestore/model/reformmtg.h"

class CTraceScopeRefMtg;

class CTraceScopeRecMtg : public CRecordingMontage {
  DECLARE_SERIAL(CTraceScopeRecMtg)
 public:
  CTraceScopeRecMtg() = default;
  explicit CTraceScopeRecMtg(CPhysicalMontage* physicalMontage) : CRecordingMontage(physicalMontage) {}
  ~CTraceScopeRecMtg() override = default;

  // Copies the montage but its physical montage (this one keeps its own); the reformatted montages become
  // CTraceScopeRefMtg with the current order as starting order.
  CTraceScopeRecMtg& operator=(const CRecordingMontage& other);
  // As above; reformatted montages that are CTraceScopeRefMtg bring their cross-walks along.
  CTraceScopeRecMtg& operator=(const CTraceScopeRecMtg& other);

  // A new, empty CTraceScopeRefMtg bound to this montage, appended to its list and owned by it.
  CTraceScopeRefMtg* CreateReformatedMontage();

 private:
  void Assign(const CRecordingMontage& other, bool withCrossWalks);
};

class CTraceScopeRefMtg : public CReformatedMontage {
  DECLARE_SERIAL(CTraceScopeRefMtg)
 public:
  static constexpr WORD kInserted = 0xFFFF;

  // A new montage has no channel yet: its cross-walk is the empty identity.
  CTraceScopeRefMtg() = default;
  explicit CTraceScopeRefMtg(CRecordingMontage* recordingMontage) : CReformatedMontage(recordingMontage) {}
  ~CTraceScopeRefMtg() override = default;

  // The base assignment, then the current order as the starting order.
  CTraceScopeRefMtg& operator=(const CReformatedMontage& other);
  // The base assignment, then the other's cross-walk.
  CTraceScopeRefMtg& operator=(const CTraceScopeRefMtg& other);

  void Empty() override;
  // The base edit; when it succeeds the cross-walk follows: an inserted channel is 0xFFFF, a replaced one
  // keeps its starting position, a deleted one leaves the cross-walk, swapped and moved ones take theirs
  // along.
  int InsertChannel(UINT position, LPCSTR label, LPCSTR formula, DWORD colour) override;
  int ReplaceChannel(UINT channel, LPCSTR label, LPCSTR formula, DWORD colour) override;
  int DeleteChannel(UINT channel) override;
  int SwapChannel(UINT a, UINT b) override;
  int MoveChannel(const CWordArray& order) override;

  // Takes the current order as the starting order.
  void ResetChanCrsWlk();
  // The starting position of the channel now at i; 0xFFFF for an inserted channel.
  WORD GetChanCrsWlkNewToOrg(WORD i) const;
  // The current position of the channel that was at k; 0xFFFF when it is gone.
  WORD GetChanCrsWlkOrgToNew(WORD k) const;

 private:
  // Reports and gives false when the cross-walk does not hold one entry per channel.
  bool IsCrossWalkWhole() const;

  CWordArray m_crossWalk;
};
