/*
 * Keeps the electrodes of a montage as parallel lists of names and positions, and owns the
 * electrode groups and the recording montages built on them. Channels refer to electrodes by name,
 * so renaming or deleting an entry means searching the channels of the recording montages first;
 * the Carry methods change those channels and then the entry, while DeleteElectrode refuses when
 * it finds a use. A group takes one entry, under the group's name, and its contacts are found only
 * through the group object. A fixed table gives type, unit and position for standard names.
 * Serialize writes the lists and then the owned objects, and brings older stored forms up to date.
 */
#include "wavestore/model/physmtg.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "bedrock/assertion.h"
#include "commons/commonsutil.h"
#include "platform/base/exceptions.h"
#include "wavestore/model/elecgroup.h"
#include "wavestore/model/ownedobject.h"
#include "wavestore/model/recmtg.h"

namespace {

const char kPhysMtgUnit[] = "mtgs";

// One row of the standard table. The type and unit are the codes that KvtGetTraceTypeName and
// KvtGetUnitName turn into text; the angles are in degrees. The radius is 1 for a place on the
// scalp and -1 otherwise, also for A1 and A2, which carry angles all the same.
struct StdElectrode {
  const char* name;
  UINT type;
  UINT unit;
  double radius, theta, phi;
};

// The standard electrodes: the 10-20 and 10-10 scalp positions (theta from the vertex, phi counter-clockwise
// from T4), then the sensors without a place on the head with their trace type and unit.
const StdElectrode kStdElectrodes[] = {
    {"Loc", 7, 1, -1, 0, 0},  // 0
    {"Roc", 7, 1, -1, 0, 0},  // 1
    {"Sp1", 1, 1, -1, 0, 0},  // 2
    {"Sp2", 1, 1, -1, 0, 0},  // 3
    {"Nz", 1, 1, 1, 112.5, 90},  // 4
    {"Fp1", 1, 1, 1, 90, 108},  // 5
    {"Fpz", 1, 1, 1, 90, 90},  // 6
    {"Fp2", 1, 1, 1, 90, 72},  // 7
    {"AF7", 1, 1, 1, 90, 126},  // 8
    {"AF3", 1, 1, 1, 76.8, 118},  // 9
    {"AFz", 1, 1, 1, 67.5, 90},  // 10
    {"AF4", 1, 1, 1, 76.8, 62},  // 11
    {"AF8", 1, 1, 1, 90, 54},  // 12
    {"F9", 1, 1, 1, 103.7, 149.4},  // 13
    {"F7", 1, 1, 1, 90, 144},  // 14
    {"F5", 1, 1, 1, 76.9, 136.9},  // 15
    {"F3", 1, 1, 1, 64, 129.1},  // 16
    {"F1", 1, 1, 1, 52.9, 112},  // 17
    {"Fz", 1, 1, 1, 45, 90},  // 18
    {"F2", 1, 1, 1, 52.9, 68},  // 19
    {"F4", 1, 1, 1, 64, 50.9},  // 20
    {"F6", 1, 1, 1, 76.9, 43.1},  // 21
    {"F8", 1, 1, 1, 90, 36},  // 22
    {"F10", 1, 1, 1, 103.7, 30.6},  // 23
    {"FT9", 1, 1, 1, 108.7, 164.3},  // 24
    {"FT7", 1, 1, 1, 90, 162},  // 25
    {"FC5", 1, 1, 1, 71, 157.9},  // 26
    {"FC3", 1, 1, 1, 51.7, 151.3},  // 27
    {"FC1", 1, 1, 1, 33.4, 132.7},  // 28
    {"FCz", 1, 1, 1, 22.5, 90},  // 29
    {"FC2", 1, 1, 1, 33.4, 47.3},  // 30
    {"FC4", 1, 1, 1, 51.7, 28.7},  // 31
    {"FC6", 1, 1, 1, 71, 22.1},  // 32
    {"FT8", 1, 1, 1, 90, 18},  // 33
    {"FT10", 1, 1, 1, 108.7, 15.7},  // 34
    {"A1", 1, 1, -1, 120, 180},  // 35
    {"T9", 1, 1, 1, 112.5, 180},  // 36
    {"T3", 1, 1, 1, 90, 180},  // 37
    {"C5", 1, 1, 1, 62.5, 180},  // 38
    {"C3", 1, 1, 1, 45, 180},  // 39
    {"C1", 1, 1, 1, 22.5, 180},  // 40
    {"Cz", 1, 1, 1, 0, 0},  // 41
    {"C2", 1, 1, 1, 22.5, 0},  // 42
    {"C4", 1, 1, 1, 45, 0},  // 43
    {"C6", 1, 1, 1, 62.5, 0},  // 44
    {"T4", 1, 1, 1, 90, 0},  // 45
    {"T10", 1, 1, 1, 112.5, 0},  // 46
    {"A2", 1, 1, -1, 120, 0},  // 47
    {"TP9", 1, 1, 1, 108.7, 195.7},  // 48
    {"TP7", 1, 1, 1, 90, 198},  // 49
    {"CP5", 1, 1, 1, 71, 202.1},  // 50
    {"CP3", 1, 1, 1, 51.7, 208.7},  // 51
    {"CP1", 1, 1, 1, 33.4, 227.3},  // 52
    {"CPz", 1, 1, 1, 22.5, 270},  // 53
    {"CP2", 1, 1, 1, 33.4, 312.7},  // 54
    {"CP4", 1, 1, 1, 51.7, 331.3},  // 55
    {"CP6", 1, 1, 1, 71, 337.9},  // 56
    {"TP8", 1, 1, 1, 90, 342},  // 57
    {"TP10", 1, 1, 1, 108.7, 344.3},  // 58
    {"P9", 1, 1, 1, 103.7, 210.6},  // 59
    {"T5", 1, 1, 1, 90, 216},  // 60
    {"P5", 1, 1, 1, 76.9, 223.1},  // 61
    {"P3", 1, 1, 1, 64, 230.9},  // 62
    {"P1", 1, 1, 1, 52.9, 248},  // 63
    {"Pz", 1, 1, 1, 45, 270},  // 64
    {"P2", 1, 1, 1, 52.9, 292},  // 65
    {"P4", 1, 1, 1, 64, 309.1},  // 66
    {"P6", 1, 1, 1, 76.9, 316.9},  // 67
    {"T6", 1, 1, 1, 90, 324},  // 68
    {"P10", 1, 1, 1, 103.7, 329.4},  // 69
    {"PO7", 1, 1, 1, 90, 234},  // 70
    {"PO3", 1, 1, 1, 76.8, 242},  // 71
    {"POz", 1, 1, 1, 67.5, 270},  // 72
    {"PO4", 1, 1, 1, 76.8, 298},  // 73
    {"PO8", 1, 1, 1, 90, 306},  // 74
    {"O1", 1, 1, 1, 90, 252},  // 75
    {"Oz", 1, 1, 1, 90, 270},  // 76
    {"O2", 1, 1, 1, 90, 288},  // 77
    {"Iz", 1, 1, 1, 112.5, 270},  // 78
    {"REF", 1, 1, -1, 0, 0},  // 79
    {"T1", 1, 1, -1, 0, 0},  // 80
    {"T2", 1, 1, -1, 0, 0},  // 81
    {"P7", 1, 1, 1, 90, 216},  // 82
    {"T8", 1, 1, 1, 90, 0},  // 83
    {"T7", 1, 1, 1, 90, 180},  // 84
    {"P8", 1, 1, 1, 90, 324},  // 85
    {"Chin", 3, 1, -1, 0, 0},  // 86
    {"Rleg", 3, 1, -1, 0, 0},  // 87
    {"Lleg", 3, 1, -1, 0, 0},  // 88
    {"Legs", 3, 1, -1, 0, 0},  // 89
    {"EMG1a", 3, 1, -1, 0, 0},  // 90
    {"EMG1b", 3, 1, -1, 0, 0},  // 91
    {"EMG2a", 3, 1, -1, 0, 0},  // 92
    {"EMG2b", 3, 1, -1, 0, 0},  // 93
    {"EMG3a", 3, 1, -1, 0, 0},  // 94
    {"EMG3b", 3, 1, -1, 0, 0},  // 95
    {"EMG4a", 3, 1, -1, 0, 0},  // 96
    {"EMG4b", 3, 1, -1, 0, 0},  // 97
    {"Eref26", 3, 1, -1, 0, 0},  // 98
    {"Eref27", 3, 1, -1, 0, 0},  // 99
    {"Eref28", 3, 1, -1, 0, 0},  // 100
    {"Eref29", 3, 1, -1, 0, 0},  // 101
    {"Eref30", 3, 1, -1, 0, 0},  // 102
    {"Eref31", 3, 1, -1, 0, 0},  // 103
    {"Eref32", 3, 1, -1, 0, 0},  // 104
    {"Eref33", 3, 1, -1, 0, 0},  // 105
    {"Ebip1", 3, 1, -1, 0, 0},  // 106
    {"TibLa", 3, 1, -1, 0, 0},  // 107
    {"TibLb", 3, 1, -1, 0, 0},  // 108
    {"TibRa", 3, 1, -1, 0, 0},  // 109
    {"TibRb", 3, 1, -1, 0, 0},  // 110
    {"Kinn", 3, 1, -1, 0, 0},  // 111
    {"Nasl", 23, 1, -1, 0, 0},  // 112
    {"Oral", 23, 1, -1, 0, 0},  // 113
    {"Flow", 23, 1, -1, 0, 0},  // 114
    {"Flow1", 23, 1, -1, 0, 0},  // 115
    {"Flow2", 23, 1, -1, 0, 0},  // 116
    {"Flow3", 23, 1, -1, 0, 0},  // 117
    {"Euni1", 23, 1, -1, 0, 0},  // 118
    {"Euni2", 23, 1, -1, 0, 0},  // 119
    {"Euni3", 23, 1, -1, 0, 0},  // 120
    {"Thor", 24, 1, -1, 0, 0},  // 121
    {"Abdo", 24, 1, -1, 0, 0},  // 122
    {"Abd", 24, 1, -1, 0, 0},  // 123
    {"Pap", 18, 5, -1, 0, 0},  // 124
    {"AP1", 18, 5, -1, 0, 0},  // 125
    {"AP2", 18, 5, -1, 0, 0},  // 126
    {"AP3", 18, 5, -1, 0, 0},  // 127
    {"Ecg", 8, 1, -1, 0, 0},  // 128
    {"Ps", 17, 2, -1, 0, 0},  // 129
    {"PHOT", 17, 16, -1, 0, 0},  // 130
    {"Mic", 29, 1, -1, 0, 0},  // 131
    {"Ebip2", 29, 1, -1, 0, 0},  // 132
    {"Temp", 21, 10, -1, 0, 0},  // 133
    {"SpO2", 5, 4, -1, 0, 0},  // 134
    {"OXY", 5, 4, -1, 0, 0},  // 135
    {"HR", 25, 12, -1, 0, 0},  // 136
    {"PRate", 25, 12, -1, 0, 0},  // 137
    {"Bpos", 22, 2, -1, 0, 0},  // 138
    {"POS", 22, 2, -1, 0, 0},  // 139
    {"Light", 27, 15, -1, 0, 0},  // 140
    {"MARK", 28, 16, -1, 0, 0},  // 141
    {"PLTH", 32, 16, -1, 0, 0},  // 142
    {"PLETH", 32, 16, -1, 0, 0},  // 143
    {"Cb1", 9, 1, -1, 0, 0},  // 144
    {"Cb2", 9, 1, -1, 0, 0},  // 145
    {"DC1", 9, 2, -1, 0, 0},  // 146
    {"DC2", 9, 2, -1, 0, 0},  // 147
    {"DC3", 9, 2, -1, 0, 0},  // 148
    {"DC4", 9, 2, -1, 0, 0},  // 149
    {"DC5", 9, 2, -1, 0, 0},  // 150
    {"DC6", 9, 2, -1, 0, 0},  // 151
    {"DC7", 9, 2, -1, 0, 0},  // 152
    {"DC8", 9, 2, -1, 0, 0},  // 153
    {"DC9", 9, 2, -1, 0, 0},  // 154
    {"DC10", 9, 2, -1, 0, 0},  // 155
    {"DC11", 9, 2, -1, 0, 0},  // 156
    {"DC12", 9, 2, -1, 0, 0},  // 157
};
constexpr UINT kNumStd = sizeof(kStdElectrodes) / sizeof(kStdElectrodes[0]);
// The row number is the index that StdAt takes, so a row added or dropped by mistake stops the
// build here.
static_assert(kNumStd == 158);

// The electrodes that the impedance display draws on its head picture.
const char* const kMapElectrodes[] = {
    "T1",  "T2",  "T3",  "T4",  "T5", "T6", "T9", "T10", "Fp1", "Fpz", "Fp2", "Fz",  "F3",  "F4", "F7",
    "F8",  "F9",  "F10", "C3",  "Cz", "C4", "Loc", "Roc", "Sp1", "Sp2", "Pg1", "Pg2", "P3",  "Pz", "P4",
    "P9",  "P10", "O1",  "Oz",  "O2", "A1", "A2", "Cb1", "Cb2", "T7",  "T8",  "P7",  "P8"};
static_assert(sizeof(kMapElectrodes) / sizeof(kMapElectrodes[0]) == 43);

// Searches by name, ignoring case, and gives null for a null or unknown name. A position would not
// identify a row: T3 and T7 both stand at 90, 180, and T5 and P7 both at 90, 216.
const StdElectrode* FindStd(const char* name) {
  if (!name) return nullptr;
  for (const StdElectrode& row : kStdElectrodes)
    if (CString(row.name).CompareNoCase(name) == 0) return &row;
  return nullptr;
}

// An index of 158 or more is reported and gives null, which the callers turn into their default
// values.
const StdElectrode* StdAt(UINT i) {
  KVT_ASSERT(i < kNumStd, kPhysMtgUnit);
  return i < kNumStd ? &kStdElectrodes[i] : nullptr;
}

// Turns the entry name of a group into the bare prefix, [L] into L, which is the form handed to
// CheckNameReservedInGroup.
CString WithoutBrackets(const CString& name) {
  CString prefix = name;
  prefix.Remove('[');
  prefix.Remove(']');
  return prefix;
}

}  // namespace

