/*
 * Translates a recording's descriptive data between a COM signal server and an in-memory model,
 * and looks after the .STS companion that stores the model on disk. Create wraps a model the
 * caller supplies; Open reads an existing companion or else imports from the server. Both
 * directions go through m_pSignalInfo: Import lets the server fill it and ComToSts reads it, while
 * StsToCom fills it and Export hands it back. Helpers fail by throwing ServerFailure or Refused,
 * which Translate turns into 0 and a last error. Groups go before events both ways, since events
 * are paired with translated groups.
 */
#include "wavestore/files/comstsfile.h"

#include <climits>
#include <cmath>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "bedrock/assertion.h"
#include "commons/commonsutil.h"
#include "platform/base/exceptions.h"
#include "platform/base/lasterror.h"
#include "wavestore/files/comsigfile.h"
#include "wavestore/files/filecopy.h"
#include "wavestore/files/genex.h"
#include "wavestore/files/stdcodec.h"
#include "wavestore/model/calib.h"
#include "wavestore/model/elecgroup.h"
#include "wavestore/model/fileheader.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/ptntinfo.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/reformmtg.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"

IMPLEMENT_DYNAMIC(CComStsFile, CIntStsFile)

namespace {

const char kComStsFileUnit[] = "ComStsFile";

// A failing server call: ends a translation or an operation with the code its HRESULT carries.
struct ServerFailure {
  HRESULT hr;
};
// A value from the server that the model cannot take: ends a translation with 0.
struct Refused {};

// Success codes other than S_OK, such as S_FALSE, pass as well. Guard does not catch the thrown
// struct, so this may run only inside work that Translate runs.
void Check(HRESULT hr) {
  if (FAILED(hr)) throw ServerFailure{hr};
}
// Carries no code of its own: Translate then reports a last error that is already set, or -1 if
// there is none. Nested translations rely on this to pass the inner code outwards.
void Require(bool condition) {
  if (!condition) throw Refused{};
}

// A BSTR received from the server, freed when it goes.
class ReceivedText {
 public:
  ReceivedText() = default;
  // Copying is ruled out because two holders of the same BSTR would both free it.
  ReceivedText(const ReceivedText&) = delete;
  ReceivedText& operator=(const ReceivedText&) = delete;
  ~ReceivedText() { SysFreeString(m_text); }
  // Frees the text held so far and resets the pointer before lending its address, so a holder can
  // be used again and a call that writes nothing leaves null, not a freed pointer.
  BSTR* Out() {
    SysFreeString(m_text);
    m_text = nullptr;
    return &m_text;
  }
  BSTR Get() const { return m_text; }
  // A null BSTR is a normal way to pass an empty text, so it becomes an empty string and not a
  // failure.
  CString Text() const { return m_text ? CString(static_cast<const char16_t*>(m_text)) : CString(); }

