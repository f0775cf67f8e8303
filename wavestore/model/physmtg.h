// CPhysicalMontage: the electrodes placed on the patient for one recording, and the recording montages
// defined over them; and CPolar3D, an electrode's place on the unit head sphere.
//
// The montage is a named, ordered list of electrode entries, each with a position (radius, theta, phi);
// a map type (0 none, 1 circle, 2 grid); the electrode groups (each stands in the list as one bracketed entry
// such as "[G]" whose contacts are the group's electrodes, CElecGroup); and the recording montages, bound
// to this montage. It owns its groups and recording montages. Electrode names are unique ignoring case
// (Windows-1252 case rules); the look-ups noted as exact compare with letter case.
//
// The class also holds the suite's table of 158 standard electrodes (name, trace type, unit, position),
// looked up by index or by name ignoring case.
//
// Stored form (object stream, class schema 1), data schema 7: WORD 7, name, WORD electrode count n, the
// names (count and texts), WORD map type, the positions (WORD 3n and 3n doubles, radius/theta/phi per
// entry), the recording montages (count, then each as an object: it refers back to this montage by a
// back-reference), the groups (count, then each CElecGroup as an object). Schemas 0 to 4 have no groups;
// 5 and 6 kept a strip's contact flags in rows 0 and 1 and are laid out anew and rebuilt when read. Every
// read sets phi 90 for the first entry named "Fz". A schema above 7 fails with the bad-schema cause (the
// rest of such a montage cannot be skipped). More than 21,845 electrodes cannot be stored (their 3n
// position values would not fit the 16-bit count): writing them fails with the generic cause before
// anything is written.
//
// Failed preconditions are reported under the unit "mtgs" and the call goes on; an index outside an
// indexed list raises CInvalidArgException.
#pragma once

#include "commons/numarray.h"
#include "platform/base/archive.h"
#include "platform/base/coll_ob.h"
#include "platform/base/cstring.h"
#include "platform/base/object.h"

class CElecGroup;
class CRecordingMontage;

// Position on the unit head sphere. radius: 1 on the scalp, 0 or -1 where the electrode has no place on
// the head (group entries have 0). theta: degrees from the vertex (Cz 0, 90 on the circle through Fpz,
// T3, Oz, T4). phi: azimuth in degrees, counter-clockwise from above, 0 toward T4, 90 toward Fpz.
struct CPolar3D {
  double radius = 0;
  double theta = 0;
  double phi = 0;

  CPolar3D() = default;
  CPolar3D(double r, double t, double p) : radius(r), theta(t), phi(p) {}
};

class CPhysicalMontage : public CObject {
  DECLARE_SERIAL(CPhysicalMontage)
 public:
  static constexpr WORD kSchema = 7;
  // The largest montage whose 3 x n position values fit the 16-bit count of the stored form.
  static constexpr UINT kMaxStoredElectrodes = 21845;

  CPhysicalMontage() = default;
  CPhysicalMontage(const char* name, UINT mapType);
  ~CPhysicalMontage() override;
  CPhysicalMontage(const CPhysicalMontage&) = delete;

  // Deep copy: the recording montages become plain CRecordingMontage objects bound to this montage.
  CPhysicalMontage& operator=(const CPhysicalMontage& other);
  int operator==(const CPhysicalMontage& other) const;
  int operator!=(const CPhysicalMontage& other) const { return !(*this == other); }

  LPCSTR GetMontageName() const { return m_strName; }
  // At most 16 characters (reported, then stored all the same).
  void SetMontageName(const char* name);
  UINT GetMapType() const { return m_nMapType; }
  void SetMapType(UINT mapType);

  // ---- Electrode entries ----
  UINT GetNumElectrodes() const { return m_nElectrodes; }
  LPCSTR GetElectrodeName(UINT i) const;
  CPolar3D GetElectrodePosition(UINT i) const;
  // Stores the name as it comes: no uniqueness test, nothing carried into the montages.
  void SetElectrodeName(UINT i, const char* name);
  void SetElectrodePosition(UINT i, CPolar3D position);
  int AddElectrode(const char* name, CPolar3D position);
  int AddElectrode(CElecGroup* group);
  // 0 for an empty name, a name already in the list (ignoring case), or a name reserved by a group
  // (prefix1 ... prefix(rows x columns)); 1 when inserted before entry i (i = count appends).
  int InsertElectrode(UINT i, const char* name, CPolar3D position);
  // Inserts the group's bracketed name with the position (0, 0, -1) and takes the group; 0 (the group not
  // taken) for no group or a name already in the list.
  int InsertElectrode(UINT i, CElecGroup* group);
  // Removes entry i whatever uses it.
  int DeleteElectrodeConfirmed(UINT i);
  // Deletes entry i (1) unless a channel uses it (0): a single electrode as electrode 1 or 2, a group by
  // one of its contacts as electrode 1 (ignoring case).
  int DeleteElectrode(UINT i);

