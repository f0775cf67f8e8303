// The files of a BMSI recording: the ".EEG" header and its file types, the two sample codings with the
// byte-offset-to-sample rule, the ".TAG" records, ".PTR" lines, ".PRO" files, "SYSTEM.DAT",
// "bmsifile.ini" and the date and time texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bmsifixture.h"
#include "testsupport/tempfolder.h"
#include "usertemplates.h"
#include "wavestore/formats/bmsi/bmsieeg.h"
#include "wavestore/formats/bmsi/bmsiprotocol.h"
#include "wavestore/formats/bmsi/bmsitag.h"
#include "wavestore/formats/bmsi/bmsitext.h"

using namespace wstest::bmsigen;
using wstest::Bytes;

namespace {

// The views are passed on within the same statement when made from a temporary; data needed for
// longer is kept in a named variable first.
bmsi::CByteView View(const Bytes& b) { return bmsi::CByteView(b); }
bmsi::CByteView View(const std::string& s) {
  return bmsi::CByteView(reinterpret_cast<const BYTE*>(s.data()), s.size());
}

// ---- Sample file ---------------------------------------------------------------------------------------------

TEST(BmsiEeg, OffsetsOfCoding2BlocksAndCoding1Words) {
  const bmsi::SFileTypeInfo* type11 = bmsi::GetFileTypeInfo(11);
  ASSERT_NE(type11, nullptr);
  EXPECT_EQ(type11->nHeaderSize, 796u);
  const bmsi::CDataLayout blocks(type11->nCoding, 20, 200);
  ASSERT_TRUE(blocks.IsValid());
  EXPECT_EQ(blocks.GetUnitSamples(), 40);
  EXPECT_EQ(blocks.GetUnitBytes(), 820u);
  // With 20 channels a block starts with sample 0 in 2 bytes per channel, 40 bytes, followed by 39
  // samples of 1 byte per channel: 40 + 39 * 20 = 820. Offset 60 is thus (60 - 40) / 20 + 1 =
  // sample 2, and 860 is sample 1 of the second block, 41. An offset inside a sample gives that
  // sample; a negative one gives -1.
  struct {
    LONGLONG offset;
    LONG sample;
  } const cases[] = {{0, 0}, {39, 0}, {40, 1}, {59, 1}, {60, 2}, {819, 39}, {820, 40}, {859, 40}, {860, 41}, {-1, -1}};
  for (const auto& c : cases) EXPECT_EQ(blocks.ComputeOffsetSample(c.offset), c.sample) << "offset " << c.offset;

  // Coding 1 has no blocks: a sample is 20 * 2 = 40 bytes throughout, so 839 / 40 is still sample
  // 20.
  const bmsi::CDataLayout words(bmsi::GetFileTypeInfo(3)->nCoding, 20, 200);
  EXPECT_EQ(words.ComputeOffsetSample(820), 20);
  EXPECT_EQ(words.ComputeOffsetSample(839), 20);
  EXPECT_EQ(words.ComputeOffsetSample(840), 21);
}

TEST(BmsiEeg, LayoutsWithoutBlockSizeOrChannelsAreRefused) {
  // A block holds a fifth of a second, 200 / 5 = 40 samples; 4 / 5 rounds down to none, while 5 Hz
  // gives one.
  EXPECT_FALSE(bmsi::CDataLayout(2, 20, 4).IsValid());  // no sample per block below 5 Hz
  EXPECT_TRUE(bmsi::CDataLayout(2, 20, 5).IsValid());
  // Coding 1 does not derive its unit from the frequency, so 4 Hz is accepted.
  EXPECT_TRUE(bmsi::CDataLayout(1, 20, 4).IsValid());
  // Channel counts run from 1 to 128, and codings other than 1 and 2 are refused.
  EXPECT_FALSE(bmsi::CDataLayout(1, 0, 200).IsValid());
  EXPECT_FALSE(bmsi::CDataLayout(1, 129, 200).IsValid());
  EXPECT_FALSE(bmsi::CDataLayout(3, 20, 200).IsValid());
  // A refused layout can still be asked; it answers -1, the same value as for no sample.
  EXPECT_EQ(bmsi::CDataLayout(2, 20, 4).ComputeOffsetSample(100), -1);
  EXPECT_EQ(bmsi::CDataLayout(2, 20, 4).ComputeMaxSample(100000), -1);
}

TEST(BmsiEeg, OnlyCompleteRecordsCount) {
  // Coding 1, 2 channels: a record is 256 bytes. Coding 2, 2 channels at 200 Hz: blocks of 40 samples in
  // 82 bytes, 64 samples need 1.6 blocks.
  const bmsi::CDataLayout words(1, 2, 200), blocks(2, 2, 200);
  // A block of 2 channels is 4 + 39 * 2 = 82 bytes. Record 0 needs 64 samples, 40 from the first
  // block and 24 from the second, which take 4 + 23 * 2 bytes; one byte less and there is no
  // record. 16 blocks hold 640 samples, exactly 10 records. For coding 1, 2 * 256 + 255 bytes are
  // two records, so the last sample is 127.
  struct {
    const bmsi::CDataLayout& layout;
    LONGLONG length;
    LONG last;
  } const cases[] = {
      {words, 0, -1},         {words, 255, -1},        {words, 256, 63},        {words, 2 * 256 + 255, 127},
      {words, 3 * 256, 191},  {blocks, 82, -1},        {blocks, 82 + 4 + 23 * 2, 63},
      {blocks, 82 + 4 + 22 * 2 + 1, -1},  // sample 63 cut short: no whole record
      {blocks, 82 * 16, 639},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.layout.ComputeMaxSample(c.length), c.last) << "length " << c.length;
    // A last sample of -1 gives 0 records, so both functions must agree on what counts as
    // complete.
    EXPECT_EQ(c.layout.ComputeNumRecords(c.length), (c.last + 1) / 64) << "length " << c.length;
  }
}