 private:
  BSTR m_text = nullptr;
};


// Takes the getter as a member pointer, so that the call, the check and the freeing stand in one
// place. If Check throws, the destructor of the local holder still frees whatever the server
// returned.
template <class Object>
CString GetText(Object* object, HRESULT (Object::*get)(BSTR*)) {
  ReceivedText text;
  Check((object->*get)(text.Out()));
  return text.Text();
}
template <class Object>
CString GetTextAt(Object* object, HRESULT (Object::*get)(LONG, BSTR*), LONG index) {
  ReceivedText text;
  Check((object->*get)(index, text.Out()));
  return text.Text();
}
// Variant for getters that look a text up by key. The converted key is a named local, so it lives
// until the call has returned.
template <class Object>
CString GetTextOf(Object* object, HRESULT (Object::*get)(BSTR, BSTR*), LPCSTR key) {
  CSigServerText sent(key);
  ReceivedText text;
  Check((object->*get)(sent, text.Out()));
  return text.Text();
}
// Value is deduced from the getter's out parameter, so the result has the interface's own type. It
// starts as zero, which is what a getter that succeeds without writing would yield.
template <class Object, class Value>
Value GetValue(Object* object, HRESULT (Object::*get)(Value*)) {
  Value value{};
  Check((object->*get)(&value));
  return value;
}
// A count from the server; a negative one is refused.
template <class Object>
LONG GetCount(Object* object, HRESULT (Object::*get)(LONG*)) {
  LONG count = GetValue(object, get);
  Require(count >= 0);
  return count;
}
// An object the server reports: success without an object is a broken contract.
template <class Interface>
void RequireObject(const CComPtr<Interface>& object) {
  // The throw stands beside the assertion so that the work still ends, with the code for
  // E_POINTER, when the assertion lets execution continue.
  KVT_ASSERT(object, kComStsFileUnit);
  if (!object) throw ServerFailure{E_POINTER};
}

// Shares its name with the template that runs translations. An argument of exactly type OLE_COLOR
// picks this overload; a LONG would match the template better and fail to compile.
// OleTranslateColor also resolves system colour indexes, so the model holds plain RGB values.
COLORREF Translate(OLE_COLOR colour) {
  COLORREF rgb = 0;
  Check(OleTranslateColor(colour, nullptr, &rgb));
  return rgb;
}

// The two DateOf overloads are inverse to each other and are chosen by argument type: a DATE from
// the server gives a model time, a model time gives a DATE.
CSDateTime DateOf(DATE date) {
  CSDateTime time;
  VariantTimeToCSDateTime(&time, date);
  return time;
}
DATE DateOf(CSDateTime time) {
  DATE date = 0;
  CSDateTimeToVariantTime(&date, time);
  return date;
}

// Guards the narrowing casts in ImportCalibration: NaN, infinities and magnitudes above the
// largest float are turned down before a cast could meet them.
bool FitsFloat(double value) {
  return std::isfinite(value) && std::fabs(value) <= std::numeric_limits<float>::max();
}

// The default colour of a group type whose server colour is black.
COLORREF DefaultGroupColour(LONG type) {
  switch (type) {
    case 0:
      return RGB(0, 0, 0);
    case 1:
      return RGB(0, 0xFF, 0);
    case 2:
      return RGB(0xFF, 0xFF, 0);
    case 3:
      return RGB(0, 0xFF, 0xFF);
    case 4:
      return RGB(0x7F, 0x7F, 0x7F);
    case 5:
      return RGB(0x80, 0, 0x80);
    default:
      return RGB(0, 0xFF, 0xFF);
  }
}

// Sets the last error for a failed translation or operation: what an exception carried, else the code
// already set, else -1.
void SetFailureCode(LONG code) {
  if (code != 0)
    SetLastError(static_cast<DWORD>(code));
  else if (GetLastError() == 0)
    SetLastError(static_cast<DWORD>(-1));
}

// Runs a translation, turning what it raises into 0 with the last error set.
template <class Work>
int Translate(Work work) {
  // The work runs for its side effects and reports trouble only by throwing. Exception types not
  // listed below pass through to the caller. Nothing is rolled back here, so whatever the work
  // changed before it threw stays changed.
  try {
    work();
    return 1;
  } catch (const ServerFailure& failure) {
    SetFailureCode(SigServerErrorCode(failure.hr));
  } catch (const Refused&) {
    SetFailureCode(0);
  } catch (CMemoryException* e) {
    // This handler has to come before the one for CException, its base class, or a shortage of
    // memory would lose its own code. MFC exceptions are thrown as pointers, so each handler must
    // call Delete on them.
    e->Delete();
    SetFailureCode(ERROR_OUTOFMEMORY);
  } catch (CException* e) {
    e->Delete();
    SetFailureCode(0);
  } catch (const std::bad_alloc&) {
    SetFailureCode(ERROR_OUTOFMEMORY);
  }
  return 0;
}

// A path counts as a companion path when it has no extension or has .STS in any letter case; a
// path with another extension makes Delete, Copy and Rename return 0 without touching a file.
bool IsStsExtension(LPCSTR path) {
  CString ext;
  CIntStsFile::GetFileExt(path, ext);
  ext.MakeUpper();
  return ext.IsEmpty() || ext == ".STS";
}

// The companion of a recording path: drive, folder and name upper-cased, then ".STS"; empty when the path
// cannot be split.
CString CompanionOf(LPCSTR path) {
  // For example, "c:\data\night.sig" gives "C:\DATA\NIGHT.STS". An empty result is the failure
  // signal that callers must test for.
  CString root;
  if (!CIntStsFile::GetFileRoot(path, root)) return CString();
  root.MakeUpper();
  return root + ".STS";
}

// ---- Server to model --------------------------------------------------------------------------------

void ImportHeader(ISignalInfo* info, CFileHeader* header) {
  CComPtr<IHeaderInfo> source;
  Check(info->GetHeaderInfo(&source));
  RequireObject(source);
  // The server is not asked for the file type: an imported model has type 1, the same value
  // PatchStsInfo enforces.
  header->SetFileType(1);
  header->SetFileDesc(GetText(source.p_, &IHeaderInfo::GetFileDescription));
  header->SetInstitution(GetText(source.p_, &IHeaderInfo::GetInstitution));
  header->SetCreationDateTime(DateOf(GetValue(source.p_, &IHeaderInfo::GetCreationDate)));
}

void ImportPatient(ISignalInfo* info, CPatientInfo* patient) {
  CComPtr<IPatientInfo> source;
  Check(info->GetPatientInfo(&source));
  RequireObject(source);
  // The text and value helpers deduce their Object type from a raw pointer, which a CComPtr
  // argument would not allow; the smart pointer keeps the reference meanwhile.
  IPatientInfo* p = source;
  patient->SetPatientId1(GetText(p, &IPatientInfo::GetPatientId1));
  patient->SetPatientId2(GetText(p, &IPatientInfo::GetPatientId2));
  patient->SetLastName(GetText(p, &IPatientInfo::GetLastName));
  patient->SetFirstName(GetText(p, &IPatientInfo::GetFirstName));
  patient->SetBirthDate(DateOf(GetValue(p, &IPatientInfo::GetBirthDate)));
  patient->SetSex(static_cast<UINT>(GetValue(p, &IPatientInfo::GetSex)));
  patient->SetAddress(GetText(p, &IPatientInfo::GetAddress));
  patient->SetCity(GetText(p, &IPatientInfo::GetCity));
  patient->SetState(GetText(p, &IPatientInfo::GetState));
  patient->SetZip(GetText(p, &IPatientInfo::GetZip));
  patient->SetCountry(GetText(p, &IPatientInfo::GetCountry));
  patient->SetPhoneHome(GetText(p, &IPatientInfo::GetPhoneHome));
  patient->SetPhoneWork(GetText(p, &IPatientInfo::GetPhoneWork));
  patient->SetComment(GetText(p, &IPatientInfo::GetComment));
}

// Reads all fields first and creates the model object last, so a refusal or a failing call on the
// way leaves nothing to free. The caller receives a new object.
CElecGroup* ImportElectrodeGroup(IElectrodeGroup* g) {
  CElecGroup::Flags flags{};
  const CString name = GetText(g, &IElectrodeGroup::GetName);
  const LONG origin = GetValue(g, &IElectrodeGroup::GetOriginPoint);
  const double distance = GetValue(g, &IElectrodeGroup::GetDistance);
  const double size = GetValue(g, &IElectrodeGroup::GetContactSize);
  const LONG colour = GetValue(g, &IElectrodeGroup::GetColor);
  const LONG type = GetValue(g, &IElectrodeGroup::GetType);
  const LONG rows = GetValue(g, &IElectrodeGroup::GetRows);
  const LONG columns = GetValue(g, &IElectrodeGroup::GetColumns);
  const LONG sequence = GetValue(g, &IElectrodeGroup::GetNameSequence);
  // The inclusion table holds 18 x 8 entries: a larger group cannot be taken.
  Require(rows >= 1 && rows <= CElecGroup::kMaxRows && columns >= 1 && columns <= CElecGroup::kMaxColumns);
  // The server counts rows and columns from 1 and the table from 0, so its cell (18, 8) lands in
  // flags[17][7]. Cells beyond the group's own size keep the zero they were initialised with.
  for (LONG row = 1; row <= rows; ++row)
    for (LONG column = 1; column <= columns; ++column) {
      LONG value = 0;
      Check(g->GetInclusion(row, column, &value));
      flags[row - 1][column - 1] = value;
    }
  return new CElecGroup(name, type, rows, columns, &flags, distance, size, static_cast<DWORD>(colour), sequence,
                        origin);
}

// Fills the montage tree from the top down: electrodes, then recording montages with their
// channels, then the reformatted montages of each recording montage with globals and channels.
// Objects are created inside the model and filled in place, so a failure midway leaves a partly
// filled tree.
void ImportMontages(ISignalInfo* info, CPhysicalMontage* montage) {
  CComPtr<IPhysicalMontageInfo> source;
  Check(info->GetPhysicalMontageInfo(&source));
  RequireObject(source);
  IPhysicalMontageInfo* m = source;
  montage->SetMontageName(GetText(m, &IPhysicalMontageInfo::GetName));
  montage->SetMapType(static_cast<UINT>(GetValue(m, &IPhysicalMontageInfo::GetMapType)));
  const LONG electrodes = GetCount(m, &IPhysicalMontageInfo::GetElectrodeCount);
  for (LONG i = 0; i < electrodes; ++i) {
    LONG isGroup = 0;
    Check(m->IsElectrodeGroup(i, &isGroup));
    // Single electrodes and electrode groups share one index range, so each index has to be asked
    // for its kind before the matching getter is used. Keeping the loop order keeps the order of
    // both kinds in the model.
    if (isGroup) {
      CComPtr<IElectrodeGroup> group;
      Check(m->GetElectrodeGroup(i, &group));
      RequireObject(group);
      CElecGroup* built = ImportElectrodeGroup(group);
      Require(montage->AddElectrode(built));
    } else {
      const CString name = GetTextAt(m, &IPhysicalMontageInfo::GetElectrodeName, i);
      double r = 0, t = 0, p = 0;
      Check(m->GetElectrodePosition(i, &r, &t, &p));
      Require(montage->AddElectrode(name, CPolar3D(r, t, p)));
    }
  }
  const LONG recordings = GetCount(m, &IPhysicalMontageInfo::GetRecordingMontageCount);
  for (LONG i = 0; i < recordings; ++i) {
    CRecordingMontage* recording = montage->CreateRecordingMontage();
    // A null result is treated as lack of memory, so Translate reports ERROR_OUTOFMEMORY instead
    // of a refusal.
    if (!recording) AfxThrowMemoryException();
    CComPtr<ILogicalMontage> object;
    Check(m->GetRecordingMontage(i, &object));
    RequireObject(object);
    // The static_cast makes no run-time check: an entry of this list has to be an
    // IRecordingMontageInfo, though the getter hands it out under its base interface.
    auto* r = static_cast<IRecordingMontageInfo*>(object.p_);
    // The template argument is spelled out because the pointer is of the derived interface and the
    // getter belongs to the base; deduction would find two different types for Object and fail.
    recording->SetMontageName(GetText<ILogicalMontage>(r, &ILogicalMontage::GetName));
    const double base = GetValue(r, &IRecordingMontageInfo::GetBaseFrequency);
    // These are the bounds within which the cast to UINT is defined. The cast cuts off the
    // fraction, so -0.5 becomes 0 and 4294967295.9 becomes 4294967295, while -1 and 4294967296 are
    // refused.
    Require(std::isfinite(base) && base > -1 && base < 4294967296.0);
    recording->SetBaseFrequency(static_cast<UINT>(base));
    const LONG channels = GetCount<ILogicalMontage>(r, &ILogicalMontage::GetChannelCount);
    for (LONG c = 0; c < channels; ++c) {
      const CString e1 = GetTextAt(r, &IRecordingMontageInfo::GetChannelElectrode1, c);
      const CString e2 = GetTextAt(r, &IRecordingMontageInfo::GetChannelElectrode2, c);
      LONG type = 0, unit = 0;
      double frequency = 0;
      OLE_COLOR colour = 0;
      Check(r->GetChannelType(c, &type));
      Check(r->GetChannelUnit(c, &unit));
      Check(r->GetChannelFrequency(c, &frequency));
      Check(r->GetChannelColor(c, &colour));
      // The channel frequency goes through the same cast to UINT as the base frequency and so
      // needs the same bounds.
      Require(std::isfinite(frequency) && frequency > -1 && frequency < 4294967296.0);
      Require(recording->AddChannel(e1, e2, static_cast<UINT>(type), static_cast<UINT>(unit),
                                    static_cast<UINT>(frequency), Translate(colour), 1, ""));
    }
    const LONG reformatted = GetCount(r, &IRecordingMontageInfo::GetReformattedMontageCount);
    // These montages hang below the current recording montage, and the pairing in WalkMontagePairs
    // depends on both sides listing them in the same order.
    for (LONG j = 0; j < reformatted; ++j) {
      CReformatedMontage* target = recording->CreateReformatedMontage();
      if (!target) AfxThrowMemoryException();
      CComPtr<ILogicalMontage> refObject;
      Check(r->GetReformattedMontage(j, &refObject));
      RequireObject(refObject);
      auto* f = static_cast<IReformattedMontageInfo*>(refObject.p_);
      Require(target->SetMontageName(GetText<ILogicalMontage>(f, &ILogicalMontage::GetName)));
      const LONG globals = GetCount(f, &IReformattedMontageInfo::GetGlobalCount);
      for (LONG g = 0; g < globals; ++g) {
        const CString name = GetTextAt(f, &IReformattedMontageInfo::GetGlobalName, g);
        const CString formula = GetTextAt(f, &IReformattedMontageInfo::GetGlobalFormula, g);
        Require(target->AddGlobal(name, formula));
      }
      const LONG outputs = GetCount<ILogicalMontage>(f, &ILogicalMontage::GetChannelCount);
      for (LONG c = 0; c < outputs; ++c) {
        const CString label = GetTextAt<ILogicalMontage>(f, &ILogicalMontage::GetChannelLabel, c);
        const CString formula = GetTextAt<ILogicalMontage>(f, &ILogicalMontage::GetChannelFormula, c);
        OLE_COLOR colour = 0;
        Check(f->GetChannelColor(c, &colour));
        Require(target->AddChannel(label, formula, Translate(colour)));
      }
    }
  }
}

// The calibration; gives the true frequency.
double ImportCalibration(ISignalInfo* info, CCalibration* calibration) {
  // Each value is tested before it is narrowed to the short or float the model stores, and a value
  // that does not fit refuses the whole translation. The frequency returned here is what
  // SnapSections divides by.
  CComPtr<ICalibrationInfo> source;
  Check(info->GetCalibrationInfo(&source));
  RequireObject(source);
  const double frequency = GetValue(source.p_, &ICalibrationInfo::GetTrueFrequency);
  // Times are moved by sample counts over this frequency: none below or at 0 can be used.
  Require(std::isfinite(frequency) && frequency > 0);
  calibration->SetTrueFrequency(frequency);
  double adLow = 0, adHigh = 0, worldLow = 0, worldHigh = 0;
  Check(source->GetRange(&adLow, &adHigh, kSigRangeAd));
  Check(source->GetRange(&worldLow, &worldHigh, kSigRangeWorld));
  // The two A/D limits must fit a short and the two world limits a float. The finiteness tests
  // keep NaN and infinities from reaching the rounding below.
  const bool adInRange = std::isfinite(adLow) && std::isfinite(adHigh) && adLow >= SHRT_MIN && adLow <= SHRT_MAX &&
                         adHigh >= SHRT_MIN && adHigh <= SHRT_MAX;
  const bool worldInRange = FitsFloat(worldLow) && FitsFloat(worldHigh);
  KVT_ASSERT(adInRange && worldInRange, kComStsFileUnit);
  Require(adInRange && worldInRange);
  // Rounds to the nearest whole number with halves going up: 2.5 becomes 3 and -2.5 becomes -2.
  const double roundedLow = std::floor(adLow + 0.5), roundedHigh = std::floor(adHigh + 0.5);
  // The order is tested on the narrowed values because narrowing can merge two limits: 10.2 and
  // 10.4 both round to 10, and two close doubles can become the same float. ExportCalibration
  // later divides by the difference of the world limits, so they must stay apart.
  const bool ordered = roundedLow < roundedHigh && roundedHigh <= SHRT_MAX &&
                       static_cast<float>(worldHigh) > static_cast<float>(worldLow);
  KVT_ASSERT(ordered, kComStsFileUnit);
  Require(ordered);
  calibration->SetBaseCalib(static_cast<short>(roundedLow), static_cast<float>(worldLow),
                            static_cast<short>(roundedHigh), static_cast<float>(worldHigh));
  const LONG channels = GetCount(source.p_, &ICalibrationInfo::GetChannelCount);
  for (LONG c = 0; c < channels; ++c) {
    // The four values go to the model in the order in which the server gives them;
    // ExportCalibration writes them with the same kSigCalibChannel selector.
    double v[4] = {};
    Check(source->GetChannelCalibration(c, &v[0], &v[1], &v[2], &v[3], kSigCalibChannel));
    const bool fits = FitsFloat(v[0]) && FitsFloat(v[1]) && FitsFloat(v[2]) && FitsFloat(v[3]);
    KVT_ASSERT(fits, kComStsFileUnit);
    Require(fits);
    Require(calibration->AddChannel(static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]),
                                    static_cast<float>(v[3])));
  }
  return frequency;
}

