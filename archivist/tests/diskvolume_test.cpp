#include "archivist/storage/diskvolume.h"

#include <chrono>
#include <string>

#include "commons/profile.h"
#include "platform/base/privateprofile.h"
#include "platform/base/sync.h"
#include "storagetest.h"
#include "testsupport/fifo.h"

namespace {

using storagetest::g_asserts;
using testsupport::Exists;
using testsupport::ReadBytes;
using testsupport::WriteBytes;

// E: is a local volume with its volume folder; the share \\srv\vol1 another.
class DiskVolume : public storagetest::StorageTest {
 protected:
  void SetUp() override {
    StorageTest::SetUp();
    MapDrive("E", "e");
    MapShare("srv\\vol1", "share");
    Folder("e/ZoroVoz");
  }
  void WriteVolumeFile(const std::string& text) const { WriteBytes(m_temp / "e/ZoroVoz/Volume.Inf", text); }
  static void SetTimeout(UINT milliseconds) {
    CString value;
    value.Format("%u", milliseconds);
    WritePrivateProfileString("Media Scan Setting", "Timeout", value, UserFile("DiskVol.ini"));
  }
};

TEST_F(DiskVolume, VolumeFileLiesAtTheRootOfTheDrive) {
  struct Case {
    const char* path;
    const char* volumeFile;
  } cases[] = {
      {"E:\\ZoroVoz\\Data\\rec.SIG", "E:\\ZoroVoz\\Volume.Inf"},
      {"E:", "E:\\ZoroVoz\\Volume.Inf"},
      {"\\\\srv\\vol1\\x\\y.SIG", "\\\\srv\\vol1\\ZoroVoz\\Volume.Inf"},
  };
  for (const Case& c : cases) EXPECT_STREQ(CDiskVolume(c.path, 1).GetVolumeFilePath(), c.volumeFile) << c.path;

  // A local path of this computer lies on no volume: nothing is scanned, it reads as off line.
  CDiskVolume local("/var/tmp/x.SIG", 1);
  EXPECT_STREQ(local.GetVolumeFilePath(), "");
  EXPECT_EQ(local.IsOnLine(), 0);
  EXPECT_EQ(local.Set("1", "Local"), 0);
  EXPECT_EQ(g_asserts, 0);
  CDiskVolume empty("", 1);
  EXPECT_EQ(empty.IsOnLine(), 0);
  EXPECT_EQ(g_asserts, 1);
}

TEST_F(DiskVolume, OutcomesOfTheScan) {
  struct Case {
    const char* text;  // null: no volume file
    int onLine;
    int read;
    const char* id;
    const char* name;
  } cases[] = {
      {"[Volume Info]\nVolume ID=4711\nVolume Name=Archiv 1\n", 1, 1, "4711", "Archiv 1"},
      {nullptr, 1, 0, "", ""},
      {"[Volume Info]\nVolume ID=4711\n", 1, 0, "4711", ""},
      {"[Volume Info]\nVolume Name=Archiv 1\n", 1, 0, "", ""},
      {"[Other]\nVolume ID=4711\nVolume Name=Archiv 1\n", 1, 0, "", ""},
  };
  for (const Case& c : cases) {
    DeleteFile("E:\\ZoroVoz\\Volume.Inf");
    if (c.text) WriteVolumeFile(c.text);
    CDiskVolume volume("E:\\ZoroVoz\\rec.SIG", 1);
    CString id = "stale", name;
    EXPECT_EQ(volume.IsOnLine(), c.onLine) << (c.text ? c.text : "no file");
    EXPECT_EQ(volume.GetVolumeId(id), c.read) << (c.text ? c.text : "no file");
    EXPECT_STREQ(id, c.id);
    EXPECT_EQ(volume.GetVolumeName(name), c.read);
    EXPECT_STREQ(name, c.name);
  }
}

TEST_F(DiskVolume, BracketsOfTheNameBecomeParentheses) {
  WriteVolumeFile("[Volume Info]\r\nVolume ID=7\r\nVolume Name=Archiv [2004]\r\n");
  CDiskVolume volume("E:", 1);
  CString name;
  ASSERT_EQ(volume.GetVolumeName(name), 1);
  EXPECT_STREQ(name, "Archiv (2004)");
  EXPECT_EQ(volume.GetVolumeName(name), 1);
  EXPECT_STREQ(name, "Archiv (2004)");
}

TEST_F(DiskVolume, SetWritesTheIdentityOrKeepsThePreviousOne) {
  WriteVolumeFile("[Volume Info]\nVolume ID=1\nVolume Name=Alt\n");
  CDiskVolume volume("E:\\ZoroVoz\\x.SIG", 1);
  ASSERT_EQ(volume.Set("2", "Neu"), 1);
  CString id, name;
  EXPECT_EQ(volume.GetVolumeId(id), 1);
  EXPECT_STREQ(id, "2");
  volume.GetVolumeName(name);
  EXPECT_STREQ(name, "Neu");
  CDiskVolume again("E:", 1);
  again.GetVolumeId(id);
  again.GetVolumeName(name);
  EXPECT_STREQ(id + "/" + name, "2/Neu");

  // A value the profile cannot hold leaves file and identity alone.
  const std::string before = ReadBytes(m_temp / "e/ZoroVoz/Volume.Inf");
  EXPECT_EQ(volume.Set("3", "Archiv [2005]"), 0);
  EXPECT_EQ(ReadBytes(m_temp / "e/ZoroVoz/Volume.Inf"), before);

  // Without the volume folder nothing is written.
  MapDrive("G", "g");
  CDiskVolume bare("G:", 1);
  EXPECT_EQ(bare.IsOnLine(), 1);
  EXPECT_EQ(bare.Set("9", "Nichts"), 0);
  EXPECT_FALSE(Exists(m_temp / "g/ZoroVoz"));
  EXPECT_EQ(bare.GetVolumeId(id), 0);
  EXPECT_STREQ(id, "");
  EXPECT_EQ(volume.GetVolumeId(id), 1);
  EXPECT_STREQ(id, "2");
}

TEST_F(DiskVolume, SettingsFileIsMadeWithItsDefault) {
  CDiskVolume volume("E:", 0);
  CFileProfile profile;
  ASSERT_TRUE(profile.Open(UserFile("DiskVol.ini"), 1));
  UINT major = 0, timeout = 0;
  EXPECT_TRUE(profile.Read("Version", "Major", major));
  EXPECT_EQ(major, 1u);
  EXPECT_TRUE(profile.Read("Media Scan Setting", "Timeout", timeout));
  EXPECT_EQ(timeout, 4000u);
}

TEST_F(DiskVolume, ScanNotWaitedForIsSeenOnceItHasEnded) {
  WriteVolumeFile("[Volume Info]\nVolume ID=5\nVolume Name=Band 5\n");
  CDiskVolume volume("E:", 0);
  ASSERT_NE(volume.GetThreadHandle(), nullptr);
  ASSERT_EQ(WaitForSingleObject(volume.GetThreadHandle(), 5000), WAIT_OBJECT_0);
  CString id;
  EXPECT_EQ(volume.IsOnLine(), 1);
  EXPECT_EQ(volume.GetVolumeId(id), 1);
  EXPECT_STREQ(id, "5");
}

// The volume file is a pipe without writer: the scan hangs in its open, as on a device that does not answer.
class HungDevice : public DiskVolume {
 protected:
  void SetUp() override {
    DiskVolume::SetUp();
    ASSERT_TRUE(testsupport::MakeFifo(m_fifo));
  }
  void TearDown() override {
    // Whatever a test left hanging is let go, so that no scan outlives its folder.
    testsupport::FeedFifo(m_fifo, "", std::chrono::milliseconds(0));
    DiskVolume::TearDown();
  }
  // Lets the hung scan finish with a volume file that holds both keys, and waits until it has read it.
  void Release() const {
    ASSERT_TRUE(testsupport::FeedFifo(m_fifo, "[Volume Info]\nVolume ID=late\nVolume Name=Late\n"));
    ASSERT_TRUE(testsupport::AwaitFifoUnread(m_fifo));
  }
  static void ExpectOffLine(CDiskVolume& volume) {
    CString id, name;
    EXPECT_EQ(volume.IsOnLine(), 0);
    EXPECT_EQ(volume.GetVolumeId(id), 0);
    EXPECT_EQ(volume.GetVolumeName(name), 0);
    EXPECT_STREQ(id + name, "");
  }

