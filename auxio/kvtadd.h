// The device driver interface: the one entry of a driver library, its command numbers, result codes and the
// records that cross between Auxio and a driver.
//
// Drivers are built elsewhere, so every record keeps its layout byte for byte: packed, little-endian, and
// 32 bits wide where it carries a handle. A 64-bit pointer or handle never goes into a record:
//  - a window travels as its 32-bit number (HandleToULong / ULongToHwnd of the platform's windows);
//  - the data event travels as the event handle's value, which the platform keeps below 2^32;
//  - a driver's record of samples keeps its 12-byte head and its samples in one block, and the head's
//    sample field holds the byte offset of the samples from the start of the head.
// Parameters that are themselves an address or a window (commands 20 and 50 to 53) are pointer-sized.
//
// The header stands alone (no platform types) so that drivers can be built against it.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little, "the driver records are little-endian");

extern "C" {
// The driver's entry: the command and its parameter (nothing, a small value, or the address of a caller's
// record); 0 on success, a result code otherwise.
typedef int32_t (*KVDRVPROC)(int32_t command, intptr_t parameter);
}

// The entry's exported name.
#define KVDRV_ENTRY_NAME "KvDrvProc"

// Commands.
enum : int32_t {
  KVDRV_INSTALL = 16,
  KVDRV_UNINSTALL = 17,
  KVDRV_OPEN = 18,
  KVDRV_CLOSE = 19,
  KVDRV_CONFIGURE = 20,
  KVDRV_DEVICE_INFO = 21,
  KVDRV_API_VERSION = 22,
  KVDRV_DRIVER_VERSION = 23,
  KVDRV_ACQ_INIT = 33,
  KVDRV_ACQ_RELEASE = 34,
  KVDRV_ACQ_START = 35,
  KVDRV_ACQ_STOP = 36,
  KVDRV_SET_MODE = 37,
  KVDRV_GET_MODE = 38,
  KVDRV_TRUE_FREQUENCY = 39,
  KVDRV_TICK_COUNT = 40,
  KVDRV_SUBSAMPLING = 41,
  KVDRV_PENDING_KIND = 49,
  KVDRV_FETCH_RECORD = 50,
  KVDRV_FETCH_IMPEDANCE = 51,
  KVDRV_FETCH_STATUS = 52,
  KVDRV_FETCH_ANNOTATION = 53,
  KVDRV_DIN_INIT = 65,
  KVDRV_DIN_RELEASE = 66,
  KVDRV_DIN_READ = 67,
  KVDRV_DOUT_INIT = 81,
  KVDRV_DOUT_RELEASE = 82,
  KVDRV_DOUT_WRITE = 84,
  KVDRV_PHOTIC_INIT = 97,
  KVDRV_PHOTIC_RELEASE = 98,
  KVDRV_PHOTIC_PLAY = 99,
  KVDRV_ESTIM_INIT = 113,
  KVDRV_ESTIM_START = 114,
  KVDRV_ESTIM_STOP = 115,
  KVDRV_ETEST_INIT = 129,
  KVDRV_CHANNEL_MAPPING = 145,
  KVDRV_ERROR_TEXT = 146,
};

// Kinds of pending data (command 49).
enum : uint16_t {
  KVDRV_PENDING_NONE = 0,
  KVDRV_PENDING_RECORD = 1,
  KVDRV_PENDING_IMPEDANCE = 2,
  KVDRV_PENDING_STATUS = 3,
  KVDRV_PENDING_ANNOTATION = 4,
  KVDRV_PENDING_ETEST_ON = 5,
  KVDRV_PENDING_ETEST_OFF = 6,
  KVDRV_PENDING_UNUSED = 7,  // a read failure
  KVDRV_PENDING_DEBLOCK_OFF = 8,
};

// Operating modes (commands 37 and 38).
enum : uint16_t {
  KVDRV_MODE_ACQUISITION = 1,
  KVDRV_MODE_CALIBRATION = 2,
  KVDRV_MODE_IMPEDANCE = 3,
  KVDRV_MODE_DEBLOCK = 4,
};

// Capability flags of _KVADD_Device_Info.
#define KVDRV_CAN_MAP_CHANNELS 0x2000u
#define KVDRV_CAN_TELL_ERROR 0x8000u

// The interface version a driver must report (command 22).
#define KVDRV_INTERFACE_MAJOR 4

// Tick count of a device that is not acquiring normally (command 40).
#define KVDRV_TICK_NOT_NORMAL 0xFFFFFFFFu

