// The MPEG test-stream generator of Videolink's tests and benches: MPEG-1 system streams and MPEG-2 program
// streams of 2324-byte packs, with synthetic elementary streams whose pictures and audio frames carry their
// GOP and frame numbers (four 7-bit groups, least significant first, each with its top bit set: bytes 16 to
// 19 of a picture, bytes 4 to 7 of an audio frame), and the matching frame index (.MPX).
//
// Times: picture j (coded order) of the video is shown at start + j / fps, audio frame k at
// start + k × 1152 / frequency. A packet's time stamp is that of the first picture or frame that begins in
// it; a video packet whose first picture is bidirectional is stamped 3 frames earlier, as the suite's
// recorders do. Pack i goes out at i × 2324 / mux rate; data goes out at most `lead` seconds early, and
// padding packets fill the packs when nothing is due.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace mpeggen {

struct Options {
  bool mpeg2 = false;
  int muxRate = 181650;       // bytes per second (a multiple of 50)
  int packStuffing = 0;       // MPEG-2 pack stuffing bytes, 0 to 7
  int frameRateCode = 3;      // 1 to 8 (23.976 ... 60); other codes are written as given
  int videoBitRate = 1150000; // bits per second: the sequence header's value and the pictures' size
  int gops = 4;
  std::string gopPattern = "IPPPPPPPPPPPPPP";  // coded order; I, P, B or D each
  std::string firstGopPattern;                 // the first GOP's own pattern (empty: gopPattern)
  bool audio = true;
  int audioBitRateIndex = 10;  // Layer II table: 10 = 192,000 bit/s
  int audioFrequencyIndex = 1; // 0 44,100, 1 48,000, 2 32,000 Hz
  bool togglePadding = true;   // every other audio frame has its padding bit set (and one byte more)
  int videoPtsFlags = 2;       // MPEG-2 PTS_DTS_flags of the video packets: 0, 1, 2 (PTS) or 3 (PTS, DTS)
  bool ptsAndDts = false;      // MPEG-1: video packets carry PTS and DTS
  double start = 0.5;          // seconds of the first picture and audio frame
  double lead = 0.3;           // seconds data may go out before its time
  bool splitStartCodes = false;  // each sequence header and picture code split between two video packets,
                                 // an audio packet between them (while there is audio)
  int privateStream2Every = 0;   // a pack with a private stream 2 packet after every n packs (0: none)
  bool packetBeforeSystemHeader = false;
  bool endCode = true;
  bool sequenceEnd = false;    // the video ends with a sequence end code, as the suite's recorders write it
  long long cutAt = -1;        // the stream cut to this many bytes
  // Real elementary streams (the platform's test media) instead of the synthetic ones: MPEG-1/2 video whose
  // sequence headers start the GOPs, and MPEG audio frames. `frameRateCode` must then be the video's.
  std::string videoStream;
  std::string audioStream;
};

struct Gop {
  long long offset;   // of its sequence header
  int frame;          // first picture
  double time;        // of the sequence header, relative to the first one
  long long pictureEnd;  // just past its first picture's header (start code, number, type and delay)
};

struct AudioFrame {
  long long offset;   // of its header
  double time;        // relative to the first frame
};

struct Stream {
  std::string bytes;
  double frameRate = 0.0;
  std::vector<Gop> gops;
  std::vector<AudioFrame> audioFrames;
  int pictures = 0;
  // The elementary streams as multiplexed (video 0xE0, audio 0xC0).
  std::string videoEs;
  std::string audioEs;
};

Stream Generate(const Options& options);

// A real video elementary stream with a sequence header before every GOP header (the stream's first one,
// repeated where none stands), as the suite's recording devices deliver it.
std::string WithSequenceHeaders(const std::string& videoEs);
double FrameRateOf(int code);

// Writes the bytes to a file (false when it cannot be written).
bool WriteFile(const std::string& path, const std::string& bytes);

// Writes the frame index of a recording of this stream through the index writer: an entry at the start of
// every `gopsPerEntry`-th GOP (the first of position 0, the others 1) at base + frame / fps, and, with
// `endEntry`, a last entry of position 2 on the last picture. `baseSeconds` is added to 2024-03-01 08:00.
bool WriteMpx(const std::string& path, const Stream& stream, int gopsPerEntry = 1, bool endEntry = true,
              double baseSeconds = 0.0);

// Small streams for the seeds of the fuzz targets, by name: MPEG-1, MPEG-2 with B-pictures, PTS and DTS and
// pack stuffing, split start codes with private stream 2 packets, and an MPEG-2 stream cut short.
std::vector<std::pair<std::string, std::string>> FuzzSeeds();

}  // namespace mpeggen
