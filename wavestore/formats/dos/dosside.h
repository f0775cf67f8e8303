// The side files of a legacy DOS recording: labels (".LBL"), events (".EVT"), sleep stages (".STG") and
// stimuli (".STI"), each beside the ".EEG" file under the same path with its own extension.
//
// The interface is a set of free functions with C names, as the DOS products' tools had them. Each open
// function allocates a handle that the caller owns until the matching close function releases it; results are
// 1/0 or a pointer (null on failure). Nothing is shown to the user and nothing throws.
//
// The files are little-endian and byte-packed. The handles keep the files' fields, but not their layout: the
// readers take every field at its offset, and check every count against the bytes the file holds, so a
// damaged file is refused (null) rather than read past its end:
//   - ".LBL": no header, 34-byte records; a trailing partial record is ignored, at most 128 are read.
//   - ".EVT": a 14-byte header (version 10, 20 or 30; definitions 0 to 22; tags not negative, at most 10000
//     kept), the definitions (14 bytes each in version 10, 112 in 20 and 30) and the 16-byte tags. A file
//     holding fewer bytes than its counts declare is refused.
//   - ".STG": an 84-byte header whose last word counts the 6-byte entries (a negative count: no entries).
//   - ".STI": a 256-byte header, a 16-bit count, a 16-bit word, then 5-byte stimuli (negative: none).
//     A stage or stimulus file shorter than its count declares is refused.
//
// Sample positions count samples from the start of the recording; record r covers 64 r to 64 r + 63.
#pragma once

#include "platform/base/types.h"

class CFile;

// A time of day in four signed bytes; 8,640,000 centiseconds make a day.
struct DOSTIME {
  signed char hour;       // 0-23
  signed char minute;     // 0-59
  signed char second;     // 0-59
  signed char hundredth;  // 0-99
};

