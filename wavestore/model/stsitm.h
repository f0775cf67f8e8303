// Events of a recording (CStatusItem), their property values (CItmPropArray) and the event array kept in
// sample order (CStatusItemArray).
//
// An event is a sample range with its clock times, the group that gives it its kind (not owned; the status
// file owns groups and events), an optional channel label, a name, comments, a colour, a visibility and one
// text value per event property key of its group, by position. Times are stored beside the samples and
// never recomputed from them.
//
// Failed preconditions are reported (unit "stsitm"); an indexed read then gives an empty text and an
// indexed write does nothing.
//
// Stored form of an event (data schema 4): WORD 4; object reference to the group (a back-reference to a
// group written earlier in the same stream, or null); LONG begin sample; double begin time; LONG end
// sample; double end time; texts channel, name, comments; DWORD colour, visibility; the property values
// (see CItmPropArray). Loading accepts schemas 0 to 4, a larger one fails with bad schema:
//   - before 2 the channel is an object reference to a logical montage (null allowed) and a signed WORD
//     channel index; a negative index, or one that the montage does not have, gives no channel;
//   - before 3 there is no colour and visibility: the group's colour (0 without a group) and visible;
//   - before 4 the property values are a text array (count, then the texts).
#pragma once

#include <memory>

#include "commons/datetime.h"
#include "commons/sortedobarray.h"
#include "platform/base/archive.h"
#include "platform/base/cstring.h"
#include "platform/base/object.h"

class CStatusGroup;

// A list of texts in one owned buffer: the texts lie one after another, each ended by a zero byte. The data
// length is the offset just past the last text's zero byte; bytes from there to the capacity are spare.
//
// Stored form: WORD 1; LONG count; when the count is above 0, LONG data length n and the n bytes of the
// buffer. Loading accepts schemas 0 and 1 (a larger one fails with bad schema) and replaces the contents;
// the capacity after loading is the stored data length. A damaged block cannot make a text run past the
// buffer: a count above the texts stored is cut to them, an unended last text is ended, and a negative
// length fails with the archive's generic cause.
class CItmPropArray {
 public:
  // Spare bytes that an event reserves for each new value.
  static constexpr int kGrowBy = 15;

  CItmPropArray() = default;
  CItmPropArray(const CItmPropArray&) = delete;
  CItmPropArray& operator=(const CItmPropArray&) = delete;
  virtual ~CItmPropArray();

  // Growing appends empty texts and reserves `grow` bytes for each (reallocating to exactly data length +
  // grow x new texts when the capacity is smaller); shrinking keeps the buffer; 0 frees it.
  void SetSize(int n, int grow);
  int GetSize() const { return m_nCount; }
  int GetDataLength() const;
  // Text i; empty after the report when i is not below the count.
  LPCSTR GetAt(int i) const;
  // Replaces text i (i below the count), reallocating to exactly the new data length when needed.
  void SetAt(int i, LPCSTR text);
  void Add(LPCSTR text);
  // Inserts before text i (i below the count).
  void InsertAt(int i, LPCSTR text);
  void RemoveAt(int i);
  void RemoveAll();
  // Takes the other's whole buffer (its capacity) and count.
  void Copy(const CItmPropArray& other);
  void Serialize(CArchive& ar);

 private:
  // Offset of text i (i up to the count; the count gives the data length).
  int Offset(int i) const;
  // Makes the capacity exactly `capacity` bytes, keeping the bytes that fit (new bytes are zero).
  void Reallocate(int capacity);
  // Replaces `removed` bytes at `offset` by `text` with its zero byte (nothing for a null text), growing
  // the buffer to exactly the new data length when it is too small.
  void Splice(int offset, int removed, LPCSTR text);

  int m_nCount = 0;
  int m_nCapacity = 0;
  std::unique_ptr<char[]> m_pData;
};

