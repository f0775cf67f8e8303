/*
 * Holds one family of events as plain fields plus three sets of parallel arrays: default event
 * names with colours, event property keys with descriptions, and group property keys with
 * descriptions and values. The methods that add or delete an entry do so in each array of its set,
 * so one index serves the whole set, and FindKey turns a key into that index. Setters report a bad
 * argument through KVT_ASSERT and mostly carry on. Serialize writes the current layout but reads
 * older ones too, filling in what they lack, in an order where later steps use fields read
 * earlier. The free functions at the end look up standard texts and dependent groups by
 * identifier.
 */
#include "wavestore/model/stsgroup.h"

#include "bedrock/assertion.h"
#include "bedrock/groupnames.h"
#include "commons/commonsutil.h"
#include "platform/base/exceptions.h"
#include "wavestore/model/stsoldchannel.h"

// The 1 is the class schema of the archive's runtime-class mechanism. The layout of the fields is
// versioned separately, by the kSchema word that Serialize writes.
IMPLEMENT_SERIAL(CStatusGroup, CObject, 1)

namespace {

// Must go up with any change to what Serialize stores. The loading branch then needs a test on the
// new number, so that streams written with a lower one are still read field by field as they were
// stored.
constexpr WORD kSchema = 7;
constexpr UINT kStsGroupNoChannel = 0xFFFFFFFF;     // channel type -1
constexpr UINT kStsGroupEventChannel = 0xFFFFFFFE;  // channel type -2
// Counts the terminating zero, so a text can have 254 characters.
constexpr int kDefaultTextSize = 255;       // buffers of the base services' group texts

// The by-key getter returns a reference, so an unknown key needs an empty text that outlives the
// call. A temporary would leave the caller with a dangling reference.
const CString& EmptyText() {
  static const CString empty;
  return empty;
}

// Position of the key in the table, compared without regard to case; -1 when absent.
int FindKey(const CStringArray& keys, LPCSTR key) {
  // A null key counts as absent, so lookups and deletions by a null key find nothing. The search
  // is linear and stops at the first match, which is enough because keys are unique within a
  // table.
  if (!key) return -1;
  for (INT_PTR i = 0; i < keys.GetSize(); ++i)
    if (keys.GetAt(i).CompareNoCase(key) == 0) return static_cast<int>(i);
  return -1;
}

bool HasText(LPCSTR text) { return text && *text; }

}  // namespace

// The type, flags and extent start at a value outside the ranges that the setters accept, so a
// group that was never filled in cannot pass for type 0 or extent 0.
CStatusGroup::CStatusGroup()
    : m_nType(0xFFFFFFFF),
      m_nFlags(0xFFFFFFFF),
      m_nExtent(0xFFFFFFFF),
      m_nChannelType(kStsGroupNoChannel),
      m_color(0),
      m_nAccess(0),
      m_nVisibility(1),
      m_nEventNameType(0) {}

CStatusGroup::CStatusGroup(LPCSTR id, LPCSTR name, LPCSTR description, UINT type, UINT flags, UINT extent,
                           UINT channelType, LPCSTR channel, COLORREF color, UINT access, UINT visibility,
                           UINT eventNameType)
    : m_strGroupId(id),
      m_strName(name),
      m_strDescription(description),
      m_nType(type),
      m_nFlags(flags),
      m_nExtent(extent),
      m_nChannelType(channelType),
      m_strChannel(channel),
      m_color(color),
      m_nAccess(access),
      m_nVisibility(visibility),
      m_nEventNameType(eventNameType) {}

CStatusGroup::~CStatusGroup() = default;

