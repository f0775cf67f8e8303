/*
 * Turns a growing series of packets into live playback through a DirectShow graph. The first
 * packet passes through StartStream, which settles the stream kind, makes the hidden frame and
 * creates the filters; further packets feed the source until the graph can be rendered and run.
 * The packet count and the running, recovering and closing flags decide what a packet may still
 * do, so the order in which methods change them matters. OnTimer watches the graph, and Recover
 * only stops it: a following packet starts it again. OnClose and the destructor both abort the
 * source and stop the graph before releasing objects and leaving COM.
 */
#include "videolink/player/dvplayerrealtime.h"

#include <atomic>

#include "bedrock/userroot.h"
#include "bedrock/worktools/worktools.h"
#include "commons/commonsutil.h"
#include "platform/base/privateprofile.h"
#include "platform/base/systime.h"
#include "platform/ui/dialog.h"
#include "platform/ui/docview.h"
#include "platform/ui/windowdc.h"
#include "videolink/player/dvsplitter.h"
#include "videolink/player/dvsrcfltrealtime.h"
#include "videolink/player/videolinkmodule.h"
#include "videolink/record/dvcontrolscript.h"
#include "videolink/record/dvctrlr.h"

IMPLEMENT_DYNAMIC(CDvPlayerRealTime, CDvPlayerFrame)

using namespace dvplayer;

namespace {

const char kRealTimeSettingsFile[] = "DVRT.INI";
const char kRealTimeSection[] = "DvRealTimePlayerSettings";
const char kRealTimeHelpTopic[] = "VIDEOLINK_IDD_DVRT";
// Only a prefix: the band's index is appended, so the first band is stored under "ReBarBand#0".
const char kBandTextKey[] = "ReBarBand#";
// Id in the library's text table, shown when the sound renderer can be neither created nor added
// to the graph.
const UINT kRealTimeNoSoundText = 23790;
// Size of the buffer for reading one text; GetPrivateProfileString cuts a longer one to 4095
// characters and the closing zero.
const DWORD kSettingsTextBuffer = 4096;

const char kRealTimeMpeg2Script[] = "MPEG2LoadObsDec.bat";

const char16_t kPushSourceName[] = u"Korvanta DVSplitter";

// Packets before the graph first runs: MPEG-2 needs more of the stream to find its start.
const LONGLONG kStartPacketsMpeg2 = 4, kStartPacketsOther = 2;
// MPEG-2 starts a quarter second (media time) after the earliest position the source holds.
const LONGLONG kMpeg2StartOffset = 2'500'000;
// The third such event brings on a recovery; the first two are only counted.
const int kStillPlayingErrorsToRecover = 3;
const BYTE kPackStart[] = {0x00, 0x00, 0x01, 0xBA};
const BYTE kSystemHeaderStart[] = {0x00, 0x00, 0x01, 0xBB};

// Shared by the process's players, as the errors of one stream may show in another's graph too.
std::atomic<LONGLONG> g_stillPlayingErrors{0};

// Reads four bytes without checking a length, so the caller has to know that they are there.
bool StartsWith(const BYTE* at, const BYTE (&code)[4]) { return memcmp(at, code, sizeof code) == 0; }

}  // namespace

// Entries here are searched before those of CDvPlayerFrame, which handles the messages and
// commands not listed.
BEGIN_MESSAGE_MAP(CDvPlayerRealTime, CDvPlayerFrame)
  ON_WM_CREATE()
  ON_WM_ERASEBKGND()
  ON_WM_CLOSE()
  ON_WM_TIMER()
  ON_WM_KEYDOWN()
  ON_COMMAND(ID_PLAY, OnPlay)
  ON_COMMAND(ID_PAUSE, OnPauseCommand)
  ON_UPDATE_COMMAND_UI(ID_PLAY, OnUpdatePlay)
  ON_UPDATE_COMMAND_UI(ID_PAUSE, OnUpdatePause)
  ON_COMMAND(ID_SPEAKER, OnSpeaker)
  ON_COMMAND(ID_ZOOM_RESET, OnZoomResetLive)
  ON_COMMAND(ID_VIDEO_PROPERTIES, OnLiveProperties)
END_MESSAGE_MAP()

LONGLONG CDvPlayerRealTime::StillPlayingErrors() { return g_stillPlayingErrors.load(); }

CDvPlayerRealTime::CDvPlayerRealTime(CDocument* document, CWnd* parent, const char* title, const char* patientName)
    : CDvPlayerFrame(kRealTimeHelpTopic), m_pDocument(document), m_pParent(parent), m_strTitle(title ? title : "") {
  // Each successful CoInitializeEx needs one CoUninitialize, also when COM was already entered on
  // the thread. The flag records that debt; OnClose or the destructor, whichever comes first, pays
  // it and clears the flag.
  m_bComInitialized = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
  if (!m_bComInitialized) AfxMessageBox("DVRT: CoInitialize failed", MB_OK);
  // Tools and size modes start from these values; LoadState runs later, when the window is
  // created.
  m_nToolsMode = TOOLS_ALL;
  m_nSizeMode = SIZE_ORIGINAL;
  m_strPatientName = patientName ? patientName : "";
  m_strSettingsPath = CString(KvtGetUserPath()) + kRealTimeSettingsFile;
  VerifyIniFileVersion(m_strSettingsPath, 1, 0, 0);
}

