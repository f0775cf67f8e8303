/*
 * Keeps the electrode editor's last choices in a profile and reads them back. The readers check
 * the file's version, open it and overwrite only the fields whose stored value passes its range
 * check, so what the caller passes in serves as the default. The mesh type is read first because
 * the row limit and the use of columns depend on it. Both writers set the same Electrode key,
 * which ReadLastWasElectrode later reports.
 */
#include "archivist/montage/electrodesdef.h"

#include <cmath>

#include "bedrock/userroot.h"
#include "commons/commonsutil.h"
#include "commons/profile.h"
#include "wavestore/model/elecgroup.h"

namespace electrodesdef {

namespace {

constexpr char kFileName[] = "ElectrodesDef.Ini";
constexpr char kGeneral[] = "General";
constexpr char kElectrodeKey[] = "Electrode";
constexpr char kGroup[] = "GroupElectrode";
constexpr unsigned kMajor = 1;
constexpr unsigned kMinor = 0;

// The integer key when it lies in [low, high]; otherwise the value stays.
void ReadInRange(CProfile& profile, LPCSTR key, int low, int high, int& value) {
  int read = 0;
  if (profile.Read(kGroup, key, read, value) && read >= low && read <= high) value = read;
}

// Values pass through a float, so 2.5 returns exactly and 2.3 as the nearest float. An
// InterContactDis of 25 is above 20 and leaves the old distance.
void ReadInRange(CProfile& profile, LPCSTR key, double low, double high, double& value) {
  float read = 0;
  if (profile.Read(kGroup, key, read, static_cast<float>(value)) && std::isfinite(read) && read >= low &&
      read <= high)
    value = read;
}

}  // namespace

CString ProfilePath() { return CString(KvtGetUserPath()) + kFileName; }

int ReadLastWasElectrode(int current) {
  const CString path = ProfilePath();
  VerifyIniFileVersion(path, kMajor, kMinor, 0);
  CFileProfile profile;
  if (!profile.Open(path, 1)) return current;
  int value = current;
  profile.Read(kGeneral, kElectrodeKey, value, current);
  profile.Close();
  // Any nonzero number in the file counts as a single electrode.
  return value ? 1 : 0;
}

void ReadGroupSettings(CProfile& profile, GroupSettings& settings) {
  ReadInRange(profile, "MeshType", CElecGroup::kGrid, CElecGroup::kEpidural, settings.type);
  // Counts that do not fit the type that was read fall back to the type's own defaults.
  const int rowLimit = CElecGroup::GetRowLimit(settings.type);
  // Done before NumRow is read: if the limit were 4, the default 8 would become 4, and a stored 9
  // would leave it at 4.
  if (settings.rows < 1 || settings.rows > rowLimit) settings.rows = rowLimit;
  ReadInRange(profile, "NumRow", 1, rowLimit, settings.rows);
  if (settings.type == CElecGroup::kGrid) {
    ReadInRange(profile, "NumColumn", 1, CElecGroup::kMaxColumns, settings.columns);
  } else {
    settings.columns = 1;
  }
  ReadInRange(profile, "InterContactDis", 1.0, 20.0, settings.distance);
  ReadInRange(profile, "ContactSize", 1.0, 10.0, settings.size);
  UINT colour = settings.colour;
  // A COLORREF holds its colour in the low 24 bits, so a larger number such as 0x1000000 is
  // ignored.
  if (profile.Read(kGroup, "Red", colour, colour) && colour <= 0xFFFFFF) settings.colour = colour;
  ReadInRange(profile, "NameSequence", 1, 2, settings.sequence);
  ReadInRange(profile, "OriginalPoint", 1, 4, settings.origin);
}

void ReadGroupSettings(GroupSettings& settings) {
  const CString path = ProfilePath();
  VerifyIniFileVersion(path, kMajor, kMinor, 0);
  CFileProfile profile;
  if (!profile.Open(path, 1)) return;
  ReadGroupSettings(profile, settings);
  profile.Close();
}

void WriteGroup(const GroupSettings& settings) {
  CFileProfile profile;
  if (!profile.Open(ProfilePath(), 0)) return;
  profile.Write(kGroup, "MeshType", settings.type);
  profile.Write(kGroup, "NumRow", settings.rows);
  profile.Write(kGroup, "NumColumn", settings.columns);
  profile.Write(kGroup, "InterContactDis", settings.distance);
  profile.Write(kGroup, "ContactSize", settings.size);
  profile.Write(kGroup, "Red", static_cast<UINT>(settings.colour));
  profile.Write(kGroup, "NameSequence", settings.sequence);
  profile.Write(kGroup, "OriginalPoint", settings.origin);
  profile.Write(kGeneral, kElectrodeKey, 0);
  profile.Close();
}

// The group keys are left alone, so the last group's settings survive for the next group.
void WriteElectrode() {
  CFileProfile profile;
  if (!profile.Open(ProfilePath(), 0)) return;
  profile.Write(kGeneral, kElectrodeKey, 1);
  profile.Close();
}

}  // namespace electrodesdef
