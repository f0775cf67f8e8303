/*
 * Draws a page of several recordings, stacked as views, into a memory bitmap. The constructor
 * opens the files and gives every shown row its own filter chain; Draw then takes each file's
 * records in time order, filters them row by row, stores the thinned points in one array and
 * finally draws each row from its slice of that array. Draw needs the record that the constructor
 * makes last, so Ok must hold before it is called.
 */
#include "page_plain.h"

#include <algorithm>

#include "platform/ui/windowdc.h"
#include "wavestore/files/sigfile.h"
#include "wavestore/model/sigrec.h"

namespace bench {

PlainPage::PlainPage(CWnd* window, const std::vector<std::string>& paths, unsigned int channels, unsigned int rate,
                     bool bipolar, int width, int viewHeight, int pointsPerRecord, int recordsPerPage)
    : m_rowsPerView(static_cast<int>(bipolar ? channels - 1 : channels)),
      m_bipolar(bipolar),
      m_width(width),
      m_viewHeight(viewHeight),
      m_pointsPerRecord(pointsPerRecord),
      m_recordsPerPage(recordsPerPage) {
  CClientDC screen(window);
  m_dc.CreateCompatibleDC(&screen);
  m_bitmap.CreateCompatibleBitmap(&screen, width, static_cast<int>(paths.size()) * viewHeight);
  m_dc.SelectObject(&m_bitmap);
  for (const std::string& path : paths) {
    LONG error = 0;
    CSigFile* file = CSigFile::Open(path.c_str(), 1, &error, 0);
    // Leaving here keeps m_record null, so Ok reports false; the files opened so far are still
    // closed by the destructor.
    if (!file) return;
    m_signal.push_back(file);
    for (int c = 0; c < m_rowsPerView; ++c) {
      const float f = static_cast<float>(rate);
      m_chains.push_back({CBiquad(CBiquad::HighPass, 2, f, 0.5f, f / 2.0f), CBiquad(CBiquad::LowPass, 2, f, 0.0f, 70.0f),
                          CBiquad(CBiquad::BandStop, 5, f, 48.0f, 52.0f)});
    }
  }
  // The first file gives the record layout for all, so the recordings must share one shape.
  m_record.reset(m_signal.empty() ? nullptr : m_signal[0]->CreateCompatibleFmtCapturon());
}

PlainPage::~PlainPage() {
  for (CSigFile* file : m_signal) file->Close();
}

void PlainPage::Draw(int first) {
  const int spr = static_cast<int>(m_record->GetNumSamples(0));
  // With 64 samples and 16 points every fourth sample is kept. With 100 points the quotient 0 is
  // raised to 1, and the points beyond the end repeat the last sample.
  const int step = std::max(spr / m_pointsPerRecord, 1);
  const int points = m_recordsPerPage * m_pointsPerRecord;
  const int views = static_cast<int>(m_signal.size());
  const int rows = views * m_rowsPerView;
  m_line.resize(static_cast<size_t>(rows) * points);
  m_a.resize(spr);
  m_b.resize(spr);
  // An earlier Draw left the scaled mapping set; clearing the whole bitmap needs plain pixels.
  m_dc.SetMapMode(MM_TEXT);
  m_dc.PatBlt(0, 0, m_width, views * m_viewHeight, WHITENESS);
  for (int f = 0; f < views; ++f) {
    for (int r = 0; r < m_recordsPerPage; ++r) {
      m_signal[f]->MoveTo(first + r);
      m_signal[f]->Read(m_record.get());
      for (int c = 0; c < m_rowsPerView; ++c) {
        const float* x = m_record->GetAt(c);
        if (m_bipolar) {
          const float* y = m_record->GetAt(c + 1);
          for (int i = 0; i < spr; ++i) m_a[i] = x[i] - y[i];
        } else {
          std::copy(x, x + spr, m_a.begin());
        }
        Chain& chain = m_chains[static_cast<size_t>(f * m_rowsPerView + c)];
        // The two buffers swap roles at each filter, so the result ends in m_b.
        chain.high.FilterBlock(m_a.data(), m_b.data(), spr);
        chain.low.FilterBlock(m_b.data(), m_a.data(), spr);
        chain.notch.FilterBlock(m_a.data(), m_b.data(), spr);
        const int row = f * m_rowsPerView + c;
        // The row counts through all views, so this includes the view's offset: with 4 rows and a
        // height of 512, row 5 lies at 640 + 2 = 642.
        const int base = (row * m_viewHeight) / m_rowsPerView + m_viewHeight / 256;
        POINT* out = m_line.data() + static_cast<size_t>(row) * points + static_cast<size_t>(r) * m_pointsPerRecord;
        for (int k = 0; k < m_pointsPerRecord; ++k)
          out[k] = POINT{r * m_pointsPerRecord + k, base + static_cast<int>(m_b[std::min(k * step, spr - 1)] * 0.1f + 0.5f)};
      }
    }
  }
  // The extents take effect only in this mode. They stretch the points to the bitmap's width and
  // leave the height unscaled.
  m_dc.SetMapMode(MM_ANISOTROPIC);
  m_dc.SetWindowExt(points, views * m_viewHeight);
  m_dc.SetViewportExt(m_width, views * m_viewHeight);
  for (int row = 0; row < rows; ++row) m_dc.Polyline(m_line.data() + static_cast<size_t>(row) * points, points);
}

}  // namespace bench
