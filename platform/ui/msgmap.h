// Command targets and message maps, written in the suite's classes exactly as with the framework:
//
//   class CMyWnd : public CWnd { ... DECLARE_MESSAGE_MAP() };
//   BEGIN_MESSAGE_MAP(CMyWnd, CWnd)
//     ON_WM_SIZE()
//     ON_COMMAND(ID_FILE_OPEN, OnFileOpen)
//   END_MESSAGE_MAP()
//
// Each entry holds a small adapter, instantiated for the handler, that unpacks the message's parameters
// into the handler's framework signature; a handler with another signature does not compile. A class's map
// is searched before its base class's map, so a derived class's entry wins.
#pragma once

#include "platform/base/cstring.h"
#include "platform/base/object.h"
#include "platform/ui/windowdefs.h"

class CCmdTarget;
class CCmdUI;
class CMenu;
struct HELPINFO;
class CWnd;
class CDC;
class CScrollBar;

// Command codes of OnCmdMsg besides control notifications.
#define CN_COMMAND 0
#define CN_UPDATE_COMMAND_UI ((UINT)(-1))

// The parameters of one dispatched message or command.
struct QmMsgCall {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  UINT nID;
  void* pExtra;  // CCmdUI* for update handlers, AFX_NOTIFY* for notifications
};

// What OnCmdMsg receives in pExtra for a notification.
struct AFX_NOTIFY {
  LRESULT* pResult;
  NMHDR* pNMHDR;
};

// Passed as pHandlerInfo, OnCmdMsg only reports whether a handler exists and which object has it.
struct AFX_CMDHANDLERINFO {
  CCmdTarget* pTarget;
};
typedef LRESULT (*QmMsgThunk)(CCmdTarget* target, const QmMsgCall& call);

// Entry kinds.
enum : UINT {
  QmSig_end = 0,
  QmSig_message,     // nMessage matches the message
  QmSig_registered,  // *pRegistered matches the message
  QmSig_command,     // WM_COMMAND (or a reflected code) with nCode, ids nID..nLastID
};

struct AFX_MSGMAP_ENTRY {
  UINT nMessage;
  UINT nCode;
  UINT nID;
  UINT nLastID;
  UINT nSig;
  const UINT* pRegistered;
  QmMsgThunk pfn;
};

struct AFX_MSGMAP {
  const AFX_MSGMAP* (*pfnGetBaseMap)();
  const AFX_MSGMAP_ENTRY* lpEntries;
};

#define afx_msg

// The class a member function pointer belongs to, for the adapters.
template <class T>
struct QmMemberOf;
template <class C, class R, class... A>
struct QmMemberOf<R (C::*)(A...)> {
  using type = C;
};
template <auto F>
using QmClassOf = typename QmMemberOf<decltype(F)>::type;
// Every adapter also takes the handler's class as a type argument (defaulted, never written). The compiler
// gives an instantiation whose only argument is a member pointer external linkage even when the class is
// local to its file, so two files' like-named classes in unnamed namespaces would share one adapter; a
// type argument local to its file keeps the instantiation local too.
template <auto F, class C = QmClassOf<F>>
inline C* QmTargetOf(CCmdTarget* target) {
  return static_cast<C*>(target);
}

// The DC wrapper handed to OnEraseBkgnd and OnCtlColor comes from the drawing services, which install this
// converter when they load; without them the handlers receive null.
extern CDC* (*g_qmDcFromHandle)(HDC);

class CCmdTarget : public CObject {
  DECLARE_DYNAMIC(CCmdTarget)
 public:
  CCmdTarget() = default;

  // Finds and calls the handler for a command (nCode CN_COMMAND or a control notification code), an
  // update request (CN_UPDATE_COMMAND_UI, pExtra the CCmdUI), or, with MAKELONG(code, WM_NOTIFY) or a
  // reflected message in the high word, a notification. TRUE when a handler took it.
  virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo);

  void BeginWaitCursor();
  void EndWaitCursor();
  void RestoreWaitCursor();

  static const AFX_MSGMAP* GetThisMessageMap();
  virtual const AFX_MSGMAP* GetMessageMap() const;

 protected:
  // The first entry of this object's maps that matches and comes after `after` (from the start when null);
  // null when none does.
  const AFX_MSGMAP_ENTRY* FindMessageEntry(UINT nMessage, UINT nCode, UINT nID,
                                           const AFX_MSGMAP_ENTRY* after = nullptr) const;
};

