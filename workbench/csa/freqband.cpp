// The frequency band set: its checks, the band file and the object form.
#include "workbench/csa/freqband.h"

#include <algorithm>
#include <array>

#include "bedrock/assertion.h"
#include "platform/base/exceptions.h"
#include "platform/base/file.h"
#include "platform/base/replacefile.h"

// Holds the bands in parallel arrays: slot i of the name, limit and colour arrays together
// describes band i, and only slots below the count are valid. Adding and replacing check the
// limits against the current base frequency before they write, so a refused call changes nothing.
// Serialize is the single place that knows the field order; Load and SaveAs wrap it in a buffered
// archive on a file. The file name is not part of the stream, so these two set it themselves after
// success.
IMPLEMENT_SERIAL(CFrequencyBands, CObject, 1)

namespace {

constexpr const char* kFreqBandUnit = "freqband";
// Band files are read and written through an object stream with a buffer of this size.
constexpr UINT kStreamBuffer = 4096;

}  // namespace

CFrequencyBands::CFrequencyBands() { Reset(); }

CFrequencyBands& CFrequencyBands::operator=(const CFrequencyBands& other) {
  if (this == &other) return *this;
  m_fBaseFrequency = other.m_fBaseFrequency;
  m_nNumBands = other.m_nNumBands;
  // Slots at or above the copied count keep this object's former values; the count hides them.
  for (UINT i = 0; i < m_nNumBands; ++i) {
    m_strNames[i] = other.m_strNames[i];
    m_fMin[i] = other.m_fMin[i];
    m_fMax[i] = other.m_fMax[i];
    m_colors[i] = other.m_colors[i];
  }
  m_strRatio1 = other.m_strRatio1;
  m_strRatio2 = other.m_strRatio2;
  m_nTotalBand = other.m_nTotalBand;
  m_strFileName = other.m_strFileName;
  return *this;
}

void CFrequencyBands::Reset() {
  m_fBaseFrequency = kDefaultBaseFrequency;
  m_nNumBands = 0;
  m_nTotalBand = 0;
  m_strRatio1.Empty();
  m_strRatio2.Empty();
  m_strFileName.Empty();
}

// Two limits apply: with 3 bands, index 5 is reported but still returned, and the getter reads a
// leftover slot, while index 8 raises the exception because no such slot exists.
UINT CFrequencyBands::Checked(UINT index) const {
  KVT_ASSERT(index < m_nNumBands, kFreqBandUnit);
  if (index >= kMaxBands) AfxThrowInvalidArgException();
  return index;
}

LPCSTR CFrequencyBands::GetBandName(UINT index) const { return m_strNames[Checked(index)]; }
float CFrequencyBands::GetBandLimitMin(UINT index) const { return m_fMin[Checked(index)]; }
float CFrequencyBands::GetBandLimitMax(UINT index) const { return m_fMax[Checked(index)]; }
DWORD CFrequencyBands::GetBandColor(UINT index) const { return m_colors[Checked(index)]; }

int CFrequencyBands::SetRatio1(LPCSTR ratio) {
  m_strRatio1 = ratio ? ratio : "";
  return 1;
}

int CFrequencyBands::SetRatio2(LPCSTR ratio) {
  m_strRatio2 = ratio ? ratio : "";
  return 1;
}

bool CFrequencyBands::LimitsAllowed(float min, float max) const {
  // At the default base frequency of 200 the upper bound is 100, so 0 to 100 passes and 90 to 101
  // does not. Equal limits pass too.
  const float half = m_fBaseFrequency / 2.0f;
  return !(min < 0.0f || max < min || min > half || max > half || max < 0.0f);
}

int CFrequencyBands::AddBand(LPCSTR name, DWORD colour, float min, float max) {
  if (m_nNumBands >= kMaxBands || !LimitsAllowed(min, max)) return 0;
  m_strNames[m_nNumBands] = name ? name : "";
  m_colors[m_nNumBands] = colour;
  m_fMin[m_nNumBands] = min;
  m_fMax[m_nNumBands] = max;
  ++m_nNumBands;
  return 1;
}

int CFrequencyBands::ReplaceBand(UINT index, LPCSTR name, DWORD colour, float min, float max) {
  if (index >= m_nNumBands || !name || !*name || !LimitsAllowed(min, max)) return 0;
  m_strNames[index] = name;
  m_colors[index] = colour;
  m_fMin[index] = min;
  m_fMax[index] = max;
  return 1;
}

