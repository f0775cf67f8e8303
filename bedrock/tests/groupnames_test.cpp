/*
 * Pins the German texts that the library gives for event groups, looked up by GUID: a group's
 * name, its description, and the description of one of its properties. Three small helpers turn
 * the calls that fill a buffer into functions returning a string, which the tests compare with the
 * expected text byte for byte.
 */
#include "bedrock/groupnames.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// The 256 bytes hold every text expected here, so nothing is cut; cutting has its own test at the
// end.
std::string Name(const char* guid) {
  char buffer[256];
  GetDefaultGroupName(guid, buffer, sizeof buffer);
  return buffer;
}

std::string Desc(const char* guid) {
  // The buffer starts filled because "" is a valid answer: it passes only if the call really
  // cleared the buffer, not if it left it alone.
  char buffer[256] = "stale";
  GetDefaultGroupDesc(guid, buffer, sizeof buffer);
  return buffer;
}

std::string Property(const char* guid, const char* property) {
  char buffer[256] = "stale";
  // As with the descriptions, the old content shows whether an unknown property empties the buffer
  // or leaves it untouched.
  GetGroupPropertyDesc(guid, property, buffer, sizeof buffer);
  return buffer;
}

// The comparison is exact, so double spaces, abbreviations and umlauts as single bytes (\xE4,
// \xF6) are part of what is expected. Several groups have a name but an empty description, and the
// all-zero GUID stands for the user-defined group.
TEST(GroupNames, StandardGroupsHaveTheirNamesAndDescriptions) {
  struct Case {
    const char* guid;
    const char* name;
    const char* desc;
  } cases[] = {
      {"6F80B696-F252-4D4E-8B70-CCBBA0AB2374", "Aufzeichnungsbeginn", "Aufzeichnungsbeginn"},
      {"3B105C44-0417-4B59-9B0A-5E6AC9291806", "Sampleabschnitt", "Sampleabschnitt"},
      {"99E65CBA-9E82-417A-90A7-B398116464A2", "Anmerkung", "Aufnahmeanmerkungen"},
      {"566C42BA-7D61-4E14-B164-A6C0E292EA63", "Kalibrationsabschnitt", "Kalibrierungsabschnitte"},
      {"AA5870D6-55DC-41AA-BDDA-3A896B5A18CE", "Kalibrationsbez.", "Kalibrierungslabels"},
      {"412A523B-F05D-4848-B5F8-05E577A2BDEB", "Digital  Video Abschnitt", "Digital  Video Abschnitte"},
      {"10E17576-AF6F-4005-8FD9-9868D3D2B3FF", "Biokalibrierung", "Biokalibrierungsereignisse"},
      {"39C0AF6C-042E-4677-81F6-189785DDAD6D", "Nachricht", "Nachrichtenereignisse"},
      {"8115D6F8-FD9B-4673-AA6D-59B7369F162F", "Push Button Abschnitt", "Push Button Abschnitte"},
      {"5417524E-7EDD-4E6F-911A-224C22D744EE", "Push Button Erkennung", "Push Button Erkennungen"},
      {"1A81FC5E-4022-44FF-9ABC-483925EF8D19", "Spuren wie bei Aufnahme", "Kurven wie beobachtet Ereignisse"},
      {"725824B1-4822-40CA-A017-F4B7E4D06D28", "Hyperventilation", "Hyperventilationsereignisse"},
      {"20E29563-73B4-4B07-BD29-1E7B724DE98D", "Post Hyperventilation", "Post hyperventilationsereignisse"},
      {"8D1996CC-55A2-41B7-9477-839A46DE2ABE", "Lesezeichen", "Lesezeichen"},
      {"F6F7A589-F98B-4976-9509-B9764F8DF3B6", "K\xF6rperposition", "K\xF6rperpos. Ereignisse"},
      {"96ae9b24-8b8c-40ff-8a8b-74a704459ae8", "Pap", "Pap Ereignisse"},
      {"A230494C-F4D3-41A1-857C-B6D9BD4FF7DF", "Patient nicht verbunden Abschn.", "Patient nicht angeschlossen"},
      {"5011AABC-94EA-46CE-B8CD-7BED11356389", "Abschnitt freigeben", "Abschnitte freigeben"},
      {"E5EE3953-267C-4C38-A21B-C2E597618853", "E-Test Abschnitt", "E-Test Abschnitte"},
      {"D8E7DF46-3544-41CB-9DE2-2515CE21DF00", "Respirat. Erkennung", ""},
      {"E3A05804-7216-48B6-8A42-A6DCFB4F316A", "Respirat. Erkennung PAP", ""},
      {"5E9F6FC4-98E8-4C8A-8E1A-F69F08F8E270", "Arousal", ""},
      {"78BF815E-4B11-4783-89EA-600AD19E24AF", "SCHNARCHEN", ""},
      {"5ACE8890-EB72-40CC-A12A-DA69F21E973A", "Ents\xE4ttigung", ""},
      {"F4B8F3EE-8AC2-4EFC-BC86-2A55AF130A6C", "Stad.", "Standard R&K Schlafstadien"},
      {"B84BF696-41A1-4E8A-BD4C-F392438EBCCA", "Extrasystole", ""},
      {"136C8D33-2D1C-4C8E-BE12-269BAAF3362D", "Arrhythmie", ""},
      {"964044a2-df66-4d06-b619-ce6b6a9a40c2", "PLMS", ""},
      {"00000000-0000-0000-0000-000000000000", "Benutzerdefiniert", ""},
  };
  for (const Case& c : cases) {
    // The GUID is printed on a failure, since the loop has no other sign of which row went wrong.
    EXPECT_EQ(Name(c.guid), c.name) << c.guid;
    EXPECT_EQ(Desc(c.guid), c.desc) << c.guid;
  }
}

