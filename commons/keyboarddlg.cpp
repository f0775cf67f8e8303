/*
 * Runs an on-screen keyboard that types into the window which had the focus before the dialog was
 * activated. InitDialog resets the state, reads the language and then that language's key texts,
 * and OnInitDialog puts the first layout on the buttons. From then on a key types the character in
 * its own caption, so SetKeyboardLayout decides both what is shown and what is typed. Shift, Caps
 * Lock and Ctrl+Alt move m_nLayout between five layouts, and outside English a dead key waits in
 * m_strPendingDeadKey for the next character.
 */
#include "commons/keyboarddlg.h"

#include <cstdlib>

#include "bedrock/userroot.h"
#include "commons/commonsutil.h"
#include "platform/ui/dialog.h"
#include "platform/ui/window.h"
#include "platform/ui/windowplace.h"

namespace {

constexpr UINT kKeyboardDialog = 6000;
// A character button's index in m_btnKey is its id less kFirstKey, so the ids must stay
// consecutive: the space bar, 147, has index 47.
constexpr UINT kFirstKey = 100;
constexpr UINT kSpaceBar = 147;
constexpr UINT kCapsLock = 148;
constexpr UINT kRightShift = 149;
constexpr UINT kLeftShift = 150;
constexpr UINT kBackspace = 151;
constexpr UINT kEnter = 152;
constexpr UINT kCtrl = 153;
constexpr UINT kAlt = 154;
constexpr UINT kRight = 155;
constexpr UINT kLeft = 156;
constexpr UINT kTab = 157;
// The control keys in the order of the dialog's fields.
constexpr UINT kControlIds[10] = {kCapsLock, kRightShift, kLeftShift, kBackspace, kEnter,
                                  kAlt,      kCtrl,       kRight,     kLeft,      kTab};

// The values index kKeyboardFiles, so both must keep the same order.
enum Language { kEnglish = 0, kFrench = 1, kGerman = 2, kSpanish = 3 };
const char* const kKeyboardFiles[] = {"EnKeyboard.Ini", "FrKeyboard.Ini", "GerKeyboard.Ini", "SpnKeyboard.Ini"};

// The file column ("layout1" = 0 ... "layout5" = 4) each layout shows: normal, shift, caps lock, caps lock
// and shift, Ctrl+Alt.
constexpr int kLayoutColumn[5] = {0, 1, 3, 4, 2};
constexpr int kCtrlAltLayout = 4;

// Repeat count 1, scan code 30: the key data every typed character carries.
constexpr LPARAM kCharKeyData = 1966081;
constexpr COLORREF kDeadKeyColour = RGB(219, 219, 235);

// Adds no separator, so the user path has to bring its own.
CString TemplateFile(LPCSTR name) {
  CString path(KvtGetUserPath());
  path += name;
  return path;
}

}  // namespace

namespace commons {

// The key texts form one flat array, a row for each key: the text at 2 * kKeyboardColumns + 3
// comes from section "2", name "layout4". The caller supplies room for kKeyboardKeys *
// kKeyboardColumns key texts and kKeyboardDeadKeys dead keys.
void ReadKeyboardTexts(CProfile& file, int language, CString* keyTexts, CString* deadKeys, int* deadKeyCount) {
  for (int key = 0; key < kKeyboardKeys; ++key) {
    CString section;
    section.Format("%d", key);
    for (int column = 0; column < kKeyboardColumns; ++column) {
      CString name;
      name.Format("layout%d", column + 1);
      file.Read(section, name, keyTexts[key * kKeyboardColumns + column], "");
    }
  }
  for (int i = 0; i < kKeyboardDeadKeys; ++i) deadKeys[i].Empty();
  if (language != kEnglish) {
    for (int i = 0; i < kKeyboardDeadKeys; ++i) {
      CString name;
      name.Format("char%d", i);
      file.Read("COMBINDCHAR", name, deadKeys[i], "");
    }
  }
  // A missing or non-numeric count becomes 0. The limits below keep the count within the dead key
  // array, which IsDeadKey relies on when it loops.
  CString count;
  file.Read("COMBINDCHAR", "NUMCOMBINDCHAR", count, "");
  // Only five dead keys have texts.
  const long n = std::strtol(count, nullptr, 10);
  *deadKeyCount = n < 0 ? 0 : n > kKeyboardDeadKeys ? kKeyboardDeadKeys : static_cast<int>(n);
}

// Key texts are decimal character codes: "65" gives "A", while an empty text, "abc", "0" and "300"
// give an empty string. Callers take the empty result to mean that there is no character.
CString KeyboardCharacter(const CString& text) {
  const long code = std::strtol(text, nullptr, 10);
  if (code < 1 || code > 255) return CString();
  return CString(static_cast<char>(code));
}

}  // namespace commons

