// The simple auxiliary devices on top of CAddDev: a digital input (CDinDev), a digital output (CDoutDev)
// and a photic stimulator (CPhoticDev). Each adds an initialisation that makes it running at once, a
// release and one working command; none has a thread.
//
// closed -> opened (Open) -> running (Init) -> opened (Release) -> closed (Close). A command that fails
// leaves the device as it was, except Release, which counts the device as released even when the driver
// refused. Working on a device that is not running, or initialising one that is not opened, is a failed
// precondition (reported, result 0).
#pragma once

#include "auxio/adddev.h"

class CDinDev : public CAddDev {
 public:
  ~CDinDev() override;
  int Close() override;
  int Init();
  // Sends the release command only when the device is running.
  int Release();
  // The input word; 0 when the command failed (with the error recorded).
  WORD Read();
};

class CDoutDev : public CAddDev {
 public:
  ~CDoutDev() override;
  int Close() override;
  int Init();
  int Release();
  int Write(DWORD value);
};

class CPhoticDev : public CAddDev {
 public:
  ~CPhoticDev() override;
  int Close() override;
  int Init();
  int Release();
  // One flash train: the flash frequency in whole Hz and the second flash parameter (the stimulation
  // protocols pass 100).
  int Play(WORD frequency, WORD second);
};
