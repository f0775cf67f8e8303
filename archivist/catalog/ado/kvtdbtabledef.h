// CKvtDbTableDef: the definition of one catalogue table, read and extended through the data layer's schema
// objects. It opens a table by name on the catalogue connection, reports its columns and indexes by index,
// and adds a column or an index described in the suite's field and index description records. The suite
// never creates the catalogue's tables itself.
//
// Errors of the data layer reach the caller as COM errors (_com_error), except in CreateIndex, which shows
// them. Used on the catalogue's user-interface thread.
#pragma once

#include <memory>
#include <vector>

#include "platform/base/cstring.h"
#include "platform/base/object.h"
#include "platform/data/catalog.h"

class CKorvantaDatabase;

// The description of a column.
struct CKvtDbFieldInfo {
  CString m_strName;
  short m_nType = 0;           // field type code (see CKvtDbTableDef::ConvertFldTypeToAdo)
  LONG m_lSize = 0;            // defined size
  LONG m_lAttributes = 0;      // 1 fixed size, 2 variable size, 16 auto-increment
  short m_nOrdinalPosition = 0;  // not used
  BOOL m_bRequired = FALSE;
  BOOL m_bAllowZeroLength = FALSE;
  LONG m_lCollatingOrder = 0;
  CString m_strForeignName;
  CString m_strSourceField;    // not used
  CString m_strSourceTable;    // not used
  CString m_strValidationRule;
  CString m_strValidationText;
  CString m_strDefaultValue;
};

struct CKvtDbIndexFieldInfo {
  CString m_strName;
  BOOL m_bDescending = FALSE;  // not applied: both engines read an index either way
};

// The description of an index.
struct CKvtDbIndexInfo {
  CString m_strName;
  std::vector<CKvtDbIndexFieldInfo> m_pFieldInfos;
  short m_nFields = 0;         // how many of m_pFieldInfos the index has
  BOOL m_bPrimary = FALSE;     // not applied
  BOOL m_bUnique = FALSE;
  BOOL m_bClustered = FALSE;
  BOOL m_bIgnoreNulls = FALSE;
  BOOL m_bRequired = FALSE;
  BOOL m_bForeign = FALSE;     // not applied
  LONG m_lDistinctCount = 0;   // not applied
};

class CKvtDbTableDef : public CObject {
  DECLARE_DYNAMIC(CKvtDbTableDef)
 public:
  // The catalogue object is not owned and must outlive this one.
  explicit CKvtDbTableDef(CKorvantaDatabase* database);
  ~CKvtDbTableDef() override;
  CKvtDbTableDef(const CKvtDbTableDef&) = delete;
  CKvtDbTableDef& operator=(const CKvtDbTableDef&) = delete;

  // Opens the table of that name when the catalogue is open; nothing for an empty name. A missing table
  // raises the data layer's error (no such table).
  virtual void Open(LPCSTR table);
  // Nothing: the table stays until destruction or the next Open.
  virtual void Close() {}

  // -1 while no table is open.
  short GetFieldCount();
  short GetIndexCount();
  // The name in a buffer of the calling thread that the next call of the same operation overwrites; null
  // while no table is open. An index out of range raises the data layer's error (item not found).
  LPCSTR GetFieldName(int index);
  LPCSTR GetIndexName(int index);

  // Adds a column to the open table (nothing while none is open). The description form makes the column
  // nullable when it is not required or allows empty texts, else of fixed size for attributes with bit 1
  // and not bit 2; the value form makes it of fixed size (and then not nullable) for such attributes, else
  // nullable. Bit 16 makes it auto-increment (which SQLite allows only for a table's key: refused there).
  // Collation, validation rule and text and the related column have no counterpart in the engines and are
  // left out. Errors (a default that is no literal among them) reach the caller.
  void CreateField(CKvtDbFieldInfo& info);
  void CreateField(LPCSTR name, short type, LONG size, LONG attributes);
  // Adds an index on the named columns of the open table with its unique and clustered flags; nothing
  // without a table or without index fields. A failure (a missing column among them) is shown in a message
  // box with the connection's errors and the error's report; the index is then not made.
  void CreateIndex(CKvtDbIndexInfo& info);

  // The data type for a field type code; an unknown code is reported and gives a variable-length text.
  static int ConvertFldTypeToAdo(short type);

 private:
  std::vector<Ado::ColumnInfo> Columns() const;
  void AddColumn(const Ado::ColumnInfo& column);

  CKorvantaDatabase* m_pDatabase;
  std::unique_ptr<Ado::Catalog> m_catalog;
  CString m_strTable;
};
