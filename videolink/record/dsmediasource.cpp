/*
 * Replays media samples from a link into a graph as a push source. The base class loop on the
 * pin's thread asks FillBuffer for one sample at a time; FillBuffer takes a link buffer, copies
 * the sample it refers to and gives up that reference. The stream type must be stored before the
 * pin is connected, because type checking works from it. The filter's state lock guards that type
 * and the largest sample size. Active and Inactive set and reset the two events around the
 * thread's life.
 */
#include "videolink/record/dsmediasource.h"

#include <algorithm>
#include <cstring>

// The size is checked before anything is written. The flag queries come later, so after
// E_UNEXPECTED the destination already holds new data and times but not its new length, and must
// not be delivered.
HRESULT MediaSampleCopy(IMediaSample* source, IMediaSample* destination) {
  if (!source || !destination) return E_POINTER;
  BYTE* from = nullptr;
  BYTE* to = nullptr;
  if (FAILED(source->GetPointer(&from)) || FAILED(destination->GetPointer(&to))) return E_POINTER;
  const LONG length = source->GetActualDataLength();
  // A sample larger than the delivery buffer is not cut: a piece of a compressed picture is no picture.
  if (length < 0 || length > destination->GetSize()) return E_FAIL;
  if (length > 0) std::memcpy(to, from, static_cast<size_t>(length));

  REFERENCE_TIME start = 0, stop = 0;
  HRESULT hr = source->GetTime(&start, &stop);
  // A source with only a start time still counts as timed. Null pointers clear the times, so an
  // untimed sample does not become one at time 0.
  if (hr == S_OK || hr == VFW_S_NO_STOP_TIME)
    destination->SetTime(&start, &stop);
  else
    destination->SetTime(nullptr, nullptr);

  LONGLONG mediaStart = 0, mediaStop = 0;
  if (source->GetMediaTime(&mediaStart, &mediaStop) == S_OK)
    destination->SetMediaTime(&mediaStart, &mediaStop);
  else
    destination->SetMediaTime(nullptr, nullptr);

  hr = source->IsSyncPoint();
  if (hr != S_OK && hr != S_FALSE) return E_UNEXPECTED;
  destination->SetSyncPoint(hr == S_OK);

  // A sample answers with a type only when it carries a format change, and then with an allocated
  // copy that the caller must free.
  AM_MEDIA_TYPE* type = nullptr;
  if (source->GetMediaType(&type) == S_OK && type) {
    destination->SetMediaType(type);
    DeleteMediaType(type);
  } else {
    destination->SetMediaType(nullptr);
  }

  hr = source->IsPreroll();
  if (hr != S_OK && hr != S_FALSE) return E_UNEXPECTED;
  destination->SetPreroll(hr == S_OK);
  hr = source->IsDiscontinuity();
  if (hr != S_OK && hr != S_FALSE) return E_UNEXPECTED;
  destination->SetDiscontinuity(hr == S_OK);

  destination->SetActualDataLength(length);
  return S_OK;
}

// ---- the pin ----

CDSMediaSourcePin::CDSMediaSourcePin(HRESULT* result, CSource* filter, LPCWSTR name)
    : CSourceStream("DSMediaSourcePin", result, filter, name),
      m_idle(CreateEvent(nullptr, TRUE, TRUE, nullptr)),
      m_stopping(CreateEvent(nullptr, TRUE, FALSE, nullptr)) {
  m_streamType.InitMediaType();
  if (result) *result = m_idle && m_stopping ? S_OK : E_OUTOFMEMORY;
}

CDSMediaSourcePin::~CDSMediaSourcePin() {
  for (HANDLE event : {m_idle, m_stopping})
    if (event) CloseHandle(event);
}

HRESULT CDSMediaSourcePin::NonDelegatingQueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  if (riid == __uuidof(IQualityControl)) return GetInterface(static_cast<IQualityControl*>(this), object);
  return CSourceStream::NonDelegatingQueryInterface(riid, object);
}

