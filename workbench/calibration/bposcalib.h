// The body-position entries of a calibration and the thresholds file of the staging plug-ins.
//
// A calibration carries five body-position entries, sorted by ascending threshold, each with the position's
// threshold (mV of the sensor), its name (a letter: "s", "R", "L", "P", "U"), its key ("Rücken.", "Rechts",
// "Links", "Bauchl.", "Aufr.") and its identifier (1 supine, 2 right, 3 left, 4 prone, 5 upright). The
// calibration dialog, the values dialog and the template editor store them here and write them for the
// sleep-staging plug-ins, which read "bposthres.txt" in their settings folder.
#pragma once

#include "platform/base/coll_ob.h"
#include "platform/base/cstring.h"

class CCalibration;

namespace bposcalib {

// Stores the thresholds given as the first five texts, in the order supine, right, left, prone, upright,
// as the calibration's five body-position entries. Each text counts as the whole number its leading digits
// give (an optional sign first; no digits give 0), kept as 16 bits. The entries are sorted by ascending
// threshold with an exchange sort: each place in turn takes the smallest of the places after it, so equal
// thresholds never swap with each other directly. Fewer than five texts store nothing.
void StoreThresholds(CCalibration& calibration, const CStringArray& texts);

// The settings folder of the staging plug-in that reads the file, without a trailing backslash: the
// processor settings folder followed by "Stage Epoch Marking" (online) or "Staging Epoch Refresher"
// (offline).
CString SettingsFolder(int offline);

// Writes "bposthres.txt" into the folder (made when it is no folder yet): one line "<key> <name>
// <threshold> <identifier>" per entry, at most five, as a text file of the platform (CR LF) in the suite's
// code page; an empty file when the calibration has no entries. 1 on success; 0 when the file cannot be
// opened or written. The file's path comes back either way.
int WriteThresholdFile(const CCalibration& calibration, const CString& folder, CString& path);

}  // namespace bposcalib
