// The real-time memory source: a pull source filter over the packets of an MPEG-1/2 program stream that is
// being recorded. The real-time player appends every packet the recorder hands it; the MPEG splitter reads
// the stream as a very long file (0x7FFFFFFFFF bytes) that grows at its end.
//
// Packets at stream position 0 (the stream's start, with its pack and system headers) go to a header buffer
// of 131,072 bytes; a read at position 0 is served from it at once. Every other packet goes into a ring of
// about four seconds of the stream; a read at position P is served from ring offset P modulo the ring size
// once P plus its length lies within the bytes received, else it waits in 50 ms steps (on the platform's
// clock) and gives up after 22 of them, leaving the stream starving: later reads beyond the data return at
// once until a read finds its range received again.
//
// Threads: the player's thread appends, resets, aborts and sets starving; the reader's worker reads under
// the stream's lock, which the writer never takes. The available count is one 64-bit atomic value, raised
// only after the bytes are in place. The bytes themselves are copied in and out of the ring under a second,
// short lock, so that a reader left behind by more than one ring (it then reads newer bytes) never meets the
// writer in the middle of a copy.
#pragma once

#include <atomic>
#include <memory>

#include "platform/media/baseclasses.h"
#include "platform/media/mediatype.h"
#include "platform/base/types.h"

class CDvData;
class CDvSrcFltRealtime;

class CDvRealtimeStream : public CAsyncStream {
 public:
  static constexpr int kHeaderBytes = 131072;
  // The length the stream declares: the splitter takes it for a file that goes on and on.
  static constexpr LONGLONG kDeclaredLength = 0x7FFFFFFFFFLL;
  // A read waits in steps of this many milliseconds, and gives up when a step begins after this many.
  static constexpr DWORD kWaitStep = 50;
  static constexpr int kWaitsBeforeStarving = 20;

  explicit CDvRealtimeStream(CDvSrcFltRealtime* filter = nullptr);
  ~CDvRealtimeStream() override;
  CDvRealtimeStream(const CDvRealtimeStream&) = delete;
  CDvRealtimeStream& operator=(const CDvRealtimeStream&) = delete;

  // The ring's size. The first call with a positive size allocates the ring, zero-filled; later calls change
  // only the size used, which never exceeds the ring allocated first (a larger one is clipped to it).
  void SetBufSize(int bytes);
  LONGLONG GetBufSize() const { return m_llBufSize; }

  // 0 to 0x7FFFFFFFFF: stored as the read position, S_OK; anything else S_FALSE, nothing changed.
  HRESULT SetPointer(LONGLONG position) override;
  // Always S_OK. Position 0: the header's bytes, zeros past them. Elsewhere: the ring's bytes at the position
  // modulo the ring size, after waiting for them as above (stale bytes when the wait gave up); a read longer
  // than the ring is cut to the ring's size. *bytesRead is the count served.
  HRESULT Read(BYTE* buffer, DWORD bytes, BOOL aligned, LPDWORD bytesRead) override;
  // 0x7FFFFFFFFF; *available gets the available count.
  LONGLONG Size(LONGLONG* available = nullptr) override;
  DWORD Alignment() override { return 1; }
  void Lock() override { m_lock.Lock(); }
  void Unlock() override { m_lock.Unlock(); }

  // Takes the packet's bytes (see above); nothing once aborted. Header bytes beyond the header buffer are
  // not kept; of a packet longer than the ring only its last ring-size bytes stay.
  void AppendStream(const BYTE* data, DWORD length, LONGLONG position);
  // Write offset 0, available count = header length, gap offset 0, starving cleared; the header stays.
  void Reset();
  // For good: appends are ignored and reads do not wait.
  void Abort() { m_bAborted = TRUE; }
  // The next reads beyond the data return at once.
  void SetStarving() { m_bStarving = TRUE; }
  BOOL IsStarving() const { return m_bStarving; }
  void SetDvPlayerWnd(HWND window) { m_hPlayerWnd = window; }
  // The stream position of the first packet after the header since construction or the last Reset; 0 before.
  LONGLONG GetGapOffset() const { return m_llGapOffset; }
  LONGLONG Available() const { return m_llAvailable.load(); }
  LONG HeaderLength() const { return m_lHeaderLength.load(); }
  CDvSrcFltRealtime* Filter() const { return m_pFilter; }

 private:
  // Copies `bytes` ring bytes from ring offset `offset` (wrapping at the ring's end) into `buffer`.
  void CopyFromRing(BYTE* buffer, LONGLONG offset, LONGLONG bytes);

  HWND m_hPlayerWnd = nullptr;
  CDvSrcFltRealtime* m_pFilter;
  CCritSec m_lock;      // the reader's
  CCritSec m_ringLock;  // the bytes of the ring while they are copied
  std::unique_ptr<BYTE[]> m_header;
  std::atomic<LONG> m_lHeaderLength{0};
  std::unique_ptr<BYTE[]> m_ring;
  LONGLONG m_llAllocated = 0;
  std::atomic<LONGLONG> m_llBufSize{0};
  LONGLONG m_llPosition = 0;  // the reader's
  LONGLONG m_llWriteOffset = 0;
  std::atomic<LONGLONG> m_llAvailable{0};
  std::atomic<LONGLONG> m_llGapOffset{0};
  std::atomic<BOOL> m_bStarving{FALSE};
  std::atomic<BOOL> m_bAborted{FALSE};
  int m_nWaits = 0;
};

class CDvSrcFltRealtime : public CAsyncReader {
 public:
  // Offers `type` on its output pin; the stream tells the player's window. *result is S_OK. Reference
  // counted: the creator holds the first reference.
  CDvSrcFltRealtime(const CMediaType* type, HRESULT* result, HWND playerWnd);
  ~CDvSrcFltRealtime() override;

  // Never registered in the system.
  STDMETHOD(Register)() override { return S_OK; }
  STDMETHOD(Unregister)() override { return S_OK; }

  // The packet's bytes at the stream position of its first two 32-bit words (low word first).
  void AppendStream(const CDvData& packet);
  LONGLONG Size(LONGLONG* available) { return m_stream.Size(available); }
  LONGLONG GetGapOffset() const { return m_stream.GetGapOffset(); }
  void Reset() { m_stream.Reset(); }
  void Abort() { m_stream.Abort(); }
  void SetStarving() { m_stream.SetStarving(); }
  void SetBufSize(int bytes) { m_stream.SetBufSize(bytes); }
  CDvRealtimeStream& Stream() { return m_stream; }

 private:
  CDvRealtimeStream m_stream;
};
