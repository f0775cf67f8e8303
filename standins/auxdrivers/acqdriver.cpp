// The simulated amplifier: channels, base frequency and samples per record as set up by command 33; a sine
// with a little noise per channel (SampleValue), a constant on the held channel; records produced in real
// time by a thread of the driver and announced through the caller's data event; impedance values while in
// impedance mode, a status block every fourth record, annotations when asked for (AcquisitionSettings); the
// electrode test switched on and off with the impedance mode, the deblocking mode switching itself off
// after one record; electrical stimulation lists; channel mapping and error text as the capability flags
// offer them. The set-up fills each channel's standard calibration values and clears its modifiable flag
// as the settings say.
//
// A record handed out by command 50 is one block: its 12-byte head, four bytes of filler, then the samples;
// the head's sample field gives their offset (16). The block stays valid until the next fetch of its kind.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "drivercommon.h"
#include "platform/base/sync.h"

namespace {

const char kDriver[] = "simacq";
const char kDevice[] = "Simulated amplifier";
constexpr uint32_t kSampleOffset = 16;
constexpr size_t kMostPending = 4096;

struct Pending {
  uint16_t kind;
  std::vector<uint8_t> block;
};

// The caller's thread runs Proc while m_thread runs Produce; they meet in m_pending, a queue in
// order of occurrence. The caller asks for the kind at the front and then fetches that kind, which
// removes it. Opening, set-up and start must come in this order.
class Amplifier {
 public:
  // Destroying a std::thread that is still joinable ends the program, so the thread is joined
  // first.
  ~Amplifier() { StopThread(); }

  int32_t Proc(int32_t command, intptr_t parameter);

 private:
  int32_t Setup(_KVTADD_Acquisition_Setup* setup);
  int32_t Start();
  void StopThread();
  void Produce();
  void ProduceOne(uint32_t index);
  void Push(uint16_t kind, std::vector<uint8_t> block);  // under m_lock
  int32_t Fetch(uint16_t kind, intptr_t parameter);
  uint32_t TickNow();