TEST(BmsiEeg, Coding1WordsKeepTheAdcBitsOnly) {
  const bmsi::CDataLayout layout(1, 1, 200);
  Bytes unit;
  // With 12 bits the low 12 are kept and 2048 is subtracted: 0x0FFF is 4095 - 2048 = 2047, and
  // 0xF800 is cut to 0x0800, which is 0.
  const unsigned words[] = {0x0800, 0x0FFF, 0x0000, 0xF800, 0x1FFF};
  // One channel has 64 words in a unit; the five test words repeat to fill it.
  for (size_t i = 0; i < 64; ++i) wstest::Put16(unit, words[i % 5]);
  std::vector<short> values(64);
  ASSERT_TRUE(layout.DecodeUnit(View(unit), 12, values.data(), values.size()));
  EXPECT_EQ(values[0], 0);
  EXPECT_EQ(values[1], 2047);
  EXPECT_EQ(values[2], -2048);
  EXPECT_EQ(values[3], 0);     // bits above bit 11 are not part of the sample
  EXPECT_EQ(values[4], 2047);
  // A unit cut short or an output too small decodes nothing.
  EXPECT_FALSE(layout.DecodeUnit(View(Bytes(unit.begin(), unit.end() - 1)), 12, values.data(), values.size()));
  // The output must have room for all 64 values of the unit, so 63 is refused.
  EXPECT_FALSE(layout.DecodeUnit(View(unit), 12, values.data(), 63));
}

