// Capture devices and compressors for capture graphs: the system device enumerator with its monikers and
// property bags, the capture filters' pins and controls (stream format, pin category, TV standard,
// crossbar, dropped frames, audio input lines), the smart tee and the compressors.
//
// Devices: the video input category lists the system's Video4Linux devices (friendly name: the card's
// name) and the audio input category its audio capture sources (friendly name: their description). The
// value "TestSources" (REG_DWORD, non-zero) of the media settings key (mediatest.h) adds a test-pattern
// video source and a tone source to the front of the two categories. Tests may script the devices instead
// (MediaScript in mediatest.h). The compressor categories list the library's encoders.
//
// A video capture filter has an analog-video-in input pin when its device has inputs, a capture output
// pin ("Capture") and, when the device offers it, a preview output pin ("Preview"). The crossbar of a
// device with inputs is put into the graph upstream of the analog-video-in pin by the capture graph
// builder's first FindInterface on the device. An audio capture filter has one input pin per input line
// of its sound card, named after the line, and a capture output pin.
#pragma once

#include "platform/base/oleauto.h"
#include "platform/media/capture.h"

// ---- device enumeration ----

struct IBindCtx;
struct IErrorLog;

// The device's settings: "FriendlyName" (VT_BSTR) is the one value offered.
struct IPropertyBag : IUnknown {
  // The value into the caller's (empty) VARIANT; E_INVALIDARG for an unknown name.
  STDMETHOD(Read)(LPCOLESTR name, VARIANT* value, IErrorLog* log) PURE;
  // The bag is read-only: E_ACCESSDENIED.
  STDMETHOD(Write)(LPCOLESTR name, VARIANT* value) PURE;
};
QM_DEFINE_IID(IPropertyBag, "{55272A00-42CB-11CE-8135-00AA004BB851}");

// One device or compressor of a category. The bind context and the left moniker are not used.
struct IMoniker : IUnknown {
  // A new filter of the device (IBaseFilter); each call makes another one.
  STDMETHOD(BindToObject)(IBindCtx* context, IMoniker* left, REFIID riid, void** object) PURE;
  // IPropertyBag only.
  STDMETHOD(BindToStorage)(IBindCtx* context, IMoniker* left, REFIID riid, void** object) PURE;
};
QM_DEFINE_IID(IMoniker, "{0000000F-0000-0000-C000-000000000046}");

struct IEnumMoniker : IUnknown {
  STDMETHOD(Next)(ULONG count, IMoniker** monikers, ULONG* fetched) PURE;
  STDMETHOD(Skip)(ULONG count) PURE;
  STDMETHOD(Reset)() PURE;
  STDMETHOD(Clone)(IEnumMoniker** clone) PURE;
};
QM_DEFINE_IID(IEnumMoniker, "{00000102-0000-0000-C000-000000000046}");

struct ICreateDevEnum : IUnknown {
  // The category's devices as they are now, in the system's order. S_FALSE and a null enumerator when
  // the category is empty; E_INVALIDARG for an unknown category.
  STDMETHOD(CreateClassEnumerator)(REFCLSID category, IEnumMoniker** monikers, DWORD flags) PURE;
};
QM_DEFINE_IID(ICreateDevEnum, "{29840822-5B84-11D0-BD3B-00A0C911CE86}");

constexpr CLSID CLSID_SystemDeviceEnum = platform::GuidFromText("{62BE5D10-60EB-11D0-BD3B-00A0C911CE86}");
constexpr CLSID CLSID_VideoInputDeviceCategory = platform::GuidFromText("{860BB310-5D01-11D0-BD3B-00A0C911CE86}");
constexpr CLSID CLSID_AudioInputDeviceCategory = platform::GuidFromText("{33D9A762-90C8-11D0-BD43-00A0C911CE86}");
constexpr CLSID CLSID_VideoCompressorCategory = platform::GuidFromText("{33D9A760-90C8-11D0-BD43-00A0C911CE86}");
constexpr CLSID CLSID_AudioCompressorCategory = platform::GuidFromText("{33D9A761-90C8-11D0-BD43-00A0C911CE86}");

// The smart tee: one input, a capture output and a preview output carrying the same stream.
constexpr CLSID CLSID_SmartTee = platform::GuidFromText("{CC58E280-8AA1-11D1-B3F1-00AA003761C5}");

// Pin categories (AMPROPSETID_Pin, property AMPROPERTY_PIN_CATEGORY) and the interleaved major type.
constexpr GUID PIN_CATEGORY_CAPTURE = platform::GuidFromText("{FB6C4281-0353-11D1-905F-0000C0CC16BA}");
constexpr GUID PIN_CATEGORY_PREVIEW = platform::GuidFromText("{FB6C4282-0353-11D1-905F-0000C0CC16BA}");
constexpr GUID PIN_CATEGORY_ANALOGVIDEOIN = platform::GuidFromText("{FB6C4283-0353-11D1-905F-0000C0CC16BA}");
constexpr GUID AMPROPSETID_Pin = platform::GuidFromText("{9B00F101-1567-11D1-B3F1-00AA003761C5}");
constexpr GUID MEDIATYPE_Interleaved = platform::GuidFromText("{73766169-0000-0010-8000-00AA00389B71}");
#define AMPROPERTY_PIN_CATEGORY 0
#define KSPROPERTY_SUPPORT_GET 1
#define E_PROP_SET_UNSUPPORTED ((HRESULT)0x80070492)
#define E_PROP_ID_UNSUPPORTED ((HRESULT)0x80070490)

// ---- pin and filter controls ----

