/*
 * Connects the dialog classes that callers ask for with the dialogs that do the work. Each adapter
 * derives from one requested class, and its DoModal builds the real dialog from m_args, runs it
 * and copies the answers into inherited fields before the dialog is destroyed. What the fields
 * hold after Cancel differs between the adapters. GraphDialogEntries registers a factory for each
 * adapter with CModuleDialogs when it is built, keeps the factories that the registrations return,
 * and registers those again when it is destroyed.
 */
#include "liveplot/dialogs/graphdialogentries.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "liveplot/dialogs/dlgdedmodbpos.h"
#include "liveplot/dialogs/dlgdedmodcdsa.h"
#include "liveplot/dialogs/dlgdedmodcfm.h"
#include "liveplot/dialogs/dlgdedmodcpap.h"
#include "liveplot/dialogs/dlgdedmodecg.h"
#include "liveplot/dialogs/dlgdedmodhyp.h"
#include "liveplot/dialogs/dlgdedmodwavepower.h"
#include "liveplot/dialogs/dlgmodalarm.h"
#include "liveplot/dialogs/dlgmodaddremove.h"
#include "liveplot/dialogs/dlgmodcds.h"
#include "liveplot/dialogs/dlgmodcolor.h"
#include "liveplot/dialogs/dlgmoddigflash.h"
#include "liveplot/dialogs/dlgmodselect.h"
#include "liveplot/dialogs/dlgmodyscale.h"
#include "liveplot/dialogs/dlgstdmodpropsheet.h"
#include "liveplot/shell/liveplotapp.h"
#include "liveplot/workspace/lpworkspace.h"
#include "platform/ui/window.h"

