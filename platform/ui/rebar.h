// Rebars: a bar of bands, each holding one child window (usually a control bar) behind a gripper and a
// title, laid out in rows; the user drags a band by its gripper to another place or to another width. The
// frame's rebar (CReBar) is a control bar of the frame's layout along the side it is aligned to. Main
// thread only.
#pragma once

#include "platform/ui/gdiobject.h"
#include "platform/ui/statusbar.h"

#define REBARCLASSNAME "ReBarWindow32"
#define AFX_IDW_REBAR 0xE804

// The control's style: lines between the bands.
#define RBS_BANDBORDERS 0x0400

// Band styles.
#define RBBS_BREAK 0x0001           // the band starts a new row
#define RBBS_FIXEDSIZE 0x0002       // the band's width does not change (no gripper)
#define RBBS_CHILDEDGE 0x0004       // a border above and below the child
#define RBBS_HIDDEN 0x0008
#define RBBS_FIXEDBMP 0x0020        // the background bitmap does not move with the band
#define RBBS_GRIPPERALWAYS 0x0080   // a gripper also when the band is the only one
#define RBBS_NOGRIPPER 0x0100

// The fields of a band record that a call reads or fills.
#define RBBIM_STYLE 0x0001
#define RBBIM_COLORS 0x0002
#define RBBIM_TEXT 0x0004
#define RBBIM_IMAGE 0x0008
#define RBBIM_CHILD 0x0010
#define RBBIM_CHILDSIZE 0x0020
#define RBBIM_SIZE 0x0040
#define RBBIM_BACKGROUND 0x0080
#define RBBIM_ID 0x0100
#define RBBIM_IDEALSIZE 0x0200
#define RBBIM_LPARAM 0x0400
#define RBBIM_HEADERSIZE 0x0800

#define RB_INSERTBANDA (WM_USER + 1)
#define RB_DELETEBAND (WM_USER + 2)
#define RB_SETBANDINFOA (WM_USER + 6)
#define RB_GETRECT (WM_USER + 9)
#define RB_GETBANDCOUNT (WM_USER + 12)
#define RB_GETROWCOUNT (WM_USER + 13)
#define RB_IDTOINDEX (WM_USER + 16)
#define RB_GETBARHEIGHT (WM_USER + 27)
#define RB_GETBANDINFOA (WM_USER + 29)
#define RB_MOVEBAND (WM_USER + 39)
// Sent to the parent when the bar's height changed (CReBar lays its frame out again).
#define RBN_FIRST (0U - 831U)
#define RBN_HEIGHTCHANGE (RBN_FIRST - 0)
#define RB_INSERTBAND RB_INSERTBANDA
#define RB_SETBANDINFO RB_SETBANDINFOA
#define RB_GETBANDINFO RB_GETBANDINFOA

// A band record. Programs keep these records as 80-byte values in their settings and give them back in
// a later run, so every field is 32 bits wide: a window travels as its window number (HandleToULong), and
// the fields that would hold a pointer (the text, the background bitmap) are kept for the layout only: the
// text and bitmap of a band are given with CReBar::AddBar, and RB_SETBANDINFO never takes the text, the
// child window or the background from a record.
struct REBARBANDINFOA {
  UINT cbSize;  // 80
  UINT fMask;   // RBBIM_*
  UINT fStyle;  // RBBS_*
  COLORREF clrFore;
  COLORREF clrBack;
  DWORD lpText;  // not used (see above)
  UINT cch;
  int iImage;
  ULONG hwndChild;  // the child's window number (RB_INSERTBAND, RB_GETBANDINFO)
  UINT cxMinChild;
  UINT cyMinChild;
  UINT cx;          // the band's width with its header
  DWORD hbmBack;    // not used (see above)
  UINT wID;
  UINT cyChild;
  UINT cyMaxChild;
  UINT cyIntegral;
  UINT cxIdeal;
  DWORD lParam;
  UINT cxHeader;    // the gripper and title's width
};
typedef REBARBANDINFOA REBARBANDINFO;
typedef REBARBANDINFOA* LPREBARBANDINFOA;
typedef REBARBANDINFOA* LPREBARBANDINFO;
static_assert(sizeof(REBARBANDINFOA) == 80, "band records are stored as 80 bytes");

#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Woverloaded-virtual"
#endif

class CReBarCtrl : public CWnd {
  DECLARE_DYNAMIC(CReBarCtrl)
 public:
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  UINT GetBandCount() const;
  UINT GetRowCount() const;
  UINT GetBarHeight() const;
  // FALSE for an index out of range or a record whose cbSize is not 80.
  BOOL GetBandInfo(UINT uBand, REBARBANDINFO* prbbi) const;
  BOOL SetBandInfo(UINT uBand, REBARBANDINFO* prbbi);
  // Before the band at uIndex; -1 (or the count) appends.
  BOOL InsertBand(UINT uIndex, REBARBANDINFO* prbbi);
  BOOL DeleteBand(UINT uBand);
  // The index of the band with the id; -1 when none has it.
  int IDToIndex(UINT uBandID) const;
  // Moves the band at uFrom to the place uTo.
  BOOL MoveBand(UINT uFrom, UINT uTo);
  // The band's rectangle in client coordinates.
  BOOL GetRect(UINT uBand, LPRECT prc) const;
};

class CReBar : public CControlBar {
  DECLARE_DYNAMIC(CReBar)
 public:
  CReBar() = default;
  ~CReBar() override;
  // The rebar as a child of the frame. dwCtrlStyle: RBS_*; dwStyle: the window styles and CBRS_*.
  BOOL Create(CWnd* pParentWnd, DWORD dwCtrlStyle = RBS_BANDBORDERS,
              DWORD dwStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | CBRS_TOP,
              UINT nID = AFX_IDW_REBAR);
  // A band at the end for the window (made a child of the rebar) with the title, the background bitmap
  // (may be null) and the band style; the band is as wide and at least as high as the window (a control
  // bar: as its horizontal layout).
  BOOL AddBar(CWnd* pBar, LPCSTR pszText = nullptr, CBitmap* pbmp = nullptr,
              DWORD dwStyle = RBBS_GRIPPERALWAYS | RBBS_FIXEDBMP);
  BOOL AddBar(CWnd* pBar, COLORREF clrFore, COLORREF clrBack, LPCSTR pszText = nullptr,
              DWORD dwStyle = RBBS_GRIPPERALWAYS);
  CReBarCtrl& GetReBarCtrl() const;
  // The rows' height; the whole length of its side.
  CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
  // The bands' bars are the rebar's children and take their states from their own idle update.
  void OnUpdateCmdUI(CCmdTarget*, BOOL) override {}
  void PostNcDestroy() override;

 protected:
  afx_msg void OnHeightChange(NMHDR* pNMHDR, LRESULT* pResult);
  DECLARE_MESSAGE_MAP()

 private:
  BOOL AddBand(CWnd* pBar, REBARBANDINFO* info, LPCSTR pszText, HBITMAP bitmap);
  mutable CReBarCtrl m_ctrl;  // on the rebar's window, never owning it
};

#if defined(__clang__)
#pragma clang diagnostic pop
#endif