// Every file type with header: the generated file's header, parameters, embedded protocol and samples.
TEST(BmsiEeg, FileTypesReadTheirHeaderAndSamples) {
  // Type 4 is missing because it is refused, as the test of other types below checks.
  for (int type : {3, 5, 6, 7, 8, 9, 10, 11, 12}) {
    SCOPED_TRACE("type " + std::to_string(type));
    EegShape shape;
    shape.type = type;
    shape.channels = 3;
    shape.frequency = 50;
    shape.labels = {"FP1", "C3", "O1"};
    // 128 samples are two whole records of 64.
    shape.samples = Ramp(3, 128);
    const Bytes file = EegFile(shape);

    bmsi::SEegHeader header;
    // The common header is read without knowing the type; its file type then selects the rest of
    // the header.
    ASSERT_TRUE(bmsi::ParseEegHeader(View(file), header));
    EXPECT_EQ(header.strName, "Muster, Erika");
    EXPECT_EQ(header.strId, "P-4711");
    EXPECT_EQ(header.strComment, "Routine");
    EXPECT_EQ(header.strProtocolCode, "AB");
    EXPECT_EQ(header.strDate, "7-Jan-1998");
    EXPECT_EQ(header.strTime, "10:05:30");
    EXPECT_EQ(header.nFileType, type);
    EXPECT_EQ(header.nFrequency, 50);
    EXPECT_EQ(header.nChannels, 3);

    bmsi::SEegTypeInfo info;
    CString error;
    ASSERT_TRUE(bmsi::ParseEegTypeInfo(View(file), type, info, error)) << static_cast<LPCSTR>(error);
    // The expected header size, coding and bits come from the fixture that wrote the file, so
    // writer and reader are checked against each other.
    ASSERT_EQ(info.pType->nHeaderSize, static_cast<size_t>(HeaderSize(type)));
    EXPECT_EQ(info.pType->nCoding, Coding(type));
    EXPECT_EQ(info.nBits, Bits(type));
    // Type 3 carries no protocol, so a reader of such a file has to make or find one; the other
    // types embed it in the header.
    if (type == 3) {
      EXPECT_EQ(info.nGain, 1000);
      EXPECT_FLOAT_EQ(info.fVoltRange, 2.0f);
      EXPECT_TRUE(info.protocol.IsEmpty());
    } else {
      // Types 7 to 10 give a gain of 1350; 5, 6, 11 and 12 give 5000.
      EXPECT_EQ(info.nGain, type >= 7 && type <= 10 ? 1350 : 5000);
      EXPECT_FLOAT_EQ(info.fVoltRange, 3.0f);
      const bmsi::CProtocolStruct protocol(info.protocol);
      ASSERT_TRUE(protocol.IsSupported());
      EXPECT_EQ(protocol.GetName(), "Embedded");
      EXPECT_EQ(protocol.GetCode(), "AB");
      EXPECT_EQ(protocol.GetChannelCount(), 3);
      EXPECT_EQ(protocol.GetLabel(1), "C3");
    }

    const bmsi::CDataLayout layout(info.pType->nCoding, 3, 50);
    const bmsi::CByteView data = View(file).From(info.pType->nHeaderSize);
    // In coding 2 at 50 Hz a block has 10 samples, so the data are 13 blocks with 130 samples. The
    // two extra ones do not make a third record.
    EXPECT_EQ(layout.ComputeNumRecords(static_cast<LONGLONG>(data.Size())), 2);
    std::vector<short> values(static_cast<size_t>(layout.GetUnitSamples()) * 3);
    int checked = 0;
    // The unit is 64 samples in coding 1 and 10 in coding 2; the loop depends only on the layout,
    // so it serves both.
    for (size_t u = 0; (u + 1) * layout.GetUnitBytes() <= data.Size(); ++u) {
      ASSERT_TRUE(layout.DecodeUnit(data.Part(u * layout.GetUnitBytes(), layout.GetUnitBytes()), info.nBits,
                                    values.data(), values.size()));
      for (int j = 0; j < layout.GetUnitSamples(); ++j) {
        const int s = static_cast<int>(u) * layout.GetUnitSamples() + j;
        // The last block of coding 2 reaches to sample 129, beyond the ramp that was written.
        if (s >= 128) break;
        // Decoded values are interleaved: all channels of one sample, then the next sample.
        for (int c = 0; c < 3; ++c) ASSERT_EQ(values[static_cast<size_t>(j) * 3 + c], RampValue(s, c)) << s;
        ++checked;
      }
    }
    // Without this count the test would also pass if no unit had been decoded.
    EXPECT_EQ(checked, 128);
  }
}