// Also works after OnClose, which has by then cleared the running flag, the table cookie and the
// COM flag, so those steps are not done twice. Without a close before it, the full teardown
// happens here, and the window goes after the graph's objects.
CDvPlayerRealTime::~CDvPlayerRealTime() {
  StopTimer();
  // Aborted before Stop, since a splitter read still waiting for data would keep the graph from
  // stopping.
  if (m_pRtSource) m_pRtSource->Abort();
  if (m_bRunning) Stop();
  dvplayer::RemoveGraphFromRot(m_dwRotCookie);
  m_dwRotCookie = 0;
  ReleaseObjects();
  if (m_hWnd) DestroyWindow();
  if (m_bComInitialized) CoUninitialize();
  m_bComInitialized = FALSE;
}

BOOL CDvPlayerRealTime::PreCreateWindow(CREATESTRUCT& cs) {
  // The players' frame, not top-most.
  return CDvPlayerFrame::PreCreateWindow(cs);
}

int CDvPlayerRealTime::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  // Calls the MFC frame directly rather than through CDvPlayerFrame. Returning -1, here or below,
  // makes the window's creation fail, and with it StartStream's attempt.
  if (CFrameWnd::OnCreate(lpCreateStruct) == -1) return -1;
  if (!CreateLiveWindow(m_wndClockBar)) return -1;
  LoadState();
  AddLiveBands();
  // The frame stays hidden until FinishRendering shows it, so a stream that never renders leaves
  // no empty window on the screen.
  ShowWindow(SW_HIDE);
  ShowBar(*this, m_wndTransportBar, FALSE);
  ShowBar(*this, m_wndClockBar, FALSE);
  ShowPatientName();
  return 0;
}

// ---- settings and window ----

void CDvPlayerRealTime::LoadState() { ReadModesAndPlacement(m_strSettingsPath, kRealTimeSection, m_placement); }

void CDvPlayerRealTime::SaveState() {
  // The modes and placement are taken from a live window; without one the file keeps its former
  // contents.
  if (m_hWnd) SaveModesAndPlacement(m_strSettingsPath, kRealTimeSection);
}

void CDvPlayerRealTime::SetToolsMode(int toolsMode) {
  // Bars first, then the frame: the size is worked out again because showing or hiding bars
  // changes the room left for the video.
  ShowToolsBars(toolsMode);
  m_nToolsMode = toolsMode;
  AdjustWinSize(m_nSizeMode);
}

void CDvPlayerRealTime::AdjustWinSize(int sizeMode) {
  // The frame's size always counts the menu bar.
  SizeLiveFrame(sizeMode, TRUE);
}

void CDvPlayerRealTime::SetAssociateView(CView* view) {
  m_pAssociateView = view;
  // The handle is kept beside the pointer so that OnKeyDown can ask Windows whether the view's
  // window still exists without touching the view object.
  m_hAssociateWnd = view ? view->m_hWnd : nullptr;
}

void CDvPlayerRealTime::SetPatientName(CString name) {
  m_strPatientName = name;
  // Before the window exists the name is only stored; OnCreate shows it.
  if (m_hWnd) ShowPatientName();
}

void CDvPlayerRealTime::SetTitle(CString text) {
  m_strTitle = text;
  if (m_hWnd) SetWindowText(text);
}

void CDvPlayerRealTime::SetICUMode(BOOL on) {
  // Both sides are reduced to true or false first, so 1 and another nonzero value count as the
  // same mode.
  if ((on != FALSE) == (m_bICUMode != FALSE)) return;
  m_bICUMode = on;
  // Without a window only the flag changes; there is no frame to switch yet.
  if (!m_hWnd) return;
  SwitchLiveICUFrame(on, [this] { LoadState(); });
}

void CDvPlayerRealTime::GetDVSettings(CStringArray& bands, CString& placement, CString& size, CString& tools) {
  // The texts are read back from the file, so the window's present state has to be written there
  // first.
  SaveState();
  bands.RemoveAll();
  // Without a rebar the count is 0 and no band texts are returned; the other three texts still
  // come from the file.
  const int count = m_wndReBar.m_hWnd ? static_cast<int>(m_wndReBar.GetReBarCtrl().GetBandCount()) : 0;
  char text[kSettingsTextBuffer];
  for (int i = 0; i < count; ++i) {
    CString key;
    key.Format("%s%d", kBandTextKey, i);
    // A missing key gives an empty text, which is added all the same, so the array index stays
    // equal to the band's number.
    GetPrivateProfileString(kRealTimeSection, key, "", text, sizeof text, m_strSettingsPath);
    bands.Add(text);
  }
  GetPrivateProfileString(kRealTimeSection, kPlacementKey, "", text, sizeof text, m_strSettingsPath);
  placement = text;
  GetPrivateProfileString(kRealTimeSection, kSizeKey, "", text, sizeof text, m_strSettingsPath);
  size = text;
  GetPrivateProfileString(kRealTimeSection, kToolsKey, "", text, sizeof text, m_strSettingsPath);
  tools = text;
}

