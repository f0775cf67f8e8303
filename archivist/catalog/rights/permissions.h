// CPermissions: the rights model of the catalogue. This unit holds its class-wide derivation of the
// catalogue login's password, which uses nothing of a rights object.
#pragma once

#include "platform/base/types.h"

class CPermissions {
 public:
  // The default password of the catalogue login "Korvanta _ <database>": 128 lower-case hexadecimal digits
  // derived from a connect text ("<true server>$<database>"); a null or empty text stands for the default
  // catalogue of "KvDBase.Ini". The same text gives the same password on every workstation. The result
  // lies in one buffer of the process that the next call overwrites; a caller copies it at once and wipes
  // it (with its copy) once the log-in is done. Never log or show it.
  static LPCSTR GetDbPassword(LPCSTR connectText);
};