// Adds the server's groups through the file object's own AddGroup, not through an array, so the
// groups array that ComToSts passes on to ImportEvents has to be the one this file object fills.
void ImportGroups(ISignalInfo* info, CComStsFile* stsFile) {
  const BOOL wasReadOnly = stsFile->IsReadOnly();
  stsFile->ClearReadOnly();
  // Puts the read-only mark back in its destructor, so it returns on normal exit and also when a
  // helper throws in the middle of the loop.
  struct Restore {
    CComStsFile* file;
    BOOL readOnly;
    ~Restore() {
      if (readOnly) file->SetReadOnly();
    }
  } restore{stsFile, wasReadOnly};
  const LONG count = GetCount(info, &ISignalInfo::GetEventGroupCount);
  for (LONG i = 0; i < count; ++i) {
    CComPtr<IEventGroup> source;
    Check(info->GetEventGroup(i, &source));
    RequireObject(source);
    IEventGroup* g = source;
    const CString id = GetText(g, &IEventGroup::GetId);
    CString name = GetText(g, &IEventGroup::GetName);
    const CString description = GetText(g, &IEventGroup::GetDescription);
    const LONG type = GetValue(g, &IEventGroup::GetType);
    const LONG flags = GetValue(g, &IEventGroup::GetFlags);
    const LONG extent = GetValue(g, &IEventGroup::GetExtent);
    const LONG access = GetValue(g, &IEventGroup::GetAccess);
    LONG channelType = GetValue(g, &IEventGroup::GetChannelType);
    const CString channel = GetText(g, &IEventGroup::GetChannel);
    COLORREF colour = Translate(GetValue(g, &IEventGroup::GetColor));
    const LONG visibility = GetValue(g, &IEventGroup::GetVisibility);
    // Black is read as "no colour chosen", so a black group of type 2 turns yellow. A group of
    // type 0 stays black, because black is its default.
    if (colour == 0) colour = DefaultGroupColour(type);
    // Only -2, -1 and 0 are kept; any other value is stored as -1. The model holds the number as
    // UINT, and the cast back to LONG in ExportGroups restores the negative value.
    if (channelType != -2 && channelType != -1 && channelType != 0) channelType = -1;
    if (name.IsEmpty()) name = GetDefaultGroupName(id);
    auto* group = new CStatusGroup(id, name, description, static_cast<UINT>(type), static_cast<UINT>(flags),
                                   static_cast<UINT>(extent), static_cast<UINT>(channelType), channel, colour,
                                   static_cast<UINT>(access), static_cast<UINT>(visibility), 0);
    // Holds the group while the calls below may still throw; release() hands it over only once it
    // is complete.
    std::unique_ptr<CStatusGroup> owned(group);
    const LONG defaults = GetCount(g, &IEventGroup::GetDefaultEventCount);
    // The name type is switched only if the server lists at least one default event; otherwise the
    // group keeps what its constructor set.
    if (defaults >= 1) group->SetGroupEventNameType(1);
    for (LONG d = 0; d < defaults; ++d) {
      const CString eventName = GetTextAt(g, &IEventGroup::GetDefaultEventName, d);
      OLE_COLOR eventColour = 0;
      Check(g->GetDefaultEventColor(d, &eventColour));
      group->AddDefaultEvent(eventName, Translate(eventColour));
    }
    const LONG groupProperties = GetCount(g, &IEventGroup::GetGroupPropertyCount);
    for (LONG p = 0; p < groupProperties; ++p) {
      const CString key = GetTextAt(g, &IEventGroup::GetGroupPropertyKey, p);
      // Descriptions and values are looked up by key text and not by index, so the key has to be
      // fetched first.
      const CString keyDescription = GetTextOf(g, &IEventGroup::GetGroupPropertyDescription, key);
      const CString value = GetTextOf(g, &IEventGroup::GetGroupPropertyValue, key);
      group->AddGroupProperty(key, keyDescription, value);
    }
    const LONG eventProperties = GetCount(g, &IEventGroup::GetEventPropertyCount);
    for (LONG p = 0; p < eventProperties; ++p) {
      const CString key = GetTextAt(g, &IEventGroup::GetEventPropertyKey, p);
      group->AddProperty(key, GetTextOf(g, &IEventGroup::GetEventPropertyDescription, key));
    }
    stsFile->AddGroup(owned.release());
  }
}