#define DECLARE_MESSAGE_MAP()                        \
 protected:                                          \
  static const AFX_MSGMAP* GetThisMessageMap();      \
  const AFX_MSGMAP* GetMessageMap() const override;  \
                                                     \
 private:

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                       \
  const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); }  \
  const AFX_MSGMAP* theClass::GetThisMessageMap() {                                  \
    [[maybe_unused]] typedef theClass ThisClass; /* unused by an empty map */        \
    typedef baseClass TheBaseClass;                                                  \
    static const AFX_MSGMAP_ENTRY _messageEntries[] = {
#define END_MESSAGE_MAP()                                                          \
  {0, 0, 0, 0, QmSig_end, nullptr, nullptr}                                        \
  }                                                                                \
  ;                                                                                \
  static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]}; \
  return &messageMap;                                                              \
  }

// Adapters from a message to the handler's signature.
namespace qm_sig {
template <auto F, class = QmClassOf<F>>
LRESULT v(CCmdTarget* t, const QmMsgCall&) {
  (QmTargetOf<F>(t)->*F)();
  return 0;
}
template <auto F, class = QmClassOf<F>>
LRESULT create(CCmdTarget* t, const QmMsgCall& c) {
  return (QmTargetOf<F>(t)->*F)(reinterpret_cast<LPCREATESTRUCT>(c.lParam));
}
template <auto F, class = QmClassOf<F>>
LRESULT size(CCmdTarget* t, const QmMsgCall& c) {
  (QmTargetOf<F>(t)->*F)(static_cast<UINT>(c.wParam), static_cast<SHORT>(LOWORD(c.lParam)),
                         static_cast<SHORT>(HIWORD(c.lParam)));
  return 0;
}
template <auto F, class = QmClassOf<F>>
LRESULT timer(CCmdTarget* t, const QmMsgCall& c) {
  (QmTargetOf<F>(t)->*F)(static_cast<UINT_PTR>(c.wParam));
  return 0;
}
template <auto F, class = QmClassOf<F>>
LRESULT mouse(CCmdTarget* t, const QmMsgCall& c) {
  (QmTargetOf<F>(t)->*F)(static_cast<UINT>(c.wParam), CPoint(c.lParam));
  return 0;
}
// OnMouseWheel(UINT nFlags, short zDelta, CPoint pt): keys and buttons held, the turn (below 0 towards
// the reader) and the pointer in screen coordinates.
template <auto F, class = QmClassOf<F>>
LRESULT wheel(CCmdTarget* t, const QmMsgCall& c) {
  return (QmTargetOf<F>(t)->*F)(static_cast<UINT>(LOWORD(c.wParam)), static_cast<short>(HIWORD(c.wParam)),
                                CPoint(c.lParam));
}
template <auto F, class = QmClassOf<F>>
LRESULT key(CCmdTarget* t, const QmMsgCall& c) {
  // nRepCnt is the low word of lParam, nFlags the high word (scan code and key flags).
  (QmTargetOf<F>(t)->*F)(static_cast<UINT>(c.wParam), static_cast<UINT>(LOWORD(c.lParam)),
                         static_cast<UINT>(HIWORD(c.lParam)));
  return 0;
}
template <auto F, class = QmClassOf<F>>
LRESULT erase(CCmdTarget* t, const QmMsgCall& c) {
  CDC* dc = g_qmDcFromHandle ? g_qmDcFromHandle(reinterpret_cast<HDC>(c.wParam)) : nullptr;
  return (QmTargetOf<F>(t)->*F)(dc);
}
CWnd* WndFromHandle(HWND hWnd);
template <auto F, class = QmClassOf<F>>
LRESULT focus(CCmdTarget* t, const QmMsgCall& c) {
  (QmTargetOf<F>(t)->*F)(WndFromHandle(reinterpret_cast<HWND>(c.wParam)));
  return 0;
}
// OnHScroll/OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar): the scroll bar is the window in
// lParam (null for a window's own scroll bars), seen through the scroll bar class (declared with controls).
template <auto F, class = QmClassOf<F>>
LRESULT scroll(CCmdTarget* t, const QmMsgCall& c) {
  (QmTargetOf<F>(t)->*F)(static_cast<UINT>(LOWORD(c.wParam)), static_cast<UINT>(HIWORD(c.wParam)),
                         reinterpret_cast<CScrollBar*>(WndFromHandle(reinterpret_cast<HWND>(c.lParam))));
  return 0;
}
template <auto F, class = QmClassOf<F>>
LRESULT drawItem(CCmdTarget* t, const QmMsgCall& c) {
  (QmTargetOf<F>(t)->*F)(static_cast<int>(c.wParam), reinterpret_cast<LPDRAWITEMSTRUCT>(c.lParam));
  return TRUE;
}
template <auto F, class = QmClassOf<F>>
LRESULT measureItem(CCmdTarget* t, const QmMsgCall& c) {
  (QmTargetOf<F>(t)->*F)(static_cast<int>(c.wParam), reinterpret_cast<LPMEASUREITEMSTRUCT>(c.lParam));
  return TRUE;
}
template <auto F, class = QmClassOf<F>>
LRESULT contextMenu(CCmdTarget* t, const QmMsgCall& c) {
  (QmTargetOf<F>(t)->*F)(WndFromHandle(reinterpret_cast<HWND>(c.wParam)), CPoint(c.lParam));
  return 0;
}
template <auto F, class = QmClassOf<F>>
LRESULT message(CCmdTarget* t, const QmMsgCall& c) {
  return (QmTargetOf<F>(t)->*F)(c.wParam, c.lParam);
}
template <auto F, class = QmClassOf<F>>
LRESULT cmd(CCmdTarget* t, const QmMsgCall&) {
  (QmTargetOf<F>(t)->*F)();
  return 1;
}
// BOOL OnCommandEx(UINT nID): FALSE lets the command go on to the next handler, as if this one were absent.
template <auto F, class = QmClassOf<F>>
LRESULT cmdEx(CCmdTarget* t, const QmMsgCall& c) {
  return (QmTargetOf<F>(t)->*F)(c.nID) ? 1 : 0;
}
template <auto F, class = QmClassOf<F>>
LRESULT notifyEx(CCmdTarget* t, const QmMsgCall& c) {
  AFX_NOTIFY* n = static_cast<AFX_NOTIFY*>(c.pExtra);
  return (QmTargetOf<F>(t)->*F)(c.nID, n->pNMHDR, n->pResult) ? 1 : 0;
}
// HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor): the message is one of WM_CTLCOLORMSGBOX ..
// WM_CTLCOLORSTATIC, nCtlColor its CTLCOLOR_* kind.
template <auto F, class = QmClassOf<F>>
LRESULT ctlColor(CCmdTarget* t, const QmMsgCall& c) {
  CDC* dc = g_qmDcFromHandle ? g_qmDcFromHandle(reinterpret_cast<HDC>(c.wParam)) : nullptr;
  return reinterpret_cast<LRESULT>((QmTargetOf<F>(t)->*F)(dc, WndFromHandle(reinterpret_cast<HWND>(c.lParam)),
                                                          c.message - WM_CTLCOLORMSGBOX));
}
// HBRUSH CtlColor(CDC* pDC, UINT nCtlColor) of the control itself; null leaves the answer to the parent.
template <auto F, class = QmClassOf<F>>
LRESULT ctlColorReflect(CCmdTarget* t, const QmMsgCall& c) {
  CDC* dc = g_qmDcFromHandle ? g_qmDcFromHandle(reinterpret_cast<HDC>(c.wParam)) : nullptr;
  return reinterpret_cast<LRESULT>((QmTargetOf<F>(t)->*F)(dc, c.message - WM_CTLCOLORMSGBOX));
}
// BOOL OnHelpInfo(HELPINFO*): TRUE when the help was given.
template <auto F, class = QmClassOf<F>>
LRESULT helpInfo(CCmdTarget* t, const QmMsgCall& c) {
  return (QmTargetOf<F>(t)->*F)(reinterpret_cast<HELPINFO*>(c.lParam));
}
// UINT OnGetDlgCode(): the DLGC_* answer to the dialog manager's question.
template <auto F, class = QmClassOf<F>>
LRESULT dlgCode(CCmdTarget* t, const QmMsgCall&) {
  return static_cast<LRESULT>((QmTargetOf<F>(t)->*F)());
}
// int OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message): an MA_* answer.
template <auto F, class = QmClassOf<F>>
LRESULT mouseActivate(CCmdTarget* t, const QmMsgCall& c) {
  return (QmTargetOf<F>(t)->*F)(WndFromHandle(reinterpret_cast<HWND>(c.wParam)), LOWORD(c.lParam), HIWORD(c.lParam));
}
template <auto F, class = QmClassOf<F>>
LRESULT cmdRange(CCmdTarget* t, const QmMsgCall& c) {
  (QmTargetOf<F>(t)->*F)(c.nID);
  return 1;
}
template <auto F, class = QmClassOf<F>>
LRESULT update(CCmdTarget* t, const QmMsgCall& c) {
  (QmTargetOf<F>(t)->*F)(static_cast<CCmdUI*>(c.pExtra));
  return 1;
}
template <auto F, class = QmClassOf<F>>
LRESULT notify(CCmdTarget* t, const QmMsgCall& c) {
  AFX_NOTIFY* n = static_cast<AFX_NOTIFY*>(c.pExtra);
  (QmTargetOf<F>(t)->*F)(n->pNMHDR, n->pResult);
  return 1;
}
}  // namespace qm_sig