IMPLEMENT_DYNCREATE(CKeyboardDlg, CCommonsDialog)

BEGIN_MESSAGE_MAP(CKeyboardDlg, CCommonsDialog)
  ON_WM_ACTIVATE()
  ON_COMMAND_RANGE(kFirstKey, kSpaceBar, OnKeyBtn)
  ON_COMMAND_RANGE(kCapsLock, kTab, OnControlKeyBtn)
  ON_UPDATE_COMMAND_UI_RANGE(kFirstKey, kSpaceBar, OnUpdateKeyBtn)
  ON_UPDATE_COMMAND_UI_RANGE(kCapsLock, kTab, OnUpdateControlKeyBtn)
END_MESSAGE_MAP()

CKeyboardDlg::CKeyboardDlg(CWnd* target) : CCommonsDialog(kKeyboardDialog, target) { InitDialog(target); }

CKeyboardDlg::~CKeyboardDlg() = default;

// The state and texts are loaded before the window is made, because OnInitDialog already puts them
// on the buttons. Repeating the reset lets the same object be created again with a fresh start.
BOOL CKeyboardDlg::Create(CWnd* target) {
  InitDialog(target);
  return CCommonsDialog::Create(kKeyboardDialog, target);
}

// An id outside the table gives the first entry, Caps Lock, instead of failing.
CDialogButton& CKeyboardDlg::ControlKey(UINT id) {
  for (int i = 0; i < 10; ++i) {
    if (kControlIds[i] == id) return m_btnControl[i];
  }
  return m_btnControl[0];
}

void CKeyboardDlg::InitDialog(CWnd* target) {
  m_bShift = m_bCapsLock = m_bCtrl = m_bAlt = 0;
  m_pTarget = target;
  m_nLayout = m_nPrevLayout = 0;
  m_strPendingDeadKey.Empty();
  m_strCombinedCode.Empty();
  m_nNumCombinedChar = 0;
  m_hFocusWnd = nullptr;
  for (UINT id : {kCapsLock, kRightShift, kLeftShift, kAlt, kCtrl}) ControlKey(id).SetPushState(0);
  // The language must be known first, as it selects the layout file.
  GetLanguageFromFile();
  GetKeyboardLayoutFromFile();
}

void CKeyboardDlg::GetLanguageFromFile() {
  CFileProfile setup;
  // English stays in force when the file cannot be opened or names a language not compared below.
  m_nLanguage = kEnglish;
  if (!setup.Open(TemplateFile("hwsetup.ini"), 0)) return;
  CString language;
  setup.Read("Keyboard language", "Language", language, "English");
  setup.Close();
  if (language == "French") {
    m_nLanguage = kFrench;
  } else if (language == "German") {
    m_nLanguage = kGerman;
  } else if (language == "Spanish") {
    m_nLanguage = kSpanish;
  }
}

void CKeyboardDlg::GetKeyboardLayoutFromFile() {
  m_strFilePath = TemplateFile(kKeyboardFiles[m_nLanguage]);
  VerifyIniFileVersion(m_strFilePath, 1, 0, 0);
  CFileProfile file;
  // Cleared before the file is opened, so that a failure leaves blank keys and not the texts of an
  // earlier load.
  for (CString& text : m_strKeyText) text.Empty();
  for (CString& text : m_strCombinedChar) text.Empty();
  m_nNumCombinedChar = 0;
  if (!file.Open(m_strFilePath, 1)) return;
  commons::ReadKeyboardTexts(file, m_nLanguage, m_strKeyText, m_strCombinedChar, &m_nNumCombinedChar);
  file.Close();
}