  // Guards the queue, the mode and the stop flag, which both threads use. It is not recursive:
  // StopThread, TickNow and Fetch take it themselves and must be called without it.
  std::mutex m_lock;
  std::condition_variable m_wake;
  bool m_opened = false;
  bool m_initialised = false;
  bool m_running = false;
  bool m_stop = false;
  uint16_t m_samples = 0, m_frequency = 0, m_channels = 0;
  uint32_t m_event = 0;
  uint16_t m_mode = KVDRV_MODE_ACQUISITION;
  bool m_estimListed = false;
  std::deque<Pending> m_pending;
  std::vector<uint8_t> m_handedOut[5];  // by kind 1 to 4
  std::chrono::steady_clock::time_point m_start;
  std::thread m_thread;
};

// The mark comes first, so that it is destroyed last: the unloading is marked once the thread has ended.
simdriver::LoadMark g_mark(kDriver);
Amplifier g_amplifier;

template <class T>
std::vector<uint8_t> BytesOf(const T& record) {
  const auto* first = reinterpret_cast<const uint8_t*>(&record);
  return std::vector<uint8_t>(first, first + sizeof record);
}

int32_t Amplifier::Proc(int32_t command, intptr_t parameter) {
  const simdriver::AcquisitionSettings settings = simdriver::Settings();
  switch (command) {
    case KVDRV_PENDING_KIND: {
      std::lock_guard<std::mutex> guard(m_lock);
      const uint16_t kind = m_pending.empty() ? uint16_t{KVDRV_PENDING_NONE} : m_pending.front().kind;
      *reinterpret_cast<uint16_t*>(parameter) = kind;
      // Mode changes such as the electrode test carry no block to fetch, so the query itself
      // removes them; left in place they would hold up everything queued behind them.
      if (!m_pending.empty() && m_pending.front().kind >= KVDRV_PENDING_ETEST_ON) m_pending.pop_front();
      return KVDRV_OK;
    }
    case KVDRV_FETCH_RECORD:
    case KVDRV_FETCH_IMPEDANCE:
    case KVDRV_FETCH_STATUS:
    case KVDRV_FETCH_ANNOTATION:
      return Fetch(static_cast<uint16_t>(command - KVDRV_PENDING_KIND), parameter);
    default:
      break;
  }
  bool handled = false;
  int32_t common;
  {
    // The lock ends with this block, because StopThread below takes it again and waits for a
    // thread that needs it.
    std::lock_guard<std::mutex> guard(m_lock);
    common = simdriver::CommonCommand(kDevice, settings.capabilities, &m_opened, command, parameter, &handled);
  }
  if (handled) {
    if (command == KVDRV_CLOSE) StopThread();
    return common;
  }
  // The channel mapping may be asked of a library loaded for that one call.
  if (command != KVDRV_CHANNEL_MAPPING && !m_opened) return KVDRV_ERR_NOT_CONFIGURED;
  switch (command) {
    case KVDRV_ACQ_INIT:
      return Setup(reinterpret_cast<_KVTADD_Acquisition_Setup*>(parameter));
    case KVDRV_ACQ_RELEASE:
      StopThread();
      m_initialised = false;
      return KVDRV_OK;
    case KVDRV_ACQ_START:
      return Start();
    case KVDRV_ACQ_STOP:
      StopThread();
      return KVDRV_OK;
    case KVDRV_SET_MODE: {
      if (parameter < KVDRV_MODE_ACQUISITION || parameter > KVDRV_MODE_DEBLOCK) return KVDRV_ERR_MODE;
      std::lock_guard<std::mutex> guard(m_lock);
      const uint16_t mode = static_cast<uint16_t>(parameter);
      // Only a real change is announced: setting impedance mode twice queues one
      // KVDRV_PENDING_ETEST_ON. The comparison needs the former m_mode, so that is replaced last.
      if (mode == KVDRV_MODE_IMPEDANCE && m_mode != KVDRV_MODE_IMPEDANCE) Push(KVDRV_PENDING_ETEST_ON, {});
      if (mode != KVDRV_MODE_IMPEDANCE && m_mode == KVDRV_MODE_IMPEDANCE) Push(KVDRV_PENDING_ETEST_OFF, {});
      m_mode = mode;
      return KVDRV_OK;
    }
    case KVDRV_GET_MODE: {
      std::lock_guard<std::mutex> guard(m_lock);
      *reinterpret_cast<uint16_t*>(parameter) = m_mode;
      return KVDRV_OK;
    }
    case KVDRV_TRUE_FREQUENCY: {
      auto* info = reinterpret_cast<_KVTADD_Frequency_Info*>(parameter);
      if (info->wChannels < 1 || info->wChannels > KVDRV_MAX_CHANNELS || info->wBaseFrequency == 0)
        return KVDRV_ERR_BAD_INPUT;
      info->dTrueFrequency = settings.trueFrequency > 0 ? settings.trueFrequency : info->wBaseFrequency;
      return KVDRV_OK;
    }
    case KVDRV_TICK_COUNT: {
      uint32_t tick = TickNow();
      // A stopped amplifier reports KVDRV_TICK_NOT_NORMAL whatever the settings say, and
      // tickNotNormal outranks reportedTick: with both set, a reportedTick of 500 is not seen.
      if (tick != KVDRV_TICK_NOT_NORMAL && settings.tickNotNormal) tick = KVDRV_TICK_NOT_NORMAL;
      if (tick != KVDRV_TICK_NOT_NORMAL && settings.reportedTick) tick = settings.reportedTick;
      *reinterpret_cast<uint32_t*>(parameter) = tick;
      return KVDRV_OK;
    }
    case KVDRV_SUBSAMPLING:
      // Sub-sampled channels travel in full records; the reader takes the samples it needs.
      return m_initialised ? KVDRV_OK : KVDRV_ERR_NOT_CONFIGURED;
    case KVDRV_ESTIM_INIT: {
      auto* info = reinterpret_cast<_KVTADD_EStimulation_Info*>(parameter);
      std::memset(info, 0, sizeof *info);
      info->wCount = 3;
      for (int i = 0; i < 3; ++i) {
        std::snprintf(info->szList1[i], KVDRV_NAME_SIZE, "Stim%d", i + 1);
        std::snprintf(info->szList2[i], KVDRV_NAME_SIZE, "Ref%d", i + 1);
      }
      m_estimListed = true;
      return KVDRV_OK;
    }
    case KVDRV_ESTIM_START: {
      const auto* info = reinterpret_cast<const _KVTADD_EStimulation_Info*>(parameter);
      if (!m_estimListed) return KVDRV_ERR_NOT_CONFIGURED;
      // The indexes count from 0, so 0 to 2 choose among the three names that KVDRV_ESTIM_INIT
      // listed.
      return info->wIndex1 < 3 && info->wIndex2 < 3 ? KVDRV_OK : KVDRV_ERR_BAD_INPUT;
    }
    case KVDRV_ESTIM_STOP:
      return m_estimListed ? KVDRV_OK : KVDRV_ERR_NOT_CONFIGURED;
    case KVDRV_ETEST_INIT:
      return parameter ? KVDRV_OK : KVDRV_ERR_BAD_INPUT;
    case KVDRV_CHANNEL_MAPPING: {
      if (!(settings.capabilities & KVDRV_CAN_MAP_CHANNELS)) return KVDRV_ERR_NOT_SUPPORTED;
      auto* mapping = reinterpret_cast<_KVTADD_Channel_Mapping*>(parameter);
      uint16_t count = 0;
      for (const std::string& pair : settings.mapping) {
        if (count == KVDRV_MAX_CHANNELS) break;
        // Splits at the first dash: "C3-C4" gives C3 and C4, while a name without a dash goes
        // whole into the first electrode and leaves the second empty.
        const size_t dash = pair.find('-');
        std::snprintf(mapping->szElectrode1[count], KVDRV_NAME_SIZE, "%s", pair.substr(0, dash).c_str());
        std::snprintf(mapping->szElectrode2[count], KVDRV_NAME_SIZE, "%s",
                      dash == std::string::npos ? "" : pair.substr(dash + 1).c_str());
        ++count;
      }
      mapping->wCount = count;
      return KVDRV_OK;
    }
    default:
      return KVDRV_ERR_NOT_SUPPORTED;
  }
}

// Checks the ranges before it stores anything, so a refused set-up leaves the former one in force.
// It is refused during a run because Produce reads the sizes without the lock. The caller's record
// is also output: calibration values, flags and driver text are written back into it.
int32_t Amplifier::Setup(_KVTADD_Acquisition_Setup* setup) {
  if (m_running) return KVDRV_ERR_IN_USE;
  if (setup->wChannels < 1 || setup->wChannels > KVDRV_MAX_CHANNELS) return KVDRV_ERR_CHANNELS;
  if (setup->wSamplesPerRecord < 1 || setup->wSamplesPerRecord > KVDRV_MAX_SAMPLES) return KVDRV_ERR_SAMPLES;
  if (setup->wBaseFrequency < 1 || setup->wBaseFrequency > 20000) return KVDRV_ERR_BASE_FREQUENCY;
  m_samples = setup->wSamplesPerRecord;
  m_frequency = setup->wBaseFrequency;
  m_channels = setup->wChannels;
  m_event = setup->hDataEvent;
  const std::vector<simdriver::ChannelStandard> standards = simdriver::Settings().standards;
  for (int c = 0; c < m_channels; ++c) {
    const simdriver::ChannelStandard standard =
        static_cast<size_t>(c) < standards.size() ? standards[c] : simdriver::ChannelStandard();
    _KVTADD_Channel_Properties& channel = setup->Channels[c];
    channel.fStdCal1 = standard.values[0];
    channel.fStdCal2 = standard.values[1];
    channel.fStdCal3 = standard.values[2];
    channel.fStdCal4 = standard.values[3];
    // The caller's flags stay, but for the bit that lets the calibration be changed.
    if (!standard.modifiable) channel.nThree &= ~int32_t{2};
  }
  std::snprintf(setup->szDriverText, sizeof setup->szDriverText, "%s: %u channels at %u Hz", kDevice,
                static_cast<unsigned>(m_channels), static_cast<unsigned>(m_frequency));
  m_initialised = true;
  return KVDRV_OK;
}

// Begins a fresh run: entries left from the previous run are dropped, the mode returns to
// acquisition without a queued mode change, and m_start becomes tick 0. This is set before the
// thread exists, since Produce computes its first due time from m_start at once.
int32_t Amplifier::Start() {
  if (!m_initialised) return KVDRV_ERR_NOT_CONFIGURED;
  if (m_running) return KVDRV_ERR_IN_USE;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    m_pending.clear();
    m_stop = false;
    m_running = true;
    m_mode = KVDRV_MODE_ACQUISITION;
    m_start = std::chrono::steady_clock::now();
  }
  m_thread = std::thread([this] { Produce(); });
  return KVDRV_OK;
}