TEST(BmsiEeg, HeadersOfOtherTypesOrCutShortAreRefused) {
  EegShape shape;
  const Bytes file = EegFile(shape);
  bmsi::SEegTypeInfo info;
  CString error;
  // 4 lies between supported types and 13 just above them, so a mere range check would not do.
  for (int type : {0, 1, 2, 4, 13, 14, 15, 255}) {
    EXPECT_FALSE(bmsi::ParseEegTypeInfo(View(file), type, info, error)) << type;
    EXPECT_EQ(error, "Unsupported BMSI file type");
  }
  // One byte less than the header of type 11. The message has to name the size needed, 796.
  EXPECT_FALSE(bmsi::ParseEegTypeInfo(View(file).Part(0, 795), 11, info, error));
  EXPECT_NE(error.Find("796"), -1);
  bmsi::SEegHeader header;
  // The common header is checked for its length separately from the type's own header.
  EXPECT_FALSE(bmsi::ParseEegHeader(View(file).Part(0, 255), header));
}

// ---- Tagged status file ----------------------------------------------------------------------------------------

TEST(BmsiTag, EveryTagIsRead) {
  const Bytes protocol = ProtocolStruct(7, "XY", "Tagged", {"FP1", "FP2"});
  const Bytes montage = MontageStruct(7, "Bipolar", {}, {{0, 1}});
  const Bytes detection = MontageStruct(7, "Spikes", {}, {{1, 0}});
  // Tags 261 and 999 have no field in the result and must be passed over without disturbing the
  // records after them. Tag 266 comes twice and the last record is a mark of the wrong size.
  const Bytes tag = Concat({TagText(256, "Muster ,  Erika"), TagText(257, " P-1 "), TagText(258, "2-Feb-1970"),
                            TagText(259, "female"), TagText(260, "Bemerkung"), TagText(261, "unused"),
                            TagText(262, "7-Jan-1998"), TagText(263, "10:00:00"), TagRecord(264, protocol),
                            TagRecord(265, montage), TagRecord(266, detection), TagRecord(266, detection),
                            TagInt16(269, 2), TagInt16(270, 256), TagInt16(271, 12), TagInt16(272, 1350),
                            TagInt16(273, 7000), TagInt16(999, 1), SectionMark(884167200, 0, 3),
                            EventMark(2, 400), EventMark(1, 500, 30, 2), EventMark(3, 600, 36, 3),
                            TagRecord(513, Bytes(11, 0))});
  bmsi::STagFile file;
  bmsi::ParseTagFile(View(tag), file);
  // Blanks are trimmed only at the ends of a text, as the identifier shows; those around the comma
  // stay, and SplitNameString deals with them.
  EXPECT_EQ(file.strName, "Muster ,  Erika");
  EXPECT_EQ(file.strId, "P-1");
  EXPECT_EQ(file.strBirthDate, "2-Feb-1970");
  // Sex is 2 for a text beginning with f, 1 for m and 0 for anything else.
  EXPECT_EQ(file.nSex, 2);
  EXPECT_EQ(file.strComment, "Bemerkung");
  EXPECT_EQ(file.strDate, "7-Jan-1998");
  EXPECT_EQ(file.strTime, "10:00:00");
  EXPECT_EQ(file.protocol.nVersion, 7);
  EXPECT_EQ(file.protocol.bytes, protocol);
  ASSERT_EQ(file.montages.size(), 2u);  // one detection montage per file
  EXPECT_EQ(file.montages[0].bytes, montage);
  EXPECT_FALSE(file.montages[0].bDetection);
  EXPECT_TRUE(file.montages[1].bDetection);
  // An index into montages, not a count; the event collector is given it to mark the montage whose
  // traces the event channels refer to.
  EXPECT_EQ(file.nDetectionMontage, 1);
  EXPECT_EQ(file.nChannels, 2);
  EXPECT_EQ(file.nFrequency, 256);
  EXPECT_EQ(file.nBits, 12);
  EXPECT_EQ(file.nGain, 1350);
  // The stored number is divided by 2000: 7000 gives 3.5.
  EXPECT_FLOAT_EQ(file.fVoltRange, 3.5f);
  ASSERT_EQ(file.marks.size(), 4u);  // the mark of 11 bytes is none
  EXPECT_TRUE(file.marks[0].bSection);
  // Seconds since 1970 taken as clock time without a zone: 884167200 is 7 January 1998, 10:00:00,
  // the same as the date and time texts of this file.
  EXPECT_EQ(file.marks[0].nStartTime, 884167200);
  EXPECT_EQ(file.marks[0].nOffset, 0);
  EXPECT_EQ(file.marks[0].nCode, 3);
  EXPECT_FALSE(file.marks[1].bSection);
  EXPECT_EQ(file.marks[1].nCode, 2);
  EXPECT_EQ(file.marks[1].nOffset, 400);
  // A mark written without a channel reads as channel 0; the next two carry one.
  EXPECT_EQ(file.marks[1].nChannel, 0);
  EXPECT_EQ(file.marks[2].nChannel, 2);
  EXPECT_EQ(file.marks[3].nChannel, 3);
  EXPECT_EQ(file.marks[3].nOffset, 600);
}

