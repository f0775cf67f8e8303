// The byte pipes between the worker threads of the MPEG recording and archiving chains, and the notices that
// pipes and workers send to the chain's owner.
//
// A pipe joins one writer thread and one reader thread. Each side starts with its largest chunk, then asks
// for a chunk (Get...Buffer: a pointer and the bytes granted), fills or drains it, and gives it back
// (Release...Buffer) before asking for the next; at most one chunk per side is out at a time. A reader that
// is granted 0 bytes (with a null pointer) has reached the end of the stream; a writer whose release returns
// FALSE has lost its reader and ends its output.
#pragma once

#include "platform/base/object.h"
#include "platform/base/types.h"

class CPipe : public CObject {
  DECLARE_DYNAMIC(CPipe)
 public:
  CPipe() = default;
  ~CPipe() override = default;

  // Every concrete pipe overrides all eight; the base reports an internal error and returns 0.
  virtual int StartReading(int maxChunk);
  virtual int GetReadBuffer(int size, const BYTE** data);
  virtual int ReleaseReadBuffer(int size);
  virtual int StopReading();
  virtual int StartWriting(int maxChunk);
  virtual int GetWriteBuffer(int size, BYTE** data);
  virtual int ReleaseWriteBuffer(int size);
  virtual int StopWriting();
};

// What the chain's owner is told. Notify is called on the thread of the worker (or pipe side) that raises
// the code, so the owner's implementation must be safe from any thread; non-zero when the notice was taken.
// The owner owns the object; pipes and workers keep a plain pointer.
class CDvEvent {
 public:
  enum Code {
    kNoFurtherSection = 2,   // the capture stream filter passed the last section that can come
    kCannotExtend = 3,       // the output file cannot be extended (disk full or the extension failed)
    kFileSystemLimit = 4,    // the file system's 4 GB limit (a platform this suite does not run on)
    kWriteSizeLimit = 5,     // the reserved file size reached the write size limit
    kWriteError = 6,         // a write to the output file failed
    kFilterEnded = 8,        // the capture stream filter's thread has ended
    kMultiplexerDone = 9,    // the MPEG-2 multiplexer has finished
    kIrregularGop = 13,      // a GOP whose picture count is not 15 arrived
  };

  virtual int Notify(int code) = 0;

 protected:
  virtual ~CDvEvent() = default;
};
