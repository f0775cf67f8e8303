// CFilter and CFilterSet: named filter definitions and the user's set of them.
//
// A filter has a name, one filter type (0 not defined, 1 low-pass, 2 high-pass, 3 band-pass, 4 band-stop)
// and a list of items. Each item selects traces by sampling frequency (exactly), trace type (0 = any) and
// label (ignoring case; empty = any) and gives the filter class (1 IIR, 2 FIR), the order and two cut-off
// frequencies in hertz. Nothing is computed here: GetFilteredFormula wraps a channel formula in the IIR or
// FIR call of the formula language, and the formula compiler nests up to three such calls.
//
// Cut-offs as the filter editors store them: a low-pass item carries 0 in cut1 and the cut-off in cut2, a
// high-pass item the cut-off in cut1 and half the trace frequency in cut2, band items the band in cut1 and
// cut2. Frequencies, types, classes and orders are 16-bit fields; UINT arguments are cut to 16 bits.
//
// No two items of a filter select the same (frequency, type, label); Add, Insert and Replace refuse a
// duplicate with FALSE and change nothing. A bad item index is reported (unit "filter") where the
// operation says so and raises CInvalidArgException.
//
// Stored form of a filter (no data schema of its own): text name; WORD type; count of items; per item
// WORD frequency, WORD trace type, text label, WORD class, WORD order, float cut1, float cut2.
//
// Stored form of a set: WORD data schema 3; count of filters; each filter as an object reference to a new
// CFilter with its data. Only schema 3 is read (another raises the bad-schema archive error). A stream that
// breaks off or is damaged inside the list leaves the set as it was: filters are taken only when the whole
// list has been read.
//
// The user's set (GetInstance) lives for the whole process and is kept in "default.flt" in the user's
// template folder: the set's data as a bare object stream (no class description before the schema). It is
// used from the user-interface thread without a lock.
#pragma once

#include <vector>

#include "platform/base/archive.h"
#include "platform/base/cstring.h"
#include "platform/base/object.h"

class CFilter : public CObject {
  DECLARE_SERIAL(CFilter)
 public:
  CFilter() = default;
  CFilter(const CFilter& other) : CObject() { *this = other; }
  CFilter& operator=(const CFilter& other);

  void SetName(LPCSTR name) { m_strName = name; }
  const CString& GetName() const { return m_strName; }
  // The creators set the type right after creation; a new filter has type 0 (not defined).
  void SetFilterType(WORD type) { m_wType = type; }
  UINT GetFilterType() const { return m_wType; }
  UINT GetNumItems() const { return static_cast<UINT>(m_items.size()); }

  BOOL Add(UINT frequency, UINT traceType, LPCSTR label, UINT filterClass, UINT order, float cut1, float cut2);
  // Inserts before item index; index equal to the number of items appends. An index above the number of
  // items raises CInvalidArgException.
  BOOL Insert(UINT index, UINT frequency, UINT traceType, LPCSTR label, UINT filterClass, UINT order, float cut1,
              float cut2);
  BOOL Replace(UINT index, UINT frequency, UINT traceType, LPCSTR label, UINT filterClass, UINT order, float cut1,
               float cut2);
  // A bad index is reported and nothing is removed.
  void Delete(UINT index);

  UINT GetTraceFreq(UINT i) const { return At(i).frequency; }
  UINT GetTraceType(UINT i) const { return At(i).traceType; }
  const CString& GetTraceLabel(UINT i) const { return At(i).label; }
  UINT GetFilterClass(UINT i) const { return At(i).filterClass; }
  UINT GetFilterOrder(UINT i) const { return At(i).order; }
  float GetFilterCut1(UINT i) const { return At(i).cut1; }
  float GetFilterCut2(UINT i) const { return At(i).cut2; }

  // The item that applies to a trace, or -1: traces of type 17 (photic) and 28 (digital input) never; else
  // the first item of the same frequency and type with the trace's label, then the first of the same
  // frequency and type without a label, then the first of the same frequency, type 0 and no label.
  int GetFilterSelection(UINT frequency, UINT traceType, LPCSTR label) const;
  // "IIR(formula,type,order,cut1,cut2)" or "FIR(...)" for the selected item, with the filter's type and the
  // cut-offs with six decimals (always a decimal point); the formula unchanged when no item applies. An item
  // of another class is reported and gives an empty text.
  CString GetFilteredFormula(LPCSTR formula, UINT frequency, UINT traceType, LPCSTR label) const;

  void Serialize(CArchive& ar) override;

 private:
  struct Item {
    WORD frequency = 0;
    WORD traceType = 0;
    CString label;
    WORD filterClass = 0;
    WORD order = 0;
    float cut1 = 0;
    float cut2 = 0;
  };

  static Item MakeItem(UINT frequency, UINT traceType, LPCSTR label, UINT filterClass, UINT order, float cut1,
                       float cut2);
  // The index of an item other than `except` with the same selection, or -1.
  int FindSelection(const Item& item, INT_PTR except) const;
  // Raises CInvalidArgException for an index outside the items.
  const Item& At(UINT i) const;

  CString m_strName;
  WORD m_wType = 0;
  std::vector<Item> m_items;
};

class CFilterSet : public CObject {
  DECLARE_SERIAL(CFilterSet)
 public:
  static constexpr WORD kDataSchema = 3;

  CFilterSet() = default;
  CFilterSet(const CFilterSet&) = delete;
  ~CFilterSet() override;
  CFilterSet& operator=(const CFilterSet& other);

  // The process's set: created and loaded from "default.flt" by the first call (a failed load leaves it
  // empty and is not retried); destroyed at process exit.
  static CFilterSet* GetInstance();

  UINT GetNumFilters() const { return static_cast<UINT>(m_filters.size()); }
  // A bad index is reported and then raises CInvalidArgException.
  CFilter& operator[](UINT i);
  const CFilter& operator[](UINT i) const;
  // Appends a new empty filter, owned by the set.
  CFilter* AddNew();
  // A bad index is reported and nothing is deleted.
  void DeleteAt(UINT i);
  void DeleteAll();

  // Reloads the set from "default.flt"; FALSE (and an empty set) when the file is missing, unreadable, of
  // another schema or damaged.
  BOOL Refresh();
  // Saves the set to "default.flt". The data goes to a new file in the same folder first, which then
  // replaces the old file, so a failed save (FALSE) leaves the previous set file whole.
  BOOL Update();
  // The full path of "default.flt" in the user's template folder.
  static CString GetFileName();

  void Serialize(CArchive& ar) override;

 private:
  CFilter& At(UINT i) const;

  std::vector<CFilter*> m_filters;
};