CStatusGroup& CStatusGroup::operator=(const CStatusGroup& other) {
  // Without this test a self-assignment would empty the arrays below before copying from them. The
  // copy constructor also runs through this operator, so a new field has to be added here to be
  // copied at all.
  if (this == &other) return *this;
  m_strGroupId = other.m_strGroupId;
  m_strName = other.m_strName;
  m_strDescription = other.m_strDescription;
  m_nType = other.m_nType;
  m_nFlags = other.m_nFlags;
  m_nExtent = other.m_nExtent;
  m_nChannelType = other.m_nChannelType;
  m_strChannel = other.m_strChannel;
  m_color = other.m_color;
  m_nAccess = other.m_nAccess;
  m_nVisibility = other.m_nVisibility;
  m_nEventNameType = other.m_nEventNameType;
  // Each pair or triple is rebuilt from the length of its first array.
  EmptyDefaultEvents();
  // The second array is read at the same index without a length test of its own, so it must have
  // at least as many entries as the names. The two property loops below rely on the same rule.
  for (INT_PTR i = 0; i < other.m_defaultNames.GetSize(); ++i) {
    m_defaultNames.Add(other.m_defaultNames.GetAt(i));
    m_defaultColors.Add(other.m_defaultColors.GetAt(i));
  }
  m_propertyKeys.RemoveAll();
  m_propertyDescriptions.RemoveAll();
  for (INT_PTR i = 0; i < other.m_propertyKeys.GetSize(); ++i) {
    m_propertyKeys.Add(other.m_propertyKeys.GetAt(i));
    m_propertyDescriptions.Add(other.m_propertyDescriptions.GetAt(i));
  }
  m_groupPropertyKeys.RemoveAll();
  m_groupPropertyDescriptions.RemoveAll();
  m_groupPropertyValues.RemoveAll();
  for (INT_PTR i = 0; i < other.m_groupPropertyKeys.GetSize(); ++i) {
    m_groupPropertyKeys.Add(other.m_groupPropertyKeys.GetAt(i));
    m_groupPropertyDescriptions.Add(other.m_groupPropertyDescriptions.GetAt(i));
    m_groupPropertyValues.Add(other.m_groupPropertyValues.GetAt(i));
  }
  return *this;
}

void CStatusGroup::SetGroupID(LPCSTR id) {
  // An empty identifier is reported, yet the assignment still happens; SetGroupName works the same
  // way.
  KVT_ASSERT(HasText(id), "stsitm");
  m_strGroupId = id;
}

void CStatusGroup::SetGroupName(LPCSTR name) {
  KVT_ASSERT(HasText(name), "stsitm");
  m_strName = name;
}

void CStatusGroup::SetGroupDescription(LPCSTR text) { m_strDescription = text; }

void CStatusGroup::SetGroupTypeAndExtent(UINT type, UINT extent) {
  // Both values are checked together but stored even when the check fails. The flags have their
  // own setter.
  KVT_ASSERT(type <= 5 && extent <= 1, "stsitm");
  m_nType = type;
  m_nExtent = extent;
}

void CStatusGroup::SetGroupChannelAndType(LPCSTR channel, UINT channelType) {
  bool named = HasText(channel);
  // The label and the channel type must agree: type 0 with "C3" passes, while type 0 with an empty
  // label, or 0xFFFFFFFF with "C3", is reported. Both values are then stored as given.
  KVT_ASSERT(((channelType == kStsGroupNoChannel || channelType == kStsGroupEventChannel) && !named) ||
                 (channelType == 0 && named),
             "stsitm");
  m_strChannel = channel;
  m_nChannelType = channelType;
}

void CStatusGroup::SetGroupColor(COLORREF color) { m_color = color; }

void CStatusGroup::SetGroupAccess(UINT access) {
  KVT_ASSERT(access <= 7, "stsitm");
  m_nAccess = access;
}

void CStatusGroup::SetGroupVisibility(UINT visibility) { m_nVisibility = visibility; }

