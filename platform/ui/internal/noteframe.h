// Inside platform/ui only: the frames between a user-interface thread and its note program (the program
// that shows the dialogs of threads other than the main one; see threadwindow.cpp and note/).
//
// Each frame (platform/base/ipcframe.h) names the note by a 64-bit number of the sending process:
//   show   (1): number, the dialog's template (DLGTEMPLATE or DLGTEMPLATEEX bytes), title, a count of
//               controls, then per control its id (32 bits) and text;
//   text   (2): number, control id (0 for the title), text;
//   remove (3): number.
// Texts are Windows-1252 bytes, as the suite holds them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/base/cstring.h"

namespace platform::ui::note {

enum FrameType : uint8_t { kShow = 1, kText = 2, kRemove = 3 };

struct ControlText {
  UINT id = 0;
  CString text;
};

struct Command {
  uint8_t type = 0;
  uint64_t note = 0;
  std::string dialogTemplate;      // show
  CString title;                   // show
  std::vector<ControlText> texts;  // show
  UINT control = 0;                // text
  CString text;                    // text
};

std::string ShowFrame(uint64_t note, const std::string& dialogTemplate, const CString& title,
                      const std::vector<ControlText>& texts);
std::string TextFrame(uint64_t note, UINT control, const CString& text);
std::string RemoveFrame(uint64_t note);

// Reads a frame that came over the note channel. False, with what was wrong in *error, for an unknown type,
// a count or length that the frame cannot hold, bytes left over, or a template that does not read whole
// within its own bytes.
bool ReadFrame(std::string_view frame, Command* out, std::string* error);

}  // namespace platform::ui::note
