// Inside platform/base only: the environment variables through which a program started by the platform
// learns what its starter gave it (winprocess.cpp); process.cpp keeps them from reaching further programs.
#pragma once

namespace platform {

// The path of the starter's readiness endpoint (ipcsocket.h).
inline constexpr char kReadyEndpointVariable[] = "QUILMARA_READY_ENDPOINT";
// The show command of the start information, in decimal.
inline constexpr char kShowCommandVariable[] = "QUILMARA_SHOW_COMMAND";
// The program's arguments as one text, as the starter's command line wrote them (after the program word).
inline constexpr char kArgumentTextVariable[] = "QUILMARA_ARGUMENT_TEXT";

}  // namespace platform
