// What the sensitivity, scale and grid settings share: a list of float levels for each type (trace types 1
// to 32, or the three spectral scale kinds), built-in default lists, the per-user profile that keeps the
// lists and the binary archive that mirrors them.
//
// Profile: section "Version" ("Major" 1, "Minor" 0) guards the file; the holder's section holds one key per
// type (its name made from the holder's key format and the type number), the levels written with "%g" and
// joined by commas without blanks. A missing key or an empty value stands for the type's default list.
//
// Archive (little-endian): a 16-bit schema number, 1; then for each type in order a 16-bit count and that
// many 32-bit IEEE floats. A greater schema, a short file or a missing one is refused as a whole: the lists
// stay as they were. The file is written through the platform's safe replacement, so a write that fails
// leaves the previous archive whole.
//
// A type outside 1 to the holder's count is a failed precondition reported under the holder's source name;
// when the user goes on, the call answers as a type without levels would and changes nothing. Lookups read
// only inside the lists, whatever the profile or the archive held (an empty list included).
//
// Used on the user-interface thread only; no locking.
#pragma once

#include <vector>

#include "commons/numarray.h"
#include "platform/base/cstring.h"
#include "platform/base/object.h"
#include "platform/base/types.h"

class CLevelListDlg;

class CLevelLists : public CObject {
  DECLARE_DYNAMIC(CLevelLists)
 public:
  ~CLevelLists() override;

  // The type's list becomes a copy of its default list.
  void SetDefaults(UINT type);
  // The type's default list, owned by the holder.
  CFloatArray* GetDefaults(UINT type);
  // Reloads every list from the archive; 1 on success, 0 on any file or archive error (the lists are then
  // unchanged).
  int Refresh();
  // Writes the archive; 1 on success, 0 on any file or archive error (the previous archive is then whole).
  int Update();

 protected:
  // count: the number of types; unit: the source name of failed preconditions; archive and profile: the
  // files' paths; keyFormat: the profile's key of a type, "TT_%d" say.
  CLevelLists(UINT count, LPCSTR unit, LPCSTR archive, LPCSTR profile, LPCSTR keyFormat);

  // The type when it lies in 1 to the count; otherwise reports the failed precondition and gives 0, whose
  // lists stay empty.
  UINT Checked(UINT type) const {
    if (type - 1 < m_nCount) return type;
    return Refuse(__LINE__);
  }
  // Reports a failed precondition at the line; gives 0.
  UINT Refuse(LONG line) const;

  const CFloatArray& Levels(UINT type) const { return m_levels[Checked(type)]; }
  UINT GetCount(UINT type) const { return static_cast<UINT>(Levels(type).GetSize()); }
  // The level at the index; 0 after reporting an index beyond the list.
  float GetLevelAt(UINT type, UINT index) const;
  // Replaces the level at the index; reports an index beyond the list and then changes nothing. With
  // `ascending` the value must also lie between its neighbours (reported, then stored all the same).
  void SetLevelAt(UINT type, UINT index, float value, bool ascending);

  // Fills the default lists from a table of `width` values per type, row k for type k + 1, in which 0
  // marks an empty place.
  void SetDefaultTable(const float* table, UINT width);
  // The version guard, then every list from the profile's section (the profile is created when missing);
  // a missing or empty key gives a copy of the default list.
  void ReadProfile(LPCSTR section);
  // Takes the working lists of an accepted editor, rewrites the profile's section with a key for every
  // type (other sections keep their text) and writes the archive. Failures of either file are not
  // reported: the lists in memory are the editor's all the same.
  void TakeEdited(const CLevelListDlg& editor, LPCSTR section);
  // The level lists, indexed by type (0 unused), for an editor to copy.
  const CFloatArray* LevelData() const { return m_levels.data(); }

  std::vector<CFloatArray> m_defaults;  // by type; 0 stays empty
  std::vector<CFloatArray> m_levels;    // by type; 0 stays empty

 private:
  void Serialize(CArchive& ar) override;

  UINT m_nCount;
  LPCSTR m_pszUnit;
  CString m_strArchive;
  CString m_strProfile;
  LPCSTR m_pszKeyFormat;
};

// The level lists through which a display steps: kept ascending by every insertion, stepped by Increase and
// Decrease. A sensitivity handed in may be negative (the trace's polarity); the lists hold magnitudes and
// every step keeps the sign of the value passed in.
class CLevelSteps : public CLevelLists {
  DECLARE_DYNAMIC(CLevelSteps)
 public:
  ~CLevelSteps() override;

  // The first (smallest) and the last (largest) level; 0 for a type without levels.
  float GetLimitMin(UINT type) const;
  float GetLimitMax(UINT type) const;
  // The largest level below the magnitude of `value`, or the first level when none lies below; the value
  // itself for a type without levels.
  float Increase(UINT type, float value) const;
  // The smallest level above the magnitude of `value`, or the last level when none lies above; the value
  // itself for a type without levels.
  float Decrease(UINT type, float value) const;
  UINT GetNumSensitivityLevels(UINT type) const { return GetCount(type); }
  float GetSensitivityLevelAt(UINT type, UINT index) const { return GetLevelAt(type, index); }
  void SetSensitivityLevelAt(UINT type, UINT index, float value) { SetLevelAt(type, index, value, true); }
  // Inserts the value in ascending order; a value equal to a level changes nothing. A type without levels
  // takes it as its only level.
  void Add(UINT type, float value);

 protected:
  using CLevelLists::CLevelLists;
};