void CDvPlayerRealTime::SetDVSettings(CStringArray& bands, CString& placement, CString& size, CString& tools) {
  // The file is written before anything is applied, because LoadState and AddStoredBands below
  // read the new settings from it. Without a window the method ends after LoadState.
  for (int i = 0; i < bands.GetSize(); ++i) {
    CString key;
    key.Format("%s%d", kBandTextKey, i);
    WritePrivateProfileString(kRealTimeSection, key, bands[i], m_strSettingsPath);
  }
  WritePrivateProfileString(kRealTimeSection, kPlacementKey, placement, m_strSettingsPath);
  WritePrivateProfileString(kRealTimeSection, kSizeKey, size, m_strSettingsPath);
  WritePrivateProfileString(kRealTimeSection, kToolsKey, tools, m_strSettingsPath);
  LoadState();
  if (!m_hWnd) return;
  CReBarCtrl& rebar = m_wndReBar.GetReBarCtrl();
  // Deleted from the last to the first, since removing a band moves the ones behind it down by one
  // index.
  for (int i = static_cast<int>(rebar.GetBandCount()) - 1; i >= 0; --i) rebar.DeleteBand(i);
  // The bands are laid out again from the given records where they name bands, the others after them.
  AddStoredBands(m_strSettingsPath, kRealTimeSection, kBandTextKey, static_cast<int>(bands.GetSize()), kLiveBandCount);
  SetToolsMode(m_nToolsMode);
  // Comes after SetToolsMode, which sizes the frame itself and would otherwise undo a restored
  // placement.
  if (!RestorePlacement(m_placement)) AdjustWinSize(m_nSizeMode);
}

BOOL CDvPlayerRealTime::OnEraseBkgnd(CDC* pDC) {
  // TRUE tells Windows that the background is done, so nothing is drawn while the graph is being
  // taken down.
  if (m_bClosing) return TRUE;
  EraseLiveBackground(m_bRunning && !IsVideoVisible(m_pVideoWindow));
  return CFrameWnd::OnEraseBkgnd(pDC);
}

void CDvPlayerRealTime::OnZoomResetLive() {
  m_bZoomed = FALSE;
  // Only the frame is painted again, without erasing.
  RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_NOERASE);
}

void CDvPlayerRealTime::OnLiveProperties() {
  CString kind;
  // A kind that is neither MPEG-2 nor MPEG-4 is shown as MPEG-1.
  kind.Format("MPEG-%d", m_nStreamKind == KIND_MPEG2 ? 2 : m_nStreamKind == KIND_MPEG4 ? 4 : 1);
  ShowLiveProperties(this, kind, m_video, m_dFrameRate, !IsRemoteSession());
}

void CDvPlayerRealTime::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  // The associated view gets the key first. SendMessage returns only when the view has handled it,
  // and the frame's own handling follows.
  if (m_hAssociateWnd && ::IsWindow(m_hAssociateWnd)) ::SendMessage(m_hAssociateWnd, WM_KEYDOWN, nChar, nRepCnt);
  CFrameWnd::OnKeyDown(nChar, nRepCnt, nFlags);
}

void CDvPlayerRealTime::ParentMessage(UINT textId) {
  const CString text = VideolinkLoadString(textId);
  if (m_pParent && m_pParent->m_hWnd)
    m_pParent->MessageBox(text, nullptr, MB_OK);
  else
    AfxMessageBox(text, MB_OK);
}

// ---- playback commands ----

long CDvPlayerRealTime::GetPlayBackState() { return m_pMediaControl ? GraphState(m_pMediaControl) : long{State_Stopped}; }

BOOL CDvPlayerRealTime::Play() {
  // Once the graph is built TRUE is returned whatever Run answers, so it does not prove that
  // playback began.
  if (!m_pMediaControl) return FALSE;
  m_pMediaControl->Run();
  return TRUE;
}

BOOL CDvPlayerRealTime::Pause() {
  if (!m_pMediaControl) return FALSE;
  m_pMediaControl->Pause();
  return TRUE;
}

// Goes down in steps, pause, stop when ready, stop, and reads the state after each. It leaves
// m_bRunning alone: Recover, OnClose and the destructor look after what follows.
BOOL CDvPlayerRealTime::Stop() {
  if (!m_pMediaControl) return FALSE;
  m_pMediaControl->Pause();
  GraphState(m_pMediaControl);
  m_pMediaControl->StopWhenReady();
  GraphState(m_pMediaControl);
  m_pMediaControl->Stop();
  GraphState(m_pMediaControl);
  return TRUE;
}

