/*
 * Turns signal data (header, patient, montage, calibration, groups and events) and whole recording
 * files into flat bytes and back. Writer appends the fields and Reader takes them off in the same
 * order. The bytes carry no field names or tags, so a change to a serialising function needs the
 * same change in its parsing partner. Reader throws Malformed when data runs short or a count
 * cannot be true, and the parsing functions turn that into false. A recording file wraps a signal
 * data block, with its size in front, between a signature with version and the sample records.
 */
#include "standins/sigserver/sigdata.h"

#include <cstring>

namespace sigserver {

// Exactly eight bytes with no terminating null, so sizeof gives the length that is written and
// compared.
const char kSignature[8] = {'S', 'S', 'T', 'A', 'R', 'S', 'I', 'G'};

namespace {

// ParseRecordingFile accepts this number alone, so raising it shuts out files written before. A
// signal data block by itself carries no version.
constexpr DWORD kVersion = 1;

// Numbers go out lowest byte first whatever the machine's own order: 0x0102 as a U32 becomes 02 01
// 00 00.
class Writer {
 public:
  void U32(DWORD v) {
    for (int i = 0; i < 4; ++i) m_bytes.push_back(static_cast<unsigned char>(v >> (8 * i)));
  }
  void I32(LONG v) { U32(static_cast<DWORD>(v)); }
  // Copies the bit pattern instead of converting the number, so a value comes back exactly as it
  // was.
  void F64(double v) {
    unsigned long long bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    for (int i = 0; i < 8; ++i) m_bytes.push_back(static_cast<unsigned char>(bits >> (8 * i)));
  }
  // The length counts UTF-16 units, not bytes: a text of two units takes 4 + 4 = 8 bytes, and an
  // empty one takes 4.
  void Str(const Text& t) {
    U32(static_cast<DWORD>(t.size()));
    for (char16_t c : t) {
      m_bytes.push_back(static_cast<unsigned char>(c & 0xFF));
      m_bytes.push_back(static_cast<unsigned char>(c >> 8));
    }
  }
  void Raw(const Bytes& b) { m_bytes.insert(m_bytes.end(), b.begin(), b.end()); }
  // Gives the buffer itself, so the serialising functions can move it out at the end instead of
  // copying it.
  Bytes& Get() { return m_bytes; }

 private:
  Bytes m_bytes;
};

// Carries no detail; it only unwinds from any depth of reading to the parsing function that
// returns false.
struct Malformed {};

// Walks over bytes it does not own, so the buffer must outlive it. m_p always has m_left unread
// bytes after it; Skip does not check, so a Need or Count must have covered the bytes first.
class Reader {
 public:
  Reader(const unsigned char* bytes, size_t size) : m_p(bytes), m_left(size) {}
  DWORD U32() {
    Need(4);
    DWORD v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<DWORD>(m_p[i]) << (8 * i);
    Skip(4);
    return v;
  }
  LONG I32() { return static_cast<LONG>(U32()); }
  double F64() {
    Need(8);
    unsigned long long bits = 0;
    for (int i = 0; i < 8; ++i) bits |= static_cast<unsigned long long>(m_p[i]) << (8 * i);
    Skip(8);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
  }
  Text Str() {
    // Count(2) has already shown that two bytes per unit are there, so the loop needs no check of
    // its own.
    const DWORD n = Count(2);
    Text t(n, u'\0');
    for (DWORD i = 0; i < n; ++i) t[i] = static_cast<char16_t>(m_p[2 * i] | (m_p[2 * i + 1] << 8));
    Skip(2 * static_cast<size_t>(n));
    return t;
  }
  // A count of elements that take at least `least` bytes each: never more than the bytes left allow.
  DWORD Count(size_t least) {
    // Bounds the count before anyone allocates or loops by it. With 40 bytes left after the count
    // and at least 8 per element, 5 passes and 6 throws. Dividing avoids the overflow a
    // multiplication could have, but `least` must not be 0.
    const DWORD n = U32();
    if (n > m_left / least) throw Malformed{};
    return n;
  }
  // The result points into the caller's buffer and is valid only as long as that is.
  const unsigned char* Take(size_t n) {
    Need(n);
    const unsigned char* p = m_p;
    Skip(n);
    return p;
  }
  size_t Left() const { return m_left; }