// Result codes. Drivers return the device codes (768 to 807 and 1023); Auxio records 3, 784, 787 and 789
// to 795 itself.
enum : uint32_t {
  KVDRV_OK = 0,
  KVDRV_ERR_WRONG_VERSION = 3,
  KVDRV_ERR_OPERATION = 768,
  KVDRV_ERR_NOT_FOUND = 769,
  KVDRV_ERR_IN_USE = 770,
  KVDRV_ERR_NOT_SUPPORTED = 772,
  KVDRV_ERR_NOT_CONFIGURED = 774,
  KVDRV_ERR_BAD_INPUT = 780,
  KVDRV_ERR_LOAD = 784,
  KVDRV_ERR_NO_AMPLIFIER = 786,
  KVDRV_ERR_NOT_A_DRIVER = 787,
  KVDRV_ERR_VERSION = 788,
  KVDRV_ERR_CHANNELS = 789,
  KVDRV_ERR_SAMPLES = 790,
  KVDRV_ERR_EVENT = 791,
  KVDRV_ERR_THREAD = 792,
  KVDRV_ERR_MODE = 793,
  KVDRV_ERR_GET_MODE = 794,
  KVDRV_ERR_READ = 795,
  KVDRV_ERR_BASE_FREQUENCY = 796,
  KVDRV_ERR_DRIVER_TEXT = 1023,
};

#define KVDRV_MAX_CHANNELS 128
// A driver keeps a record's samples within this many bytes after the record's head.
#define KVDRV_MAX_SAMPLE_OFFSET 65536u
#define KVDRV_MAX_SAMPLES 64
#define KVDRV_NAME_SIZE 9

#pragma pack(push, 1)

struct _KVTADD_Install_Info {
  uint32_t hWnd;     // the caller's window number (owner of any window the driver shows)
  uint32_t dwValue;  // passed on unchanged
};

struct _KVADD_Device_Info {
  uint8_t DriverData[128];  // the driver's own; the simulated drivers put their device's name here
  uint32_t dwCapabilities;  // KVDRV_CAN_*
  uint8_t DriverData2[8];
  float fVoltage1;  // input voltage at the converter's first calibration point
  float fVoltage2;  // and at its second
  int16_t nAdc1;    // converter value at the first calibration point
  int16_t nAdc2;    // and at the second
  uint8_t DriverData3[8];
};

struct _KVTADD_Version_Info {
  uint16_t wMajor;
  uint16_t wMinor;
};

struct _KVTADD_Channel_Properties {
  char szElectrode1[KVDRV_NAME_SIZE];
  char szElectrode2[KVDRV_NAME_SIZE];
  int32_t nType;  // channel type code of the recording montage
  int32_t nUnit;  // unit code of the recording montage
  int32_t nThree;  // flags: the callers set 3; the driver clears the bit of value 2 for a channel whose
                  // calibration may not be changed
  float fStdCal1;  // the four standard calibration values, filled by the driver; all 0: none
  float fStdCal2;
  int32_t nDriverValue;
  float fStdCal3;
  float fStdCal4;
  uint8_t DriverData[16];
};

struct _KVTADD_Acquisition_Setup {
  uint32_t hWnd;  // number of the window that receives the device messages
  uint16_t wSamplesPerRecord;  // 1 to 64
  uint16_t wBaseFrequency;     // Hz
  uint16_t wChannels;          // 1 to 128
  uint16_t wCallerValue1;
  uint16_t wCallerValue2;
  uint32_t hDataEvent;  // value of an auto-reset event handle; the driver signals it when data is pending
  _KVTADD_Channel_Properties Channels[KVDRV_MAX_CHANNELS];
  char szDriverText[8192];  // zero-terminated
};

struct _KVTADD_Frequency_Info {
  uint16_t wChannels;
  uint16_t wBaseFrequency;
  double dTrueFrequency;  // per channel, Hz; written by the driver
};

// The head of a record of samples. The driver keeps head and samples in one block: the samples (signed
// 16-bit, interleaved sample by sample, wSamples x wChannels values) start dwSampleOffset bytes after the
// head's first byte.
struct _KVTADD_Record {
  uint32_t dwTick;  // the first sample's tick, in sample periods since the start of the acquisition
  uint16_t wSamples;  // per channel
  uint16_t wChannels;
  uint32_t dwSampleOffset;
};

struct _KVTADD_Impedance_Values {
  uint8_t Header[6];
  float fValues[136];  // -1.0: no value yet
  uint8_t DriverData[2448];
};

struct _KVTADD_Status_Values {
  uint8_t Block[20];
};

struct _KVTADD_Annotation {
  uint32_t dwValue1;
  uint16_t wValue;
  uint32_t dwValue2;
  char szText[256];
  char szText2[4100];
};

struct _KVTADD_Channel_Mapping {
  uint16_t wCount;  // preset to 0 by the caller; 0 afterwards: no mapping
  char szElectrode1[KVDRV_MAX_CHANNELS][KVDRV_NAME_SIZE];
  char szElectrode2[KVDRV_MAX_CHANNELS][KVDRV_NAME_SIZE];
};

struct _KVTADD_EStimulation_Info {
  uint16_t wCount;
  char szList1[KVDRV_MAX_CHANNELS][KVDRV_NAME_SIZE];
  char szList2[KVDRV_MAX_CHANNELS][KVDRV_NAME_SIZE];
  uint16_t wIndex1;
  uint16_t wIndex2;
};