void CDvPlayerRealTime::OnPlay() {
  if (!m_pMediaControl) return;
  if (m_pMediaSeeking && m_pRtSource) {
    LONGLONG available = 0;
    m_pRtSource->Size(&available);
    m_pMediaSeeking->SetPositions(&available, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
  }
  m_pMediaControl->Run();
}

void CDvPlayerRealTime::OnPauseCommand() {
  if (m_pMediaControl) m_pMediaControl->Pause();
}

void CDvPlayerRealTime::OnUpdatePlay(CCmdUI* pCmdUI) { pCmdUI->SetCheck(GetPlayBackState() == State_Running); }
void CDvPlayerRealTime::OnUpdatePause(CCmdUI* pCmdUI) { pCmdUI->SetCheck(GetPlayBackState() == State_Paused); }

// ---- packets ----

void CDvPlayerRealTime::AppendStream(const CDvData& packet) {
  if (m_bClosing || !packet.m_data) return;
  // A successful build leaves one of the two sources set, so building is tried again only while no
  // attempt has worked. The packet that starts the stream is not used up by it: it goes on to the
  // append below, and its data reach the source too.
  if (m_llPacketCount == 0 && !m_pRtSource && !m_pPushSource) {
    // Builds that failed often enough are not tried again (nor their messages shown).
    if (m_nFailedBuilds >= kBuildAttempts) return;
    if (!StartStream(packet)) {
      // With a limit of 3, the third failure is the last one: later packets return at the check
      // above.
      ++m_nFailedBuilds;
      AbandonAttempt();
      return;
    }
  }
  if (m_nStreamKind == KIND_MPEG4)
    AppendStreamMPEG4(packet);
  else
    AppendStreamMPEG(packet);
}

BOOL CDvPlayerRealTime::StartStream(const CDvData& packet) {
  // Create sends WM_CREATE, so OnCreate has finished when it returns. After a failed attempt the
  // window is gone and is made anew here.
  if (!m_hWnd && !Create(nullptr, m_strTitle, WS_OVERLAPPEDWINDOW, CRect(0, 0, 360, 300), m_pParent)) return FALSE;
  // 499 bytes start an MPEG-4 stream, 500 go on to the header tests. The limit also gives room for
  // the reads below, which reach byte 24 at most: 14 header bytes, 7 of stuffing and 4 of the
  // start code.
  if (packet.m_length < kSmallestProgramPacket) {
    m_nStreamKind = KIND_MPEG4;
    return BuildFilterGraphMPEG4();
  }
  const BYTE* b = packet.m_data;
  if (StartsWith(b, kPackStart)) {
    // An MPEG-1 pack header takes 12 bytes, an MPEG-2 one 14 and then 0 to 7 stuffing bytes,
    // counted in the low three bits of byte 13. So the place of the system header tells the kinds
    // apart: byte 12 for MPEG-1, byte 17 for MPEG-2 with three stuffing bytes.
    const int stuffing = b[13] & 0x07;
    if (StartsWith(b + 12, kSystemHeaderStart))
      m_nStreamKind = KIND_MPEG1;
    else if (StartsWith(b + 14 + stuffing, kSystemHeaderStart))
      m_nStreamKind = KIND_MPEG2;
  }
  // The mux rate is a 22-bit number spread over three bytes. The shifts drop the marker bits
  // around it, and the first byte is 9 in MPEG-1 but 10 in MPEG-2.
  LONGLONG rate = 0;
  if (m_nStreamKind == KIND_MPEG1)
    rate = (static_cast<LONGLONG>(b[9] & 0x7F) << 15) | (static_cast<LONGLONG>(b[10]) << 7) | (b[11] >> 1);
  else
    rate = (static_cast<LONGLONG>(b[10]) << 14) | (static_cast<LONGLONG>(b[11]) << 6) | (b[12] >> 2);
  // The header counts in units of 50 bytes per second. MPEG-2 bytes 0x01, 0x89, 0xC3 give 16384 +
  // 8768 + 48 = 25200, thus 1,260,000 bytes per second.
  m_llRate = rate * 50;
  return BuildFilterGraph();
}

// Brings the player back to its state before the first packet, except for the count of failed
// builds, so that the next packet can decide the kind afresh.
void CDvPlayerRealTime::AbandonAttempt() {
  ReleaseObjects();
  m_nStreamKind = KIND_UNDETERMINED;
  if (m_hWnd) {
    // The next attempt makes the window and loads its menu again.
    SetMenu(nullptr);
    DestroyWindow();
  }
  if (m_menu.m_hMenu) m_menu.DestroyMenu();
}

void CDvPlayerRealTime::AppendStreamMPEG(const CDvData& packet) {
  if (!m_pRtSource) return;
  // Room for four seconds of the stream, set once before the first packet goes in: at 1,260,000
  // bytes per second it is 5,040,000 bytes. The limit keeps the value within the int parameter.
  if (m_llPacketCount == 0) m_pRtSource->SetBufSize(static_cast<int>(std::min<LONGLONG>(4 * m_llRate, INT_MAX)));
  // Packets arriving during a recovery are dropped and not counted.
  if (m_bRecovering || m_bClosing) return;
  m_pRtSource->AppendStream(packet);
  ++m_llPacketCount;
  // While the graph runs, feeding the source is all there is to do. The rest serves the first
  // start and the restart after Recover, which clears the flag.
  if (m_bRunning) return;
  const LONGLONG threshold = m_nStreamKind == KIND_MPEG2 ? kStartPacketsMpeg2 : kStartPacketsOther;
  if (m_llPacketCount < threshold) return;
  // Equality, not "at least": the graph is rendered once, at the fourth packet for MPEG-2 and the
  // second otherwise. Later packets, and those after a recovery, pass on to the seek alone.
  if (m_llPacketCount == threshold) RenderGraph();
  if (!m_nTimer) StartTimer();
  if (!m_pMediaSeeking || !m_pMediaControl) return;
  LONGLONG earliest = 0, latest = 0;
  m_pMediaSeeking->GetAvailable(&earliest, &latest);
  // Units follow the time format chosen in RenderGraph: 100-nanosecond media time for MPEG-2,
  // where 2,500,000 is a quarter second, and bytes otherwise, where the latest position is the
  // live end.
  LONGLONG start = m_nStreamKind == KIND_MPEG2 ? earliest + kMpeg2StartOffset : latest;
  // Run is called only if the seek succeeded. When either fails the flag stays FALSE, and the next
  // packet tries again with the positions available by then.
  m_bRunning = SUCCEEDED(m_pMediaSeeking->SetPositions(&start, AM_SEEKING_AbsolutePositioning | AM_SEEKING_SeekToKeyFrame,
                                                       nullptr, AM_SEEKING_NoPositioning)) &&
               SUCCEEDED(m_pMediaControl->Run());
}

void CDvPlayerRealTime::AppendStreamMPEG4(const CDvData& packet) {
  if (m_bRecovering || m_bClosing || !m_pPushSource) return;
  // The low 16 bits of the position field carry the packet's kind.
  const DWORD kind = static_cast<DWORD>(packet.m_position & 0xFFFF);
  m_pPushSource->AppendStream(kind, packet.m_length, packet.m_data);
  ++m_llPacketCount;
  // A format packet the splitter refused (damaged) gives its pins no types to render.
  if (m_bRunning || kind != kDvFormatPacket || !m_pPushSource->HasFormat()) return;
  if (RenderGraphMPEG4()) m_bRunning = SUCCEEDED(m_pMediaControl->Run());
}

// ---- graphs ----

BOOL CDvPlayerRealTime::QueryInterfaces() {
  // Either all five interfaces are there or the build fails, so the render methods use them
  // without testing each one.
  if (QueryGraphInterfaces(m_pGraph, {&m_pMediaControl, &m_pVideoWindow, &m_pMediaSeeking, &m_pBasicVideo,
                                      &m_pMediaEvent},
                           *this)) {
    return TRUE;
  }
  // The interfaces come in this order: the first missing one failed.
  const char* message = !m_pMediaControl   ? "DV RT Player BuildFilterGraph: Query pMediaControl"
                        : !m_pVideoWindow  ? "DV RT Player BuildFilterGraph: Query pVidWin"
                        : !m_pMediaSeeking ? "DV RT Player BuildFilterGraph: Query pMediaSeeker"
                        : !m_pBasicVideo   ? "DV RT Player BuildFilterGraph: Query pBasicVideo"
                                           : "DV RT Player BuildFilterGraph: Query pMediaEvent";
  AfxMessageBox(message, MB_OK);
  return FALSE;
}

BOOL CDvPlayerRealTime::BuildFilterGraph() {
  // Runs before any filter is created; if the script fails, no graph is made.
  if (!videolink::RunDvControlScript(m_nStreamKind == KIND_MPEG2 ? kRealTimeMpeg2Script : kMpeg1Script)) return FALSE;
  if (FAILED(CreateGraph(&m_pGraph))) {
    AfxMessageBox("DV RT Player BuildFilterGraph: Failed CoCreateInstance", MB_OK);
    return FALSE;
  }
  if (m_nStreamKind == KIND_MPEG2) {
    if (FAILED(CreateFilter(CLSID_MPEG2StreamSplitter, &m_pSplitter)) ||
        FAILED(CreateFilter(CLSID_MPEG2VideoDecoder, &m_pVideoDecoder))) {
      return FALSE;
    }
  } else {
    if (FAILED(CreateFilter(CLSID_MPEG1Splitter, &m_pSplitter))) {
      AfxMessageBox("Failed to create MPEG1Splitter.", MB_OK);
      return FALSE;
    }
    if (FAILED(CreateFilter(CLSID_CMpegVideoCodec, &m_pVideoDecoder))) {
      AfxMessageBox("Failed to create MPEG1 Decoder.", MB_OK);
      return FALSE;
    }
  }
  if (FAILED(CreateFilter(CLSID_MPEGAudioDecoder, &m_pAudioDecoder))) {
    AfxMessageBox("Failed to create Moonlight Audio Decoder.", MB_OK);
    return FALSE;
  }
  if (FAILED(CreateFilter(CLSID_DSoundRender, &m_pAudioRenderer))) {
    ParentMessage(kRealTimeNoSoundText);
    return FALSE;
  }
  if (FAILED(CreateFilter(CLSID_VideoRenderer, &m_pVideoRenderer))) {
    AfxMessageBox("Failed to create Video Renderer.", MB_OK);
    return FALSE;
  }
  if (!QueryInterfaces()) return FALSE;
  // Tells the source which kind of byte stream its output offers, so that the matching splitter
  // can accept it.
  CMediaType type(&MEDIATYPE_Stream);
  type.SetSubtype(m_nStreamKind == KIND_MPEG2 ? &MEDIASUBTYPE_MPEG2_PROGRAM : &MEDIASUBTYPE_MPEG1System);
  HRESULT hr = S_OK;
  auto* source = new CDvSrcFltRealtime(&type, &hr, m_hWnd);
  if (FAILED(hr)) {
    source->Release();
    CString text;
    text.Format("DV RT Player BuildFilterGraph: Could not create RT source filter HRESULT 0x%8.8X\n",
                static_cast<unsigned>(hr));
    AfxMessageBox(text, MB_OK);
    return FALSE;
  }
  // Set only once the source is complete, as AppendStream takes a set pointer to mean that the
  // build is done.
  m_pRtSource = source;
  return TRUE;
}

BOOL CDvPlayerRealTime::BuildFilterGraphMPEG4() {
  if (!videolink::RunDvControlScript(kMpeg4Script)) return FALSE;
  if (FAILED(CreateGraph(&m_pGraph))) {
    AfxMessageBox("DV RT Player BuildFilterGraph: Failed CoCreateInstance", MB_OK);
    return FALSE;
  }
  if (FAILED(CreateFilter(CLSID_DSoundRender, &m_pAudioRenderer))) {
    ParentMessage(kRealTimeNoSoundText);
    return FALSE;
  }
  if (FAILED(CreateFilter(CLSID_MPEG4VideoDecoder, &m_pVideoDecoder))) return FALSE;
  if (FAILED(CreateFilter(CLSID_VideoRenderer, &m_pVideoRenderer))) {
    AfxMessageBox("Failed to create Video Renderer.", MB_OK);
    return FALSE;
  }
  if (!QueryInterfaces()) return FALSE;
  HRESULT hr = S_OK;
  CDVSplitter* splitter = CDVSplitter::CreateInstance(nullptr, &hr);
  if (!splitter || FAILED(hr)) {
    if (splitter) splitter->Release();
    CString text;
    text.Format("DV RT Player BuildFilterGraph: Could not create RT push source filter HRESULT 0x%8.8X\n",
                static_cast<unsigned>(hr));
    AfxMessageBox(text, MB_OK);
    return FALSE;
  }
  m_pPushSource = splitter;
  return TRUE;
}

// Adds the chosen filters first and then renders the source's output pin. Render tries filters
// already in the graph before it looks for registered ones, so the chosen splitter and decoders
// are preferred.
BOOL CDvPlayerRealTime::RenderGraph() {
  if (!m_pGraph || !m_pRtSource) return FALSE;
  struct Step {
    IBaseFilter* filter;
    const char16_t* name;
    const char* failure;
  };
  const Step steps[] = {{m_pRtSource, nullptr, "Failed to add DV RT source filter to the graph!"},
                        {m_pSplitter, kMpegSplitterName, "AddFilter MPEGSplitter failed!"},
                        {m_pVideoDecoder, kMpegVideoDecoderName, "AddFilter MPEGDecoder failed!"},
                        {m_pAudioDecoder, kAudioDecoderName, "AddFilter MoonlightOdioDekoda failed!"}};
  for (const Step& step : steps) {
    if (FAILED(m_pGraph->AddFilter(step.filter, step.name))) {
      AfxMessageBox(step.failure, MB_OK);
      return FALSE;
    }
  }
  // In a remote session the sound renderer is not added, and its absence is no failure.
  if (!IsRemoteSession() && FAILED(m_pGraph->AddFilter(m_pAudioRenderer, kSoundRendererName))) {
    ParentMessage(kRealTimeNoSoundText);
    return FALSE;
  }
  if (FAILED(m_pGraph->AddFilter(m_pVideoRenderer, kVideoRendererName))) {
    AfxMessageBox("AddFilter VideoRenderer failed!", MB_OK);
    return FALSE;
  }
  IPin* out = nullptr;
  const HRESULT found = FindPin(m_pRtSource, PINDIR_OUTPUT, 0, &out);
  const HRESULT rendered = SUCCEEDED(found) ? m_pGraph->Render(out) : found;
  // Released whether or not Render succeeded; the graph holds its own references to its filters.
  if (out) out->Release();
  if (FAILED(rendered)) {
    AfxMessageBox("Render failed!", MB_OK);
    return FALSE;
  }
  dvplayer::AddGraphToRot(m_pGraph, &m_dwRotCookie);
  PrepareVideoWindow(m_pVideoWindow, m_wndVideoPane, *this);
  // Fixes the unit of later positions: the start offset in AppendStreamMPEG counts on media time
  // for MPEG-2.
  const GUID format = m_nStreamKind == KIND_MPEG2 ? TIME_FORMAT_MEDIA_TIME : TIME_FORMAT_BYTE;
  if (FAILED(m_pMediaSeeking->SetTimeFormat(&format))) {
    AfxMessageBox("DV RT Player: RenderGraph cannot SetTimeFormat!", MB_OK);
    return FALSE;
  }
  if (m_nStreamKind == KIND_MPEG2) {
    // The splitter is told that its stream grows while it plays.
    if (FAILED(CoCreateInstance(CLSID_MPEG2StreamSplitter, nullptr, CLSCTX_INPROC_SERVER,
                                __uuidof(IMpeg2SplitterSettings), reinterpret_cast<void**>(&m_pSplitterSettings))) ||
        FAILED(m_pSplitterSettings->SetStreamMode(1))) {
      return FALSE;
    }
  }
  FinishRendering();
  return TRUE;
}

// Called only after the splitter source has accepted a format packet, because its output pins have
// no types to connect with before that.
BOOL CDvPlayerRealTime::RenderGraphMPEG4() {
  if (!m_pGraph || !m_pPushSource) return FALSE;
  if (FAILED(m_pGraph->AddFilter(m_pPushSource, kPushSourceName))) {
    AfxMessageBox("Failed to add DV RT push source filter to the graph!", MB_OK);
    return FALSE;
  }
  if (!IsRemoteSession() && FAILED(m_pGraph->AddFilter(m_pAudioRenderer, kSoundRendererName))) {
    ParentMessage(kRealTimeNoSoundText);
    return FALSE;
  }
  if (FAILED(m_pGraph->AddFilter(m_pVideoDecoder, kMpeg4DecoderName))) {
    AfxMessageBox("AddFilter MPEGDecoder failed!", MB_OK);
    return FALSE;
  }
  if (FAILED(m_pGraph->AddFilter(m_pVideoRenderer, kVideoRendererName))) {
    AfxMessageBox("AddFilter VideoRenderer failed!", MB_OK);
    return FALSE;
  }
  const char* const failures[] = {"Render AviSplitter pin 0 failed!", "Render AviSplitter pin 1 failed!"};
  // Both output pins must render: a failure on either one ends the start, with a message naming
  // the pin.
  for (int n = 0; n < 2; ++n) {
    IPin* out = nullptr;
    const HRESULT found = FindPin(m_pPushSource, PINDIR_OUTPUT, n, &out);
    const HRESULT rendered = SUCCEEDED(found) ? m_pGraph->Render(out) : found;
    if (out) out->Release();
    if (FAILED(rendered)) {
      AfxMessageBox(failures[n], MB_OK);
      return FALSE;
    }
  }
  dvplayer::AddGraphToRot(m_pGraph, &m_dwRotCookie);
  PrepareVideoWindow(m_pVideoWindow, m_wndVideoPane, *this);
  FinishRendering();
  return TRUE;
}

void CDvPlayerRealTime::FinishRendering() {
  ReadVideoSize(m_pBasicVideo, m_video);
  // Average time per frame in seconds: 0.04 gives 25 frames per second. A zero or failed answer
  // leaves the former rate and avoids dividing by zero.
  REFTIME frameTime = 0;
  if (m_pBasicVideo && SUCCEEDED(m_pBasicVideo->get_AvgTimePerFrame(&frameTime)) && frameTime > 0)
    m_dFrameRate = 1.0 / frameTime;
  SetToolsMode(m_nToolsMode);
  // A stored placement has the last word over the size SetToolsMode has just set; without one the
  // size mode applies.
  if (!RestorePlacement(m_placement)) AdjustWinSize(m_nSizeMode);
  ShowWindow(SW_SHOW);
}

// ---- supervision ----

void CDvPlayerRealTime::StartTimer() { m_nTimer = SetTimer(kTimerId, kTimerPeriod, nullptr); }

// Clears the id even when the window is gone, as the timer ended with it. AppendStreamMPEG starts
// a timer only while the id is 0.
void CDvPlayerRealTime::StopTimer() {
  if (m_nTimer && m_hWnd) KillTimer(m_nTimer);
  m_nTimer = 0;
}

void CDvPlayerRealTime::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent != kTimerId) {
    CFrameWnd::OnTimer(nIDEvent);
    return;
  }
  // Between a recovery and the next successful start the timer ticks without reading events.
  if (m_bRecovering || !m_bRunning || !m_nTimer || !m_pMediaEvent) return;
  LONG code = 0;
  LONG_PTR param1 = 0, param2 = 0;
  // The timeout of 0 keeps the window thread from waiting. One event is taken per tick, so at most
  // about two a second.
  if (m_pMediaEvent->GetEvent(&code, &param1, &param2, 0) != S_OK) return;
  m_pMediaEvent->FreeEventParams(code, param1, param2);
  bool recover = false;
  // After these the graph cannot go on by itself, so a single one is enough.
  if (code == EC_ERRORABORT || code == EC_STREAM_ERROR_STOPPED) {
    recover = true;
  } else if (code == EC_STREAM_ERROR_STILLPLAYING || code == EC_ERROR_STILLPLAYING) {
    // The count is shared: two errors in one player and a third in another make the latter
    // recover.
    recover = ++g_stillPlayingErrors >= kStillPlayingErrorsToRecover;
  }
  if (!recover) return;
  // Reset before recovering, so that counting starts again at zero for all players of the process.
  g_stillPlayingErrors = 0;
  Recover();
}

