/*
 * Checks the low-level readers of the recording, patient and log files on generated bytes, both
 * sound and deliberately damaged. For a recording the layout is read first and the block table
 * second, since the table is interpreted with the layout's channels and frequency. The patient
 * reader returns an image that has to be closed, while the log reader fills a vector of events.
 * Most damaged inputs are the sound bytes with one field changed or the end cut off, so that a
 * refusal has a single cause.
 */
#include "wavestore/formats/nihonkohden/nkfiles.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "nkfixture.h"
#include "platform/base/file.h"
#include "wavestore/formats/dos/dosbytes.h"
#include "testsupport/tempfolder.h"

using namespace wstest;

namespace {

class NkFiles : public ::testing::Test {
 protected:
  testsupport::TempFolder folder_{"wsnkfiles"};

  // A second write under the same name replaces the file, which is how the tests swap in damaged
  // content.
  std::string Write(const std::string& name, const Bytes& bytes) {
    const std::string path = folder_ / name;
    testsupport::WriteBytes(path, std::string(bytes.begin(), bytes.end()));
    return path;
  }
  // The layout and block table of an ".EEG" file of these bytes.
  nkfmt::LayoutError Read(const Bytes& bytes, nkfmt::NKLAYOUT* layout, std::vector<nkfmt::NKBLOCK>* blocks,
                          LONG* records) {
    CFile file;
    EXPECT_TRUE(file.Open(Write("R.EEG", bytes).c_str(), CFile::modeRead));
    const nkfmt::LayoutError error = nkfmt::ReadLayout(file, layout);
    // The block table is read only if the layout was accepted, so the caller sees the first error
    // of the two steps, and after a refused layout the blocks and the record count are left as
    // they were.
    return error != nkfmt::kLayoutOk ? error : nkfmt::ReadBlocks(file, *layout, blocks, records);
  }
};

// Letter case and trailing bytes don't matter, but the whole signature must lie within the given
// size: 8 bytes for "EEG-2100", 7 for "QI-403A".
TEST_F(NkFiles, SignaturesChooseTheNaming) {
  const struct {
    const char* bytes;
    size_t size;
    nkfmt::Naming naming;
  } cases[] = {
      {"EEG-2100", 8, nkfmt::kNaming2100}, {"dae-2100xyz", 11, nkfmt::kNaming2100},
      {"eeg-1100", 8, nkfmt::kNaming1100}, {"QI-403A\x7f", 8, nkfmt::kNaming1100},
      {"qi-403a", 7, nkfmt::kNaming1100},  {"EEG-110 ", 8, nkfmt::kNotNihonKohden},
      {"EEG-210", 7, nkfmt::kNotNihonKohden}, {"QI-403", 6, nkfmt::kNotNihonKohden},
  };
  for (const auto& c : cases)
    EXPECT_EQ(nkfmt::RecognizeSignature(reinterpret_cast<const BYTE*>(c.bytes), c.size), c.naming) << c.bytes;
}

// The duration is in tenths of a second and the result is rounded down. At 500 Hz a duration of
// 100 is 5000 samples, rounded to 4960; at 100 Hz it is 1000, rounded to 960. An unknown rate code
// gives 0 samples instead of an error.
TEST_F(NkFiles, BlockSamplesAreRoundedPerFrequency) {
  const struct {
    LONG duration;
    WORD rateCode;
    LONGLONG samples;
  } cases[] = {
      {100, 0xC1F4, 4960}, {100, 0xC0C8, 1984}, {100, 0xC3E8, 9920}, {100, 0xC064, 960},
      {1, 0xC064, 0},      {0, 0xC0C8, 0},      {100, 0xC0C9, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(nkfmt::BlockSamples(c.duration, nkfmt::FrequencyOfRateCode(c.rateCode)), c.samples) << c.duration;
  // 4960 samples are 77.5 records, of which 77 count; at 200 and 1000 Hz the rounded samples fill
  // 31 and 155 records exactly.
  EXPECT_EQ(nkfmt::BlockSamples(100, 500) / 64, 77);
  EXPECT_EQ(nkfmt::BlockSamples(100, 200) / 64, 31);
  EXPECT_EQ(nkfmt::BlockSamples(100, 1000) / 64, 155);
  // A record has 64 samples, each with one word per channel and one extra word: 64 * (2 + 1) * 2 =
  // 384 bytes.
  EXPECT_EQ(nkfmt::RecordBytes(2), 384u);
  // A duration near the 32-bit limit is counted in 64 bits.
  EXPECT_EQ(nkfmt::BlockSamples(0x7FFFFFFF, 1000), 0x7FFFFFFFLL * 100 / 320 * 320);
}

TEST_F(NkFiles, LayoutAndBlockTable) {
  NkRecordingLayout recording;
  // The values 255 and -3 together need codes that are signed and wider than a byte.
  recording.codes = {0, 42, 255, -3};
  recording.blocks.resize(2);
  recording.blocks[1].date[2] = 6;
  recording.blocks[1].time[0] = 9;
  // Durations of 30 and 40 records at 200 Hz.
  recording.blocks[0].duration = 30 * 64 * 10 / 200;
  // This is 128 tenths of a second, or 2560 samples, exactly 40 records, so rounding takes nothing
  // away.
  recording.blocks[1].duration = 40 * 64 * 10 / 200;
  const Bytes bytes = NkEeg(recording);
  nkfmt::NKLAYOUT layout;
  std::vector<nkfmt::NKBLOCK> blocks;
  LONG records = 0;
  ASSERT_EQ(Read(bytes, &layout, &blocks, &records), nkfmt::kLayoutOk);
  EXPECT_EQ(layout.frequency, 200);
  EXPECT_EQ(layout.storedChannels, 4);
  EXPECT_EQ(layout.codes[1], 42);
  EXPECT_EQ(layout.codes[2], 255);
  EXPECT_EQ(layout.codes[3], -3);
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0].firstRecord, 0);
  EXPECT_EQ(blocks[0].records, 30);
  EXPECT_EQ(blocks[1].firstRecord, 30);
  EXPECT_EQ(blocks[1].records, 40);
  EXPECT_EQ(records, 70);
  EXPECT_EQ(blocks[1].date[0], 98);
  EXPECT_EQ(blocks[1].date[2], 6);
  EXPECT_EQ(blocks[1].time[0], 9);
  // Record 30, the first of the second block, lies right after that block's channel entries.
  const ULONGLONG second = nkfmt::FirstRecordOffset(blocks[1].address, 4);
  // A block has 39 bytes and then 10 for each channel, here 40, before its first record. With 30
  // records of 640 bytes the second block's data starts 19358 bytes after the first block's
  // address.
  EXPECT_EQ(second, blocks[0].address + 39 + 40 + 30ull * nkfmt::RecordBytes(4) + 39 + 40);
  EXPECT_EQ(dosfmt::GetU16(bytes.data() + second), recording.word(1, 0, 0, 0));
}

// Two 500 Hz blocks of 4960 samples: 77 records each, the 32 samples left over in each block are no
// record, so the recording has 154 records and not 4960 x 2 / 64 = 155.
TEST_F(NkFiles, RecordsAreTheSumOfTheBlocks) {
  NkRecordingLayout recording;
  recording.rateCode = 0xC1F4;
  recording.blocks.assign(2, NkBlockLayout());
  recording.blocks[0].duration = recording.blocks[1].duration = 100;
  nkfmt::NKLAYOUT layout;
  std::vector<nkfmt::NKBLOCK> blocks;
  LONG records = 0;
  ASSERT_EQ(Read(NkEeg(recording), &layout, &blocks, &records), nkfmt::kLayoutOk);
  EXPECT_EQ(blocks[1].firstRecord, 77);
  EXPECT_EQ(records, 154);
}

// Each case must give its own error code, not merely fail, so the order of the reader's checks
// matters where a file is wrong in more than one way.
TEST_F(NkFiles, RefusedLayouts) {
  const NkRecordingLayout good;
  const Bytes whole = NkEeg(good);
  // The damaged fields are the control block's address at 146 and, in the control block at 1024,
  // the number of data blocks at 17 and the first block's address at 18.
  const struct {
    const char* what;
    std::function<Bytes()> make;
    nkfmt::LayoutError error;
  } cases[] = {
      {"cut inside the data", [&] { return Bytes(whole.begin(), whole.end() - 1); }, nkfmt::kLayoutShort},
      {"cut inside the channel entries",
       [&] { return Bytes(whole.begin(), whole.begin() + dosfmt::GetU32(whole.data() + 1024 + 18) + 39 + 15); },
       nkfmt::kLayoutShort},
      {"control block past the end", [&] { Bytes b = whole; Set32(b, 146, 0xFFFFFFF0u); return b; },
       nkfmt::kLayoutShort},
      {"device block cut", [&] { return Bytes(whole.begin(), whole.begin() + 149); }, nkfmt::kLayoutShort},
      {"data block address past the end", [&] { Bytes b = whole; Set32(b, 1024 + 18, 0x7FFFFFFF); return b; },
       nkfmt::kLayoutShort},
      {"no data block", [&] { Bytes b = whole; b[1024 + 17] = 0; return b; }, nkfmt::kLayoutNoBlocks},
      {"80 stored channels",
       [] { NkRecordingLayout s; s.codes.assign(80, 3); return NkEeg(s); }, nkfmt::kLayoutTooManyChannels},
      {"44 data blocks",
       [] { NkRecordingLayout s; s.blocks.assign(44, NkBlockLayout()); return NkEeg(s); }, nkfmt::kLayoutTooManyBlocks},
      {"duration 0", [] { NkRecordingLayout s; s.blocks[0].duration = 0; return NkEeg(s); },
       nkfmt::kLayoutBadDuration},
      {"unknown rate code", [] { NkRecordingLayout s; s.rateCode = 0xC0C9; s.blocks[0].records = 2; return NkEeg(s); },
       nkfmt::kLayoutBadFrequency},
      {"a year of records past the file",
       [] { NkRecordingLayout s; s.blocks[0].duration = 0x7FFFFFFF; s.blocks[0].records = 1; return NkEeg(s); },
       nkfmt::kLayoutShort},
  };
  for (const auto& c : cases) {
    nkfmt::NKLAYOUT layout;
    std::vector<nkfmt::NKBLOCK> blocks;
    LONG records = -1;
    EXPECT_EQ(Read(c.make(), &layout, &blocks, &records), c.error) << c.what;
  }
  // The largest accepted layout has 79 channels and 43 blocks; one more of either is refused
  // above. Each default block holds 3 records.
  nkfmt::NKLAYOUT layout;
  std::vector<nkfmt::NKBLOCK> blocks;
  LONG records = 0;
  NkRecordingLayout most;
  most.codes.assign(79, 3);
  most.blocks.assign(43, NkBlockLayout());
  EXPECT_EQ(Read(NkEeg(most), &layout, &blocks, &records), nkfmt::kLayoutOk);
  EXPECT_EQ(records, 43 * 3);
}

TEST_F(NkFiles, PatientBlocksAreReadIntoTheirSlots) {
  // Descriptors (4, 6), (2, 0), (1, 5): 12 bytes of descriptors, then 18 bytes of names and values.
  const Bytes pnt = NkPnt({{{"NAME", "VALUE1"}, {"ID", ""}, {"S", "Femal"}}, {{"X", "second"}}});
  // Each block opens with 18 bytes, followed by 4 bytes per descriptor and then the names and
  // values. The second block has one descriptor and the 7 bytes of "X" and "second", which makes
  // 1101 bytes in all.
  ASSERT_EQ(pnt.size(), 1024u + 18 + 12 + 18 + 18 + 4 + 7);
  Write("P.EEG", NkEeg(NkRecordingLayout()));
  Write("P.PNT", pnt);
  // The path of the recording is enough: the reader opens the ".PNT" beside it. The image must be
  // released with nk_pnt_close, so that function is the deleter.
  std::unique_ptr<NKPNTFILE, int (*)(NKPNTFILE*)> image(nk_pnt_open((folder_ / "P.EEG").c_str()), &nk_pnt_close);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(nk_pnt_value(image.get(), 0, 0), "VALUE1");
  EXPECT_EQ(nk_pnt_value(image.get(), 0, 1), "");
  EXPECT_EQ(nk_pnt_value(image.get(), 0, 2), "Femal");
  EXPECT_EQ(nk_pnt_value(image.get(), 1, 0), "second");
  // A slot outside the table or one that was not filled gives an empty string, not null, so
  // callers can use the result unchecked.
  EXPECT_STREQ(nk_pnt_param(image.get(), 0, 200), "");
  EXPECT_STREQ(nk_pnt_param(image.get(), 50, 0), "");

  // One byte less and the second block's value runs past the end.
  Write("P.PNT", Bytes(pnt.begin(), pnt.end() - 1));
  EXPECT_EQ(nk_pnt_open((folder_ / "P.EEG").c_str()), nullptr);
  Write("P.PNT", Bytes(pnt.begin(), pnt.begin() + 1000));
  EXPECT_EQ(nk_pnt_open((folder_ / "P.EEG").c_str()), nullptr);
  Bytes far = pnt;
  // Block addresses lie 20 bytes apart from offset 146, so this one belongs to the second block.
  // An address this close to the 32-bit limit must not wrap round when a length is added.
  Set32(far, 146 + 20, 0xFFFFFFFFu);
  Write("P.PNT", far);
  EXPECT_EQ(nk_pnt_open((folder_ / "P.EEG").c_str()), nullptr);
}

// Too much patient data is shortened, not refused: a value keeps 182 characters and a block keeps
// its first 123 items, numbers 0 to 122.
TEST_F(NkFiles, OverlongPatientDataIsCut) {
  std::vector<std::pair<std::string, std::string>> items(130, {"N", "v"});
  items[0] = {std::string(40, 'n'), std::string(200, 'v')};
  items[122].second = "last kept";
  items[123].second = "dropped";
  Write("C.PNT", NkPnt({items}));
  std::unique_ptr<NKPNTFILE, int (*)(NKPNTFILE*)> image(nk_pnt_open((folder_ / "C.PNT").c_str()), &nk_pnt_close);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(nk_pnt_value(image.get(), 0, 0), CString(std::string(182, 'v').c_str()));
  // The item after the overlong one is still read correctly, so the reader moves on by the stored
  // length and not by the shortened one.
  EXPECT_EQ(nk_pnt_value(image.get(), 0, 1), "v");
  EXPECT_EQ(nk_pnt_value(image.get(), 0, 122), "last kept");
  EXPECT_STREQ(nk_pnt_param(image.get(), 0, 123), "");
}

// Elapsed time and stamp are split into pairs of digits: "000105" gives 0, 1, 5 and the stamp
// starts with the year 98 and ends with the second 12. Texts are cut at 20 characters.
TEST_F(NkFiles, LogEvents) {
  const Bytes log = NkLog({{"Eyes open", "000105", "980305134612"}, {std::string(25, 'T'), "010000", "980305144507"}});
  CFile file;
  ASSERT_TRUE(file.Open(Write("L.LOG", log).c_str(), CFile::modeRead));
  std::vector<nkfmt::NKLOGEVENT> events;
  ASSERT_TRUE(nkfmt::ReadLogEvents(file, &events));
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].text, "Eyes open");
  EXPECT_EQ(events[0].elapsed[1], 1);
  EXPECT_EQ(events[0].elapsed[2], 5);
  EXPECT_EQ(events[0].stamp[0], 98);
  EXPECT_EQ(events[0].stamp[5], 12);
  EXPECT_EQ(events[1].text, CString(std::string(20, 'T').c_str()));
  // The same file object is opened again for each case below, and the file is rewritten before
  // that, so it has to be closed first.
  file.Close();

  // In the last case the events start 20 bytes into the block at 1024 and open with a 20-byte
  // text, so the two changed bytes are the first digits of the elapsed time.
  const struct {
    const char* what;
    Bytes bytes;
  } refused[] = {
      {"event past the end", Bytes(log.begin(), log.end() - 1)},
      {"block address past the end", [&] { Bytes b = log; Set32(b, 146, 5000); return b; }()},
      {"no count", Bytes(log.begin(), log.begin() + 145)},
      {"elapsed time not a number", [&] { Bytes b = log; b[1024 + 20 + 20] = 'x'; b[1024 + 20 + 21] = 'y'; return b; }()},
  };
  for (const auto& c : refused) {
    ASSERT_TRUE(file.Open(Write("L.LOG", c.bytes).c_str(), CFile::modeRead));
    EXPECT_FALSE(nkfmt::ReadLogEvents(file, &events)) << c.what;
    // The vector still held the two events of the sound log before the first case, so being empty
    // shows that a refusal clears it.
    EXPECT_TRUE(events.empty());
    file.Close();
  }
}

}  // namespace