#define QM_ON_MSG(msg, sig, fn) {msg, 0, 0, 0, QmSig_message, nullptr, &qm_sig::sig<&ThisClass::fn>},

#define ON_WM_CREATE() QM_ON_MSG(WM_CREATE, create, OnCreate)
#define ON_WM_DESTROY() QM_ON_MSG(WM_DESTROY, v, OnDestroy)
#define ON_WM_NCDESTROY() QM_ON_MSG(WM_NCDESTROY, v, OnNcDestroy)
#define ON_WM_SIZE() QM_ON_MSG(WM_SIZE, size, OnSize)
#define ON_WM_PAINT() QM_ON_MSG(WM_PAINT, v, OnPaint)
#define ON_WM_TIMER() QM_ON_MSG(WM_TIMER, timer, OnTimer)
#define ON_WM_LBUTTONDOWN() QM_ON_MSG(WM_LBUTTONDOWN, mouse, OnLButtonDown)
#define ON_WM_LBUTTONUP() QM_ON_MSG(WM_LBUTTONUP, mouse, OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() QM_ON_MSG(WM_LBUTTONDBLCLK, mouse, OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() QM_ON_MSG(WM_RBUTTONDOWN, mouse, OnRButtonDown)
#define ON_WM_RBUTTONUP() QM_ON_MSG(WM_RBUTTONUP, mouse, OnRButtonUp)
#define ON_WM_MOUSEMOVE() QM_ON_MSG(WM_MOUSEMOVE, mouse, OnMouseMove)
#define ON_WM_MOUSEWHEEL() QM_ON_MSG(WM_MOUSEWHEEL, wheel, OnMouseWheel)
#define ON_WM_KEYDOWN() QM_ON_MSG(WM_KEYDOWN, key, OnKeyDown)
#define ON_WM_KEYUP() QM_ON_MSG(WM_KEYUP, key, OnKeyUp)
#define ON_WM_CHAR() QM_ON_MSG(WM_CHAR, key, OnChar)
#define ON_WM_CLOSE() QM_ON_MSG(WM_CLOSE, v, OnClose)
#define ON_WM_ERASEBKGND() QM_ON_MSG(WM_ERASEBKGND, erase, OnEraseBkgnd)
#define ON_WM_SETFOCUS() QM_ON_MSG(WM_SETFOCUS, focus, OnSetFocus)
#define ON_WM_KILLFOCUS() QM_ON_MSG(WM_KILLFOCUS, focus, OnKillFocus)
// void OnContextMenu(CWnd* pWnd, CPoint pos): pos in screen coordinates.
#define ON_WM_CONTEXTMENU() QM_ON_MSG(WM_CONTEXTMENU, contextMenu, OnContextMenu)
#define ON_WM_HELPINFO() QM_ON_MSG(WM_HELP, helpInfo, OnHelpInfo)
#define ON_WM_MOUSEACTIVATE() QM_ON_MSG(WM_MOUSEACTIVATE, mouseActivate, OnMouseActivate)
#define ON_WM_GETDLGCODE() QM_ON_MSG(WM_GETDLGCODE, dlgCode, OnGetDlgCode)
#define ON_WM_HSCROLL() QM_ON_MSG(WM_HSCROLL, scroll, OnHScroll)
#define ON_WM_VSCROLL() QM_ON_MSG(WM_VSCROLL, scroll, OnVScroll)
// void OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT), void OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT); the
// base class's versions pass the message on to the control.
#define ON_WM_DRAWITEM() QM_ON_MSG(WM_DRAWITEM, drawItem, OnDrawItem)
#define ON_WM_MEASUREITEM() QM_ON_MSG(WM_MEASUREITEM, measureItem, OnMeasureItem)
// Every WM_CTLCOLOR* message reaches the one handler, with its kind in nCtlColor.
#define ON_WM_CTLCOLOR() QM_ON_MSG(WM_CTLCOLOR, ctlColor, OnCtlColor)
#define ON_WM_CTLCOLOR_REFLECT() QM_ON_MSG(WM_REFLECT_BASE + WM_CTLCOLOR, ctlColorReflect, CtlColor)

