// The recording device over the simulated driver: loading and its failures, the version and information
// records, reads, closing, the error codes and their texts, and the device's keys in "DvControl.Ini".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bedrock/assertion.h"
#include "commons/commonsutil.h"
#include "mpxfixture.h"
#include "platform/base/module.h"
#include "platform/base/privateprofile.h"
#include "simdvsetup.h"
#include "testsupport/buildtree.h"
#include "testsupport/tempfolder.h"
#include "videolink/record/dvrecdev.h"

namespace {

// The device with its error setter reachable, and closed before it goes.
class TestDevice : public CDvRecordingDevice {
 public:
  // Runs after a failed Open and after an explicit Close too, so Close has to tolerate a device
  // with nothing loaded. A test that leaves early through an ASSERT also gets its driver closed
  // this way.
  ~TestDevice() override { Close(); }
  using CDvRecordingDevice::SetLastError;
};

// Each test installs a simulated driver with chosen settings, drives a device against it, and then
// reads back which messages the driver logged. The numbers in the expected logs are those
// messages, in sending order.
class RecordingDevice : public ::testing::Test {
 protected:
  // Remembers the path for Log and Loaded, which look only at the driver named last. A test that
  // calls simdv::Install directly must set m_path itself if it wants to use them.
  std::string Install(const simdv::Settings& settings) { return m_path = simdv::Install(m_folder.path(), settings); }
  std::vector<int> Log() { return simdv::LoggedMessages(m_path); }
  bool Loaded() { return GetModuleHandle(m_path.c_str()) != nullptr; }
  CString Text(const CDvRecordingDevice& device) {
    CString text;
    device.GetLastError(text);
    return text;
  }
  // The raw table entry. It equals the device's own text except for code 5, where the table holds
  // a %d that the device fills in.
  CString TableText(int code) {
    CString text;
    GetRecordingErrorText(code, text);
    return text;
  }

