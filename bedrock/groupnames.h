// Display names and descriptions of the standard event groups, which the recorder and the review program
// create under fixed GUIDs. The texts are Bedrock's string resources, so they come in the build's language.
// GUIDs are compared as texts without regard to case.
#pragma once

// The group's name, or "Benutzerdefiniert" for a GUID that is not a standard group.
void GetDefaultGroupName(const char* groupGuid, char* buffer, int size);
// Empties the buffer, then loads the group's description when it has one.
void GetDefaultGroupDesc(const char* groupGuid, char* buffer, int size);
// Empties the buffer, then loads the description of the group's named property when the pair is known;
// the property name is compared without regard to case.
void GetGroupPropertyDesc(const char* groupGuid, const char* propertyName, char* buffer, int size);
