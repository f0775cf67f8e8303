// The status data of COM-served recordings through the stand-in server: OLE dates, the interfaces' slots,
// import and export of the model, snapping of sections, the companion and the error codes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "bedrock/assertion.h"
#include "commons/commonsutil.h"
#include "platform/base/file.h"
#include "platform/base/lasterror.h"
#include "platform/base/module.h"
#include "standins/sigserver/sigscript.h"
#include "testsupport/buildtree.h"
#include "testsupport/environment.h"
#include "testsupport/tempfolder.h"
#include "wavestore/files/comsigfile.h"
#include "wavestore/files/comstsfile.h"
#include "wavestore/files/sigfile.h"
#include "wavestore/model/sigrec.h"
#include "wavestore/model/calib.h"
#include "wavestore/model/elecgroup.h"
#include "wavestore/model/fileheader.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/ptntinfo.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/reformmtg.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"

namespace {

// ---- OLE dates --------------------------------------------------------------------------------------

TEST(OleDates, RoundTripAndEdgeCases) {
  // The cases take in the zero day itself, days before it with and without a long fraction, a leap
  // day and both ends of the range of years, 100 and 9999.
  struct Case {
    UINT y, mo, d, h, mi, s, ms;
  } cases[] = {
      {1899, 12, 30, 0, 0, 0, 0},   {1899, 12, 29, 6, 0, 0, 0},     {1800, 2, 28, 23, 59, 59, 999},
      {1970, 1, 1, 12, 30, 15, 250}, {2024, 2, 29, 10, 0, 0, 0},    {2026, 12, 14, 23, 59, 59, 999},
      {100, 1, 1, 0, 0, 0, 1},       {9999, 12, 31, 23, 59, 59, 998},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.y << "-" << c.mo << "-" << c.d << " " << c.h << ":" << c.mi << ":" << c.s
                                    << "." << c.ms);
    const CSDateTime time(c.y, c.mo, c.d, c.h, c.mi, c.s, c.ms);
    // The start value belongs to none of the cases, so a conversion that left it untouched would
    // show in the way back.
    double date = 7;
    EXPECT_EQ(CSDateTimeToVariantTime(&date, time), 1);
    CSDateTime back;
    EXPECT_EQ(VariantTimeToCSDateTime(&back, date), 1);
    // Compared without a tolerance: the way through the OLE date may not shift the time at all,
    // down to its milliseconds.
    EXPECT_EQ(back.GetValue(), time.GetValue());
  }

  double date = 0;
  // Before the zero day the integer part counts back and the fraction forward.
  CSDateTimeToVariantTime(&date, CSDateTime(1899, 12, 29, 6, 0, 0, 0));
  // 29 December 1899 is day -1 and 6:00 is a quarter of a day, so the number is -(1 + 0.25). A
  // plain sum would give -0.75.
  EXPECT_DOUBLE_EQ(date, -1.25);
  CSDateTimeToVariantTime(&date, CSDateTime(1899, 12, 28, 18, 0, 0, 0));
  // Day -2 at 18:00 gives -(2 + 0.75). Adding the fraction instead would give -1.25, the very
  // number of the 29th at 6:00 above, so the two times would become one.
  EXPECT_DOUBLE_EQ(date, -2.75);
  // A time that was never set goes out as day 0 at its time of day.
  CSDateTime unset;
  CSDateTimeToVariantTime(&date, unset);
  EXPECT_EQ(date, 0.0);
  unset.SetTime(6, 0, 0, 0);
  CSDateTimeToVariantTime(&date, unset);
  EXPECT_DOUBLE_EQ(date, 0.25);

  // 999 ms and more within a second stay 999 ms; what rounds up to a whole millisecond moves on.
  SYSTEMTIME parts;
  // This is day 1 at 10:00:59.9994. The 999.4 ms must end as 999, with second 59 and minute 0
  // kept; a carry would turn the time into 10:01:00.
  VariantTimeToSystemTimeMs(&parts, 1.0 + (10 * 3600 + 59.9994) / 86400.0);
  EXPECT_EQ(parts.wHour, 10);
  EXPECT_EQ(parts.wMinute, 0);
  EXPECT_EQ(parts.wSecond, 59);
  EXPECT_EQ(parts.wMilliseconds, 999);
  // A day the calendar cannot hold: no calendar date, and the suite's default time.
  VariantTimeToSystemTimeMs(&parts, -700000.5);
  // Year 0 marks the missing date, yet the time of day is still split off: the fraction of
  // -700000.5 is half a day, hence 12 o'clock.
  EXPECT_EQ(parts.wYear, 0);
  EXPECT_EQ(parts.wHour, 12);
  // Starts at a real date so that the default written over it can be seen. Day 3000000 lies beyond
  // the year 9999, and the conversion still answers 1, so its result alone does not tell a caller
  // that the date was out of range.
  CSDateTime far(2000, 1, 1, 0, 0, 0, 0);
  EXPECT_EQ(VariantTimeToCSDateTime(&far, 3000000.0), 1);
  EXPECT_EQ(far.GetValue(), CSDateTime().GetValue());
}

TEST(SigServerErrors, OnlyWin32FailuresCarryACode) {
  EXPECT_EQ(SigServerErrorCode(HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED)), 5);
  // E_INVALIDARG is 0x80070057 and E_OUTOFMEMORY is 0x8007000E. Both carry facility 7, that of
  // Win32, so their low words come out: 87 and 14.
  EXPECT_EQ(SigServerErrorCode(E_INVALIDARG), 87);
  EXPECT_EQ(SigServerErrorCode(E_OUTOFMEMORY), 14);
  // E_FAIL, 0x80004005, has facility 0 and REGDB_E_CLASSNOTREG, 0x80040154, has facility 4, so
  // neither low word may pass for a Win32 code. S_FALSE is no failure to begin with.
  EXPECT_EQ(SigServerErrorCode(E_FAIL), 0);
  EXPECT_EQ(SigServerErrorCode(S_FALSE), 0);
  EXPECT_EQ(SigServerErrorCode(REGDB_E_CLASSNOTREG), 0);
}

// ---- Slots ----------------------------------------------------------------------------------------

// The slot of a virtual member in the function table (this ABI stores 1 + its byte offset).
template <class Member>
long SlotOf(Member member) {
  // A pointer to a member function takes two words here: the first describes the function, the
  // second adjusts the object pointer. Only the first is used below.
  static_assert(sizeof(Member) == 2 * sizeof(void*));
  std::uintptr_t raw[2];
  // The language has no cast from a member pointer to an integer, so its bytes are copied.
  std::memcpy(raw, &member, sizeof raw);
  // With 8-byte pointers, slot 7 is stored as 1 + 7 * 8 = 57, and (57 - 1) / 8 gives 7 again.
  return static_cast<long>((raw[0] - 1) / sizeof(void*));
}

