// The plan of a recording split (CTools::SplitFile): which samples of the source go into which part when the
// recording is cut into windows of clock time that follow its sections.
//
// A section is a status item of a group of type 1; it carries the clock time of its first and last sample,
// so gaps between sections are gaps of clock time without samples. The windows are laid from the overall
// start (the header's creation time, or the first section's begin when that is earlier) in steps of the
// window length S; a section that runs past the end of a window is cut at a whole record of R samples
// (record duration D = R / F, F the true sampling frequency), and the next window then starts at the clock
// time of the first sample after the cut. A window without any sample gives an empty part.
//
// The plan reads outside data (the items of a recording file): it refuses sections it cannot place instead
// of trusting them, and it always ends.
#pragma once

#include <vector>

#include "commons/datetime.h"
#include "platform/base/types.h"

class CSigFile;

// One part of the split, in the order the parts are found.
struct tagFILESECTION {
  CSDateTime windowStart;  // start of the part's window; becomes the part's creation time
  CSDateTime firstTime;    // clock time of the part's first sample (the default time for an empty part)
  CSDateTime lastTime;     // clock time of the part's last sample (the default time for an empty part)
  LONG firstSample = -1;   // first sample of the source in the part; -1 for an empty part
  LONG lastSample = -1;    // last sample of the source in the part; -1 for an empty part
};

// A section as the plan uses it: its sample range (both ends inside) and the clock times of both ends.
struct SplitSection {
  LONG beginSample;
  LONG endSample;
  CSDateTime beginTime;
  CSDateTime endTime;
};

enum class SplitPlanResult {
  kParts,     // the parts were found
  kTooShort,  // no section, or less than one window from the overall start to the latest section end
  kDamaged,   // a section or the recording's rate cannot be placed in time (see PlanFileSections)
};

// At most this many windows from the overall start to the latest section end; more means a creation time or
// section times that no recording has, and the plan refuses them as damaged.
constexpr double kMaxSplitWindows = 10000;

// Plans the parts of windows of `hours` hours (1 to 24; 24 hours are shortened to 24 hours less one second
// after the length check). sections are in file order; created is the header's creation time, samplesPerRecord
// R and frequency F. Damaged: R or F not positive, a record longer than half a window, a section with
// times that are not finite, that end before they begin or that the window arithmetic cannot move past, a
// sample range that is negative, reversed or shares samples with another section's, too many windows, a section whose times run longer than its
// samples (a cut at or past its last sample), a part whose samples do not form a range, or a section sample
// that no part holds (both given by sections whose order in time disagrees with their order in samples, such
// as a section whose clock was set back before an earlier one's). The parts are in `parts` only for kParts.
SplitPlanResult PlanFileSections(const std::vector<SplitSection>& sections, CSDateTime created, UINT samplesPerRecord,
                                 double frequency, int hours, std::vector<tagFILESECTION>& parts);

// The same for an open recording: its sections are the items of its groups of type 1, R its samples per
// record and F its true frequency.
SplitPlanResult PlanFileSections(const CSigFile& source, int hours, std::vector<tagFILESECTION>& parts);