TEST(BmsiTag, DataParametersDefaultWhenAbsent) {
  bmsi::STagFile file;
  // Only channels and frequency are present; bits, gain and voltage range must still hold usable
  // values.
  bmsi::ParseTagFile(View(Concat({TagInt16(269, 4), TagInt16(270, 200)})), file);
  EXPECT_EQ(file.nBits, 10);
  EXPECT_EQ(file.nGain, 5000);
  EXPECT_FLOAT_EQ(file.fVoltRange, 3.0f);
  // 6000 / 2000 is 3.0, the value that also applies when the tag is absent.
  bmsi::ParseTagFile(View(TagInt16(273, 6000)), file);
  EXPECT_FLOAT_EQ(file.fVoltRange, 3.0f);
}

TEST(BmsiTag, RecordsOfTheWrongSizeOrCutShort) {
  // Sex: first letter in any case; a protocol or montage of another size is left out; a 16-bit value of
  // one byte too; a record whose length runs past the end ends the reading, what came before stands.
  Bytes tail = TagText(260, "never read");
  // The record's length still counts the byte removed here, so it runs past the end and its text
  // must not appear as the comment.
  tail.resize(tail.size() - 1);
  const Bytes tag = Concat({TagText(259, "m"), TagRecord(264, Bytes(549, 0)), TagRecord(265, Bytes(1257, 0)),
                            TagRecord(271, Bytes(1, 9)), TagText(257, "ID"), tail});
  bmsi::STagFile file;
  // A record of the wrong size costs only itself: the identifier after three of them is still
  // read.
  bmsi::ParseTagFile(View(tag), file);
  EXPECT_EQ(file.nSex, 1);
  EXPECT_TRUE(file.protocol.IsEmpty());
  EXPECT_TRUE(file.montages.empty());
  EXPECT_EQ(file.nBits, 10);
  EXPECT_EQ(file.strId, "ID");
  EXPECT_EQ(file.strComment, "");
  // A letter that is neither m nor f gives 0, unknown, and not the 1 of the file before.
  bmsi::ParseTagFile(View(TagText(259, "X")), file);
  EXPECT_EQ(file.nSex, 0);
}

