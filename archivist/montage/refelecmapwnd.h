// CRefElectrodeMapWnd: the electrode picture of the display-montage editor. It shows one electrode map
// picture with the electrodes of the recording montage lit, or, for the list type, a multi-column list of
// the recording channels and macros, and tells its parent which electrode or item was chosen.
//
// Messages to the parent (sent; the pointers are valid only during the call):
//   WM_ELECTRODEMAP_CLICK  wParam: the electrode's index in the map definition | ELECTRODEMAP_SINGLE or
//                          ELECTRODEMAP_DOUBLE; lParam: CString* with its name as the definition spells it.
//   WM_ELECTRODEMAP_PICK   wParam: ELECTRODEMAP_SINGLE (selection change) or ELECTRODEMAP_DOUBLE (double
//                          click); lParam: CString* with the chosen item's text up to its first "-" (for a
//                          channel item "C3 - A1" that is "C3 ", blank included), or the whole text.
//
// Map types: 0 10-20A, 1 10-20B, 2 10-10A, 3 10-10B, 4 body, 5 list (no picture). A caller that switches to
// the list calls DeleteMapDef first. Draws, colours and presses as CElectrodeMapWnd does and shares its press
// flag; its list allows one selected item. Used on the thread that owns the window.
#pragma once

#include "archivist/montage/elecmapwnd.h"

// Create takes the map window's own arguments and hides CWnd's general Create on purpose, as the
// framework's controls do; clang's warning about that is silenced for this class only.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Woverloaded-virtual"
#endif

class CRefElectrodeMapWnd : public CWnd {
 public:
  static constexpr UINT kListType = 5;
  static constexpr UINT kListBoxId = 22251;
  // The second name of a macro's entry: the list shows the macro's name alone.
  static constexpr char kMacroSecondName[] = "Macro";

  CRefElectrodeMapWnd();
  ~CRefElectrodeMapWnd() override;

  // Creates the window (control id 0; `id` is not used) and the hidden single-selection list box over it;
  // the list box shows at once when the type is the list. 0 when either cannot be created.
  int Create(DWORD style, const RECT& rect, CWnd* parent, UINT id, BOOL showAll);
  // Types 0 to 4 replace the definition; any other type creates none. Shows, hides and repaints nothing.
  void SetMapDef(UINT type);
  void DeleteMapDef();
  const CElectrodeMapDef* GetElectrodeMapDef() const { return m_pMapDef; }
  // Shows the list box for the list type and hides it otherwise, and forgets the entries.
  void Reset();
  // A recording channel's first electrode with its second electrode, or a macro with the second name
  // "Macro", or a name alone (second name null). The most recent call decides whether the list shows second
  // names (and then no gap item) for every entry. An electrode of a group (isGroup non-zero) is never drawn
  // on the picture. Returns 1.
  int AddElectrode(LPCSTR name, LPCSTR secondName, int isGroup);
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
  // The label box of the first definition electrode named like the entry (ignoring case), when the entry
  // is not an electrode of a group; it becomes the current map electrode.
  BOOL GetElectrodeRectToDisplayAt(UINT entry, CRect& rect);
  void LButtonClick(CPoint point, BOOL doubleClick);
  void EditListBox();
  void ChanListClick(BOOL doubleClick);
  // The label boxes of the picture, for the entries as they are now.
  elecmap::PictureLabels Labels();

  // Parallel arrays: an entry added without a second name has an empty one.
  CStringArray m_entryNames;
  CStringArray m_entrySecondNames;
  CDWordArray m_entryGroupFlags;
  CElectrodeMapDef* m_pMapDef = nullptr;
  UINT m_nMapType = 0;
  int m_bShowAll = 0;
  WORD m_nEntries = 0;
  int m_nCurrentMapElectrode = 0;
  int m_bSecondNameMode = 0;
  CListBox* m_pListBox;
};

#if defined(__clang__)
#pragma clang diagnostic pop
#endif