// LRESULT OnMyMessage(WPARAM, LPARAM).
#define ON_MESSAGE(nMessage, memberFxn) QM_ON_MSG(nMessage, message, memberFxn)
// The id variable is read at dispatch time, so it may be filled by RegisterWindowMessage after start-up.
#define ON_REGISTERED_MESSAGE(nMessageVariable, memberFxn) \
  {0, 0, 0, 0, QmSig_registered, &(nMessageVariable), &qm_sig::message<&ThisClass::memberFxn>},

#define ON_COMMAND(id, memberFxn) \
  {WM_COMMAND, CN_COMMAND, (UINT)(id), (UINT)(id), QmSig_command, nullptr, &qm_sig::cmd<&ThisClass::memberFxn>},
// BOOL OnCommandEx(UINT nID); FALSE passes the command on.
#define ON_COMMAND_EX(id, memberFxn) \
  {WM_COMMAND, CN_COMMAND, (UINT)(id), (UINT)(id), QmSig_command, nullptr, &qm_sig::cmdEx<&ThisClass::memberFxn>},
#define ON_COMMAND_EX_RANGE(id, idLast, memberFxn)                                          \
  {WM_COMMAND, CN_COMMAND, (UINT)(id), (UINT)(idLast), QmSig_command, nullptr,               \
   &qm_sig::cmdEx<&ThisClass::memberFxn>},
