// Version texts of the release and the suite's context help.
#pragma once

#include "platform/base/types.h"

// The version texts read from the version file "qv.dll" beside Bedrock:
//   1 the full text ("Version <1> <5> <2>, <4>"), 2 to 6 the version parts 1 to 5
//   (part 2 is empty when it is stored beginning with "~"; the full text then reads "Version <1><5> , <4>").
// "version unknown" when the file is missing or the selector is not 1 to 6. The text stays valid until the
// calling thread's next call.
extern "C" const char* KvtGetVersionText(int selector);

// Opens the product's help at the context of a topic (usually the resource name of the dialog that asked):
// the key is "HS_" + topic, or "HS_" + the calling module's name + "_" + topic for topics beginning with
// "IDD"; its number comes from the help map "QUILMARA.HH". The browse edition has no help and says so.
void HelpFunction(HINSTANCE module, const char* topic);