// COM callers reach an operation by its place in the function table, not by name. A method
// inserted, removed or moved in an interface shifts those behind it, and a caller built for the
// old layout would land in another operation; the entries pin points along each interface.
TEST(SigServerInterfaces, OperationsSitAtTheirSlots) {
  const std::pair<long, long> slots[] = {
      {SlotOf(&ISignalFileLocator::FindSignalFileServer), 7},
      {SlotOf(&IIESignalFile::Create), 7},
      {SlotOf(&IIESignalFile::Commit), 10},
      {SlotOf(&IIESignalFile::Copy), 14},
      {SlotOf(&IIESignalFile::CreateRecord), 21},
      {SlotOf(&IIESignalFile::GetNumRecords), 23},
      {SlotOf(&ISignalRecord::SetStartSample), 9},
      {SlotOf(&ISignalRecord::GetBuffer), 16},
      {SlotOf(&ISignalRecord::AddChannel), 19},
      {SlotOf(&ISignalInfo::AddEventGroup), 11},
      {SlotOf(&ISignalInfo::GetEventGroupCount), 15},
      {SlotOf(&ISignalInfo::AddEvent), 19},
      {SlotOf(&ISignalInfo::GetEvent), 24},
      {SlotOf(&ISignalInfo::Clear), 26},
      {SlotOf(&IHeaderInfo::GetCreationDate), 12},
      {SlotOf(&IPatientInfo::GetSex), 18},
      {SlotOf(&IPatientInfo::PutAddress), 23},
      {SlotOf(&IPatientInfo::GetComment), 38},
      {SlotOf(&IPhysicalMontageInfo::GetElectrodeCount), 16},
      {SlotOf(&IPhysicalMontageInfo::GetElectrodePosition), 21},
      {SlotOf(&IPhysicalMontageInfo::GetElectrodeGroup), 30},
      {SlotOf(&IElectrodeGroup::GetInclusion), 26},
      {SlotOf(&ILogicalMontage::GetChannelCount), 21},
      {SlotOf(&IRecordingMontageInfo::PutBaseFrequency), 23},
      {SlotOf(&IRecordingMontageInfo::GetChannelElectrode2), 31},
      {SlotOf(&IRecordingMontageInfo::GetReformattedMontage), 37},
      {SlotOf(&IReformattedMontageInfo::AddChannel), 23},
      {SlotOf(&IReformattedMontageInfo::GetGlobalFormula), 34},
      {SlotOf(&ICalibrationInfo::GetChannelCalibration), 18},
      {SlotOf(&IEventGroup::GetChannel), 25},
      {SlotOf(&IEventGroup::GetEventPropertyDescription), 50},
      {SlotOf(&IEvent::GetPropertyValue), 28},
  };
  // The message gives the row, counted from 0, because the pair itself holds no method name.
  for (size_t i = 0; i < std::size(slots); ++i) EXPECT_EQ(slots[i].first, slots[i].second) << "entry " << i;
}

// ---- The model and the server ---------------------------------------------------------------------

const char kBreakId[] = "6B1F1A10-0001-4C3B-9E0D-111111111111";
const char kSectionId[] = "6B1F1A10-0002-4C3B-9E0D-222222222222";
const char kDetectionId[] = "6B1F1A10-0003-4C3B-9E0D-333333333333";
const char kNoteId[] = "6B1F1A10-0004-4C3B-9E0D-444444444444";

// A whole model: header, patient, montage with an electrode group and two montages, calibration, groups
// of every kind the tests need and their events.
struct Model {
  // The four parts sit in unique_ptr so that a test can hand them to a Create call with release().
  // After that To and TimeOf may no longer be called on this model, since both read the header.
  std::unique_ptr<CFileHeader> header = std::make_unique<CFileHeader>();
  std::unique_ptr<CPatientInfo> patient = std::make_unique<CPatientInfo>();
  std::unique_ptr<CPhysicalMontage> montage = std::make_unique<CPhysicalMontage>("Phys", 2);
  std::unique_ptr<CCalibration> calibration = std::make_unique<CCalibration>();
  // Both lists hold plain pointers, which the destructor deletes; what AddGroup and AddEvent
  // return stays owned by the model.
  CObArray groups;
  CStatusItemArray items;

  // Without events both lists stay empty, and a test adds just the groups and events it needs.
  explicit Model(bool withEvents = true) {
    // The literal is split after \xFC because a hexadecimal escape takes in every hex digit that
    // follows, and the b and e of the next word are such digits.
    header->Create("Schlaf \xFC" "berwacht", "Klinik", 1, CSDateTime(2026, 3, 4, 22, 15, 30, 125));
    patient->SetLastName("M\xFCller");
    patient->SetFirstName("Erika");
    patient->SetPatientId1("P-1");
    patient->SetComment("kein Kommentar");
    patient->SetCity("Bern");
    patient->SetBirthDate(CSDateTime(1970, 1, 2, 0, 0, 0, 0));
    patient->SetSex(2);
    montage->AddElectrode("E1", CPolar3D(1.0, 0.5, 0.25));
    montage->AddElectrode("E2", CPolar3D(1.0, -0.5, 0.75));
    // Two cells of the 2 by 3 grid are set, the first and the last, so swapped rows and columns
    // would not compare equal after the round trip.
    CElecGroup::Flags flags{};
    flags[0][0] = flags[1][2] = 1;
    montage->AddElectrode(new CElecGroup("[G]", CElecGroup::kGrid, 2, 3, &flags, 5.0, 2.5, 0x123456, 1, 1));
    CRecordingMontage* recording = montage->CreateRecordingMontage();
    recording->SetMontageName("Rec");
    recording->SetBaseFrequency(256);
    recording->AddChannel("E1", "", 1, 1, 256, RGB(10, 20, 30), 1, "");
    recording->AddChannel("E2", "E1", 1, 1, 256, RGB(40, 50, 60), 1, "");
    CReformatedMontage* bipolar = recording->CreateReformatedMontage();
    bipolar->SetMontageName("Bip");
    bipolar->AddGlobal("g1", "E1-E2");
    bipolar->AddChannel("B12", "E1-E2", RGB(1, 2, 3));
    calibration->Create(2, -2048, -0.5f, 2047, 0.5f, 256.0);
    // Channel 1 gets a scale of its own while channel 0 keeps what Create gave it, so a mix-up of
    // the channels shows in the values.
    calibration->SetCalibFromPoints(1, -2048, -0.5f, -100.0f, 2047, 0.5f, 300.0f);
    if (!withEvents) return;
    // The groups are added in order of their types, 0 to 3, which puts the type 3 group at index
    // 3, where the round trip looks for it.
    CStatusGroup* breaks = AddGroup(kBreakId, "Start", 0, 0);
    CStatusGroup* sections = AddGroup(kSectionId, "Abschnitt", 1, 1);
    CStatusGroup* detections = AddGroup(kDetectionId, "Spitzen", 2, 0);
    CStatusGroup* notes = AddGroup(kNoteId, "Notiz", 3, 1);
    notes->SetGroupEventNameType(1);
    notes->AddDefaultEvent("Augen zu", RGB(9, 8, 7));
    notes->AddGroupProperty("Quelle", "Herkunft", "Hand");
    notes->AddProperty("Grad", "St\xE4rke");
    AddEvent(sections, 0, 1023);
    AddEvent(breaks, 0, 0);
    AddEvent(detections, 100, 164, "ignored name");
    CStatusItem* note = AddEvent(notes, 200, 200, "Augen zu");
    note->SetPropertyValueAt("Grad", "3");
  }
  ~Model() {
    // Events go before groups because each event was built with a pointer to its group.
    for (INT_PTR i = 0; i < items.GetSize(); ++i) delete items[i];
    for (INT_PTR i = 0; i < groups.GetSize(); ++i) delete groups[i];
  }
  CStatusGroup* AddGroup(LPCSTR id, LPCSTR name, UINT type, UINT extent) {
    auto* group = new CStatusGroup(id, name, "Beschreibung", type, 0, extent, UINT(-1), "", RGB(0, 0, 200), 1, 1, 0);
    groups.Add(group);
    return group;
  }
  // The recording runs at 256 samples a second, so sample 64 lies 0.25 s after the creation time,
  // at 22:15:30.375.
  CSDateTime TimeOf(LONG sample) const { return header->GetCreationDateTime() + CSTimeSpan(sample / 256.0); }
  CStatusItem* AddEvent(CStatusGroup* group, LONG begin, LONG end, LPCSTR name = "") {
    // The last argument is the event's own visibility. It is 0 while the groups are visible, which
    // lets the round trip tell which of the two went out.
    auto* item = new CStatusItem(group, begin, TimeOf(begin), end, TimeOf(end), "", name, "Bemerkung", RGB(5, 6, 7), 0);
    items.Insert(item);
    return item;
  }
  int To(ISignalInfo* info) const {
    return CComStsFile::StsToCom(info, header.get(), patient.get(), montage.get(), calibration.get(), &groups, &items);
  }
};

