/*
 * Checks a profile of sections and key=value lines, first as text in memory, then bound to a file.
 * The text is kept in a buffer of limited room and edited in place, with plain line feeds; the
 * file gets CR LF. Open reads the file into the buffer, Read and Write work on the buffer, and
 * Save, SaveAs or Close carry changes back. The later tests cover what happens when the file is
 * missing, too large, locked or unable to grow.
 */
#include "commons/profile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <clocale>
#include <string>
#include <vector>

#include "platform/base/file.h"
#include "platform/base/systime.h"
#include "platform/ui/dialog.h"
#include "platform/ui/testdriver.h"
#include "testsupport/tempfolder.h"
#include "testsupport/childprocess.h"
#include "testsupport/filesizelimit.h"

using testsupport::Exists;
using testsupport::ReadBytes;
using testsupport::TempFolder;
using testsupport::WriteBytes;

namespace {

// The caller owns the returned profile. The size is the room for the text, which later edits must
// fit into as well.
CProfile* MakeProfile(const char* text, UINT size = 1000) {
  auto* profile = new CProfile(size);
  profile->SetContents(text);
  return profile;
}

// Blanks before the key and between key and equals sign are skipped, but a string value keeps
// those after the sign: "  12" as text, 12 as number. An item that is not found returns 0 and
// yields the default, or an empty string if none is given; the date keeps its value. Reading does
// not mark the profile as modified.
TEST(Profile, ReadsItemsWithBlanksAndAnyCase) {
  std::unique_ptr<CProfile> p(MakeProfile("[Display]\n  Scale  =  12\n;comment\n[Other]\nScale=3\n"));
  int number = 0;
  CString text;
  EXPECT_EQ(p->Read("Display", "Scale", number), 1);
  EXPECT_EQ(number, 12);
  EXPECT_EQ(p->Read("display", "scale", text), 1);
  EXPECT_EQ(text, "  12");
  EXPECT_EQ(p->Read("OTHER", "Scale", number), 1);
  EXPECT_EQ(number, 3);
  EXPECT_EQ(p->Read("Display", "Scal", text, "dflt"), 0);  // only blanks may stand before "="
  EXPECT_EQ(text, "dflt");
  EXPECT_EQ(p->Read("Display", "Scale2", number, 7), 0);
  EXPECT_EQ(number, 7);
  EXPECT_EQ(p->Read("Missing", "Scale", text), 0);
  EXPECT_EQ(text, "");
  CSDateTime when(2001, 2, 3, 4, 5, 6, 0);
  EXPECT_EQ(p->Read("Display", "When", when), 0);
  EXPECT_EQ(when, CSDateTime(2001, 2, 3, 4, 5, 6, 0));
  EXPECT_EQ(p->IsModified(), 0);
}

TEST(Profile, WritesInPlace) {
  struct Step {
    const char* section;
    const char* key;
    const char* value;
    int result;
    const char* text;
  };
  // The steps build on each other. A new key goes to the end of its section and a new section to
  // the end of the text. A replacement begins right after the equals sign, so the blanks before it
  // stay. An empty value removes an existing item but leaves the blanks before its key, which then
  // stand before the next one; for a missing key it writes "Empty=". Brackets and line ends are
  // refused with 0 and the text stays as it was.
  const Step steps[] = {
      {"A", "New", "1", 1, "[A]\n  Key = old\nOther=x\nNew=1\n[B]\nk=v\n"},
      {"a", "key", "longer value", 1, "[A]\n  Key =longer value\nOther=x\nNew=1\n[B]\nk=v\n"},
      {"B", "Added", "2", 1, "[A]\n  Key =longer value\nOther=x\nNew=1\n[B]\nk=v\nAdded=2\n"},
      {"B", "k", "", 1, "[A]\n  Key =longer value\nOther=x\nNew=1\n[B]\nAdded=2\n"},
      {"A", "key", "", 1, "[A]\n  Other=x\nNew=1\n[B]\nAdded=2\n"},
      {"B", "Empty", "", 1, "[A]\n  Other=x\nNew=1\n[B]\nAdded=2\nEmpty=\n"},
      {"C", "x", "y", 1, "[A]\n  Other=x\nNew=1\n[B]\nAdded=2\nEmpty=\n[C]\nx=y\n"},
      {"C", "x", "a[b", 0, "[A]\n  Other=x\nNew=1\n[B]\nAdded=2\nEmpty=\n[C]\nx=y\n"},
      {"C", "[x", "b", 0, "[A]\n  Other=x\nNew=1\n[B]\nAdded=2\nEmpty=\n[C]\nx=y\n"},
      {"C]", "x", "y", 0, "[A]\n  Other=x\nNew=1\n[B]\nAdded=2\nEmpty=\n[C]\nx=y\n"},
      {"C", "x", "two\nlines", 0, "[A]\n  Other=x\nNew=1\n[B]\nAdded=2\nEmpty=\n[C]\nx=y\n"},
  };
  std::unique_ptr<CProfile> p(MakeProfile("[A]\n  Key = old\nOther=x\n[B]\nk=v\n"));
  for (const Step& s : steps) {
    EXPECT_EQ(p->Write(s.section, s.key, s.value), s.result) << s.key << "=" << s.value;
    EXPECT_STREQ(p->GetContents(), s.text) << s.key << "=" << s.value;
  }
  EXPECT_EQ(p->IsModified(), 1);
  // Takes out the header together with its items, again without regard to case; the second call
  // finds nothing and returns 0.
  EXPECT_EQ(p->DeleteSection("b"), 1);
  EXPECT_STREQ(p->GetContents(), "[A]\n  Other=x\nNew=1\n[C]\nx=y\n");
  EXPECT_EQ(p->DeleteSection("B"), 0);
}

// A search goes on from where the last one ended, so the result depends on the calls before it.
// The first read finds k=1; reading from B moves the cursor past the first A, and the next search
// for A meets the second one with k=2.
TEST(Profile, LikeNamedSectionsAreSearchedFromTheCursorOn) {
  std::unique_ptr<CProfile> p(MakeProfile("[A]\nk=1\n[B]\nb=0\n[A]\nk=2\n"));
  int value = 0;
  p->Read("A", "k", value);
  EXPECT_EQ(value, 1);
  p->Read("B", "b", value);
  p->Read("A", "k", value);
  EXPECT_EQ(value, 2);
}

TEST(Profile, EditsThatDoNotFitChangeNothing) {
  // "[S]\nk=1234567\n" is 4 + 10 = 14 characters, which with the terminator fills the 15 exactly.
  // One digit more does not fit.
  CProfile p(13);  // 15 characters with the terminator
  p.SetContents("[S]\nk=1\n");
  EXPECT_EQ(p.Write("S", "k", "12345678"), 0);
  EXPECT_EQ(p.Write("S", "k", "1234567"), 1);
  EXPECT_STREQ(p.GetContents(), "[S]\nk=1234567\n");
  EXPECT_EQ(p.CreateSection("S"), 0);  // the room test comes first, even for an existing section
  EXPECT_EQ(p.Write("S", "n", ""), 0);
  EXPECT_STREQ(p.GetContents(), "[S]\nk=1234567\n");
  bool thrown = false;
  // Where Write returns 0 for lack of room, SetContents throws. The exception comes as a pointer
  // and has to be freed with Delete; the old text must still be there.
  try {
    p.SetContents("[S]\nk=12345678");
  } catch (CMemoryException* e) {
    e->Delete();
    thrown = true;
  }
  EXPECT_TRUE(thrown);
  EXPECT_STREQ(p.GetContents(), "[S]\nk=1234567\n");
}

TEST(Profile, ValueFormsRoundTrip) {
  // The user's locale must not change the notation.
  const char* german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  CProfile p(1000);
  // Written with six significant digits, so 0.1234567 becomes 0.123457 and is read back as that
  // rounded value.
  p.Write("V", "double", 0.1234567);
  p.Write("V", "float", 2.5f);
  // Unsigned values are written as signed ones: 0x80000000 appears as -2147483648 and reading
  // restores the same bits. The DWORD array does likewise, with 0xFFFFFFFF as -1.
  p.Write("V", "uint", 0x80000000u);
  p.Write("V", "int", -42);
  // Elements are joined by commas with their blanks kept, and an empty element leaves two commas
  // side by side.
  CStringArray strings;
  strings.Add(" a");
  strings.Add("");
  strings.Add("b ");
  p.Write("V", "strings", strings);
  CDoubleArray doubles;
  doubles.Add(1.5);
  doubles.Add(-2e-7);
  p.Write("V", "doubles", doubles);
  CDWordArray dwords;
  dwords.Add(0xFFFFFFFF);
  dwords.Add(7);
  p.Write("V", "dwords", dwords);
  CStringArray noStrings;
  p.Write("V", "nostrings", noStrings);
  CWordArray noWords;
  p.Write("V", "nowords", noWords);
  p.Write("V", "when", CSDateTime(2007, 7, 6, 12, 30, 15, 250));
  p.Write("V", "word1", "-1");
  p.Write("V", "word2", "70000");
  p.Write("V", "baddate", "soon");
  // Set back before the reading starts, so the foreign notation is in force for the writing only.
  if (german) std::setlocale(LC_NUMERIC, "C");
  EXPECT_STREQ(p.GetContents(),
               "[V]\ndouble=0.123457\nfloat=2.5\nuint=-2147483648\nint=-42\nstrings= a,,b \n"
               "doubles=1.5,-2e-07\ndwords=-1,7\nnostrings=\nnowords=\nwhen=2007-07-06 12:30:15\nword1=-1\n"
               "word2=70000\nbaddate=soon\n");

  double d = 0;
  EXPECT_EQ(p.Read("V", "double", d), 1);
  EXPECT_EQ(d, 0.123457);
  UINT u = 0;
  p.Read("V", "uint", u);
  EXPECT_EQ(u, 0x80000000u);
  // Values outside the range of a WORD give 65535 and not their low 16 bits: 70000 would otherwise
  // be 4464 and -42 would be 65494.
  WORD w = 0;
  EXPECT_EQ(p.Read("V", "word1", w), 1);
  EXPECT_EQ(w, 65535);
  p.Read("V", "word2", w);
  EXPECT_EQ(w, 65535);
  p.Read("V", "int", w);
  EXPECT_EQ(w, 65535);
  CStringArray readStrings;
  p.Read("V", "strings", readStrings);
  ASSERT_EQ(readStrings.GetSize(), 3);
  EXPECT_EQ(readStrings[2], "b ");
  // An empty string array does not come back empty: the empty value is read as one empty string. A
  // number array with an empty value has no elements.
  p.Read("V", "nostrings", readStrings);
  ASSERT_EQ(readStrings.GetSize(), 1);
  EXPECT_EQ(readStrings[0], "");
  CWordArray words;
  words.Add(1);
  EXPECT_EQ(p.Read("V", "nowords", words), 1);
  EXPECT_EQ(words.GetSize(), 0);
  CDWordArray readDwords;
  p.Read("V", "dwords", readDwords);
  ASSERT_EQ(readDwords.GetSize(), 2);
  EXPECT_EQ(readDwords[0], 0xFFFFFFFFu);
  CFloatArray floats;
  // The array is emptied even when the item is missing.
  floats.Add(3);
  EXPECT_EQ(p.Read("V", "missing", floats), 0);
  EXPECT_EQ(floats.GetSize(), 0);
  CSDateTime when;
  EXPECT_EQ(p.Read("V", "when", when), 1);
  EXPECT_EQ(when.GetMilliSecond(), 0u);
  EXPECT_EQ(when.GetSecond(), 15u);
  // The item exists, so the result is 1 although its text is no date; the value then becomes the
  // first day of year 1, and the return value alone does not reveal it.
  EXPECT_EQ(p.Read("V", "baddate", when), 1);
  EXPECT_EQ(when, CSDateTime(1, 1, 1, 0, 0, 0, 0));
}

// ---------------------------------------------------------------------------------------------------------

TEST(FileProfile, WritesBackWithCrLfOnlyWhenChanged) {
  TempFolder folder;
  std::string path = folder / "a.ini";
  // Mixed line ends and an unfinished last line: Open turns them into line feeds and ends the last
  // line, but that alone does not count as a change. Once an item is changed, the whole text is
  // written with CR LF, including the line that had none.
  WriteBytes(path, "[S]\r\nk=1\n[T]\r\nx=2");
  {
    CFileProfile p;
    ASSERT_EQ(p.Open(path.c_str(), 0), 1);
    EXPECT_STREQ(p.GetContents(), "[S]\nk=1\n[T]\nx=2\n");
    EXPECT_EQ(p.Close(), 1);
  }
  EXPECT_EQ(ReadBytes(path), "[S]\r\nk=1\n[T]\r\nx=2");  // untouched
  {
    CFileProfile p;
    ASSERT_EQ(p.Open(path.c_str(), 0), 1);
    p.Write("S", "k", "3");
    EXPECT_EQ(p.Close(), 1);
    EXPECT_EQ(p.IsOpen(), 0);
    EXPECT_STREQ(p.GetContents(), "[S]\nk=3\n[T]\nx=2\n");
  }
  EXPECT_EQ(ReadBytes(path), "[S]\r\nk=3\r\n[T]\r\nx=2\r\n");

  // After SaveAs and no further change, Close writes nothing again.
  std::string copy = folder / "b.ini";
  {
    CFileProfile p;
    ASSERT_EQ(p.Open(path.c_str(), 1), 1);
    ASSERT_EQ(p.SaveAs(copy.c_str()), 1);
    EXPECT_EQ(p.IsOpen(), 1);
    // Changing the file behind the profile's back shows whether Close writes: the foreign text
    // would be overwritten.
    WriteBytes(copy, "outside");
    EXPECT_EQ(p.Close(), 1);
  }
  EXPECT_EQ(ReadBytes(copy), "outside");

  // Save to the bound path writes through a second handle; the profile stays bound and unmodified.
  {
    CFileProfile p;
    // The file now holds a line without a section. It is kept, and the new section follows it.
    ASSERT_EQ(p.Open(copy.c_str(), 0), 1);
    p.Write("N", "k", "1");
    ASSERT_EQ(p.Save(copy.c_str()), 1);
    EXPECT_EQ(ReadBytes(copy), "outside\r\n[N]\r\nk=1\r\n");
    EXPECT_EQ(p.IsModified(), 0);
    WriteBytes(copy, "outside again");
    EXPECT_EQ(p.Close(), 1);
  }
  EXPECT_EQ(ReadBytes(copy), "outside again");
}

// The second argument of Open is 1 for reading only. A missing file is then an error and is not
// created; with 0 it is created empty, and Close fills it.
TEST(FileProfile, MissingAndReadOnlyFiles) {
  TempFolder folder;
  std::string path = folder / "new.ini";
  CFileProfile p;
  EXPECT_EQ(p.Open(path.c_str(), 1), 0);
  EXPECT_FALSE(Exists(path));
  ASSERT_EQ(p.Open(path.c_str(), 0), 1);
  EXPECT_TRUE(Exists(path));
  EXPECT_EQ(ReadBytes(path), "");
  p.Write("S", "k", "v");
  EXPECT_EQ(p.Close(), 1);
  EXPECT_EQ(ReadBytes(path), "[S]\r\nk=v\r\n");

  CFileProfile readOnly;
  ASSERT_EQ(readOnly.Open(path.c_str(), 1), 1);
  EXPECT_EQ(readOnly.Write("S", "k", "longer"), 0);  // the buffer holds just the file
  // A value of the same length fits, but the change stays in memory: Close succeeds and leaves the
  // file alone.
  EXPECT_EQ(readOnly.Write("S", "k", "w"), 1);
  EXPECT_EQ(readOnly.Close(), 1);
  EXPECT_EQ(ReadBytes(path), "[S]\r\nk=v\r\n");
}

TEST(FileProfile, TooLargeFileIsNotOpened) {
  TempFolder folder;
  std::string fits = folder / "fits.ini", large = folder / "large.ini";
  // 1048575 characters and a line feed make 1048576 bytes, which is the largest size accepted; the
  // second file has one byte more. The requested size of 1 does not stop the first from being
  // opened.
  WriteBytes(fits, std::string(1048575, 'x') + "\n");
  WriteBytes(large, std::string(1048576, 'x') + "\n");
  CFileProfile a;
  a.SetNewSize(1);
  EXPECT_EQ(a.Open(fits.c_str(), 0), 1);
  a.Close();
  CFileProfile b;
  b.SetNewSize(1);
  EXPECT_EQ(b.Open(large.c_str(), 0), 0);
  EXPECT_EQ(b.IsOpen(), 0);
}

TEST(FileProfile, CloseFailsWhileAnotherProcessHoldsTheLock) {
  TempFolder folder;
  std::string path = folder / "locked.ini";
  WriteBytes(path, "[S]\r\nk=1\r\n");
  CFileProfile p;
  ASSERT_EQ(p.Open(path.c_str(), 0), 1);
  p.Write("S", "k", "2");

  testsupport::ChildProcess holder;
  // The child reports only after it has the lock, and keeps it until the parent sends its message,
  // so Close surely meets a locked file.
  ASSERT_TRUE(holder.Start([&] {
    CFile file;
    if (!file.Open(path.c_str(), CFile::modeReadWrite | CFile::shareDenyNone)) return 1;
    file.LockRange(0, 1);
    testsupport::TellParent("locked");
    testsupport::AwaitParent();
    return 0;
  }));
  std::string message;
  ASSERT_TRUE(holder.Receive(&message));
  // Close fails but still unbinds the profile, so the change does not reach the file and calling
  // Close again is no retry.
  EXPECT_EQ(p.Close(), 0);
  EXPECT_EQ(p.IsOpen(), 0);
  EXPECT_TRUE(holder.Send("release"));
  EXPECT_TRUE(holder.Wait(std::chrono::seconds(10)).Succeeded());
  EXPECT_EQ(ReadBytes(path), "[S]\r\nk=1\r\n");
}

// Under a file-size limit that the new text exceeds, Save, SaveAs and Close return 0 and the files keep their
// old text whole; the lock is released, so another process locks the profile while the first one still
// runs. A shorter text then cuts the old one's tail.
TEST(FileProfile, WriteBackThatCannotGrowKeepsTheOldText) {
  TempFolder folder;
  const std::string path = folder / "limited.ini", other = folder / "other.ini";
  // 121 bytes. The limit is therefore 141, while the text with a value of 200 characters needs
  // 320.
  const std::string old = "[S]\r\nk=1\r\n[Pad]\r\np=" + std::string(100, 'p') + "\r\n";
  WriteBytes(path, old);
  WriteBytes(other, old);
  testsupport::ChildProcess child;
  // The limited writes run in a child process, whose different return values tell which step went
  // wrong.
  ASSERT_TRUE(child.Start([&] {
    testsupport::FileSizeLimit limit(old.size() + 20);
    if (!limit.Active()) return 10;
    CFileProfile p;
    if (p.Open(path.c_str(), 0) != 1) return 11;
    p.Write("S", "k", std::string(200, 'v').c_str());
    // After a failed Save the profile is still bound and modified, so the Close further down tries
    // to write again.
    if (p.Save(path.c_str()) != 0 || ReadBytes(path) != old || !p.IsModified() || !p.IsOpen()) return 12;
    CFileProfile copy;
    copy.SetNewSize(1);
    copy.SetContents(p.GetContents());
    // This profile was never opened; a failed SaveAs must not bind it to the new path.
    if (copy.SaveAs(other.c_str()) != 0 || ReadBytes(other) != old || copy.IsOpen()) return 13;
    if (p.Close() != 0 || ReadBytes(path) != old || p.IsOpen()) return 14;
    if (!testsupport::TellParent("closed")) return 15;
    testsupport::AwaitParent();
    return 0;
  }));
  std::string message;
  if (child.Receive(&message) && message == "closed") {
    // The child still runs, and its lock on the profile is gone.
    CFile file(path.c_str(), CFile::modeReadWrite | CFile::shareDenyNone);
    // LockRange throws if another process holds the range. The child waits for the release
    // message, so the lock was given up by Close and not by the end of the process.
    EXPECT_NO_THROW(file.LockRange(0, 1));
    EXPECT_TRUE(child.Send("release"));
  }
  testsupport::ChildEnd end = child.Wait(std::chrono::seconds(20));
  EXPECT_TRUE(end.Succeeded()) << "status " << end.status << ", signal " << end.signal;
  EXPECT_EQ(ReadBytes(path), old);
  EXPECT_EQ(ReadBytes(other), old);

  CFileProfile p;
  ASSERT_EQ(p.Open(path.c_str(), 0), 1);
  // The text shrinks from 121 bytes to 10, so the file has to be cut after writing or the end of
  // the old text would remain.
  p.DeleteSection("Pad");
  EXPECT_EQ(p.Close(), 1);
  EXPECT_EQ(ReadBytes(path), "[S]\r\nk=1\r\n");
}

TEST(FileProfile, LockedFileAsksAndCancelGivesUp) {
  uitest::StartToolkit();
  SYSTEMTIME start{};
  start.wYear = 2024;
  start.wMonth = 1;
  start.wDay = 1;
  // The profile waits on this clock, so its pauses can be measured: two between the first three
  // attempts and one between the two after Retry, 3 seconds in all.
  platform::TestClock clock(start);
  platform::SetClock(&clock);
  TempFolder folder;
  std::string path = folder / "busy.ini";
  WriteBytes(path, "[S]\r\n");
  CFile holder(path.c_str(), CFile::modeReadWrite | CFile::shareExclusive);

  // The answers are used in this order: the first question leads to another round, the second ends
  // Open with 0.
  uitest::AnswerMessageBox(IDRETRY);
  uitest::AnswerMessageBox(IDCANCEL);
  CFileProfile p;
  EXPECT_EQ(p.Open(path.c_str(), 0), 0);
  std::vector<uitest::ShownMessageBox> shown = uitest::TakeMessageBoxes();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_NE(std::string(shown[0].text).find("Profil '" + path + "' kann nicht ge\xF6" "ffnet werden."), std::string::npos);
  EXPECT_EQ(shown[0].type & MB_TYPEMASK, static_cast<UINT>(MB_RETRYCANCEL));
  EXPECT_EQ(shown[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONWARNING));
  // Three attempts a second apart before the first question, two more after Retry.
  EXPECT_EQ(clock.MonotonicNanoseconds() - 1'000'000'000ULL, 3'000'000'000ULL);
  EXPECT_EQ(p.IsOpen(), 0);
  holder.Close();
  EXPECT_EQ(p.Open(path.c_str(), 0), 1);
  // The test clock is a local object, so it must be taken out before the function returns.
  platform::SetClock(nullptr);
}

}  // namespace