// Looks up the pending dead key together with the new character and leaves the result's decimal
// code in m_strCombinedCode for OnKeyBtn. With "^" pending, "e" is read from section "COMBIND_^"
// as "e_L" and "E" as "E_U"; whatever is not A to Z gets "_L". A file that cannot be opened counts
// as no combination.
int CKeyboardDlg::IsCombinedVowels(const CString& keyText) {
  m_strCombinedCode.Empty();
  CFileProfile file;
  if (!file.Open(m_strFilePath, 1)) return 0;
  const CString section = "COMBIND_" + m_strPendingDeadKey;
  const char first = keyText.IsEmpty() ? '\0' : keyText[0];
  const CString key = keyText + (first >= 'A' && first <= 'Z' ? "_U" : "_L");
  file.Read(section, key, m_strCombinedCode, "");
  file.Close();
  // A value that is no character counts as no combination.
  return commons::KeyboardCharacter(m_strCombinedCode).IsEmpty() ? 0 : 1;
}

// The dead key list holds the characters themselves, not decimal codes like the key texts, so
// callers pass a converted character.
bool CKeyboardDlg::IsDeadKey(const CString& text) const {
  if (m_nLanguage == kEnglish || text.IsEmpty()) return false;
  for (int i = 0; i < m_nNumCombinedChar; ++i) {
    if (text == m_strCombinedChar[i]) return true;
  }
  return false;
}

void CKeyboardDlg::DoDataExchange(CDataExchange* pDX) {
  CCommonsDialog::DoDataExchange(pDX);
  // The bound is inclusive: one more button is attached than there are keys with texts in the
  // file.
  for (int i = 0; i <= commons::kKeyboardKeys; ++i) DDX_Control(pDX, static_cast<int>(kFirstKey) + i, m_btnKey[i]);
  for (int i = 0; i < 10; ++i) DDX_Control(pDX, static_cast<int>(kControlIds[i]), m_btnControl[i]);
}

BOOL CKeyboardDlg::OnInitDialog() {
  CCommonsDialog::OnInitDialog();
  // Has to follow the base class call, which attaches the buttons through DoDataExchange; captions
  // are set on buttons that have a window.
  SetKeyboardLayout(0);
  // Frees the font of an earlier Create before a new one is made. The buttons share this one font,
  // so it must outlive them.
  m_font.DeleteObject();
  m_font.CreateFont(24, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS, PROOF_QUALITY, 6,
                    "Microsoft Sans Serif");
  auto give = [this](CDialogButton& key) {
    key.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_font.GetSafeHandle()), FALSE);
    key.SetKvtButtonStyle(2);
    key.Invalidate();
  };
  for (CDialogButton& key : m_btnControl) give(key);
  for (CDialogButton& key : m_btnKey) give(key);
  return TRUE;
}

void CKeyboardDlg::OnOK() { CCommonsDialog::OnOK(); }

void CKeyboardDlg::CloseDlg() { OnCancel(); }

// Shows a layout without recording it: callers keep m_nLayout in step themselves. A number outside
// 0 to 4 changes nothing.
void CKeyboardDlg::SetKeyboardLayout(int layout) {
  if (layout < 0 || layout > kCtrlAltLayout) return;
  const bool deadKeys = m_nLanguage != kEnglish;
  for (int key = 0; key < commons::kKeyboardKeys; ++key) {
    CDialogButton& button = m_btnKey[key];
    // A key can be dead in one layout and ordinary in the next, so its colours are reset before it
    // may be marked again.
    if (deadKeys) {
      button.SetKvtDefaultBkgColor();
      button.SetKvtDefaultTextColor();
    }
    // Layout 2, caps lock, takes column 3, which is "layout4" in the file.
    CString caption = commons::KeyboardCharacter(m_strKeyText[key * commons::kKeyboardColumns + kLayoutColumn[layout]]);
    if (IsDeadKey(caption)) button.SetKvtBackgroundColor(kDeadKeyColour);
    // The key shows an ampersand, not a mnemonic, in every layout.
    if (caption == "&") caption = "&&";
    if (button.GetSafeHwnd()) {
      button.SetWindowText(caption);
      button.Invalidate();
    }
  }
  // Arrow-like glyphs of the code page: an em dash with a right or left angle quote.
  if (ControlKey(kRight).GetSafeHwnd()) ControlKey(kRight).SetWindowText("\x97\x9B");
  if (ControlKey(kLeft).GetSafeHwnd()) ControlKey(kLeft).SetWindowText("\x8B\x97");
}