  const std::string m_fifo = m_temp / "e/ZoroVoz/Volume.Inf";
};

TEST_F(HungDevice, WaitEndsAtTheTimeOutAndTheLateScanChangesNothing) {
  SetTimeout(200);
  // The scan stays hung until Release: the constructor returns only because its wait ended at the time-out.
  CDiskVolume volume("E:\\ZoroVoz\\rec.SIG", 1);
  EXPECT_EQ(volume.GetThreadHandle(), nullptr);
  ExpectOffLine(volume);
  Release();
  ExpectOffLine(volume);
}

TEST_F(HungDevice, ObjectsGoWhileTheirScanHangs) {
  SetTimeout(100);
  {
    CDiskVolume waited("E:", 1);
    CDiskVolume notWaited("E:", 0);
    ASSERT_NE(notWaited.GetThreadHandle(), nullptr);
    EXPECT_EQ(WaitForSingleObject(notWaited.GetThreadHandle(), 50), static_cast<DWORD>(WAIT_TIMEOUT));
    notWaited.StopThread();
    ExpectOffLine(notWaited);
    CDiskVolume destroyedAtOnce("E:", 0);
  }
  // Three scans hang in the pipe; each, when it is let go, frees only what it owns.
  Release();
}

TEST_F(HungDevice, NoTimeOutGivesUpAtOnce) {
  SetTimeout(0);
  CDiskVolume volume("E:", 1);
  ExpectOffLine(volume);
  Release();
  ExpectOffLine(volume);
}

}  // namespace
