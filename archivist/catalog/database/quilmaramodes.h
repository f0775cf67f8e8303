// CQuilmaraModes: the application mode the user works in (full, routine EEG, long-term monitoring, sleep),
// kept in the user's "KvDBase.Ini" ([Quilmara Modes] Current Mode). The one place the mode is read and
// written; the programs tailor what they offer by it. All static; used on the user-interface thread.
#pragma once

#include "platform/base/cstring.h"
#include "platform/base/types.h"

class CQuilmaraModes {
 public:
  CQuilmaraModes& operator=(const CQuilmaraModes&) { return *this; }

  // The stored mode; 0 when the file or the key is missing. A stored value above 3 reads as 0 and is
  // rewritten as 0.
  static UINT GetMode() { return GetModeFromIniFile(); }
  // Stores the mode (0 to 3; any other value stores 0). Non-zero when it was written.
  static int SetMode(UINT mode);
  static UINT GetMaxMode() { return 3; }
  // "Voll", "Routine EEG", "LTM", "Schlaf"; for 0xFFFFFFFF the name of the stored mode; empty otherwise.
  static CString GetModeAsString(UINT mode);

  static int IsFull() { return GetMode() == 0 ? 1 : 0; }
  static int IsRoutineEEG() { return GetMode() == 1 ? 1 : 0; }
  static int IsLTM() { return GetMode() == 2 ? 1 : 0; }
  static int IsSleep() { return GetMode() == 3 ? 1 : 0; }
  static int SetFull() { return WriteMode(0); }
  static int SetRoutineEEG() { return WriteMode(1); }
  static int SetLTM() { return WriteMode(2); }
  static int SetSleep() { return WriteMode(3); }

 private:
  static UINT GetModeFromIniFile();
  // A mode above 3 is a failed precondition; it is written all the same.
  static int WriteMode(UINT mode);
};