void CStatusGroup::SetGroupEventNameType(UINT eventNameType) {
  // The check reads m_nType, so SetGroupTypeAndExtent has to come first when a group is set up.
  // The event-name type must in turn be 1 before any default name is added.
  KVT_ASSERT(eventNameType == 0 || (eventNameType == 1 && (m_nType == 2 || m_nType == 3)), "stsitm");
  m_nEventNameType = eventNameType;
  // Free event names need no list. Switching from 1 to 0 loses the names for good, and going back
  // to 1 starts with an empty list.
  if (eventNameType == 0) EmptyDefaultEvents();
}

void CStatusGroup::SetGroupFlags(UINT flags) {
  KVT_ASSERT(flags <= 1, "stsitm");
  m_nFlags = flags;
}

// Names and colours are emptied together; clearing only one would break the shared index.
void CStatusGroup::EmptyDefaultEvents() {
  m_defaultNames.RemoveAll();
  m_defaultColors.RemoveAll();
}

const CString& CStatusGroup::GetDefaultEventNameAt(int i) const {
  KVT_ASSERT(i >= 0 && i < m_defaultNames.GetSize(), "stsitm");
  return m_defaultNames.GetAt(i);
}

COLORREF CStatusGroup::GetDefaultEventColorAt(int i) const {
  KVT_ASSERT(i >= 0 && i < m_defaultColors.GetSize(), "stsitm");
  return m_defaultColors.GetAt(i);
}

void CStatusGroup::SetDefaultEventAt(int i, LPCSTR name, COLORREF color) {
  KVT_ASSERT(i >= 0 && i < m_defaultNames.GetSize(), "stsitm");
  KVT_ASSERT(HasText(name) && m_nEventNameType == 1, "stsitm");
  m_defaultNames.SetAt(i, CString(name));
  m_defaultColors.SetAt(i, color);
}

void CStatusGroup::InsertDefaultEventAt(int i, LPCSTR name, COLORREF color) {
  // The end position is allowed here: with 3 names, 0 to 3 are accepted and 3 appends.
  bool inside = i >= 0 && i <= m_defaultNames.GetSize();
  KVT_ASSERT(inside, "stsitm");
  KVT_ASSERT(HasText(name) && m_nEventNameType == 1, "stsitm");
  // Thrown before either array is touched, so a bad index cannot leave names and colours with
  // different lengths.
  if (!inside) AfxThrowInvalidArgException();
  m_defaultNames.InsertAt(i, CString(name));
  m_defaultColors.InsertAt(i, color);
}

void CStatusGroup::AddDefaultEvent(LPCSTR name, COLORREF color) {
  // The limit is reported, not enforced: with 36 names already present the test fails, and the new
  // one is still appended as the 37th.
  KVT_ASSERT(m_defaultNames.GetSize() < kMaxDefaultEvents, "stsitm");
  KVT_ASSERT(HasText(name) && m_nEventNameType == 1, "stsitm");
  m_defaultNames.Add(CString(name));
  m_defaultColors.Add(color);
}

void CStatusGroup::DeleteDefaultEventAt(int i) {
  bool inside = i >= 0 && i < m_defaultNames.GetSize();
  KVT_ASSERT(inside, "stsitm");
  if (!inside) AfxThrowInvalidArgException();
  m_defaultNames.RemoveAt(i);
  // The guard lets a name be deleted even when the colours are fewer than the names.
  if (i < m_defaultColors.GetSize()) m_defaultColors.RemoveAt(i);
}

// The three getters by position make no report of their own; the index goes straight to the array.
const CString& CStatusGroup::GetGroupPropertyKeyAt(int i) const { return m_groupPropertyKeys.GetAt(i); }

const CString& CStatusGroup::GetGroupPropertyDescriptionAt(int i) const { return m_groupPropertyDescriptions.GetAt(i); }

const CString& CStatusGroup::GetGroupPropertyValueAt(int i) const { return m_groupPropertyValues.GetAt(i); }

// The result refers to the stored text itself, so it must not be held across a change to the group
// properties.
const CString& CStatusGroup::GetGroupPropertyValueAt(LPCSTR key) const {
  int i = FindKey(m_groupPropertyKeys, key);
  return i < 0 ? EmptyText() : m_groupPropertyValues.GetAt(i);
}

