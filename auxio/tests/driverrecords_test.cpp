// The records' 32-bit fields against the simulated amplifier: the data event travels as its handle's value,
// and a record's samples are found at the offset its head gives.
#include <cstring>
#include <memory>
#include <vector>

#include "auxio/adddev.h"
#include "platform/base/sync.h"
#include "simdrivers.h"

namespace {

using auxiotest::DriverPath;

class RawDev : public CAddDev {
 public:
  ~RawDev() override { Close(); }
  using CAddDev::Command;
};

class DriverRecords : public auxiotest::DriverTest {};

TEST_F(DriverRecords, TheDataEventIsSignalledAndTheSamplesLieAtTheGivenOffset) {
  RawDev device;
  ASSERT_EQ(device.Open(DriverPath("simacq").c_str()), 1);
  HANDLE event = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  ASSERT_NE(event, nullptr);
  auto setup = std::make_unique<_KVTADD_Acquisition_Setup>();
  std::memset(setup.get(), 0, sizeof *setup);
  setup->wSamplesPerRecord = 8;
  setup->wBaseFrequency = 256;
  setup->wChannels = 3;
  setup->hDataEvent = HandleToULong(event);
  ASSERT_EQ(ULongToHandle(setup->hDataEvent), event);
  ASSERT_EQ(device.Command(KVDRV_ACQ_INIT, reinterpret_cast<intptr_t>(setup.get())), 0);
  EXPECT_STREQ(setup->szDriverText, "Simulated amplifier: 3 channels at 256 Hz");
  ASSERT_EQ(device.Command(KVDRV_ACQ_START, 0), 0);

  // 8 samples at 256 Hz: a record every 31 ms.
  ASSERT_EQ(WaitForSingleObject(event, 2000), WAIT_OBJECT_0);
  uint16_t kind = 0;
  ASSERT_EQ(device.Command(KVDRV_PENDING_KIND, reinterpret_cast<intptr_t>(&kind)), 0);
  ASSERT_EQ(kind, KVDRV_PENDING_RECORD);
  const _KVTADD_Record* record = nullptr;
  ASSERT_EQ(device.Command(KVDRV_FETCH_RECORD, reinterpret_cast<intptr_t>(&record)), 0);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->dwTick, 0u);
  EXPECT_EQ(record->wSamples, 8);
  EXPECT_EQ(record->wChannels, 3);
  // The samples do not follow the head directly: only the offset finds them.
  ASSERT_GT(record->dwSampleOffset, sizeof(_KVTADD_Record));
  const auto* block = reinterpret_cast<const uint8_t*>(record);
  std::vector<int16_t> samples(8 * 3);
  std::memcpy(samples.data(), block + record->dwSampleOffset, samples.size() * sizeof(int16_t));
  for (int s = 0; s < 8; ++s)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(samples[s * 3 + c], simdriver::SampleValue(c, s)) << s << " " << c;

  EXPECT_EQ(device.Command(KVDRV_ACQ_STOP, 0), 0);
  EXPECT_EQ(device.Command(KVDRV_ACQ_RELEASE, 0), 0);
  device.Close();
  CloseHandle(event);
}

}  // namespace
