// The pop-up message windows: small caption-less windows that announce an alarm (CAlertDlg, "Alarm von:"),
// a message (CUserMsgDlg, "Nachricht von:") or a warning (CWarnMsgDlg, "Warnung von:") with the name of
// its sender, and sound the alarm of a numbered alarm event while they show it. Each opens at a random
// place on the primary screen, stays on top, is slightly transparent until the pointer is over it, and
// follows the pointer when pressed anywhere on its own area.
//
// The caller creates a pop-up as a modeless window from its template (Create(IDD)) before showing
// anything: the sound's stop timer belongs to the pop-up's window. The alert and the user message hide
// when closed and may be shown again; a warning deletes itself once its window is destroyed, so it is made
// with new and its pointer is not used after it closes.
//
// UI thread only: the timers arrive through the window's message loop.
#pragma once

#include "commons/hmxcontrols.h"
#include "platform/ui/control.h"
#include "platform/ui/dialog.h"

class CAlarmSound;

// What the three pop-ups share: their controls, the sound of the message shown, the look set at
// initialisation, the hover and the drag.
class CPopupMsgDlg : public CDialog {
 public:
  // Deletes the sound (which stops it).
  ~CPopupMsgDlg() override;

 protected:
  // The statics' background colour.
  CPopupMsgDlg(UINT nIDTemplate, CWnd* pParent, COLORREF crBack);

  void DoDataExchange(CDataExchange* pDX) override;
  // Layered with an opacity of 220; the label in 14-point "Arial", the sender in bold, both opaque on the
  // pop-up's colour; the text box's caret hidden.
  BOOL OnInitDialog() override;
  // Opaque while the pointer is over the pop-up (a leave notification is asked for), 220 again after.
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg LRESULT OnMouseLeave(WPARAM, LPARAM);
  // A press on the pop-up's own area counts as one on a caption, so the window follows the pointer.
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);

  // Replaces the sound by a new one of the event, for this window.
  void NewSound(int nEvent);
  void DeleteSound();
  // Moves the window, keeping its size and place in the stacking order, to a random place where it lies
  // wholly on the primary screen; the generator is seeded with the tick count.
  void PlaceAtRandom();
  void SetMessage(const CString& strText, const CString& strSender);
  // The user message's and the warning's show: a new sound of the event, always played, a new place, the
  // texts, shown. Always 1.
  int ShowMessage(int nEvent, const CString& strText, const CString& strSender);

  CHMXStatic m_label;
  CHMXStatic m_sender;
  CEdit m_text;
  CAlarmSound* m_pSound = nullptr;  // owned; null when none
  BOOL m_bTracking = FALSE;         // a leave notification is pending

 private:
  COLORREF m_crBack;
  DECLARE_MESSAGE_MAP()
};

class CAlertDlg : public CPopupMsgDlg {
 public:
  enum { IDD = 16620 };
  explicit CAlertDlg(CWnd* pParent = nullptr);

  // Shows the alert with the event's sound (none when silent) and hides it again 120 s after the last
  // show. Refused (0, nothing changes) for an event-2 alert while an event-1 alert still sounds, and for an
  // event-1 alert within 30 s of the last shown one; 1 when shown.
  int ShowAlert(int nEvent, CString strText, CString strSender, int bSilent);

 protected:
  // The "X" button or Escape: the hide timer killed, the sound deleted, the window hidden.
  void OnCancel() override;
  // The hide timer: as closing.
  afx_msg void OnTimer(UINT_PTR nIDEvent);

  int m_nLastEvent = -1;                  // the event of the last alert shown, -1 before the first
  UINT_PTR m_nHideTimer = 0;              // 0 when not armed
  DWORD m_dwLastEvent1Tick = 0xFFFFFFFF;  // GetTickCount when the last event-1 alert was shown

  DECLARE_MESSAGE_MAP()
};

class CUserMsgDlg : public CPopupMsgDlg {
  DECLARE_DYNAMIC(CUserMsgDlg)
 public:
  enum { IDD = 16627 };
  explicit CUserMsgDlg(CWnd* pParent = nullptr);
  // Always 1.
  int ShowMsg(int nEvent, CString strText, CString strSender);

 protected:
  // The "X" button or Escape: the sound deleted, the window hidden.
  void OnCancel() override;
};

class CWarnMsgDlg : public CPopupMsgDlg {
  DECLARE_DYNAMIC(CWarnMsgDlg)
 public:
  enum { IDD = 29067 };
  explicit CWarnMsgDlg(CWnd* pParent = nullptr);
  // Always 1.
  int ShowMsg(int nEvent, CString strText, CString strSender);

 protected:
  // The "X" button or Escape: the sound deleted and the window destroyed.
  void OnCancel() override;
  // The object deletes itself after its window's last message.
  void PostNcDestroy() override;
};