extern "C" {

LONG time2cc(DOSTIME time);
// The hour is not reduced modulo 24.
DOSTIME cc2time(LONG centiseconds);
// The time from b to a, across midnight when a is earlier in the day than b.
DOSTIME timediff(DOSTIME a, DOSTIME b);
// Field-wise sum with carries; 24 is taken off an hour sum of 24 or more.
DOSTIME AddTime(DOSTIME a, DOSTIME b);

// ----- Labels -------------------------------------------------------------------------------------------------

// One label record (34 bytes in the file: number 0, name 1-3, channel count 4, unused 5, position 6-9,
// channel 10, short text 11-18, text 19-27, time 28-31, value 32-33).
struct LBL {
  signed char mtgnum;   // montage number
  char mtgname[3];      // two characters and a zero
  signed char mtgchans; // montage channel count
  BYTE unused;
  LONG pos;             // sample position
  signed char chan;     // channel number, 0-63
  char shorttext[8];    // at most 7 characters, zero-terminated in files the suite writes
  char text[9];         // zero-padded; 9 characters have no terminator
  DOSTIME time;
  short value;          // AD value of a calibration or offset label
};

struct LBLFILE {
  char path[260];       // the recording path with ".LBL"
  char mtgname[3];      // the current montage
  signed char mtgchans;
  signed char mtgnum;
  short first;          // first index of the current montage's range
  short last;           // last index of that range; first - 1 when it is empty
  short modified;
  short width;          // search width of lbl_find in samples; 1 after opening
  short count;
  LBL* labels;          // room for lbl_maxlbl() records
};

// One channel's calibration from its labels: world = offset + gain x AD.
struct LBLCALCH {
  LONG valid;
  LONG world1, world2, worldofs;
  char unit[4];
  LONG ad1, ad2, adofs;
  DOSTIME time1, time2, timeofs;
  LONG pos1, pos2, posofs;  // -1 when not set
  float offset;
  float gain;
};

struct LBLCALtag {
  LBLCALCH ch[64];
};

typedef short (*LBLENUMPROC)(LBL* label, LONG user);

short lbl_maxlbl();
// Null only when the path cannot be split into a side-file path of MAX_PATH characters or memory runs out; a
// missing or unreadable file opens with no labels.
LBLFILE* lbl_open(LPCSTR recording);
// Writes the labels when they were changed (the file is replaced whole); 0 and the handle kept when that
// fails, else the handle is released and 1.
short lbl_close(LBLFILE* file);
void lbl_setmtg(LBLFILE* file, LPCSTR mtgname, short channels, short mtgnum);
void lbl_setscale(LBLFILE* file, short width);
LBL* lbl_find(LBLFILE* file, LONG pos, short chan);
short lbl_enumrec(LBLFILE* file, LBLENUMPROC proc, LONG record, LONG user);
short lbl_enumall(LBLFILE* file, LBLENUMPROC proc, LONG user);
short lbl_full(LBLFILE* file);
// The stored record (valid until the next insertion or deletion), or null when 128 labels are held.
LBL* lbl_add(LBLFILE* file, LONG pos, short chan, LPCSTR text, LPCSTR shorttext, DOSTIME time, short value);
short lbl_delete(LBLFILE* file, LONG pos, short chan);
short lbl_iscal(const LBL* label);
short lbl_isofs(const LBL* label);
short lbl_readcal(LBLFILE* file, LBLCALtag* cal);
void lbl_initcal(LBLCALtag* cal);
void lbl_initofs(LBLCALtag* cal);
// A channel index outside 0 to 63 changes nothing.
void lbl_initcalch(LBLCALtag* cal, int channel);
void lbl_initofsch(LBLCALtag* cal, int channel);

// ----- Events -------------------------------------------------------------------------------------------------

struct EVTHDR {
  short unused0;
  short version;  // 10, 20 or 30 in the file; 20 in an open handle
  short ndefs;    // 0 to 22
  short ntags;    // tags held, at most evt_maxtags()
  BYTE unused8[6];
};

// An event definition (112 bytes; a version 10 file stores the first 14).
struct EVTDEF {
  char name[6];
  short kind;     // 0 to 3
  short chan;     // -1 for none
  short color;
  short unused12;
  short unused14;
  char texts[6][16];
};

// An event tag (16 bytes).
struct EVTREC {
  char mtgname[4];  // empty for a tag of no montage
  LONG begin;
  LONG end;
  short chan;
  short def;        // definition index
};

struct EVTFILE {
  char path[260];
  char mtgname[4];  // montage filter of evt_enum; empty after opening
  short modified;
  EVTHDR header;
  EVTDEF defs[22];
  EVTREC* tags;     // room for evt_maxtags() tags
};

typedef short (*EVTENUMPROC)(EVTREC* tag, LONG user);

short evt_maxtags();
EVTFILE* evt_open(LPCSTR recording);
short evt_close(EVTFILE* file);
short evt_nbdefs(const EVTFILE* file);
short evt_nbtags(const EVTFILE* file);
// Null for an index outside the 22 slots.
EVTDEF* evt_def(EVTFILE* file, short index);
// 0 when a callback stopped the enumeration, else 1.
short evt_enum(EVTFILE* file, short def, EVTENUMPROC proc, LONG user);
short evt_ismod(const EVTFILE* file);
void evt_clrmod(EVTFILE* file);

// ----- Sleep stages -------------------------------------------------------------------------------------------

struct STGHDR {
  BYTE unused0[39];
  char date[12];   // recording date, as in the recording header
  BYTE unused51;
  char time[11];   // recording time, as in the recording header
  BYTE unused63[15];
  short freq;      // sampling frequency, Hz
  WORD pagelen;    // scoring page length in samples
  short count;     // entries held (0 for a negative count in the file)
};

// Bit 0 movement, bits 1-4 stage code (1 wake, 2 REM, 3-6 stages 1-4), bits 5-7 body position.
struct STGENTRY {
  WORD bits;
  DOSTIME time;
};

struct STGFILE {
  char path[260];
  short modified;
  STGHDR header;
  STGENTRY* entries;
};

STGFILE* stg_open(LPCSTR recording);
short stg_close(STGFILE* file);

// ----- Stimuli ------------------------------------------------------------------------------------------------

struct tagSTIMULUS {
  signed char value;
  LONG pos;
};

struct tagSTIFILE {
  CFile* file;         // open until sti_close
  char path[260];
  short modified;
  BYTE header[256];    // the first block of the recording header
  short count;         // stimuli held (0 for a negative count in the file)
  WORD unused;
  tagSTIMULUS* stimuli;
};

tagSTIFILE* sti_open(LPCSTR recording);
short sti_numsti(const tagSTIFILE* file);
WORD sti_digfrl(const tagSTIFILE* file);
// A copy of the stimulus in storage of the calling thread, overwritten by its next call; null when the
// index is negative or not below the count.
tagSTIMULUS* sti_getsti(const tagSTIFILE* file, short index);
// "+" for a value above 0, else "-", then '0' plus the magnitude; storage of the calling thread, overwritten
// by its next call.
const char* sti_label(const tagSTIMULUS* stimulus);
short sti_close(tagSTIFILE* file);

}  // extern "C"
