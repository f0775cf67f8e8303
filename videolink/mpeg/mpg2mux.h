// The MPEG-2 multiplexer: the last worker of the MPEG-1/2 recording and archiving chains. It reads the video
// and the audio elementary streams that the capture stream filter leaves in two pipes and has the
// multiplexer library (mpspsm.dll beside Commons, "libmpspsm.so" here) join them into an MPEG-2 program
// stream or an MPEG-1 system stream of 2324-byte packs, which it writes through a file pipe.
//
// The library's callbacks carry no context, so the binding is process-wide: the pipes, the video index
// list, the read limits, the two "stream delivered data" flags and the five records handed to the library
// live in this unit, and there is one multiplexer at a time (a second one made while one runs is
// reported). The library runs on the multiplexer's thread and calls the callbacks there; the fill callback
// blocks in the input pipes until the filter has delivered or stopped, the write callback never waits.
//
// Failed preconditions are reported with KVT_ASSERT (unit "Mpg2Mux"). The owner learns of the end through
// CDvEvent code 9 (not raised when the streams fail the header checks), of a write error through the file
// pipe's code 6.
#pragma once

#include <atomic>

#include "platform/base/types.h"
#include "videolink/record/dvthread.h"
#include "videolink/record/pipe.h"

class CFilePipeEx;
class CMpgVideoIndexList;
class CDvFrameIndexFile;
struct MpsRing;
struct MpsSource;

class CMpg2Mux : public CDvThread {
  DECLARE_DYNAMIC(CMpg2Mux)
 public:
  // Start's error codes; the owner turns them into its recording error texts.
  enum Error {
    kNoError = 0,
    kPipeStartFailed = 15,   // an input pipe side could not start
    kFileStartFailed = 16,   // the file pipe could not start writing
    kLibraryFailed = 20,     // the library or its "initsdk" is missing
  };
  static constexpr int kWriteChunk = 102400;

  // Resets the process-wide binding.
  CMpg2Mux();
  ~CMpg2Mux() override;

  // Binds the pipes, the list and the event (none may be null; the output index is kept and not written)
  // and starts, in this order: reading the video pipe (2 x video bytes per second a chunk), reading the
  // audio pipe (audio bytes per second), writing the file pipe (kWriteChunk), reading the video index list,
  // and loads the library. A failed step undoes the steps before it and sets the error. mpeg2 FALSE writes
  // an MPEG-1 system stream. The owner starts the thread afterwards.
  BOOL Start(CPipe* videoIn, CPipe* audioIn, CFilePipeEx* fileOut, CMpgVideoIndexList* videoIndexList,
             CDvFrameIndexFile* outputIndex, CDvEvent* event, UINT videoBytesPerSecond, UINT audioBytesPerSecond,
             BOOL mpeg2);

  // The last error Start set (Error; 0 when none).
  int GetLastError() const { return m_lastError; }
  // Bytes per second of the stream, as the library answered at its initialisation; asking before is
  // reported. Safe from the owner's thread.
  int GetDataRate() const;

  // The thread's job: the header checks, the library's initialisation and multiplexing, everything stopped
  // and freed, code 9. Always FALSE.
  BOOL InitInstance() override;

  // The header checks on bytes in memory, as the thread makes them on the inputs' first bytes: a sequence
  // header first, a run of B-pictures ended by another picture and two GOP headers within the chunk; an
  // MPEG audio Layer II frame header.
  static BOOL CheckVideoChunk(const BYTE* data, int size);
  static BOOL CheckAudioHeader(const BYTE* data, int size);

  // The library's fill callback: tops up its ring from the source's pipe (see the records in mpspsm.h).
  static void FillRing(void* handle, MpsRing* ring, MpsSource* source);

  // Tests: the library's path instead of the module folder's "mpspsm.dll" (null: back to it).
  static void SetLibraryPathForTesting(const char* path);
  // Tests: whether each stream has delivered data to the library since the last Start.
  static BOOL IsVideoSeen();
  static BOOL IsAudioSeen();

 private:
  void SetError(int code);
  BOOL LoadMuxLibrary();
  void FreeMuxLibrary();
  void StopAll();
  BOOL VideoCheckFromInput();
  BOOL AudioCheckFromInput();

  CDvEvent* m_event = nullptr;
  int m_lastError = kNoError;
  HMODULE m_library = nullptr;
  std::atomic<int> m_dataRate{0};
  BOOL m_started = FALSE;
};