// The 1 is the class schema known to the archive. The layout of the data has its own number,
// kSchema, which Serialize writes and tests.
IMPLEMENT_SERIAL(CPhysicalMontage, CObject, 1)

CPhysicalMontage::CPhysicalMontage(const char* name, UINT mapType) {
  SetMontageName(name);
  SetMapType(mapType);
}

CPhysicalMontage::~CPhysicalMontage() {
  DeleteAllRecordingMontages();
  DeleteAllElecGroups();
}

void CPhysicalMontage::DeleteAllRecordingMontages() {
  // From the last to the first, so that a removal moves none of the entries still to be visited.
  for (INT_PTR i = m_recMontages.GetSize() - 1; i >= 0; --i) {
    delete m_recMontages.GetAt(i);
    m_recMontages.RemoveAt(i);
  }
}

void CPhysicalMontage::DeleteAllElecGroups() {
  for (INT_PTR g = m_groups.GetSize() - 1; g >= 0; --g) DeleteElecGroupAt(static_cast<int>(g));
}

void CPhysicalMontage::SetMontageName(const char* name) {
  // A name of more than 16 characters is reported but stored whole; the null test comes first
  // because strlen needs a text.
  KVT_ASSERT(!name || strlen(name) <= 16, kPhysMtgUnit);
  m_strName = name;
}

