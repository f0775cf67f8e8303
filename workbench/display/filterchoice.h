// What the filter choice per channel, per channel type and the filter bar share: the record of one
// channel's choice, the trace types that never take a display filter, and the column roles of the two
// choice lists.
//
// A choice names a filter of the process's filter set; "---" and "<NONE>" both stand for no filter; the
// notch is on (1) or off (0). Tables kept per trace type have 33 entries, indexed by the type 0 to 32.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/base/cstring.h"
#include "platform/ui/gdi.h"

class CComboBox;
class CWnd;

// The choice of one channel, handed between the filter bar, the per-channel dialog and its list.
struct FILTER_perCH_WORKBENCH {
  CString ChanName;       // the channel's label; the key (exact, case-sensitive)
  int32_t ChanType = 0;   // its trace type, kFilterTypeNotInMontage for a channel not displayed
  int32_t PerChan = 0;    // 1: the channel has a choice of its own; 0: it follows its trace type
  CString LFsel;          // the low-frequency (high-pass) filter
  CString HFsel;          // the high-frequency (low-pass) filter
  int32_t NotchSel = 0;   // 1 notch on, 0 off
  int32_t InMontage = 0;  // 1 for a displayed channel, 0 for a stored choice of no displayed channel
};

constexpr int kFilterTraceTypes = 33;
constexpr int kFilterMaxChannels = 129;
constexpr int32_t kFilterTypeNotInMontage = 2147483647;
constexpr const char* kFilterNone = "<NONE>";
constexpr const char* kFilterNoText = "---";

// The trace types whose channels get no row of the per-channel list: SpO2, PHOT, ACID, TEMP, POS, RATE,
// LENG, LIGH, DINP and PLTH.
bool IsFilterExcludedType(int64_t traceType);
// The trace types that the per-type list and the filter bar's type list show: 1 to 31 but the excluded.
bool IsFilterListedType(int64_t traceType);

// The text of a filter choice in a list that was just filled: "---" for none or an empty name.
CString FilterChoiceText(const CString& name);
// The text after an edit: "---" for "<NONE>", an empty name stays empty.
CString FilterEditedText(const CString& name);
// "An" for a notch on, "---" for off.
CString NotchChoiceText(int notch);

// Has an existing window compute its frame again (the lists' header lies in the non-client area).
void LayOutFrameAgain(CWnd* wnd);

// How the two choice lists differ in their drawing and their in-place controls.
struct FilterListLook {
  const char* unit;       // the source name of their failed preconditions
  int cellStep;           // a row's cell i starts (width + cellStep) x unit after cell i - 1
  int titleShift;         // pixels from a column's position to its title
  int separatorInset;     // the header's separator stands this far left of the widened title's right edge
  int controlFontHeight;  // the in-place controls' font: the list's with this height and average width
  int controlFontWidth;
  UINT notchId, lfId, hfId;  // the in-place controls
  int lfRole, hfRole, notchRole;
  unsigned selectedRoles;  // bit per role: the cells a selected row still draws
};

// The row fonts: Arial 14 bold for a displayed channel or a present type, Arial 15 otherwise.
LOGFONT FilterRowFont(bool bold);
// The header's height: the character height of the window's font.
int FilterHeaderHeight(CWnd* list);
// The column unit: the average character width of the window context's own font, less 2 pixels.
int FilterColumnUnit(CWnd* list);
// Paints the header of column titles into the window's non-client band of headerHeight above its client
// area and sets *unit to the column unit. A window without a font is a failed precondition of look.unit.
void PaintFilterHeader(CWnd* list, const class CFilterColumns& columns, int headerHeight, const FilterListLook& look,
                       int* unit);
// "---", then the name of every filter of the process's filter set of that type, in set order.
void FillFilterChoices(CComboBox& box, UINT filterType);

// The columns of a choice list in order of addition, with the column of each role (-1 until it is added).
class CFilterColumns {
 public:
  struct Column {
    CString title;
    int width = 0;  // in character units
    int style = 0;
  };

  explicit CFilterColumns(int roles) : m_roles(static_cast<size_t>(roles)) { InitRoles(); }

  // Every role absent: index -1, width -1.
  void InitRoles();
  // Appends a column; its index.
  int Add(LPCSTR title, int width, int style);
  // Appends the column of a role with style 9 and records it.
  void AddRole(int role, LPCSTR title, int width);
  int IndexOf(int role) const { return m_roles[static_cast<size_t>(role)].index; }
  bool Has(int role) const { return m_roles[static_cast<size_t>(role)].present; }
  int Count() const { return static_cast<int>(m_columns.size()); }
  const Column& At(int i) const { return m_columns[static_cast<size_t>(i)]; }
  // Forgets the columns (the roles keep their indices, as the lists' RemoveAll does).
  void Clear() { m_columns.clear(); }

 private:
  struct Role {
    int index = -1;
    int width = -1;
    bool present = false;
  };
  std::vector<Column> m_columns;
  std::vector<Role> m_roles;
};