// A status file the tests build to reach the translation and the pairing directly.
class TestStsFile : public CComStsFile {
 public:
  using CComStsFile::ResolveEventGroup;
  using CComStsFile::ResolveLogicalMontage;
  // The import fills parts that already exist, so empty ones are made here. No path or server file
  // is involved; the tests can run the translation without an opening around it.
  TestStsFile() {
    m_pFileHeader = new CFileHeader;
    m_pPatientInfo = new CPatientInfo;
    m_pPhysicalMontage = new CPhysicalMontage;
    m_pCalibration = new CCalibration;
  }
  // The targets are the object's own members, so the result can be read through the ordinary
  // accessors. The list of events is not made in the constructor above and has to come from the
  // base class.
  int From(ISignalInfo* info) {
    return ComToSts(info, m_pFileHeader, m_pPatientInfo, m_pPhysicalMontage, m_pCalibration, &m_groups,
                    m_pStatusItems, this);
  }
  const CStatusItem* Item(UINT i) const { return GetStatusItemAt(i); }
  CObArray& Groups() { return m_groups; }
};

// A null BSTR counts as an empty string in COM. The length is taken from the string's own count
// and not from a terminator.
std::u16string Text16(BSTR text) { return text ? std::u16string(text, SysStringLen(text)) : std::u16string(); }

class ComStsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    // Registration has to come before the first CoCreateInstance, which finds the library through
    // the registry entry of the class.
    ASSERT_EQ(CallExport("DllRegisterServer"), S_OK);
    ASSERT_EQ(locator_.CoCreateInstance(CLSID_SignalFileLocator, nullptr, CLSCTX_INPROC_SERVER), S_OK);
    ASSERT_EQ(locator_.QueryInterface(&script_), S_OK);
    // The script belongs to the library and not to the test, so counts and failures of an earlier
    // test could still be there.
    script_->Reset();
    // The count is cleared after the hook is in place; assertions from the lines above do not
    // enter it.
    previous_ = KvtSetAssertHook(&CountAssert);
    s_asserts = 0;
  }
  void TearDown() override {
    KvtSetAssertHook(previous_);
    // The pointers are let go by hand because the members would otherwise release them only after
    // CoUninitialize. With the last objects gone the library can answer CoFreeUnusedLibraries that
    // it may be unloaded.
    script_.Release();
    locator_.Release();
    CoFreeUnusedLibraries();
    CoUninitialize();
  }

  // Loads the library for one call and drops that reference again. A copy that COM holds for
  // locator_ stays loaded, so a test can unregister the classes and go on using its locator and
  // script.
  static HRESULT CallExport(const char* name) {
    HMODULE library = LoadLibrary(testsupport::BuildLibrary("sigserver").c_str());
    if (!library) return E_FAIL;
    auto entry = reinterpret_cast<HRESULT (*)()>(GetProcAddress(library, name));
    HRESULT hr = entry ? entry() : E_FAIL;
    FreeLibrary(library);
    return hr;
  }
  // The hook is a plain function pointer without a context argument, so the function and its count
  // have to be static.
  static int CountAssert(const char*, LONG, BOOL) {
    ++s_asserts;
    return 0;
  }

  CComPtr<ISignalInfo> NewInfo() {
    CComPtr<ISignalInfo> info;
    // EXPECT and not ASSERT, since an ASSERT can only stand in a function that returns void. After
    // a failure the caller gets a null pointer.
    EXPECT_EQ(info.CoCreateInstance(CLSID_SignalInfo, nullptr, CLSCTX_INPROC_SERVER), S_OK);
    return info;
  }
  // A server file at the path holding the status data of `info` and no records.
  CComPtr<IIESignalFile> NewRecording(const std::string& path, ISignalInfo* info) {
    // Flags 0 ask for a server to create a recording, so the path need not exist yet; OpenServer
    // asks with 1 for an existing one.
    CComPtr<IIESignalFile> server = FindServer(path, 0);
    BSTR bpath = CString(path.c_str()).AllocSysString();
    EXPECT_EQ(server->Create(bpath, 0, info), S_OK);
    SysFreeString(bpath);
    return server;
  }
  // The flags are a copy because the locator writes its answer through the same pointer; what it
  // hands back is dropped here.
  CComPtr<IIESignalFile> FindServer(const std::string& path, LONG flags) {
    CComPtr<IIESignalFile> server;
    BSTR bpath = CString(path.c_str()).AllocSysString();
    EXPECT_EQ(locator_->FindSignalFileServer(bpath, &flags, &server), S_OK);
    SysFreeString(bpath);
    return server;
  }
  CComPtr<IIESignalFile> OpenServer(const std::string& path) {
    CComPtr<IIESignalFile> server = FindServer(path, 1);
    BSTR bpath = CString(path.c_str()).AllocSysString();
    EXPECT_EQ(server->Open(bpath, 1), S_OK);
    SysFreeString(bpath);
    return server;
  }
  // The count starts at -1, so a query that wrote nothing is not taken for an operation that was
  // never called.
  LONG Calls(const char16_t* operation) {
    LONG count = -1;
    BSTR name = SysAllocString(operation);
    script_->GetCallCount(name, &count);
    SysFreeString(name);
    return count;
  }
  // The failure stays in force for every later call, those of the helpers above included, until
  // the same operation is given S_OK.
  void Fail(const char16_t* operation, HRESULT hr) {
    BSTR name = SysAllocString(operation);
    script_->FailCall(name, hr);
    SysFreeString(name);
  }

  testsupport::TempFolder folder_{"comstsfile"};
  // The variables are set when the fixture is built, before SetUp registers anything, and point
  // into the test's own folder. The folder is declared first because both need it, and so it is
  // also destroyed last.
  testsupport::ScopedVariable machine_{"QUILMARA_MACHINE_DIR", folder_ / "machine"};
  testsupport::ScopedVariable config_{"XDG_CONFIG_HOME", folder_ / "config"};
  CComPtr<ISignalFileLocator> locator_;
  CComPtr<ISigServerScript> script_;
  KvtAssertHook previous_ = nullptr;
  static int s_asserts;
};
int ComStsFileTest::s_asserts = 0;

// A failed ASSERT leaves only this function and not the calling test; it keeps the loop below from
// asking for a channel that does not exist.
void ExpectSameModel(const Model& m, const CStsFile& f) {
  EXPECT_EQ(f.GetFileHeader()->GetFileDesc(), m.header->GetFileDesc());
  EXPECT_EQ(f.GetFileHeader()->GetInstitution(), m.header->GetInstitution());
  EXPECT_EQ(f.GetFileHeader()->GetCreationDateTime(), m.header->GetCreationDateTime());
  EXPECT_EQ(f.GetFileHeader()->GetFileType(), 1u);
  EXPECT_TRUE(*f.GetPatientInfo() == *m.patient);
  EXPECT_TRUE(*f.GetPhysicalMontage() == *m.montage);
  // The calibration is compared by what it computes, at both ends of the range and at 0. The
  // server holds a channel as two points, so the coefficients are rebuilt on import and agree only
  // within a tolerance.
  const CCalibration& c = *f.GetCalibration();
  EXPECT_EQ(c.GetTrueFrequency(), 256.0);
  EXPECT_EQ(c.GetAdMin(), -2048);
  EXPECT_EQ(c.GetVoltMax(), 0.5f);
  ASSERT_EQ(c.GetNumChannels(), 2u);
  for (UINT ch = 0; ch < 2; ++ch)
    for (int ad : {-2048, 0, 2047})
      EXPECT_NEAR(c.AdToWorld(ch, ad), m.calibration->AdToWorld(ch, ad), 1e-3) << ch << " " << ad;
}

