// CElectrodeMapWnd: a child window that shows an electrode map picture with the label boxes of its
// electrodes, or, for the list type, a multi-column list of a montage's electrodes and electrode groups,
// and tells its parent which electrode was clicked or which names were picked.
//
// Messages to the parent (sent; the pointers are valid only during the call):
//   WM_ELECTRODEMAP_CLICK  wParam: the electrode's index in the map definition | ELECTRODEMAP_SINGLE or
//                          ELECTRODEMAP_DOUBLE; lParam: CString* with its name as the definition spells it.
//   WM_ELECTRODEMAP_PICK   wParam: ELECTRODEMAP_SINGLE (selection change) or ELECTRODEMAP_DOUBLE (double
//                          click); lParam: CStringArray* with the picked electrode names.
//
// Map types: 0 10-20A, 1 10-20B, 2 10-10A, 3 10-10B, 4 body, 5 list (no picture), 6 intensive-care 10-20
// (display only). A caller that switches to the list calls DeleteMapDef first: SetMapDef(5) keeps the
// definition. Used on the thread that owns the window.
#pragma once

#include "archivist/montage/elecmapdef.h"
#include "platform/base/coll_ob.h"
#include "platform/ui/control.h"
#include "platform/ui/msgmap.h"
#include "platform/ui/window.h"

namespace elecmap {
class PictureLabels;
}  // namespace elecmap

#define WM_ELECTRODEMAP_CLICK (WM_USER + 276)
#define WM_ELECTRODEMAP_PICK (WM_USER + 277)
#define ELECTRODEMAP_SINGLE 0x1000
#define ELECTRODEMAP_DOUBLE 0x2000

// Set by a left-button press in any electrode map window of the process and cleared by the next release,
// so that a release whose press went elsewhere is no click.
extern BOOL g_bElectrodeMapButtonDown;

// Create takes the map window's own arguments and hides CWnd's general Create on purpose, as the
// framework's controls do; clang's warning about that is silenced for this class only.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Woverloaded-virtual"
#endif

class CElectrodeMapWnd : public CWnd {
 public:
  // Entry kinds.
  enum : WORD { kGroupEntry = 0, kElectrodeEntry = 1, kGapEntry = 2 };
  static constexpr UINT kListType = 5;
  static constexpr UINT kIcuType = 6;
  static constexpr UINT kListBoxId = 22251;

  CElectrodeMapWnd();
  ~CElectrodeMapWnd() override;

  // Creates the window (control id 0; `id` is not used) and the hidden list box over it; the list box shows
  // at once when the type is the list. 0 when either cannot be created.
  int Create(DWORD style, const RECT& rect, CWnd* parent, UINT id, BOOL showAll);
  // Types 0 to 4 and 6 replace the definition; any other type keeps it. Shows, hides and repaints nothing.
  void SetMapDef(UINT type);
  void DeleteMapDef();
  const CElectrodeMapDef* GetElectrodeMapDef() const { return m_pMapDef; }
  // Shows the list box for the list type and hides it otherwise, and forgets the entries.
  void Reset();
  // An electrode group (its group name is "-") or a single electrode of the montage, with the name of the
  // group it belongs to (null: none, "-"). Returns 1.
  int AddElectrodeName(LPCSTR name, BOOL isGroup, LPCSTR groupName);
  // The definition's; only while there is one.
  LPCSTR GetElectrodeNameAt(UINT index) const { return m_pMapDef->GetElectrodeNameAt(index); }
  UINT GetNumElectrodes() const { return m_pMapDef->GetNumElectrodes(); }

 protected:
  afx_msg void OnPaint();
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
  afx_msg void OnSelChangeChanList();
  afx_msg void OnDbClkChanList();
  DECLARE_MESSAGE_MAP()

 private:
  // The label box of the definition's electrode named like the entry (ignoring case), when the entry is not
  // an electrode of a group; it becomes the current map electrode.
  BOOL GetElectrodeRectToDisplayAt(UINT entry, CRect& rect);
  void LButtonClick(CPoint point, BOOL doubleClick);
  void EditListBox();
  void ChanListClick(BOOL doubleClick);
  // The label boxes of the picture, for the entries as they are now.
  elecmap::PictureLabels Labels();

  // The montage's entries, counted first; the list appends one gap entry after them.
  CStringArray m_entryNames;
  CWordArray m_entryKinds;
  CStringArray m_entryGroups;
  CElectrodeMapDef* m_pMapDef = nullptr;
  UINT m_nMapType = 0;
  int m_bShowAll = 0;
  WORD m_nEntries = 0;
  int m_nCurrentMapElectrode = 0;
  CListBox* m_pListBox;
};

#if defined(__clang__)
#pragma clang diagnostic pop
#endif
