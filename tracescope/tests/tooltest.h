// What the trace view's mouse tools show, for their tests: a tool of the program with what it shows at every
// Show of its drags recorded, the red marks among the drawing calls of the off-screen image, and a property
// editor for the tests that records what it was given and confirms or cancels as told.
#pragma once

#include <vector>

#include "platform/base/cstring.h"
#include "platform/ui/recordingbackend.h"
#include "platform/ui/testdriver.h"
#include "tracescope/shell/displaybarwnd.h"
#include "tracescope/shell/mainfrm.h"
#include "tracescope/traceview/tracevw.h"
#include "wavestore/model/stsitm.h"
#include "workbench/processing/stsmanager.h"

namespace tooltest {

using platform::ui::DrawRecord;

// What a tool showed at one Show while it was dragged.
struct Shown {
  CString status;  // the drag's status-bar text
  std::vector<CString> readOut;
  bool readOutVisible = false;
  std::vector<DrawRecord> drawn;  // into the off-screen context
  bool modesKept = false;         // both contexts' mapping modes after the Show as before it
};

// The program's tool with what it shows during its drags recorded.
template <class Tool>
class Seen : public Tool {
 public:
  Seen(std::vector<Shown>& log, CMainFrame* main) : m_log(log), m_main(main) {}
  void Show(BOOL bShow) override {
    if (!this->IsDragging()) return Tool::Show(bShow);
    CDC* offscreen = this->m_pView->GetOffscreenDC();
    const int offscreenMode = offscreen->GetMapMode();
    const int pageMode = this->m_pView->GetPageDC()->GetMapMode();
    uitest::DrawingRecorder recorder(offscreen);
    Tool::Show(bShow);
    Shown s;
    s.status = uitest::StatusPaneTexts(m_main->GetStatusBar().GetSafeHwnd()).at(1);
    if (this->m_pReadOut) {
      for (int i = 0; i < this->m_pReadOut->GetLines().GetSize(); ++i) s.readOut.push_back(this->m_pReadOut->GetLines()[i]);
      s.readOutVisible = this->m_pReadOut->IsWindowVisible();
    }
    s.drawn = recorder.Records();
    s.modesKept = offscreen->GetMapMode() == offscreenMode && this->m_pView->GetPageDC()->GetMapMode() == pageMode;
    m_log.push_back(std::move(s));
  }
  using Tool::m_nAnchorPoint;
  using Tool::m_nPoint;

 private:
  std::vector<Shown>& m_log;
  CMainFrame* m_main;
};

// The red lines drawn (of the pen width, 0: any).
inline std::vector<DrawRecord> RedLines(const std::vector<DrawRecord>& drawn, int width = 0) {
  std::vector<DrawRecord> lines;
  for (const DrawRecord& r : drawn)
    if (r.kind == DrawRecord::Kind::Polyline && r.pen.color == RGB(255, 0, 0) && (width == 0 || r.pen.width == width))
      lines.push_back(r);
  return lines;
}

// The x of the red vertical lines drawn.
inline std::vector<int> RedVerticals(const std::vector<DrawRecord>& drawn) {
  std::vector<int> xs;
  for (const DrawRecord& r : RedLines(drawn))
    if (r.points.size() == 2 && r.points[0].x == r.points[1].x) xs.push_back(r.points[0].x);
  return xs;
}

// The red hollow rectangles drawn, as Rectangle was given them.
inline std::vector<CRect> RedBoxes(const std::vector<DrawRecord>& drawn) {
  std::vector<CRect> boxes;
  for (const DrawRecord& r : RedLines(drawn))
    if (r.points.size() == 5) boxes.emplace_back(r.points[0].x, r.points[0].y, r.points[2].x + 1, r.points[2].y + 1);
  return boxes;
}

// What the test editor was given and how it answers.
struct EditorLog {
  std::vector<int> readOnly;
  std::vector<CString> names;  // the event's name as the editor got it
  const char* newName = nullptr;  // the name it gives the event on OK; null: it cancels
};
inline EditorLog& Editing() {
  static EditorLog log;
  return log;
}

// The property editor of the tests' event groups: records, renames and confirms, or cancels.
class TestEditor : public CStsItmEdit {
 public:
  int Edit(CStatusItem* item, int readOnly, CView*, CArrayNewWindows*) override {
    Editing().readOnly.push_back(readOnly);
    Editing().names.push_back(item->GetName());
    if (!Editing().newName) return 0;
    item->SetName(Editing().newName);
    return 1;
  }
};
class NoPainter : public CStsItmDraw {
 public:
  void Draw(const CStatusItem*, CDC*, CView*, LONG, LONG, LONG, LONG) override {}
};

}  // namespace tooltest