class CStatusItem : public CObject {
  DECLARE_SERIAL(CStatusItem)
 public:
  // No group, samples -1, the default times, empty texts, colour 0, visible, no property values.
  CStatusItem();
  // The group must not be null; the event gets one empty value per event property key of the group.
  CStatusItem(CStatusGroup* group, LONG beginSample, CSDateTime beginTime, LONG endSample, CSDateTime endTime,
              LPCSTR channel, LPCSTR name, LPCSTR comments, COLORREF color, UINT visibility);
  CStatusItem(const CStatusItem& other) : CObject() { *this = other; }
  // Copies every field; the group is shared, not copied.
  CStatusItem& operator=(const CStatusItem& other);
  ~CStatusItem() override;

  CStatusGroup* GetGroup() const { return m_pGroup; }
  LONG GetBeginSample() const { return m_nBeginSample; }
  CSDateTime GetBeginTime() const { return m_dtBegin; }
  LONG GetEndSample() const { return m_nEndSample; }
  CSDateTime GetEndTime() const { return m_dtEnd; }
  const CString& GetChannel() const { return m_strChannel; }
  const CString& GetName() const { return m_strName; }
  const CString& GetComments() const { return m_strComments; }
  COLORREF GetColor() const { return m_color; }
  UINT GetVisibility() const { return m_nVisibility; }

  // Whoever changes the samples sets the times, and the other way round.
  void SetSampleRange(LONG beginSample, LONG endSample);
  void SetTimeRange(CSDateTime beginTime, CSDateTime endTime);
  void SetName(LPCSTR name) { m_strName = name; }
  void SetComments(LPCSTR comments) { m_strComments = comments; }
  void SetChannel(LPCSTR channel) { m_strChannel = channel; }
  void SetColor(COLORREF color) { m_color = color; }
  void SetVisibility(UINT visibility) { m_nVisibility = visibility; }
  // Sizes the values to the new group's event property keys: values below the new count keep their
  // places, new ones are empty, the rest are dropped (all for a null group).
  void SetGroup(CStatusGroup* group);

  // The group's number of event property keys; 0 without a group.
  int GetNumProperties() const;
  // Without a group these give empty texts and the setters do nothing.
  LPCSTR GetPropertyKeyAt(int i) const;
  LPCSTR GetPropertyValueAt(int i) const;
  // The value of the group's first event property key that matches without regard to case; empty when
  // none does.
  LPCSTR GetPropertyValueAt(LPCSTR key) const;
  void SetPropertyValueAt(int i, LPCSTR value);
  // The key must be one of the group's (reported otherwise, and nothing changes).
  void SetPropertyValueAt(LPCSTR key, LPCSTR value);

  void Serialize(CArchive& ar) override;

 private:
  bool CheckIndex(int i) const;

  CStatusGroup* m_pGroup = nullptr;
  LONG m_nBeginSample = -1;
  CSDateTime m_dtBegin;
  LONG m_nEndSample = -1;
  CSDateTime m_dtEnd;
  CString m_strChannel;
  CString m_strName;
  CString m_strComments;
  COLORREF m_color = 0;
  UINT m_nVisibility = 1;
  CItmPropArray m_values;
  // A montage that an old stream stored inside this event; kept only so that later references to it in the
  // same stream stay valid. Not copied.
  std::unique_ptr<CObject> m_pStreamMontage;
};

// Events in the order of their begin samples, then their end samples; equal ones in the order they were
// inserted (Insert). Owns nothing: the status file deletes the events. Elements must be CStatusItem.
class CStatusItemArray : public CSortedObArray {
  DECLARE_DYNAMIC(CStatusItemArray)
 public:
  // The key of Find: begin and end sample.
  struct Key {
    LONG beginSample;
    LONG endSample;
  };

  CStatusItemArray() = default;
  ~CStatusItemArray() override = default;

  // The key points to two LONGs, begin and end sample.
  int Compare(const void* key, const CObject* element) const override;
  int Compare(const CObject* first, const CObject* second) const override;
};
