/*
 * Turns a group GUID, or a GUID and a property name, into a string resource id and loads that
 * string into the caller's buffer. The static tables hold the ids, and linear searches through
 * them find the entry. The public functions differ in what a miss does: the name lookup loads a
 * general text instead, while the two description lookups leave the buffer empty.
 */
#include "bedrock/groupnames.h"

#include "bedrock/bedrockmodule.h"
#include "platform/base/encoding.h"

namespace {

const unsigned kUserDefinedName = 64000;

// The description id is stored because it does not follow from the name id: 64001 goes with 64075,
// a distance of 74, but 64019 with 64092, a distance of 73.
struct StandardGroup {
  const char* guid;
  unsigned nameId;
  unsigned descId;  // 0: no description
};

const StandardGroup kGroups[] = {
    {"6F80B696-F252-4D4E-8B70-CCBBA0AB2374", 64001, 64075},
    {"3B105C44-0417-4B59-9B0A-5E6AC9291806", 64002, 64076},
    {"99E65CBA-9E82-417A-90A7-B398116464A2", 64006, 64080},
    {"566C42BA-7D61-4E14-B164-A6C0E292EA63", 64003, 64077},
    {"AA5870D6-55DC-41AA-BDDA-3A896B5A18CE", 64007, 64081},
    {"412A523B-F05D-4848-B5F8-05E577A2BDEB", 64015, 64089},
    {"10E17576-AF6F-4005-8FD9-9868D3D2B3FF", 64012, 64086},
    {"39C0AF6C-042E-4677-81F6-189785DDAD6D", 64098, 64097},
    {"8115D6F8-FD9B-4673-AA6D-59B7369F162F", 64004, 64078},
    {"5417524E-7EDD-4E6F-911A-224C22D744EE", 64005, 64079},
    {"1A81FC5E-4022-44FF-9ABC-483925EF8D19", 64008, 64082},
    {"725824B1-4822-40CA-A017-F4B7E4D06D28", 64009, 64083},
    {"20E29563-73B4-4B07-BD29-1E7B724DE98D", 64010, 64084},
    {"8D1996CC-55A2-41B7-9477-839A46DE2ABE", 64011, 64085},
    {"F6F7A589-F98B-4976-9509-B9764F8DF3B6", 64013, 64087},
    {"96AE9B24-8B8C-40ff-8A8B-74A704459AE8", 64014, 64088},
    {"A230494C-F4D3-41A1-857C-B6D9BD4FF7DF", 64019, 64092},
    {"5011AABC-94EA-46CE-B8CD-7BED11356389", 64018, 64091},
    {"E5EE3953-267C-4C38-A21B-C2E597618853", 64017, 64090},
    {"D8E7DF46-3544-41CB-9DE2-2515CE21DF00", 64020, 0},
    {"E3A05804-7216-48B6-8A42-A6DCFB4F316A", 64021, 0},
    {"5E9F6FC4-98E8-4C8A-8E1A-F69F08F8E270", 64022, 0},
    {"78BF815E-4B11-4783-89EA-600AD19E24AF", 64023, 0},
    {"5ACE8890-EB72-40CC-A12A-DA69F21E973A", 64025, 0},
    {"F4B8F3EE-8AC2-4EFC-BC86-2A55AF130A6C", 64024, 64093},
    {"B84BF696-41A1-4E8A-BD4C-F392438EBCCA", 64094, 0},
    {"136C8D33-2D1C-4C8E-BE12-269BAAF3362D", 64095, 0},
    {"964044A2-DF66-4D06-B619-CE6B6A9A40C2", 64096, 0},
};

// Groups whose properties have descriptions; each text repeats a GUID from kGroups.
const char* const kAnnotation = "99E65CBA-9E82-417A-90A7-B398116464A2";
const char* const kTracesAsObserved = "1A81FC5E-4022-44FF-9ABC-483925EF8D19";
const char* const kBookmark = "8D1996CC-55A2-41B7-9477-839A46DE2ABE";
const char* const kBodyPosition = "F6F7A589-F98B-4976-9509-B9764F8DF3B6";
const char* const kPap = "96AE9B24-8B8C-40ff-8A8B-74A704459AE8";

// The display properties that the "traces as observed" and bookmark groups share, in this order.
const char* const kDisplayProperties[] = {
    "Montage",      "LFperType",    "HFperType", "NOTCHperType", "CurentSelType", "FilterperChan",
    "LFperChan",    "HFperChan",    "NOTCHperChan", "TimeScale", "MMSec",         "Channels",
    "Sensitivities", "Baselines",   "Widths",    "Labels",       "Channel Type",
};

struct GroupProperty {
  const char* guid;
  const char* name;
  unsigned descId;
};

const GroupProperty kProperties[] = {
    {kAnnotation, "ETEST_END", 64063},
    {kAnnotation, "SPLIT_NIGHT", 64064},
    {kTracesAsObserved, "Grids", 64043},
    {kBookmark, "Type", 64061},
    {kBookmark, "Grids", 64062},
    {kBodyPosition, "Supine", 64070},
    {kBodyPosition, "Right", 64071},
    {kBodyPosition, "Left", 64072},
    {kBodyPosition, "Prone", 64073},
    {kBodyPosition, "Upright", 64074},
    {kPap, "CPAP", 64065},
    {kPap, "BILEVEL", 64066},
    {kPap, "Name", 64067},
    {kPap, "Low Value", 64068},
    {kPap, "HighValue", 64069},
};

bool SameText(const char* a, const char* b) { return platform::CompareNoCase1252(a, b) == 0; }

const StandardGroup* FindGroup(const char* guid) {
  if (!guid) return nullptr;
  for (const StandardGroup& g : kGroups)
    if (SameText(g.guid, guid)) return &g;
  return nullptr;
}

unsigned FindPropertyDesc(const char* guid, const char* name) {
  if (!guid || !name) return 0;
  // The shared display properties take consecutive ids in table order, from a separate base for
  // each of the two groups: "TimeScale" at index 9 gives 64026 + 9 = 64035 for traces as observed
  // and 64044 + 9 = 64053 for bookmarks. Inserting an entry into kDisplayProperties therefore
  // shifts the ids of those behind it, and an eighteenth entry would run into 64043, the id of
  // "Grids".
  const unsigned displayBase = SameText(guid, kTracesAsObserved) ? 64026 : SameText(guid, kBookmark) ? 64044 : 0;
  if (displayBase)
    for (unsigned i = 0; i < sizeof kDisplayProperties / sizeof kDisplayProperties[0]; ++i)
      if (SameText(kDisplayProperties[i], name)) return displayBase + i;
  // Reached for the other groups, and for the two display groups when the name is not a shared
  // one, such as "Grids".
  for (const GroupProperty& p : kProperties)
    if (SameText(p.guid, guid) && SameText(p.name, name)) return p.descId;
  return 0;
}

void Clear(char* buffer, int size) {
  if (buffer && size > 0) *buffer = '\0';
}

}  // namespace

void GetDefaultGroupName(const char* groupGuid, char* buffer, int size) {
  // A null or unknown GUID gives no group and ends in the user-defined name.
  const StandardGroup* group = FindGroup(groupGuid);
  Clear(buffer, size);
  BedrockLoadString(group ? group->nameId : kUserDefinedName, buffer, size);
}

void GetDefaultGroupDesc(const char* groupGuid, char* buffer, int size) {
  // Emptying first gives an unknown group, or one with description id 0, an empty text. It also
  // means that groupGuid must not point into buffer, since the search would then see the emptied
  // text.
  Clear(buffer, size);
  const StandardGroup* group = FindGroup(groupGuid);
  if (group && group->descId) BedrockLoadString(group->descId, buffer, size);
}

void GetGroupPropertyDesc(const char* groupGuid, const char* propertyName, char* buffer, int size) {
  Clear(buffer, size);
  unsigned id = FindPropertyDesc(groupGuid, propertyName);
  if (id) BedrockLoadString(id, buffer, size);
}
