/*
 * Copies, compares and frees media types together with the format block and the pUnk reference
 * they hold. CopyMediaType duplicates the block and adds a reference, and FreeMediaType gives both
 * back. CMediaType builds on the two: its copies go through CopyMediaType, its destructor through
 * FreeMediaType. Since FreeMediaType acts on whatever the fields hold, each constructor has
 * InitMediaType zero them first.
 */
#include "platform/media/mediatype.h"

#include <cstring>

void FreeMediaType(AM_MEDIA_TYPE& type) {
  if (type.cbFormat != 0 || type.pbFormat) {
    CoTaskMemFree(type.pbFormat);
    // With the fields cleared, a second call on the same type releases nothing.
    type.cbFormat = 0;
    type.pbFormat = nullptr;
  }
  if (type.pUnk) {
    type.pUnk->Release();
    type.pUnk = nullptr;
  }
}

HRESULT CopyMediaType(AM_MEDIA_TYPE* target, const AM_MEDIA_TYPE* source) {
  *target = *source;
  if (source->cbFormat != 0 && source->pbFormat) {
    // The structure copy left the source's own pointer here; without a new block both types would
    // free the same memory.
    target->pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(source->cbFormat));
    if (!target->pbFormat) {
      target->cbFormat = 0;
      return E_OUTOFMEMORY;
    }
    std::memcpy(target->pbFormat, source->pbFormat, source->cbFormat);
  } else {
    // A length without a pointer, or a pointer without a length, becomes no block at all.
    target->cbFormat = 0;
    target->pbFormat = nullptr;
  }
  if (target->pUnk) target->pUnk->AddRef();
  return S_OK;
}

AM_MEDIA_TYPE* CreateMediaType(const AM_MEDIA_TYPE* source) {
  auto* type = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
  if (!type) return nullptr;
  if (FAILED(CopyMediaType(type, source))) {
    CoTaskMemFree(type);
    return nullptr;
  }
  return type;
}

void DeleteMediaType(AM_MEDIA_TYPE* type) {
  if (!type) return;
  FreeMediaType(*type);
  CoTaskMemFree(type);
}

CMediaType::CMediaType() { InitMediaType(); }

CMediaType::CMediaType(const GUID* major) {
  InitMediaType();
  majortype = *major;
}

CMediaType::CMediaType(const AM_MEDIA_TYPE& type) {
  InitMediaType();
  *this = type;
}

CMediaType::CMediaType(const CMediaType& type) : CMediaType(static_cast<const AM_MEDIA_TYPE&>(type)) {}

CMediaType::~CMediaType() { FreeMediaType(*this); }

CMediaType& CMediaType::operator=(const AM_MEDIA_TYPE& type) {
  // Freeing the target first would destroy the source when both are the same object.
  if (&type == this) return *this;
  FreeMediaType(*this);
  if (FAILED(CopyMediaType(this, &type))) {
    // The format block could not be copied: the type stays without one rather than sharing the source's.
    pbFormat = nullptr;
    cbFormat = 0;
  }
  return *this;
}

CMediaType& CMediaType::operator=(const CMediaType& type) { return *this = static_cast<const AM_MEDIA_TYPE&>(type); }

bool CMediaType::operator==(const CMediaType& other) const {
  // Sample size, the two flags and pUnk are not compared.
  return majortype == other.majortype && subtype == other.subtype && formattype == other.formattype &&
         cbFormat == other.cbFormat && (cbFormat == 0 || std::memcmp(pbFormat, other.pbFormat, cbFormat) == 0);
}

void CMediaType::SetSampleSize(ULONG size) {
  if (size == 0) {
    // lSampleSize keeps its previous value.
    bFixedSizeSamples = FALSE;
  } else {
    bFixedSizeSamples = TRUE;
    lSampleSize = size;
  }
}

BOOL CMediaType::SetFormat(const BYTE* format, ULONG length) {
  if (!AllocFormatBuffer(length)) return FALSE;
  if (length) std::memcpy(pbFormat, format, length);
  return TRUE;
}

BYTE* CMediaType::AllocFormatBuffer(ULONG length) {
  if (length == 0) {
    ResetFormatBuffer();
    return nullptr;
  }
  // A block that already has this length is returned with its bytes unchanged, not zeroed.
  if (cbFormat == length) return pbFormat;
  auto* buffer = static_cast<BYTE*>(CoTaskMemAlloc(length));
  // The old block and its length are still in place on this failure.
  if (!buffer) return nullptr;
  std::memset(buffer, 0, length);
  // Growing from 4 to 6 bytes keeps all 4 and leaves 2 zeros; shrinking from 6 to 4 keeps the
  // first 4.
  if (pbFormat) std::memcpy(buffer, pbFormat, cbFormat < length ? cbFormat : length);
  CoTaskMemFree(pbFormat);
  pbFormat = buffer;
  cbFormat = length;
  return buffer;
}

void CMediaType::ResetFormatBuffer() {
  CoTaskMemFree(pbFormat);
  pbFormat = nullptr;
  cbFormat = 0;
}

void CMediaType::InitMediaType() {
  // Overwrites the pointers without releasing them, so the type must hold no block or reference
  // here.
  std::memset(static_cast<AM_MEDIA_TYPE*>(this), 0, sizeof(AM_MEDIA_TYPE));
  lSampleSize = 1;
  bFixedSizeSamples = TRUE;
}

BOOL CMediaType::MatchesPartial(const CMediaType* partial) const {
  if (partial->majortype != GUID_NULL && partial->majortype != majortype) return FALSE;
  if (partial->subtype != GUID_NULL && partial->subtype != subtype) return FALSE;
  // Without a format type in partial, its format block is ignored too.
  if (partial->formattype != GUID_NULL) {
    if (partial->formattype != formattype || partial->cbFormat != cbFormat) return FALSE;
    if (cbFormat && std::memcmp(pbFormat, partial->pbFormat, cbFormat) != 0) return FALSE;
  }
  return TRUE;
}

BOOL CMediaType::IsPartiallySpecified() const {
  return majortype == GUID_NULL || subtype == GUID_NULL || formattype == GUID_NULL;
}