void CPhysicalMontage::SetMapType(UINT mapType) {
  // As with the name, a value above 2 is reported and still stored.
  KVT_ASSERT(mapType <= 2, kPhysMtgUnit);
  m_nMapType = static_cast<WORD>(mapType);
}

// ---- Electrode entries ------------------------------------------------------------------------------

LPCSTR CPhysicalMontage::GetElectrodeName(UINT i) const {
  KVT_ASSERT(i < m_nElectrodes, kPhysMtgUnit);
  return m_names.GetAt(i);
}

// The positions are one flat list with three numbers per electrode in the order radius, theta,
// phi. Electrode 2 has its values at 6, 7 and 8.
CPolar3D CPhysicalMontage::GetElectrodePosition(UINT i) const {
  KVT_ASSERT(i < m_nElectrodes, kPhysMtgUnit);
  return CPolar3D(m_positions.GetAt(3 * i), m_positions.GetAt(3 * i + 1), m_positions.GetAt(3 * i + 2));
}

// Changes the entry alone: no search for a duplicate, and no channel is touched.
// CarryChangeElectrode sees to both before it calls this.
void CPhysicalMontage::SetElectrodeName(UINT i, const char* name) {
  KVT_ASSERT(i < m_nElectrodes, kPhysMtgUnit);
  m_names.SetAt(i, name);
}

void CPhysicalMontage::SetElectrodePosition(UINT i, CPolar3D position) {
  KVT_ASSERT(i < m_nElectrodes, kPhysMtgUnit);
  m_positions.SetAt(3 * i, position.radius);
  m_positions.SetAt(3 * i + 1, position.theta);
  m_positions.SetAt(3 * i + 2, position.phi);
}

int CPhysicalMontage::AddElectrode(const char* name, CPolar3D position) {
  return InsertElectrode(m_nElectrodes, name, position);
}

int CPhysicalMontage::AddElectrode(CElecGroup* group) { return InsertElectrode(m_nElectrodes, group); }

// Gives 0, with both lists unchanged, for a null or empty name, an index past the end, a full
// list, or a name that is taken. Taken means equal to a plain entry, ignoring case, or reserved by
// a group that has an entry.
int CPhysicalMontage::InsertElectrode(UINT i, const char* name, CPolar3D position) {
  KVT_ASSERT(i <= m_nElectrodes, kPhysMtgUnit);
  KVT_ASSERT(name != nullptr, kPhysMtgUnit);
  // An index past the end would leave a gap in the names; the 16-bit count cannot grow past its range.
  if (!name || !*name || i > m_nElectrodes || m_nElectrodes == 0xFFFF) return 0;
  for (UINT e = 0; e < m_nElectrodes; ++e) {
    const CString& entry = m_names.GetAt(e);
    // The contacts of a group have no entries of their own, so comparing names would miss them.
    // The prefix and the size of the group decide whether the new name falls among its contacts.
    if (CElecGroup::IsElecGroup(entry)) {
      const CElecGroup* group = GetElecGroup(entry);
      KVT_ASSERT(group != nullptr, kPhysMtgUnit);
      if (group && CElecGroup::CheckNameReservedInGroup(WithoutBrackets(entry), name, group->GetNumRow(),
                                                        group->GetNumCol()))
        return 0;
    } else if (entry.CompareNoCase(name) == 0) {
      return 0;
    }
  }
  m_names.InsertAt(i, CString(name));
  // All three values go in at the same index, in reverse, each pushing the earlier ones up. For i
  // = 2 they are all inserted at 6, which leaves the radius at 6, theta at 7 and phi at 8.
  m_positions.InsertAt(3 * i, position.phi);
  m_positions.InsertAt(3 * i, position.theta);
  m_positions.InsertAt(3 * i, position.radius);
  ++m_nElectrodes;
  return 1;
}

// The montage takes over the group only on success. AddElecGroup comes after every refusal, so
// with 0 the group still belongs to the caller.
int CPhysicalMontage::InsertElectrode(UINT i, CElecGroup* group) {
  KVT_ASSERT(i <= m_nElectrodes, kPhysMtgUnit);
  if (!group || i > m_nElectrodes || m_nElectrodes == 0xFFFF) return 0;
  for (UINT e = 0; e < m_nElectrodes; ++e)
    if (m_names.GetAt(e).CompareNoCase(group->GetName()) == 0) return 0;
  m_names.InsertAt(i, CString(group->GetName()));
  m_positions.InsertAt(3 * i, -1.0);
  m_positions.InsertAt(3 * i, 0.0);
  m_positions.InsertAt(3 * i, 0.0);
  ++m_nElectrodes;
  AddElecGroup(group);
  return 1;
}

