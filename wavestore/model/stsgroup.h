// CStatusGroup: the type of a family of events of a recording (name, kind of mark, extent, channel, colour,
// permissions, the names an event may take and the named properties of the group and of its events).
//
// Groups are identified by a GUID written as text (36 characters, compared without regard to case); the
// groups that the system creates itself have the fixed identifiers below. Property keys are unique within
// their table and compare without regard to case. Event property values live in the events (CStatusItem),
// by position in this group's event-property key table: adding or deleting an event property key moves the
// meaning of the values already stored in events.
//
// Failed preconditions are reported (unit "stsitm") and the operation goes on: a setter stores its value
// anyway; an index outside its array then raises CInvalidArgException.
//
// Stored form (data schema 7): WORD 7; texts id, name, description; DWORD type, flags, extent; LONG channel
// type; text channel; DWORD colour, access; default event names (text array) and colours (DWORD array);
// DWORD visibility; LONG event-name type; event property keys and descriptions, group property keys,
// descriptions and values (text arrays). Arrays are a count followed by the elements.
// Loading accepts schemas 0 to 7, a larger one fails with bad schema:
//   - before 3 there is no group id (left empty; the status-file upgrade gives one);
//   - before 4 the channel is an object reference to a logical montage (null allowed) and a signed WORD
//     channel index (-2 each event names its channel, -1 no channel, else that channel's label; a channel
//     that cannot be named leaves the group without one);
//   - before 6 the default event names are one comma-separated text, every name in the group's colour;
//   - before 5 there is no visibility (1); before 7 the event-name type is derived from the type and names;
//   - before 2 there are no group properties.
// Arrays that belong together take the length of the first of them (names, event keys, group keys) when a
// damaged stream stored them with different counts.
#pragma once

#include <memory>

#include "platform/base/archive.h"
#include "platform/base/coll_ob.h"
#include "platform/base/cstring.h"
#include "platform/base/object.h"

// Identifiers of the groups that the system creates and recognises.
namespace StsGroupId {
constexpr const char kRecordingStart[] = "6F80B696-F252-4D4E-8B70-CCBBA0AB2374";       // type 0
constexpr const char kSampleSection[] = "3B105C44-0417-4B59-9B0A-5E6AC9291806";        // type 1
constexpr const char kCalibrationSection[] = "566C42BA-7D61-4E14-B164-A6C0E292EA63";   // type 1
constexpr const char kPushButtonSection[] = "8115D6F8-FD9B-4673-AA6D-59B7369F162F";    // type 1
constexpr const char kPushButtonDetection[] = "5417524E-7EDD-4E6F-911A-224C22D744EE";  // type 2
constexpr const char kAnnotation[] = "99E65CBA-9E82-417A-90A7-B398116464A2";
constexpr const char kCalibrationLabel[] = "AA5870D6-55DC-41AA-BDDA-3A896B5A18CE";
constexpr const char kTracesAsObserved[] = "1A81FC5E-4022-44FF-9ABC-483925EF8D19";
constexpr const char kHyperventilation[] = "725824B1-4822-40CA-A017-F4B7E4D06D28";      // type 5
constexpr const char kPostHyperventilation[] = "20E29563-73B4-4B07-BD29-1E7B724DE98D";  // type 5
constexpr const char kBookmark[] = "8D1996CC-55A2-41B7-9477-839A46DE2ABE";
constexpr const char kBiocalibration[] = "10E17576-AF6F-4005-8FD9-9868D3D2B3FF";
constexpr const char kBodyPosition[] = "F6F7A589-F98B-4976-9509-B9764F8DF3B6";
constexpr const char kPap[] = "96AE9B24-8B8C-40ff-8A8B-74A704459AE8";
constexpr const char kDigitalVideoSection[] = "412A523B-F05D-4848-B5F8-05E577A2BDEB";
constexpr const char kElectrodeTestSection[] = "E5EE3953-267C-4C38-A21B-C2E597618853";
constexpr const char kReleaseSection[] = "5011AABC-94EA-46CE-B8CD-7BED11356389";
constexpr const char kPatientNotConnectedSection[] = "A230494C-F4D3-41A1-857C-B6D9BD4FF7DF";
constexpr const char kRespiratoryDetection[] = "D8E7DF46-3544-41CB-9DE2-2515CE21DF00";
constexpr const char kRespiratoryDetectionPap[] = "E3A05804-7216-48B6-8A42-A6DCFB4F316A";
constexpr const char kArousal[] = "5E9F6FC4-98E8-4C8A-8E1A-F69F08F8E270";
constexpr const char kSnoring[] = "78BF815E-4B11-4783-89EA-600AD19E24AF";
constexpr const char kSleepStages[] = "F4B8F3EE-8AC2-4EFC-BC86-2A55AF130A6C";  // type 4
constexpr const char kDesaturation[] = "5ACE8890-EB72-40CC-A12A-DA69F21E973A";
constexpr const char kExtrasystole[] = "B84BF696-41A1-4E8A-BD4C-F392438EBCCA";
constexpr const char kIrregularHeartbeat[] = "136C8D33-2D1C-4C8E-BE12-269BAAF3362D";
constexpr const char kPeriodicLimbMovements[] = "964044A2-DF66-4D06-B619-CE6B6A9A40C2";
constexpr const char kMessage[] = "39C0AF6C-042E-4677-81F6-189785DDAD6D";
// Given by the status-file upgrade to groups that it cannot identify.
constexpr const char kUserDefined[] = "AAAAAAAA-1796-405F-8D4A-BAFC8E385163";
}  // namespace StsGroupId