// May be called when nothing runs. Entries still queued stay fetchable until the next Start clears
// them.
void Amplifier::StopThread() {
  {
    std::lock_guard<std::mutex> guard(m_lock);
    // Set under the lock, so that Produce cannot check the flag and then sleep through the
    // notification.
    m_stop = true;
    m_running = false;
  }
  m_wake.notify_all();
  // Joined without the lock, which Produce needs to leave its wait or finish a record; holding it
  // here would deadlock.
  if (m_thread.joinable()) m_thread.join();
}

// Derives the tick from elapsed time, not from produced records, so it runs on while a pause holds
// records back. At 256 Hz, 2.5 seconds after the start give 640.
uint32_t Amplifier::TickNow() {
  std::lock_guard<std::mutex> guard(m_lock);
  if (!m_running) return KVDRV_TICK_NOT_NORMAL;
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
  return static_cast<uint32_t>(seconds * m_frequency);
}

void Amplifier::Produce() {
  const auto period = std::chrono::duration<double>(static_cast<double>(m_samples) / m_frequency);
  for (uint32_t index = 0;; ++index) {
    // Each due time is counted from m_start rather than from the last wake-up, so delays do not
    // add up. With 32 samples at 256 Hz a record lasts 0.125 s: index 0 is due at 0.125 s, index 3
    // at 0.5 s.
    const auto due = m_start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(period * (index + 1));
    {
      std::unique_lock<std::mutex> guard(m_lock);
      // The result is true only when m_stop is set; a timeout gives false and the record is due. A
      // due time already past does not wait, so late records are caught up.
      if (m_wake.wait_until(guard, due, [this] { return m_stop; })) return;
    }
    ProduceOne(index);
  }
}

