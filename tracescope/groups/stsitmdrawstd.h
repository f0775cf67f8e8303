// CStsItmDrawStd: paints one shown event onto the trace view's page, by the type of the event's group:
//   0 recording starts and discontinuities: a marker, whatever the view shows;
//   1 sections: a bar in the section group's own section band ("&LTM Section Bar");
//   2 detections: a tick in the sections band and a marker on the traces ("&Events"; the spike and seizure
//     detection groups only with "DisplayDetectionsOn");
//   3 annotations and scored events: a marker (point events) or a rectangle over the event's row;
//   4 the sleep staging group: the epoch in the stages band with the stage watermark ("&Sleep Stages");
//   5 timed procedures (hyperventilation): the bar at the page bottom with a tick every ten seconds.
// A marker is a line across the traces (an event on no shown channel), labelled vertically or in the
// annotation band ("HorizontalAnnotation"), or a stem with a vertical label at the event's point of its
// row's trace. Every drawing the reader can point at adds its tip to the view's tip list.
//
// The trace view registers one object for the standard group kind, as the default, and for the PAP kind.
// The drawer keeps nothing between calls; every pen, brush and font it makes lives for one call, and what
// it sets on the context (alignment, background mode, text colour, font, pen, brush) is put back. It draws
// in the page's units: display points of the page across (sizes given in pixels are converted with the
// view's points per pixel), pixels down; while printing it draws the printed piece of the page only, on
// the print job's layout, with the screen's page font for the clock bar's and the spans' texts.
//
// Failed preconditions are reported under "StsItmStd" and the paint goes on. Main thread only.
#pragma once

#include "platform/base/cstring.h"
#include "workbench/processing/stsmanager.h"

class CTraceView;

class CStsItmDrawStd : public CStsItmDraw {
 public:
  // The view must be a CTraceView. order: the event's one-based place in the recording's sorted events,
  // the order of its tip; page and the two reserved values are not used (the view passes -10, -1, -1).
  void Draw(const CStatusItem* item, CDC* dc, CView* view, LONG order, LONG page, LONG reserved1,
            LONG reserved2) override;

 protected:
  // The drawings Draw chooses from, each for the group type it names (reported otherwise where the drawing
  // depends on it).
  void DrawMarker(const CStatusItem* item, CDC* dc, CTraceView* view, LONG order, LONG page);
  void DrawSection(const CStatusItem* item, CDC* dc, CTraceView* view, LONG order, LONG page);
  void DrawDetectionTick(const CStatusItem* item, CDC* dc, CTraceView* view, LONG order, LONG page);
  void DrawTimedBar(const CStatusItem* item, CDC* dc, CTraceView* view, LONG order, LONG page);
  void DrawStage(const CStatusItem* item, CDC* dc, CTraceView* view, LONG order, LONG page);
  void DrawSpan(const CStatusItem* item, CDC* dc, CTraceView* view, LONG order, LONG page);
};
