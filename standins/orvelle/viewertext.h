// The texts the review program hands the grid-electrode viewer: the patient, the recording, the montage and the
// chosen channels, each value in double quotation marks, the values separated by single blanks:
//   "<first name>" "<last name>" "<patient id>" "<recording path>" "<montage>" "<label>" ...
// A command carries the text alone; the start argument carries it between /R:" and /R:".
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orvelle {

inline constexpr size_t kFixedValues = 5;
inline constexpr size_t kMaxLabels = 128;
inline constexpr size_t kMaxValueLength = 260;

struct Selection {
  std::string firstName, lastName, patientId, recording, montage;
  std::vector<std::string> labels;
};

// Reads a command text into `selection`. An empty result when it is sound; else why it is refused (fewer than
// the five values or more than 128 labels, a value longer than 260 characters or holding a control character,
// a quotation mark without its partner, anything outside the values but single blanks between them).
std::string ReadCommand(std::string_view text, Selection* selection);

// Reads the start argument /R:"<command text>/R:" likewise.
std::string ReadStartArgument(std::string_view argument, Selection* selection);

}  // namespace orvelle