// Creates or updates. A known key keeps its value and its own spelling, and only the description
// changes.
void CStatusGroup::SetGroupPropertyDescriptionAt(LPCSTR key, LPCSTR description) {
  int i = FindKey(m_groupPropertyKeys, key);
  if (i >= 0) {
    m_groupPropertyDescriptions.SetAt(i, CString(description));
    return;
  }
  // All three arrays grow together, the value as an empty text, so that SetGroupPropertyAt finds a
  // slot at the same index.
  m_groupPropertyKeys.Add(CString(key));
  m_groupPropertyDescriptions.Add(CString(description));
  m_groupPropertyValues.Add(CString());
}

void CStatusGroup::SetGroupPropertyAt(LPCSTR key, LPCSTR value) {
  int i = FindKey(m_groupPropertyKeys, key);
  KVT_ASSERT(i >= 0, "stsitm");
  if (i >= 0) m_groupPropertyValues.SetAt(i, CString(value));
}

BOOL CStatusGroup::AddGroupProperty(LPCSTR key, LPCSTR description, LPCSTR value) {
  KVT_ASSERT(HasText(key) && description, "stsitm");
  // An existing key is left wholly alone, description included, unlike in
  // SetGroupPropertyDescriptionAt.
  if (FindKey(m_groupPropertyKeys, key) >= 0) return FALSE;
  // This call appends the key that the next one looks up; in the other order the value would be
  // reported as having no key and be lost.
  SetGroupPropertyDescriptionAt(key, description);
  SetGroupPropertyAt(key, value ? value : "");
  return TRUE;
}

BOOL CStatusGroup::DeleteGroupProperty(LPCSTR key) {
  int i = FindKey(m_groupPropertyKeys, key);
  if (i < 0) return FALSE;
  // The index was found before the first removal and stays right for the other two arrays, since
  // each loses the same position.
  m_groupPropertyKeys.RemoveAt(i);
  m_groupPropertyDescriptions.RemoveAt(i);
  m_groupPropertyValues.RemoveAt(i);
  return TRUE;
}

const CString& CStatusGroup::GetPropertyKeyAt(int i) const {
  KVT_ASSERT(i >= 0 && i < GetNumProperties(), "stsitm");
  return m_propertyKeys.GetAt(i);
}

const CString& CStatusGroup::GetPropertyDescriptionAt(int i) const {
  KVT_ASSERT(i >= 0 && i < GetNumProperties(), "stsitm");
  return m_propertyDescriptions.GetAt(i);
}

// A known key is replaced in place and a new one goes to the end, so the positions of the other
// keys, which events use to find their values, do not move.
void CStatusGroup::SetPropertyDescriptionAt(LPCSTR key, LPCSTR description) {
  int i = FindKey(m_propertyKeys, key);
  if (i >= 0) {
    m_propertyKeys.SetAt(i, CString(key));
    m_propertyDescriptions.SetAt(i, CString(description));
    return;
  }
  m_propertyKeys.Add(CString(key));
  m_propertyDescriptions.Add(CString(description));
}

BOOL CStatusGroup::AddProperty(LPCSTR key, LPCSTR description) {
  KVT_ASSERT(HasText(key) && description, "stsitm");
  if (FindKey(m_propertyKeys, key) >= 0) return FALSE;
  SetPropertyDescriptionAt(key, description);
  return TRUE;
}

BOOL CStatusGroup::DeleteProperty(LPCSTR key) {
  int i = FindKey(m_propertyKeys, key);
  if (i < 0) return FALSE;
  // Later keys move down by one. With Stage, SaO2Min and SaO2Max, deleting SaO2Min puts SaO2Max at
  // position 1, where existing events still hold their old SaO2Min value; their values have to be
  // shifted by whoever deletes the key.
  m_propertyKeys.RemoveAt(i);
  m_propertyDescriptions.RemoveAt(i);
  return TRUE;
}