namespace {


// The modules give their dialogs no parent, so that the window now open over the program owns them: the
// graph list editor, which is the application's open dialog while it runs.
CWnd* OwnerOf(CWnd* parent) {
  // A parent given by the caller comes first. With neither a parent nor a recorded open dialog the
  // result is null.
  if (parent != nullptr) return parent;
  const HWND open = CLivePlotApp::GetOpenDialog();
  return open != nullptr ? CWnd::FromHandle(open) : nullptr;
}

// The standard module's wizard over the module's settings; the three pages' getters answer.
class StdSheetRun : public CModDlgStdSheet {
 public:
  using CModDlgStdSheet::CModDlgStdSheet;
  // The answers are read for every result, Cancel included, and must be read here, because the
  // unique_ptr destroys the sheet when the method returns.
  INT_PTR DoModal() override {
    const std::unique_ptr<CDlgStdModPropSheet> sheet = lpdialogs::MakeStdModSheet(OwnerOf(m_args.pParent), m_args);
    const INT_PTR result = sheet->DoModal();
    Answered() = lpdialogs::StdModSheetAnswers(*sheet);
    return result;
  }
};

// Passes the caller's parent on as it is, without OwnerOf, as the other adapters of the CWsDlg
// classes do. The edited flag is copied whatever the result, so it has to be looked at separately
// from the returned value.
class AddRemoveEntry : public CWsDlgModAddRemove {
 public:
  using CWsDlgModAddRemove::CWsDlgModAddRemove;
  INT_PTR DoModal() override {
    CDlgModAddRemove dialog(m_args.pParent, m_args.pWorkspace, m_args.nModules, m_args.bLive, m_args.strSigFilePath,
                            m_args.pManager, m_args.strGraphListFolder);
    const INT_PTR result = dialog.DoModal();
    bGraphEdited = dialog.WasGraphEdited();
    return result;
  }
};

// The four answers are copied after Cancel too, so only the returned value tells a caller whether
// the user accepted them.
class HypEntry : public CModDlgHyp {
 public:
  using CModDlgHyp::CModDlgHyp;
  INT_PTR DoModal() override {
    CDlgDedModHyp dialog(OwnerOf(m_args.pParent), m_args.nGraphIndex, m_args.pManager, m_args.strName, m_args.nHypnogramType,
                         m_args.bColorHypnogram, m_args.nMaxRemSeparation);
    const INT_PTR result = dialog.DoModal();
    strGraphName = dialog.GetGraphName();
    nHypnogramType = dialog.GetHypnogramType();
    bColorHypnogram = dialog.GetColorHypnogram();
    nMaxRemSeparation = dialog.GetMaxRemSeparation();
    return result;
  }
};

// The group handed in as nGroupIndex comes back as nEvent. Channel and event each come back as a
// number and a name; both are taken from the same run, so that they belong together.
class BposEntry : public CModDlgBpos {
 public:
  using CModDlgBpos::CModDlgBpos;
  INT_PTR DoModal() override {
    CDlgDedModBpos dialog(OwnerOf(m_args.pParent), m_args.nGraphIndex, m_args.pManager, m_args.strName, m_args.nSource,
                          m_args.nChannelIndex, m_args.bOverStageEpoch, m_args.nGroupIndex, m_args.crColor);
    const INT_PTR result = dialog.DoModal();
    strGraphName = dialog.GetGraphName();
    nSource = dialog.GetSource();
    nChannel = dialog.GetChannel();
    strChannelName = dialog.GetChannelName();
    bOverStageEpoch = dialog.GetOverStageEpoch();
    nEvent = dialog.GetEvent();
    strEventName = dialog.GetEventName();
    crColor = dialog.GetColor();
    return result;
  }
};


// ---- The PAP pressure, heart-rate and spectral function graphs ------------------------------------------------

class CpapEntry : public CModDlgCPAP {
 public:
  using CModDlgCPAP::CModDlgCPAP;
  // Some fields change their names on the way: nChannelIndex returns as nChannel, nEventGroupIndex
  // as nEvent. The constructor takes its long argument list by position, and neighbours such as
  // dYMin and dYMax could be swapped without a compiler error, so a change here has to be held
  // against the constructor's declaration.
  INT_PTR DoModal() override {
    const tagCPAPARGS& a = m_args;
    CDlgDedModCPAP dialog(OwnerOf(a.pParent), a.nGraphIndex, a.pManager, a.strName, a.nSource, a.nChannelIndex,
                          a.bOverStageEpoch, a.nWindowLength, a.nEventGroupIndex, a.nDisplayType, a.dYMin, a.dYMax,
                          a.nYIncrement, a.nDecimals, a.crColor);
    const INT_PTR result = dialog.DoModal();
    strGraphName = dialog.GetGraphName();
    nSource = dialog.GetSource();
    nChannel = dialog.GetChannel();
    strChannelName = dialog.GetChannelName();
    bOverStageEpoch = dialog.GetOverStageEpoch();
    nWindowLength = dialog.GetWindowLength();
    nEvent = dialog.GetEvent();
    strEventName = dialog.GetEventName();
    nDisplayType = dialog.GetDisplayType();
    dYMin = dialog.GetYMin();
    dYMax = dialog.GetYMax();
    nYIncrement = dialog.GetYIncrement();
    nDecimals = dialog.GetDecimals();
    crColor = dialog.GetColor();
    return result;
  }
};

// Several settings go in and come out under different names: nStep as nRefreshRate, nAveraging as
// nAveragingMode, bExcludeRR as bExcludeNoisyRR, bFlash as bFlashEnabled and alarm as limits. A
// new setting needs both its place in the constructor call and a copy after DoModal; without the
// copy the user's change would not reach the caller.
class EcgEntry : public CModDlgECG {
 public:
  using CModDlgECG::CModDlgECG;
  INT_PTR DoModal() override {
    const tagECGARGS& a = m_args;
    const tagDLGYSCALES& y = a.scales;
    // The scales go in as two triples of minimum, maximum and increment, the bar's before the
    // line's. The alarm values at the end have the maximum before the minimum.
    CDlgDedModECG dialog(OwnerOf(a.pParent), a.nGraphIndex, a.pManager, a.strName, a.nMontageIndex, a.nChannelIndex,
                         a.nAveraging, a.nWindowLength, a.nStep, a.nDisplayType, y.dBarYMin, y.dBarYMax,
                         y.nBarYIncrement, y.dLineYMin, y.dLineYMax, y.nLineYIncrement, a.nDecimals, a.bFlash,
                         a.crColor, a.bLargeTWave, a.bExcludeRR, a.alarm.dAmax, a.alarm.dAmin, a.alarm.nT1,
                         a.alarm.nT2);
    const INT_PTR result = dialog.DoModal();
    strGraphName = dialog.GetGraphName();
    nMontageIndex = dialog.GetMontageIndex();
    nChannel = dialog.GetChannel();
    strMontageName = dialog.GetMontageName();
    strChannelName = dialog.GetChannelName();
    nAveragingMode = dialog.GetAveragingMode();
    nWindowLength = dialog.GetWindowLength();
    nRefreshRate = dialog.GetRefreshRate();
    nDisplayType = dialog.GetDisplayType();
    // The scales are inherited from tagDLGYSCALES, so assigning through that base replaces them
    // together and leaves the other fields alone. The braces fill the struct by position, so a new
    // order of its members would mix up the values without a compiler error.
    static_cast<tagDLGYSCALES&>(*this) = {dialog.GetBarYMin(),  dialog.GetBarYMax(),  dialog.GetBarYIncrement(),
                                          dialog.GetLineYMin(), dialog.GetLineYMax(), dialog.GetLineYIncrement()};
    nDecimals = dialog.GetDecimals();
    crColor = dialog.GetColor();
    bLargeTWave = dialog.GetLargeTWave();
    bExcludeNoisyRR = dialog.GetExcludeNoisyRR();
    // Filled by position as well, in the order in which the alarm values were handed to the
    // constructor: maximum, minimum, T1, T2.
    limits = {dialog.GetAlarmMax(), dialog.GetAlarmMin(), dialog.GetAlarmT1(), dialog.GetAlarmT2()};
    bFlashEnabled = dialog.GetFlashEnabled();
    return result;
  }
};

// The channels of the two waveforms go in as bare pointers, with both counts ahead of both
// pointers, and come back one call at a time. The pointers refer to the storage of m_args, which
// therefore has to stay unchanged while the dialog runs.
class SpectralEntry : public CModDlgSpectral {
 public:
  using CModDlgSpectral::CModDlgSpectral;
  INT_PTR DoModal() override {
    const tagSPECTRALARGS& a = m_args;
    const tagDLGYSCALES& y = a.scales;
    CDlgDedModSpectral dialog(OwnerOf(a.pParent), a.nGraphIndex, a.pManager, a.strName, a.nEventGroupIndex,
                              a.bSingleWaveform, static_cast<int>(a.wave1.size()), static_cast<int>(a.wave2.size()),
                              a.wave1.data(), a.wave2.data(), a.crColor, a.nPowerMeasure, a.nCombination, a.strYUnit,
                              a.nDisplayType, y.dBarYMin, y.dBarYMax, y.nBarYIncrement, y.dLineYMin, y.dLineYMax,
                              y.nLineYIncrement, a.nDecimals, a.bFlash, a.alarm.dAmax, a.alarm.dAmin, a.alarm.nT1,
                              a.alarm.nT2, a.bCompatible);
    const INT_PTR result = dialog.DoModal();
    strGraphName = dialog.GetGraphName();
    nEventGroup = dialog.GetEventGroup();
    strEventGroupName = dialog.GetEventGroupName();
    bSingleWaveform = dialog.GetSingleWaveform();
    // Cleared first because the loop appends: otherwise a second run on the same object would add
    // its channels to those of the first. Indexes and names grow in step, so entry j of both
    // describes the same channel; a count of 0 adds nothing.
    wave1.Clear();
    for (int j = 0; j < dialog.GetWave1Count(); ++j) {
      wave1.indexes.push_back(dialog.GetWave1Channel(j));
      wave1.names.push_back(dialog.GetWave1ChannelName(j));
    }
    wave2.Clear();
    for (int j = 0; j < dialog.GetWave2Count(); ++j) {
      wave2.indexes.push_back(dialog.GetWave2Channel(j));
      wave2.names.push_back(dialog.GetWave2ChannelName(j));
    }
    crColor = dialog.GetColor();
    nPowerMeasure = dialog.GetPowerMeasure();
    nCombination = dialog.GetCombination();
    strYUnit = dialog.GetYUnit();
    nDisplayType = dialog.GetDisplayType();
    static_cast<tagDLGYSCALES&>(*this) = {dialog.GetBarYMin(),  dialog.GetBarYMax(),  dialog.GetBarYIncrement(),
                                          dialog.GetLineYMin(), dialog.GetLineYMax(), dialog.GetLineYIncrement()};
    nDecimals = dialog.GetDecimals();
    bFlashEnabled = dialog.GetFlashEnabled();
    limits = {dialog.GetAlarmMax(), dialog.GetAlarmMin(), dialog.GetAlarmT1(), dialog.GetAlarmT2()};
    return result;
  }
};

// ---- End of the PAP pressure, heart-rate and spectral function graphs -----------------------------------------

// A count the places handed with it can hold.
UINT HeldEntry(int count, const std::vector<int>& places) {
  // The dialogs get the places as a bare pointer with this count, so it must not exceed the
  // vector: 9 with 4 places gives 4. A negative count gives 0; without the clamp the cast would
  // turn -1 into the largest UINT.
  return static_cast<UINT>(std::clamp(count, 0, static_cast<int>(places.size())));
}

class SelectRun : public CWsDlgModSelect {
 public:
  using CWsDlgModSelect::CWsDlgModSelect;
  INT_PTR DoModal() override {
    const Args& a = m_args;
    // A count above the workspace's own is cut down, 12 with 8 modules becoming 8, and a negative
    // one becomes 0. Without a workspace the count is 0 and the null pointer is not followed.
    const UINT modules = a.pWorkspace != nullptr
                             ? static_cast<UINT>(std::clamp(a.nModules, 0, a.pWorkspace->GetNumModules()))
                             : 0;
    CDlgModSelect dialog(a.pParent, a.pWorkspace, modules, HeldEntry(a.nDigital, a.digitalPlaces),
                         HeldEntry(a.nTrend, a.trendPlaces), a.digitalPlaces.data(), a.trendPlaces.data(),
                         a.nSelectedGraph);
    const INT_PTR result = dialog.DoModal();
    // Without OK the fields keep what they held before the run; not even bModified is copied.
    if (result != IDOK) return result;
    nDigital = static_cast<int>(dialog.GetDigitalCount());
    nTrend = static_cast<int>(dialog.GetWaveformCount());
    // Both vectors are brought to the dialog's full number of places so that the loops below can
    // write by index, and assign drops the contents of an earlier run. They are not cut to
    // nDigital and nTrend, so their size does not tell how many graphs were chosen.
    digitalPlaces.assign(CDlgModSelect::kDigitalPlaces, -1);
    trendPlaces.assign(CDlgModSelect::kWaveformPlaces, -1);
    for (UINT p = 0; p < CDlgModSelect::kDigitalPlaces; ++p) digitalPlaces[p] = dialog.GetDigitalGraph(static_cast<int>(p));
    for (UINT p = 0; p < CDlgModSelect::kWaveformPlaces; ++p) trendPlaces[p] = dialog.GetWaveformGraph(static_cast<int>(p));
    nCurrentGraph = dialog.GetCurrentGraph();
    bModified = dialog.IsModified();
    bOrderChanged = dialog.IsOrderChanged();
    return result;
  }
};

// The dialog works with the workspace it is given; the one answer copied back is whether a scale
// was edited, and it is copied after Cancel too.
class YScaleRun : public CWsDlgModYScale {
 public:
  using CWsDlgModYScale::CWsDlgModYScale;
  INT_PTR DoModal() override {
    CDlgModYScale dialog(m_args.pParent, m_args.pWorkspace, HeldEntry(m_args.nTrend, m_args.trendPlaces),
                         m_args.trendPlaces.data());
    const INT_PTR result = dialog.DoModal();
    bScaleEdited = dialog.WasScaleEdited();
    return result;
  }
};

// The limits and the step go in as strLower, strUpper and strStep and come back as dYMin, dYMax
// and nYIncrement. They are copied for every result, so a caller has to check for IDOK before it
// uses them.
class YScaleEditRun : public CWsDlgModYScaleEdit {
 public:
  using CWsDlgModYScaleEdit::CWsDlgModYScaleEdit;
  INT_PTR DoModal() override {
    CDlgModYScaleEdit dialog(m_args.pParent, m_args.strLower, m_args.strUpper, m_args.strStep, m_args.nFlag);
    const INT_PTR result = dialog.DoModal();
    dYMin = dialog.GetYMin();
    dYMax = dialog.GetYMax();
    nYIncrement = dialog.GetYIncrement();
    return result;
  }
};

// Both counts come before both pointers here, digital ahead of trend each time, whereas
// CDlgModAlarm takes each count together with its places. Digital and trend swapped would still
// compile.
class ColorRun : public CWsDlgModColor {
 public:
  using CWsDlgModColor::CWsDlgModColor;
  INT_PTR DoModal() override {
    CDlgModColor dialog(m_args.pParent, m_args.pWorkspace, HeldEntry(m_args.nDigital, m_args.digitalPlaces),
                        HeldEntry(m_args.nTrend, m_args.trendPlaces), m_args.digitalPlaces.data(),
                        m_args.trendPlaces.data());
    const INT_PTR result = dialog.DoModal();
    bColorEdited = dialog.WasColorEdited();
    return result;
  }
};

// Handles the digital places alone; a trend list is not passed to this dialog.
class FlashRun : public CWsDlgModDigFlash {
 public:
  using CWsDlgModDigFlash::CWsDlgModDigFlash;
  INT_PTR DoModal() override {
    CDlgModDigFlash dialog(m_args.pParent, m_args.pWorkspace, HeldEntry(m_args.nDigital, m_args.digitalPlaces),
                           m_args.digitalPlaces.data());
    const INT_PTR result = dialog.DoModal();
    bFlashEdited = dialog.WasFlashEdited();
    return result;
  }
};

class FlashEditRun : public CWsDlgDigFlashEdit {
 public:
  using CWsDlgDigFlashEdit::CWsDlgDigFlashEdit;
  INT_PTR DoModal() override {
    CDlgDigFlashEdit dialog(m_args.pParent, m_args.bFlash, m_args.dUpper, m_args.dLower, m_args.nFlag);
    const INT_PTR result = dialog.DoModal();
    // After anything but OK the caller gets back the setting it handed in, so it can store the
    // field without looking at the result. The limits go in with the upper one first and are not
    // among the answers.
    bFlashEnabled = result == IDOK ? dialog.GetFlashEnabled() : m_args.bFlash;
    return result;
  }
};

class CdsRun : public CWsDlgModCDS {
 public:
  using CWsDlgModCDS::CWsDlgModCDS;
  INT_PTR DoModal() override {
    CDlgModCDS dialog(m_args.pParent, m_args.nLower, m_args.nUpper, m_args.bLinear);
    const INT_PTR result = dialog.DoModal();
    // All three answers fall back together on the values handed in: with 5 and 40 as limits,
    // Cancel gives back 5 and 40 whatever was entered. A mix of new and old values cannot arise.
    const bool ok = result == IDOK;
    nColorMapLow = ok ? dialog.GetColorMapLow() : m_args.nLower;
    nColorMapHigh = ok ? dialog.GetColorMapHigh() : m_args.nUpper;
    bLinearAmplitude = ok ? dialog.GetLinearAmplitude() : m_args.bLinear;
    return result;
  }
};

// ---- The alarm list and the settings of the colour density spectral array and cerebral function monitor ----

class AlarmRun : public CWsDlgModAlarm {
 public:
  using CWsDlgModAlarm::CWsDlgModAlarm;
  // Each count is cut to its own vector and stands directly before that vector's pointer. bNotIcu
  // is turned into an explicit TRUE or FALSE for the dialog, and the edited flag is copied
  // whatever the result.
  INT_PTR DoModal() override {
    CDlgModAlarm dialog(m_args.pParent, m_args.pWorkspace, HeldEntry(m_args.nDigital, m_args.digitalPlaces),
                        m_args.digitalPlaces.data(), HeldEntry(m_args.nTrend, m_args.trendPlaces),
                        m_args.trendPlaces.data(), m_args.bNotIcu ? TRUE : FALSE);
    const INT_PTR result = dialog.DoModal();
    bAlarmEdited = dialog.WasAlarmEdited();
    return result;
  }
};

// Different names again for the same settings: nSegmentLength returns as nEpochSize, bSynchronise
// as bSyncWithEpoch and bLinear as bLinearAmplitude. bColorScaleEditable only goes in. In this
// constructor bLinear stands before the two colour limits, while CDlgModCDS takes it after them.
class CdsaSettingsRun : public CModDlgCDSpectra {
 public:
  using CModDlgCDSpectra::CModDlgCDSpectra;
  INT_PTR DoModal() override {
    const Args& a = m_args;
    CDlgDedModCDSpectra dialog(OwnerOf(a.pParent), a.nGraphIndex, a.pManager, a.strName, a.nMontageIndex,
                               a.nChannelIndex, a.bSynchronise, a.nSegmentLength, a.nOverlap, a.dFftLength,
                               a.nMinFrequency, a.nMaxFrequency, a.bLinear, a.nColorMapLow, a.nColorMapHigh,
                               a.bColorScaleEditable);
    const INT_PTR result = dialog.DoModal();
    strGraphName = dialog.GetGraphName();
    nMontageIndex = dialog.GetMontageIndex();
    nChannelIndex = dialog.GetChannelIndex();
    strMontageName = dialog.GetMontageName();
    strChannelName = dialog.GetChannelName();
    bSyncWithEpoch = dialog.GetSyncWithEpoch();
    nEpochSize = dialog.GetEpochSize();
    nOverlap = dialog.GetOverlap();
    dFftLength = dialog.GetFftLength();
    nMinFrequency = dialog.GetMinFrequency();
    nMaxFrequency = dialog.GetMaxFrequency();
    bLinearAmplitude = dialog.GetLinearAmplitude();
    nColorMapLow = dialog.GetColorMapLow();
    nColorMapHigh = dialog.GetColorMapHigh();
    return result;
  }
};

// nWindowLength returns as nWindowSize and alarm as limits. As with the other settings adapters,
// the fields are overwritten after Cancel too, while the values from before the run can still be
// read in m_args.
class CfmSettingsRun : public CModDlgCFM {
 public:
  using CModDlgCFM::CModDlgCFM;
  INT_PTR DoModal() override {
    const Args& a = m_args;
    CDlgDedModCFM dialog(OwnerOf(a.pParent), a.nGraphIndex, a.pManager, a.strName, a.nMontageIndex, a.nChannelIndex,
                         a.nWindowLength, a.crColor, a.alarm.dAmax, a.alarm.dAmin, a.alarm.nT1, a.alarm.nT2);
    const INT_PTR result = dialog.DoModal();
    strGraphName = dialog.GetGraphName();
    nMontageIndex = dialog.GetMontageIndex();
    nChannel = dialog.GetChannel();
    strMontageName = dialog.GetMontageName();
    strChannelName = dialog.GetChannelName();
    nWindowSize = dialog.GetWindowSize();
    crColor = dialog.GetColor();
    limits = {dialog.GetAlarmMax(), dialog.GetAlarmMin(), dialog.GetAlarmT1(), dialog.GetAlarmT2()};
    return result;
  }
};

// Registers a factory that makes an Entry whenever a Dialog is asked for, and passes on the
// factory that Register returns. Entry has to derive from Dialog, so that its unique_ptr converts,
// and has to be constructible from Dialog::Args, which the inherited constructors provide. The
// lambda captures nothing and so depends on no object's lifetime.
template <class Dialog, class Entry>
CModuleDialogs::Factory<Dialog> PutEntry() {
  return CModuleDialogs::Register<Dialog>([](const typename Dialog::Args& args) { return std::make_unique<Entry>(args); });
}

}  // namespace

