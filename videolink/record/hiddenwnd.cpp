/*
 * Registers a window class and creates an invisible popup window of it.
 */
#include "videolink/record/hiddenwnd.h"

#include "platform/base/lasterror.h"
#include "platform/ui/windowclass.h"
#include "videolink/player/videolinkmodule.h"

HWND CreateHiddenWindow(const char* className, WNDPROC procedure) {
  WNDCLASS windowClass = {};
  windowClass.style = CS_CLASSDC;
  windowClass.lpfnWndProc = procedure;
  windowClass.hInstance = VideolinkGetLibInstance();
  windowClass.lpszClassName = className;
  // The error code is looked at only after a failed registration. An existing class keeps the
  // procedure it was first registered with.
  if (!RegisterClass(&windowClass) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return nullptr;
  return CreateWindow(className, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, VideolinkGetLibInstance(), nullptr);
}