// Needs the groups to be complete, since every event is tied to a model group through `resolve`.
// The type of that parameter selects the ResolveEventGroup overload that goes from a server group
// to a model group.
void ImportEvents(ISignalInfo* info, const CObArray* groups, CStatusItemArray* items,
                  CStatusGroup* (*resolve)(ISignalInfo*, IEventGroup*, const CObArray*)) {
  const LONG count = GetCount(info, &ISignalInfo::GetEventCount);
  for (LONG i = 0; i < count; ++i) {
    CComPtr<IEvent> source;
    Check(info->GetEvent(i, &source));
    RequireObject(source);
    IEvent* e = source;
    const CString name = GetText(e, &IEvent::GetName);
    const CString comments = GetText(e, &IEvent::GetComments);
    const CSDateTime begin = DateOf(GetValue(e, &IEvent::GetBeginDate));
    const LONG beginSample = GetValue(e, &IEvent::GetBeginSample);
    const double duration = GetValue(e, &IEvent::GetDuration);
    const LONG sampleCount = GetValue(e, &IEvent::GetSampleCount);
    CComPtr<IEventGroup> serverGroup;
    Check(e->GetGroup(&serverGroup));
    // An event without a server group refuses the whole translation, unlike an event whose group
    // merely has no counterpart in the model, which is skipped further down.
    Require(serverGroup);
    const CString channel = GetText(e, &IEvent::GetChannel);
    const COLORREF colour = Translate(GetValue(e, &IEvent::GetColor));
    const LONG visibility = GetValue(e, &IEvent::GetVisibility);
    CStatusGroup* group = resolve(info, serverGroup, groups);
    if (!group) continue;  // an event needs a group of the model
    // Tested before the duration is turned into a time span, so that no infinite or NaN value
    // enters the end time.
    Require(std::isfinite(duration));
    // The model's end sample is inclusive: begin 100 with 200 samples ends at 299. A count of 0 or
    // 1 gives an end equal to the begin. The sum is done in long long, because two large LONG
    // values could overflow before the range test.
    const long long end = sampleCount < 1 ? beginSample : static_cast<long long>(beginSample) + sampleCount - 1;
    Require(end <= LONG_MAX);
    const CSDateTime endTime = begin + CSTimeSpan(duration);
    // The event's own name is passed on only for groups of type 3; for other types the item is
    // built with an empty name.
    auto* item = new CStatusItem(group, beginSample, begin, static_cast<LONG>(end), endTime, channel,
                                 group->GetGroupType() == 3 ? name.GetString() : "", comments, colour,
                                 static_cast<UINT>(visibility));
    std::unique_ptr<CStatusItem> owned(item);
    // The keys come from the server group and the values from the event, so each key declared for
    // the group is looked up on this event.
    const LONG keys = GetCount(serverGroup.p_, &IEventGroup::GetEventPropertyCount);
    for (LONG k = 0; k < keys; ++k) {
      const CString key = GetTextAt(serverGroup.p_, &IEventGroup::GetEventPropertyKey, k);
      item->SetPropertyValueAt(key, GetTextOf(e, &IEvent::GetPropertyValue, key));
    }
    CIntStsFile::AddStatusItemTo(*items, FALSE, owned.release());
  }
}

// Frees the item as well as its place in the array. The index is a reference to the caller's
// signed loop variable: removing at 0 sets it to -1, and the loop's increment brings it back to 0.
void RemoveItemAt(CStatusItemArray* items, INT_PTR& i) {
  delete items->GetAt(i);
  items->RemoveAt(i);
  --i;  // the item moving into this place is examined next
}

// Breaks and sections begin on multiples of 64 samples and sections last whole multiples of 64.
void SnapSections(CStatusItemArray* items, double frequency) {
  for (INT_PTR i = 0; i < items->GetSize(); ++i) {
    auto* item = static_cast<CStatusItem*>(items->GetAt(i));
    const CStatusGroup* group = item->GetGroup();
    KVT_ASSERT(group, kComStsFileUnit);
    // Types 0 and 1 are the ones aligned here; items of higher types keep their samples and times.
    if (!group || group->GetGroupType() > 1) continue;
    const LONG serverBegin = item->GetBeginSample();
    LONG begin = serverBegin, end = item->GetEndSample();
    if (begin % 64 == 0 && end % 64 == 0) continue;
    CSDateTime beginTime = item->GetBeginTime(), endTime;
    // Worked example with frequency 200 and an item from 100 to 299: the remainder is 36, so the
    // begin moves to 64 and the begin time goes back by 36 / 200 = 0.18.
    const LONG r = begin % 64;
    if (r != 0) {
      begin -= r;
      beginTime -= CSTimeSpan(r / frequency);
    }
    // An item at a single position stays one at the aligned begin; the length rule below would cut
    // it to nothing and remove it. The comparison uses the server's begin because `begin` may have
    // moved by now.
    if (serverBegin == end) {
      end = begin;
      endTime = beginTime;
    } else {
      // Continuing the example, 64 to 299 is 236 samples; 44 are cut off, which leaves 192 and an
      // end of 255. The end time is that of the last sample, 191 / 200 = 0.955 after the new
      // begin.
      long long length = static_cast<long long>(end) - begin + 1;
      if (length < 0) length = 0;
      length -= length % 64;
      // An item that does not fill one block of 64 disappears: 100 to 110 becomes 64 to 110, which
      // is 47 samples, and is cut to 0.
      if (length == 0) {
        RemoveItemAt(items, i);
        continue;
      }
      end = static_cast<LONG>(begin + length - 1);
      endTime = beginTime + CSTimeSpan((length - 1) / frequency);
    }
    // Samples and times are set together, so that both keep describing the same stretch of the
    // recording.
    item->SetSampleRange(begin, end);
    item->SetTimeRange(beginTime, endTime);
  }
}

// Instants outside every section are dropped.
void DropStrayInstants(CStatusItemArray* items) {
  // Has to run after SnapSections, because it tests against the shortened sections. If a section
  // from 100 to 299 was cut to 64 to 255, an instant of a higher type at sample 280 now lies
  // outside and is removed.
  for (INT_PTR i = 0; i < items->GetSize(); ++i) {
    const auto* item = static_cast<const CStatusItem*>(items->GetAt(i));
    if (!item->GetGroup() || item->GetGroup()->GetGroupExtent() != 0) continue;
    bool inside = false;
    for (INT_PTR j = 0; j < items->GetSize() && !inside; ++j) {
      const auto* section = static_cast<const CStatusItem*>(items->GetAt(j));
      // Both ends of a section count as inside, in line with the inclusive end samples of the
      // model.
      inside = section->GetGroup() && section->GetGroup()->GetGroupType() == 1 &&
               section->GetBeginSample() <= item->GetBeginSample() &&
               item->GetBeginSample() <= section->GetEndSample();
    }
    if (!inside) RemoveItemAt(items, i);
  }
}

// ---- Model to server --------------------------------------------------------------------------------

