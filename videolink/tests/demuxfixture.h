// CMpgDemux run over a program stream in memory: the elementary streams it gives back and the codes it
// raised.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "pipefixture.h"
#include "videolink/mpeg/mpgdmux.h"
#include "videolink/record/brdgpipe.h"

namespace vltest {

struct Split {
  std::string video, audio;
  std::vector<int> codes;
};

// Runs CMpgDemux over the bytes, fed in chunks of the given sizes.
inline Split Demultiplex(const std::string& bytes, BOOL continueAfterEnd, std::vector<int> chunks = {1000}) {
  CBridgePipe input, video, audio;
  const __int64 capacity = static_cast<__int64>(bytes.size()) + 100000;
  EXPECT_TRUE(input.Create(0, capacity));
  EXPECT_TRUE(video.Create(0, capacity));
  EXPECT_TRUE(audio.Create(0, capacity));
  RecordingEvent event;
  PipeDrain videoDrain(video, 2500), audioDrain(audio, 2500);
  PipeFeed feed(input, bytes, std::move(chunks));
  CMpgDemux demux;
  Split out;
  EXPECT_TRUE(videoDrain.StartSide());
  EXPECT_TRUE(audioDrain.StartSide());
  EXPECT_TRUE(demux.Start(&input, &video, &audio, &event, continueAfterEnd));
  EXPECT_TRUE(feed.StartSide());
  EXPECT_TRUE(videoDrain.StartThread());
  EXPECT_TRUE(audioDrain.StartThread());
  EXPECT_TRUE(feed.StartThread());
  EXPECT_TRUE(demux.CreateThread());
  demux.WaitForThreadEnd();
  feed.Join();
  out.video = videoDrain.Join();
  out.audio = audioDrain.Join();
  out.codes = event.Codes();
  input.Destroy();
  video.Destroy();
  audio.Destroy();
  return out;
}

}  // namespace vltest