// The model goes into an empty server object and from there into an empty file, so what the file
// holds at the end can only have come through the server's interfaces.
TEST_F(ComStsFileTest, ModelRoundTripsThroughTheServer) {
  Model m;
  CComPtr<ISignalInfo> info = NewInfo();
  ASSERT_EQ(m.To(info), 1);
  TestStsFile f;
  ASSERT_EQ(f.From(info), 1);
  ExpectSameModel(m, f);
  ASSERT_EQ(f.GetNumGroups(), 4u);
  const CStatusGroup* notes = f.GetGroupAt(3);
  EXPECT_EQ(notes->GetGroupName(), "Notiz");
  EXPECT_EQ(notes->GetGroupColor(), RGB(0, 0, 200));
  EXPECT_EQ(notes->GetGroupEventNameType(), 1u);
  ASSERT_EQ(notes->GetNumDefaultEventNames(), 1);
  EXPECT_EQ(notes->GetDefaultEventNameAt(0), "Augen zu");
  EXPECT_EQ(notes->GetDefaultEventColorAt(0), RGB(9, 8, 7));
  EXPECT_EQ(notes->GetGroupPropertyValueAt("Quelle"), "Hand");
  EXPECT_EQ(notes->GetGroupPropertyDescriptionAt(0), "Herkunft");
  EXPECT_EQ(notes->GetPropertyDescriptionAt(0), "St\xE4rke");

  ASSERT_EQ(f.GetNumStatusItems(), 4u);
  // Events are paired by index, which holds only while both lists keep the same order; the checks
  // of items 2 and 3 below rely on it too.
  for (UINT i = 0; i < 4; ++i) {
    const CStatusItem* in = f.Item(i);
    const auto* out = static_cast<const CStatusItem*>(m.items[i]);
    SCOPED_TRACE(i);
    EXPECT_EQ(in->GetGroup()->GetGroupID(), out->GetGroup()->GetGroupID());
    EXPECT_EQ(in->GetBeginSample(), out->GetBeginSample());
    // The server keeps times to the millisecond.
    EXPECT_NEAR(in->GetBeginTime().GetValue(), out->GetBeginTime().GetValue(), 0.0005);
    EXPECT_EQ(in->GetComments(), "Bemerkung");
    // The group's visibility goes out, not the event's own.
    EXPECT_EQ(in->GetVisibility(), 1u);
  }
  // Extent 1 from 200 to 200: count 1 and one sample period, back where it began.
  EXPECT_EQ(f.Item(3)->GetEndSample(), 200);
  // Only an event of a type 3 group keeps its name.
  EXPECT_EQ(f.Item(3)->GetName(), "Augen zu");
  EXPECT_EQ(f.Item(2)->GetName(), "");
  EXPECT_STREQ(f.Item(3)->GetPropertyValueAt("Grad"), "3");
  // Type 2, extent 0 from 100 to 164 goes out with count 64 and comes back ending at 163.
  EXPECT_EQ(f.Item(2)->GetEndSample(), 163);

  CComPtr<IEvent> event;
  ASSERT_EQ(info->GetEvent(2, &event), S_OK);
  LONG count = 0;
  double duration = 0;
  event->GetSampleCount(&count);
  event->GetDuration(&duration);
  // With extent 0 the end is not counted: 164 - 100 = 64, where extent 1 would give 65. Import
  // ends an event at begin + count - 1, here 100 + 64 - 1 = 163.
  EXPECT_EQ(count, 64);
  EXPECT_NEAR(duration, 64 / 256.0, 1e-6);
  ASSERT_EQ(info->GetEvent(3, &event), S_OK);
  event->GetSampleCount(&count);
  event->GetDuration(&duration);
  // With extent 1 the end is counted: 200 - 200 + 1 = 1, which lasts 1/256 s, about 3.9 ms.
  EXPECT_EQ(count, 1);
  EXPECT_NEAR(duration, 1 / 256.0, 1e-6);

  // A calibration channel goes out as its values at the two ends of the base range.
  CComPtr<ICalibrationInfo> calibration;
  ASSERT_EQ(info->GetCalibrationInfo(&calibration), S_OK);
  double in1, v1, in2, v2;
  ASSERT_EQ(calibration->GetChannelCalibration(1, &in1, &v1, &in2, &v2, kSigCalibChannel), S_OK);
  // The inputs are the voltages given to Create and the values those given to SetCalibFromPoints
  // for channel 1, so the pairs are (-0.5, -100) and (0.5, 300).
  EXPECT_DOUBLE_EQ(in1, -0.5);
  EXPECT_NEAR(v1, -100.0, 1e-3);
  EXPECT_DOUBLE_EQ(in2, 0.5);
  EXPECT_NEAR(v2, 300.0, 1e-3);

  // Pairing by position: the server's recording montage 0 is the model's, and back.
  CComPtr<IPhysicalMontageInfo> montage;
  ASSERT_EQ(info->GetPhysicalMontageInfo(&montage), S_OK);
  CComPtr<ILogicalMontage> serverRecording;
  ASSERT_EQ(montage->GetRecordingMontage(0, &serverRecording), S_OK);
  // Pointers are compared, so the answer must be the model's own montage and not an equal copy.
  EXPECT_EQ(TestStsFile::ResolveLogicalMontage(info, serverRecording.p_, m.montage.get()),
            m.montage->GetRecordingMontageAt(0));
  CComPtr<ILogicalMontage> found;
  // The function returns a plain pointer with a reference that belongs to the caller. Attach takes
  // that reference over; an assignment would add a second one that nobody releases.
  found.Attach(TestStsFile::ResolveLogicalMontage(
      info, static_cast<const CLogicalMontage*>(m.montage->GetRecordingMontageAt(0)->GetReformatedMontageAt(0)),
      m.montage.get()));
  ASSERT_TRUE(found);
  BSTR name = nullptr;
  found->GetName(&name);
  EXPECT_EQ(Text16(name), u"Bip");
  SysFreeString(name);
}

TEST_F(ComStsFileTest, OpeningImportsOnceAndTheCompanionTakesOver) {
  Model m;
  CComPtr<ISignalInfo> info = NewInfo();
  ASSERT_EQ(m.To(info), 1);
  const std::string path = folder_ / "rec.sig";
  // The recording is closed, and the temporary pointer gone, before OpenServer reads it from disk.
  NewRecording(path, info)->Close();

  // No path through Open yields -5, so the 0 expected below proves that the call wrote it.
  LONG error = -5;
  CComStsFile* file = CComStsFile::Open(path.c_str(), OpenServer(path), 1, FALSE, &error);
  ASSERT_NE(file, nullptr) << error;
  EXPECT_EQ(error, 0);
  EXPECT_EQ(Calls(u"ImportSignalInfo"), 1);
  EXPECT_FALSE(file->IsChanged());
  CString companion((folder_ / "REC.STS").c_str());
  // The reported name is the whole path in capitals with backslashes, whereas the checks on disk
  // keep the folder's own spelling and use capitals for the file name alone.
  companion.MakeUpper();
  companion.Replace('/', '\\');
  EXPECT_STREQ(file->GetFileName(), companion);
  ExpectSameModel(m, *file);
  EXPECT_EQ(file->GetNumRecords(), 0);
  // Unchanged: nothing is written.
  EXPECT_TRUE(file->Flush());
  EXPECT_FALSE(KvtCheckFileExist((folder_ / "REC.STS").c_str()));
  // An opened file counts as unchanged even though the import has filled it, so it must be marked
  // before Flush writes a companion.
  file->SetChanged();
  EXPECT_TRUE(file->Flush());
  EXPECT_EQ(Calls(u"ExportSignalInfo"), 0) << "an opened recording writes its companion only";
  EXPECT_TRUE(KvtCheckFileExist((folder_ / "REC.STS").c_str()));
  // Taken before Close, after which the pointer is no longer used.
  const UINT items = file->GetNumStatusItems();
  file->Close();

  // Later openings read the companion, whatever case the path is given in.
  file = CComStsFile::Open((folder_ / "Rec.SIG").c_str(), OpenServer(path), 1, TRUE, &error);
  ASSERT_NE(file, nullptr) << error;
  // Still the one import of the first opening: this time the data came from the companion.
  EXPECT_EQ(Calls(u"ImportSignalInfo"), 1);
  EXPECT_EQ(file->GetNumStatusItems(), items);
  ExpectSameModel(m, *file);
  file->Close();
}