HRESULT CDSMediaSourcePin::GetMediaType(CMediaType* type) {
  if (!type) return E_INVALIDARG;
  CAutoLock lock(m_pFilter->pStateLock());
  *type = m_streamType;
  return S_OK;
}

// Only the major type is compared, so differences of subtype and format pass. Until SetStreamType
// has run the stored type is empty, and neither sound nor video is accepted.
HRESULT CDSMediaSourcePin::CheckMediaType(const CMediaType* type) {
  if (!type) return E_INVALIDARG;
  CAutoLock lock(m_pFilter->pStateLock());
  return type->majortype == m_streamType.majortype ? S_OK : E_FAIL;
}

HRESULT CDSMediaSourcePin::SetMediaType(const CMediaType* type) {
  CAutoLock lock(m_pFilter->pStateLock());
  HRESULT hr = CSourceStream::SetMediaType(type);
  if (SUCCEEDED(hr) && m_mt.majortype != MEDIATYPE_Audio && m_mt.majortype != MEDIATYPE_Video) return E_FAIL;
  return hr;
}

// One second of sound, or one picture of the declared image size, per delivery buffer; at least the largest
// sample announced.
HRESULT CDSMediaSourcePin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
  if (!allocator || !request) return E_POINTER;
  CAutoLock lock(m_pFilter->pStateLock());
  if (m_mt.majortype == MEDIATYPE_Audio) {
    // The format block is measured before the cast reads its fields. Sound of 44100 Hz, stereo, 16
    // bits has nAvgBytesPerSec 176400, so the buffer gets 176400 bytes unless m_largestSample is
    // more.
    if (!m_mt.pbFormat || m_mt.cbFormat < sizeof(WAVEFORMATEX)) return E_FAIL;
    request->cbBuffer = static_cast<LONG>(reinterpret_cast<const WAVEFORMATEX*>(m_mt.pbFormat)->nAvgBytesPerSec);
  } else if (m_mt.majortype == MEDIATYPE_Video) {
    if (!m_mt.pbFormat || m_mt.cbFormat < sizeof(VIDEOINFOHEADER)) return E_FAIL;
    request->cbBuffer = static_cast<LONG>(reinterpret_cast<const VIDEOINFOHEADER*>(m_mt.pbFormat)->bmiHeader.biSizeImage);
  } else {
    return E_FAIL;
  }
  if (request->cbBuffer < 0) return E_FAIL;  // a declared size beyond 2 GiB
  request->cbBuffer = std::max(request->cbBuffer, m_largestSample);
  if (request->cBuffers <= 0) request->cBuffers = 100;
  ALLOCATOR_PROPERTIES actual{};
  HRESULT hr = allocator->SetProperties(request, &actual);
  if (FAILED(hr)) return hr;
  return actual.cbBuffer < request->cbBuffer ? E_FAIL : S_OK;
}

HRESULT CDSMediaSourcePin::Active() {
  LONG largest = 0;
  {
    CAutoLock lock(m_pFilter->pStateLock());
    largest = m_largestSample;
  }
  ALLOCATOR_PROPERTIES now{};
  if (m_pAllocator && largest > 0 && SUCCEEDED(m_pAllocator->GetProperties(&now)) && now.cbBuffer < largest) {
    // Passing the current properties as the request keeps the buffer count. This must precede the
    // base class call, which commits the allocator: a committed one refuses new properties.
    HRESULT hr = DecideBufferSize(m_pAllocator, &now);
    // The buffers stay as they were: larger samples are then left out.
    if (FAILED(hr))
      DebugPrintf("DSMediaSource: the delivery buffers could not be raised to %d bytes (0x%08x)\n",
                  static_cast<int>(largest), static_cast<unsigned>(hr));
  }
  // Taking from the link from now on: the thread's loop starts after the call returns.
  if (!ThreadExists()) {
    // Both resets must come before the thread exists. With m_stopping still set from the last
    // stop, the first FillBuffer could find its wait ended and close the stream at once.
    ResetEvent(m_stopping);
    ResetEvent(m_idle);
  }
  HRESULT hr = CSourceStream::Active();
  // After a failed start no thread will set the event, and a producer waiting on it would not be
  // released.
  if (FAILED(hr)) SetEvent(m_idle);
  return hr;
}

