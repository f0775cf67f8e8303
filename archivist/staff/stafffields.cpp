/*
 * Ties each staff edit to its record accessors and text limit, and gives dialogs one look for use
 * with the on-screen keyboard. The table holds member pointers, so a dialog can move texts between
 * controls and a record in a loop instead of naming each field. The layout functions keep no
 * state: each works on the windows and controls passed in.
 */
#include "archivist/staff/stafffields.h"

#include "commons/dialogbutton.h"
#include "commons/hmxcontrols.h"
#include "commons/keyboarddlg.h"
#include "commons/windowhelpers.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/windowplace.h"

namespace staffdlg {

namespace {

constexpr COLORREF kButtonFace = RGB(20, 138, 245);
constexpr COLORREF kButtonText = RGB(255, 255, 255);
constexpr COLORREF kLabelText = RGB(0, 82, 155);
constexpr COLORREF kBackground = RGB(137, 199, 255);

}  // namespace

// A row is used as (staff.*row.get)() and (staff.*row.set)(text). The array length is fixed at
// kFieldCount, 10: with fewer rows the rest would hold id 0 and null member pointers, so a new
// field needs both a row and a higher count.
const StaffField kFields[kFieldCount] = {
    {kStaffId, &CStaffInfo::GetStaffId, &CStaffInfo::SetStaffId, CStaffInfo::kMaxStaffIdLength},
    {kLastName, &CStaffInfo::GetLastName, &CStaffInfo::SetLastName, CStaffInfo::kMaxNameLength},
    {kFirstName, &CStaffInfo::GetFirstName, &CStaffInfo::SetFirstName, CStaffInfo::kMaxNameLength},
    {kProfession, &CStaffInfo::GetProfession, &CStaffInfo::SetProfession, CStaffInfo::kMaxProfessionLength},
    {kInstitute, &CStaffInfo::GetInstitute, &CStaffInfo::SetInstitute, CStaffInfo::kMaxInstituteLength},
    {kPhone1, &CStaffInfo::GetPhoneNumber1, &CStaffInfo::SetPhoneNumber1, CStaffInfo::kMaxPhoneLength},
    {kPhone2, &CStaffInfo::GetPhoneNumber2, &CStaffInfo::SetPhoneNumber2, CStaffInfo::kMaxPhoneLength},
    {kFax, &CStaffInfo::GetFaxNumber, &CStaffInfo::SetFaxNumber, CStaffInfo::kMaxPhoneLength},
    {kNetworkId, &CStaffInfo::GetNetworkId, &CStaffInfo::SetNetworkId, CStaffInfo::kMaxNetworkIdLength},
    {kComment, &CStaffInfo::GetComment, &CStaffInfo::SetComment, CStaffInfo::kMaxCommentLength},
};

void PlaceWithKeyboard(CWnd& dialog, CKeyboardDlg& keyboard, int top) {
  // The keyboard's window must exist before its placement can be read below.
  keyboard.Create(&dialog);
  keyboard.ShowWindow(SW_SHOWNORMAL);

  WINDOWPLACEMENT place{};
  place.length = sizeof(place);
  dialog.GetWindowPlacement(&place);
  // The height is taken before top is overwritten; a dialog from 200 to 700 placed at 20 ends at
  // 520.
  const int height = place.rcNormalPosition.bottom - place.rcNormalPosition.top;
  place.rcNormalPosition.top = top;
  place.rcNormalPosition.bottom = top + height;
  dialog.SetWindowPlacement(&place);

  const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
  const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
  WINDOWPLACEMENT keys{};
  keys.length = sizeof(keys);
  keyboard.GetWindowPlacement(&keys);
  const int width = keys.rcNormalPosition.right - keys.rcNormalPosition.left;
  const int keysHeight = keys.rcNormalPosition.bottom - keys.rcNormalPosition.top;
  // On a 1920 by 1080 screen a keyboard of 800 by 300 gets left 560, right 1360, top 780 and
  // bottom 1080.
  keys.rcNormalPosition.left = screenWidth / 2 - width / 2;
  keys.rcNormalPosition.right = screenWidth / 2 + width / 2;
  keys.rcNormalPosition.bottom = screenHeight;
  keys.rcNormalPosition.top = screenHeight - keysHeight;
  keys.showCmd = SW_SHOWNORMAL;
  keyboard.SetWindowPlacement(&keys);
}

// Buttons come as pointers and may lie anywhere; labels must be one contiguous array of objects.
void ColourForKeyboard(CDialogButton* const* buttons, size_t buttonCount, CHMXStatic* labels, size_t labelCount) {
  for (size_t i = 0; i < buttonCount; ++i) {
    buttons[i]->SetKvtButtonStyle(KVT_BTN_SHADED);
    buttons[i]->SetKvtBackgroundColor(kButtonFace);
    buttons[i]->SetKvtTextColor(kButtonText);
  }
  for (size_t i = 0; i < labelCount; ++i) labels[i].SetTextClr(kLabelText);
}

void PaintKeyboardBackground(CWnd* dialog) {
  commons::PaintOffScreen(dialog, [](CDC& picture, const CRect& client) { picture.FillSolidRect(&client, kBackground); });
}

}  // namespace staffdlg
