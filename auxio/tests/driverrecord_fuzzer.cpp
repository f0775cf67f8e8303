// Driver records as Auxio copies them: the counts and the sample offset of a record's head come from the
// driver. The block is laid out as a driver's (head, then whatever lies up to the largest offset Auxio
// accepts, then the largest sample array), so the sanitizer sees any read the checks let through.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "auxio/dataqueue.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 + sizeof(_KVTADD_Record)) return 0;
  // The acquisition's set-up: samples per record and channels from the first two bytes.
  const uint16_t samples = static_cast<uint16_t>(1 + data[0] % KVDRV_MAX_SAMPLES);
  const uint16_t channels = static_cast<uint16_t>(1 + data[1] % KVDRV_MAX_CHANNELS);
  data += 2;
  size -= 2;
  const size_t blockSize = KVDRV_MAX_SAMPLE_OFFSET + size_t{samples} * channels * sizeof(int16_t);
  std::vector<uint8_t> block(blockSize, 0);
  std::memcpy(block.data(), data, size < blockSize ? size : blockSize);
  const auto* head = reinterpret_cast<const _KVTADD_Record*>(block.data());

  CRecordQueue queue(4, samples, channels);
  bool kept = false;
  queue.Push(head, &kept);
  KVT_RECORD_COPY copy{};
  if (queue.Pop(&copy) != (kept ? 1 : 0)) __builtin_trap();
  if (kept) {
    if (copy.wSamples > samples || copy.wChannels != channels) __builtin_trap();
    FreeRecordSamples(&copy);
  }
  return 0;
}