// Does not look at the montages; DeleteElectrode and CarryDeleteElectrode do that before they come
// here. The name and its three position values go together, for i = 2 the values 6 to 8, or all
// later entries would get wrong positions.
int CPhysicalMontage::DeleteElectrodeConfirmed(UINT i) {
  KVT_ASSERT(m_nElectrodes > 0, kPhysMtgUnit);
  m_names.RemoveAt(i);
  m_positions.RemoveAt(3 * i, 3);
  --m_nElectrodes;
  return 1;
}

// Decided by the radius alone. Everything below 1 counts, so an entry with the -1 of a sensor
// without a place on the head gives 1 too.
int CPhysicalMontage::IsDepthElectrode(UINT i) const { return m_positions.GetAt(3 * i) < 1; }

// The comparison is exact, unlike the duplicate test of InsertElectrode: fp1 does not find Fp1.
int CPhysicalMontage::GetElectrodeNumber(const char* name) const {
  if (!name) return -1;
  for (UINT e = 0; e < m_nElectrodes; ++e)
    if (m_names.GetAt(e) == name) return static_cast<int>(e);
  return -1;
}

// Tells whether a channel of some recording montage uses the name on either side. The CString
// around each name makes this an exact comparison of text, not of pointers.
int CPhysicalMontage::CheckElectrode(const char* name) const {
  if (!name) return 0;
  for (UINT m = 0; m < GetNumRecordingMontages(); ++m) {
    const CRecordingMontage* montage = GetRecordingMontageAt(static_cast<int>(m));
    for (UINT c = 0; c < montage->GetNumChannels(); ++c)
      if (CString(montage->GetElectrodeName1(c)) == name || CString(montage->GetElectrodeName2(c)) == name)
        return 1;
  }
  return 0;
}

int CPhysicalMontage::IsElecOfGroup(const char* name) const {
  for (UINT g = 0; g < GetNumElecGroups(); ++g)
    if (GetGroup(g)->IsElectrodeExist(name)) return 1;
  return 0;
}

// A name is known as an entry or as a contact of a group; the second search is needed because
// contacts do not appear in the list of names.
bool CPhysicalMontage::IsKnownElectrode(const CString& name) const {
  for (UINT e = 0; e < m_nElectrodes; ++e)
    if (m_names.GetAt(e).CompareNoCase(name) == 0) return true;
  return IsElecOfGroup(name) != 0;
}

// ---- Electrode groups -------------------------------------------------------------------------------

CElecGroup* CPhysicalMontage::GetGroup(UINT g) const { return static_cast<CElecGroup*>(m_groups.GetAt(g)); }

// A name that does not have the form of a group name gives null without a search. The others are
// looked up ignoring case.
const CElecGroup* CPhysicalMontage::GetElecGroup(const char* name) const {
  if (!CElecGroup::IsElecGroup(name)) return nullptr;
  for (UINT g = 0; g < GetNumElecGroups(); ++g)
    if (CString(GetGroup(g)->GetName()).CompareNoCase(name) == 0) return GetGroup(g);
  return nullptr;
}

// Null means a plain electrode, and callers use it to tell the two kinds of entry apart. A group
// entry whose group object is not in m_groups gives null as well.
const CElecGroup* CPhysicalMontage::GetElecGroupAt(int i) const {
  if (!IsElecGroup(static_cast<UINT>(i))) return nullptr;
  return GetElecGroup(m_names.GetAt(i));
}

int CPhysicalMontage::IsElecGroup(UINT i) const { return CElecGroup::IsElecGroup(m_names.GetAt(i)); }

void CPhysicalMontage::AddElecGroup(CElecGroup* group) {
  KVT_ASSERT(group != nullptr, kPhysMtgUnit);
  if (group) m_groups.Add(group);
}

// Adds the group object but no entry for it. The assignment operator relies on this, as it copies
// the list of names separately.
CElecGroup* CPhysicalMontage::CreateElecGroup() {
  CElecGroup* group = new CElecGroup;
  m_groups.Add(group);
  return group;
}

void CPhysicalMontage::DeleteElecGroupAt(int g) {
  delete m_groups.GetAt(g);
  m_groups.RemoveAt(g);
}

// Finds the group by its address and frees the object only; its entry in the names and positions
// stays. ReplaceElecGroupAt needs that to put another group under the same entry.
bool CPhysicalMontage::DeleteElecGroup(const CElecGroup* group) {
  for (UINT g = 0; g < GetNumElecGroups(); ++g) {
    if (GetGroup(g) == group) {
      DeleteElecGroupAt(static_cast<int>(g));
      return true;
    }
  }
  return false;
}

int CPhysicalMontage::DeleteElecGroupConfirmed(UINT i) {
  // The group has to go first: GetElecGroupAt finds it through the name of entry i, which the next
  // call removes.
  DeleteElecGroup(GetElecGroupAt(static_cast<int>(i)));
  return DeleteElectrodeConfirmed(i);
}

// The name is left out on purpose of the comparison: groups that differ only in name have the same
// layout, and ReplaceElecGroupAt can then rename the contacts instead of deleting channels. The
// sizes are compared first, so the loops can use the rows and columns of a for b too.
bool CPhysicalMontage::IsLayoutChanged(const CElecGroup& a, const CElecGroup& b) {
  if (a.GetType() != b.GetType() || a.GetNameSequence() != b.GetNameSequence() || a.GetNumRow() != b.GetNumRow() ||
      a.GetNumCol() != b.GetNumCol() || a.GetOriginPoint() != b.GetOriginPoint())
    return true;
  for (int row = 0; row < a.GetNumRow(); ++row)
    for (int column = 0; column < a.GetNumCol(); ++column)
      if (a.IsElectrodeIncluded(row, column) != b.IsElectrodeIncluded(row, column)) return true;
  return false;
}

// ---- Changes carried into the montages --------------------------------------------------------------

