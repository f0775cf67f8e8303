// CFrqRspWnd: the amplitude response, from 0 Hz to half the sampling rate, of one display filter or of a
// chain of two or three applied one after another (their responses multiplied), in a spectrum window. While
// the left button is held over it, a cross-hair follows the mouse and the label reads frequency and value.
//
// A filter is given as its class text ("IIR" exactly: the recursive design of CBiquad; anything else: the
// closed-form FIR design of CFirCloseForm), its type name (one of the four filter type names of Commons,
// without regard to case), order and two cut-offs; a low pass carries its edge in cut-off 1. All filters of
// a window share the sampling rate given to the constructor. Each filter's response is designed once, when
// first evaluated, and kept (keyed by class, type, order, rate and edges), so every later paint, cursor
// move and label reads the kept values. A filter whose type name matches none of the four filters nothing
// (its response is 1).
#pragma once

#include <vector>

#include "workbench/display/frqplotwnd.h"

class CFrqRspWnd : public CSpectraWnd {
 public:
  enum : DWORD { kStyle = 0x79 };

  CFrqRspWnd(CString filterClass, CString type, unsigned order, unsigned samplingFrequency, float cutOff1,
             float cutOff2);
  ~CFrqRspWnd() override;

  // The second and third filter of the chain; each applies from then on.
  void SetFilters2(CString filterClass, CString type, unsigned order, float cutOff1, float cutOff2);
  void SetFilters3(CString filterClass, CString type, unsigned order, float cutOff1, float cutOff2);

  // Filter 1's response at the frequency, times those of filters 2 and 3 when set.
  float Eval(float frequency) override;

  // Creates the window as the dialogs show it, visible, in the rectangle of a captionless group box inset
  // by 4 pixels, with the dialog as its parent and child id 0: black bars one hertz wide, X axis from 0 to
  // half the sampling rate in 8 divisions, Y axis from 0 to 1 in 2. FALSE when it cannot be made.
  BOOL CreateInGroupBox(CWnd* dialog, CWnd* groupBox);

 protected:
  afx_msg void OnLButtonDown(UINT flags, CPoint point);
  afx_msg void OnMouseMove(UINT flags, CPoint point);
  afx_msg void OnLButtonUp(UINT flags, CPoint point);
  DECLARE_MESSAGE_MAP()

 private:
  struct Filter {
    unsigned filterClass = 2;  // 1 IIR, 2 FIR
    unsigned type = 0;         // 1 to 4, 0 when the name matched none
    int order = 0;
    float cutOff1 = 0;
    float cutOff2 = 0;
  };
  // A kept response: its design's arguments and its points.
  struct Design {
    unsigned filterClass;
    unsigned type;
    int order;
    float fs;
    float f1;
    float f2;
    std::vector<float> response;
  };

  static Filter Describe(const CString& filterClass, const CString& type, unsigned order, float cutOff1,
                         float cutOff2);
  float Eval2(float frequency, unsigned filterClass, unsigned type, int order, float cutOff1, float cutOff2);
  float Eval2(float frequency, const Filter& filter) {
    return Eval2(frequency, filter.filterClass, filter.type, filter.order, filter.cutOff1, filter.cutOff2);
  }
  const std::vector<float>& Designed(unsigned filterClass, unsigned type, int order, float f1, float f2);
  // Cursor and label at the frequency under client x, when it lies within the data range.
  void Track(int x);

  Filter m_filters[3];
  float m_fs;
  int m_second = 0;
  int m_third = 0;
  std::vector<Design> m_designs;
};
