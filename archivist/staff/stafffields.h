// What the staff editor and the staff selection dialog share: the ten edits of a staff member with their
// texts and limits, and the keyboard layout (the dialog near the top of the screen with the on-screen
// keyboard centred at its bottom edge, coloured buttons and labels, a light blue background).
#pragma once

#include <cstddef>

#include "archivist/catalog/records/staff.h"
#include "platform/ui/window.h"

class CDialogButton;
class CHMXStatic;
class CKeyboardDlg;

namespace staffdlg {

// The control ids of both dialogs.
constexpr int kStaffId = 21814;
constexpr int kLastName = 21815;
constexpr int kFirstName = 21816;
constexpr int kProfession = 21817;
constexpr int kInstitute = 21818;
constexpr int kPhone1 = 21819;
constexpr int kPhone2 = 21820;
constexpr int kFax = 21821;
constexpr int kNetworkId = 21822;
constexpr int kComment = 21798;
constexpr int kHelp = 22035;
constexpr int kFirstLabel = 4015;

// One edit of a staff member: its control, the record's getter and setter, and its text limit.
struct StaffField {
  int id;
  LPCSTR (CStaffInfo::*get)() const;
  void (CStaffInfo::*set)(const char*);
  int limit;
};
constexpr size_t kFieldCount = 10;
extern const StaffField kFields[kFieldCount];

// Creates the keyboard over the dialog and places both: the dialog's top at `top` (its height and
// horizontal place kept), the keyboard's bottom edge at the screen's bottom, centred across the screen.
void PlaceWithKeyboard(CWnd& dialog, CKeyboardDlg& keyboard, int top);
// The keyboard layout's colours: shaded buttons (style 2) in blue with white text, dark blue labels.
void ColourForKeyboard(CDialogButton* const* buttons, size_t buttonCount, CHMXStatic* labels, size_t labelCount);
// WM_PAINT of a dialog in the keyboard layout: the client area in light blue, drawn off-screen.
void PaintKeyboardBackground(CWnd* dialog);

}  // namespace staffdlg
