// The bio-calibration defaults: the prompts a new recording template starts with, and that the
// bio-calibration set-up restores, kept in "Biocalibration.Ini" in the user's template folder. The suite
// only reads the file:
//   [Version]                 Major=1, Minor=0
//   [Parameters]              Number of BioCalibration=N
//   [BioCalibration Strings]  BC1 ... BCN, the texts in order; a missing key gives an empty text
// A count that the file cannot hold (more texts than it has characters) marks a damaged file, which gives
// no texts, as a missing or unreadable file does. Nothing is reported.
#pragma once

#include "platform/base/coll_ob.h"

class CProfile;

namespace biocaldefaults {

// The file's texts. A file of another major version is first replaced by one holding only its version
// section (so it gives no texts); a missing file is created so.
void Read(CStringArray& texts);
// The texts of the profile's text, appended to the array.
void ReadTexts(CProfile& profile, CStringArray& texts);

}  // namespace biocaldefaults
