// The label file ".LBL": 34-byte records sorted by montage number, montage name, montage channel count,
// position and channel; the current montage of a handle is the contiguous range of its labels.
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "platform/base/replacefile.h"
#include "wavestore/formats/dos/dosbytes.h"
#include "wavestore/formats/dos/dosside.h"

namespace {

// lbl_open allocates exactly this many records, and lbl_add relies on it as the limit before
// shifting the array.
constexpr short kMaxLabels = 128;
constexpr size_t kRecordBytes = 34;
constexpr char kOffsetMark = 23;

DOSTIME GetTime(const BYTE* p) {
  DOSTIME t;
  t.hour = static_cast<signed char>(p[0]);
  t.minute = static_cast<signed char>(p[1]);
  t.second = static_cast<signed char>(p[2]);
  t.hundredth = static_cast<signed char>(p[3]);
  return t;
}

void PutTime(BYTE* p, DOSTIME t) {
  p[0] = static_cast<BYTE>(t.hour);
  p[1] = static_cast<BYTE>(t.minute);
  p[2] = static_cast<BYTE>(t.second);
  p[3] = static_cast<BYTE>(t.hundredth);
}

// Fields are taken one by one at their file offsets because LBL in memory may have padding between
// them. The texts are copied with their full width and may lack a terminator.
void DecodeLabel(const BYTE* p, LBL* label) {
  label->mtgnum = static_cast<signed char>(p[0]);
  memcpy(label->mtgname, p + 1, 3);
  label->mtgchans = static_cast<signed char>(p[4]);
  label->unused = p[5];
  label->pos = dosfmt::GetS32(p + 6);
  label->chan = static_cast<signed char>(p[10]);
  memcpy(label->shorttext, p + 11, 8);
  memcpy(label->text, p + 19, 9);
  label->time = GetTime(p + 28);
  label->value = dosfmt::GetS16(p + 32);
}

// The exact inverse of DecodeLabel; the offsets in both must change together. The unused byte is
// written back too, so a rewrite preserves it.
void EncodeLabel(const LBL& label, BYTE* p) {
  p[0] = static_cast<BYTE>(label.mtgnum);
  memcpy(p + 1, label.mtgname, 3);
  p[4] = static_cast<BYTE>(label.mtgchans);
  p[5] = label.unused;
  dosfmt::PutU32(p + 6, static_cast<DWORD>(label.pos));
  p[10] = static_cast<BYTE>(label.chan);
  memcpy(p + 11, label.shorttext, 8);
  memcpy(p + 19, label.text, 9);
  PutTime(p + 28, label.time);
  dosfmt::PutU16(p + 32, static_cast<WORD>(label.value));
}

// Montage names compare as the zero-terminated texts of their 3-byte fields.
int CompareName(const char* a, const char* b) { return strncmp(a, b, 3); }

// An empty range has last = first - 1, so no index passes.
bool InRange(const LBLFILE* file, int index) { return index >= file->first && index <= file->last; }

// The number after the mark of a calibration or offset label, and its unit: the rest of the text from the
// first character that is none of "=", the offset mark, "+", "-", a blank or a digit.
void ReadWorldValue(const LBL& label, LONG* value, char unit[4]) {
  // The length is bounded by the field because a text of 9 characters has no zero. For "=100uV" it
  // is 6, the number is read from "100uV", and the unit search below stops at 'u' and yields "uV".
  size_t length = 0;
  while (length < sizeof label.text && label.text[length] != 0) ++length;
  *value = length > 1 ? dosfmt::ParseInt(label.text + 1, length - 1) : 0;
  size_t u = 0;
  while (u < length) {
    const char c = label.text[u];
    if (c != '=' && c != kOffsetMark && c != '+' && c != '-' && c != ' ' && !(c >= '0' && c <= '9')) break;
    ++u;
  }
  // At most three characters are taken, which leaves room for the terminator in unit[4].
  size_t n = 0;
  while (u + n < length && n < 3) {
    unit[n] = label.text[u + n];
    ++n;
  }
  unit[n] = 0;
}

void ResetOffset(LBLCALCH& ch) {
  ch.worldofs = 0;
  ch.adofs = 0;
  ch.timeofs = DOSTIME{0, 0, 0, 0};
  ch.posofs = -1;
}

// Offset 0 and gain 1 make world equal to AD for a channel that was only reset. The positions of
// -1 are what lbl_readcal tests to see whether a point has been taken.
void ResetChannel(LBLCALCH& ch) {
  ch.valid = 0;
  ch.world1 = ch.world2 = 0;
  memcpy(ch.unit, "??", 3);
  ch.ad1 = 32767;
  ch.ad2 = -32768;
  ch.time1 = ch.time2 = DOSTIME{0, 0, 0, 0};
  ch.pos1 = ch.pos2 = -1;
  ResetOffset(ch);
  ch.offset = 0.0f;
  ch.gain = 1.0f;
}

}  // namespace

