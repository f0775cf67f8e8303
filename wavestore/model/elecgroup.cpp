/*
 * Keeps the parameters of an electrode group and its list of contacts in step. The name,
 * numbering, origin and shape setters store their values and then call BuildElectrodes, which
 * drops the whole list and makes it anew from the parameters and the inclusion flags. Assignment
 * and loading do not rebuild: they take the contacts as given, and loading works backwards from
 * contact positions to flags. The group owns its contacts, so a contact pointer handed out earlier
 * goes stale on the next rebuild, assignment or load.
 */
#include "wavestore/model/elecgroup.h"

#include <algorithm>
#include <cstring>

#include "bedrock/assertion.h"
#include "platform/base/exceptions.h"
#include "wavestore/model/ownedobject.h"

namespace {

const char kElecGroupUnit[] = "ElecGroup";

// Null and empty text both give length 0, which stops the test before name[n - 1] is read. A lone
// "[" fails because its one character would have to be both brackets, so the shortest accepted
// text is "[]".
bool IsBracketed(const char* name) {
  size_t n = name ? strlen(name) : 0;
  return n > 0 && name[0] == '[' && name[n - 1] == ']';
}

// Guards the accesses to m_flags whose row and column may come from a caller, a file or an
// unclamped count. Both are counted from 0 here.
bool InFlagArray(int row, int column) {
  return row >= 0 && row < CElecGroup::kMaxRows && column >= 0 && column < CElecGroup::kMaxColumns;
}

}  // namespace

// ---- CElectrode -------------------------------------------------------------------------------------

IMPLEMENT_SERIAL(CElectrode, CObject, 1)

CElectrode::CElectrode(const char* name, const CPoint* position) {
  // A failed check only reports and then carries on, so the next line still has to turn null into
  // an empty text.
  KVT_ASSERT(name && *name, kElecGroupUnit);
  m_strName = name ? name : "";
  if (position) m_position = *position;
}

void CElectrode::SetName(const char* name) {
  KVT_ASSERT(name && *name, kElecGroupUnit);
  m_strName = name ? name : "";
}

CElectrode& CElectrode::operator=(const CElectrode& other) {
  m_strName = other.m_strName;
  m_position = other.m_position;
  return *this;
}

// Returns int in the style of the class. Name and both coordinates must agree, so contacts with
// the same name at different positions are unequal.
int CElectrode::operator==(const CElectrode& other) const {
  return m_strName == other.m_strName && m_position.x == other.m_position.x &&
         m_position.y == other.m_position.y;
}

void CElectrode::Serialize(CArchive& ar) {
  // The position goes as one 8-byte block: x (row), then y (column), 32-bit signed, little-endian.
  LONG xy[2];
  if (ar.IsStoring()) {
    ar << static_cast<WORD>(1) << m_strName;
    xy[0] = m_position.x;
    xy[1] = m_position.y;
    ar.Write(xy, sizeof(xy));
    return;
  }
  WORD schema;
  ar >> schema;
  // Schema 0 is read with the same layout as 1; only a newer one is refused.
  if (schema > 1) AfxThrowArchiveException(CArchiveException::badSchema);
  ar >> m_strName;
  // Read returns a short count at the end of the file instead of throwing, so the count is
  // compared here. Otherwise the position would be taken from a partly filled block.
  if (ar.Read(xy, sizeof(xy)) != sizeof(xy)) AfxThrowArchiveException(CArchiveException::endOfFile);
  m_position = CPoint(xy[0], xy[1]);
}

// ---- CElecGroup -------------------------------------------------------------------------------------

IMPLEMENT_SERIAL(CElecGroup, CObject, 1)

CElecGroup::CElecGroup() { BuildElectrodes(); }

CElecGroup::CElecGroup(const char* name, int type, int rows, int columns, const Flags* flags, double distance,
                       double contactSize, DWORD colour, int nameSequence, int origin) {
  // The null test comes first so that strlen and the bracket test run only on real text. Seven
  // characters with brackets leave at most five for the prefix of the contact names.
  KVT_ASSERT(name && strlen(name) <= 7 && IsBracketed(name), kElecGroupUnit);
  KVT_ASSERT(rows >= 1 && columns >= 1 && columns <= kMaxColumns, kElecGroupUnit);
  KVT_ASSERT(type >= 0 && type <= kEpidural, kElecGroupUnit);
  KVT_ASSERT(distance >= 0, kElecGroupUnit);
  KVT_ASSERT(contactSize >= 0, kElecGroupUnit);
  KVT_ASSERT(nameSequence >= 1 && nameSequence <= 4, kElecGroupUnit);
  KVT_ASSERT(flags != nullptr, kElecGroupUnit);
  m_strName = name ? name : "";
  m_nType = type;
  m_nRows = rows;
  m_nColumns = columns;
  m_dInterDistance = distance;
  m_dContactSize = contactSize;
  m_colour = colour;
  m_nNameSequence = nameSequence;
  m_nOriginPoint = origin;
  // All 18 rows are taken whatever the type, so the caller must pass a full 18 x 8 array. The copy
  // has to come before the build, which reads the flags.
  CopyFlags(flags, kMaxRows);
  BuildElectrodes();
}

