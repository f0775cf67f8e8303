// Native recordings for the file set's and display file's tests and fuzz targets: Wavestore's written
// recordings. The tests write no event of the recording-start group: the status reader covers the stretch
// after each recording start with one sample section, which would close every gap a test makes between
// sections.
#pragma once

#include "wavestore/testsupport/nativerecording.h"

namespace filesettest = nativerecording;