void CDvPlayerRealTime::DrainEvents() {
  if (!m_pMediaEvent) return;
  LONG code = 0;
  LONG_PTR param1 = 0, param2 = 0;
  while (m_pMediaEvent->GetEvent(&code, &param1, &param2, 0) == S_OK) m_pMediaEvent->FreeEventParams(code, param1, param2);
}

// Leaves the graph built and stopped. The packet count is kept, so the next MPEG packet does not
// render again but seeks and runs.
void CDvPlayerRealTime::Recover() {
  // Set first, so that packets and timer ticks handled during the stop return early.
  m_bRecovering = TRUE;
  StopTimer();
  // A read waiting for data returns at once, so that the graph can stop.
  if (m_pRtSource) m_pRtSource->SetStarving();
  Stop();
  // Events left from the failed run would otherwise be read after the restart and could bring on
  // another recovery.
  DrainEvents();
  if (m_pRtSource) m_pRtSource->Reset();
  StartTimer();
  // Makes the next packet take the start path in AppendStreamMPEG.
  m_bRunning = FALSE;
  m_bRecovering = FALSE;
}

// ---- closing ----

void CDvPlayerRealTime::ReleaseObjects() {
  // Ends the graph's event messages to the window before the interfaces go; the graph itself is
  // released last. OnClose, AbandonAttempt and the destructor all come here, so it can run more
  // than once for one player.
  if (m_pMediaEvent) m_pMediaEvent->SetNotifyWindow(0, 0, 0);
  ReleaseInterface(m_pSplitterSettings);
  ReleaseInterface(m_pMediaEvent);
  ReleaseInterface(m_pVideoWindow);
  ReleaseInterface(m_pBasicVideo);
  ReleaseInterface(m_pMediaSeeking);
  ReleaseInterface(m_pMediaControl);
  ReleaseInterface(m_pAudioRenderer);
  ReleaseInterface(m_pVideoRenderer);
  ReleaseInterface(m_pVideoDecoder);
  ReleaseInterface(m_pAudioDecoder);
  ReleaseInterface(m_pSplitter);
  ReleaseInterface(m_pRtSource);
  ReleaseInterface(m_pPushSource);
  ReleaseInterface(m_pGraph);
}