void ExportHeader(IHeaderInfo* h, const CFileHeader* header) {
  // The model's file type has no counterpart in this interface and is not sent; an import sets it
  // again by itself.
  Check(h->PutFileDescription(CSigServerText(header->GetFileDesc())));
  Check(h->PutInstitution(CSigServerText(header->GetInstitution())));
  Check(h->PutCreationDate(DateOf(header->GetCreationDateTime())));
}

void ExportPatient(IPatientInfo* p, const CPatientInfo* patient) {
  Check(p->PutPatientId1(CSigServerText(patient->GetPatientId1())));
  Check(p->PutPatientId2(CSigServerText(patient->GetPatientId2())));
  Check(p->PutLastName(CSigServerText(patient->GetLastName())));
  Check(p->PutFirstName(CSigServerText(patient->GetFirstName())));
  Check(p->PutBirthDate(DateOf(patient->GetBirthDate())));
  Check(p->PutSex(static_cast<LONG>(patient->GetSex())));
  Check(p->PutAddress(CSigServerText(patient->GetAddress())));
  Check(p->PutCity(CSigServerText(patient->GetCity())));
  Check(p->PutState(CSigServerText(patient->GetState())));
  Check(p->PutZip(CSigServerText(patient->GetZip())));
  Check(p->PutCountry(CSigServerText(patient->GetCountry())));
  Check(p->PutPhoneHome(CSigServerText(patient->GetPhoneHome())));
  Check(p->PutPhoneWork(CSigServerText(patient->GetPhoneWork())));
  Check(p->PutComment(CSigServerText(patient->GetComment())));
}

// Mirror of ImportMontages. Children are added strictly in model order, and after each addition
// the new server object is fetched by the same index, so the server's montage must be empty when
// this starts; StsToCom clears it beforehand.
void ExportMontages(IPhysicalMontageInfo* m, const CPhysicalMontage* montage) {
  Check(m->PutName(CSigServerText(montage->GetMontageName())));
  Check(m->PutMapType(static_cast<LONG>(montage->GetMapType())));
  for (UINT i = 0; i < montage->GetNumElectrodes(); ++i) {
    if (montage->IsElecGroup(i)) {
      const CElecGroup* group = montage->GetElecGroupAt(static_cast<int>(i));
      KVT_ASSERT(group, kComStsFileUnit);
      Require(group);
      CComPtr<IElectrodeGroup> g;
      // An electrode group is a separate COM object: it is created in this process, filled
      // completely and only then added to the montage.
      Check(g.CoCreateInstance(CLSID_ElectrodeGroup, nullptr, CLSCTX_INPROC_SERVER));
      RequireObject(g);
      Check(g->PutName(CSigServerText(group->GetName())));
      Check(g->PutOriginPoint(group->GetOriginPoint()));
      Check(g->PutDistance(group->GetInterDistance()));
      Check(g->PutContactSize(group->GetContactSize()));
      Check(g->PutColor(static_cast<LONG>(group->GetColor())));
      Check(g->PutType(group->GetType()));
      Check(g->PutRows(group->GetNumRow()));
      Check(g->PutColumns(group->GetNumCol()));
      Check(g->PutNameSequence(group->GetNameSequence()));
      const CElecGroup::Flags& flags = *group->GetElectrodeStatusArray();
      // The second bound in each loop keeps the index inside the fixed table even if a group
      // reports more rows or columns than the table has. The server side counts from 1 again.
      for (int row = 1; row <= group->GetNumRow() && row <= CElecGroup::kMaxRows; ++row)
        for (int column = 1; column <= group->GetNumCol() && column <= CElecGroup::kMaxColumns; ++column)
          Check(g->PutInclusion(row, column, flags[row - 1][column - 1]));
      Check(m->AddElectrodeGroup(g));
    } else {
      const CPolar3D position = montage->GetElectrodePosition(i);
      Check(m->AddElectrode(CSigServerText(montage->GetElectrodeName(i)), position.radius, position.theta, position.phi));
    }
  }
  for (UINT i = 0; i < montage->GetNumRecordingMontages(); ++i) {
    const CRecordingMontage* recording = montage->GetRecordingMontageAt(static_cast<int>(i));
    KVT_ASSERT(recording, kComStsFileUnit);
    Require(recording);
    // Only the name goes in with the addition; the base frequency, channels and reformatted
    // montages need the object that the next call fetches.
    Check(m->AddRecordingMontage(CSigServerText(recording->GetMontageName())));
    CComPtr<ILogicalMontage> object;
    Check(m->GetRecordingMontage(static_cast<LONG>(i), &object));
    RequireObject(object);
    auto* r = static_cast<IRecordingMontageInfo*>(object.p_);
    Check(r->PutBaseFrequency(recording->GetBaseFrequency()));
    for (UINT c = 0; c < recording->GetNumChannels(); ++c)
      Check(r->AddChannel(CSigServerText(recording->GetElectrodeName1(c)), CSigServerText(recording->GetElectrodeName2(c)),
                          static_cast<LONG>(recording->GetType(c)), static_cast<LONG>(recording->GetUnit(c)),
                          recording->GetFrequency(c), recording->GetColor(c)));
    for (UINT j = 0; j < recording->GetNumReformatedMontages(); ++j) {
      const CReformatedMontage* reformatted = recording->GetReformatedMontageAt(static_cast<int>(j));
      KVT_ASSERT(reformatted, kComStsFileUnit);
      Require(reformatted);
      Check(r->AddReformattedMontage(CSigServerText(reformatted->GetMontageName())));
      CComPtr<ILogicalMontage> refObject;
      Check(r->GetReformattedMontage(static_cast<LONG>(j), &refObject));
      RequireObject(refObject);
      auto* f = static_cast<IReformattedMontageInfo*>(refObject.p_);
      for (UINT g = 0; g < reformatted->GetNumGlobals(); ++g)
        Check(f->AddGlobal(CSigServerText(reformatted->GetGlobalName(g)), CSigServerText(reformatted->GetGlobalFormula(g))));
      for (UINT c = 0; c < reformatted->GetNumChannels(); ++c)
        Check(f->AddChannel(CSigServerText(reformatted->GetLabel(c)), CSigServerText(reformatted->GetFormula(c)),
                            reformatted->GetColor(c)));
    }
  }
}

// The linear map through (x1, y1) and (x2, y2) at x.
double Eval(double x1, double y1, double x2, double y2, double x) { return y1 + (x - x1) * (y2 - y1) / (x2 - x1); }

// Rewrites each channel's two calibration points as values at the ends of the common range. Eval
// divides by the distance between its two x values, so the world limits must differ, and so must a
// channel's two inputs.
void ExportCalibration(ICalibrationInfo* target, const CCalibration* calibration) {
  Check(target->PutTrueFrequency(calibration->GetTrueFrequency()));
  short adLow = 0, adHigh = 0;
  float worldLow = 0, worldHigh = 0;
  calibration->GetBaseCalib(adLow, worldLow, adHigh, worldHigh);
  Check(target->PutRange(adLow, adHigh, kSigRangeAd));
  Check(target->PutRange(worldLow, worldHigh, kSigRangeWorld));
  for (UINT c = 0; c < calibration->GetNumChannels(); ++c) {
    LONG ad1 = 0, ad2 = 0;
    float input1 = 0, value1 = 0, input2 = 0, value2 = 0;
    calibration->GetCalibPoints(c, ad1, input1, value1, ad2, input2, value2);
    // Example: A/D -1000 to 1000 stands for world -10 to 10, and a channel maps input 0 to 0 and
    // input 5 to 100. The inputs lie at A/D 0 and 500, and the line through them gives -200 at the
    // low end and 200 at the high end.
    const double firstAd = Eval(worldLow, adLow, worldHigh, adHigh, input1);
    const double secondAd = Eval(worldLow, adLow, worldHigh, adHigh, input2);
    const double lowValue = Eval(firstAd, value1, secondAd, value2, adLow);
    const double highValue = Eval(firstAd, value1, secondAd, value2, adHigh);
    // The channel is added with its values against the A/D limits; the next call then sets the
    // same two values against the world limits, for the channel index just created.
    Check(target->AddChannel(adLow, lowValue, adHigh, highValue, 0));
    Check(target->PutChannelCalibration(static_cast<LONG>(c), worldLow, lowValue, worldHigh, highValue,
                                        kSigCalibChannel));
  }
}

