// CRecordRows: the steps every catalogue record and its table set share: checking that a record's set is
// usable, reading and writing the three columns of every row ("DbObjId", "DbObjCreated", "DbObjModified"),
// preparing a record for the table set's Update, and the length check of the record setters.
#pragma once

#include <cstddef>

#include "archivist/catalog/database/dbobject.h"
#include "archivist/catalog/records/infoset.h"

class CRecordRows {
 public:
  // A record's set must be given and open (with the catalogue open unless bSkipDbCheck is non-zero); else a
  // failed precondition under the record's source name, and false.
  static bool UsableSet(CInfoSet* set, const char* source, int bSkipDbCheck = 0);
  // The table sets' Retrieve: a set without a current row is a failed precondition ("KvDBSet"); the caller
  // goes on.
  static void CheckCurrentRow(CInfoSet* set, int bSkipDbCheck = 0);
  // The three columns of the current row into the record: the id and the creation time stamp the
  // modification time, so the stored stamp goes back last.
  static void RetrieveDbObject(CDbObject& record, CAdoRecordSet* set);
  // A record without id takes a new one from the set; then the three columns in text form 18.
  static void StoreDbObject(CDbObject& record, CInfoSet* set);
  // Before a table set stores a record into its current row: a row added with AddNew gives the record a
  // fresh id, and the record takes the row's modification stamp (an edited row keeps its stamp).
  static void BeginUpdate(CInfoSet* set, CDbObject& record);
  // A text (null counts as empty) longer than limit characters is a failed precondition under source.
  static void CheckLength(const char* text, size_t limit, const char* source);
};
