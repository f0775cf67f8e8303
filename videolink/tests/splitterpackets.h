// Packets of an MPEG-4 capture as the recorder hands them to the real-time player: the format packet (the
// video and audio media type records of the network stream messages with their format blocks) and sample
// packets (the 48-byte sample header and the bytes). For the splitter's and the player's tests and fuzz
// target.
#pragma once

#include <cstring>
#include <vector>

#include "platform/media/baseclasses.h"
#include "platform/media/mediatype.h"

namespace vltest {

inline void Put32(std::vector<BYTE>& out, DWORD value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<BYTE>(value >> (8 * i)));
}
inline void PutGuid(std::vector<BYTE>& out, const GUID& guid) {
  Put32(out, guid.Data1);
  out.push_back(static_cast<BYTE>(guid.Data2));
  out.push_back(static_cast<BYTE>(guid.Data2 >> 8));
  out.push_back(static_cast<BYTE>(guid.Data3));
  out.push_back(static_cast<BYTE>(guid.Data3 >> 8));
  out.insert(out.end(), guid.Data4, guid.Data4 + 8);
}
inline void PutMediaType(std::vector<BYTE>& out, const GUID& major, const GUID& subtype, const GUID& format,
                         const std::vector<BYTE>& block) {
  PutGuid(out, major);
  PutGuid(out, subtype);
  Put32(out, 0);
  Put32(out, 1);
  Put32(out, 0);
  PutGuid(out, format);
  Put32(out, 0);
  Put32(out, static_cast<DWORD>(block.size()));
  Put32(out, 0);
  out.insert(out.end(), block.begin(), block.end());
}

// MPEG-4 video of 320 x 240 at the frame duration (its format block 8 bytes longer than the header) and
// MPEG audio of 48 kHz stereo.
inline std::vector<BYTE> FormatPacket(REFERENCE_TIME frameDuration, LONG width = 320, LONG height = 240) {
  VIDEOINFOHEADER info{};
  info.AvgTimePerFrame = frameDuration;
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;
  info.bmiHeader.biSizeImage = static_cast<DWORD>(width * height * 3 / 2);
  std::vector<BYTE> videoBlock(sizeof info + 8, 0);
  memcpy(videoBlock.data(), &info, sizeof info);
  WAVEFORMATEX wave{};
  wave.wFormatTag = WAVE_FORMAT_MPEG;
  wave.nChannels = 2;
  wave.nSamplesPerSec = 48000;
  wave.nAvgBytesPerSec = 24000;
  wave.nBlockAlign = 1;
  std::vector<BYTE> audioBlock(sizeof wave);
  memcpy(audioBlock.data(), &wave, sizeof wave);
  std::vector<BYTE> packet;
  PutMediaType(packet, MEDIATYPE_Video, MEDIASUBTYPE_MP4V, FORMAT_VideoInfo, videoBlock);
  PutMediaType(packet, MEDIATYPE_Audio, MEDIASUBTYPE_MPEG1AudioPayload, FORMAT_WaveFormatEx, audioBlock);
  return packet;
}

// A sample packet of `bytes` bytes of `fill`: a sync point, or else marked as a discontinuity.
inline std::vector<BYTE> SamplePacket(bool sync, DWORD bytes, BYTE fill) {
  std::vector<BYTE> packet;
  Put32(packet, 48);
  Put32(packet, 0);
  Put32(packet, sync ? AM_SAMPLE_SPLICEPOINT : AM_SAMPLE_DATADISCONTINUITY);
  Put32(packet, bytes);
  packet.resize(48, 0);
  packet.insert(packet.end(), bytes, fill);
  return packet;
}

}  // namespace vltest