namespace lpdialogs {

// Building the object is what puts the adapters into use. The entries written out in full do the
// same as PutEntry but name the argument struct themselves. The members are initialised in the
// order of their declaration in the class, not in the order of this list; since each registration
// concerns a different dialog class, the order makes no difference.
GraphDialogEntries::GraphDialogEntries()
    : m_stdSheet(PutEntry<CModDlgStdSheet, StdSheetRun>()),
      m_addRemove(CModuleDialogs::Register<CWsDlgModAddRemove>(
          [](const tagMODADDREMOVEARGS& args) { return std::make_unique<AddRemoveEntry>(args); })),
      m_hyp(CModuleDialogs::Register<CModDlgHyp>(
          [](const tagHYPARGS& args) { return std::make_unique<HypEntry>(args); })),
      m_bpos(CModuleDialogs::Register<CModDlgBpos>(
          [](const tagBPOSARGS& args) { return std::make_unique<BposEntry>(args); })),
      m_select(PutEntry<CWsDlgModSelect, SelectRun>()),
      m_yScale(PutEntry<CWsDlgModYScale, YScaleRun>()),
      m_yScaleEdit(PutEntry<CWsDlgModYScaleEdit, YScaleEditRun>()),
      m_color(PutEntry<CWsDlgModColor, ColorRun>()),
      m_flash(PutEntry<CWsDlgModDigFlash, FlashRun>()),
      m_flashEdit(PutEntry<CWsDlgDigFlashEdit, FlashEditRun>()),
      m_cds(PutEntry<CWsDlgModCDS, CdsRun>()),
      m_alarm(PutEntry<CWsDlgModAlarm, AlarmRun>()),
      m_cdspectra(PutEntry<CModDlgCDSpectra, CdsaSettingsRun>()),
      m_cfm(PutEntry<CModDlgCFM, CfmSettingsRun>()),
      m_cpap(PutEntry<CModDlgCPAP, CpapEntry>()),
      m_ecg(PutEntry<CModDlgECG, EcgEntry>()),
      m_spectral(PutEntry<CModDlgSpectral, SpectralEntry>()) {}

// Each kept factory is moved back under the dialog class it was returned for, and what Register
// returns here is dropped. The calls run in the reverse order of the constructor's list. A new
// adapter needs a line in both places: without one here, its factory would stay registered after
// this object is gone.
GraphDialogEntries::~GraphDialogEntries() {
  CModuleDialogs::Register<CModDlgSpectral>(std::move(m_spectral));
  CModuleDialogs::Register<CModDlgECG>(std::move(m_ecg));
  CModuleDialogs::Register<CModDlgCPAP>(std::move(m_cpap));
  CModuleDialogs::Register<CModDlgCFM>(std::move(m_cfm));
  CModuleDialogs::Register<CModDlgCDSpectra>(std::move(m_cdspectra));
  CModuleDialogs::Register<CWsDlgModAlarm>(std::move(m_alarm));
  CModuleDialogs::Register<CWsDlgModCDS>(std::move(m_cds));
  CModuleDialogs::Register<CWsDlgDigFlashEdit>(std::move(m_flashEdit));
  CModuleDialogs::Register<CWsDlgModDigFlash>(std::move(m_flash));
  CModuleDialogs::Register<CWsDlgModColor>(std::move(m_color));
  CModuleDialogs::Register<CWsDlgModYScaleEdit>(std::move(m_yScaleEdit));
  CModuleDialogs::Register<CWsDlgModYScale>(std::move(m_yScale));
  CModuleDialogs::Register<CWsDlgModSelect>(std::move(m_select));
  CModuleDialogs::Register<CModDlgBpos>(std::move(m_bpos));
  CModuleDialogs::Register<CModDlgHyp>(std::move(m_hyp));
  CModuleDialogs::Register<CWsDlgModAddRemove>(std::move(m_addRemove));
  CModuleDialogs::Register<CModDlgStdSheet>(std::move(m_stdSheet));
}

}  // namespace lpdialogs
