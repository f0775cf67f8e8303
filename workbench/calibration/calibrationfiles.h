// Helpers of the calibration dialogs' sources: the working copy's name, copies of the recording objects a
// calibration recording is made of, and the bounds of what the acquisition device is told.
#pragma once

#include <algorithm>
#include <vector>

#include "auxio/kvtadd.h"
#include "platform/base/types.h"

class CFileHeader;
class CPhysicalMontage;
class CRecordingMontage;
class CSigFile;
class CStatusGroup;

namespace calfiles {

// The working copy of the calibration dialog in the user's working folder (CCalibrationDlg::WorkingFolder,
// with ".SIG").
constexpr char kWorkingCopy[] = "Tempcalibrationfile";

// The first group of the file whose identifier is exactly the text (no case folding), or null.
CStatusGroup* FindGroup(const CSigFile* file, LPCSTR id);
// A new montage of the source's run-time class holding a deep copy of it.
CPhysicalMontage* CopyMontage(const CPhysicalMontage& montage);
// A new header with the source's description, institution, file type and creation time.
CFileHeader* CopyHeader(const CFileHeader& header);
// The automatic calibration's copy of the working copy, beside it (with ".SIG").
constexpr char kAutoCopy[] = "Tempautofile";

// One set-up record per channel of the montage as the acquisition device is told the channels: the two
// electrode names cut to the 8 characters their fields hold, trace type, unit and the flags 3; every other
// field 0.
std::vector<_KVTADD_Channel_Properties> ChannelProperties(const CRecordingMontage& montage);
// Whether two calibration points of these values give a calibration: the calibration refuses (and reports)
// points of equal values or of equal voltages, such as the four zeros of a channel without defaults.
bool CanCalibrate(float inLow, float inHigh, float outLow, float outHigh);

// A frequency as the device's 16-bit field takes it, saturated.
inline WORD DeviceWord(UINT value) { return static_cast<WORD>(std::min<UINT>(value, 0xFFFF)); }
// A channel count as the device's 16-bit field takes it: a count the device refuses (more than 128) stays
// one it refuses.
inline WORD DeviceChannels(UINT count) { return static_cast<WORD>(std::min<UINT>(count, KVDRV_MAX_CHANNELS + 1)); }

}  // namespace calfiles