int CPhysicalMontage::DeleteElectrode(UINT i) {
  // Never changes a channel: the first use that is found gives 0 and everything stays.
  // CarryDeleteElectrode is the variant that removes the channels as well.
  const CString name = GetElectrodeName(i);
  const CElecGroup* group = GetElecGroupAt(static_cast<int>(i));
  for (UINT m = 0; m < GetNumRecordingMontages(); ++m) {
    const CRecordingMontage* montage = GetRecordingMontageAt(static_cast<int>(m));
    KVT_ASSERT(montage != nullptr, kPhysMtgUnit);
    if (!montage) continue;
    for (UINT c = 0; c < montage->GetNumChannels(); ++c) {
      // The second name may be empty. Without the test for that, an entry with an empty name would
      // match every channel that has no second electrode.
      const CString first = montage->GetElectrodeName1(c), second = montage->GetElectrodeName2(c);
      if (group) {
        // Only first electrodes are looked at for the contacts of a group.
        if (group->IsElectrodeExist(first)) return 0;
      } else if (first.CompareNoCase(name) == 0 || (!second.IsEmpty() && second.CompareNoCase(name) == 0)) {
        return 0;
      }
    }
  }
  return group ? DeleteElecGroupConfirmed(i) : DeleteElectrodeConfirmed(i);
}

int CPhysicalMontage::CarryChangeElectrode(UINT i, int* nRecChanged, int* nRefChanged, int* nGlobChanged,
                                           const char* newName, int changeLabels, const char* oldName) {
  // Renames an electrode in the channels that use it and then in entry i. With oldName the
  // channels are searched for that name instead, and the entry keeps its own: this is how
  // ReplaceElecGroupAt renames the contacts of a group one by one. The count in nRecChanged is
  // added to and not reset, so it can run on over several calls.
  KVT_ASSERT(i < m_nElectrodes, kPhysMtgUnit);
  if (i >= m_nElectrodes) return 0;
  const CString name = newName ? newName : "";
  // Two entries of one name would leave the channels on the old name without an electrode.
  for (UINT e = 0; e < m_nElectrodes; ++e)
    if (e != i && m_names.GetAt(e).CompareNoCase(name) == 0) return 0;
  const CString old = oldName ? CString(oldName) : m_names.GetAt(i);
  // A failure sets this to 0 but does not stop the loops. The remaining channels are still
  // changed, so 0 means that not everything was carried, not that nothing was.
  int result = 1;
  for (UINT m = 0; m < GetNumRecordingMontages(); ++m) {
    CRecordingMontage* montage = GetRecordingMontageAt(static_cast<int>(m));
    for (UINT k = 0; k < montage->GetNumChannels(); ++k) {
      const CString first = montage->GetElectrodeName1(k), second = montage->GetElectrodeName2(k);
      const bool onFirst = first.CompareNoCase(old) == 0;
      if (!onFirst && (second.IsEmpty() || second.CompareNoCase(old) != 0)) continue;
      // Describes channel k as it will be, with only the matching side renamed. When C3 becomes
      // C3x, the channel F3, C3 has no match on its first side and turns into F3, C3x; frequency,
      // type and unit stay.
      const CRecordingMontage::TrialChannel changed(k, onFirst ? name : first, onFirst ? second : name,
                                                    montage->GetFrequency(k), montage->GetType(k),
                                                    montage->GetUnit(k));
      // The formulas are carried while the montage still holds the old channel k, which the call
      // below then replaces.
      if (!montage->CarryNameIntoFormulas(changed, old, name, nRefChanged, nGlobChanged, changeLabels)) result = 0;
      if (montage->ReplaceChannelConfirmed(k, changed.electrode1, changed.electrode2, changed.type, changed.unit,
                                           changed.frequency, montage->GetColor(k),
                                           montage->GetUnderSamplingMethod(k), montage->GetPreprocessing(k))) {
        if (nRecChanged) ++*nRecChanged;
      } else {
        result = 0;
      }
    }
  }
  // Comes after the loops and also when a channel failed. With oldName given, the caller sets the
  // name of the entry itself.
  if (!oldName) SetElectrodeName(i, name);
  return result;
}

int CPhysicalMontage::CarryDeleteElectrode(UINT i, int* nRecDeleted, int* nRefDeleted, int* nGlobDeleted,
                                           const CElecGroup* group) {
  // Removes the channels that use entry i and then the entry. A plain electrode is looked for on
  // both sides of a channel, the contacts of a group on the first side only. If a channel cannot
  // be removed, the result is 0 and the entry stays, but channels that were already removed do not
  // come back.
  KVT_ASSERT(i < m_nElectrodes, kPhysMtgUnit);
  if (i >= m_nElectrodes) return 0;
  const CString name = m_names.GetAt(i);
  bool failed = false;
  // Last to first: deleting a montage leaves the indices of those still to visit as they were.
  for (UINT m = GetNumRecordingMontages(); m-- > 0;) {
    CRecordingMontage* montage = GetRecordingMontageAt(static_cast<int>(m));
    // Kept to tell a montage that loses its last channel here from one that was empty before.
    const UINT before = montage->GetNumChannels();
    auto remove = [&](UINT c) {
      if (montage->CarryDeleteRecordingChannel(c, nRefDeleted, nGlobDeleted)) {
        if (nRecDeleted) ++*nRecDeleted;
      } else {
        failed = true;
      }
    };
    if (group) {
      for (int e = 0; e < group->GetElectrodeCount(); ++e) {
        const CString contact = group->GetElectrodeAt(e)->GetName();
        // The number of channels is read again for each contact, since an earlier contact may have
        // cost some. Going down means that removing channel c moves only channels already looked
        // at.
        for (UINT c = montage->GetNumChannels(); c-- > 0;)
          if (contact.CompareNoCase(montage->GetElectrodeName1(c)) == 0) remove(c);
      }
    } else {
      for (UINT c = montage->GetNumChannels(); c-- > 0;) {
        const CString second = montage->GetElectrodeName2(c);
        if (name.CompareNoCase(montage->GetElectrodeName1(c)) == 0 ||
            (!second.IsEmpty() && name.CompareNoCase(second) == 0))
          remove(c);
      }
    }
    // Only a montage that this deletion emptied goes: one that had no channel yet is left alone.
    if (before > 0 && montage->GetNumChannels() == 0) DeleteRecordingMontageAt(static_cast<int>(m));
  }
  if (failed) return 0;
  // If the group passed in is the one of entry i, it is freed here, so the caller must not use its
  // pointer after a result of 1.
  return group ? DeleteElecGroupConfirmed(i) : DeleteElectrodeConfirmed(i);
}