// void OnRange(UINT nID).
#define ON_COMMAND_RANGE(id, idLast, memberFxn)                                              \
  {WM_COMMAND, CN_COMMAND, (UINT)(id), (UINT)(idLast), QmSig_command, nullptr,                \
   &qm_sig::cmdRange<&ThisClass::memberFxn>},
#define ON_UPDATE_COMMAND_UI(id, memberFxn)                                                  \
  {WM_COMMAND, CN_UPDATE_COMMAND_UI, (UINT)(id), (UINT)(id), QmSig_command, nullptr,          \
   &qm_sig::update<&ThisClass::memberFxn>},
#define ON_UPDATE_COMMAND_UI_RANGE(id, idLast, memberFxn)                                    \
  {WM_COMMAND, CN_UPDATE_COMMAND_UI, (UINT)(id), (UINT)(idLast), QmSig_command, nullptr,      \
   &qm_sig::update<&ThisClass::memberFxn>},
#define ON_CONTROL(wNotifyCode, id, memberFxn)                                               \
  {WM_COMMAND, (UINT)(WORD)(wNotifyCode), (UINT)(id), (UINT)(id), QmSig_command, nullptr,     \
   &qm_sig::cmd<&ThisClass::memberFxn>},
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_BN_DOUBLECLICKED(id, memberFxn) ON_CONTROL(BN_DOUBLECLICKED, id, memberFxn)
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(EN_CHANGE, id, memberFxn)
#define ON_EN_UPDATE(id, memberFxn) ON_CONTROL(EN_UPDATE, id, memberFxn)
#define ON_EN_KILLFOCUS(id, memberFxn) ON_CONTROL(EN_KILLFOCUS, id, memberFxn)
#define ON_EN_SETFOCUS(id, memberFxn) ON_CONTROL(EN_SETFOCUS, id, memberFxn)
#define ON_CBN_SELCHANGE(id, memberFxn) ON_CONTROL(CBN_SELCHANGE, id, memberFxn)
#define ON_CBN_EDITCHANGE(id, memberFxn) ON_CONTROL(CBN_EDITCHANGE, id, memberFxn)
#define ON_CBN_SETFOCUS(id, memberFxn) ON_CONTROL(CBN_SETFOCUS, id, memberFxn)
#define ON_CBN_KILLFOCUS(id, memberFxn) ON_CONTROL(CBN_KILLFOCUS, id, memberFxn)
#define ON_CBN_SELENDOK(id, memberFxn) ON_CONTROL(CBN_SELENDOK, id, memberFxn)
#define ON_LBN_SELCHANGE(id, memberFxn) ON_CONTROL(LBN_SELCHANGE, id, memberFxn)
#define ON_LBN_DBLCLK(id, memberFxn) ON_CONTROL(LBN_DBLCLK, id, memberFxn)
// void OnNotify(NMHDR* pNotifyStruct, LRESULT* pResult).
#define ON_NOTIFY(wNotifyCode, id, memberFxn)                                               \
  {WM_NOTIFY, (UINT)(WORD)(int)(wNotifyCode), (UINT)(id), (UINT)(id), QmSig_command, nullptr, \
   &qm_sig::notify<&ThisClass::memberFxn>},