HRESULT CDSMediaSourcePin::Inactive() {
  // The base class waits for the thread to exit, and the thread may be waiting without limit
  // inside FillBuffer; this event lets it leave.
  SetEvent(m_stopping);
  HRESULT hr = CSourceStream::Inactive();
  SetEvent(m_idle);
  return hr;
}

HRESULT CDSMediaSourcePin::DoBufferProcessingLoop() {
  HRESULT hr = CSourceStream::DoBufferProcessingLoop();
  SetEvent(m_idle);
  return hr;
}

HRESULT CDSMediaSourcePin::FillBuffer(IMediaSample* sample) {
  if (!sample) return E_POINTER;
  CAutoLock lock(&m_pinLock);
  if (!m_pLink) return S_OK;
  for (;;) {
    LinkBuffer* buffer = m_pLink->GetUsedBufferUnless(m_stopping, INFINITE);
    if (!buffer) return S_FALSE;  // stopped
    bool copied = false;
    if (buffer->code == 0 && buffer->length > 0) {
      IMediaSample* held = nullptr;
      // A length above 0 but below the pointer's size, 8 bytes in a 64-bit build, leaves held null
      // and ends the stream like an empty buffer.
      if (buffer->length >= static_cast<int>(sizeof held)) std::memcpy(&held, buffer->read, sizeof held);
      if (held) {
        HRESULT hr = MediaSampleCopy(held, sample);
        if (FAILED(hr)) {
          // Too large for the multiplexer's buffers: left out, and the next one taken.
          DebugPrintf("DSMediaSource: a sample of %d bytes does not fit the delivery buffer of %d bytes (0x%08x)\n",
                      static_cast<int>(held->GetActualDataLength()), static_cast<int>(sample->GetSize()),
                      static_cast<unsigned>(hr));
          held->Release();
          m_pLink->ReleaseBuffer(buffer);
          continue;
        }
        held->Release();
        copied = true;
      }
    }
    m_pLink->ReleaseBuffer(buffer);
    // S_FALSE makes the base class loop send the end of the stream downstream and return.
    return copied ? S_OK : S_FALSE;
  }
}

// ---- the filter ----

CDSMediaSource::CDSMediaSource(const char* name, IUnknown* outer, HRESULT* result)
    : CSource(name, outer, CLSID_DSMediaSource, result) {
  HRESULT hr = S_OK;
  // The base constructor adds the pin to the filter's m_paStreams, where Pin() finds it and from
  // where the filter destroys it, so the pointer is not kept here.
  auto* pin = new (std::nothrow) CDSMediaSourcePin(&hr, this, u"Out");
  if (result) *result = pin ? hr : E_OUTOFMEMORY;
}

HRESULT CDSMediaSource::SetStreamType(const CMediaType* type) {
  CAutoLock lock(pStateLock());
  if (CDSMediaSourcePin* pin = Pin(); pin && type) pin->m_streamType = *type;
  return S_OK;
}

HRESULT CDSMediaSource::GetStreamType(CMediaType* type) {
  CAutoLock lock(pStateLock());
  if (CDSMediaSourcePin* pin = Pin(); pin && type) *type = pin->m_streamType;
  return S_OK;
}

void CDSMediaSource::SetLargestSample(LONG bytes) {
  CAutoLock lock(pStateLock());
  if (CDSMediaSourcePin* pin = Pin()) pin->m_largestSample = std::max<LONG>(bytes, 0);
}

void CDSMediaSource::SetLink(CKvIOLink* link) {
  if (CDSMediaSourcePin* pin = Pin()) pin->m_pLink = link;
}