// Adds the groups in array order, so that a group has the same index on both sides.
// ResolveEventGroup uses that index to find the server object of a model group.
void ExportGroups(ISignalInfo* info, const CObArray* groups) {
  for (INT_PTR i = 0; i < groups->GetSize(); ++i) {
    const auto* group = static_cast<const CStatusGroup*>(groups->GetAt(i));
    KVT_ASSERT(group, kComStsFileUnit);
    Require(group);
    Check(info->AddEventGroup(CSigServerText(group->GetGroupID()), CSigServerText(group->GetGroupName()),
                              CSigServerText(group->GetGroupDescription()), static_cast<LONG>(group->GetGroupType()),
                              static_cast<LONG>(group->GetGroupFlags()), static_cast<LONG>(group->GetGroupExtent()),
                              static_cast<LONG>(group->GetGroupAccess()), group->GetGroupColor(),
                              CSigServerText(group->GetGroupChannel()), static_cast<LONG>(group->GetGroupChannelType()),
                              static_cast<LONG>(group->GetGroupVisibility())));
    // The addition returns no object, so the group is fetched by its index before its default
    // events and properties can be added.
    CComPtr<IEventGroup> g;
    Check(info->GetEventGroup(static_cast<LONG>(i), &g));
    RequireObject(g);
    for (int d = 0; d < group->GetNumDefaultEventNames(); ++d)
      Check(g->AddDefaultEvent(CSigServerText(group->GetDefaultEventNameAt(d)), group->GetDefaultEventColorAt(d)));
    for (int p = 0; p < group->GetGroupNumProperties(); ++p)
      Check(g->AddGroupProperty(CSigServerText(group->GetGroupPropertyKeyAt(p)),
                                CSigServerText(group->GetGroupPropertyDescriptionAt(p)),
                                CSigServerText(group->GetGroupPropertyValueAt(p))));
    for (int p = 0; p < group->GetNumProperties(); ++p)
      Check(g->AddEventProperty(CSigServerText(group->GetPropertyKeyAt(p)), CSigServerText(group->GetPropertyDescriptionAt(p))));
  }
}

}  // namespace

// ---- Life ---------------------------------------------------------------------------------------------

CComStsFile::~CComStsFile() {
  // Gives back the reference obtained when the signal object was created and the one taken on the
  // server. Either pointer may be null if Create or Open failed early.
  if (m_pSignalInfo) m_pSignalInfo->Release();
  if (m_pServer) m_pServer->Release();
}

// Common first step of Create and Open. `error` is the same variable that Guard examines, so a
// code stored here before throwing is kept in preference to the last error.
void CComStsFile::Prepare(LPCSTR path, LONG& error) {
  m_strFileName = CompanionOf(path);
  if (m_strFileName.IsEmpty()) {
    error = ERROR_FILENAME_EXCED_RANGE;
    ThrowGenericException("Failure due to invalid argument(s)");
  }
  // The raw member receives a reference that the destructor releases, so later failures need no
  // cleanup of their own.
  HRESULT hr = CoCreateInstance(CLSID_SignalInfo, nullptr, CLSCTX_INPROC_SERVER, __uuidof(ISignalInfo),
                                reinterpret_cast<void**>(&m_pSignalInfo));
  if (FAILED(hr)) {
    error = SigServerErrorCode(hr);
    ThrowGenericException("Failure creating SignalInfo object");
  }
  KVT_ASSERT(m_pSignalInfo, kComStsFileUnit);
  if (!m_pSignalInfo) ThrowGenericException("Failure creating SignalInfo object");
}

namespace {

// Ends a failed create or open: the code (what was set, else the last error, else -1) goes to the last
// error and *error, and the object is deleted.
CComStsFile* Fail(CComStsFile* file, LONG code, LONG* error) {
  // Deleting comes before the last error is set, so that nothing the destructor does can overwrite
  // the reported code. A null file is fine here, as callers use this for bad arguments too.
  delete file;
  if (code == 0) code = GetLastError() ? static_cast<LONG>(GetLastError()) : -1;
  SetLastError(static_cast<DWORD>(code));
  if (error) *error = code;
  return nullptr;
}

// Turns exceptions into `code`, which stays 0 on success. It is a reference because the work
// itself may store a code in it through Prepare. ServerFailure and Refused are not handled here;
// they end within Translate.
template <class Work>
LONG Guard(LONG& code, Work work) {
  try {
    work();
  } catch (CMemoryException* e) {
    e->Delete();
    code = ERROR_OUTOFMEMORY;
  } catch (CFileException* e) {
    // A code stored by the work before it threw is more specific and wins. Only memory shortage
    // replaces it without asking.
    if (code == 0) code = e->m_cause;
    e->Delete();
  } catch (CException* e) {
    e->Delete();
    if (code == 0) code = GetLastError() ? static_cast<LONG>(GetLastError()) : -1;
  } catch (const std::bad_alloc&) {
    code = ERROR_OUTOFMEMORY;
  }
  return code;
}

}  // namespace

// On success the new file takes over the four model objects; on failure they remain with the
// caller. The server is shared by reference count in both cases. A recording montage at index 0 is
// required, because the codec is built from it.
CComStsFile* CComStsFile::Create(LPCSTR path, CFileHeader* header, CPatientInfo* patient, CPhysicalMontage* montage,
                                 CCalibration* calibration, IIESignalFile* server, LONG mode, LONG* error) {
  SetLastError(0);
  if (!path || !*path || !header || !patient || !montage || !calibration || !server ||
      !montage->GetRecordingMontageAt(0))
    return Fail(nullptr, ERROR_INVALID_PARAMETER, error);
  CComStsFile* file = nullptr;
  LONG code = 0;
  Guard(code, [&] {
    file = new CComStsFile;
    file->Prepare(path, code);
    file->m_pSigCoDec = new CStdCoDec(montage->GetRecordingMontageAt(0));
    file->m_pFileHeader = header;
    file->m_pPatientInfo = patient;
    file->m_pPhysicalMontage = montage;
    file->m_pCalibration = calibration;
    file->m_pServer = server;
    server->AddRef();
    file->m_nMode = mode;
    // The caller's model has not been stored anywhere yet, so it is marked as changed; without the
    // mark Flush would return at once.
    file->SetChanged();
  });
  if (code != 0) {
    // The header is assigned first of the four, after the steps most likely to throw, so a null
    // header means that none of them was taken over. They must be detached before Fail deletes the
    // file.
    if (file && file->m_pFileHeader) {
      // The model stays the caller's when the creation fails.
      file->m_pFileHeader = nullptr;
      file->m_pPatientInfo = nullptr;
      file->m_pPhysicalMontage = nullptr;
      file->m_pCalibration = nullptr;
    }
    return Fail(file, code, error);
  }
  if (error) *error = 0;
  return file;
}

// Returns a new file that the caller owns, or null with the code in the last error and in `error`.
// Here the model is made by the file itself, so a failure deletes it together with the file.
CComStsFile* CComStsFile::Open(LPCSTR path, IIESignalFile* server, LONG mode, int readOnly, LONG* error) {
  SetLastError(0);
  if (!path || !*path || !server) return Fail(nullptr, ERROR_INVALID_PARAMETER, error);
  CComStsFile* file = nullptr;
  LONG code = 0;
  Guard(code, [&] {
    file = new CComStsFile;
    file->Prepare(path, code);
    file->m_bReadOnly = readOnly ? TRUE : FALSE;
    // Server and mode have to be in place before the import below, which tests both of them.
    file->m_pServer = server;
    server->AddRef();
    file->m_nMode = mode;
    // An existing companion takes precedence and the server's signal information is not imported.
    // Without one the import is the only source, so a mode that has bit 2 set makes Open fail.
    if (KvtCheckFileExist(file->m_strFileName)) {
      if (!file->ReadStsFile()) ThrowGenericException("Failure de-archiving signal information");
    } else if (!file->Import()) {
      ThrowGenericException("Failure importing signal information");
    }
  });
  if (code != 0) return Fail(file, code, error);
  if (error) *error = 0;
  return file;
}

// ---- Import and export --------------------------------------------------------------------------------

