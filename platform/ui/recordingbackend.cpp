/*
 * Turns drawing calls into DrawRecord entries that can be read back afterwards. In the recorder, a
 * primitive starts its record through Add, which stamps the drawing state and the clip set last,
 * and then fills in the fields its kind uses. The tee hands a call first to the real back end and
 * then to a recorder of its own, whose record Pass moves to the shared log. SetClip makes no
 * record, so it has to come before the primitives it applies to.
 */
#include "platform/ui/recordingbackend.h"

namespace platform::ui {

// The reference points into m_records and holds only until the next Add or Clear, so callers fill
// the record at once. A null op becomes an empty text, since a std::string must not be assigned a
// null pointer.
DrawRecord& RecordingBackend::Add(DrawRecord::Kind kind, const DrawState& state) {
  DrawRecord& record = m_records.emplace_back();
  record.kind = kind;
  record.op = state.op ? state.op : "";
  record.state = state;
  record.clip = m_clip;
  record.clipped = m_clipped;
  return record;
}

void RecordingBackend::SetClip(const Region* clip) {
  // Kept apart from the rectangles because a region without any, which clips everything away,
  // leaves the same empty list as no region at all.
  m_clipped = clip != nullptr;
  m_clip = clip ? clip->Rects() : std::vector<RECT>{};
}

void RecordingBackend::Polyline(const POINT* points, int count, const PenSpec& pen, const DrawState& state) {
  DrawRecord& record = Add(DrawRecord::Kind::Polyline, state);
  record.points.assign(points, points + count);
  record.pen = pen;
}

void RecordingBackend::FillRect(const RECT& rect, const BrushSpec& brush, const DrawState& state) {
  DrawRecord& record = Add(DrawRecord::Kind::FillRect, state);
  record.rect = rect;
  record.brush = brush;
}

void RecordingBackend::FillPolygon(const POINT* points, const int* counts, int polygons, const BrushSpec& brush,
                                   const DrawState& state) {
  DrawRecord& record = Add(DrawRecord::Kind::FillPolygon, state);
  int total = 0;
  // The polygons' points lie one after another: counts of 3 and 4 give 7 points, the second
  // polygon starting at points[3].
  for (int i = 0; i < polygons; ++i) total += counts[i];
  record.points.assign(points, points + total);
  record.counts.assign(counts, counts + polygons);
  record.brush = brush;
}

void RecordingBackend::Text(int x, int y, const std::string& text, const std::vector<int>& advances,
                            const FontSpec& font, const DrawState& state, const RECT* clip) {
  DrawRecord& record = Add(DrawRecord::Kind::Text, state);
  record.points.push_back(POINT{x, y});
  record.text = text;
  record.advances = advances;
  record.font = font;
  // Without a clip box the rectangle stays all zero.
  if (clip) record.rect = *clip;
}

void RecordingBackend::Blt(const RECT& dest, const BlitSource& source, DWORD rop, const BrushSpec& brush,
                           const DrawState& state, const Surface* mask, POINT maskOrigin) {
  DrawRecord& record = Add(DrawRecord::Kind::Blt, state);
  record.rect = dest;
  // Only the place in the source is kept, not its pixels.
  record.sourceRect = source.rect;
  record.rop = rop;
  record.brush = brush;
}

void RecordingBackend::TransparentBlt(const RECT& dest, const BlitSource& source, COLORREF transparent,
                                      const DrawState& state) {
  DrawRecord& record = Add(DrawRecord::Kind::TransparentBlt, state);
  record.rect = dest;
  record.sourceRect = source.rect;
  record.color = transparent;
}

// Nothing is drawn that could alter the colour, so the requested one is returned.
COLORREF RecordingBackend::SetPixel(int x, int y, COLORREF color, const DrawState& state) {
  DrawRecord& record = Add(DrawRecord::Kind::SetPixel, state);
  record.points.push_back(POINT{x, y});
  record.color = color;
  return color;
}

RecordingTee::RecordingTee(std::shared_ptr<DrawingBackend> drawer, std::shared_ptr<std::vector<DrawRecord>> log)
    : m_drawer(std::move(drawer)), m_log(std::move(log)) {}

void RecordingTee::Pass() {
  for (const DrawRecord& record : m_recorder.Records()) m_log->push_back(record);
  // Clearing drops the records but not the recorder's clip, which the next primitives still need.
  // Without it the next Pass would log these records again.
  m_recorder.Clear();
}

void RecordingTee::SetClip(const Region* clip) {
  m_drawer->SetClip(clip);
  // The recorder needs the clip too, or its records would show the drawing as unclipped.
  m_recorder.SetClip(clip);
}

void RecordingTee::Polyline(const POINT* points, int count, const PenSpec& pen, const DrawState& state) {
  m_drawer->Polyline(points, count, pen, state);
  m_recorder.Polyline(points, count, pen, state);
  Pass();
}

void RecordingTee::FillRect(const RECT& rect, const BrushSpec& brush, const DrawState& state) {
  m_drawer->FillRect(rect, brush, state);
  m_recorder.FillRect(rect, brush, state);
  Pass();
}

void RecordingTee::FillPolygon(const POINT* points, const int* counts, int polygons, const BrushSpec& brush,
                               const DrawState& state) {
  m_drawer->FillPolygon(points, counts, polygons, brush, state);
  m_recorder.FillPolygon(points, counts, polygons, brush, state);
  Pass();
}

void RecordingTee::Text(int x, int y, const std::string& text, const std::vector<int>& advances,
                        const FontSpec& font, const DrawState& state, const RECT* clip) {
  m_drawer->Text(x, y, text, advances, font, state, clip);
  m_recorder.Text(x, y, text, advances, font, state, clip);
  Pass();
}

void RecordingTee::Blt(const RECT& dest, const BlitSource& source, DWORD rop, const BrushSpec& brush,
                       const DrawState& state, const Surface* mask, POINT maskOrigin) {
  m_drawer->Blt(dest, source, rop, brush, state, mask, maskOrigin);
  m_recorder.Blt(dest, source, rop, brush, state, mask, maskOrigin);
  Pass();
}

void RecordingTee::TransparentBlt(const RECT& dest, const BlitSource& source, COLORREF transparent,
                                  const DrawState& state) {
  m_drawer->TransparentBlt(dest, source, transparent, state);
  m_recorder.TransparentBlt(dest, source, transparent, state);
  Pass();
}

COLORREF RecordingTee::SetPixel(int x, int y, COLORREF color, const DrawState& state) {
  // The caller gets the drawer's answer, while the log holds the colour asked for; the two may
  // differ.
  const COLORREF result = m_drawer->SetPixel(x, y, color, state);
  m_recorder.SetPixel(x, y, color, state);
  Pass();
  return result;
}

}  // namespace platform::ui