TEST_F(ComStsFileTest, ACreatedRecordingExportsAndCommitsAtEachFlush) {
  Model m(false);
  const std::string path = folder_ / "new.sig";
  CComPtr<ISignalInfo> empty = NewInfo();
  // The recording starts with empty status data, so the model read back at the end must have come
  // from the exports.
  CComPtr<IIESignalFile> server = NewRecording(path, empty);
  LONG error = -5;
  CComStsFile* file = CComStsFile::Create(path.c_str(), m.header.release(), m.patient.release(),
                                          m.montage.release(), m.calibration.release(), server, 0, &error);
  ASSERT_NE(file, nullptr) << error;
  EXPECT_TRUE(file->IsChanged());
  ASSERT_TRUE(file->Flush());
  EXPECT_EQ(Calls(u"ExportSignalInfo"), 1);
  EXPECT_EQ(Calls(u"Commit"), 1);
  EXPECT_TRUE(KvtCheckFileExist((folder_ / "NEW.STS").c_str()));

  // A failing commit leaves the companion as it was and the file changed.
  file->SetChanged();
  // The commit fails after the first flush has succeeded, so a good companion already exists and
  // must survive.
  Fail(u"Commit", HRESULT_FROM_WIN32(ERROR_DISK_FULL));
  EXPECT_FALSE(file->Flush());
  EXPECT_TRUE(file->IsChanged());
  // Lifted before Close because the file is still changed and its data has yet to be committed.
  Fail(u"Commit", S_OK);
  EXPECT_TRUE(file->Close());

  // The server holds the exported model.
  CComPtr<ISignalInfo> back = NewInfo();
  // The import asks the server directly and so goes round the companion, which would hold the
  // model even if the export had lost it.
  ASSERT_EQ(OpenServer(path)->ImportSignalInfo(back, 0), S_OK);
  TestStsFile imported;
  ASSERT_EQ(imported.From(back), 1);
  // A second model is needed, since the parts of the first were released into the file.
  Model expected(false);
  ExpectSameModel(expected, imported);
}

TEST_F(ComStsFileTest, SectionsSnapToWholeBlocksAndStrayInstantsGo) {
  Model m(false);
  CStatusGroup* breaks = m.AddGroup(kBreakId, "Start", 0, 0);
  CStatusGroup* sections = m.AddGroup(kSectionId, "Abschnitt", 1, 1);
  CStatusGroup* detections = m.AddGroup(kDetectionId, "Spitzen", 2, 0);
  // Blocks are 64 samples long. The begin goes down to a multiple, 130 to 128, and the end to the
  // last whole block: 300 + 1 = 301 goes down to 256, which makes 255 the last sample.
  m.AddEvent(sections, 130, 300);
  // No whole block fits: the begin goes to 0, and 40 + 1 = 41 goes down to 0 as well, so nothing
  // is left between them.
  m.AddEvent(sections, 10, 40);
  // Already on block limits: 64 is a multiple and 127 + 1 = 128 is one too.
  m.AddEvent(sections, 64, 127);
  // A break moves down to its block, 70 to 64, while the detection at 140 keeps its sample.
  m.AddEvent(breaks, 70, 70);
  m.AddEvent(detections, 140, 140);
  m.AddEvent(detections, 400, 400);
  // Both late detections lie inside neither section, as the last one now ends at 255.
  m.AddEvent(detections, 401, 401);
  CComPtr<ISignalInfo> info = NewInfo();
  ASSERT_EQ(m.To(info), 1);
  TestStsFile f;
  ASSERT_EQ(f.From(info), 1);
  // Left, in their imported order: the section [64, 127] as it was, the break at 64 inside it, the
  // section [128, 255] and the detection at 140; the section [10, 40] and the two detections after every
  // section are gone.
  ASSERT_EQ(f.GetNumStatusItems(), 4u);
  EXPECT_EQ(f.Item(0)->GetBeginSample(), 64);
  EXPECT_EQ(f.Item(0)->GetEndSample(), 127);
  const CStatusItem* point = f.Item(1);
  EXPECT_EQ(point->GetGroup()->GetGroupType(), 0u);
  EXPECT_EQ(point->GetBeginSample(), 64);
  EXPECT_EQ(point->GetEndSample(), 64);
  EXPECT_NEAR(point->GetBeginTime().GetValue(), m.TimeOf(64).GetValue(), 0.0005);
  EXPECT_EQ(point->GetEndTime(), point->GetBeginTime());
  const CStatusItem* section = f.Item(2);
  EXPECT_EQ(section->GetBeginSample(), 128);
  EXPECT_EQ(section->GetEndSample(), 255);
  // Moving the begin from 130 to 128 takes 2 samples off, so the start time goes back by 2/256 s
  // with it.
  EXPECT_NEAR(section->GetBeginTime().GetValue(), (m.TimeOf(130) - CSTimeSpan(2 / 256.0)).GetValue(), 0.0005);
  // From sample 128 to 255 there are 127 steps. Both times come from the same start here, so they
  // can be compared exactly.
  EXPECT_EQ(section->GetEndTime(), section->GetBeginTime() + CSTimeSpan(127 / 256.0));
  EXPECT_EQ(f.Item(3)->GetBeginSample(), 140);
}

