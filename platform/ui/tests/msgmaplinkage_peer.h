// The other file of the message map linkage test: makes its own command target, of the same class name
// as the test's, that notes its handlers in `log`.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/msgmap.h"

inline constexpr UINT kTwinCommand = 0x8101, kTwinRangeFirst = 0x8110, kTwinRangeLast = 0x8113,
                      kTwinCommandEx = 0x8120;

std::unique_ptr<CCmdTarget> MakePeerTwin(std::string* log);