// ---- Pointer file ----------------------------------------------------------------------------------------------

TEST(BmsiPtr, LinesUpToTheFirstWithoutThreeNumbers) {
  bool complete = false;
  // The complete flag says whether every line was read. AddPtrSections needs it to decide if the
  // section of the last line may be recorded.
  auto lines = bmsi::ParsePtrFile(View(PtrText({{36000, 796, 1}, {39600, 82796, 2}})), complete);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(complete);
  EXPECT_EQ(lines[1].nSeconds, 39600);
  EXPECT_EQ(lines[1].nOffset, 82796);
  EXPECT_EQ(lines[1].nCode, 2u);
  // Blanks, tabs and text after the third number do no harm. The second line has only two numbers
  // and ends the reading, so the third is not reached although it is well formed.
  lines = bmsi::ParsePtrFile(View(std::string("  1\t796 3 trailing\n2 900\n3 1000 1\n")), complete);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_FALSE(complete);
  EXPECT_EQ(lines[0].nCode, 3u);
  // 99999999999 does not fit into 32 bits, and such a line counts as one without three numbers.
  lines = bmsi::ParsePtrFile(View(std::string("1 99999999999 0\n")), complete);
  EXPECT_TRUE(lines.empty());
  EXPECT_FALSE(complete);
}

// ---- Protocol file, installation, settings ---------------------------------------------------------------------

TEST(BmsiPro, VersionsFiveToSeven) {
  const Bytes protocol6 = ProtocolStruct(6, "P6", "Sechs", {"C3", "C4"});
  const Bytes protocol7 = ProtocolStruct(7, "P7", "Sieben", {"C3", "C4"});
  struct {
    int version;
    Bytes protocol;
    int montageVersion;
    const char* code;
  } const cases[] = {{5, protocol6, 5, "P6"}, {6, protocol6, 6, "P6"}, {7, protocol7, 7, "P7"}};
  for (const auto& c : cases) {
    SCOPED_TRACE("version " + std::to_string(c.version));
    const Bytes pro = ProFile(c.version, c.protocol,
                              {MontageStruct(c.montageVersion, "Eins", {0}, {{0, -1}}),
                               MontageStruct(c.montageVersion, "Zwei", {}, {{1, 0, 3}})});
    bmsi::SProFile file;
    CString error;
    ASSERT_TRUE(bmsi::ParseProFile(View(pro), file, error)) << static_cast<LPCSTR>(error);
    EXPECT_EQ(file.nVersion, c.version);
    EXPECT_EQ(file.protocol.nVersion, c.version == 7 ? 7 : 6);
    EXPECT_EQ(bmsi::CProtocolStruct(file.protocol).GetCode(), c.code);
    ASSERT_EQ(file.montages.size(), 2u);
    EXPECT_EQ(file.montages[1].nVersion, c.montageVersion);
    const bmsi::CMontageStruct second(file.montages[1]);
    EXPECT_EQ(second.GetName(), "Zwei");
    // The trace given as {1, 0, 3} comes back as first channel, second channel and colour.
    bmsi::STrace trace;
    ASSERT_TRUE(second.GetTrace(0, trace));
    EXPECT_EQ(trace.nFirst, 1);
    EXPECT_EQ(trace.nSecond, 0);
    EXPECT_EQ(trace.nColor, 3);
    // A montage has room for 128 traces whatever number was defined. The last one can be read here
    // but is not in use.
    ASSERT_TRUE(second.GetTrace(127, trace));
    EXPECT_FALSE(trace.IsUsed(2));
    // The list {0} names the channels in the average, so channel 1 is outside it.
    EXPECT_TRUE(bmsi::CMontageStruct(file.montages[0]).IsInAverage(0));
    EXPECT_FALSE(bmsi::CMontageStruct(file.montages[0]).IsInAverage(1));
    CString code;
    // The peek finds the code without filling an SProFile and has to agree with the full parse for
    // each version.
    ASSERT_TRUE(bmsi::PeekProFile(View(pro), code));
    EXPECT_EQ(code, c.code);
  }
}