struct _KVTADD_Photic_Play {
  uint16_t wOne;  // always 1
  uint16_t wFrequency;  // flash frequency, Hz
  uint16_t wSecond;     // second flash parameter
};

struct _KVTADD_Error_Text {
  uint32_t dwValue;
  char szText[1032];
};

#pragma pack(pop)

static_assert(sizeof(_KVTADD_Install_Info) == 8);
static_assert(offsetof(_KVTADD_Install_Info, dwValue) == 4);
static_assert(sizeof(_KVADD_Device_Info) == 160);
static_assert(offsetof(_KVADD_Device_Info, dwCapabilities) == 128);
static_assert(offsetof(_KVADD_Device_Info, fVoltage1) == 140);
static_assert(offsetof(_KVADD_Device_Info, fVoltage2) == 144);
static_assert(offsetof(_KVADD_Device_Info, nAdc1) == 148);
static_assert(offsetof(_KVADD_Device_Info, nAdc2) == 150);
static_assert(sizeof(_KVTADD_Version_Info) == 4);
static_assert(offsetof(_KVTADD_Version_Info, wMinor) == 2);
static_assert(sizeof(_KVTADD_Channel_Properties) == 66);
static_assert(offsetof(_KVTADD_Channel_Properties, szElectrode2) == 9);
static_assert(offsetof(_KVTADD_Channel_Properties, nType) == 18);
static_assert(offsetof(_KVTADD_Channel_Properties, nUnit) == 22);
static_assert(offsetof(_KVTADD_Channel_Properties, nThree) == 26);
static_assert(offsetof(_KVTADD_Channel_Properties, fStdCal1) == 30);
static_assert(offsetof(_KVTADD_Channel_Properties, fStdCal2) == 34);
static_assert(offsetof(_KVTADD_Channel_Properties, nDriverValue) == 38);
static_assert(offsetof(_KVTADD_Channel_Properties, fStdCal3) == 42);
static_assert(offsetof(_KVTADD_Channel_Properties, fStdCal4) == 46);
static_assert(offsetof(_KVTADD_Channel_Properties, DriverData) == 50);
static_assert(sizeof(_KVTADD_Acquisition_Setup) == 16658);
static_assert(offsetof(_KVTADD_Acquisition_Setup, wSamplesPerRecord) == 4);
static_assert(offsetof(_KVTADD_Acquisition_Setup, wBaseFrequency) == 6);
static_assert(offsetof(_KVTADD_Acquisition_Setup, wChannels) == 8);
static_assert(offsetof(_KVTADD_Acquisition_Setup, wCallerValue1) == 10);
static_assert(offsetof(_KVTADD_Acquisition_Setup, wCallerValue2) == 12);
static_assert(offsetof(_KVTADD_Acquisition_Setup, hDataEvent) == 14);
static_assert(offsetof(_KVTADD_Acquisition_Setup, Channels) == 18);
static_assert(offsetof(_KVTADD_Acquisition_Setup, szDriverText) == 8466);
static_assert(sizeof(_KVTADD_Frequency_Info) == 12);
static_assert(offsetof(_KVTADD_Frequency_Info, wBaseFrequency) == 2);
static_assert(offsetof(_KVTADD_Frequency_Info, dTrueFrequency) == 4);
static_assert(sizeof(_KVTADD_Record) == 12);
static_assert(offsetof(_KVTADD_Record, wSamples) == 4);
static_assert(offsetof(_KVTADD_Record, wChannels) == 6);
static_assert(offsetof(_KVTADD_Record, dwSampleOffset) == 8);
static_assert(sizeof(_KVTADD_Impedance_Values) == 2998);
static_assert(offsetof(_KVTADD_Impedance_Values, fValues) == 6);
static_assert(offsetof(_KVTADD_Impedance_Values, DriverData) == 550);
static_assert(sizeof(_KVTADD_Status_Values) == 20);
static_assert(sizeof(_KVTADD_Annotation) == 4366);
static_assert(offsetof(_KVTADD_Annotation, wValue) == 4);
static_assert(offsetof(_KVTADD_Annotation, dwValue2) == 6);
static_assert(offsetof(_KVTADD_Annotation, szText) == 10);
static_assert(offsetof(_KVTADD_Annotation, szText2) == 266);
static_assert(sizeof(_KVTADD_Channel_Mapping) == 2306);
static_assert(offsetof(_KVTADD_Channel_Mapping, szElectrode2) == 1154);
static_assert(sizeof(_KVTADD_EStimulation_Info) == 2310);
static_assert(offsetof(_KVTADD_EStimulation_Info, szList2) == 1154);
static_assert(offsetof(_KVTADD_EStimulation_Info, wIndex1) == 2306);
static_assert(offsetof(_KVTADD_EStimulation_Info, wIndex2) == 2308);
static_assert(sizeof(_KVTADD_Photic_Play) == 6);
static_assert(offsetof(_KVTADD_Photic_Play, wFrequency) == 2);
static_assert(offsetof(_KVTADD_Photic_Play, wSecond) == 4);
static_assert(sizeof(_KVTADD_Error_Text) == 1036);