void CStatusGroup::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    // The schema comes first because the reader needs it to know which fields follow. The loading
    // branch must take the fields in exactly this order, as nothing in the stream marks where one
    // ends.
    ar << kSchema;
    ar << m_strGroupId << m_strName << m_strDescription;
    ar << m_nType << m_nFlags << m_nExtent << static_cast<LONG>(m_nChannelType);
    ar << m_strChannel;
    ar << m_color << m_nAccess;
    m_defaultNames.Serialize(ar);
    m_defaultColors.Serialize(ar);
    ar << m_nVisibility << static_cast<LONG>(m_nEventNameType);
    m_propertyKeys.Serialize(ar);
    m_propertyDescriptions.Serialize(ar);
    m_groupPropertyKeys.Serialize(ar);
    m_groupPropertyDescriptions.Serialize(ar);
    m_groupPropertyValues.Serialize(ar);
    return;
  }

  WORD schema = 0;
  ar >> schema;
  if (schema > kSchema) AfxThrowArchiveException(CArchiveException::badSchema);
  // Cleared first, so that a group loaded over existing contents does not keep its former
  // identifier when the stream has none.
  m_strGroupId.Empty();
  if (schema >= 3) ar >> m_strGroupId;
  ar >> m_strName >> m_strDescription;
  ar >> m_nType >> m_nFlags >> m_nExtent;
  // The two layouts take different bytes from the stream, so exactly one branch may run. Both set
  // the channel type and the label.
  if (schema >= 4)
    ar >> m_nChannelType >> m_strChannel;
  else
    ReadOldChannel(ar);
  // The colour has to be read before the default names: ReadNameList gives it to each name it
  // splits off.
  ar >> m_color >> m_nAccess;
  if (schema >= 6) {
    m_defaultNames.Serialize(ar);
    m_defaultColors.Serialize(ar);
  } else {
    ReadNameList(ar);
  }
  // The default is set before the test, so a stream of schema 4 gives a visible group whatever the
  // object held before.
  m_nVisibility = 1;
  if (schema >= 5) ar >> m_nVisibility;
  if (schema >= 7) {
    ar >> m_nEventNameType;
  } else if (m_nType == 0 || m_nType == 1 || m_nType == 4 || m_nType == 5) {
    // Starts, sections, stages and hyperventilation periods never took their names from a list.
    m_nEventNameType = 0;
    // The names had to be read above to get past them in the stream; only now can they be dropped.
    EmptyDefaultEvents();
  } else {
    // For detections and annotations the list itself decides: a schema 6 group of type 2 with
    // three names gets 1, and one with no names gets 0.
    m_nEventNameType = m_defaultNames.GetSize() > 0 ? 1 : 0;
  }
  m_propertyKeys.Serialize(ar);
  m_propertyDescriptions.Serialize(ar);
  if (schema >= 2) {
    m_groupPropertyKeys.Serialize(ar);
    m_groupPropertyDescriptions.Serialize(ar);
    m_groupPropertyValues.Serialize(ar);
  } else {
    // Schemas 0 and 1 end here, so the tables are emptied rather than left with earlier contents.
    m_groupPropertyKeys.RemoveAll();
    m_groupPropertyDescriptions.RemoveAll();
    m_groupPropertyValues.RemoveAll();
  }
  // Every array is stored with its own count; a damaged stream may disagree. The first array of each pair
  // or triple decides, so that the operations find one entry per name or key.
  m_defaultColors.SetSize(m_defaultNames.GetSize());
  // With 5 keys and 3 descriptions two empty ones are added; with 3 keys and 5 descriptions the
  // last two are dropped.
  m_propertyDescriptions.SetSize(m_propertyKeys.GetSize());
  m_groupPropertyDescriptions.SetSize(m_groupPropertyKeys.GetSize());
  m_groupPropertyValues.SetSize(m_groupPropertyKeys.GetSize());
}

