// The spectral file set-up remembered in a profile section: what the set-up dialog writes at OK, the check
// that a stored set-up belongs to the current recording's montages, and the reading of the stored panel
// into a record of its own before the panel is filled. Also the epoch rules the dialog applies at OK.
#pragma once

#include <vector>

#include "platform/base/cstring.h"
#include "platform/base/types.h"

class CProfile;
class CLogicalMontage;
class CRecordingMontage;

namespace csasetup {

// The values the set-up dialog stores besides the montages.
struct StoredValues {
  // The check box "Erw. Einst. benutzen" (0 or 1); below 0 the key is not written (fixed restart).
  int advanceOption = -1;
  double minFftEpoch = 0;
  double maxFftEpoch = 0;
  double fftEpoch = 0;
  double csaEpoch = 0;
  double restartInterval = 0;
  UINT overlap = 0;
  UINT preprocessing = 0;
  UINT tapering = 0;
};

// The panel as a stored set-up gives it, limited to the selected montage.
struct StoredPanel {
  // 0: the recording montage; i > 0: its reformatted montage i - 1; -1: no current montage of that name.
  int montage = -1;
  // The stored chosen labels that are channels of the selected montage, in stored order, at most as many
  // as it has channels, each once.
  std::vector<CString> chosen;
  int advanceOption = 0;
  float fftEpoch = 0;
  CString csaEpoch;
  CString restartInterval;
  UINT overlap = 0;
  UINT preprocessing = 0;
  UINT tapering = 0;
  float minFftEpoch = 0;
  float maxFftEpoch = 0;
};

// A length (seconds) as the lists, the fields and the profile show it: "%.4f".
CString LengthText(double seconds);

// The recording montage's reformatted montage i - 1 for i > 0, else the recording montage; null past them.
const CLogicalMontage* MontageAt(const CRecordingMontage& recording, int index);
// 0 when the name is the recording montage's, else 1 + the index of the first reformatted montage of that
// name; 0 for a name of neither.
int FindSelectedMontage(const CRecordingMontage& recording, LPCSTR name);

// Deletes the section and writes the recording's montages, the chosen montage and channels and the values
// (fields out of their ranges are written, and set, as 0). 1 when every write succeeded.
int StoreProfile(CProfile& profile, LPCSTR section, const CRecordingMontage& recording,
                 const CLogicalMontage& chosen, const std::vector<UINT>& channels, StoredValues& values);
// 1 when the stored set-up was made for the current montages and names the given montage.
int CheckProfile(CProfile& profile, LPCSTR section, const CRecordingMontage& recording, LPCSTR givenMontage);
// Reads the stored panel; 0 (panel.montage -1) when the stored montage is no current montage. Options
// outside their lists (overlap index above 3, preprocessing above 2, window function above 4) read as 0.
int ReadPanel(CProfile& profile, LPCSTR section, const CRecordingMontage& recording, StoredPanel& panel);

// 1 when |b| <= |a| and a is a whole multiple of b within 0.001.
int IsAMultiple(double a, double b);
// 1, 3, 5 (CSA epoch a multiple of the FFT length) or 2, 4, 6 (not): restart equal to, shorter than or
// longer than the CSA epoch.
UINT DetermineCsaEpochCase(double fftEpoch, double csaEpoch, double restartInterval);
// The restart value rounded down to whole FFT lengths (0.0005 of tolerance).
double CsaEpochFromRestart(double restartValue, double fftEpoch);

}  // namespace csasetup