class CStatusGroup : public CObject {
  DECLARE_SERIAL(CStatusGroup)
 public:
  // At most this many default event names.
  static constexpr int kMaxDefaultEvents = 36;

  // Empty texts, type, flags and extent 0xFFFFFFFF, channel type -1, colour and access 0, visible,
  // event-name type 0, no arrays.
  CStatusGroup();
  // Stores the fields as given, without checks; the arrays stay empty.
  CStatusGroup(LPCSTR id, LPCSTR name, LPCSTR description, UINT type, UINT flags, UINT extent, UINT channelType,
               LPCSTR channel, COLORREF color, UINT access, UINT visibility, UINT eventNameType);
  CStatusGroup(const CStatusGroup& other) : CObject() { *this = other; }
  // Deep copy of every field and array.
  CStatusGroup& operator=(const CStatusGroup& other);
  ~CStatusGroup() override;

  const CString& GetGroupID() const { return m_strGroupId; }
  const CString& GetGroupName() const { return m_strName; }
  const CString& GetGroupDescription() const { return m_strDescription; }
  const CString& GetGroupChannel() const { return m_strChannel; }
  // 0 starts and breaks, 1 sections, 2 detections, 3 annotations and marks, 4 sleep staging,
  // 5 hyperventilation periods.
  UINT GetGroupType() const { return m_nType; }
  UINT GetGroupFlags() const { return m_nFlags; }
  // 0 instants, 1 ranges.
  UINT GetGroupExtent() const { return m_nExtent; }
  // 0 the channel of GetGroupChannel, 0xFFFFFFFF (-1) no channel, 0xFFFFFFFE (-2) each event names its own.
  UINT GetGroupChannelType() const { return m_nChannelType; }
  // Permission bits 1, 2 and 4.
  UINT GetGroupAccess() const { return m_nAccess; }
  UINT GetGroupVisibility() const { return m_nVisibility; }
  // 0 free event names, 1 names taken from the default event names.
  UINT GetGroupEventNameType() const { return m_nEventNameType; }
  COLORREF GetGroupColor() const { return m_color; }
  int GetNumDefaultEventNames() const { return static_cast<int>(m_defaultNames.GetSize()); }
  // Number of event property keys.
  int GetNumProperties() const { return static_cast<int>(m_propertyKeys.GetSize()); }
  // Number of group property keys.
  int GetGroupNumProperties() const { return static_cast<int>(m_groupPropertyKeys.GetSize()); }

