// The media source of the stream controller's file graph: a push source with one output pin that plays the
// media samples handed to it through a buffer pool link, with exactly the media type the capture graph
// delivered. A link buffer holds one sample reference (code 0, the pointer's bytes as its data); a buffer of
// length 0, or with another code, ends the stream, which makes the AVI multiplexer finish its file.
//
// A delivery buffer holds one second of sound or one picture of the declared image size, or the largest
// sample the producer announced when that is more; a sample larger than its delivery buffer is left out.
//
// Threading: the pin's streaming thread (started when the file graph pauses) is the only reader of the link;
// it waits for the link without limit, so the producer puts the end-of-stream buffer before it stops the
// file graph. The pin's idle event is set whenever that thread takes nothing from the link: before the
// graph pauses, once the stream ended or the multiplexer refused a sample, and after the stop; a producer
// waiting for room in the link waits for it too. The stop ends the thread's wait for the link (the stream
// then ends), so the file graph can be stopped whatever the link holds.
#pragma once

#include "platform/media/baseclasses.h"
#include "videolink/record/kviolink.h"

constexpr CLSID CLSID_DSMediaSource = platform::GuidFromText("{F8DEC395-8D85-4755-A95A-1AA831E54893}");

// Copies the sample's data (its actual length), time stamps, media times, sync point, media type, preroll
// and discontinuity into the destination. E_POINTER for a null sample; E_FAIL when the data does not fit
// the destination's buffer (nothing copied); E_UNEXPECTED when the source answers its flag queries with
// neither S_OK nor S_FALSE.
HRESULT MediaSampleCopy(IMediaSample* source, IMediaSample* destination);

class CDSMediaSourcePin : public CSourceStream, public IQualityControl {
 public:
  CDSMediaSourcePin(HRESULT* result, CSource* filter, LPCWSTR name);
  ~CDSMediaSourcePin() override;

  STDMETHOD(QueryInterface)(REFIID riid, void** object) override { return NonDelegatingQueryInterface(riid, object); }
  STDMETHOD_(ULONG, AddRef)() override { return CSourceStream::AddRef(); }
  STDMETHOD_(ULONG, Release)() override { return CSourceStream::Release(); }
  HRESULT NonDelegatingQueryInterface(REFIID riid, void** object) override;

  HRESULT FillBuffer(IMediaSample* sample) override;
  HRESULT OnThreadCreate() override { return S_OK; }
  HRESULT GetMediaType(CMediaType* type) override;
  using CSourceStream::GetMediaType;
  HRESULT CheckMediaType(const CMediaType* type) override;
  HRESULT SetMediaType(const CMediaType* type) override;
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
  // Before the allocator is committed, its buffers are raised to the largest sample when that has grown
  // since the connection.
  HRESULT Active() override;
  HRESULT Inactive() override;
  // Set while the pin's thread takes nothing from the link (manual reset).
  HANDLE IdleEvent() const { return m_idle; }

  // Every quality message is refused: the samples are recorded, none may be left out.
  STDMETHOD(Notify)(IBaseFilter*, Quality) override { return E_FAIL; }
  STDMETHOD(SetSink)(IQualityControl*) override { return E_NOTIMPL; }

  CMediaType m_streamType;  // empty until the controller sets it
  CKvIOLink* m_pLink = nullptr;  // not owned
  // The largest sample the link may carry (0: unknown); the delivery buffers hold at least that much, so
  // a compressed picture larger than the declared image size still reaches the file.
  LONG m_largestSample = 0;

 protected:
  HRESULT DoBufferProcessingLoop() override;

 private:
  CCritSec m_pinLock;  // held while a sample is taken from the link
  HANDLE m_idle;
  HANDLE m_stopping;  // set from the stop until the next pause (manual reset)
};

class CDSMediaSource : public CSource {
 public:
  CDSMediaSource(const char* name, IUnknown* outer, HRESULT* result);

  HRESULT SetStreamType(const CMediaType* type);
  HRESULT GetStreamType(CMediaType* type);
  void SetLink(CKvIOLink* link);
  // The largest sample the producer may put into the link; takes effect when the file graph next pauses.
  void SetLargestSample(LONG bytes);
  CDSMediaSourcePin* Pin() const { return static_cast<CDSMediaSourcePin*>(m_paStreams.empty() ? nullptr : m_paStreams[0]); }
};
