// The MPEG multiplexer library of the MPEG-1/2 recording and archiving chains (mpspsm): joins one MPEG video
// and one MPEG audio elementary stream into an MPEG-2 program stream or an MPEG-1 system stream of
// 2324-byte packs. The library is reached through three functions with C linkage and five callbacks that
// the caller hands to initsdk; everything here is laid out as the caller fills it in.
//
// Calling order: initsdk (the callbacks), then mux_init (the settings; pulls the first input of both
// streams through the fill callback and answers the stream's bit rate), then mux (runs the multiplexing
// on the calling thread until both inputs have ended). The library calls the callbacks on the thread that
// calls mux_init and mux only. One multiplexing at a time per process: a second mux_init drops the state
// of the first.
//
// What it writes: packs of exactly kMpsPackSize bytes at multiples of it, each a pack header, one video or
// audio packet (or a padding packet when nothing is due) and, where a packet's payload is short, a padding
// packet or stuffing bytes. The first pack carries the system header (rate bound, audio and video bound 1,
// the entries 0xE0 and 0xC0 with their buffer bounds). The SCR advances at the mux rate; video packets
// carry the PTS of the first picture that begins in them, with its DTS where decoding order and display
// order differ; audio packets the PTS of their first frame. The last pack ends with a padding packet and
// the end code 00 00 01 B9 as its last four bytes. The mux rate answered by mux_init (bits per second, a
// multiple of 400) covers both streams and the pack and packet overhead and stands in every pack header.
//
// The input is outside data: the elementary streams are scanned for start codes and audio frame headers
// only, every read is bounded by the bytes the fill callback gave, and bytes that are no picture or frame
// are passed on as they are.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int kMpsPackSize = 2324;
// The most the library hands the write callback at a time.
constexpr int kMpsMaxWrite = 102400;
constexpr uint8_t kMpsVideoStreamId = 0xE0;
constexpr uint8_t kMpsAudioStreamId = 0xC0;

// A stream's input as the caller names it: kind (1 video, 0 audio) and the caller's pipe, passed back to
// the fill callback untouched.
struct MpsSource {
  int32_t kind;
  int32_t reserved4;
  void* pipe;
};
static_assert(sizeof(MpsSource) == 16);
static_assert(offsetof(MpsSource, kind) == 0 && offsetof(MpsSource, pipe) == 8);

// The library's input ring of a stream, handed to the fill callback to top up. Read position = write
// position means empty; the filler never fills the last free byte, so a full ring is never mistaken for an
// empty one. `end` is start + size, where writing wraps. `recorded` is set to the start by a filler that
// finds the ring empty.
struct MpsRing {
  uint8_t* start;
  uint8_t* end;
  uint8_t* read;
  uint8_t* write;
  int32_t size;
  int32_t reserved36;
  uint8_t* recorded;
};
static_assert(sizeof(MpsRing) == 48);
static_assert(offsetof(MpsRing, start) == 0 && offsetof(MpsRing, end) == 8 && offsetof(MpsRing, read) == 16 &&
              offsetof(MpsRing, write) == 24 && offsetof(MpsRing, size) == 32 && offsetof(MpsRing, recorded) == 40);

// The video stream's record. Fields the caller fills and the library reads:
//   ringKilobytes (4): the size of the library's input ring in KiB (the chains give 2048); 16 to 65536.
//   present (8): 1, the stream is multiplexed (the library needs both streams; other values are refused).
//   streamId (byte 21): 0xE0, the id its packets carry (0xE0 to 0xEF).
//   reordered (68): 1, pictures may come in decoding order (a DTS is written where it differs from the
//   PTS); 0 writes the PTS alone.
// Every other field is 0.
struct MpsVideoStream {
  int32_t reserved0;
  int32_t ringKilobytes;
  int32_t present;
  int32_t reserved12;
  int32_t reserved16;
  uint8_t reserved20;
  uint8_t streamId;
  uint8_t reserved22[46];
  int32_t reordered;
  int32_t reserved72;
  int32_t reserved76;
  MpsSource* source;
};
static_assert(sizeof(MpsVideoStream) == 88);
static_assert(offsetof(MpsVideoStream, ringKilobytes) == 4 && offsetof(MpsVideoStream, present) == 8 &&
              offsetof(MpsVideoStream, streamId) == 21 && offsetof(MpsVideoStream, reordered) == 68 &&
              offsetof(MpsVideoStream, source) == 80);