  void SetGroupID(LPCSTR id);
  void SetGroupName(LPCSTR name);
  void SetGroupDescription(LPCSTR text);
  void SetGroupTypeAndExtent(UINT type, UINT extent);
  // Channel type -1 or -2 with an empty channel, or 0 with a channel label.
  void SetGroupChannelAndType(LPCSTR channel, UINT channelType);
  void SetGroupColor(COLORREF color);
  void SetGroupAccess(UINT access);
  void SetGroupVisibility(UINT visibility);
  // 1 only for detections and annotations (type 2 or 3); 0 empties the default event names and colours.
  void SetGroupEventNameType(UINT eventNameType);
  void SetGroupFlags(UINT flags);

  // Default event names; changing them needs event-name type 1 and a non-empty name.
  const CString& GetDefaultEventNameAt(int i) const;
  COLORREF GetDefaultEventColorAt(int i) const;
  void SetDefaultEventAt(int i, LPCSTR name, COLORREF color);
  void InsertDefaultEventAt(int i, LPCSTR name, COLORREF color);
  void AddDefaultEvent(LPCSTR name, COLORREF color);
  void DeleteDefaultEventAt(int i);

  // Group properties.
  const CString& GetGroupPropertyKeyAt(int i) const;
  const CString& GetGroupPropertyDescriptionAt(int i) const;
  const CString& GetGroupPropertyValueAt(int i) const;
  // The value of the key; empty when the key is unknown.
  const CString& GetGroupPropertyValueAt(LPCSTR key) const;
  // Replaces the key's description, or appends the key with the description and an empty value.
  void SetGroupPropertyDescriptionAt(LPCSTR key, LPCSTR description);
  // The key must exist; otherwise reported and nothing changes.
  void SetGroupPropertyAt(LPCSTR key, LPCSTR value);
  // FALSE, and nothing changes, when the key exists; a null value is stored as an empty text.
  BOOL AddGroupProperty(LPCSTR key, LPCSTR description, LPCSTR value);
  BOOL DeleteGroupProperty(LPCSTR key);

  // Event properties (their values are held by the events).
  const CString& GetPropertyKeyAt(int i) const;
  const CString& GetPropertyDescriptionAt(int i) const;
  // Replaces key text (its case may change) and description of an existing key, or appends both.
  void SetPropertyDescriptionAt(LPCSTR key, LPCSTR description);
  // FALSE, and nothing changes, when the key exists.
  BOOL AddProperty(LPCSTR key, LPCSTR description);
  BOOL DeleteProperty(LPCSTR key);

  void Serialize(CArchive& ar) override;

 private:
  void ReadOldChannel(CArchive& ar);
  void ReadNameList(CArchive& ar);
  void EmptyDefaultEvents();

  CString m_strGroupId;
  CString m_strName;
  CString m_strDescription;
  UINT m_nType;
  UINT m_nFlags;
  UINT m_nExtent;
  UINT m_nChannelType;
  CString m_strChannel;
  COLORREF m_color;
  UINT m_nAccess;
  CStringArray m_defaultNames;
  CDWordArray m_defaultColors;
  UINT m_nVisibility;
  UINT m_nEventNameType;
  CStringArray m_propertyKeys;
  CStringArray m_propertyDescriptions;
  CStringArray m_groupPropertyKeys;
  CStringArray m_groupPropertyDescriptions;
  CStringArray m_groupPropertyValues;
  // A montage that an old stream stored inside this group. It plays no part in the group; it is kept only
  // so that later references to it in the same stream stay valid. Not copied.
  std::unique_ptr<CObject> m_pStreamMontage;
};

// Default name and description of a well-known group (the generic name for any other id), and the default
// description of a property key of a well-known group (empty when there is none); at most 254 characters.
CString GetDefaultGroupName(LPCSTR id);
CString GetDefaultGroupDesc(LPCSTR id);
CString GetGroupPropertyDesc(LPCSTR id, LPCSTR key);
// For a processing-section group, the detection group that depends on it; empty for any other id.
CString GetDependentGroupId(LPCSTR id);
