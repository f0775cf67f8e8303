// Media types of the filter graphs: AM_MEDIA_TYPE with its major types, subtypes and format blocks, and
// CMediaType, the owning wrapper the filters and players copy them with.
//
// A format block belongs to the media type that holds it: FreeMediaType releases it with the task
// allocator, CopyMediaType duplicates it. Sizes are bytes; times (AvgTimePerFrame) are 100-ns units.
#pragma once

#include "platform/base/com.h"
#include "platform/ui/gdi.h"

typedef LONGLONG REFERENCE_TIME;  // 100-ns units
typedef double REFTIME;           // seconds

struct AM_MEDIA_TYPE {
  GUID majortype;
  GUID subtype;
  BOOL bFixedSizeSamples;
  BOOL bTemporalCompression;
  ULONG lSampleSize;
  GUID formattype;
  IUnknown* pUnk;
  ULONG cbFormat;
  BYTE* pbFormat;  // cbFormat bytes from CoTaskMemAlloc, or null
};

// The video format block (FORMAT_VideoInfo).
struct VIDEOINFOHEADER {
  RECT rcSource;
  RECT rcTarget;
  DWORD dwBitRate;
  DWORD dwBitErrorRate;
  REFERENCE_TIME AvgTimePerFrame;
  BITMAPINFOHEADER bmiHeader;
};

// The audio format block (FORMAT_WaveFormatEx).
#pragma pack(push, 1)
struct WAVEFORMATEX {
  WORD wFormatTag;
  WORD nChannels;
  DWORD nSamplesPerSec;
  DWORD nAvgBytesPerSec;
  WORD nBlockAlign;
  WORD wBitsPerSample;
  WORD cbSize;
};
#pragma pack(pop)
#define WAVE_FORMAT_PCM 1
#define WAVE_FORMAT_MPEG 0x0050
#define WAVE_FORMAT_MPEGLAYER3 0x0055

// Major types.
constexpr GUID MEDIATYPE_Stream = platform::GuidFromText("{E436EB83-524F-11CE-9F53-0020AF0BA770}");
constexpr GUID MEDIATYPE_Video = platform::GuidFromText("{73646976-0000-0010-8000-00AA00389B71}");
constexpr GUID MEDIATYPE_Audio = platform::GuidFromText("{73647561-0000-0010-8000-00AA00389B71}");
constexpr GUID MEDIATYPE_MPEG2_PES = platform::GuidFromText("{E06D8020-DB46-11CF-B4D1-00805F6CBBEA}");

