// The frames of the note channel (internal/noteframe.h).
#include "platform/ui/internal/noteframe.h"

#include "platform/base/ipcframe.h"
#include "platform/ui/internal/dialoginternal.h"

namespace platform::ui::note {

namespace {

// The length comes from the string itself rather than from a terminator, so zero bytes inside a
// text are kept. The view borrows the CString's buffer and must not outlive it.
std::string_view View(const CString& text) { return std::string_view(text.GetString(), static_cast<size_t>(text.GetLength())); }

CString Text(const std::string& bytes) { return CString(bytes.c_str(), static_cast<int>(bytes.size())); }

}  // namespace

// The number of controls goes ahead of the id and text pairs, because ReadFrame needs it to know
// how often to loop. Fields carry no tags, so both sides must keep the same order.
std::string ShowFrame(uint64_t note, const std::string& dialogTemplate, const CString& title,
                      const std::vector<ControlText>& texts) {
  ipc::FrameWriter w(kShow);
  w.U64(note).Str(dialogTemplate).Str(View(title)).U32(static_cast<uint32_t>(texts.size()));
  for (const ControlText& t : texts) w.U32(t.id).Str(View(t.text));
  return w.Bytes();
}

std::string TextFrame(uint64_t note, UINT control, const CString& text) {
  return ipc::FrameWriter(kText).U64(note).U32(control).Str(View(text)).Bytes();
}

std::string RemoveFrame(uint64_t note) { return ipc::FrameWriter(kRemove).U64(note).Bytes(); }

// Both pointers must be valid: out is reset before anything is read, and error is written only on
// failure. After a false return out can hold some fields already, so callers must not use it.
bool ReadFrame(std::string_view frame, Command* out, std::string* error) {
  ipc::FrameParser p(frame);
  *out = Command{};
  out->type = p.Type();
  out->note = p.U64();
  switch (out->type) {
    case kShow: {
      out->dialogTemplate = p.Str();
      out->title = Text(p.Str());
      // Each control takes at least its id and the length of its text.
      const uint32_t count = p.Count(8);
      out->texts.reserve(count);
      // A failed read ends the loop early; the incomplete last entry does no harm, since the Done
      // check below then rejects the frame.
      for (uint32_t i = 0; i < count && p.Ok(); ++i) {
        ControlText t;
        t.id = p.U32();
        t.text = Text(p.Str());
        out->texts.push_back(t);
      }
      break;
    }
    case kText:
      out->control = p.U32();
      out->text = Text(p.Str());
      break;
    case kRemove:
      break;
    default:
      *error = "unknown note frame type " + std::to_string(out->type);
      return false;
  }
  // The reads above are not checked one by one; this one test answers for all of them.
  if (!p.Done()) {
    *error = "note frame: " + p.Error();
    return false;
  }
  if (out->type == kShow) {
    // The template is parsed only to learn whether it stays within its bytes. The result is
    // dropped, and out keeps the raw bytes.
    DialogTemplate t;
    size_t used = 0;
    if (!ParseDialogTemplate(out->dialogTemplate.data(), &t, out->dialogTemplate.size(), &used)) {
      *error = "note frame: the dialog template runs past its " + std::to_string(out->dialogTemplate.size()) + " bytes";
      return false;
    }
  }
  return true;
}

}  // namespace platform::ui::note
