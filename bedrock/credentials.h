// The dialog that asks for the name and password of an account allowed to perform an action.
#pragma once

#include "platform/base/types.h"
#include "platform/ui/windowdefs.h"

// Shows the dialog prefilled with the caller's texts (each buffer at least 475 characters). OK: copies the
// edited texts back and returns 1. Cancel or Escape: returns 0 and leaves the buffers as they were.
int GetUserNamePwd(HWND owner, char* userName, char* password);