int CFrequencyBands::DeleteBand(UINT index) {
  KVT_ASSERT(index < m_nNumBands, kFreqBandUnit);
  if (index >= m_nNumBands) return 1;
  // With 4 bands and index 1, slots 2 and 3 move to 1 and 2. Slot 3 keeps its old values but falls
  // outside the count.
  for (UINT i = index; i + 1 < m_nNumBands; ++i) {
    m_strNames[i] = m_strNames[i + 1];
    m_fMin[i] = m_fMin[i + 1];
    m_fMax[i] = m_fMax[i + 1];
    m_colors[i] = m_colors[i + 1];
  }
  --m_nNumBands;
  if (m_nTotalBand >= m_nNumBands) m_nTotalBand = m_nNumBands;
  return 1;
}

int CFrequencyBands::HasOverlappingBands() const {
  for (UINT i = 0; i < m_nNumBands; ++i) {
    for (UINT j = 0; j < m_nNumBands; ++j) {
      // Strict comparisons let neighbours share a limit: 8 to 13 and 13 to 20 do not overlap, 8 to
      // 13 and 12 to 20 do.
      if (i != j && m_fMax[i] > m_fMin[j] && m_fMin[i] < m_fMax[j]) return 1;
    }
  }
  return 0;
}

void CFrequencyBands::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    // The member types fix the field widths in the file, so changing one of them, or the order
    // here, breaks the reading of existing files.
    ar << kFileVersion << m_fBaseFrequency << m_nNumBands;
    for (UINT i = 0; i < m_nNumBands; ++i) ar << m_strNames[i];
    for (UINT i = 0; i < m_nNumBands; ++i) ar << m_fMin[i];
    for (UINT i = 0; i < m_nNumBands; ++i) ar << m_fMax[i];
    for (UINT i = 0; i < m_nNumBands; ++i) ar << m_colors[i];
    ar << m_strRatio1 << m_strRatio2 << static_cast<LONG>(m_nTotalBand);
    return;
  }
  WORD version = 0;
  float base = 0.0f;
  WORD count = 0;
  ar >> version;
  // Checked before any further read, as the layout behind a later version number is unknown.
  if (version > kFileVersion) AfxThrowArchiveException(CArchiveException::badSchema);
  ar >> base >> count;
  // Must come before the loops: a count of 9 would run past the eight-element arrays.
  if (count > kMaxBands) {
    KvtDumpStack();
    KvtAssert(nullptr, kFreqBandUnit, __LINE__);
    AfxThrowArchiveException(CArchiveException::badIndex);
  }
  // The fields are read into locals first, so that an exception from a truncated stream leaves the
  // members untouched.
  std::array<CString, kMaxBands> names;
  std::array<float, kMaxBands> min{};
  std::array<float, kMaxBands> max{};
  std::array<DWORD, kMaxBands> colours{};
  for (UINT i = 0; i < count; ++i) ar >> names[i];
  for (UINT i = 0; i < count; ++i) ar >> min[i];
  for (UINT i = 0; i < count; ++i) ar >> max[i];
  for (UINT i = 0; i < count; ++i) ar >> colours[i];
  CString ratio1;
  CString ratio2;
  LONG total = 0;
  ar >> ratio1 >> ratio2 >> total;

  m_fBaseFrequency = base;
  m_nNumBands = count;
  for (UINT i = 0; i < count; ++i) {
    m_strNames[i] = names[i];
    m_fMin[i] = min[i];
    m_fMax[i] = max[i];
    m_colors[i] = colours[i];
  }
  m_strRatio1 = ratio1;
  m_strRatio2 = ratio2;
  m_nTotalBand = total;
}

int CFrequencyBands::Load(LPCSTR path) {
  bool loaded = false;
  CFile file;
  if (path && file.Open(path, CFile::modeRead | CFile::shareDenyWrite)) {
    try {
      CArchive ar(&file, CArchive::load, kStreamBuffer);
      Serialize(ar);
      // Closed within the try block, while the file is still open, so that an exception raised
      // here also counts as a failed load.
      ar.Close();
      loaded = true;
    } catch (CException* e) {
      e->Delete();
    }
    file.Abort();
  }
  if (!loaded) {
    // Serialize alone would keep the former set after a failure; here it is cleared, so that no
    // old bands pass for the contents of the requested file.
    Reset();
    return 0;
  }
  m_strFileName = path;
  return 1;
}

int CFrequencyBands::SaveAs(LPCSTR path) {
  if (!path || !*path) return 0;
  const BOOL saved = platform::ReplaceFileContents(path, [this](CFile& file) {
    CArchive ar(&file, CArchive::store, kStreamBuffer);
    Serialize(ar);
    // Closing flushes the archive's buffer into the file, which has to happen before TRUE reports
    // the contents as complete.
    ar.Close();
    return TRUE;
  });
  if (!saved) return 0;
  m_strFileName = path;
  return 1;
}