TEST(BmsiPro, UnsupportedVersionsAndPartialStructuresFail) {
  const Bytes protocol6 = ProtocolStruct(6, "P6", "Sechs", {"C3"});
  bmsi::SProFile file;
  CString error;
  // 4 and 8 are the nearest values outside the supported range of 5 to 7.
  for (int version : {4, 8, -1}) {
    EXPECT_FALSE(bmsi::ParseProFile(View(ProFile(version, protocol6, {})), file, error));
    EXPECT_EQ(error, "Unsupported BMSI protocol structure version");
  }
  Bytes partial = ProFile(6, protocol6, {MontageStruct(6, "M", {}, {})});
  // Unlike a ".TAG" file, of which the part before a cut stands, a ".PRO" file with an incomplete
  // montage fails as a whole.
  partial.pop_back();
  EXPECT_FALSE(bmsi::ParseProFile(View(partial), file, error));
  EXPECT_FALSE(bmsi::ParseProFile(View(Bytes(300, 0)).Part(0, 1), file, error));
  // Here the protocol itself is cut, to 100 bytes, with no montage behind it.
  const Bytes cut = Bytes(protocol6.begin(), protocol6.begin() + 100);
  EXPECT_FALSE(bmsi::ParseProFile(View(ProFile(6, cut, {})), file, error));
  // A protocol without montages is a complete file. The same object was used for the failed
  // attempts, and its montage list must be empty now.
  EXPECT_TRUE(bmsi::ParseProFile(View(ProFile(6, protocol6, {})), file, error));
  EXPECT_TRUE(file.montages.empty());
  CString code;
  // The peek checks the version as well and gives no code for a file that the full parse would
  // refuse.
  EXPECT_FALSE(bmsi::PeekProFile(View(ProFile(4, protocol6, {})), code));
}

TEST(BmsiInstallation, SystemDatNamesTheProtocolFolder) {
  CString folder;
  // A relative folder is appended to the installation folder; one with a drive replaces it, and
  // then the installation folder plays no part.
  ASSERT_TRUE(bmsi::ParseSystemDat(View(SystemDat(300, "PROTOCOL")), "D:\\BMSI", folder));
  EXPECT_EQ(folder, "D:\\BMSI\\PROTOCOL");
  ASSERT_TRUE(bmsi::ParseSystemDat(View(SystemDat(300, "E:\\PRO")), "D:\\BMSI\\", folder));
  EXPECT_EQ(folder, "E:\\PRO");
  // The number must be 300 in this test; 299 is refused although the folder is the same. A file
  // cut to 295 bytes is refused too.
  EXPECT_FALSE(bmsi::ParseSystemDat(View(SystemDat(299, "E:\\PRO")), "D:\\BMSI", folder));
  EXPECT_FALSE(bmsi::ParseSystemDat(View(SystemDat(300, "E:\\PRO")).Part(0, 295), "D:\\BMSI", folder));
}

TEST(BmsiInstallation, SettingsListFoldersSeparatedBySemicolonOrComma) {
  testsupport::TempFolder dir;
  const std::string path = dir / "bmsifile.ini";
  // The first entry has blanks around it, which are trimmed, and the double semicolon encloses an
  // empty entry, which is skipped. Three folders remain, in the order of the file.
  testsupport::WriteBytes(path,
                          "[Bmsi Installation]\nProtocolFilePath= D:\\PRO ;;E:\\MORE,F:\\LAST\nInstallationPath=C:\\BMSI\n");
  bmsi::SBmsiSettings settings;
  ASSERT_TRUE(bmsi::ReadBmsiSettings(path.c_str(), settings));
  ASSERT_EQ(settings.protocolFolders.size(), 3u);
  EXPECT_EQ(settings.protocolFolders[0], "D:\\PRO");
  EXPECT_EQ(settings.protocolFolders[2], "F:\\LAST");
  ASSERT_EQ(settings.installFolders.size(), 1u);
  EXPECT_EQ(settings.installFolders[0], "C:\\BMSI");
  // A missing file is reported by false and not as empty settings.
  EXPECT_FALSE(bmsi::ReadBmsiSettings((dir / "missing.ini").c_str(), settings));
  wstest::TestUserRoot::Get();  // the user's folder is fixed on first use: the tests' own
  // Only the 12 characters of the file name are compared, since the folder depends on the test's
  // user root.
  EXPECT_EQ(bmsi::GetBmsiSettingsPath().Right(12), "bmsifile.ini");
}