// The format of a capture pin: VIDEOINFOHEADER video (its target rectangle or bitmap size give the
// picture size, AvgTimePerFrame the frame time; 0 keeps the current one) or PCM WAVEFORMATEX sound. The
// capture and preview pins of a device share one format. Only while the graph is stopped
// (VFW_E_NOT_STOPPED) and no output pin of the device is connected (VFW_E_ALREADY_CONNECTED).
struct IAMStreamConfig : IUnknown {
  // VFW_E_INVALIDMEDIATYPE for a type of another kind, a format block too short for its type, or a size
  // or rate out of range.
  STDMETHOD(SetFormat)(AM_MEDIA_TYPE* type) PURE;
  // A type the caller frees with DeleteMediaType.
  STDMETHOD(GetFormat)(AM_MEDIA_TYPE** type) PURE;
};
QM_DEFINE_IID(IAMStreamConfig, "{C6E13340-30AC-11D0-A18C-00A0C9118956}");

// Pin properties: the category (a GUID) in AMPROPSETID_Pin, read-only.
struct IKsPropertySet : IUnknown {
  STDMETHOD(Set)(REFGUID set, DWORD id, LPVOID instance, DWORD instanceBytes, LPVOID data, DWORD dataBytes) PURE;
  STDMETHOD(Get)(REFGUID set, DWORD id, LPVOID instance, DWORD instanceBytes, LPVOID data, DWORD dataBytes,
                 DWORD* returned) PURE;
  STDMETHOD(QuerySupported)(REFGUID set, DWORD id, DWORD* support) PURE;
};
QM_DEFINE_IID(IKsPropertySet, "{31EFAC30-515C-11D0-A9AA-00AA0061BE93}");

enum AnalogVideoStandard {
  AnalogVideo_None = 0,
  AnalogVideo_NTSC_M = 0x00000001,
  AnalogVideo_PAL_B = 0x00000010,
  AnalogVideo_SECAM_B = 0x00001000,
  AnalogVideo_SECAM_G = 0x00004000,
};

// The TV standard of a video capture device (on the filter and its capture pin).
struct IAMAnalogVideoDecoder : IUnknown {
  // The standards the device offers, as AnalogVideoStandard bits.
  STDMETHOD(get_AvailableTVFormats)(long* formats) PURE;
  // E_FAIL for a device without standards, E_INVALIDARG for one it does not offer.
  STDMETHOD(put_TVFormat)(long format) PURE;
  STDMETHOD(get_TVFormat)(long* format) PURE;
};
QM_DEFINE_IID(IAMAnalogVideoDecoder, "{C6E13350-30AC-11D0-A18C-00A0C9118956}");

enum PhysicalConnectorType {
  PhysConn_Video_Tuner = 1,
  PhysConn_Video_Composite = 2,
  PhysConn_Video_SVideo = 3,
  PhysConn_Video_VideoDecoder = 12,
  PhysConn_Audio_Tuner = 0x1000,
};

// The crossbar of a video capture device: its inputs (the device's connectors) are pins 0 to n-1, its one
// output (to the device's analog-video-in pin) is output 0. Routing an input selects it on the device.
struct IAMCrossbar : IUnknown {
  STDMETHOD(get_PinCounts)(long* outputs, long* inputs) PURE;
  // S_OK when the input can be routed to the output, else S_FALSE; E_INVALIDARG out of range.
  STDMETHOD(CanRoute)(long output, long input) PURE;
  STDMETHOD(Route)(long output, long input) PURE;
  STDMETHOD(get_IsRoutedTo)(long output, long* input) PURE;
  // The related pin (-1: none) and the physical connector type of a pin.
  STDMETHOD(get_CrossbarPinInfo)(BOOL isInput, long index, long* related, long* physicalType) PURE;
};
QM_DEFINE_IID(IAMCrossbar, "{C6E13380-30AC-11D0-A18C-00A0C9118956}");

// The capture pin's frame counters since the graph last started: frames that reached the pin, and frames
// the device skipped (gaps in its frame sequence numbers).
struct IAMDroppedFrames : IUnknown {
  STDMETHOD(GetNumDropped)(long* dropped) PURE;
  STDMETHOD(GetNumNotDropped)(long* notDropped) PURE;
};
QM_DEFINE_IID(IAMDroppedFrames, "{C6E13344-30AC-11D0-A18C-00A0C9118956}");

// An input line of an audio capture device (on its input pin). The level is 0.0 to 1.0 of the line's
// range, or AMF_AUTOMATICGAIN for the line's automatic gain (E_NOTIMPL where it has none).
#define AMF_AUTOMATICGAIN (-1.0)
struct IAMAudioInputMixer : IUnknown {
  STDMETHOD(put_Enable)(BOOL enable) PURE;
  STDMETHOD(get_Enable)(BOOL* enable) PURE;
  STDMETHOD(put_MixLevel)(double level) PURE;
  STDMETHOD(get_MixLevel)(double* level) PURE;
};
QM_DEFINE_IID(IAMAudioInputMixer, "{54C39221-8380-11D0-B3F0-00AA003761C5}");

// The compressors' classes (as their monikers bind them).
constexpr CLSID CLSID_Mpeg4VideoEncoder = platform::GuidFromText("{6D0F4A31-2E7B-4C58-9F1A-7B3E2C51D801}");
constexpr CLSID CLSID_MpegLayer2Encoder = platform::GuidFromText("{6D0F4A31-2E7B-4C58-9F1A-7B3E2C51D802}");
constexpr CLSID CLSID_MpegLayer3Encoder = platform::GuidFromText("{6D0F4A31-2E7B-4C58-9F1A-7B3E2C51D803}");