void CDvPlayerRealTime::OnClose() {
  // Set before anything is taken down, so that a packet arriving meanwhile is ignored.
  m_bClosing = TRUE;
  StopTimer();
  // No read of the splitter waits any longer once the source is aborted.
  if (m_pRtSource) m_pRtSource->Abort();
  // Remembered because several later steps depend on whether the graph ran. Settings are saved
  // while the window still exists, and not for a player that never ran.
  const BOOL ran = m_bRunning;
  if (ran) Stop();
  if (ran) SaveState();
  dvplayer::RemoveGraphFromRot(m_dwRotCookie);
  m_dwRotCookie = 0;
  if (ran && m_pVideoWindow) {
    // Hidden before it loses its owner, since a visible video window without one would appear on
    // the desktop by itself.
    m_pVideoWindow->put_Visible(OAFALSE);
    m_pVideoWindow->put_MessageDrain(0);
    m_pVideoWindow->put_Owner(0);
  }
  ReleaseObjects();
  m_bRunning = FALSE;
  m_bDisplayed = FALSE;
  // Only after the release above, as COM objects must not be used once the thread has left COM.
  if (m_bComInitialized) CoUninitialize();
  m_bComInitialized = FALSE;
  // Comes last because it destroys the window, which the steps above still need. The object itself
  // lives on.
  CFrameWnd::OnClose();
}
