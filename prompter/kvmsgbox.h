// The suite's message box: the platform's button and icon flags plus Yes-to-all/No-to-all, a
// Continue/Abort set, a Details button that reopens the box with a details pane (by default the status
// stack), and up to two check boxes whose states come back as bits of the result. The box is laid out from
// the message font's measurements and built at run time as an in-memory dialog template.
//
// One box at a time per process: the builder and the check-box states are process-wide and unguarded.
#pragma once

#include "platform/base/types.h"
#include "platform/ui/windowdefs.h"

// Flags beyond the platform's MB_* values.
#define KVMB_CONTINUEABORT 0x00000008
#define KVMB_HELP 0x00004000
#define KVMB_ASKAGAIN 0x01000000
#define KVMB_SHOWAGAIN 0x02000000
#define KVMB_YESTOALL 0x04000000
#define KVMB_NOTOALL 0x08000000
#define KVMB_DETAILS 0x10000000
#define KVMB_SHOWDETAILS 0x20000000
#define KVMB_NOBEEP 0x80000000

// Results: the pressed button's id, OR-ed with the id of each check box checked when the box closed.
#define KVID_OK 0xF800
#define KVID_CANCEL 0xF801
#define KVID_ABORT 0xF802
#define KVID_RETRY 0xF803
#define KVID_IGNORE 0xF804
#define KVID_YES 0xF805
#define KVID_NO 0xF806
#define KVID_CONTINUE 0xF807
#define KVID_YESTOALL 0xF808
#define KVID_NOTOALL 0xF809
#define KVID_DETAILS 0xF80A
#define KVID_HELP 0xF80B
#define KVID_ASKAGAIN 0xF880
#define KVID_SHOWAGAIN 0xF840
#define KVID_USERCHECK 0xF820
// Masks for the callers: the button, and the check boxes.
#define KVID_BUTTONMASK 0xF81F
#define KVID_CHECKMASK 0xF8E0

// Fills the details pane; called with the pane's window while the box initialises.
typedef void (*KvMsgBoxFiller)(HWND pane);

// Shows the box modally. owner null: the desktop; filler null: the status stack, newest record first;
// instance null: Prompter's own texts; checkText null: no caller's check box. The last argument is not
// read. Returns the result (above), or -1 when the dialog cannot be shown.
int KvMsgBox(HWND owner, const char* text, const char* caption, unsigned int flags, KvMsgBoxFiller filler = nullptr,
             HINSTANCE instance = nullptr, const char* checkText = nullptr, unsigned int unused = 0);

// Prompter's module handle, stored when the library is attached.
HINSTANCE PrompterGetInstance();