CElecGroup::~CElecGroup() {
  DeleteElectrodes();
  m_electrodes.RemoveAll();
}

int CElecGroup::IsElecGroup(const char* name) { return IsBracketed(name); }

// Tries each name the group could give, leaving the flags aside. With prefix "G", 2 rows and 3
// columns it tries G1 to G6: "g4" is reserved, while "G7" and "G04" are not. A product of 0 tries
// nothing and gives 0.
int CElecGroup::CheckNameReservedInGroup(const char* prefix, const char* name, int rows, int columns) {
  if (!name) return 0;
  CString candidate;
  for (int k = 1; k <= rows * columns; ++k) {
    candidate.Format("%s%d", prefix ? prefix : "", k);
    if (candidate.CompareNoCase(name) == 0) return 1;
  }
  return 0;
}

int CElecGroup::GetRowLimit(int type) {
  switch (type) {
    case kStrip:
      return 12;
    case kLine:
      return 18;
    // Grid and epidural share this limit, and an unknown type falls back to it too.
    default:
      return 8;
  }
}

void CElecGroup::SetName(const char* name) {
  KVT_ASSERT(name && strlen(name) <= 7 && IsBracketed(name), kElecGroupUnit);
  m_strName = name ? name : "";
  // The contact names contain the group name, so they have to be made again.
  BuildElectrodes();
}

void CElecGroup::SetNameSequence(int sequence) {
  KVT_ASSERT(sequence >= 1 && sequence <= 4, kElecGroupUnit);
  m_nNameSequence = sequence;
  BuildElectrodes();
}

// The origin matters for grids only, and only 1 to 4 number a grid; with another value the rebuild
// leaves a grid without contacts.
void CElecGroup::SetOriginPoint(int origin) {
  m_nOriginPoint = origin;
  BuildElectrodes();
}

void CElecGroup::SetGroupParams(int type, int rows, int columns, const Flags* flags) {
  KVT_ASSERT(type >= 0 && type <= kEpidural, kElecGroupUnit);
  KVT_ASSERT(columns >= 1 && columns <= kMaxColumns, kElecGroupUnit);
  KVT_ASSERT(flags != nullptr, kElecGroupUnit);
  // The limit depends on the type being set, not on the current one: 12 rows pass for a strip but
  // are reported for a grid.
  KVT_ASSERT(rows >= 1 && rows <= GetRowLimit(type), kElecGroupUnit);
  m_nType = type;
  m_nRows = rows;
  m_nColumns = columns;
  // Rows past the type's limit keep their former flags. For a strip the first 12 rows are copied
  // and rows 12 to 17 (from 0) stay as they were.
  CopyFlags(flags, GetRowLimit(type));
  BuildElectrodes();
}

void CElecGroup::SetInterDistance(double distance) {
  KVT_ASSERT(distance >= 0, kElecGroupUnit);
  m_dInterDistance = distance;
}

void CElecGroup::SetContactSize(double size) {
  KVT_ASSERT(size >= 0, kElecGroupUnit);
  m_dContactSize = size;
}

// Row and column count from 0 here, while the position held by a contact counts from 1. A negative
// index passes the check but then gives 0 through InFlagArray.
int CElecGroup::IsElectrodeIncluded(int row, int column) const {
  KVT_ASSERT(row < m_nRows && column < m_nColumns, kElecGroupUnit);
  return InFlagArray(row, column) ? m_flags[row][column] : 0;
}

// The group keeps ownership; the caller must not delete the contact or hold the pointer across a
// rebuild.
const CElectrode* CElecGroup::GetElectrodeAt(int index) const {
  return static_cast<const CElectrode*>(m_electrodes.GetAt(index));
}

int CElecGroup::IsElectrodeExist(const char* name) const {
  if (!name) return 0;
  for (int i = 0; i < GetElectrodeCount(); ++i)
    if (CString(GetElectrodeAt(i)->GetName()).CompareNoCase(name) == 0) return 1;
  return 0;
}