// Schemas before 4: the montage the group belonged to and a channel index in it. -2 and -1 are the
// channel types themselves; a channel that cannot be named (no montage, index outside it or below -2)
// leaves the group without a channel.
void CStatusGroup::ReadOldChannel(CArchive& ar) {
  short index = 0;
  CString label = ReadOldMontageChannel(ar, index, m_pStreamMontage);
  KVT_ASSERT(index >= -2, "stsitm");
  m_strChannel.Empty();
  // Index 3 with the label "C3" gives type 0 and that label; index 3 with an empty label gives no
  // channel, as does -1. An index of -5 is reported above and also ends without a channel.
  if (index == -2) {
    m_nChannelType = kStsGroupEventChannel;
  } else if (index >= 0 && !label.IsEmpty()) {
    m_nChannelType = 0;
    m_strChannel = label;
  } else {
    m_nChannelType = kStsGroupNoChannel;
  }
}

// Schemas before 6: the default event names as one comma-separated text, split without trimming.
void CStatusGroup::ReadNameList(CArchive& ar) {
  CString list;
  ar >> list;
  // Needed because the loop below only appends.
  EmptyDefaultEvents();
  UINT count = GetNumWords(list, ',');
  for (UINT i = 0; i < count; ++i) {
    m_defaultNames.Add(GetWordAt(list, i, ','));
    m_defaultColors.Add(m_color);
  }
}

CString GetDefaultGroupName(LPCSTR id) {
  // Zeroed, so the result is an empty text if the base service writes nothing. The call below has
  // three arguments and so picks the buffer overload, not this function again. The next two
  // functions work the same way.
  char buffer[kDefaultTextSize] = {};
  GetDefaultGroupName(id, buffer, kDefaultTextSize);
  return CString(buffer);
}

CString GetDefaultGroupDesc(LPCSTR id) {
  char buffer[kDefaultTextSize] = {};
  GetDefaultGroupDesc(id, buffer, kDefaultTextSize);
  return CString(buffer);
}

CString GetGroupPropertyDesc(LPCSTR id, LPCSTR key) {
  char buffer[kDefaultTextSize] = {};
  GetGroupPropertyDesc(id, key, buffer, kDefaultTextSize);
  return CString(buffer);
}

CString GetDependentGroupId(LPCSTR id) {
  // The table is read in one direction, from section to detection; passing a detection identifier
  // gives an empty text.
  static const struct {
    const char* section;
    const char* detection;
  } kDependents[] = {
      {"68CAE007-8464-4ff4-B33D-2BB8B13B5A68", "4CE7D8DD-845C-408d-B953-08FE5A711304"},
      {"5D9F7244-502D-494c-8288-E5275C75AA4C", "DDE23DE2-238D-4296-A1AD-ECB325D49048"},
      {"CA3503F6-A310-428B-8EC1-BC9CE237A45C", "7964574F-B07A-4C90-9E8C-D67987F2C1CD"},
      {"F902F02B-C627-4CD4-8EA4-5FCA871CC3E0", "75FE095C-4CB8-4EC5-95D5-D7CD26FBFC5C"},
      {"7BC1900E-1F1A-493E-9A39-EA6E7A59EC8D", "3043C123-5BA0-45AC-BB8A-15508A89B917"},
      {"232B1F0E-D9CB-4307-A22D-DA11A500A484", "6F69D0AB-5C98-496C-81F7-577C816CFF6F"},
      {"C2B5B91E-AFCD-4FE5-BFF5-84CF2B74B42F", "BC131598-1F0C-434F-9535-E22388E3C7AE"},
      {StsGroupId::kPushButtonSection, StsGroupId::kPushButtonDetection},
  };
  if (id) {
    // Comparing without regard to case matters, because the identifiers in the table mix upper and
    // lower case.
    CString text(id);
    for (const auto& pair : kDependents)
      if (text.CompareNoCase(pair.section) == 0) return CString(pair.detection);
  }
  return CString();
}
