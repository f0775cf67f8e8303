/*
 * Keeps the level lists of each type in two vectors, defaults and current levels, indexed by type.
 * Slot 0 stays empty, so a refused type, turned into 0, finds a list without levels. The defaults
 * must be filled by SetDefaultTable before ReadProfile runs, because that falls back on them. An
 * accepted editor comes in through TakeEdited, which sets the lists, then writes the profile and,
 * through Update, the archive; Refresh is the way back from the archive. CLevelSteps searches
 * these lists for the neighbours of a value and inserts new levels in order.
 */
#include "workbench/display/levellists.h"

#include <cmath>

#include "bedrock/assertion.h"
#include "bedrock/userroot.h"
#include "commons/profile.h"
#include "platform/base/archive.h"
#include "platform/base/file.h"
#include "platform/base/replacefile.h"
#include "workbench/display/levellistdlg.h"

namespace {

// The archive's only layout so far.
constexpr WORD kArchiveSchema = 1;

}  // namespace

IMPLEMENT_DYNAMIC(CLevelLists, CObject)
IMPLEMENT_DYNAMIC(CLevelSteps, CLevelLists)

CLevelLists::CLevelLists(UINT count, LPCSTR unit, LPCSTR archive, LPCSTR profile, LPCSTR keyFormat)
    : m_defaults(count + 1),
      m_levels(count + 1),
      m_nCount(count),
      m_pszUnit(unit),
      m_strArchive(archive),
      m_strProfile(profile),
      m_pszKeyFormat(keyFormat) {}

CLevelLists::~CLevelLists() = default;

UINT CLevelLists::Refuse(LONG line) const {
  KvtDumpStack();
  KvtAssert(nullptr, m_pszUnit, line);
  return 0;
}

float CLevelLists::GetLevelAt(UINT type, UINT index) const {
  type = Checked(type);
  const CFloatArray& levels = m_levels[type];
  if (index >= static_cast<UINT>(levels.GetSize())) {
    // Type 0 means that Checked has already reported the call, so only a bad index is reported
    // here.
    if (type != 0) Refuse(__LINE__);
    return 0.0f;
  }
  return levels.GetData()[index];
}

void CLevelLists::SetLevelAt(UINT type, UINT index, float value, bool ascending) {
  type = Checked(type);
  CFloatArray& levels = m_levels[type];
  if (type == 0 || index >= static_cast<UINT>(levels.GetSize())) {
    if (type != 0) Refuse(__LINE__);
    return;
  }
  const int at = static_cast<int>(index);
  // The first level has no left neighbour and the last no right one, so each side is tested only
  // where it exists. Equality passes: in 1, 2, 5 the middle level may become 5, while 6 is
  // reported.
  if (ascending && ((at > 0 && value < levels[at - 1]) || (at < levels.GetUpperBound() && value > levels[at + 1])))
    Refuse(__LINE__);
  levels[at] = value;
}

void CLevelLists::SetDefaults(UINT type) {
  type = Checked(type);
  if (type != 0) m_levels[type] = m_defaults[type];
}

CFloatArray* CLevelLists::GetDefaults(UINT type) { return &m_defaults[Checked(type)]; }

void CLevelLists::SetDefaultTable(const float* table, UINT width) {
  for (UINT type = 1; type <= m_nCount; ++type) {
    CFloatArray& defaults = m_defaults[type];
    defaults.RemoveAll();
    for (UINT i = 0; i < width; ++i) {
      // Rows start at type 1: with a width of 25, place 3 of type 2 is table[28]. Skipping zeros
      // lets types with fewer levels share one table width.
      const float value = table[(type - 1) * width + i];
      if (value != 0.0f) defaults.Add(value);
    }
  }
}

void CLevelLists::ReadProfile(LPCSTR section) {
  VerifyIniFileVersion(m_strProfile, 1, 0, 0);
  CFileProfile profile;
  const bool open = profile.Open(m_strProfile, 0) != 0;
  CString key;
  for (UINT type = 1; type <= m_nCount; ++type) {
    key.Format(m_pszKeyFormat, type);
    CFloatArray& levels = m_levels[type];
    // The order matters: a profile that did not open is not read, and the size is tested only
    // after a successful read.
    if (!open || !profile.Read(section, key, levels) || levels.GetSize() == 0) levels = m_defaults[type];
  }
  if (open) profile.Close();
}

void CLevelLists::TakeEdited(const CLevelListDlg& editor, LPCSTR section) {
  for (UINT type = 1; type <= m_nCount; ++type) m_levels[type] = editor.GetWorkingLevels(type);
  CFileProfile profile;
  if (profile.Open(m_strProfile, 0)) {
    // Deleting the whole section first removes whatever keys it held before; the loop then writes
    // one for each type.
    profile.DeleteSection(section);
    profile.CreateSection(section);
    CString key;
    for (UINT type = 1; type <= m_nCount; ++type) {
      key.Format(m_pszKeyFormat, type);
      profile.Write(section, key, m_levels[type]);
    }
    profile.Close();
  }
  // Runs even when the profile could not be opened, so the archive does not depend on it.
  Update();
}