 private:
  void Need(size_t n) const {
    if (n > m_left) throw Malformed{};
  }
  void Skip(size_t n) {
    m_p += n;
    m_left -= n;
  }
  const unsigned char* m_p;
  size_t m_left;
};

// The inclusion list must hold rows * columns entries, because ReadGroup refuses any other count.
void WriteGroup(Writer& w, const ElectrodeGroupData& g) {
  w.Str(g.name);
  w.I32(g.type);
  w.I32(g.rows);
  w.I32(g.columns);
  w.I32(g.sequence);
  w.I32(g.origin);
  w.F64(g.distance);
  w.F64(g.size);
  w.I32(g.colour);
  w.U32(static_cast<DWORD>(g.inclusion.size()));
  for (LONG v : g.inclusion) w.I32(v);
}

void ReadGroup(Reader& r, ElectrodeGroupData& g) {
  g.name = r.Str();
  g.type = r.I32();
  g.rows = r.I32();
  g.columns = r.I32();
  g.sequence = r.I32();
  g.origin = r.I32();
  g.distance = r.F64();
  g.size = r.F64();
  g.colour = r.I32();
  // The sides are checked before they are multiplied, which keeps the product within kMaxGroupSide
  // squared. A group of 2 rows and 3 columns must then bring exactly 6 inclusion values.
  if (g.rows < 1 || g.rows > kMaxGroupSide || g.columns < 1 || g.columns > kMaxGroupSide) throw Malformed{};
  const DWORD n = r.Count(4);
  if (n != static_cast<DWORD>(g.rows * g.columns)) throw Malformed{};
  g.inclusion.assign(n, 0);
  for (DWORD i = 0; i < n; ++i) g.inclusion[i] = r.I32();
}

}  // namespace

// The four parts are overwritten where they are and not replaced, so a pointer to one of them held
// elsewhere stays good and sees the empty values.
void SignalData::Clear() {
  *header = HeaderData();
  *patient = PatientData();
  *montage = MontageData();
  *calibration = CalibrationData();
  groups.clear();
  events.clear();
}

Bytes SerializeSignalData(const SignalData& d) {
  Writer w;
  w.Str(d.header->description);
  w.Str(d.header->institution);
  w.F64(d.header->created);
  for (const Text& t : d.patient->texts) w.Str(t);
  w.F64(d.patient->birth);
  w.I32(d.patient->sex);
  const MontageData& m = *d.montage;
  w.Str(m.name);
  w.I32(m.mapType);
  w.U32(static_cast<DWORD>(m.electrodes.size()));
  for (const ElectrodeData& e : m.electrodes) {
    // The flag tells the reader which of the two layouts follows.
    w.U32(e.isGroup ? 1 : 0);
    if (e.isGroup) {
      WriteGroup(w, e.group);
    } else {
      w.Str(e.name);
      w.F64(e.radius);
      w.F64(e.theta);
      w.F64(e.phi);
    }
  }
  w.U32(static_cast<DWORD>(m.recordings.size()));
  for (const auto& rec : m.recordings) {
    w.Str(rec->name);
    w.F64(rec->baseFrequency);
    w.U32(static_cast<DWORD>(rec->channels.size()));
    for (const RecordingChannel& c : rec->channels) {
      w.Str(c.electrode1);
      w.Str(c.electrode2);
      w.I32(c.type);
      w.I32(c.unit);
      w.F64(c.frequency);
      w.U32(c.colour);
    }
    w.U32(static_cast<DWORD>(rec->reformatted.size()));
    for (const auto& ref : rec->reformatted) {
      w.Str(ref->name);
      w.U32(static_cast<DWORD>(ref->globals.size()));
      for (const auto& g : ref->globals) {
        w.Str(g.first);
        w.Str(g.second);
      }
      w.U32(static_cast<DWORD>(ref->channels.size()));
      for (const ReformattedChannel& c : ref->channels) {
        w.Str(c.label);
        w.Str(c.formula);
        w.U32(c.colour);
      }
    }
  }
  const CalibrationData& c = *d.calibration;
  w.F64(c.trueFrequency);
  w.F64(c.adLow);
  w.F64(c.adHigh);
  w.F64(c.worldLow);
  w.F64(c.worldHigh);
  for (const auto* list : {&c.added, &c.points}) {
    w.U32(static_cast<DWORD>(list->size()));
    for (const auto& q : *list)
      for (double v : q) w.F64(v);
  }
  // Groups go before events, because an event refers to its group by position in this list.
  w.U32(static_cast<DWORD>(d.groups.size()));
  for (const auto& g : d.groups) {
    w.Str(g->id);
    w.Str(g->name);
    w.Str(g->description);
    w.Str(g->channel);
    // The order in these braces is the stored order, and ParseSignalData has the same list.
    for (LONG v : {g->type, g->flags, g->extent, g->access, g->channelType, g->visibility}) w.I32(v);
    w.U32(g->colour);
    w.U32(static_cast<DWORD>(g->defaults.size()));
    for (const auto& e : g->defaults) {
      w.Str(e.first);
      w.U32(e.second);
    }
    w.U32(static_cast<DWORD>(g->groupProperties.size()));
    for (const auto& p : g->groupProperties)
      for (const Text& t : p) w.Str(t);
    w.U32(static_cast<DWORD>(g->eventProperties.size()));
    for (const auto& p : g->eventProperties) {
      w.Str(p.first);
      w.Str(p.second);
    }
  }
  w.U32(static_cast<DWORD>(d.events.size()));
  for (const auto& e : d.events) {
    w.Str(e->name);
    w.Str(e->comments);
    w.Str(e->channel);
    w.F64(e->begin);
    w.I32(e->beginSample);
    w.I32(e->sampleCount);
    w.I32(e->visibility);
    w.F64(e->duration);
    w.U32(e->colour);
    // The group is found by pointer, not by id or name. With 3 groups the index is 0 to 2; a group
    // outside the list gives 3, which ParseSignalData refuses. So an event's group has to be in
    // d.groups.
    DWORD index = 0;
    while (index < d.groups.size() && d.groups[index] != e->group) ++index;
    w.U32(index);
    w.U32(static_cast<DWORD>(e->values.size()));
    for (const auto& v : e->values) {
      w.Str(v.first);
      w.Str(v.second);
    }
  }
  return std::move(w.Get());
}

bool ParseSignalData(const unsigned char* bytes, size_t size, SignalData& data) {
  // Everything is read into this local first, so a refusal at any point leaves the caller's data
  // untouched.
  SignalData d;
  try {
    Reader r(bytes, size);
    d.header->description = r.Str();
    d.header->institution = r.Str();
    d.header->created = r.F64();
    for (Text& t : d.patient->texts) t = r.Str();
    d.patient->birth = r.F64();
    d.patient->sex = r.I32();
    MontageData& m = *d.montage;
    m.name = r.Str();
    m.mapType = r.I32();
    // Each Count argument is the least an element can take, here 4 for the flag and 4 for an empty
    // name. It may be too low but never too high, or valid data would be refused. Adjust it when
    // an element's fields change.
    for (DWORD n = r.Count(8); n > 0; --n) {
      ElectrodeData e;
      e.isGroup = r.U32() != 0;
      if (e.isGroup) {
        ReadGroup(r, e.group);
      } else {
        e.name = r.Str();
        e.radius = r.F64();
        e.theta = r.F64();
        e.phi = r.F64();
      }
      m.electrodes.push_back(std::move(e));
    }
    // 20 is an empty name (4), the base frequency (8) and two empty lists (4 each).
    for (DWORD n = r.Count(20); n > 0; --n) {
      auto rec = std::make_shared<RecordingMontageData>();
      rec->name = r.Str();
      rec->baseFrequency = r.F64();
      // 28 is two empty names, type, unit and colour at 4 each, plus 8 for the frequency.
      for (DWORD k = r.Count(28); k > 0; --k) {
        RecordingChannel c;
        c.electrode1 = r.Str();
        c.electrode2 = r.Str();
        c.type = r.I32();
        c.unit = r.I32();
        c.frequency = r.F64();
        c.colour = r.U32();
        rec->channels.push_back(std::move(c));
      }
      for (DWORD k = r.Count(12); k > 0; --k) {
        auto ref = std::make_shared<ReformattedMontageData>();
        ref->name = r.Str();
        for (DWORD g = r.Count(8); g > 0; --g) {
          // Read in a statement of its own because C++ does not fix the order in which arguments
          // are evaluated; two reads in one call could swap name and value.
          Text name = r.Str();
          ref->globals.emplace_back(std::move(name), r.Str());
        }
        for (DWORD c = r.Count(12); c > 0; --c) {
          ReformattedChannel ch;
          ch.label = r.Str();
          ch.formula = r.Str();
          ch.colour = r.U32();
          ref->channels.push_back(std::move(ch));
        }
        rec->reformatted.push_back(std::move(ref));
      }
      m.recordings.push_back(std::move(rec));
    }
    CalibrationData& c = *d.calibration;
    c.trueFrequency = r.F64();
    c.adLow = r.F64();
    c.adHigh = r.F64();
    c.worldLow = r.F64();
    c.worldHigh = r.F64();
    for (auto* list : {&c.added, &c.points})
      for (DWORD n = r.Count(32); n > 0; --n) {
        std::array<double, 4> q;
        for (double& v : q) v = r.F64();
        list->push_back(q);
      }
    // 56 is four empty texts (16), six numbers (24), the colour (4) and three empty lists (12).
    for (DWORD n = r.Count(56); n > 0; --n) {
      auto g = std::make_shared<GroupData>();
      g->id = r.Str();
      g->name = r.Str();
      g->description = r.Str();
      g->channel = r.Str();
      for (LONG* v : {&g->type, &g->flags, &g->extent, &g->access, &g->channelType, &g->visibility}) *v = r.I32();
      g->colour = r.U32();
      for (DWORD k = r.Count(8); k > 0; --k) {
        Text name = r.Str();
        g->defaults.emplace_back(std::move(name), r.U32());
      }
      for (DWORD k = r.Count(12); k > 0; --k) {
        std::array<Text, 3> p;
        for (Text& t : p) t = r.Str();
        g->groupProperties.push_back(std::move(p));
      }
      for (DWORD k = r.Count(8); k > 0; --k) {
        Text key = r.Str();
        g->eventProperties.emplace_back(std::move(key), r.Str());
      }
      d.groups.push_back(std::move(g));
    }
    // 52 is three empty texts (12), two doubles (16), three numbers (12), then colour, group index
    // and value count (12).
    for (DWORD n = r.Count(52); n > 0; --n) {
      auto e = std::make_shared<EventData>();
      e->name = r.Str();
      e->comments = r.Str();
      e->channel = r.Str();
      e->begin = r.F64();
      e->beginSample = r.I32();
      e->sampleCount = r.I32();
      e->visibility = r.I32();
      e->duration = r.F64();
      e->colour = r.U32();
      const DWORD group = r.U32();
      // Without groups no event can pass. The event then shares the group object with the list and
      // holds no copy.
      if (group >= d.groups.size()) throw Malformed{};
      e->group = d.groups[group];
      for (DWORD k = r.Count(8); k > 0; --k) {
        Text key = r.Str();
        e->values.emplace_back(std::move(key), r.Str());
      }
      d.events.push_back(std::move(e));
    }
    // Bytes left over mean that the layout did not match, so they count as a failure too.
    if (r.Left() != 0) return false;
  } catch (const Malformed&) {
    return false;
  }
  *data.header = *d.header;
  *data.patient = *d.patient;
  *data.montage = *d.montage;
  *data.calibration = *d.calibration;
  // The lists are replaced, unlike the four parts above, which are assigned in place. Moving them
  // keeps each event's pointer to its group.
  data.groups = std::move(d.groups);
  data.events = std::move(d.events);
  return true;
}

// Going through bytes gives a deep copy: the events in `to` point at groups of its own, not at
// those of `from`.
void CopySignalData(const SignalData& from, SignalData& to) {
  const Bytes bytes = SerializeSignalData(from);
  ParseSignalData(bytes.data(), bytes.size(), to);
}

Bytes SerializeRecordingFile(const RecordingFile& file) {
  Writer w;
  for (char c : kSignature) w.Get().push_back(static_cast<unsigned char>(c));
  w.U32(kVersion);
  const Bytes info = SerializeSignalData(file.info);
  // The size lets the parser cut out exactly this block, which ParseSignalData needs because it
  // refuses leftover bytes.
  w.U32(static_cast<DWORD>(info.size()));
  w.Raw(info);
  w.I32(file.samplesPerRecord);
  w.I32(file.valuesPerRecord);
  w.U32(static_cast<DWORD>(file.records.size()));
  for (const RecordData& record : file.records) {
    w.F64(record.start);
    // Each record takes the same space whatever it holds. With 4 values per record, one holding 3
    // gets a 0.0 added and one holding 5 loses its last.
    for (size_t i = 0; i < static_cast<size_t>(file.valuesPerRecord); ++i)
      w.F64(i < record.values.size() ? record.values[i] : 0.0);
  }
  return std::move(w.Get());
}

// Fills `file` as it goes, so after false it may hold the new info with incomplete records; use it
// only after true.
bool ParseRecordingFile(const unsigned char* bytes, size_t size, RecordingFile& file) {
  try {
    Reader r(bytes, size);
    if (std::memcmp(r.Take(sizeof kSignature), kSignature, sizeof kSignature) != 0) return false;
    if (r.U32() != kVersion) return false;
    const DWORD infoSize = r.Count(1);
    const unsigned char* info = r.Take(infoSize);
    if (!ParseSignalData(info, infoSize, file.info)) return false;
    file.samplesPerRecord = r.I32();
    file.valuesPerRecord = r.I32();
    // Must come before the casts to size_t below, which would turn a negative number into a huge
    // one.
    if (file.samplesPerRecord < 0 || file.valuesPerRecord < 0) return false;
    // The start time and each value take 8 bytes, so 4 values make 40. It is never 0, as Count
    // requires, and Count then limits the records to what the bytes can hold before they are
    // allocated.
    const size_t recordSize = 8 + 8 * static_cast<size_t>(file.valuesPerRecord);
    const DWORD records = r.Count(recordSize);
    file.records.assign(records, RecordData{});
    for (RecordData& record : file.records) {
      record.start = r.F64();
      record.values.resize(static_cast<size_t>(file.valuesPerRecord));
      for (double& v : record.values) v = r.F64();
    }
    return r.Left() == 0;
  } catch (const Malformed&) {
    return false;
  }
}

}  // namespace sigserver