TEST_F(ComStsFileTest, ServerValuesTheModelCannotTakeAreMendedOrRefused) {
  Model m;
  CComPtr<ISignalInfo> info = NewInfo();
  ASSERT_EQ(m.To(info), 1);
  // Groups: black takes the type's colour (type 0 stays black), channel type 3 becomes -1, an empty name
  // the id's default; an event of a group that matches no model group is skipped.
  BSTR id = SysAllocString(u"6B1F1A10-0005-4C3B-9E0D-555555555555");
  BSTR none = SysAllocString(u"");
  ASSERT_EQ(info->AddEventGroup(id, none, none, 2, 0, 0, 0, 0, none, 3, 1), S_OK);
  CComPtr<IEventGroup> extra;
  // The server appends the group, so it is at index 4 there, while the file will hold it at index
  // 3.
  ASSERT_EQ(info->GetEventGroup(4, &extra), S_OK);
  ASSERT_EQ(info->AddEvent(none, none, 0, 150, 0, 1, extra, none, 0, 1), S_OK);
  {
    TestStsFile f;
    ASSERT_EQ(f.From(info), 1);
    // The group itself is taken in, mended; only its event is left out.
    ASSERT_EQ(f.GetNumGroups(), 5u);
    // Groups are kept in order of their types: the new type 2 group follows the first one.
    const CStatusGroup* added = f.GetGroupAt(3);
    EXPECT_EQ(added->GetGroupID(), "6B1F1A10-0005-4C3B-9E0D-555555555555");
    EXPECT_EQ(added->GetGroupColor(), RGB(0xFF, 0xFF, 0));
    EXPECT_EQ(added->GetGroupChannelType(), UINT(-1));
    EXPECT_EQ(added->GetGroupName(), GetDefaultGroupName("6B1F1A10-0005-4C3B-9E0D-555555555555"));
    // The added group's event is skipped: its server group (empty name) matches no model group, whose
    // name became the default one.
    EXPECT_EQ(f.GetNumStatusItems(), 4u);
    // A server group count that differs from the model's pairs nothing.
    EXPECT_EQ(TestStsFile::ResolveEventGroup(info, extra.p_, &m.groups), nullptr);
  }
  SysFreeString(id);
  SysFreeString(none);

  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas capture nothing; each gets the server
    // object and damages one value in it.
    void (*spoil)(ISignalInfo*);
  } cases[] = {
      {"true frequency 0",
       [](ISignalInfo* i) {
         CComPtr<ICalibrationInfo> c;
         i->GetCalibrationInfo(&c);
         c->PutTrueFrequency(0);
       }},
      {"electrode group of 19 rows",
       [](ISignalInfo* i) {
         CComPtr<IPhysicalMontageInfo> montage;
         i->GetPhysicalMontageInfo(&montage);
         CComPtr<IElectrodeGroup> g;
         g.CoCreateInstance(CLSID_ElectrodeGroup, nullptr, CLSCTX_INPROC_SERVER);
         BSTR name = SysAllocString(u"[H]");
         g->PutName(name);
         SysFreeString(name);
         g->PutRows(19);
         montage->AddElectrodeGroup(g);
       }},
      {"electrode group of 9 columns",
       [](ISignalInfo* i) {
         CComPtr<IPhysicalMontageInfo> montage;
         i->GetPhysicalMontageInfo(&montage);
         CComPtr<IElectrodeGroup> g;
         g.CoCreateInstance(CLSID_ElectrodeGroup, nullptr, CLSCTX_INPROC_SERVER);
         g->PutColumns(9);
         montage->AddElectrodeGroup(g);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from fresh status data, so the damage of one does not reach the next, nor
    // does the group added above.
    CComPtr<ISignalInfo> spoilt = NewInfo();
    ASSERT_EQ(m.To(spoilt), 1);
    c.spoil(spoilt);
    TestStsFile f;
    EXPECT_EQ(f.From(spoilt), 0);
    // A value the model refuses has no Win32 code, so the last error is -1, seen here as an
    // unsigned number.
    EXPECT_EQ(GetLastError(), DWORD(-1));
  }
}

TEST_F(ComStsFileTest, FailuresGiveTheirCodes) {
  Model m;
  CComPtr<ISignalInfo> info = NewInfo();
  ASSERT_EQ(m.To(info), 1);
  const std::string path = folder_ / "rec.sig";
  NewRecording(path, info)->Close();
  // The three operations fail at different stages of an opening: fetching the status data,
  // translating it, and counting the records. E_FAIL has no Win32 code and ends as -1.
  struct Case {
    const char16_t* operation;
    HRESULT failure;
    LONG code;
  } cases[] = {
      {u"ImportSignalInfo", HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED), 5},
      {u"GetEventCount", E_FAIL, -1},
      {u"GetNumRecords", E_OUTOFMEMORY, 14},
  };
  // The import is reached only because no companion lies beside rec.sig; a failed opening must not
  // leave one, or the next case would read it.
  for (const Case& c : cases) {
    Fail(c.operation, c.failure);
    LONG error = 0;
    EXPECT_EQ(CComStsFile::Open(path.c_str(), OpenServer(path), 1, TRUE, &error), nullptr);
    EXPECT_EQ(error, c.code);
    EXPECT_EQ(GetLastError(), DWORD(c.code));
    // Without this the failure would meet the next case first and give the wrong code.
    Fail(c.operation, S_OK);
  }
  LONG error = 0;
  EXPECT_EQ(CComStsFile::Open("", OpenServer(path), 1, TRUE, &error), nullptr);
  EXPECT_EQ(error, 87);
  EXPECT_EQ(CComStsFile::Open(path.c_str(), nullptr, 1, TRUE, &error), nullptr);
  EXPECT_EQ(error, 87);
  // The header can live on the stack because a Create refused for its arguments does not take the
  // parts over.
  CFileHeader header;
  EXPECT_EQ(CComStsFile::Create(path.c_str(), &header, nullptr, nullptr, nullptr, OpenServer(path), 0, &error),
            nullptr);
  EXPECT_EQ(error, 87);
  // The signal-information class not registered: the failure is not of the Win32 facility.
  ASSERT_EQ(CallExport("DllUnregisterServer"), S_OK);
  EXPECT_EQ(CComStsFile::Open(path.c_str(), OpenServer(path), 1, TRUE, &error), nullptr);
  EXPECT_NE(error, 0);
  EXPECT_EQ(GetLastError(), DWORD(error));

  // Mode bit 1 forbids an import: the assertion stops the opening.
  ASSERT_EQ(CallExport("DllRegisterServer"), S_OK);
  // None of the failures above raised an assertion, so the single one counted below belongs to the
  // mode.
  EXPECT_EQ(s_asserts, 0);
  EXPECT_EQ(CComStsFile::Open(path.c_str(), OpenServer(path), 3, TRUE, &error), nullptr);
  EXPECT_EQ(s_asserts, 1);
}