  // ---- Changes carried into the recording and reformatted montages ----
  // The counters are the caller's and only grow. Work is applied as it goes: after a refused step, what
  // went before stays done and the result is 0.
  //
  // Renames entry i to newName and carries the name into every channel that uses the old one (electrode 1
  // or 2, ignoring case), into the global and display formulas that no longer compile (token by token) and,
  // with changeLabels, into labels equal to a rewritten formula. With oldName (a contact of group entry i
  // being renamed) the channels on oldName follow and the entry keeps its name. 0 for an entry outside the
  // list, a newName that another entry bears (nothing changed), or a refused replacement.
  virtual int CarryChangeElectrode(UINT i, int* nRecChanged, int* nRefChanged, int* nGlobChanged,
                                   const char* newName, int changeLabels, const char* oldName);
  // Deletes every channel that uses entry i (with a group: whose electrode 1 is one of its contacts), the
  // recording montages that this leaves without channels (last first), then the entry. 0 for an entry
  // outside the list, or when a channel deletion was refused: the entry then stays.
  virtual int CarryDeleteElectrode(UINT i, int* nRecDeleted, int* nRefDeleted, int* nGlobDeleted,
                                   const CElecGroup* group);
  // Puts newGroup in place of the group of entry i. Same layout: the channels on the old contacts move to
  // the new contacts of the same number; changed layout: the channels on the old contacts are deleted and
  // the new group is inserted at i. The entry then reads the new name at (-1, 0, 0), and the montage owns
  // newGroup (1). 0, the group staying the caller's, when another entry bears the new name, or a contact
  // rename or the deletion of the old contacts' channels was refused: the entry then keeps its name and
  // place, and what was done before stays done.
  int ReplaceElecGroupAt(UINT i, CElecGroup* newGroup);
  int IsDepthElectrode(UINT i) const;
  // Exact comparison; -1 when no entry bears the name.
  int GetElectrodeNumber(const char* name) const;
  // 1 when a channel of a recording montage has the name (exactly) as electrode 1 or 2.
  int CheckElectrode(const char* name) const;
  // 1 when a group has an electrode of the name (ignoring case).
  int IsElecOfGroup(const char* name) const;

  // ---- Electrode groups ----
  // The group bearing the bracketed name (ignoring case); null for a name without brackets or none found.
  const CElecGroup* GetElecGroup(const char* name) const;
  // The group named by electrode entry i (an entry index), null when the entry is no group entry.
  const CElecGroup* GetElecGroupAt(int i) const;
  int IsElecGroup(UINT i) const;

  // ---- Recording montages ----
  UINT GetNumRecordingMontages() const { return static_cast<UINT>(m_recMontages.GetSize()); }
  const CRecordingMontage* GetRecordingMontageAt(int i) const;
  CRecordingMontage* GetRecordingMontageAt(int i);
  // Exact comparison of the names.
  const CRecordingMontage* GetRecordingMontage(const char* name) const { return GetRecMtg(name); }
  CRecordingMontage* GetRecordingMontage(const char* name) { return GetRecMtg(name); }
  // A new empty montage bound to this one, appended and owned.
  CRecordingMontage* CreateRecordingMontage();
  // Copies a montage of another physical montage under the name (null: the source's) and, when not 0, the
  // frequency for the base and every channel. 0, nothing added, when the name exists (exactly) or a
  // channel or reformatted montage is refused.
  int ImportRecordingMontage(const CRecordingMontage* src, const char* name, UINT frequency);
  int AddRecordingMontage(CRecordingMontage* montage);
  // Takes the montage (1) unless its name exists (exactly) or a channel names an electrode that is neither
  // an entry nor a group's electrode (0, not taken).
  int InsertRecordingMontageAt(int i, CRecordingMontage* montage);
  void DeleteRecordingMontage(const char* name);
  void DeleteRecordingMontage(CRecordingMontage* montage);
  void DeleteRecordingMontageAt(int i);

  // ---- Standard electrodes ----
  static UINT GetNumStdElectrode();
  static LPCSTR GetStdElecName(UINT i);
  static int IsStdElec(const char* name);
  static UINT GetStdElecTypeCode(const char* name);
  static UINT GetStdElecTypeCode(UINT i);
  static LPCSTR GetStdElecType(const char* name);
  static LPCSTR GetStdElecType(UINT i);
  static UINT GetStdElecUnitCode(const char* name);
  static UINT GetStdElecUnitCode(UINT i);
  static LPCSTR GetStdElecUnit(const char* name);
  static LPCSTR GetStdElecUnit(UINT i);
  static CPolar3D GetStdElecPosition(const char* name);
  static CPolar3D GetStdElecPosition(UINT i);
  // One of the 43 electrodes of the head picture (ignoring case).
  static int IsOnMap(const char* name);

  void Serialize(CArchive& ar) override;

 private:
  CRecordingMontage* GetRecMtg(const char* name) const;
  // Whether the name is an entry or an electrode of a group, ignoring case.
  bool IsKnownElectrode(const CString& name) const;
  void AddElecGroup(CElecGroup* group);
  UINT GetNumElecGroups() const { return static_cast<UINT>(m_groups.GetSize()); }
  CElecGroup* GetGroup(UINT g) const;
  CElecGroup* CreateElecGroup();
  void DeleteElecGroupAt(int g);
  // Removes and deletes the group object itself (not its entry); false when the list does not hold it.
  bool DeleteElecGroup(const CElecGroup* group);
  // Whether two groups differ in type, name sequence, rows, columns, origin or included positions.
  static bool IsLayoutChanged(const CElecGroup& a, const CElecGroup& b);
  int DeleteElecGroupConfirmed(UINT i);
  void DeleteAllRecordingMontages();
  void DeleteAllElecGroups();
  // Schemas 5 and 6: strip flags move from rows 0 and 1 to column 0; every group is rebuilt.
  void RelayoutOldGroups();

  CString m_strName;
  WORD m_nMapType = 0;
  WORD m_nElectrodes = 0;
  CStringArray m_names;
  CDoubleArray m_positions;  // radius, theta, phi per entry
  CObArray m_recMontages;    // of CRecordingMontage, owned
  CObArray m_groups;         // of CElecGroup, owned
};