// ---- Texts -----------------------------------------------------------------------------------------------------

TEST(BmsiText, DatesAndTimes) {
  // Month names are read in any case, and 98 becomes 1998, but the years 00 and 9 are refused. A
  // time of another form gives midnight, whereas one of the right form with a value out of range,
  // such as 24:00:00, fails the whole conversion. 29 February passes for 2000 and fails for 1999.
  struct {
    const char* date;
    const char* time;
    bool ok;
    int year, month, day, hour, minute, second;
  } const cases[] = {
      {"7-jan-98", "10:05:30", true, 1998, 1, 7, 10, 5, 30},
      {"07-Jan-1998", "10:05:30", true, 1998, 1, 7, 10, 5, 30},
      {"7-JAN-1998", "10:05:30", true, 1998, 1, 7, 10, 5, 30},
      {"29-Feb-2000", "23:59:59", true, 2000, 2, 29, 23, 59, 59},
      {"7-Dec-1998", "10.05", true, 1998, 12, 7, 0, 0, 0},    // a time of another form is midnight
      {"7-Dec-1998", ":05:30", true, 1998, 12, 7, 0, 0, 0},
      {"7/1/98", "10:05:30", false, 0, 0, 0, 0, 0, 0},
      {"7-Jan-00", "10:05:30", false, 0, 0, 0, 0, 0, 0},
      {"-Jan-1998", "10:05:30", false, 0, 0, 0, 0, 0, 0},
      {"7-Jan-9", "10:05:30", false, 0, 0, 0, 0, 0, 0},
      {"7-Jax-1998", "10:05:30", false, 0, 0, 0, 0, 0, 0},
      {"29-Feb-1999", "10:05:30", false, 0, 0, 0, 0, 0, 0},
      {"7-Jan-1998", "24:00:00", false, 0, 0, 0, 0, 0, 0},
      {"7-Jan-1998", "10:60:00", false, 0, 0, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    // Starts with a date of its own so that a failure that left the value untouched would be
    // noticed: it has to be reset to the empty date-time.
    CSDateTime value(2001, 1, 1, 1, 1, 1, 0);
    EXPECT_EQ(bmsi::StringToDateTime(c.date, c.time, value), c.ok) << c.date << " " << c.time;
    if (!c.ok) {
      EXPECT_TRUE(value == CSDateTime()) << c.date;
      continue;
    }
    EXPECT_TRUE(value == CSDateTime(c.year, c.month, c.day, c.hour, c.minute, c.second, 0)) << c.date << " " << c.time;
  }
}

TEST(BmsiText, NamesSplitAtTheFirstComma) {
  CString last, first;
  // Only the first comma separates; the second stays in the first name. Blanks around the
  // separator are removed on both sides.
  bmsi::SplitNameString("Muster ,  Erika, Maria", last, first);
  EXPECT_EQ(last, "Muster");
  EXPECT_EQ(first, "Erika, Maria");
  // The variables still hold the names from above, so a text without a comma must clear the first
  // name.
  bmsi::SplitNameString("Muster", last, first);
  EXPECT_EQ(last, "Muster");
  EXPECT_EQ(first, "");
}

}  // namespace