// Subtypes of MEDIATYPE_Stream: what a file holds.
constexpr GUID MEDIASUBTYPE_MPEG1System = platform::GuidFromText("{E436EB84-524F-11CE-9F53-0020AF0BA770}");
constexpr GUID MEDIASUBTYPE_MPEG2_PROGRAM = platform::GuidFromText("{E06D8022-DB46-11CF-B4D1-00805F6CBBEA}");
constexpr GUID MEDIASUBTYPE_Avi = platform::GuidFromText("{E436EB88-524F-11CE-9F53-0020AF0BA770}");
constexpr GUID MEDIASUBTYPE_WAVE = platform::GuidFromText("{E436EB8B-524F-11CE-9F53-0020AF0BA770}");
// Subtypes of the elementary streams.
constexpr GUID MEDIASUBTYPE_MPEG1Payload = platform::GuidFromText("{E436EB81-524F-11CE-9F53-0020AF0BA770}");
constexpr GUID MEDIASUBTYPE_MPEG2_VIDEO = platform::GuidFromText("{E06D8026-DB46-11CF-B4D1-00805F6CBBEA}");
constexpr GUID MEDIASUBTYPE_MPEG1AudioPayload = platform::GuidFromText("{00000050-0000-0010-8000-00AA00389B71}");
constexpr GUID MEDIASUBTYPE_MPEG2_AUDIO = platform::GuidFromText("{E06D802B-DB46-11CF-B4D1-00805F6CBBEA}");
constexpr GUID MEDIASUBTYPE_MP3 = platform::GuidFromText("{00000055-0000-0010-8000-00AA00389B71}");
constexpr GUID MEDIASUBTYPE_MP4V = platform::GuidFromText("{5634504D-0000-0010-8000-00AA00389B71}");  // 'MP4V'
constexpr GUID MEDIASUBTYPE_XVID = platform::GuidFromText("{44495658-0000-0010-8000-00AA00389B71}");  // 'XVID'
constexpr GUID MEDIASUBTYPE_FMP4 = platform::GuidFromText("{34504D46-0000-0010-8000-00AA00389B71}");  // 'FMP4'
constexpr GUID MEDIASUBTYPE_PCM = platform::GuidFromText("{00000001-0000-0010-8000-00AA00389B71}");
constexpr GUID MEDIASUBTYPE_RGB32 = platform::GuidFromText("{E436EB7E-524F-11CE-9F53-0020AF0BA770}");
// Format types.
constexpr GUID FORMAT_None = platform::GuidFromText("{0F6417D6-C318-11D0-A43F-00A0C9223196}");
constexpr GUID FORMAT_VideoInfo = platform::GuidFromText("{05589F80-C356-11CE-BF01-00AA0055595A}");
constexpr GUID FORMAT_WaveFormatEx = platform::GuidFromText("{05589F81-C356-11CE-BF01-00AA0055595A}");

// Releases the format block and the pUnk reference; the structure itself stays the caller's.
void FreeMediaType(AM_MEDIA_TYPE& type);
// Copies source into target (whose old contents are overwritten, not freed); E_OUTOFMEMORY when the
// format block cannot be allocated, target then has no format block.
HRESULT CopyMediaType(AM_MEDIA_TYPE* target, const AM_MEDIA_TYPE* source);
// A media type allocated with the task allocator (enumerators hand these out), and its release.
AM_MEDIA_TYPE* CreateMediaType(const AM_MEDIA_TYPE* source);
void DeleteMediaType(AM_MEDIA_TYPE* type);

// An AM_MEDIA_TYPE that owns its format block; copies duplicate it.
class CMediaType : public AM_MEDIA_TYPE {
 public:
  CMediaType();
  explicit CMediaType(const GUID* major);
  CMediaType(const AM_MEDIA_TYPE& type);
  CMediaType(const CMediaType& type);
  ~CMediaType();
  CMediaType& operator=(const AM_MEDIA_TYPE& type);
  CMediaType& operator=(const CMediaType& type);
  // Same major type, subtype and format block.
  bool operator==(const CMediaType& other) const;
  bool operator!=(const CMediaType& other) const { return !(*this == other); }

  const GUID* Type() const { return &majortype; }
  void SetType(const GUID* type) { majortype = *type; }
  const GUID* Subtype() const { return &subtype; }
  void SetSubtype(const GUID* type) { subtype = *type; }
  const GUID* FormatType() const { return &formattype; }
  void SetFormatType(const GUID* type) { formattype = *type; }
  void SetSampleSize(ULONG size);
  void SetTemporalCompression(BOOL compressed) { bTemporalCompression = compressed; }
  BYTE* Format() const { return pbFormat; }
  ULONG FormatLength() const { return cbFormat; }
  // Replaces the format block with a copy of the given bytes; FALSE when memory runs out.
  BOOL SetFormat(const BYTE* format, ULONG length);
  // Gives the type a zeroed format block of the length (keeping the old bytes that fit); null on failure.
  BYTE* AllocFormatBuffer(ULONG length);
  void ResetFormatBuffer();
  void InitMediaType();
  // A major and subtype that say "any" (GUID_NULL) match every value of the other type.
  BOOL MatchesPartial(const CMediaType* partial) const;
  BOOL IsPartiallySpecified() const;
};
