// CDbObject: what every catalogue record carries of its row: the object id ("DbObjId") and the object's
// creation and modification times ("DbObjCreated", "DbObjModified").
//
// Every change of the id or of the creation time stamps the modification time with the current local time,
// so a record that is given its id when first stored carries the time of that storing; a record read from
// its row therefore sets the id, the creation time and then the modification time, in that order. Only the
// records and their record sets change these values. Not shared between threads.
#pragma once

#include "commons/datetime.h"
#include "platform/base/cstring.h"

class CInfoSet;

class CDbObject {
  // Reads and writes the three columns for the records and their table sets.
  friend class CInfoSet;

 public:
  LPCSTR GetDbObjId() const { return m_strDbObjId; }
  CSDateTime GetDbObjCreated() const { return m_dtCreated; }
  CSDateTime GetDbObjModified() const { return m_dtModified; }
  // 1 once the object has an id (it has been stored, or was read from its row).
  int HasDbObjId() const { return m_strDbObjId.IsEmpty() ? 0 : 1; }

  // The longest id a catalogue column holds. Ids made here have 29 characters.
  static constexpr int kMaxDbObjIdLength = 32;

 protected:
  // No id; both times the current local time.
  CDbObject();

  // A null id or one longer than kMaxDbObjIdLength is a failed precondition, reported before the id is kept
  // as it is (null as empty).
  void SetDbObjId(const char* id);
  void SetDbObjCreated(CSDateTime time);
  // A text CSDateTime::FromString cannot read leaves the creation time as it was (the stamp is made all
  // the same).
  void SetDbObjCreated(const char* text);
  void SetDbObjModified(CSDateTime time) { m_dtModified = time; }
  void SetDbObjModified(const char* text);
  // Empties the id, so that storing the record gives it a new one.
  void ResetDbObjId() { m_strDbObjId.Empty(); }

 private:
  CString m_strDbObjId;
  CSDateTime m_dtCreated;
  CSDateTime m_dtModified;
};
