/*
 * Feeds a pull reader from memory while the recording it reads is still growing. CDvSrcFltRealtime
 * hands the bytes of its packets to its CDvRealtimeStream, which files them in the header buffer
 * or the ring and only then raises m_llAvailable. Read compares its range with that count, sleeps
 * while bytes are missing, then copies them out. SetBufSize has to come before the first packet at
 * a non-zero position, because without a ring such bytes are not kept. Read does not advance the
 * position, so the reader calls SetPointer before the next read.
 */
#include "videolink/player/dvsrcfltrealtime.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/base/systime.h"
#include "videolink/record/dvctrlr.h"

CDvRealtimeStream::CDvRealtimeStream(CDvSrcFltRealtime* filter)
    : m_pFilter(filter), m_header(new BYTE[kHeaderBytes]()) {}

CDvRealtimeStream::~CDvRealtimeStream() = default;

void CDvRealtimeStream::SetBufSize(int bytes) {
  if (bytes <= 0) return;
  CAutoLock ring(&m_ringLock);
  if (!m_ring) {
    // The size comes from the stream's first pack header: a size that cannot be had leaves no ring.
    m_ring.reset(new (std::nothrow) BYTE[bytes]());
    if (!m_ring) return;
    m_llAllocated = bytes;
  }
  m_llBufSize = std::min<LONGLONG>(bytes, m_llAllocated);
  m_llWriteOffset %= m_llBufSize;
}

HRESULT CDvRealtimeStream::SetPointer(LONGLONG position) {
  if (position < 0 || position > kDeclaredLength) return S_FALSE;
  m_llPosition = position;
  return S_OK;
}

void CDvRealtimeStream::CopyFromRing(BYTE* buffer, LONGLONG offset, LONGLONG bytes) {
  CAutoLock ring(&m_ringLock);
  const LONGLONG size = m_llBufSize;
  if (!m_ring || size <= 0) {
    memset(buffer, 0, static_cast<size_t>(bytes));
    return;
  }
  offset %= size;
  const LONGLONG first = std::min(bytes, size - offset);
  memcpy(buffer, m_ring.get() + offset, static_cast<size_t>(first));
  if (bytes > first) memcpy(buffer + first, m_ring.get(), static_cast<size_t>(bytes - first));
}

HRESULT CDvRealtimeStream::Read(BYTE* buffer, DWORD bytes, BOOL, LPDWORD bytesRead) {
  CAutoLock lock(&m_lock);
  // Position 0 does not wait: before a header has arrived the buffer is filled with zeros, and the
  // full length is still reported.
  if (m_llPosition == 0) {
    const DWORD header = std::min<DWORD>(bytes, static_cast<DWORD>(m_lHeaderLength.load()));
    if (buffer) {
      memcpy(buffer, m_header.get(), header);
      memset(buffer + header, 0, bytes - header);
    }
    if (bytesRead) *bytesRead = bytes;
    return S_OK;
  }
  // A read longer than the ring could not be held by it at once.
  const LONGLONG ringSize = m_llBufSize;
  const LONGLONG count = std::min<LONGLONG>(bytes, std::max<LONGLONG>(ringSize, 0));
  const LONGLONG end = m_llPosition + count;
  if (m_bStarving && end <= m_llAvailable.load()) m_bStarving = FALSE;
  m_nWaits = 0;
  while (end > m_llAvailable.load() && !m_bStarving && !m_bAborted) {
    // The pass that finds m_nWaits at 21 sets the flag and still sleeps, which makes 22 sleeps,
    // about 1.1 seconds.
    if (m_nWaits > kWaitsBeforeStarving) m_bStarving = TRUE;
    Sleep(kWaitStep);
    ++m_nWaits;
  }
  // Reduced only after the wait, which needs the full stream position to compare with the
  // available count. With a ring of 1000 bytes, position 2300 reads from offset 300.
  if (ringSize > 0) m_llPosition %= ringSize;
  if (buffer && count > 0) CopyFromRing(buffer, m_llPosition, count);
  if (bytesRead) *bytesRead = static_cast<DWORD>(count);
  return S_OK;
}

LONGLONG CDvRealtimeStream::Size(LONGLONG* available) {
  if (available) *available = m_llAvailable.load();
  return kDeclaredLength;
}

void CDvRealtimeStream::AppendStream(const BYTE* data, DWORD length, LONGLONG position) {
  if (m_bAborted || (!data && length > 0)) return;
  if (position == 0) {
    const LONG header = m_lHeaderLength.load();
    // With 131,000 header bytes held, a packet of 200 adds just the 72 that still fit.
    const DWORD kept = std::min<DWORD>(length, static_cast<DWORD>(kHeaderBytes - header));
    if (kept > 0) memcpy(m_header.get() + header, data, kept);
    m_lHeaderLength.store(header + static_cast<LONG>(kept));
    m_llAvailable.fetch_add(kept);
    return;
  }
  LONGLONG available = m_llAvailable.load();
  if (m_llGapOffset.load() == 0) {
    m_llGapOffset = position;
    // From now on the count is of ring bytes only.
    available -= m_lHeaderLength.load();
  }
  const LONGLONG size = m_llBufSize;
  if (size > 0 && length > 0) {
    CAutoLock ring(&m_ringLock);
    // Of a packet longer than the ring only its last ring-size bytes stay; each byte lands where a reader
    // of its stream position looks for it.
    const LONGLONG kept = std::min<LONGLONG>(length, size);
    // With a ring of 1000, write offset 300 and a packet of 2500, the first 1500 bytes are
    // skipped, 200 go to offset 800 and 800 to the start; the next write offset is 800.
    LONGLONG at = (m_llWriteOffset + (length - kept)) % size;
    const BYTE* from = data + (length - kept);
    const LONGLONG first = std::min(kept, size - at);
    memcpy(m_ring.get() + at, from, static_cast<size_t>(first));
    if (kept > first) memcpy(m_ring.get(), from + first, static_cast<size_t>(kept - first));
    m_llWriteOffset = (m_llWriteOffset + length) % size;
  }
  // A single store publishes both the header bytes taken off the count and the new ring bytes, so
  // a reader does not see the step between.
  m_llAvailable.store(available + length);
}

void CDvRealtimeStream::Reset() {
  {
    CAutoLock ring(&m_ringLock);
    m_llWriteOffset = 0;
  }
  // The count returns to the header length together with a zero gap offset, because the next ring
  // packet subtracts that length again.
  m_llAvailable = m_lHeaderLength.load();
  m_llGapOffset = 0;
  m_bStarving = FALSE;
}

CDvSrcFltRealtime::CDvSrcFltRealtime(const CMediaType* type, HRESULT* result, HWND playerWnd)
    : CAsyncReader(nullptr, nullptr, &m_stream, result), m_stream(this) {
  if (type) m_mt = *type;
  m_stream.SetDvPlayerWnd(playerWnd);
}

CDvSrcFltRealtime::~CDvSrcFltRealtime() = default;

void CDvSrcFltRealtime::AppendStream(const CDvData& packet) {
  const auto position = static_cast<LONGLONG>(packet.m_position);
  m_stream.AppendStream(packet.m_data, packet.m_length, position);
}