short lbl_maxlbl() { return kMaxLabels; }

LBLFILE* lbl_open(LPCSTR recording) {
  LBLFILE* file = new (std::nothrow) LBLFILE{};
  if (file == nullptr) return nullptr;
  file->labels = new (std::nothrow) LBL[kMaxLabels]{};
  if (file->labels == nullptr || !dosfmt::SidePath(recording, ".LBL", file->path, sizeof file->path)) {
    delete[] file->labels;
    delete file;
    return nullptr;
  }
  // The range starts empty, so lbl_find, lbl_enumrec and lbl_delete find nothing until lbl_setmtg
  // selects a montage.
  file->first = 0;
  file->last = -1;
  file->width = 1;
  std::vector<BYTE> bytes;
  // A file that does not exist or cannot be read holds no labels.
  if (dosfmt::ReadFilePrefix(file->path, kMaxLabels * kRecordBytes, &bytes)) {
    // Integer division drops a trailing partial record.
    const size_t count = bytes.size() / kRecordBytes;
    for (size_t i = 0; i < count; ++i) DecodeLabel(bytes.data() + i * kRecordBytes, &file->labels[i]);
    file->count = static_cast<short>(count);
  }
  return file;
}

short lbl_close(LBLFILE* file) {
  if (file == nullptr) return 0;
  if (file->modified) {
    std::vector<BYTE> bytes(static_cast<size_t>(file->count) * kRecordBytes);
    for (short i = 0; i < file->count; ++i) EncodeLabel(file->labels[i], bytes.data() + i * kRecordBytes);
    // On failure the handle and its modified flag stay as they were, so the caller still owns the
    // labels and can call again.
    if (!platform::ReplaceFileContents(file->path, bytes.data(), bytes.size())) return 0;
  }
  delete[] file->labels;
  delete file;
  return 1;
}

// Selects the range by skipping everything that sorts before the key of number, name and channel
// count, which works only while the array is sorted that way. If two labels of montage 1 are
// followed by one of montage 3, asking for montage 2 gives first = 2 and last = 1: empty, but
// already the right place to insert.
void lbl_setmtg(LBLFILE* file, LPCSTR mtgname, short channels, short mtgnum) {
  char name[3];
  dosfmt::PutText(name, sizeof name, mtgname, true);
  const LBL* labels = file->labels;
  int i = 0;
  while (i < file->count && labels[i].mtgnum < mtgnum) ++i;
  while (i < file->count && labels[i].mtgnum == mtgnum && CompareName(labels[i].mtgname, name) < 0) ++i;
  while (i < file->count && labels[i].mtgnum == mtgnum && CompareName(labels[i].mtgname, name) == 0 &&
         labels[i].mtgchans < channels)
    ++i;
  file->first = static_cast<short>(i);
  while (i < file->count && labels[i].mtgnum == mtgnum && CompareName(labels[i].mtgname, name) == 0 &&
         labels[i].mtgchans == channels)
    ++i;
  file->last = static_cast<short>(i - 1);
  // The key is kept in the handle because lbl_add stamps it on new labels.
  memcpy(file->mtgname, name, sizeof name);
  file->mtgchans = static_cast<signed char>(channels);
  file->mtgnum = static_cast<signed char>(mtgnum);
}