// Leaves the Ctrl+Alt layout: the keys disabled on entry work again and both flags drop together.
// m_bShift and m_bCapsLock are left alone, as they belong to the layout being restored.
void CKeyboardDlg::SetToPrevLayout(int layout) {
  SetKeyboardLayout(layout);
  m_nLayout = layout;
  for (UINT id : {kRightShift, kLeftShift, kCapsLock}) ControlKey(id).EnableWindow(TRUE);
  ControlKey(kAlt).SetPushState(0);
  ControlKey(kCtrl).SetPushState(0);
  m_bAlt = m_bCtrl = 0;
}

void CKeyboardDlg::OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized) {
  // The control the user was typing into, before the dialog's own activation moves the focus. The
  // keyboard's own keys are never typed into: a focus among them leaves the window remembered before.
  const HWND focus = ::GetFocus();
  CCommonsDialog::OnActivate(nState, pWndOther, bMinimized);
  // Worked out anew at each activation, since the target may have changed. The class is compared
  // as well because the bit of ES_MULTILINE means something else in other window classes.
  m_bMultiLineEdit = 0;
  if (nState == WA_INACTIVE) return;
  if (focus && focus != m_hWnd && !IsChild(CWnd::FromHandle(focus))) m_hFocusWnd = focus;
  if (!m_hFocusWnd || !::IsWindow(m_hFocusWnd)) return;
  CWnd* target = CWnd::FromHandle(m_hFocusWnd);
  if (target->GetClassName().CompareNoCase("EDIT") == 0 && (target->GetStyle() & ES_MULTILINE)) m_bMultiLineEdit = 1;
}

// A multi-line edit gets each character at once in place of its selection; other windows get a
// posted WM_CHAR. The cast to unsigned char matters there: code 233 is -23 as a signed char and
// would widen to a huge key value. The focus then returns to the target, since the click took it
// away.
void CKeyboardDlg::TypeText(const CString& text) {
  for (int i = 0; i < text.GetLength(); ++i) {
    const char ch = text[i];
    if (m_bMultiLineEdit) {
      const char one[2] = {ch, '\0'};
      ::SendMessage(m_hFocusWnd, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(one));
    } else {
      ::PostMessage(m_hFocusWnd, WM_CHAR, static_cast<unsigned char>(ch), kCharKeyData);
    }
  }
  ::SetFocus(m_hFocusWnd);
}

// Outside English, pressing "^" types nothing and makes it pending. If "e" follows and the file
// gives 234 for the pair, the character with code 234 is typed; if there is no entry, both are
// typed as "^e". Either way nothing stays pending.
void CKeyboardDlg::OnKeyBtn(UINT nID) {
  if (!m_hFocusWnd || !::IsWindow(m_hFocusWnd)) return;
  CString text;
  if (nID == kSpaceBar) {
    text = " ";
  } else {
    m_btnKey[nID - kFirstKey].GetWindowText(text);
    // Undoes the doubling from SetKeyboardLayout, or the ampersand key would type two.
    text.Replace("&&", "&");
  }

  bool madePending = false;
  if (m_nLanguage != kEnglish) {
    if (m_strPendingDeadKey.IsEmpty()) {
      if (IsDeadKey(text)) {
        m_strPendingDeadKey = text;
        madePending = true;
      }
    } else {
      if (IsCombinedVowels(text)) {
        text = commons::KeyboardCharacter(m_strCombinedCode);
      } else {
        text = m_strPendingDeadKey + text;
      }
      m_strPendingDeadKey.Empty();
    }
  }
  if (!madePending) TypeText(text);

  // Shift lasts for one character, and so does the Ctrl+Alt layout.
  if (m_nLayout == 3 || m_nLayout == 1) {
    // Layout 3 falls back to 2 and 1 to 0, so Caps Lock survives while Shift ends. A press that
    // merely made a dead key pending uses up Shift too.
    m_nLayout = m_nLayout == 3 ? 2 : 0;
    SetKeyboardLayout(m_nLayout);
    m_bShift = 0;
    ControlKey(kRightShift).SetPushState(0);
    ControlKey(kLeftShift).SetPushState(0);
  } else if (m_nLanguage != kEnglish && m_nLayout == kCtrlAltLayout) {
    SetToPrevLayout(m_nPrevLayout);
  }
}