int CComStsFile::Import() {
  // Mode bit 2 bars importing, as bit 1 bars exporting.
  const bool usable = (m_nMode & 2) == 0 && m_pSignalInfo && m_pServer;
  KVT_ASSERT(usable, kComStsFileUnit);
  if (!usable) return 0;
  // Cleared so that SetFailureCode cannot mistake a code left by earlier work for one raised in
  // this run.
  SetLastError(0);
  return Translate([&] {
    if (!ResetStatusData()) throw Refused{};
    m_pFileHeader = new CFileHeader;
    m_pPatientInfo = new CPatientInfo;
    m_pPhysicalMontage = new CPhysicalMontage;
    m_pCalibration = new CCalibration;
    // The server must fill the signal object before ComToSts reads it.
    Check(m_pServer->ImportSignalInfo(m_pSignalInfo, 0));
    // The inner call has already set the last error; Refused adds no code, so the outer Translate
    // keeps it.
    if (!ComToSts()) throw Refused{};
    PatchStsInfo(1);
    // Cleared after the patch, so that a freshly imported model does not count as changed and
    // Flush does not send it straight back to the server.
    ClearChanged();
    const CRecordingMontage* recording = m_pPhysicalMontage->GetRecordingMontageAt(0);
    KVT_ASSERT(recording, kComStsFileUnit);
    Require(recording);
    // The codec depends on the imported recording montage, and the record count below depends on
    // the codec's samples per record, so these steps cannot change places.
    m_pSigCoDec = new CStdCoDec(recording);
    LONG count = 0;
    Check(m_pServer->GetNumRecords(static_cast<LONG>(m_pSigCoDec->GetSamplesRecord()), &count));
    KVT_ASSERT(count >= 0, kComStsFileUnit);
    Require(count >= 0);
    m_nNumRecords = count;
  });
}

// Returns 1 once the server has accepted the signal object. Committing is left to Flush, so a
// direct caller has to commit separately.
int CComStsFile::Export() {
  const bool usable = (m_nMode & 1) == 0 && m_pSignalInfo && m_pServer;
  KVT_ASSERT(usable, kComStsFileUnit);
  if (!usable) return 0;
  SetLastError(0);
  return Translate([&] {
    if (!StsToCom()) throw Refused{};
    Check(m_pServer->ExportSignalInfo(m_pSignalInfo, 0));
  });
}

// Passes the file's own group array together with `this`, which keeps the groups added through the
// file and the array searched for events the same.
int CComStsFile::ComToSts() {
  return ComToSts(m_pSignalInfo, m_pFileHeader, m_pPatientInfo, m_pPhysicalMontage, m_pCalibration, &m_groups,
                  m_pStatusItems, this);
}

int CComStsFile::StsToCom() {
  return StsToCom(m_pSignalInfo, m_pFileHeader, m_pPatientInfo, m_pPhysicalMontage, m_pCalibration, &m_groups,
                  m_pStatusItems);
}

// A read-only or unchanged file counts as flushed. Otherwise the server comes first: if the export
// or the commit fails, the base class is not reached and the change mark is left as it was. With
// mode bit 1 set the server is passed over and only the base class flushes.
BOOL CComStsFile::Flush() {
  if (m_bReadOnly || !m_bChanged) return TRUE;
  if ((m_nMode & 1) == 0) {
    if (!Export()) return FALSE;
    if (FAILED(m_pServer->Commit())) return FALSE;
  }
  return CIntStsFile::Flush();
}

// Extends the base patch by forcing file type 1; if the base reports failure the header is left
// alone.
BOOL CComStsFile::PatchStsInfo(WORD version) {
  if (!CIntStsFile::PatchStsInfo(version)) return FALSE;
  if (m_pFileHeader && m_pFileHeader->GetFileType() != 1) m_pFileHeader->SetFileType(1);
  return TRUE;
}

// Replaces the content of all targets with what the server holds. The arrays must own their
// elements, since those are deleted here. On 0 the targets hold whatever was translated before the
// failure.
int CComStsFile::ComToSts(ISignalInfo* info, CFileHeader* header, CPatientInfo* patient, CPhysicalMontage* montage,
                          CCalibration* calibration, CObArray* groups, CStatusItemArray* items,
                          CComStsFile* stsFile) {
  if (!info || !header || !patient || !montage || !calibration || !groups || !items || !stsFile) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  SetLastError(0);
  return Translate([&] {
    // Every target is reset before anything is read, so no old value survives beside new ones when
    // a step further down fails.
    header->SetInstitution("");
    header->SetFileDesc("");
    header->SetFileType(0);
    header->SetCreationDateTime(CSDateTime::GetTickCount());
    *patient = CPatientInfo();
    {
      CPhysicalMontage empty;
      *montage = empty;
    }
    *calibration = CCalibration();
    // Items go before groups because each item points to its group.
    for (INT_PTR i = 0; i < items->GetSize(); ++i) delete items->GetAt(i);
    items->RemoveAll();
    for (INT_PTR i = 0; i < groups->GetSize(); ++i) delete groups->GetAt(i);
    groups->RemoveAll();

    ImportHeader(info, header);
    ImportPatient(info, patient);
    ImportMontages(info, montage);
    // The order from here on matters: events look up groups, the alignment needs the events and
    // the true frequency, and the search for stray instants needs the aligned sections.
    const double frequency = ImportCalibration(info, calibration);
    ImportGroups(info, stsFile);
    ImportEvents(info, groups, items, &CComStsFile::ResolveEventGroup);
    SnapSections(items, frequency);
    DropStrayInstants(items);
  });
}

// Counterpart of ComToSts; it only reads the model. On failure the server object may be partly
// filled, and Export then stops before handing it over.
int CComStsFile::StsToCom(ISignalInfo* info, const CFileHeader* header, const CPatientInfo* patient,
                          const CPhysicalMontage* montage, const CCalibration* calibration, const CObArray* groups,
                          const CStatusItemArray* items) {
  if (!info || !header || !patient || !montage || !calibration || !groups || !items) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  SetLastError(0);
  return Translate([&] {
    // Groups, montages and events are fetched back by their model index after being added, which
    // works only if the server object starts out empty.
    Check(info->Clear());
    CComPtr<IHeaderInfo> h;
    CComPtr<IPatientInfo> p;
    CComPtr<IPhysicalMontageInfo> m;
    CComPtr<ICalibrationInfo> c;
    Check(info->GetHeaderInfo(&h));
    Check(info->GetPatientInfo(&p));
    Check(info->GetPhysicalMontageInfo(&m));
    Check(info->GetCalibrationInfo(&c));
    RequireObject(h);
    RequireObject(p);
    RequireObject(m);
    RequireObject(c);
    ExportHeader(h, header);
    ExportPatient(p, patient);
    ExportMontages(m, montage);
    ExportCalibration(c, calibration);
    ExportGroups(info, groups);
    const double frequency = calibration->GetTrueFrequency();
    for (INT_PTR i = 0; i < items->GetSize(); ++i) {
      const auto* item = static_cast<const CStatusItem*>(items->GetAt(i));
      KVT_ASSERT(item && item->GetGroup(), kComStsFileUnit);
      Require(item && item->GetGroup());
      const CStatusGroup* group = item->GetGroup();
      double duration = static_cast<double>(item->GetEndTime() - item->GetBeginTime());
      long long count = static_cast<long long>(item->GetEndSample()) - item->GetBeginSample();
      // For extent 1 the inclusive end is turned into a count: 64 to 255 gives 191, plus 1 makes
      // 192, and the duration grows by one sample time. ImportEvents gets back to 64 + 192 - 1 =
      // 255.
      if (group->GetGroupExtent() == 1) {
        ++count;
        duration += 1.0 / frequency;
      }
      // The difference of two LONG values can leave the LONG range: from -2000000000 to 2000000000
      // is 4000000000, which is refused, not wrapped by the cast.
      Require(count >= LONG_MIN && count <= LONG_MAX);
      CComPtr<IEventGroup> serverGroup;
      // Attach takes over the reference that ResolveEventGroup returns without adding another, so
      // it is released exactly once.
      serverGroup.Attach(ResolveEventGroup(info, group, groups));
      Require(serverGroup);
      Check(info->AddEvent(CSigServerText(item->GetName()), CSigServerText(item->GetComments()), DateOf(item->GetBeginTime()),
                           item->GetBeginSample(), duration, static_cast<LONG>(count), serverGroup,
                           CSigServerText(item->GetChannel()), item->GetColor(),
                           static_cast<LONG>(group->GetGroupVisibility())));
      CComPtr<IEvent> event;
      // One event is added per item, so the new event is expected at the item's own index. Its
      // properties can be set only through this object.
      Check(info->GetEvent(static_cast<LONG>(i), &event));
      RequireObject(event);
      for (int k = 0; k < group->GetNumProperties(); ++k)
        Check(event->PutPropertyValue(CSigServerText(group->GetPropertyKeyAt(k)), CSigServerText(item->GetPropertyValueAt(k))));
    }
  });
}

