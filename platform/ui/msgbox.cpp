// The system's message box: a modal dialog built in memory from the text, the caption and the buttons of
// the type, laid out in the system font's units; and the beeps, recorded and handed to the sound output.
#include <QFont>
#include <QFontMetrics>
#include <atomic>
#include <mutex>
#include <vector>

#include "platform/base/systime.h"
#include "platform/ui/app.h"
#include "platform/ui/beepoutput.h"
#include "platform/ui/internal/dialoginternal.h"
#include "platform/ui/resource.h"
#include "platform/ui/internal/windowinternal.h"

using namespace platform::ui;

namespace {

struct ButtonSpec {
  int id;
  const char* text;
};

std::vector<ButtonSpec> ButtonsOf(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
    case MB_ABORTRETRYIGNORE: return {{IDABORT, "&Abort"}, {IDRETRY, "&Retry"}, {IDIGNORE, "&Ignore"}};
    case MB_YESNOCANCEL: return {{IDYES, "&Yes"}, {IDNO, "&No"}, {IDCANCEL, "Cancel"}};
    case MB_YESNO: return {{IDYES, "&Yes"}, {IDNO, "&No"}};
    case MB_RETRYCANCEL: return {{IDRETRY, "&Retry"}, {IDCANCEL, "Cancel"}};
    default: return {{IDOK, "OK"}};
  }
}

class MessageBoxDialog : public CDialog {
 public:
  MessageBoxInfo info;
  bool cancelAllowed = false;
  int cancelAnswer = IDCANCEL;

  void OnOK() override { EndDialog(IDOK); }
  // Escape and closing answer Cancel only when the box offers it (OK alone answers OK).
  void OnCancel() override {
    if (cancelAllowed) EndDialog(cancelAnswer);
  }
  afx_msg void OnAnswer(UINT nID) { EndDialog(static_cast<int>(nID)); }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(MessageBoxDialog, CDialog)
  ON_COMMAND_RANGE(IDABORT, IDNO, OnAnswer)
END_MESSAGE_MAP()

// Appends template parts in the system's layout.
struct TemplateWriter {
  std::vector<BYTE> bytes;
  void Word(WORD w) {
    bytes.push_back(static_cast<BYTE>(w));
    bytes.push_back(static_cast<BYTE>(w >> 8));
  }
  void Dword(DWORD d) {
    Word(static_cast<WORD>(d));
    Word(static_cast<WORD>(d >> 16));
  }
  void Text(const CString& text) {
    for (char16_t c : text.ToUtf16()) Word(c);
    Word(0);
  }
  void Align() {
    while (bytes.size() % 4) bytes.push_back(0);
  }
};

// The system icon of the box's MB_ICON* type, 0 for none.
int IconOrdinalOf(UINT type) {
  switch (type & MB_ICONMASK) {
    case MB_ICONHAND: return 32513;
    case MB_ICONQUESTION: return 32514;
    case MB_ICONEXCLAMATION: return 32515;
    case MB_ICONASTERISK: return 32516;
    default: return 0;
  }
}
constexpr WORD kIconId = 20;  // the icon static's control ID, as in the system's boxes

std::mutex g_beepMutex;
std::vector<UINT> g_beeps;
std::vector<std::pair<DWORD, DWORD>> g_tones;  // frequency (Hz), duration (ms)
std::atomic<platform::ui::BeepOutput*> g_beepOutput{nullptr};

}  // namespace

namespace platform::ui {

const MessageBoxInfo* MessageBoxOf(HWND hDlg) {
  auto* box = dynamic_cast<MessageBoxDialog*>(CWnd::FromHandle(hDlg));
  return box ? &box->info : nullptr;
}

std::vector<UINT> TakeBeeps() {
  std::lock_guard<std::mutex> lock(g_beepMutex);
  std::vector<UINT> beeps;
  beeps.swap(g_beeps);
  return beeps;
}

std::vector<std::pair<DWORD, DWORD>> TakeTones() {
  std::lock_guard<std::mutex> lock(g_beepMutex);
  std::vector<std::pair<DWORD, DWORD>> tones;
  tones.swap(g_tones);
  return tones;
}

}  // namespace platform::ui

void platform::ui::SetBeepOutput(BeepOutput* output) { g_beepOutput.store(output); }

BOOL MessageBeep(UINT uType) {
  {
    std::lock_guard<std::mutex> lock(g_beepMutex);
    g_beeps.push_back(uType);
  }
  if (BeepOutput* output = g_beepOutput.load()) output->Alert(uType);
  return TRUE;
}

BOOL Beep(DWORD dwFreq, DWORD dwDuration) {
  {
    std::lock_guard<std::mutex> lock(g_beepMutex);
    g_tones.emplace_back(dwFreq, dwDuration);
  }
  if (BeepOutput* output = g_beepOutput.load()) output->Tone(dwFreq, dwDuration);
  // The caller goes on when the tone has ended, as with the system's Beep.
  ::Sleep(dwDuration);
  return TRUE;
}