CElecGroup& CElecGroup::operator=(const CElecGroup& other) {
  // Needed for correctness: without it, self-assignment would delete the contacts before copying
  // them.
  if (this == &other) return *this;
  m_dContactSize = other.m_dContactSize;
  m_dInterDistance = other.m_dInterDistance;
  m_strName = other.m_strName;
  m_nType = other.m_nType;
  m_nColumns = other.m_nColumns;
  m_nRows = other.m_nRows;
  m_nNameSequence = other.m_nNameSequence;
  m_colour = other.m_colour;
  m_nOriginPoint = other.m_nOriginPoint;
  DeleteElectrodes();
  m_electrodes.RemoveAll();
  for (int i = 0; i < other.GetElectrodeCount(); ++i) {
    // Each contact is copied into a new object, since sharing pointers would make both groups
    // delete the same contact.
    CElectrode* copy = new CElectrode;
    *copy = *other.GetElectrodeAt(i);
    m_electrodes.Add(copy);
  }
  // Uses the type assigned above, so the limit is that of the source group.
  CopyFlags(&other.m_flags, GetRowLimit(m_nType));
  return *this;
}

// The inclusion flags take no part. The contact lists are compared entry by entry, so the same
// contacts in another order make the groups unequal, and distances and sizes must match exactly.
int CElecGroup::operator==(const CElecGroup& other) const {
  if (m_nNameSequence != other.m_nNameSequence || m_nType != other.m_nType ||
      m_nOriginPoint != other.m_nOriginPoint || m_strName != other.m_strName || m_nRows != other.m_nRows ||
      m_nColumns != other.m_nColumns || m_dInterDistance != other.m_dInterDistance ||
      m_dContactSize != other.m_dContactSize || m_colour != other.m_colour ||
      GetElectrodeCount() != other.GetElectrodeCount())
    return 0;
  for (int i = 0; i < GetElectrodeCount(); ++i)
    if (*GetElectrodeAt(i) != *other.GetElectrodeAt(i)) return 0;
  return 1;
}

void CElecGroup::CopyFlags(const Flags* flags, int rows) {
  if (!flags) return;
  // Both bounds apply, so a row count above 18 cannot write past the array.
  for (int r = 0; r < rows && r < kMaxRows; ++r)
    for (int c = 0; c < kMaxColumns; ++c) m_flags[r][c] = (*flags)[r][c];
}

// Frees the objects but leaves their pointers in the array. RemoveAll must follow at once, or the
// list would hold dangling pointers that a second call would delete again.
void CElecGroup::DeleteElectrodes() {
  for (INT_PTR i = 0; i < m_electrodes.GetSize(); ++i) delete m_electrodes.GetAt(i);
}

// Row and column arrive counted from 1. The new contact passes into the ownership of m_electrodes.
void CElecGroup::AddBuiltElectrode(const CString& prefix, int number, int row, int column) {
  CString name;
  name.Format("%s%d", static_cast<LPCSTR>(prefix), number);
  CPoint position(row, column);
  m_electrodes.Add(new CElectrode(name, &position));
}

// Gives the number, from 1, of a position counted from 0, for origins 2 to 4; BuildElectrodes
// works out origin 1 itself. Sequence 1 runs along the rows, any other value down the columns. In
// a grid of 2 rows and 3 columns along the rows, origin 2 gives row 0, column 2 the number 1 * 3 -
// 2 = 1, and origin 4 gives row 1, column 2 the number (2 - 1) * 3 - 2 = 1.
int CElecGroup::NameMapping(int row, int column, int sequence, int origin) const {
  const int R = m_nRows, C = m_nColumns;
  bool alongRows = sequence == 1;
  switch (origin) {
    case 2:
      return alongRows ? (row + 1) * C - column : (C - 1 - column) * R + row + 1;
    case 3:
      return alongRows ? (R - 1 - row) * C + column + 1 : (column + 1) * R - row;
    case 4:
      return alongRows ? (R - row) * C - column : (C - column) * R - row;
    default:
      KVT_ASSERT(false, kElecGroupUnit);
      return 0;
  }
}

