// CKorvantaDatabase: the catalogue database object, the one object through which the programs and the
// catalogue classes reach the catalogue. It stands on the catalogue connection (CAdoDatabase) and adds what
// is particular to the catalogue; this header grows with each of its parts.
#pragma once

#include "archivist/catalog/ado/adodatabase.h"

class CKorvantaDatabase : public CAdoDatabase {
 public:
  CKorvantaDatabase() = default;
  ~CKorvantaDatabase() override = default;

  // A new catalogue object id: the workstation prefix (the first network adapter's address in 12 upper-case
  // hexadecimal digits; without an adapter, a decimal number derived from the computer's machine identity)
  // followed by the local time as "%04d%02d%02d%02d%02d%02d%03d" (year to millisecond), 29 characters with
  // an adapter.
  //
  // Ids are made under the machine-wide named mutex "Global\NewDbObjId", and the time of the last id issued
  // on this computer is kept beside its lock file. An id's time is always later than that one: when the
  // clock shows the same or an earlier millisecond (many ids in one millisecond, the clock set back), the
  // last time plus one millisecond is used. So the ids of one computer, of every user and process, differ
  // and increase. Any thread may call it.
  //
  // Without the machine's shared folder (see platform MachineRuntimeFolder) the ids of this process still
  // differ and increase, but not against other processes; that is reported once per process.
  static CString GetNewDbObjId();
};
