// The stimulus file ".STI": the first block of the recording header, a count, a word and 5-byte stimuli.
// The file stays open while the handle lives.
#include <cstring>
#include <new>
#include <vector>

#include "platform/base/file.h"
#include "wavestore/formats/dos/dosbytes.h"
#include "wavestore/formats/dos/dosside.h"

namespace {

constexpr size_t kDosStiHeaderBytes = 256;
constexpr size_t kStimuliAt = kDosStiHeaderBytes + 4;
constexpr size_t kStimulusBytes = 5;

// Also takes a half-built handle from sti_open, whose CFile or stimuli may still be null. Abort
// closes the file without throwing, which Close could do.
void ReleaseSti(tagSTIFILE* file) {
  if (file == nullptr) return;
  if (file->file != nullptr) file->file->Abort();
  delete file->file;
  delete[] file->stimuli;
  delete file;
}

// Reads up to `size` bytes from the start of the open file; the count read.
size_t ReadStiStart(CFile& file, BYTE* buffer, size_t size) {
  size_t got = 0;
  try {
    file.SeekToBegin();
    // Read may deliver fewer bytes than asked, so it is repeated until the buffer is full or 0
    // marks the end of the file. After an exception the bytes already read still count, and
    // sti_open judges by their number.
    while (got < size) {
      const UINT n = file.Read(buffer + got, static_cast<UINT>(size - got));
      if (n == 0) break;
      got += n;
    }
  } catch (CException* e) {
    e->Delete();
  }
  return got;
}

}  // namespace

tagSTIFILE* sti_open(LPCSTR recording) {
  tagSTIFILE* file = new (std::nothrow) tagSTIFILE{};
  if (file == nullptr) return nullptr;
  file->file = new (std::nothrow) CFile;
  if (file->file == nullptr || !dosfmt::SidePath(recording, ".STI", file->path, sizeof file->path) ||
      !file->file->Open(file->path, CFile::modeRead | CFile::shareDenyNone | CFile::typeBinary)) {
    ReleaseSti(file);
    return nullptr;
  }
  // Room for the largest count a signed 16-bit field can hold, 260 + 32767 * 5 = 164095 bytes. The
  // resize then cuts the buffer to what was read, so the size checks below measure file content.
  std::vector<BYTE> bytes(kStimuliAt + 32767 * kStimulusBytes);
  bytes.resize(ReadStiStart(*file->file, bytes.data(), bytes.size()));
  if (bytes.size() < kStimuliAt) {
    ReleaseSti(file);
    return nullptr;
  }
  memcpy(file->header, bytes.data(), kDosStiHeaderBytes);
  file->count = dosfmt::GetS16(bytes.data() + kDosStiHeaderBytes);
  file->unused = dosfmt::GetU16(bytes.data() + kDosStiHeaderBytes + 2);
  if (file->count < 0) file->count = 0;
  if (bytes.size() < kStimuliAt + static_cast<size_t>(file->count) * kStimulusBytes) {
    ReleaseSti(file);
    return nullptr;
  }
  file->stimuli = new (std::nothrow) tagSTIMULUS[file->count > 0 ? file->count : 1]{};
  if (file->stimuli == nullptr) {
    ReleaseSti(file);
    return nullptr;
  }
  for (short i = 0; i < file->count; ++i) {
    // Stimuli are packed without padding: a signed value byte, then a 32-bit position at offset 1.
    // Stimulus 2 starts at 260 + 10 = 270.
    const BYTE* s = bytes.data() + kStimuliAt + i * kStimulusBytes;
    file->stimuli[i].value = static_cast<signed char>(s[0]);
    file->stimuli[i].pos = dosfmt::GetS32(s + 1);
  }
  return file;
}

short sti_numsti(const tagSTIFILE* file) { return file->count; }

WORD sti_digfrl(const tagSTIFILE* file) { return dosfmt::GetU16(file->header + 202); }

// Returns a per-thread copy: the next call on the same thread overwrites it, and changes to it do
// not reach the handle. An index outside the list gives null.
tagSTIMULUS* sti_getsti(const tagSTIFILE* file, short index) {
  thread_local tagSTIMULUS copy;
  if (index < 0 || index >= file->count) return nullptr;
  copy = file->stimuli[index];
  return &copy;
}

// The text stays valid until the next call on the same thread; 3 gives "+3" and -2 gives "-2".
const char* sti_label(const tagSTIMULUS* stimulus) {
  thread_local char text[3];
  const int value = stimulus->value;
  text[0] = value > 0 ? '+' : '-';
  text[1] = static_cast<char>('0' + (value < 0 ? -value : value));
  text[2] = 0;
  return text;
}

short sti_close(tagSTIFILE* file) {
  ReleaseSti(file);
  return 1;
}