void lbl_setscale(LBLFILE* file, short width) { file->width = width; }

LBL* lbl_find(LBLFILE* file, LONG pos, short chan) {
  // With width 4 and position 100, labels at 100 to 103 match. The 64-bit sum cannot overflow near
  // the largest LONG.
  const long long low = pos, high = static_cast<long long>(pos) + file->width - 1;
  for (int i = file->first; i <= file->last; ++i) {
    LBL& label = file->labels[i];
    if (label.pos >= low && label.pos <= high && label.chan == chan) return &label;
  }
  return nullptr;
}

// Record 2 covers positions 128 to 191. The loop walks the live array, so a callback that adds or
// deletes labels shifts those still to come.
short lbl_enumrec(LBLFILE* file, LBLENUMPROC proc, LONG record, LONG user) {
  const long long low = 64LL * record, high = low + 63;
  for (int i = file->first; i <= file->last; ++i) {
    LBL& label = file->labels[i];
    if (label.pos >= low && label.pos <= high && !proc(&label, user)) return 0;
  }
  return 1;
}

// Goes through the labels of all montages, whatever the current range is.
short lbl_enumall(LBLFILE* file, LBLENUMPROC proc, LONG user) {
  for (int i = 0; i < file->count; ++i)
    if (!proc(&file->labels[i], user)) return 0;
  return 1;
}

short lbl_full(LBLFILE* file) { return file->count >= kMaxLabels ? 1 : 0; }

// Inserts into the current montage's range, so lbl_setmtg must have been called for the label to
// get the right key and place. Duplicates are not refused: a label with the same position and
// channel goes in front of the old one, and lbl_delete then removes the newer first.
LBL* lbl_add(LBLFILE* file, LONG pos, short chan, LPCSTR text, LPCSTR shorttext, DOSTIME time, short value) {
  if (file->count >= kMaxLabels) return nullptr;
  int i = file->first;
  while (InRange(file, i) && file->labels[i].pos < pos) ++i;
  while (InRange(file, i) && file->labels[i].pos == pos && file->labels[i].chan < chan) ++i;
  // Opens a gap by moving the tail, later montages included: with 5 labels and i = 2, three
  // records move up. The limit test above guarantees the extra slot.
  memmove(&file->labels[i + 1], &file->labels[i], static_cast<size_t>(file->count - i) * sizeof(LBL));
  LBL& label = file->labels[i];
  // Clears what the moved record left in the slot, including the unused byte that is later written
  // to the file.
  label = LBL{};
  label.mtgnum = file->mtgnum;
  memcpy(label.mtgname, file->mtgname, sizeof label.mtgname);
  label.mtgchans = file->mtgchans;
  label.pos = pos;
  label.chan = static_cast<signed char>(chan);
  dosfmt::PutText(label.text, sizeof label.text, text, false);
  dosfmt::PutText(label.shorttext, sizeof label.shorttext, shorttext, true);
  label.time = time;
  label.value = value;
  ++file->count;
  // An empty range becomes a range of one, since last was first - 1.
  ++file->last;
  file->modified = 1;
  return &label;
}

// Needs the exact position; the search width of lbl_find does not apply. Only the first match
// goes, and pointers to labels from that place on then refer to other records.
short lbl_delete(LBLFILE* file, LONG pos, short chan) {
  for (int i = file->first; i <= file->last; ++i) {
    if (file->labels[i].pos != pos || file->labels[i].chan != chan) continue;
    memmove(&file->labels[i], &file->labels[i + 1], static_cast<size_t>(file->count - i - 1) * sizeof(LBL));
    --file->count;
    --file->last;
    file->modified = 1;
    return 1;
  }
  return 0;
}

