// The growing-file source: a pull source filter over a video file that its recorder may still be writing.
// The owner announces how many bytes are valid so far (SetSize); the reader serves nothing beyond that, and
// a read that reaches past it waits until the owner announces enough. The review player reads its MPEG-4
// AVI files through it, the look-back player the .MPG of the recording in progress.
//
// Threads: the reader's worker calls SetPointer, Read and Size under the stream's lock; the owner's window
// thread calls SetSize, OpenFile and CloseFile without it. The valid size is one 64-bit atomic value. The
// owner stops the graph and takes the filter out of it before CloseFile or OpenFile.
#pragma once

#include <atomic>

#include "platform/base/winfile.h"
#include "platform/media/baseclasses.h"
#include "platform/media/mediatype.h"

class CDvDynamicFileStream : public CAsyncStream {
 public:
  // Opens the file (OpenFile); the valid size starts at 0.
  explicit CDvDynamicFileStream(const char* path);
  ~CDvDynamicFileStream() override;
  CDvDynamicFileStream(const CDvDynamicFileStream&) = delete;
  CDvDynamicFileStream& operator=(const CDvDynamicFileStream&) = delete;

  // Opens the file for reading, sharing reading and writing (the recorder, in this or another process,
  // goes on writing it), with the random-access hint; a file still open is closed first. S_OK; E_HANDLE
  // when it cannot be opened, after the message "CDvDynamicFileStream::OpenFile: Could not open <path>" in a
  // message box.
  HRESULT OpenFile(const char* path);
  // Closes the file; nothing happens when it is closed already. A later Read has no position until the next
  // accepted SetPointer.
  BOOL CloseFile();
  // Moves the file's pointer; the new position, or -1 when the move failed.
  static LONGLONG FSeek(HANDLE file, LONGLONG distance, DWORD method);
  BOOL IsOpen() const { return m_hFile != INVALID_HANDLE_VALUE; }

  // Accepts a position from 0 to the valid size (both included) and seeks the file there; a position outside
  // leaves the stream without a position (the stored one unchanged). Always S_OK.
  HRESULT SetPointer(LONGLONG position) override;
  // Reads `bytes` at the accepted position once the valid size covers them, waiting (1-ms polls of the
  // platform's clock) while it does not; *bytesRead is what the file gave (fewer at its end). S_OK; S_FALSE
  // at once, with nothing read, when the last SetPointer was refused, no file is open or an argument is null.
  // `aligned` is not used.
  HRESULT Read(BYTE* buffer, DWORD bytes, BOOL aligned, LPDWORD bytesRead) override;
  // The valid size, as the total and as what is available: the reader never asks beyond it.
  LONGLONG Size(LONGLONG* available = nullptr) override;
  DWORD Alignment() override { return 1; }
  void Lock() override { m_lock.Lock(); }
  void Unlock() override { m_lock.Unlock(); }
  // Announces the valid size (a negative size counts as 0). Owners call it once after opening and whenever
  // the file has grown.
  void SetSize(LONGLONG size);

 private:
  HANDLE m_hFile = INVALID_HANDLE_VALUE;
  LONGLONG m_llPosition = 0;
  std::atomic<LONGLONG> m_llValidSize{0};
  BOOL m_bPositioned = FALSE;
  CCritSec m_lock;
};

class CDvSrcFltLookback : public CAsyncReader {
 public:
  // Opens the file at `path` and offers `type` on its output pin. *result is E_HANDLE when the file cannot be
  // opened (the message has been shown), else S_OK. Reference counted: the creator holds the first reference.
  CDvSrcFltLookback(const char* path, CMediaType* type, HRESULT* result);
  ~CDvSrcFltLookback() override;

  // Never registered in the system.
  STDMETHOD(Register)() override { return S_OK; }
  STDMETHOD(Unregister)() override { return S_OK; }

  void SetSize(LONGLONG size) { m_stream.SetSize(size); }
  // Lets the owner point the filter at another file while it is out of the graph.
  HRESULT OpenFile(const char* path) { return m_stream.OpenFile(path); }
  BOOL CloseFile() { return m_stream.CloseFile(); }

 private:
  CDvDynamicFileStream m_stream;
};