int CPhysicalMontage::ReplaceElecGroupAt(UINT i, CElecGroup* newGroup) {
  // Puts newGroup in the place of the group at entry i. With the same layout the contacts are
  // renamed and the channels live on; with another layout the channels on the old contacts are
  // deleted and the entry is made anew. On 1 the montage owns newGroup and the old group is freed;
  // on 0 newGroup still belongs to the caller.
  KVT_ASSERT(newGroup != nullptr, kPhysMtgUnit);
  KVT_ASSERT(i < m_nElectrodes, kPhysMtgUnit);
  if (!newGroup || i >= m_nElectrodes) return 0;
  const CElecGroup* oldGroup = GetElecGroupAt(static_cast<int>(i));
  KVT_ASSERT(oldGroup != nullptr, kPhysMtgUnit);
  if (!oldGroup) return 0;
  // The new name must not be another entry's: the montage would hold two entries of one name.
  for (UINT e = 0; e < m_nElectrodes; ++e)
    if (e != i && m_names.GetAt(e).CompareNoCase(newGroup->GetName()) == 0) return 0;

  int recordings = 0, reformatted = 0, globals = 0;
  if (IsLayoutChanged(*oldGroup, *newGroup)) {
    // A refused deletion leaves the old entry and its group; the new group stays the caller's.
    if (!CarryDeleteElectrode(i, &recordings, &reformatted, &globals, oldGroup)) return 0;
    // The old entry is gone by now, so inserting at i puts the group back where the old one stood.
    // This call also takes over newGroup, which the other branch does through AddElecGroup.
    if (!InsertElectrode(i, newGroup)) return 0;
  } else {
    // A change of case alone needs no renaming, because CarryChangeElectrode matches channels
    // ignoring case.
    if (CString(oldGroup->GetName()).CompareNoCase(newGroup->GetName()) != 0) {
      // A new contact name can be an old one of a later contact ([L] to [L1]: L1 becomes L11, L11 becomes
      // L111). Such a contact is renamed only once the old contact of that name has moved on, so that no
      // channel is carried twice; the names of one layout differ in their prefix only, which leaves no cycle.
      const int contacts = std::min(oldGroup->GetElectrodeCount(), newGroup->GetElectrodeCount());
      std::vector<bool> done(static_cast<size_t>(contacts), false);
      for (int renamed = 0; renamed < contacts; ++renamed) {
        // Picks the first contact whose new name is not the old name of a contact still to be
        // renamed. Take L1 to L12 becoming L11 to L112: contact 0 waits for L11 and contact 1 for
        // L12, so contact 2 (L3 to L13) goes first. Contact 0 gets its turn once contact 10 (L11
        // to L111) is done.
        int next = -1;
        for (int k = 0; k < contacts && next < 0; ++k) {
          if (done[k]) continue;
          const CString name = newGroup->GetElectrodeAt(k)->GetName();
          bool waits = false;
          for (int j = 0; j < contacts && !waits; ++j)
            waits = j != k && !done[j] && name.CompareNoCase(oldGroup->GetElectrodeAt(j)->GetName()) == 0;
          if (!waits) next = k;
        }
        // Reached only when each remaining contact waits for another one. The first that is not
        // done is then taken, so next is a valid index in every round.
        if (next < 0) next = static_cast<int>(std::find(done.begin(), done.end(), false) - done.begin());
        done[next] = true;
        if (!CarryChangeElectrode(i, &recordings, &reformatted, &globals, newGroup->GetElectrodeAt(next)->GetName(),
                                  1, oldGroup->GetElectrodeAt(next)->GetName()))
          return 0;
      }
    }
    // The old group is freed only now, as the renaming above reads its contact names. Its entry
    // stays in place for the new group.
    const bool found = DeleteElecGroup(oldGroup);
    KVT_ASSERT(found, kPhysMtgUnit);
    AddElecGroup(newGroup);
  }
  // A group has no single place on the head, so its entry gets the radius -1. The name matters
  // after a renaming, where entry i still carries the old one.
  SetElectrodePosition(i, CPolar3D(-1, 0, 0));
  SetElectrodeName(i, newGroup->GetName());
  return 1;
}

// ---- Recording montages -----------------------------------------------------------------------------

const CRecordingMontage* CPhysicalMontage::GetRecordingMontageAt(int i) const {
  return static_cast<const CRecordingMontage*>(m_recMontages.GetAt(i));
}

CRecordingMontage* CPhysicalMontage::GetRecordingMontageAt(int i) {
  return static_cast<CRecordingMontage*>(m_recMontages.GetAt(i));
}

CRecordingMontage* CPhysicalMontage::GetRecMtg(const char* name) const {
  if (!name) return nullptr;
  for (INT_PTR m = 0; m < m_recMontages.GetSize(); ++m) {
    auto* montage = static_cast<CRecordingMontage*>(m_recMontages.GetAt(m));
    if (!montage) return nullptr;
    if (CString(montage->GetMontageName()) == name) return montage;
  }
  return nullptr;
}

// The new montage is in the list from the start, still without content. A caller that fails to
// fill it has to delete it again, as ImportRecordingMontage does.
CRecordingMontage* CPhysicalMontage::CreateRecordingMontage() {
  CRecordingMontage* montage = new CRecordingMontage(this);
  m_recMontages.Add(montage);
  return montage;
}

int CPhysicalMontage::ImportRecordingMontage(const CRecordingMontage* src, const char* name, UINT frequency) {
  // Makes a copy and leaves src alone. A frequency of 0 keeps the base frequency and that of each
  // channel; another value, such as 256, replaces them all. The first step that fails ends the
  // copying, and the unfinished montage is deleted, so 0 leaves no trace in the list.
  KVT_ASSERT(src != nullptr, kPhysMtgUnit);
  if (!src) return 0;
  CString montageName = name ? name : src->GetMontageName();
  if (GetRecMtg(montageName)) return 0;
  CRecordingMontage* montage = CreateRecordingMontage();
  // The name test of SetMontageName (ignoring case) may refuse a name that the exact test let through; the
  // copy is then refused too rather than kept without a name.
  bool done = montage->SetMontageName(montageName) &&
              montage->SetBaseFrequency(frequency ? frequency : src->GetBaseFrequency());
  for (UINT c = 0; done && c < src->GetNumChannels(); ++c)
    done = montage->AddChannel(src->GetElectrodeName1(c), src->GetElectrodeName2(c), src->GetType(c),
                               src->GetUnit(c), frequency ? frequency : src->GetFrequency(c), src->GetColor(c),
                               src->GetUnderSamplingMethod(c), src->GetPreprocessing(c)) != 0;
  for (UINT r = 0; done && r < src->GetNumReformatedMontages(); ++r)
    done = montage->ImportReformatedMontage(src->GetReformatedMontageAt(static_cast<int>(r)), nullptr) != 0;
  if (!done) DeleteRecordingMontage(montage);
  return done ? 1 : 0;
}

int CPhysicalMontage::AddRecordingMontage(CRecordingMontage* montage) {
  return InsertRecordingMontageAt(static_cast<int>(GetNumRecordingMontages()), montage);
}

