// How the tests of the graph settings dialogs give a dialog its input: the steps before the first OK, then,
// for each refusal that OK meets in turn, what mends it before the next OK; after each refusal the dialog
// stays open with what was entered, and the last OK is taken.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "dialogtest.h"
#include "platform/ui/testdriver.h"
#include "prompter/kvmsgbox.h"

namespace refusalsteps {

using Script = uitest::DialogScript;
// The refusal's text and the step that mends it.
using Refusals = std::vector<std::pair<const char*, Script>>;

// Runs the steps in the dialog, each refusal's box answered with OK and kept in `shown`.
inline void GiveInput(uitest::DialogDriver& d, const Script& before, const Refusals& refused,
                      std::vector<dialogtest::Box>& shown) {
  if (before) before(d);
  for (const auto& [text, mend] : refused) {
    dialogtest::AnswerBox(shown, KVID_OK);
    d.Click(IDOK);
    mend(d);
  }
  d.Click(IDOK);
}

inline std::vector<std::string> TextsOf(const Refusals& refused) {
  std::vector<std::string> texts;
  for (const auto& [text, mend] : refused) texts.emplace_back(text);
  return texts;
}

}  // namespace refusalsteps