int CLevelLists::Refresh() {
  CFile file;
  if (!file.Open(m_strArchive, CFile::modeRead | CFile::shareDenyWrite)) return 0;
  try {
    CArchive ar(&file, CArchive::load, 4096);
    Serialize(ar);
    ar.Close();
  } catch (CException* e) {
    // The exception object frees itself through Delete. Serialize replaces the lists as its last
    // step, so a failed read leaves them alone.
    e->Delete();
    return 0;
  }
  return 1;
}

int CLevelLists::Update() {
  // The archive is replaced whole: a reader, a full disk or a crash sees the old lists or the new ones.
  return platform::ReplaceFileContents(m_strArchive, [this](CFile& file) {
           CArchive ar(&file, CArchive::store, 4096);
           Serialize(ar);
           // Closing here flushes the buffer, so a write error shows before the callback reports
           // success.
           ar.Close();
           return TRUE;
         })
             ? 1
             : 0;
}

void CLevelLists::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << kArchiveSchema;
    for (UINT type = 1; type <= m_nCount; ++type) m_levels[type].Serialize(ar);
    return;
  }
  WORD schema = 0;
  ar >> schema;
  if (schema > kArchiveSchema) AfxThrowArchiveException(CArchiveException::badSchema);
  // The lists are taken only once every one of them was read.
  std::vector<CFloatArray> read(m_nCount + 1);
  for (UINT type = 1; type <= m_nCount; ++type) read[type].Serialize(ar);
  // The new vector also has an empty slot 0. The old lists die with the local vector, so pointers
  // taken from LevelData before a reload must not be used afterwards.
  m_levels.swap(read);
}

// ---------------------------------------------------------------------------------------------------------

CLevelSteps::~CLevelSteps() = default;

float CLevelSteps::GetLimitMin(UINT type) const {
  const CFloatArray& levels = Levels(type);
  return levels.GetSize() > 0 ? levels.GetData()[0] : 0.0f;
}

float CLevelSteps::GetLimitMax(UINT type) const {
  const CFloatArray& levels = Levels(type);
  return levels.GetSize() > 0 ? levels.GetData()[levels.GetUpperBound()] : 0.0f;
}

// Both steps walk the list as it stands, so that a list the profile left unsorted still gives one of its
// own levels.
float CLevelSteps::Increase(UINT type, float value) const {
  const CFloatArray& levels = Levels(type);
  const int n = levels.GetSize();
  if (n == 0) return value;
  const float* level = levels.GetData();
  const float magnitude = std::fabs(value);
  float result = level[0];
  // Searches from the top down, so the first hit is the largest level below the magnitude. With
  // levels 1, 2, 5, 10 a value of -5 passes 10 and 5, stops at 2 and gives -2. Index 0 needs no
  // test because it is already the result; thus 0.5 gives 1.
  for (int i = n - 1; i >= 1; --i) {
    if (level[i] < magnitude) {
      result = level[i];
      break;
    }
  }
  return value < 0 ? -result : result;
}

float CLevelSteps::Decrease(UINT type, float value) const {
  const CFloatArray& levels = Levels(type);
  const int n = levels.GetSize();
  if (n == 0) return value;
  const float* level = levels.GetData();
  const float magnitude = std::fabs(value);
  float result = level[n - 1];
  // The mirror of Increase, from the bottom up: with 1, 2, 5, 10 a value of -2 gives -5, and 12
  // finds nothing greater and gives 10, the preset last level.
  for (int i = 0; i <= n - 2; ++i) {
    if (level[i] > magnitude) {
      result = level[i];
      break;
    }
  }
  return value < 0 ? -result : result;
}

void CLevelSteps::Add(UINT type, float value) {
  type = Checked(type);
  if (type == 0) return;
  CFloatArray& levels = m_levels[type];
  const int n = levels.GetSize();
  if (n == 0 || levels[0] > value) {
    levels.InsertAt(0, value);
  } else if (value > levels[n - 1]) {
    levels.Add(value);
  } else {
    for (int i = 0; i + 1 < n; ++i) {
      // Both comparisons are strict, so an equal value fits no gap. Adding 3 to 1, 2, 5 matches at
      // i = 1 and goes in at index 2. The loop must end there, since n no longer matches the list.
      if (levels[i] < value && value < levels[i + 1]) {
        levels.InsertAt(i + 1, value);
        break;
      }
    }
  }
}