int CPhysicalMontage::InsertRecordingMontageAt(int i, CRecordingMontage* montage) {
  // Takes over a montage made elsewhere, but only on 1. All tests come before the first change, so
  // with 0 the montage is as it was and still the caller's. Each electrode that its channels name
  // must be known here, since channels find their electrodes by name.
  KVT_ASSERT(montage != nullptr, kPhysMtgUnit);
  KVT_ASSERT(i >= 0 && i <= static_cast<int>(GetNumRecordingMontages()), kPhysMtgUnit);
  if (!montage || i < 0 || i > static_cast<int>(GetNumRecordingMontages())) return 0;
  if (GetRecMtg(montage->GetMontageName())) return 0;
  for (UINT c = 0; c < montage->GetNumChannels(); ++c) {
    if (!IsKnownElectrode(montage->GetElectrodeName1(c))) return 0;
    CString second = montage->GetElectrodeName2(c);
    if (!second.IsEmpty() && !IsKnownElectrode(second)) return 0;
  }
  // The montage has to name its new owner: when a stored montage is read back, Serialize rejects a
  // list member that points to another one.
  montage->SetPhysicalMontage(this);
  m_recMontages.InsertAt(i, montage);
  return 1;
}

void CPhysicalMontage::DeleteRecordingMontage(const char* name) {
  if (!name) return;
  for (INT_PTR m = 0; m < m_recMontages.GetSize(); ++m) {
    if (CString(GetRecordingMontageAt(static_cast<int>(m))->GetMontageName()) == name) {
      DeleteRecordingMontageAt(static_cast<int>(m));
      // Leaving at once matters: the name passed in may be the text of the montage just freed.
      return;
    }
  }
}

void CPhysicalMontage::DeleteRecordingMontage(CRecordingMontage* montage) {
  for (INT_PTR m = 0; m < m_recMontages.GetSize(); ++m) {
    if (m_recMontages.GetAt(m) == montage) {
      DeleteRecordingMontageAt(static_cast<int>(m));
      return;
    }
  }
}

void CPhysicalMontage::DeleteRecordingMontageAt(int i) {
  CObject* montage = m_recMontages.GetAt(i);
  // Out of the list before it is freed, so that the list holds no pointer to a montage under
  // destruction.
  m_recMontages.RemoveAt(i);
  delete montage;
}

// ---- Copy and comparison ----------------------------------------------------------------------------

CPhysicalMontage& CPhysicalMontage::operator=(const CPhysicalMontage& other) {
  // Needed for more than speed: the montages and groups of this object are freed below, which on
  // self-assignment would be the very ones to copy.
  if (this == &other) return *this;
  m_strName = other.m_strName;
  m_nElectrodes = other.m_nElectrodes;
  m_nMapType = other.m_nMapType;
  // The old montages are freed first. Each copy is then created with this montage as its owner and
  // filled by assignment, in the order of the source.
  DeleteAllRecordingMontages();
  for (UINT m = 0; m < other.GetNumRecordingMontages(); ++m)
    *CreateRecordingMontage() = *other.GetRecordingMontageAt(static_cast<int>(m));
  DeleteAllElecGroups();
  for (UINT g = 0; g < other.GetNumElecGroups(); ++g) *CreateElecGroup() = *other.GetGroup(g);
  m_names.Copy(other.m_names);
  m_positions.SetSize(other.m_positions.GetSize());
  for (int v = 0; v < other.m_positions.GetSize(); ++v) m_positions.SetAt(v, other.m_positions.GetAt(v));
  return *this;
}

int CPhysicalMontage::operator==(const CPhysicalMontage& other) const {
  // Equal counts are established first, so the loops can run one index over both sides. Order
  // counts: the same recording montages in another order compare as different. Names are compared
  // with case, positions without any tolerance.
  if (m_strName != other.m_strName || m_nElectrodes != other.m_nElectrodes || m_nMapType != other.m_nMapType ||
      GetNumRecordingMontages() != other.GetNumRecordingMontages() ||
      GetNumElecGroups() != other.GetNumElecGroups())
    return 0;
  for (UINT m = 0; m < GetNumRecordingMontages(); ++m)
    if (*GetRecordingMontageAt(static_cast<int>(m)) != *other.GetRecordingMontageAt(static_cast<int>(m)))
      return 0;
  for (UINT g = 0; g < GetNumElecGroups(); ++g)
    if (*GetGroup(g) != *other.GetGroup(g)) return 0;
  for (UINT e = 0; e < m_nElectrodes; ++e)
    if (m_names.GetAt(e) != other.m_names.GetAt(e)) return 0;
  for (UINT v = 0; v < 3u * m_nElectrodes; ++v)
    if (m_positions.GetAt(static_cast<int>(v)) != other.m_positions.GetAt(static_cast<int>(v))) return 0;
  return 1;
}

// ---- Standard electrodes ----------------------------------------------------------------------------

UINT CPhysicalMontage::GetNumStdElectrode() { return kNumStd; }

LPCSTR CPhysicalMontage::GetStdElecName(UINT i) {
  const StdElectrode* row = StdAt(i);
  return row ? row->name : nullptr;
}

int CPhysicalMontage::IsStdElec(const char* name) { return FindStd(name) != nullptr; }

// An unknown or null name gets 1, the code that scalp rows such as Cz carry. IsStdElec tells
// whether the name has a row at all.
UINT CPhysicalMontage::GetStdElecTypeCode(const char* name) {
  const StdElectrode* row = FindStd(name);
  return row ? row->type : 1;
}

UINT CPhysicalMontage::GetStdElecTypeCode(UINT i) {
  const StdElectrode* row = StdAt(i);
  return row ? row->type : 1;
}

LPCSTR CPhysicalMontage::GetStdElecType(const char* name) { return KvtGetTraceTypeName(GetStdElecTypeCode(name)); }

LPCSTR CPhysicalMontage::GetStdElecType(UINT i) { return KvtGetTraceTypeName(GetStdElecTypeCode(i)); }

// Falls back to unit 1 in the same way, so an unknown name is treated like a scalp electrode in
// type and unit.
UINT CPhysicalMontage::GetStdElecUnitCode(const char* name) {
  const StdElectrode* row = FindStd(name);
  return row ? row->unit : 1;
}

UINT CPhysicalMontage::GetStdElecUnitCode(UINT i) {
  const StdElectrode* row = StdAt(i);
  return row ? row->unit : 1;
}

LPCSTR CPhysicalMontage::GetStdElecUnit(const char* name) { return KvtGetUnitName(GetStdElecUnitCode(name)); }

LPCSTR CPhysicalMontage::GetStdElecUnit(UINT i) { return KvtGetUnitName(GetStdElecUnitCode(i)); }

// The fallback equals the position of rows without a place on the head, such as Chin, so the
// result alone does not show that a name is unknown.
CPolar3D CPhysicalMontage::GetStdElecPosition(const char* name) {
  const StdElectrode* row = FindStd(name);
  return row ? CPolar3D(row->radius, row->theta, row->phi) : CPolar3D(-1, 0, 0);
}