TEST_F(ComStsFileTest, DeleteCopyAndRenameActOnTheCompanionOnly) {
  // The path has no extension; the operations add the companion's own and look for REC.STS.
  const std::string root = folder_ / "rec";
  // Missing companions are no failure.
  EXPECT_EQ(CComStsFile::Delete(root.c_str()), 1);
  EXPECT_EQ(CComStsFile::Copy(root.c_str(), (folder_ / "copy").c_str(), nullptr), 1);
  EXPECT_EQ(CComStsFile::Rename(root.c_str(), (folder_ / "moved").c_str()), 1);
  {
    CFile companion;
    ASSERT_TRUE(companion.Open((folder_ / "REC.STS").c_str(), CFile::modeCreate | CFile::modeWrite));
    // These six bytes are no valid status data, which shows that copying and renaming do not read
    // the content.
    companion.Write("status", 6);
  }
  // Another extension than ".STS" gives 0 and touches nothing; an empty path 87.
  EXPECT_EQ(CComStsFile::Delete((root + ".sig").c_str()), 0);
  EXPECT_EQ(CComStsFile::Copy((root + ".sig").c_str(), (folder_ / "copy").c_str(), nullptr), 0);
  EXPECT_EQ(CComStsFile::Rename(root.c_str(), (folder_ / "moved.dat").c_str()), 0);
  // An empty path also returns 0, as a wrong extension does; the last error tells the two apart.
  EXPECT_EQ(CComStsFile::Delete(""), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_TRUE(KvtCheckFileExist((folder_ / "REC.STS").c_str()));

  EXPECT_EQ(CComStsFile::Copy(root.c_str(), (folder_ / "copy.sts").c_str(), nullptr), 1);
  EXPECT_TRUE(KvtCheckFileExist((folder_ / "COPY.STS").c_str()));
  EXPECT_EQ(CComStsFile::Rename((root + ".STS").c_str(), (folder_ / "moved").c_str()), 1);
  EXPECT_FALSE(KvtCheckFileExist((folder_ / "REC.STS").c_str()));
  EXPECT_TRUE(KvtCheckFileExist((folder_ / "MOVED.STS").c_str()));
  EXPECT_EQ(CComStsFile::Delete((folder_ / "moved").c_str()), 1);
  EXPECT_FALSE(KvtCheckFileExist((folder_ / "MOVED.STS").c_str()));
}

// ---- Served recordings through the signal-file handle ---------------------------------------------

const char kServedBreakId[] = "6B1F1A10-0001-4C3B-9E0D-111111111111";

class ComSigFileTest : public ComStsFileTest {
 protected:
  // Breaks at the given samples (each at its own time, 10 s apart) and records of known values.
  void MakeRecording(const std::string& path, std::initializer_list<LONG> breaks, LONG records,
                     double (*value)(LONG record, UINT index)) {
    Model m(false);
    CStatusGroup* group = m.AddGroup(kServedBreakId, "Start", 0, 0);
    CStatusGroup* sections = m.AddGroup(kSectionId, "Abschnitt", 1, 1);
    // The section runs to sample 1048576, far past the records, because an import drops instants
    // that lie in no section and would lose the breaks.
    m.AddEvent(sections, 0, 1 << 20);
    int n = 0;
    for (LONG b : breaks) {
      CStatusItem* item = m.AddEvent(group, b, b);
      // Replaces the time derived from the sample, so that two breaks at one sample still differ
      // and a test can see which one counts.
      item->SetTimeRange(BreakTime(n), BreakTime(n));
      ++n;
    }
    CComPtr<ISignalInfo> info = NewInfo();
    ASSERT_EQ(m.To(info), 1);
    CComPtr<IIESignalFile> server = NewRecording(path, info);
    CComPtr<ISignalRecord> record;
    // One record object serves for the whole recording: its channels are set up once, then its
    // buffer is refilled before each export.
    ASSERT_EQ(server->CreateRecord(kSamplesPerRecord, &record), S_OK);
    record->AddChannel(kSamplesPerRecord);
    record->AddChannel(kSamplesPerRecord);
    for (LONG r = 0; r < records; ++r) {
      double* values = nullptr;
      LONG count = 0;
      ASSERT_EQ(record->GetBuffer(&values, &count), S_OK);
      // The buffer holds the channels one after the other, so index 69 is sample 5 of channel 1.
      for (LONG i = 0; i < count; ++i) values[i] = value(r, static_cast<UINT>(i));
      // The start sample tells the server where the record belongs; without it every export would
      // name the same place.
      record->SetStartSample(r * kSamplesPerRecord);
      ASSERT_EQ(server->ExportRecord(record, 0), S_OK);
    }
    ASSERT_EQ(server->Close(), S_OK);
  }
  // n goes into the seconds field, ten for each step, so it must stay below 6.
  static CSDateTime BreakTime(int n) { return CSDateTime(2026, 3, 4, 22, 0, 10 * n, 0); }
  static constexpr LONG kSamplesPerRecord = 64;
};

TEST_F(ComSigFileTest, RecordsWrittenThroughTheCacheAreReadBackAfterReopening) {
  const std::string path = folder_ / "made.sig";
  Model m(false);
  LONG error = -5;
  // 5 is the format number of served recordings, the same that GetSigFileFormat answers for them.
  CSigFile* file = CSigFile::Create(path.c_str(), m.header.release(), m.patient.release(), m.montage.release(),
                                    m.calibration.release(), 5, &error);
  ASSERT_NE(file, nullptr) << error;
  ASSERT_EQ(file->GetSamplesRecord(), UINT(kSamplesPerRecord));
  // Made with new and not by the model's AddGroup, since the model would delete the group while
  // the file still uses it.
  auto* group = new CStatusGroup(kServedBreakId, "Start", "", 0, 0, 0, UINT(-1), "", 0, 0, 1, 0);
  file->AddGroup(group);
  // A recording needs at least one break to be opened again, and its time is the one the records
  // are timed from.
  file->AddStatusItem(new CStatusItem(group, 0, BreakTime(0), 0, BreakTime(0), "", "", "", 0, 1));
  std::unique_ptr<CRawSigRec> raw(file->CreateCompatibleRawCapturon());
  for (LONG r = 0; r < 3; ++r) {
    // Each value tells its record, channel and sample: record 2, channel 1, sample 7 holds 2000 +
    // 100 + 7 - 50 = 2057. The -50 brings in negative values too.
    for (UINT c = 0; c < raw->GetNumChannels(); ++c)
      for (UINT i = 0; i < raw->GetNumSamples(c); ++i) raw->SetAt(c, i, static_cast<short>(r * 1000 + c * 100 + i - 50));
    file->MoveTo(r);
    ASSERT_EQ(file->Write(raw.get()), 1);
  }
  // Under creation the terminal entry stays at 0: the records come from the cache only.
  EXPECT_EQ(file->GetNumRecords(), 3);
  ASSERT_EQ(file->Flush(), 1);
  EXPECT_EQ(Calls(u"ExportRecord"), 3);
  EXPECT_EQ(Calls(u"ExportSignalInfo"), 1);
  EXPECT_EQ(Calls(u"Commit"), 1);
  EXPECT_TRUE(KvtCheckFileExist((folder_ / "MADE.STS").c_str()));
  EXPECT_EQ(file->Close(), 1);

  // The opening joins these flags with its read-only bit: 4 | 1 = 5.
  script_->SetLocatorFlags(4);
  file = CSigFile::Open(path.c_str(), TRUE, &error, FALSE);
  ASSERT_NE(file, nullptr) << error;
  LONG mode = 0;
  script_->GetLastMode(&mode);
  EXPECT_EQ(mode, 5) << "a read-only open passes the locator's flags with bit 0";
  ASSERT_EQ(file->GetNumRecords(), 3);
  // Read from last to first, so a record has to come from the position given to MoveTo and not
  // from reading on.
  for (LONG r = 2; r >= 0; --r) {
    file->MoveTo(r);
    ASSERT_EQ(file->Read(raw.get()), 1) << r;
    EXPECT_EQ(raw->GetAt(1, 7), static_cast<short>(r * 1000 + 100 + 7 - 50));
    // A record lasts 64 / 256 = 0.25 s, so record 2 starts half a second after the break.
    EXPECT_EQ(raw->GetTime(), BreakTime(0) + CSTimeSpan(r * kSamplesPerRecord / 256.0));
  }
  // Record writes of a read-only open reach no server.
  const LONG exported = Calls(u"ExportRecord");
  file->MoveTo(0);
  EXPECT_EQ(file->Write(raw.get()), 0);
  EXPECT_EQ(Calls(u"ExportRecord"), exported);
  EXPECT_EQ(file->Close(), 1);

  // A read-write open passes mode 0 whatever the locator answers; the factory routes the path operations.
  file = CSigFile::Open(path.c_str(), FALSE, &error, FALSE);
  ASSERT_NE(file, nullptr) << error;
  script_->GetLastMode(&mode);
  EXPECT_EQ(mode, 0);
  EXPECT_EQ(file->Close(), 1);
  std::unique_ptr<CSigQuickInfo> quick(CSigFile::GetFileQuickInfo(path.c_str(), &error));
  ASSERT_NE(quick, nullptr) << error;
  EXPECT_EQ(quick->m_strLastName, "M\xFCller");
  EXPECT_EQ(CSigFile::Copy(path.c_str(), (folder_ / "copy.sig").c_str(), nullptr), 1);
  EXPECT_TRUE(KvtCheckFileExist((folder_ / "COPY.STS").c_str()));
  EXPECT_EQ(CSigFile::Rename((folder_ / "copy.sig").c_str(), (folder_ / "moved.sig").c_str()), 1);
  EXPECT_TRUE(KvtCheckFileExist((folder_ / "MOVED.STS").c_str()));
  EXPECT_EQ(CSigFile::Delete((folder_ / "moved.sig").c_str()), 1);
  EXPECT_FALSE(KvtCheckFileExist((folder_ / "moved.sig").c_str()));
  EXPECT_FALSE(KvtCheckFileExist((folder_ / "MOVED.STS").c_str()));
}

TEST_F(ComSigFileTest, FactoryKnowsServedRecordingsByTheirMark) {
  // The first two files differ in their first byte alone; with the mark broken, the extension
  // leads to a built-in format.
  testsupport::WriteBytes(folder_ / "x.sig", "SSTARSIG and more");
  testsupport::WriteBytes(folder_ / "y.sig", "XSTARSIG and more");
  testsupport::WriteBytes(folder_ / "z.txt", "SSTARSIG");
  testsupport::WriteBytes(folder_ / "w.txt", "nothing");
  EXPECT_EQ(GetSigFileFormat((folder_ / "x.sig").c_str()), 5u);
  EXPECT_EQ(GetSigFileFormat((folder_ / "y.sig").c_str()), 1u);
  EXPECT_EQ(GetSigFileFormat((folder_ / "z.txt").c_str()), 5u) << "the server accepts what no built-in format takes";
  EXPECT_EQ(GetSigFileFormat((folder_ / "w.txt").c_str()), 0u);
  EXPECT_EQ(CComSigFile::IsValidFormat((folder_ / "none.txt").c_str()), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
  for (const char* p : {"", "/nonexistent/x.sig"}) {
    EXPECT_EQ(CComSigFile::GetDVSize(p), 0u);
    EXPECT_EQ(CComSigFile::GetDVIdxSize(p), 0u);
    EXPECT_EQ(CComSigFile::HasDV(p), 0);
  }
}

TEST_F(ComSigFileTest, ServerValuesAreClippedAndSectionsTimeTheRecords) {
  const std::string path = folder_ / "clip.sig";
  // Breaks at 0 and twice at 128 (the second of those is the one that counts), 4 records of 64 samples.
  MakeRecording(path, {0, 128, 128}, 4, [](LONG r, UINT i) {
    // Values beyond 16 bits stop at 32767 and -32768, and fractions are cut toward zero, so -2.9
    // becomes -2 and not -3.
    return i == 0 ? 40000.7 : i == 1 ? -40000.7 : i == 2 ? -2.9 : double(r * 10 + i);
  });
  LONG error = 0;
  CComSigFile* file = CComSigFile::Open(path.c_str(), TRUE, &error);
  ASSERT_NE(file, nullptr) << error;
  const auto& index = file->GetSectionIndex();
  // Three breaks and the terminal entry, which starts where the records end: 4 * 64 = 256.
  ASSERT_EQ(index.GetSize(), 4);
  EXPECT_EQ(index.GetAt(1).m_lStartSample, 128);
  EXPECT_EQ(index.GetAt(1).m_dtStartTime, BreakTime(1));
  EXPECT_EQ(index.GetAt(2).m_dtStartTime, BreakTime(2));
  EXPECT_EQ(index.GetAt(3).m_lStartSample, 4 * kSamplesPerRecord);
  CRawSigRec raw(2, UINT(kSamplesPerRecord));
  // Records 0 and 1 start at samples 0 and 64 and count from the first break. Records 2 and 3
  // start at 128 and 192 and count from the later break at 128, 20 s after the first.
  const CSDateTime expected[] = {BreakTime(0), BreakTime(0) + CSTimeSpan(0.25), BreakTime(2),
                                 BreakTime(2) + CSTimeSpan(0.25)};
  for (LONG r = 0; r < 4; ++r) {
    file->MoveTo(r);
    ASSERT_EQ(file->Read(&raw), 1) << r;
    EXPECT_EQ(raw.GetTime(), expected[r]) << r;
    EXPECT_EQ(raw.GetAt(0, 0), 32767);
    EXPECT_EQ(raw.GetAt(0, 1), -32768);
    EXPECT_EQ(raw.GetAt(0, 2), -2);
    EXPECT_EQ(raw.GetAt(1, 5), static_cast<short>(r * 10 + 64 + 5));
  }
  // At the terminal entry nothing loads, and the failure is latched.
  file->MoveTo(4);
  EXPECT_EQ(file->Read(&raw), 0);
  EXPECT_TRUE(file->IsIOError());
  file->ClearIOError();
  EXPECT_EQ(file->Close(), 1);

  // Without any break the recording cannot be opened; a failing server close fails Close.
  MakeRecording(folder_ / "nobreak.sig", {}, 1, [](LONG, UINT) { return 0.0; });
  EXPECT_EQ(CComSigFile::Open((folder_ / "nobreak.sig").c_str(), TRUE, &error), nullptr);
  EXPECT_NE(error, 0);
  file = CComSigFile::Open(path.c_str(), TRUE, &error);
  ASSERT_NE(file, nullptr);
  // Set only now, as the failure would also have met the closing of the recordings made above.
  Fail(u"Close", E_FAIL);
  EXPECT_EQ(file->Close(), 0);
  Fail(u"Close", S_OK);
}

TEST_F(ComSigFileTest, FailuresGiveTheCodesOfTheServer) {
  const std::string path = folder_ / "fail.sig";
  MakeRecording(path, {0}, 2, [](LONG, UINT) { return 1.0; });
  LONG error = 0;
  // A failing record export latches the I/O error.
  CComSigFile* file = CComSigFile::Open(path.c_str(), FALSE, &error);
  ASSERT_NE(file, nullptr) << error;
  CRawSigRec raw(2, UINT(kSamplesPerRecord));
  file->MoveTo(0);
  // The record is read first so that the write below puts back data of the right shape.
  ASSERT_EQ(file->Read(&raw), 1);
  // The write succeeds because it reaches only the cache; the export, and with it the failure,
  // comes with Flush.
  ASSERT_EQ(file->Write(&raw), 1);
  Fail(u"ExportRecord", E_FAIL);
  EXPECT_EQ(file->Flush(), 0);
  EXPECT_TRUE(file->IsIOError());
  Fail(u"ExportRecord", S_OK);
  // The latch holds until it is cleared, even though the server works again.
  file->ClearIOError();
  EXPECT_EQ(file->Close(), 1);

  // S_FALSE from the locator: E_FAIL carries no code, so 110.
  script_->SetLocatorAnswer(TRUE, S_FALSE);
  EXPECT_EQ(CComSigFile::Open(path.c_str(), TRUE, &error), nullptr);
  EXPECT_EQ(error, 110);
  // Gives the choice of server back to the path, which the creation below needs.
  script_->SetLocatorAnswer(FALSE, S_OK);

  // Locator flags with bit 0 on a creation request.
  script_->SetLocatorFlags(1);
  Model m(false);
  EXPECT_EQ(CComSigFile::Create((folder_ / "new.sig").c_str(), m.header.release(), m.patient.release(),
                                m.montage.release(), m.calibration.release(), &error),
            nullptr);
  EXPECT_EQ(error, 87);
  script_->SetLocatorFlags(0);

  // The locator not registered: no format, and the codes left by the failed creation.
  ASSERT_EQ(CallExport("DllUnregisterServer"), S_OK);
  EXPECT_EQ(CComSigFile::IsValidFormat(path.c_str()), 0);
  EXPECT_EQ(CComSigFile::Open(path.c_str(), TRUE, &error), nullptr);
  EXPECT_NE(error, 0);
  EXPECT_EQ(GetLastError(), DWORD(error));
  EXPECT_EQ(CComSigFile::Delete(path.c_str()), 0);
  EXPECT_NE(GetLastError(), 0u);
  // A deletion that finds no server leaves the recording on disk.
  EXPECT_TRUE(KvtCheckFileExist(path.c_str()));
}

}  // namespace
