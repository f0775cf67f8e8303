// The baseline of the page benchmark: a page of recordings read through the signal file, each shown channel
// (the difference of two neighbours under a bipolar montage) filtered by the display's filters, a high-pass of
// 0.5 Hz and a low-pass of 70 Hz of order 2 and a band-stop of order 5 at 48 to 52 Hz (Mathkit's biquads, one
// chain per channel), every (samples per record /
// points per record)-th value kept, and each channel drawn as one polyline into a memory bitmap with CDC, on
// one thread. Its loops are compiled at -O3 for this machine.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "mathkit/biquad.h"
#include "platform/ui/dc.h"
#include "platform/ui/gdiobject.h"

class CFmtSigRec;
class CSigFile;
class CWnd;

namespace bench {

class PlainPage {
 public:
  // The recordings at paths, each of `channels` channels at `rate` and shown as `channels` - 1 bipolar rows
  // (bipolar) or `channels` rows, one view `viewHeight` high under the other on a bitmap `width` wide made
  // compatible with the window's screen; a page of recordsPerPage records at pointsPerRecord points each.
  PlainPage(CWnd* window, const std::vector<std::string>& paths, unsigned int channels, unsigned int rate,
            bool bipolar, int width, int viewHeight, int pointsPerRecord, int recordsPerPage);
  ~PlainPage();
  PlainPage(const PlainPage&) = delete;
  PlainPage& operator=(const PlainPage&) = delete;
  bool Ok() const { return m_record != nullptr && m_pointsPerRecord > 0 && m_recordsPerPage > 0; }
  // Reads, filters and draws the page from record `first` on.
  void Draw(int first);

 private:
  struct Chain {
    CBiquad high;
    CBiquad low;
    CBiquad notch;
  };
  CDC m_dc;
  CBitmap m_bitmap;
  std::vector<CSigFile*> m_signal;
  std::vector<Chain> m_chains;
  std::unique_ptr<CFmtSigRec> m_record;
  std::vector<POINT> m_line;
  std::vector<float> m_a, m_b;
  int m_rowsPerView;
  bool m_bipolar;
  int m_width;
  int m_viewHeight;
  int m_pointsPerRecord;
  int m_recordsPerPage;
};

}  // namespace bench