  testsupport::TempFolder m_folder{"dvrecdev"};
  // Counts over the whole test, so a test that loops over cases has to compare differences rather
  // than totals.
  vltest::AssertCounter m_asserts;
  std::string m_path;
};

TEST_F(RecordingDevice, OpensAGoodDriverAndClosesItWithMessage11) {
  TestDevice device;
  ASSERT_TRUE(device.Open(Install({}).c_str()));
  EXPECT_TRUE(device.Opened());
  EXPECT_TRUE(Loaded());
  EXPECT_EQ(device.GetLastErrorCode(), 0);
  EXPECT_EQ(Text(device), "");
  EXPECT_TRUE(device.Close());
  EXPECT_FALSE(device.Opened());
  EXPECT_FALSE(Loaded());
  // Opening accounts for 10 and 12, closing for 11. The log is read while the device still exists,
  // so 11 comes from the explicit Close and not from the destructor.
  EXPECT_EQ(Log(), (std::vector<int>{10, 12, 11}));
  EXPECT_EQ(m_asserts.count(), 0);
}

// Each failure has its own scope and device. The checks run before the destructor's Close, so they
// show that Open itself cleans up when it fails.
TEST_F(RecordingDevice, FailedOpensLeaveNothingLoaded) {
  {
    TestDevice device;
    EXPECT_FALSE(device.Open((m_folder / "missing.so").c_str()));
    EXPECT_EQ(device.GetLastErrorCode(), 1);
    EXPECT_EQ(Text(device), TableText(1));
    EXPECT_NE(Text(device), "");
  }
  {
    TestDevice device;
    // This file gets past the failure of a missing library, code 1, and is turned down with code
    // 2. The library is asked for by its own path because Loaded follows m_path, which no Install
    // has set yet.
    EXPECT_FALSE(device.Open(testsupport::BuildLibrary("simnoentry").c_str()));
    EXPECT_EQ(device.GetLastErrorCode(), 2);
    EXPECT_FALSE(device.Opened());
    EXPECT_FALSE(platform::IsLibraryLoaded(testsupport::BuildLibrary("simnoentry").c_str()));
  }
  {
    simdv::Settings refusing;
    refusing.refuseLoad = true;
    TestDevice device;
    EXPECT_FALSE(device.Open(Install(refusing).c_str()));
    EXPECT_EQ(device.GetLastErrorCode(), 3);
    EXPECT_FALSE(Loaded());
    // A driver that refused to load is not told to free itself.
    EXPECT_EQ(Log(), (std::vector<int>{10}));
  }
  // One below and one above the accepted major version 3, so a check for a minimum alone would not
  // pass.
  for (int version : {2, 4}) {
    testsupport::TempFolder folder{"dvversion"};
    simdv::Settings other;
    other.apiVersion = version;
    // Sets m_path by hand because this driver lives in the round's own folder, not in m_folder.
    m_path = simdv::Install(folder.path(), other);
    TestDevice device;
    EXPECT_FALSE(device.Open(m_path.c_str()));
    EXPECT_EQ(device.GetLastErrorCode(), 5);
    EXPECT_FALSE(Loaded()) << version;
    // Unlike the refusing driver, this one accepted message 10 and was rejected only after 12, so
    // it must receive 11 before it is unloaded.
    EXPECT_EQ(Log(), (std::vector<int>{10, 12, 11})) << version;
    // The text names version 3, the one the device requires, in both rounds, and not the 2 or 4
    // that the driver reports.
    EXPECT_STREQ(Text(device),
                 "Ihr digitaler Videotreiber ist inkompatibel\nzu der aktuellen Version von QUILMARA.\nSie m\xFC"
                 "ssen ihren Treiber mit dem \"Kaltwinde digital video driver SDK\" Version 3.x aktualisieren.");
  }
  EXPECT_EQ(m_asserts.count(), 0);
}

TEST_F(RecordingDevice, InformationFlagsWithAllThreeKindsAreRefused) {
  const struct {
    // Bits 1, 2 and 4 together make 7, the refused case. 5 is 4+1 and 3 is 2+1, so two kinds at
    // once are still accepted, as is 2 alone.
    int flags;
    bool accepted;
  } cases[] = {{7, false}, {5, true}, {3, true}, {2, true}};
  for (const auto& c : cases) {
    testsupport::TempFolder folder{"dvinfo"};
    simdv::Settings settings;
    settings.flags = c.flags;
    settings.videoBitRate = 1500000;
    settings.audioBitRate = 128000;
    // Declared after the folder and so destroyed first: the driver is closed before its folder
    // goes.
    TestDevice device;
    ASSERT_TRUE(device.Open(simdv::Install(folder.path(), settings).c_str()));
    // The refused case comes first and adds a report, so later cases start from 1 and need this
    // baseline.
    const int reportsBefore = m_asserts.count();
    DVDEVINFOSTRUCT info{};
    EXPECT_EQ(device.Info(&info) != FALSE, c.accepted) << c.flags;
    // The record started zeroed, so size and flags were written during the call. They are filled
    // in even when Info refuses the flags.
    EXPECT_EQ(info.wSize, 140);
    EXPECT_EQ(info.wFlags, c.flags);
    EXPECT_EQ(device.GetLastErrorCode(), c.accepted ? 0 : 6) << c.flags;
    EXPECT_EQ(m_asserts.count() - reportsBefore, c.accepted ? 0 : 1) << c.flags;
    if (c.accepted) {
      EXPECT_EQ(info.dwVideoBitRate, 1500000u);
      EXPECT_EQ(info.dwAudioBitRate, 128000u);
    }
  }
}

TEST_F(RecordingDevice, CaptureMessagesAndReads) {
  simdv::Settings settings;
  // The stream file holds 5000 bytes, so the empty read below comes from this setting and not from
  // a lack of data.
  settings.zeroLengthRead = true;
  settings.frameRate = "25";
  testsupport::WriteBytes(settings.stream = m_folder / "stream.mpg", std::string(5000, 'x'));
  TestDevice device;
  ASSERT_TRUE(device.Open(Install(settings).c_str()));
  double rate = 0;
  // Asked before Initialize: the rate needs only an open driver. The setting is the text "25" and
  // arrives as the number 25.0.
  EXPECT_TRUE(device.GetCaptureFrameRate(rate));
  EXPECT_EQ(rate, 25.0);
  ASSERT_TRUE(device.Initialize());
  EXPECT_TRUE(device.Active());
  ASSERT_TRUE(device.StartCapture(nullptr, 1234));
  // The driver succeeds with a length of 0: nothing to read.
  const BYTE* data = nullptr;
  // Starts at a value the driver would not give, so the 0 afterwards shows that the failed call
  // still sets the length.
  int length = 77;
  EXPECT_FALSE(device.GetReadBuffer(&data, length));
  EXPECT_EQ(length, 0);
  int frame = -1;
  EXPECT_TRUE(device.GetCurrentFrameIndex(frame));
  EXPECT_EQ(frame, 0);
  EXPECT_TRUE(device.StopCapture());
  EXPECT_TRUE(device.Uninitialize());
  EXPECT_FALSE(device.Active());
  EXPECT_TRUE(device.Close());
  // After 10 and 12 from Open, each call adds one message: 27 frame rate, 20 Initialize, 22
  // StartCapture, 24 read, 26 frame index, 23 StopCapture, 21 Uninitialize, 11 Close. Opened and
  // Active send none.
  EXPECT_EQ(Log(), (std::vector<int>{10, 12, 27, 20, 22, 24, 26, 23, 21, 11}));
  EXPECT_EQ(m_asserts.count(), 0);
}

TEST_F(RecordingDevice, ClosingADeviceThatNeverLoadedSendsNothing) {
  // Installed but never opened, so that Log has a driver whose log can be shown to be empty.
  Install({});
  TestDevice device;
  EXPECT_TRUE(device.Close());
  EXPECT_TRUE(Log().empty());
  EXPECT_EQ(m_asserts.count(), 0);
}

TEST_F(RecordingDevice, ErrorCodesOutsideTheTableAreReportedAndNotStored) {
  TestDevice device;
  // A valid code stored first, so that the rejected ones can be seen not to overwrite it.
  device.SetLastError(6);
  // The table ends at 42, which makes 43 the first code past it; -1 below tests the other end.
  device.SetLastError(43);
  EXPECT_EQ(m_asserts.count(), 1);
  device.SetLastError(-1);
  EXPECT_EQ(m_asserts.count(), 2);
  EXPECT_EQ(device.GetLastErrorCode(), 6);
  // 0 is inside the range: it clears the stored error without a report.
  device.SetLastError(0);
  EXPECT_EQ(device.GetLastErrorCode(), 0);
  EXPECT_EQ(m_asserts.count(), 2);
}

TEST_F(RecordingDevice, EveryCodeHasItsText) {
  const struct {
    int code;
    // Compared byte for byte, with one byte per umlaut. The literals are split after an escape
    // because \x takes every hex digit that follows: unsplit, "\xF6" "ffnen" would be read as
    // \xF6ff.
    const char* text;
  } cases[] = {
      {1, "DV-Video kann nicht aufgenommen werden.\nBitte w\xE4" "hlen sie ein DV-Aufnahmeger\xE4" "t im QUILMARA-Hardware Setup Programm."},
      {2, "Auf den DV-Mischer konnte nicht zugegriffen werden."},
      {3, "Kann das DV-Ger\xE4" "t nicht \xF6" "ffnen."},
      {4, "Die Versionsnummer des Videoaufnahmeger\xE4" "tes konnte nicht ermittelt werden."},
      {5, "Ihr digitaler Videotreiber ist inkompatibel\nzu der aktuellen Version von QUILMARA.\nSie m\xFC" "ssen ihren Treiber mit dem \"Kaltwinde digital video driver SDK\" Version %d.x aktualisieren."},
      {6, "Die Daten des DV-Aufnahmeger\xE4" "tes konnten nicht eingelesen werden."},
      {7, "Nicht unterst\xFC" "tztes DV-Format."},
      {8, "Kann die Ausgabe MPG-Datei nicht erzeugen."},
      {9, "Das digitale Videoger\xE4" "t kann nicht verwendet werden. Bitte \xFC" "berpr\xFC" "fen Sie, dass :\n   - Das Ger\xE4" "t korrekt installiert und funktionst\xFC" "chtig ist\n   - Die Kamera korrekt angeschlossen und angeschaltet ist\n   - Das Ger\xE4" "t im Hardware Setup vollst\xE4" "ndig konfiguriert ist."},
      {10, "Die Bildwiederhohlrate des Aufnahmeger\xE4" "tes konnte nicht ermittelt werden."},
      {11, "Nicht gen\xFC" "gend Speicher um den digitalen Videorekorder zu initialisieren.\nBitte verkleinern sie die Verz\xF6" "gerungen die sich durch die Analysen\nund Push-Buttons ergeben"},
      {12, "Der Speicherplatz f\xFC" "r die Bildindexdatei konnte nicht reserviert werden."},
      {13, "Filter konnte nicht erzeugt werden.\nNicht gen\xFC" "gend freier Arbeitsspeicher."},
      {14, "Kann nicht mit dem Aufnahmeprotokoll kommunizieren."},
      {15, "Multiplexer konnte nicht erzeugt werden.\nNicht gen\xFC" "gend freier Arbeitspeicher."},
      {16, "Die Aufnahme konnte nicht gestartet werden.\nNicht gen\xFC" "gend Vorlageplatz."},
      {17, "Die DV-Muxerbibliothek konnte nicht geladen werden."},
      {18, "Der DV-Mischer konnte nicht erzeugt werden."},
      {19, "Das MPEG-Muxerobjekt konnte nicht erzeugt werden."},
      {20, "Der MPEG-Muxer konnte nicht initialisiert werden."},
      {21, "Kann die DV-Datei nicht laden."},
      {22, "Kann die DV-Datei nicht lesen."},
      {23, "DV-Datei ist zu kurz."},
      {24, "Die MPG Kodierparameter konnten nicht gelesen werden."},
      {25, "Nicht unterst\xFC" "tztes DV-Format in der Eingabedatei."},
      {26, "Die Eingabe-Indexdatei konnten nicht ge\xF6" "ffnet werden."},
      {27, "Die Framenummer ist ung\xFC" "ltig."},
      {28, "Keiner der zu archivierenden Abschnitte\nbefindet sich in dieser MPG-Datei."},
      {29, "Kann die MPG-Datei nicht \xF6" "ffnen."},
      {30, "Kann die Ausgabe MPG-Datei nicht erzeugen."},
      {31, "Der Speicherplatz f\xFC" "r die Bildindexdatei konnte nicht reserviert werden."},
      {32, "Filter konnte nicht erzeugt werden.\nNicht gen\xFC" "gend freier Arbeitsspeicher."},
      {33, "Kann die DV-Datei nicht laden."},
      {34, "Kann die DV-Datei nicht lesen."},
      {35, "DV-Datei ist zu kurz."},
      {36, "Nicht unterst\xFC" "tztes DV-Format in der Eingabedatei."},
      {37, "Ung\xFC" "ltige MPG-Datei."},
      {38, "In der DV-Datei konnte kein g\xFC" "ltiger Endcode gefundfen werden.\nDie Datei kann nicht angezeigt  werden.\nMit der Archivierungsfunktion kann die Datei wiederhergestellt werden:\n1) Stellen sie sicher,  dass sie gen\xFC" "gend Speicherplatz\nf\xFC" "r eine Kopie der aktuellen Signal- und Videodaten haben. Alle  aufgenommenen Bereiche\nsollten im Reviewer sichtbar sein.\n2) W\xE4" "hlen sie den Bereichs-Marker und  markieren sie alle Bereiche.\n3) Starten sie die Archivierungsfunktion im Datei-Menu."},
      {39, "Die Eingabe-Indexdatei konnten nicht ge\xF6" "ffnet werden."},
      {40, "Die Framenummer ist ung\xFC" "ltig."},
      {41, "Konnte das Video-Fenster nicht erzeugen.\nBitte stellen sie sicher, dass der Windows Media Player,\nVer. 5.2 oder gr\xF6" "\xDF" "er, und\nder Internet Explorer 4.0 oder gr\xF6" "\xDF" "er installiert sind."},
      {42, "Die gew\xFC" "nschte Position kann in der MPG-Datei nicht gefunden werden.\nDer Anfang der n\xE4" "chsten Sektion wird angezeigt.\n"},
      {0, ""},
      {43, ""},
      {-1, ""},
  };
  // Several codes share a text, such as 8 and 30, so the code is printed to tell which row failed.
  for (const auto& c : cases) EXPECT_STREQ(TableText(c.code), c.text) << c.code;
}

TEST_F(RecordingDevice, TheDeviceKeysLiveInDvControlIni) {
  const std::string ini = vltest::UserSettingsFolder() + "DvControl.Ini";
  // A file of another major version starts again from the defaults.
  WritePrivateProfileString("Version", "Major", "2", ini.c_str());
  // Planted under the foreign version: reading it back as "Old" would mean the version was not
  // checked before the key was read.
  WritePrivateProfileString("DV Recording Device", "DV Recording Device Name", "Old", ini.c_str());
  CString name, dll;
  CDvRecordingDevice::LoadDeviceName(name);
  CDvRecordingDevice::LoadDllName(dll);
  EXPECT_EQ(name, "None");
  EXPECT_EQ(dll, "");
  // The default of 0 shows that the 1 was really written to the file, by nothing more than the two
  // loads above.
  EXPECT_EQ(GetPrivateProfileInt("Version", "Major", 0, ini.c_str()), 1u);
  CDvRecordingDevice::SaveDeviceName("Simulierte Karte");
  CDvRecordingDevice::SaveDllName(Install({}).c_str());
  CDvRecordingDevice::LoadDeviceName(name);
  CDvRecordingDevice::LoadDllName(dll);
  EXPECT_EQ(name, "Simulierte Karte");
  EXPECT_EQ(dll, m_path.c_str());
  // Open without a path takes the configured driver.
  TestDevice device;
  // Depends on the SaveDllName above; GetDriverPath then shows which path was taken.
  EXPECT_TRUE(device.Open(nullptr));
  EXPECT_EQ(device.GetDriverPath(), m_path.c_str());
}

}  // namespace