// A property is looked up within its group: the same name can be known to one group and yield an
// empty text for another, as "Type" does for the bookmark and the observed traces.
TEST(GroupNames, PropertyDescriptions) {
  const char* observed = "1A81FC5E-4022-44FF-9ABC-483925EF8D19";
  const char* bookmark = "8D1996CC-55A2-41B7-9477-839A46DE2ABE";
  EXPECT_EQ(Property(observed, "montage"), "Aktuelle Montage (string)");
  EXPECT_EQ(Property(observed, "Channel Type"), "Aktuelle Kanaltypen (int Array)");
  EXPECT_EQ(Property(observed, "Grids"), "Aktuelle Gitternetze (int Array)");
  EXPECT_EQ(Property(observed, "Type"), "");  // only bookmarks know it
  EXPECT_EQ(Property(bookmark, "Type"), "Bookmark-Typ: B1 oder B2 (int)");
  EXPECT_EQ(Property(bookmark, "Sensitivities"), "Aktuelle Sensibilit\xE4t (float Array)");
  // This GUID is written in lower case in the table of names above and in capitals here; each
  // spelling finds its group.
  EXPECT_EQ(Property("96AE9B24-8B8C-40FF-8A8B-74A704459AE8", "Low Value"), "Unterer  Wert (int)");
  EXPECT_EQ(Property("F6F7A589-F98B-4976-9509-B9764F8DF3B6", "upright"),
            "Dieser Wert ist f\xFCr die Identifkation von Aufrechte Position Ereignissen (string)");
  EXPECT_EQ(Property("99E65CBA-9E82-417A-90A7-B398116464A2", "SPLIT_NIGHT"),
            "Wert f\xFCr die Identifikation von Geteilte Nacht Ereignissen (string)");
  EXPECT_EQ(Property("99E65CBA-9E82-417A-90A7-B398116464A2", "CPAP"), "");  // a PAP property
  // The user-defined group does not know "Montage", so the answer is empty.
  EXPECT_EQ(Property("00000000-0000-0000-0000-000000000000", "Montage"), "");
}

TEST(GroupNames, BuffersAreCutToTheirSize) {
  // Five bytes take four characters and the terminating null, so "Aufzeichnungsbeginn" becomes
  // "Aufz". The comparison needs that null, as the array is not initialised.
  char small[5];
  GetDefaultGroupName("6F80B696-F252-4D4E-8B70-CCBBA0AB2374", small, sizeof small);
  EXPECT_STREQ(small, "Aufz");
}

}  // namespace
