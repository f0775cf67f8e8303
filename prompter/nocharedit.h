// An edit control for numbers: only digits, the decimal point and backspace reach it; any other
// character is swallowed with the default beep.
#pragma once

#include "platform/ui/control.h"

class CNoCharEdit : public CEdit {
 public:
  CNoCharEdit() = default;
  ~CNoCharEdit() override = default;

  // Handles the messages this class takes over (characters); TRUE when the message was handled and
  // must not reach the edit control.
  virtual BOOL ProcessWindowMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result,
                                    DWORD mapId = 0);
  // TRUE when the character passes to the edit control; otherwise beeps.
  BOOL OnChar(UINT nChar);

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};
