// Converters between the recording model and the plain records of the processing plug-in contract
// (kvtprocessor.h): montages, the patient and times go out to plug-ins and add-ons, event groups come back.
//
// Records the host fills never overrun: a text is cut to its field less the closing zero byte. Records that
// a component made apart from the suite filled are read defensively: a text up to its first zero byte or
// the end of its field, a count above 32 reported with the assertion (source "prcconvert") and then taken
// as 32. Contract violations are reported the same way and the conversion goes on.
#pragma once

#include "platform/base/types.h"
#include "workbench/processing/kvtprocessor.h"

class CLogicalMontage;
class CPatientInfo;
class CSDateTime;
class CStatusGroup;

// Fills the record from the montage (the whole record is written; per-channel entries past the channel
// count are zero). The samples per record and base frequency are those of the montage's recording
// montage. 1 when every channel fitted; 0 when a label longer than 17 characters was cut to its first 17,
// or when the montage has more than 128 channels (the record then holds the first 128).
int PrcLogicalToKvtMontage(const CLogicalMontage* montage, tagKVTMTG* record);

// Fills the record from the patient; the comment arrives as its first 31,999 bytes at most.
void PrcWorkbenchToKvtPatient(const CPatientInfo* patient, tagKVTPATIENT* record);

// Makes a new status group from a group record and stores it in *group; the caller owns it. The montage
// names the group's channel for record types 2 and 3 (it may be null: no channel then). The mode is
// accepted and not used.
void PrcCreateStatusGroupFromKvt(int mode, const tagKVTGROUP* record, const CLogicalMontage* montage,
                                 CStatusGroup** group);

// The time as SYSTEMTIME; the day of week is passed on as the date-time type gives it, 1 to 7.
void PrcCSDateTimeToSystemTime(const CSDateTime* time, SYSTEMTIME* out);