void Amplifier::ProduceOne(uint32_t index) {
  const simdriver::AcquisitionSettings settings = simdriver::Settings();
  // The index in Produce goes on during a pause, so the ticks show a gap: with 32 samples per
  // record and indexes 4 and 5 paused, the record at tick 96 is followed by one at 192.
  if (settings.paused) return;
  const uint32_t tick = index * m_samples;
  // For 32 samples of 4 channels this is 16 + 32 * 4 * 2 = 272 bytes. Only the filler between head
  // and samples keeps the 0x7F; the rest is overwritten.
  std::vector<uint8_t> block(kSampleOffset + size_t{m_samples} * m_channels * 2, 0x7F);
  _KVTADD_Record head{tick, m_samples, m_channels, kSampleOffset};
  std::memcpy(block.data(), &head, sizeof head);
  auto* samples = reinterpret_cast<int16_t*>(block.data() + kSampleOffset);
  // Samples are interleaved by time, all channels of one tick before the next tick: with 4
  // channels, channel 2 of s = 3 lies at 3 * 4 + 2 = 14.
  for (uint32_t s = 0; s < m_samples; ++s)
    for (uint16_t c = 0; c < m_channels; ++c) samples[s * m_channels + c] =
          c == settings.heldChannel ? settings.heldValue : simdriver::SampleValue(c, tick + s);
  {
    // One lock covers the record and what belongs to it, so no mode change from the caller can be
    // queued between them.
    std::lock_guard<std::mutex> guard(m_lock);
    Push(KVDRV_PENDING_RECORD, std::move(block));
    if (m_mode == KVDRV_MODE_IMPEDANCE) {
      _KVTADD_Impedance_Values values{};
      for (int c = 0; c < 136; ++c) values.fValues[c] = c < m_channels ? 5.0f + 0.1f * c : -1.0f;
      Push(KVDRV_PENDING_IMPEDANCE, BytesOf(values));
    }
    if (index % 4 == 3) {
      _KVTADD_Status_Values status{};
      std::memcpy(status.Block, &index, sizeof index);
      Push(KVDRV_PENDING_STATUS, BytesOf(status));
    }
    // The first test keeps an annotationEvery of 0 out of the modulo. With 5, indexes 4, 9 and 14
    // get an annotation.
    if (settings.annotationEvery && index % settings.annotationEvery == settings.annotationEvery - 1) {
      _KVTADD_Annotation annotation{};
      annotation.dwValue1 = tick;
      annotation.wValue = 1;
      std::snprintf(annotation.szText, sizeof annotation.szText, "Marke %u", static_cast<unsigned>(index));
      Push(KVDRV_PENDING_ANNOTATION, BytesOf(annotation));
    }
    if (m_mode == KVDRV_MODE_DEBLOCK) {
      m_mode = KVDRV_MODE_ACQUISITION;
      Push(KVDRV_PENDING_DEBLOCK_OFF, {});
    }
  }
  // Comes after the queue is filled and the lock released, so a woken caller finds its data. The
  // time is noted before SetEvent, so that caller already sees this signal's time.
  if (settings.signalEvent) {
    simdriver::NoteSignal();
    SetEvent(ULongToHandle(m_event));
  }
}

void Amplifier::Push(uint16_t kind, std::vector<uint8_t> block) {
  if (m_pending.size() >= kMostPending) m_pending.pop_front();  // the device's buffer overflows
  m_pending.push_back({kind, std::move(block)});
}

// Serves only the front entry: a request for another kind fails and changes nothing. Moving the
// block into m_handedOut keeps its memory alive once the queue entry is gone, and gives up the
// block handed out before for that kind.
int32_t Amplifier::Fetch(uint16_t kind, intptr_t parameter) {
  std::lock_guard<std::mutex> guard(m_lock);
  if (m_pending.empty() || m_pending.front().kind != kind) return KVDRV_ERR_OPERATION;
  m_handedOut[kind] = std::move(m_pending.front().block);
  m_pending.pop_front();
  *reinterpret_cast<const void**>(parameter) = m_handedOut[kind].data();
  return KVDRV_OK;
}

}  // namespace

SIM_DRIVER_EXPORT int32_t KvDrvProc(int32_t command, intptr_t parameter) {
  // The call is logged even when it is made to fail; an injected failure returns here, before the
  // amplifier's state is touched.
  if (const int32_t failure = simdriver::Enter(kDriver, command, parameter)) return failure;
  return g_amplifier.Proc(command, parameter);
}