// The audio stream's record: ringKilobytes (4; the chains give 512), present (8) and streamId (byte 21,
// 0xC0 to 0xDF) as for the video. Every other field is 0.
struct MpsAudioStream {
  int32_t reserved0;
  int32_t ringKilobytes;
  int32_t present;
  int32_t reserved12;
  int32_t reserved16;
  uint8_t reserved20;
  uint8_t streamId;
  uint8_t reserved22[66];
  MpsSource* source;
};
static_assert(sizeof(MpsAudioStream) == 96);
static_assert(offsetof(MpsAudioStream, ringKilobytes) == 4 && offsetof(MpsAudioStream, present) == 8 &&
              offsetof(MpsAudioStream, streamId) == 21 && offsetof(MpsAudioStream, source) == 88);

// The settings. Fields the library reads:
//   programStream (4): 1 an MPEG-2 program stream, 0 an MPEG-1 system stream.
//   packSize (12): kMpsPackSize, the only pack size written.
//   constantRate (16): 1, one mux rate for the whole stream (the only mode).
//   switches (28 to 52, seven fields): 1 each; in this order they ask for the system header in the first
//   pack, video time stamps, audio time stamps, padding packets where nothing is due, one elementary
//   packet per pack, the padding packet before the end code, and the end code. The library writes only
//   streams with all of these and refuses other values.
//   clockKilohertz (80): 90, the time stamps' clock.
// Every other field is 0. mux_init refuses settings that differ (null handle).
struct MpsSettings {
  int32_t reserved0;
  int32_t programStream;
  int32_t reserved8;
  int32_t packSize;
  int32_t constantRate;
  int32_t reserved20;
  int32_t reserved24;
  int32_t switches[7];
  int32_t reserved56[6];
  int32_t clockKilohertz;
  int32_t reserved84[7];
  MpsVideoStream* video;
  int32_t reserved120[14];
  MpsAudioStream* audio;
  int32_t reserved184[30];
};
static_assert(sizeof(MpsSettings) == 304);
static_assert(offsetof(MpsSettings, programStream) == 4 && offsetof(MpsSettings, packSize) == 12 &&
              offsetof(MpsSettings, constantRate) == 16 && offsetof(MpsSettings, switches) == 28 &&
              offsetof(MpsSettings, clockKilohertz) == 80 && offsetof(MpsSettings, video) == 112 &&
              offsetof(MpsSettings, audio) == 176);

extern "C" {

// Called between writes while multiplexing; answers 0. The argument is the library's handle.
typedef int (*MpsIdleCallback)(void* handle);
// Takes `size` bytes (at most kMpsMaxWrite) of the output; FALSE (0) ends the multiplexing.
typedef int (*MpsWriteCallback)(void* handle, const void* data, int size);
// Told when multiplexing begins and when it ends; nothing is expected of them.
typedef void (*MpsNoticeCallback)(void* handle);
// Tops up the ring from the source's stream, blocking until bytes come or the stream has ended (then the
// ring is left as it was).
typedef void (*MpsFillCallback)(void* handle, MpsRing* ring, MpsSource* source);

// Keeps the callbacks for the following mux_init and mux. 1; 0 when a callback is null.
int initsdk(MpsIdleCallback idle, MpsWriteCallback write, MpsNoticeCallback begin, MpsNoticeCallback end,
            MpsFillCallback fill);
// Checks the settings, pulls the first input of both streams and sets `*bitRate` to the stream's mux rate
// in bits per second. The handle for mux; null (and `*bitRate` 0) when the settings are refused, initsdk was
// not called, or a stream ended before its first picture or frame header.
void* mux_init(MpsSettings* settings, int* bitRate);
// Multiplexes until both inputs have ended (or the write callback refused), writes the last pack and frees
// the handle's state. 0 when the stream was ended with its end code, 1 when the write callback refused, 2
// for a handle that is not the current one.
int mux(void* handle);

}  // extern "C"