void CKeyboardDlg::OnControlKeyBtn(UINT nID) {
  // The focus goes back to the target before the switch, because keybd_event delivers its keys to
  // whichever window has the focus.
  if (!m_hFocusWnd || !::IsWindow(m_hFocusWnd)) return;
  ::SetFocus(m_hFocusWnd);
  switch (nID) {
    case kCapsLock: {
      m_bCapsLock = !m_bCapsLock;
      ControlKey(kCapsLock).SetPushState(m_bCapsLock);
      // Caps Lock swaps 0 with 2 and 1 with 3, so Shift keeps its state; layout 4 stays as it is.
      constexpr int next[5] = {2, 3, 0, 1, 4};
      m_nLayout = next[m_nLayout];
      SetKeyboardLayout(m_nLayout);
      break;
    }
    case kRightShift:
    case kLeftShift: {
      m_bShift = !m_bShift;
      ControlKey(kRightShift).SetPushState(m_bShift);
      ControlKey(kLeftShift).SetPushState(m_bShift);
      // Shift swaps 0 with 1 and 2 with 3, leaving Caps Lock as it was.
      constexpr int next[5] = {1, 0, 3, 2, 4};
      m_nLayout = next[m_nLayout];
      SetKeyboardLayout(m_nLayout);
      break;
    }
    case kBackspace:
    case kEnter:
    case kRight:
    case kLeft:
    case kTab: {
      const BYTE key = nID == kBackspace ? VK_BACK : nID == kEnter ? VK_RETURN : nID == kRight ? VK_RIGHT
                       : nID == kLeft    ? VK_LEFT
                                         : VK_TAB;
      keybd_event(key, 0, 0, 0);
      // Without the release the system would go on treating the key as held down.
      keybd_event(key, 0, KEYEVENTF_KEYUP, 0);
      break;
    }
    case kCtrl:
    case kAlt: {
      int& flag = nID == kCtrl ? m_bCtrl : m_bAlt;
      flag = !flag;
      // In English the flag flips, but the button does not show it and no Ctrl+Alt layout is
      // entered.
      if (m_nLanguage == kEnglish) break;
      ControlKey(nID).SetPushState(flag);
      // Pressing either key again ends the layout; SetToPrevLayout also clears the flag just
      // flipped.
      if (m_nLayout == kCtrlAltLayout) {
        SetToPrevLayout(m_nPrevLayout);
      } else if (m_bCtrl && m_bAlt) {
        // Saved before m_nLayout is overwritten: entering from layout 1 stores 1, and the next
        // character returns there.
        m_nPrevLayout = m_nLayout;
        m_nLayout = kCtrlAltLayout;
        SetKeyboardLayout(m_nLayout);
        for (UINT id : {kRightShift, kLeftShift, kCapsLock}) ControlKey(id).EnableWindow(FALSE);
      }
      break;
    }
    default:
      break;
  }
}

// Enabled even without a target window; OnKeyBtn then returns before it types anything.
void CKeyboardDlg::OnUpdateKeyBtn(CCmdUI* pCmdUI) { pCmdUI->Enable(TRUE); }

void CKeyboardDlg::OnUpdateControlKeyBtn(CCmdUI* pCmdUI) { pCmdUI->Enable(TRUE); }
