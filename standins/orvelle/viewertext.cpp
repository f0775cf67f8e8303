/*
 * Turns a text of quoted values into a Selection: ReadCommand walks the text once and checks each
 * value as it meets it; ReadStartArgument strips the enclosing marks and leaves the rest to
 * ReadCommand.
 */
#include "viewertext.h"

namespace orvelle {

std::string ReadCommand(std::string_view text, Selection* selection) {
  std::vector<std::string> values;
  size_t i = 0;
  while (i < text.size()) {
    if (!values.empty()) {
      if (text[i] != ' ') return "no single blank after value " + std::to_string(values.size());
      ++i;
    }
    // After a trailing blank, i equals the size, so such a text is refused here.
    if (i >= text.size() || text[i] != '"') return "value " + std::to_string(values.size() + 1) + " not quoted";
    const size_t close = text.find('"', ++i);
    if (close == std::string_view::npos) return "unbalanced quotation mark";
    const std::string_view value = text.substr(i, close - i);
    if (value.size() > kMaxValueLength)
      return "value " + std::to_string(values.size() + 1) + " longer than " + std::to_string(kMaxValueLength);
    for (char c : value)
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
        return "control character in value " + std::to_string(values.size() + 1);
    // Checked before adding: 5 + 128 = 133 values fit, and the 134th is refused.
    if (values.size() == kFixedValues + kMaxLabels) return "more than " + std::to_string(kMaxLabels) + " labels";
    values.emplace_back(value);
    i = close + 1;
  }
  if (values.size() < kFixedValues) return std::to_string(values.size()) + " of 5 values";
  // Reached only after the last possible refusal, so a refused text leaves the caller's selection
  // as it was.
  Selection read;
  read.firstName = values[0];
  read.lastName = values[1];
  read.patientId = values[2];
  read.recording = values[3];
  read.montage = values[4];
  read.labels.assign(values.begin() + kFixedValues, values.end());
  *selection = std::move(read);
  return std::string();
}

std::string ReadStartArgument(std::string_view argument, Selection* selection) {
  constexpr std::string_view mark = "/R:\"";
  // The length check keeps the four characters of a single mark from matching as both start and
  // end.
  if (argument.size() < 2 * mark.size() || argument.substr(0, mark.size()) != mark ||
      argument.substr(argument.size() - mark.size()) != mark)
    return "not enclosed in /R:\" marks";
  return ReadCommand(argument.substr(mark.size(), argument.size() - 2 * mark.size()), selection);
}

}  // namespace orvelle