// ---- Pairing server and model objects -------------------------------------------------------------------

CStatusGroup* CComStsFile::ResolveEventGroup(ISignalInfo* info, IEventGroup* group, const CObArray* groups) {
  // Finds the model group by ID, ignoring case, together with an exactly equal name. Differing
  // group counts mean that the two sides do not correspond, so nothing is matched. The result is a
  // borrowed pointer that stays with the array.
  LONG count = 0;
  if (!info || !group || !groups || FAILED(info->GetEventGroupCount(&count)) || count != groups->GetSize())
    return nullptr;
  ReceivedText id, name;
  if (FAILED(group->GetId(id.Out())) || FAILED(group->GetName(name.Out()))) return nullptr;
  const CString idText = id.Text(), nameText = name.Text();
  for (INT_PTR i = 0; i < groups->GetSize(); ++i) {
    auto* candidate = static_cast<CStatusGroup*>(groups->GetAt(i));
    if (!candidate) return nullptr;
    if (candidate->GetGroupID().CompareNoCase(idText) == 0 && candidate->GetGroupName() == nameText)
      return candidate;
  }
  return nullptr;
}

// Finds the server group at the position where the array holds this very pointer; an equal copy of
// the group would not be found. The returned reference belongs to the caller, who must release it.
IEventGroup* CComStsFile::ResolveEventGroup(ISignalInfo* info, const CStatusGroup* group, const CObArray* groups) {
  LONG count = 0;
  if (!info || !group || !groups || FAILED(info->GetEventGroupCount(&count)) || count != groups->GetSize())
    return nullptr;
  for (INT_PTR i = 0; i < groups->GetSize(); ++i) {
    if (!groups->GetAt(i)) return nullptr;
    IEventGroup* candidate = nullptr;
    if (FAILED(info->GetEventGroup(static_cast<LONG>(i), &candidate)) || !candidate) return nullptr;
    if (groups->GetAt(i) == group) return candidate;
    // A candidate that does not match is released here; only the returned one keeps its reference.
    candidate->Release();
  }
  return nullptr;
}

namespace {

// Walks the pairs of montages at equal positions; `match` gets the server object and the model montage
// of each pair and answers whether it is the pair sought (it then keeps what it needs).
template <class Match>
bool WalkMontagePairs(ISignalInfo* info, CPhysicalMontage* physical, Match match) {
  // The model may hold more recording montages than the server, and the surplus is ignored; with
  // fewer there would be no partner for some index, so the walk gives up. The same rule holds for
  // reformatted montages below.
  CComPtr<IPhysicalMontageInfo> m;
  LONG recordings = 0;
  if (!info || !physical || FAILED(info->GetPhysicalMontageInfo(&m)) || !m ||
      FAILED(m->GetRecordingMontageCount(&recordings)) || recordings < 0 ||
      static_cast<LONG>(physical->GetNumRecordingMontages()) < recordings)
    return false;
  // Keeps the server's recording montages referenced, so that the second pass can go through their
  // children without fetching them again. All recording montages are offered to `match` before the
  // first reformatted one.
  std::vector<CComPtr<ILogicalMontage>> serverRecordings;
  for (LONG i = 0; i < recordings; ++i) {
    CComPtr<ILogicalMontage> object;
    if (FAILED(m->GetRecordingMontage(i, &object)) || !object) return false;
    if (match(object.p_, static_cast<CLogicalMontage*>(physical->GetRecordingMontageAt(static_cast<int>(i)))))
      return true;
    serverRecordings.push_back(object);
  }
  for (LONG i = 0; i < recordings; ++i) {
    auto* r = static_cast<IRecordingMontageInfo*>(serverRecordings[static_cast<size_t>(i)].p_);
    CRecordingMontage* recording = physical->GetRecordingMontageAt(static_cast<int>(i));
    LONG reformatted = 0;
    if (FAILED(r->GetReformattedMontageCount(&reformatted)) || reformatted < 0 ||
        static_cast<LONG>(recording->GetNumReformatedMontages()) < reformatted)
      return false;
    for (LONG j = 0; j < reformatted; ++j) {
      CComPtr<ILogicalMontage> object;
      if (FAILED(r->GetReformattedMontage(j, &object)) || !object) return false;
      if (match(object.p_, recording->GetReformatedMontageAt(static_cast<int>(j)))) return true;
    }
  }
  return false;
}

}  // namespace

// Compares interface pointers, so it finds a montage only if the server hands out the same pointer
// for the same object each time. The result belongs to the model and must not be deleted by the
// caller; null means that there is no pair.
CLogicalMontage* CComStsFile::ResolveLogicalMontage(ISignalInfo* info, ILogicalMontage* montage,
                                                    const CPhysicalMontage* physical) {
  CLogicalMontage* found = nullptr;
  // The cast lets both lookups share one walk, which needs non-const model pointers; neither
  // lookup changes the montage.
  WalkMontagePairs(info, const_cast<CPhysicalMontage*>(physical), [&](ILogicalMontage* server, CLogicalMontage* model) {
    if (server != montage) return false;
    found = model;
    return true;
  });
  return found;
}

ILogicalMontage* CComStsFile::ResolveLogicalMontage(ISignalInfo* info, const CLogicalMontage* montage,
                                                    const CPhysicalMontage* physical) {
  ILogicalMontage* found = nullptr;
  WalkMontagePairs(info, const_cast<CPhysicalMontage*>(physical), [&](ILogicalMontage* server, CLogicalMontage* model) {
    if (model != montage) return false;
    found = server;
    // The walk drops its own reference when it ends, so one is added for the caller, who must
    // release it.
    found->AddRef();
    return true;
  });
  return found;
}

// ---- The companion ----------------------------------------------------------------------------------

int CComStsFile::Delete(LPCSTR path) {
  // Returns 1 if no companion is left afterwards, which includes the case that there was none. The
  // given path itself is not deleted unless it names the companion.
  SetLastError(0);
  if (!path || !*path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (!IsStsExtension(path)) return 0;
  const CString companion = CompanionOf(path);
  if (companion.IsEmpty()) return 0;
  if (!KvtCheckFileExist(companion)) return 1;
  try {
    CFile::Remove(companion);
  } catch (CException* e) {
    e->Delete();
    return 0;
  }
  return 1;
}

// Copies the companion of one path to the companion name of the other. Without a source companion
// there is nothing to copy and the result is 1, so a caller cannot conclude from 1 that the
// destination exists.
int CComStsFile::Copy(LPCSTR source, LPCSTR destination, CProgressInfo* progress) {
  SetLastError(0);
  if (!source || !*source || !destination || !*destination) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (!IsStsExtension(source) || !IsStsExtension(destination)) return 0;
  const CString from = CompanionOf(source), to = CompanionOf(destination);
  if (from.IsEmpty() || to.IsEmpty()) return 0;
  if (!KvtCheckFileExist(from)) return 1;
  return KvtCopyFile(from, to, progress, TRUE) ? 1 : 0;
}

// Follows the same rules as Copy: both paths must pass the extension test, and a missing source
// counts as success. CFile::Rename reports failure by throwing, which becomes 0 here.
int CComStsFile::Rename(LPCSTR oldPath, LPCSTR newPath) {
  SetLastError(0);
  if (!oldPath || !*oldPath || !newPath || !*newPath) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (!IsStsExtension(oldPath) || !IsStsExtension(newPath)) return 0;
  const CString from = CompanionOf(oldPath), to = CompanionOf(newPath);
  if (from.IsEmpty() || to.IsEmpty()) return 0;
  if (!KvtCheckFileExist(from)) return 1;
  try {
    CFile::Rename(from, to);
  } catch (CException* e) {
    e->Delete();
    return 0;
  }
  return 1;
}
