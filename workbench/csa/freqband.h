// CFrequencyBands: a set of at most eight named frequency bands for one sampling frequency (the base
// frequency), with two ratio texts (sums of band names, numerator and denominator) and the number of the
// band that serves as the total (100 %) reference. A set is kept in a band file of its own; the frequency
// band editor (CFrequencyBandsDlg) edits a copy and loads and saves band files through Load and SaveAs.
//
// Band file (also the object form's data after the object header, class "CFrequencyBands", schema 1), all
// numbers little-endian, floats IEEE single:
//   WORD version (1; a reader refuses a higher one), float base frequency in Hz, WORD band count n (0 to 8),
//   n texts (names), n floats (lower limits, Hz), n floats (upper limits, Hz), n DWORDs (colours 0x00BBGGRR),
//   text ratio 1, text ratio 2, LONG total band (1-based; 0 or below: none).
// Texts are the object stream's length-prefixed Windows-1252 bytes. A count above 8 is reported (source
// "freqband") and fails the read like any damaged file, so a set never holds more than eight bands.
//
// Bands stored through AddBand and ReplaceBand satisfy 0 <= lower <= upper <= base frequency / 2. An index
// at or above the count in the getters or DeleteBand is reported (source "freqband"); the getters then raise
// CInvalidArgException when it lies outside the arrays as well. User-interface thread only.
#pragma once

#include "platform/base/archive.h"
#include "platform/base/cstring.h"
#include "platform/base/object.h"
#include "platform/base/types.h"

class CFrequencyBands : public CObject {
  DECLARE_SERIAL(CFrequencyBands)
 public:
  static constexpr UINT kMaxBands = 8;
  static constexpr WORD kFileVersion = 1;
  static constexpr float kDefaultBaseFrequency = 200.0f;

  // As after Reset.
  CFrequencyBands();
  CFrequencyBands(const CFrequencyBands& other) : CObject() { *this = other; }
  ~CFrequencyBands() override = default;
  // Copies base frequency, the counted bands, both ratios, the total band and the file name.
  CFrequencyBands& operator=(const CFrequencyBands& other);

  // Base frequency 200, no bands, total band 0, ratios and file name empty. The former bands' values stay in
  // the arrays but no longer count.
  void Reset();

  long GetNumBands() const { return m_nNumBands; }
  float GetBaseFrequency() const { return m_fBaseFrequency; }
  // Always 1; the limits of the bands held are not revised.
  int SetBaseFrequency(float frequency) {
    m_fBaseFrequency = frequency;
    return 1;
  }
  LPCSTR GetBandName(UINT index) const;
  float GetBandLimitMin(UINT index) const;
  float GetBandLimitMax(UINT index) const;
  DWORD GetBandColor(UINT index) const;
  LPCSTR GetRatio1() const { return m_strRatio1; }
  LPCSTR GetRatio2() const { return m_strRatio2; }
  // Always 1; the texts are checked by the editor.
  int SetRatio1(LPCSTR ratio);
  int SetRatio2(LPCSTR ratio);
  int GetTotalBand() const { return m_nTotalBand; }
  void SetTotalBand(int band) { m_nTotalBand = band; }
  LPCSTR GetFileName() const { return m_strFileName; }

  // 1 when the band was appended; 0, unchanged, for a ninth band or limits out of range (an empty name is
  // taken).
  int AddBand(LPCSTR name, DWORD colour, float min, float max);
  // 1 when band index + 1 was overwritten; 0, unchanged, for an index at or above the count, an empty name or
  // limits out of range.
  int ReplaceBand(UINT index, LPCSTR name, DWORD colour, float min, float max);
  // Removes the band and closes the gap; a total band at or above the new count becomes the new count.
  // Always 1.
  int DeleteBand(UINT index);
  // 1 when two bands overlap (bands that only touch do not).
  int HasOverlappingBands() const;

  // The band file's fields (see above). Loading fills the set only once every field was read; a damaged
  // stream raises the archive's exception and leaves the set as it was.
  void Serialize(CArchive& ar) override;
  // 1 and the file name set to the path once the band file was read whole; 0 and the set Reset when it
  // cannot be opened (other writers are denied while it is read), is damaged or is of a later version.
  int Load(LPCSTR path);
  // 1 and the file name set to the path once the band file was written; the file is replaced whole, so a
  // failure (result 0) leaves the old file and the set, file name included, as they were.
  int SaveAs(LPCSTR path);

 private:
  // Reports an index at or above the count and gives it back.
  UINT Checked(UINT index) const;
  // The limits a band may have.
  bool LimitsAllowed(float min, float max) const;

  CString m_strFileName;
  float m_fBaseFrequency = kDefaultBaseFrequency;
  WORD m_nNumBands = 0;
  CString m_strNames[kMaxBands];
  float m_fMin[kMaxBands] = {};
  float m_fMax[kMaxBands] = {};
  DWORD m_colors[kMaxBands] = {};
  CString m_strRatio1;
  CString m_strRatio2;
  int m_nTotalBand = 0;
};