// BOOL OnNotifyEx(UINT id, NMHDR* pNotifyStruct, LRESULT* pResult); FALSE passes the notification on.
#define ON_NOTIFY_EX(wNotifyCode, id, memberFxn)                                            \
  {WM_NOTIFY, (UINT)(WORD)(int)(wNotifyCode), (UINT)(id), (UINT)(id), QmSig_command, nullptr, \
   &qm_sig::notifyEx<&ThisClass::memberFxn>},
// Notifications the parent receives, handled by the control that sent them (the parent's own handler,
// when it has one, runs only if the control's handler does not take it).
#define ON_NOTIFY_REFLECT(wNotifyCode, memberFxn)                                          \
  {WM_REFLECT_BASE + WM_NOTIFY, (UINT)(WORD)(int)(wNotifyCode), 0, 0, QmSig_command, nullptr, \
   &qm_sig::notify<&ThisClass::memberFxn>},
#define ON_CONTROL_REFLECT(wNotifyCode, memberFxn)                                         \
  {WM_REFLECT_BASE + WM_COMMAND, (UINT)(WORD)(wNotifyCode), 0, 0, QmSig_command, nullptr,   \
   &qm_sig::cmd<&ThisClass::memberFxn>},

// The state of one user-interface item (menu item, tool-bar button, dialog control) that a command's
// update handler sets. The base class applies it to the item m_nIndex of m_pMenu when there is a menu,
// else to m_pOther, a window; bars derive their own.
class CCmdUI {
 public:
  CCmdUI() = default;
  virtual ~CCmdUI() = default;

  virtual void Enable(BOOL bOn = TRUE);
  virtual void SetCheck(int nCheck = 1);  // 0 unchecked, 1 checked, 2 indeterminate
  virtual void SetRadio(BOOL bOn = TRUE);
  virtual void SetText(LPCSTR lpszText);
  void ContinueRouting() { m_bContinueRouting = TRUE; }

  // Asks the target (and its routing) for an update handler; when there is none and bDisableIfNoHndler
  // is set, the item is disabled. TRUE when a handler ran.
  BOOL DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler);

  UINT m_nID = 0;
  UINT m_nIndex = 0;
  UINT m_nIndexMax = 0;
  CMenu* m_pMenu = nullptr;
  CMenu* m_pSubMenu = nullptr;  // the item's pop-up menu, when it opens one
  CWnd* m_pOther = nullptr;
  BOOL m_bEnableChanged = FALSE;
  BOOL m_bContinueRouting = FALSE;
};