int MessageBox(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType) {
  MessageBoxDialog box;
  box.info.text = lpText ? lpText : "";
  box.info.caption = lpCaption ? lpCaption : "Error";
  box.info.type = uType;
  const std::vector<ButtonSpec> buttons = ButtonsOf(uType);
  for (const ButtonSpec& b : buttons) {
    if (b.id == IDCANCEL) box.cancelAllowed = true;
  }
  if (buttons.size() == 1) {
    box.cancelAllowed = true;
    box.cancelAnswer = IDOK;
  }

  // Layout in pixels of the system font, then converted to its dialog units.
  const LONG units = GetDialogBaseUnits();
  const int baseX = LOWORD(units), baseY = HIWORD(units);
  const QFontMetrics metrics(DialogFont("System", 10));
  const QRect measured = metrics.boundingRect(QRect(0, 0, 400, 2000), Qt::TextWordWrap, ToToolkitText(box.info.text));
  const int buttonWidth = 75, buttonHeight = 23, gap = 6, margin = 12;
  const int count = static_cast<int>(buttons.size());
  const int rowWidth = count * buttonWidth + (count - 1) * gap;
  // The icon (32 x 32) stands left of the text.
  const int iconOrdinal = IconOrdinalOf(uType);
  const int iconSpace = iconOrdinal ? 32 + margin : 0;
  const int width = std::max(iconSpace + measured.width() + 2 * margin, rowWidth + 2 * margin);
  const int textBottom = margin + std::max(measured.height(), iconOrdinal ? 32 : 0);
  const int buttonTop = textBottom + margin;
  const int height = buttonTop + buttonHeight + margin;
  auto dx = [&](int px) { return static_cast<WORD>(px * 4 / baseX); };
  auto dy = [&](int py) { return static_cast<WORD>(py * 8 / baseY); };
  const UINT defaultIndex = ((uType & MB_DEFMASK) >> 8) < static_cast<UINT>(count) ? (uType & MB_DEFMASK) >> 8 : 0;

  TemplateWriter t;
  t.Dword(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME);
  t.Dword(0);
  t.Word(static_cast<WORD>(count + 1 + (iconOrdinal ? 1 : 0)));
  t.Word(0);
  t.Word(0);
  t.Word(dx(width));
  t.Word(dy(height));
  t.Word(0);
  t.Word(0);
  t.Text(box.info.caption);
  // A title ordinal other than 0 replaces the text.
  auto item = [&](DWORD style, int x, int y, int w, int h, WORD id, WORD classOrdinal, const CString& text,
                  WORD titleOrdinal = 0) {
    t.Align();
    t.Dword(style | WS_CHILD | WS_VISIBLE);
    t.Dword(0);
    t.Word(dx(x));
    t.Word(dy(y));
    t.Word(dx(w));
    t.Word(dy(h));
    t.Word(id);
    t.Word(0xFFFF);
    t.Word(classOrdinal);
    if (titleOrdinal) {
      t.Word(0xFFFF);
      t.Word(titleOrdinal);
    } else {
      t.Text(text);
    }
    t.Word(0);
  };
  // Rounding to dialog units can take a pixel off; the icon's static is a little larger than the icon.
  if (iconOrdinal) item(SS_ICON, margin, margin, 36, 36, kIconId, 0x82, CString(), static_cast<WORD>(iconOrdinal));
  item(SS_LEFT | SS_NOPREFIX, margin + iconSpace, margin, measured.width() + 4, measured.height() + 4, 0xFFFF, 0x82,
       box.info.text);
  int x = (width - rowWidth) / 2;
  for (int i = 0; i < count; ++i) {
    const DWORD kind = static_cast<UINT>(i) == defaultIndex ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
    item(kind | WS_TABSTOP, x, buttonTop, buttonWidth, buttonHeight, static_cast<WORD>(buttons[static_cast<size_t>(i)].id),
         0x80, buttons[static_cast<size_t>(i)].text);
    x += buttonWidth + gap;
  }
  box.InitModalIndirect(reinterpret_cast<LPCDLGTEMPLATE>(t.bytes.data()), CWnd::FromHandle(hWnd));
  const INT_PTR result = box.DoModal();
  return static_cast<int>(result);
}

int AfxMessageBox(LPCSTR lpszText, UINT nType, UINT) {
  // The framework's choice of icon when the caller gives none.
  if ((nType & MB_ICONMASK) == 0) {
    const UINT buttons = nType & MB_TYPEMASK;
    if (buttons == MB_OK || buttons == MB_OKCANCEL) nType |= MB_ICONEXCLAMATION;
    if (buttons == MB_YESNO || buttons == MB_YESNOCANCEL) nType |= MB_ICONQUESTION;
  }
  CWinApp* app = AfxGetApp();
  CWnd* owner = AfxGetMainWnd();
  return MessageBox(owner ? owner->m_hWnd : nullptr, lpszText, app && app->m_pszAppName ? app->m_pszAppName : nullptr,
                    nType);
}

int AfxMessageBox(UINT nIDPrompt, UINT nType, UINT nIDHelp) {
  CString text;
  if (!text.LoadString(nIDPrompt)) return 0;
  return AfxMessageBox(text, nType, nIDHelp == static_cast<UINT>(-1) ? nIDPrompt : nIDHelp);
}

int CWnd::MessageBox(LPCSTR lpszText, LPCSTR lpszCaption, UINT nType) {
  CWinApp* app = AfxGetApp();
  if (!lpszCaption && app) lpszCaption = app->m_pszAppName;
  return ::MessageBox(m_hWnd, lpszText, lpszCaption, nType);
}