// Returns 1 for a known type and 0 otherwise. The old contacts are gone in either case.
int CElecGroup::BuildElectrodes() {
  // Works on a copy, so m_strName keeps its brackets: "[G]" gives the prefix "G".
  CString prefix = m_strName;
  prefix.Remove('[');
  prefix.Remove(']');
  DeleteElectrodes();
  m_electrodes.RemoveAll();

  // Positions outside the inclusion array carry no contact, whatever the counts say: the walks visit the
  // rows and columns inside it only (a damaged count read from a file may be in the billions).
  auto included = [this](int r, int c) { return InFlagArray(r, c) && m_flags[r][c] == 1; };
  const int R = m_nRows, C = m_nColumns;
  // The clamped counts bound the walks, while R and C still go into the numbers.
  const int rowsInside = std::clamp(R, 0, kMaxRows), columnsInside = std::clamp(C, 0, kMaxColumns);
  switch (m_nType) {
    case kGrid: {
      const int origin = m_nOriginPoint;
      if (origin < 1 || origin > 4) return 1;
      // The walk starts in the origin corner: origins 1 and 2 take the rows from the top, 1 and 3 the
      // columns from the left.
      const bool rowsUp = origin == 1 || origin == 2;
      const bool columnsUp = origin == 1 || origin == 3;
      const bool alongRows = m_nNameSequence == 1;
      // The sequence decides which index moves fastest, and the origin the direction of each.
      // Walking this way lists the contacts in rising number order, which is also the order of
      // their indexes in GetElectrodeAt.
      const int outerCount = alongRows ? rowsInside : columnsInside;
      const int innerCount = alongRows ? columnsInside : rowsInside;
      for (int o = 0; o < outerCount; ++o) {
        for (int i = 0; i < innerCount; ++i) {
          int r, c;
          if (alongRows) {
            r = rowsUp ? o : rowsInside - 1 - o;
            c = columnsUp ? i : columnsInside - 1 - i;
          } else {
            c = columnsUp ? o : columnsInside - 1 - o;
            r = rowsUp ? i : rowsInside - 1 - i;
          }
          if (!included(r, c)) continue;
          // Numbers count positions, not contacts, so an excluded position leaves a gap. With 2
          // rows and 3 columns from origin 1, row 1, column 0 is 1 * 3 + 0 + 1 = 4 along the rows
          // and 0 * 2 + 1 + 1 = 2 down the columns.
          int number = origin == 1 ? (alongRows ? r * C + c + 1 : c * R + r + 1)
                                   : NameMapping(r, c, m_nNameSequence, origin);
          AddBuiltElectrode(prefix, number, r + 1, c + 1);
        }
      }
      return 1;
    }
    case kStrip:
    case kLine:
      // Only column 0 counts, and the number is the row counted from 1. Flags 1, 0, 1 in three
      // rows give contacts 1 and 3.
      for (int r = 0; r < rowsInside; ++r)
        if (included(r, 0)) AddBuiltElectrode(prefix, r + 1, r + 1, 1);
      return 1;
    case kEpidural:
      // The flags are not consulted here: each row gets a contact.
      for (int r = 0; r < rowsInside; ++r) AddBuiltElectrode(prefix, r + 1, r + 1, 1);
      return 1;
    default:
      return 0;
  }
}

void CElecGroup::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << static_cast<WORD>(1) << m_strName << m_dContactSize << m_dInterDistance << static_cast<LONG>(m_nType)
       << static_cast<LONG>(m_nColumns) << static_cast<LONG>(m_nRows) << static_cast<LONG>(m_nNameSequence)
       << m_colour << static_cast<LONG>(m_nOriginPoint);
    ar.WriteCount(static_cast<DWORD_PTR>(m_electrodes.GetSize()));
    for (INT_PTR i = 0; i < m_electrodes.GetSize(); ++i) ar.WriteObject(m_electrodes.GetAt(i));
    return;
  }
  WORD schema;
  ar >> schema;
  if (schema > 1) AfxThrowArchiveException(CArchiveException::badSchema);
  // Read into locals first, so that the counts are checked before they reach the members.
  LONG type, columns, rows, sequence, origin;
  ar >> m_strName >> m_dContactSize >> m_dInterDistance >> type >> columns >> rows >> sequence >> m_colour >>
      origin;
  // The contact numbering multiplies rows and columns: counts beyond the inclusion array (a damaged
  // stream's, up to the billions) fail the read before any arithmetic.
  if (rows < 0 || rows > kMaxRows || columns < 0 || columns > kMaxColumns)
    AfxThrowArchiveException(CArchiveException::genericException);
  m_nType = type;
  m_nColumns = columns;
  m_nRows = rows;
  m_nNameSequence = sequence;
  m_nOriginPoint = origin;
  // The old contacts go only after the counts have passed the check above.
  DeleteElectrodes();
  m_electrodes.RemoveAll();
  DWORD_PTR count = ar.ReadCount();
  for (DWORD_PTR i = 0; i < count; ++i) {
    // A null reference of a damaged stream is no contact.
    if (CObject* electrode = ReadOwnedObject(ar, RUNTIME_CLASS(CElectrode))) m_electrodes.Add(electrode);
  }

  // The flags inside the new rows and columns are cleared before the contacts set theirs, so
  // nothing from the former group remains there. A contact at row 2, column 3 then sets
  // m_flags[1][2].
  for (int r = 0; r < m_nRows && r < kMaxRows; ++r)
    for (int c = 0; c < m_nColumns && c < kMaxColumns; ++c) m_flags[r][c] = 0;
  for (int i = 0; i < GetElectrodeCount(); ++i) {
    const CPoint* p = GetElectrodeAt(i)->GetPosition();
    // Positions are 1-based; a stored one below 1 (down to INT_MIN in a damaged stream) has no flag.
    if (p->x > 0 && p->y > 0 && InFlagArray(p->x - 1, p->y - 1)) m_flags[p->x - 1][p->y - 1] = 1;
  }
}