short lbl_iscal(const LBL* label) { return label->text[0] == '=' ? 1 : 0; }
short lbl_isofs(const LBL* label) { return label->text[0] == kOffsetMark ? 1 : 0; }

void lbl_initcalch(LBLCALtag* cal, int channel) {
  if (channel >= 0 && channel < 64) ResetChannel(cal->ch[channel]);
}

// Clears only the offset label's values; the two calibration points, gain and unit stay.
void lbl_initofsch(LBLCALtag* cal, int channel) {
  if (channel >= 0 && channel < 64) ResetOffset(cal->ch[channel]);
}

void lbl_initcal(LBLCALtag* cal) {
  for (LBLCALCH& ch : cal->ch) ResetChannel(ch);
}

void lbl_initofs(LBLCALtag* cal) {
  for (LBLCALCH& ch : cal->ch) ResetOffset(ch);
}

// Uses the labels of the whole file, not just the current montage. For a null file the channels
// keep their reset values, with gain 1.
short lbl_readcal(LBLFILE* file, LBLCALtag* cal) {
  lbl_initcal(cal);
  if (file == nullptr) return 0;
  for (int i = 0; i < file->count; ++i) {
    const LBL& label = file->labels[i];
    // The channel indexes a 64-element array and comes from a signed byte of the file, so both
    // bounds are needed.
    if (label.chan < 0 || label.chan > 63) continue;
    LBLCALCH& ch = cal->ch[label.chan];
    LONG world = 0;
    char unit[4];
    if (lbl_iscal(&label)) {
      ReadWorldValue(label, &world, unit);
      memcpy(ch.unit, unit, sizeof unit);
      // The first calibration label of a channel becomes point 1 and each later one overwrites
      // point 2, so with three labels the first and the last count. The unit is that of the last
      // one.
      if (ch.pos1 == -1) {
        ch.world1 = world;
        ch.ad1 = label.value;
        ch.time1 = label.time;
        ch.pos1 = label.pos;
      } else {
        ch.world2 = world;
        ch.ad2 = label.value;
        ch.time2 = label.time;
        ch.pos2 = label.pos;
      }
    } else if (lbl_isofs(&label)) {
      ReadWorldValue(label, &world, unit);
      // A later offset label replaces an earlier one. These values are only recorded; gain and
      // offset below do not use them.
      ch.worldofs = world;
      ch.adofs = label.value;
      ch.timeofs = label.time;
      ch.posofs = label.pos;
    }
  }
  for (LBLCALCH& ch : cal->ch) {
    ch.offset = 0.0f;
    ch.gain = 0.0f;
    // Equal AD values would divide by zero. An invalid channel is left with gain 0, not the 1 of a
    // reset, so valid has to be checked before scaling.
    ch.valid = ch.pos1 != -1 && ch.pos2 != -1 && ch.ad1 != ch.ad2 ? 1 : 0;
    if (!ch.valid) continue;
    // Orders the points so that ad1 is the smaller AD value, moving world value, time and position
    // along with it.
    if (ch.ad1 > ch.ad2) {
      std::swap(ch.world1, ch.world2);
      std::swap(ch.ad1, ch.ad2);
      std::swap(ch.time1, ch.time2);
      std::swap(ch.pos1, ch.pos2);
    }
    ch.gain = (static_cast<float>(ch.world2) - static_cast<float>(ch.world1)) /
              (static_cast<float>(ch.ad2) - static_cast<float>(ch.ad1));
    // With world 0 at AD 100 and world 100 at AD 300, gain is 100 / 200 = 0.5 and offset 100 - 300
    // x 0.5 = -50; AD 100 then gives -50 + 50 = 0 again.
    ch.offset = static_cast<float>(ch.world2) - static_cast<float>(ch.ad2) * ch.gain;
  }
  return 1;
}
