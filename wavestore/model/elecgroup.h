// CElectrode and CElecGroup: one contact of an intracranial array, and the array (grid, strip, depth line
// or epidural line) that names its contacts.
//
// A group carries a bracketed name ("[G1]", at most 7 characters with the brackets), a kind, rows and
// columns, an 18 x 8 inclusion array ([row][column], 1 where the position carries a contact), the contact
// distance and size (the editor works in millimetres), a colour (red in the low byte) and the corner and
// direction from which contacts are numbered. BuildElectrodes makes the contacts from these: each is named
// by the group name without brackets followed by its number ("G11", "G12", ...) and knows its row and
// column, both counted from 1.
//
// Stored forms (object stream, class schema 1, data schema WORD 1):
//   CElectrode: WORD 1, name text, x (row) and y (column) as two 32-bit signed values in one 8-byte block.
//   CElecGroup: WORD 1, name, contact size (double), distance (double), type, columns, rows, name sequence
//               (LONG each, columns before rows), colour (DWORD), origin (LONG), then the electrode count
//               and each CElectrode as an object. Rows above 18 or columns above 8 (or below 0) fail the
//               read with the generic cause. The inclusion flags are not stored: reading rebuilds them
//               from the positions of the electrodes read (a position outside the 18 x 8 array sets no
//               flag), and keeps the stored electrode names.
// A newer data schema fails with the archive's bad-schema cause.
//
// Failed preconditions are reported under the unit "ElecGroup" and the call then goes on.
#pragma once

#include "platform/base/archive.h"
#include "platform/base/coll_ob.h"
#include "platform/base/cstring.h"
#include "platform/base/geometry.h"
#include "platform/base/object.h"

class CElectrode : public CObject {
  DECLARE_SERIAL(CElectrode)
 public:
  CElectrode() = default;
  CElectrode(const char* name, const CPoint* position);

  LPCSTR GetName() const { return m_strName; }
  void SetName(const char* name);
  const CPoint* GetPosition() const { return &m_position; }
  void SetPosition(const CPoint* position) { m_position = *position; }

  CElectrode& operator=(const CElectrode& other);
  // Names compare with letter case.
  int operator==(const CElectrode& other) const;
  int operator!=(const CElectrode& other) const { return !(*this == other); }

  void Serialize(CArchive& ar) override;

 private:
  CString m_strName;
  CPoint m_position;  // x = row, y = column, from 1
};

class CElecGroup : public CObject {
  DECLARE_SERIAL(CElecGroup)
 public:
  static constexpr int kMaxRows = 18;
  static constexpr int kMaxColumns = 8;
  using Flags = int[kMaxRows][kMaxColumns];

  enum { kGrid = 0, kStrip = 1, kLine = 2, kEpidural = 3 };

  CElecGroup();
  CElecGroup(const char* name, int type, int rows, int columns, const Flags* flags, double distance,
             double contactSize, DWORD colour, int nameSequence, int origin);
  ~CElecGroup() override;
  CElecGroup(const CElecGroup&) = delete;

  // A given, non-empty text in brackets.
  static int IsElecGroup(const char* name);
  // 1 when the name equals, ignoring case, prefix followed by one of 1 ... rows x columns.
  static int CheckNameReservedInGroup(const char* prefix, const char* name, int rows, int columns);
  // The most rows that a group of the type may have (8 grid and epidural, 12 strip, 18 line).
  static int GetRowLimit(int type);

  LPCSTR GetName() const { return m_strName; }
  void SetName(const char* name);
  int GetNameSequence() const { return m_nNameSequence; }
  void SetNameSequence(int sequence);
  int GetOriginPoint() const { return m_nOriginPoint; }
  void SetOriginPoint(int origin);
  int GetType() const { return m_nType; }
  int GetNumRow() const { return m_nRows; }
  int GetNumCol() const { return m_nColumns; }
  // Copies the flags of as many rows as the type allows, all 8 columns, and rebuilds the electrodes.
  void SetGroupParams(int type, int rows, int columns, const Flags* flags);
  double GetInterDistance() const { return m_dInterDistance; }
  void SetInterDistance(double distance);
  double GetContactSize() const { return m_dContactSize; }
  void SetContactSize(double size);
  DWORD GetColor() const { return m_colour; }
  void SetColor(DWORD colour) { m_colour = colour; }

  const Flags* GetElectrodeStatusArray() const { return &m_flags; }
  int IsElectrodeIncluded(int row, int column) const;
  int GetElectrodeCount() const { return static_cast<int>(m_electrodes.GetSize()); }
  // An index outside the list raises CInvalidArgException.
  const CElectrode* GetElectrodeAt(int index) const;
  // Ignoring case; 0 for no text.
  int IsElectrodeExist(const char* name) const;

  // Copies the parameters and the electrodes as they are (no rebuild).
  CElecGroup& operator=(const CElecGroup& other);
  int operator==(const CElecGroup& other) const;
  int operator!=(const CElecGroup& other) const { return !(*this == other); }

  void Serialize(CArchive& ar) override;

 private:
  int BuildElectrodes();
  int NameMapping(int row, int column, int sequence, int origin) const;
  void DeleteElectrodes();
  void AddBuiltElectrode(const CString& prefix, int number, int row, int column);
  void CopyFlags(const Flags* flags, int rows);

  CString m_strName = "[DefGp]";
  int m_nNameSequence = 1;
  int m_nOriginPoint = 1;
  int m_nType = kGrid;
  int m_nRows = 1;
  int m_nColumns = 1;
  double m_dInterDistance = 2.0;
  double m_dContactSize = 1.0;
  DWORD m_colour = 255;
  Flags m_flags = {};
  CObArray m_electrodes;  // of CElectrode, owned
};