CPolar3D CPhysicalMontage::GetStdElecPosition(UINT i) {
  const StdElectrode* row = StdAt(i);
  return row ? CPolar3D(row->radius, row->theta, row->phi) : CPolar3D(-1, 0, 0);
}

// The picture has a list of its own, which is no subset of the standard table: Pg1 is drawn but
// has no row there, while F5 has a row and is not drawn.
int CPhysicalMontage::IsOnMap(const char* name) {
  if (!name) return 0;
  for (const char* entry : kMapElectrodes)
    if (CString(entry).CompareNoCase(name) == 0) return 1;
  return 0;
}

// ---- Stored form ------------------------------------------------------------------------------------

void CPhysicalMontage::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    // Tested before anything is written, so a montage that is too large leaves no half-written
    // data of its own in the archive.
    if (m_nElectrodes > kMaxStoredElectrodes) AfxThrowArchiveException(CArchiveException::genericException);
    ar << kSchema << m_strName << m_nElectrodes;
    m_names.Serialize(ar);
    ar << m_nMapType;
    m_positions.Serialize(ar);
    // Montages come before groups, each list as a count followed by object references. The reading
    // part depends on this order.
    ar.WriteCount(static_cast<DWORD_PTR>(m_recMontages.GetSize()));
    for (INT_PTR m = 0; m < m_recMontages.GetSize(); ++m) ar.WriteObject(m_recMontages.GetAt(m));
    ar.WriteCount(static_cast<DWORD_PTR>(m_groups.GetSize()));
    for (INT_PTR g = 0; g < m_groups.GetSize(); ++g) ar.WriteObject(m_groups.GetAt(g));
    return;
  }

  WORD schema;
  ar >> schema;
  // A newer schema is refused before any member has been changed.
  if (schema > kSchema) AfxThrowArchiveException(CArchiveException::badSchema);
  ar >> m_strName >> m_nElectrodes;
  m_names.Serialize(ar);
  ar >> m_nMapType;
  m_positions.Serialize(ar);
  // Every entry has a name and a position: lists of another length than the count fail the read, which
  // would otherwise give a montage whose accessors fail for valid indices.
  if (static_cast<UINT>(m_names.GetSize()) != m_nElectrodes ||
      static_cast<ULONGLONG>(m_positions.GetSize()) != 3ULL * m_nElectrodes) {
    // Count and lists are brought back into step before the exception, so the object left behind
    // has no electrodes rather than lists that disagree with its count.
    m_nElectrodes = 0;
    m_names.RemoveAll();
    m_positions.RemoveAll();
    AfxThrowArchiveException(CArchiveException::genericException);
  }
  // Each object joins its list as soon as it is read, so that a failure further on leaves nothing unowned.
  // A recording montage read alone is borrowed by this montage, its owner, while this montage is read.
  COwnedListGuard guard(ar);
  DeleteAllRecordingMontages();
  DWORD_PTR count = ar.ReadCount();
  for (DWORD_PTR m = 0; m < count; ++m) {
    bool borrowed = false;
    // This form of ReadOwnedObject puts the montage into the list itself and adds nothing for a
    // null reference. The form used for groups below only returns the object, which is why it is
    // added there.
    CObject* montage = ReadOwnedObject(ar, RUNTIME_CLASS(CRecordingMontage), m_recMontages, borrowed);
    // A montage in this list that names another owner would keep pointing there.
    if (montage && !borrowed && static_cast<CRecordingMontage*>(montage)->GetPhysicalMontage() != this)
      AfxThrowArchiveException(CArchiveException::badIndex);
  }
  DeleteAllElecGroups();
  // Streams of schema 0 to 4 hold no groups, so nothing may be read here for them and the list
  // stays empty.
  if (schema > 4) {
    count = ar.ReadCount();
    for (DWORD_PTR g = 0; g < count; ++g)
      if (CObject* group = ReadOwnedObject(ar, RUNTIME_CLASS(CElecGroup))) m_groups.Add(group);
  }

  // Older writers stored Fz with another azimuth; only the first entry of that name is corrected.
  for (UINT e = 0; e < m_nElectrodes && e < static_cast<UINT>(m_names.GetSize()); ++e) {
    // The value at 3 * e + 2 is phi, and 90 is what the standard table gives for Fz. For e = 18
    // that is position value 56. The correction does not depend on the schema.
    if (m_names.GetAt(e) == "Fz") {
      if (3 * e + 2 < static_cast<UINT>(m_positions.GetSize()) && m_positions.GetAt(3 * e + 2) != 90)
        m_positions.SetAt(3 * e + 2, 90);
      break;
    }
  }
  // Of the schemas that have groups, only 5 and 6 keep the contact flags of a strip in the older
  // arrangement; flags of later ones are used as read.
  if (schema == 5 || schema == 6) RelayoutOldGroups();
}

void CPhysicalMontage::RelayoutOldGroups() {
  // Rewrites the contact flags so that a strip has one contact per row, in column 0. The number of
  // rows of a strip is its number of contacts. Both limits bound every access, since the sizes
  // come from the stream.
  const int maxRows = CElecGroup::kMaxRows, maxColumns = CElecGroup::kMaxColumns;
  for (UINT g = 0; g < GetNumElecGroups(); ++g) {
    CElecGroup* group = GetGroup(g);
    const CElecGroup::Flags& old = *group->GetElectrodeStatusArray();
    const int rows = group->GetNumRow(), columns = group->GetNumCol();
    // A separate array is needed: writing in place, contact 1 would land on row 1, column 0, where
    // the flag of contact 8 has yet to be read. It starts at zero, so places that are not filled
    // below count as not included.
    CElecGroup::Flags flags = {};
    if (group->GetType() == CElecGroup::kStrip) {
      // Contact k was kept at row 0, column k (k < 8), and at row 1, column k - 8 beyond.
      for (int k = 0; k < rows && k < maxRows; ++k) {
        // Contact 3 is read from row 0, column 3, and contact 10 from row 1, column 2. From
        // contact 16 on the column would be 8 or more; the older form had no room for these, so
        // they get 0.
        int r = k < maxColumns ? 0 : 1, c = k < maxColumns ? k : k - maxColumns;
        flags[k][0] = c < maxColumns ? old[r][c] : 0;
      }
    } else {
      // Other types keep each flag where it was; only places outside the rows and columns of the
      // group are cleared.
      for (int r = 0; r < rows && r < maxRows; ++r)
        for (int c = 0; c < columns && c < maxColumns; ++c) flags[r][c] = old[r][c];
    }
    // Comes after the loops because old refers to the group's own flags. Type, rows and columns
    // are passed back unchanged.
    group->SetGroupParams(group->GetType(), rows, columns, &flags);
  }
}
