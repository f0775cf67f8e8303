// A drawing back end that draws nothing and lists every primitive it receives, in device coordinates, with
// the pen, brush, font and raster operation it was drawn with. Tests attach it to a CDC
// (CDC::AttachBackend) to pin down what GDI's rules make of a drawing call; RecordingTee lists what a
// context draws through another back end (the UI test driver's DrawingRecorder lists a window's contexts so).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/drawbackend.h"

namespace platform::ui {

struct DrawRecord {
  enum class Kind { Polyline, FillRect, FillPolygon, Text, Blt, TransparentBlt, SetPixel };
  Kind kind = Kind::Polyline;
  std::string op;             // the CDC call ("LineTo", "Rectangle", ...)
  std::vector<POINT> points;  // Polyline, FillPolygon; SetPixel: the pixel
  std::vector<int> counts;    // FillPolygon: points per polygon
  RECT rect{};                // FillRect, Blt and TransparentBlt: the destination; Text: the clip box
  RECT sourceRect{};          // Blt and TransparentBlt
  PenSpec pen;
  BrushSpec brush;
  FontSpec font;
  std::string text;
  std::vector<int> advances;
  DrawState state;            // rop2, colours, fill mode
  DWORD rop = 0;              // Blt: ternary operation
  COLORREF color = 0;         // SetPixel: the colour; TransparentBlt: the transparent colour
  std::vector<RECT> clip;     // the clip region at the time, empty when none
  bool clipped = false;       // a clip region was set
};

class RecordingBackend : public DrawingBackend {
 public:
  const std::vector<DrawRecord>& Records() const { return m_records; }
  void Clear() { m_records.clear(); }

  void SetClip(const Region* clip) override;
  void Polyline(const POINT* points, int count, const PenSpec& pen, const DrawState& state) override;
  void FillRect(const RECT& rect, const BrushSpec& brush, const DrawState& state) override;
  void FillPolygon(const POINT* points, const int* counts, int polygons, const BrushSpec& brush,
                   const DrawState& state) override;
  void Text(int x, int y, const std::string& text, const std::vector<int>& advances, const FontSpec& font,
            const DrawState& state, const RECT* clip) override;
  void Blt(const RECT& dest, const BlitSource& source, DWORD rop, const BrushSpec& brush,
           const DrawState& state, const Surface* mask, POINT maskOrigin) override;
  void TransparentBlt(const RECT& dest, const BlitSource& source, COLORREF transparent,
                      const DrawState& state) override;
  COLORREF SetPixel(int x, int y, COLORREF color, const DrawState& state) override;
  COLORREF GetPixel(int x, int y) const override { return CLR_INVALID; }

 private:
  DrawRecord& Add(DrawRecord::Kind kind, const DrawState& state);
  std::vector<DrawRecord> m_records;
  std::vector<RECT> m_clip;
  bool m_clipped = false;
};

// Draws through `drawer` and appends what it draws to `log`, which several contexts may share (each keeps
// its own clip). Reads (GetPixel, GetSurface) are the drawer's.
class RecordingTee : public DrawingBackend {
 public:
  RecordingTee(std::shared_ptr<DrawingBackend> drawer, std::shared_ptr<std::vector<DrawRecord>> log);

  void SetClip(const Region* clip) override;
  void Polyline(const POINT* points, int count, const PenSpec& pen, const DrawState& state) override;
  void FillRect(const RECT& rect, const BrushSpec& brush, const DrawState& state) override;
  void FillPolygon(const POINT* points, const int* counts, int polygons, const BrushSpec& brush,
                   const DrawState& state) override;
  void Text(int x, int y, const std::string& text, const std::vector<int>& advances, const FontSpec& font,
            const DrawState& state, const RECT* clip) override;
  void Blt(const RECT& dest, const BlitSource& source, DWORD rop, const BrushSpec& brush,
           const DrawState& state, const Surface* mask, POINT maskOrigin) override;
  void TransparentBlt(const RECT& dest, const BlitSource& source, COLORREF transparent,
                      const DrawState& state) override;
  COLORREF SetPixel(int x, int y, COLORREF color, const DrawState& state) override;
  COLORREF GetPixel(int x, int y) const override { return m_drawer->GetPixel(x, y); }
  Surface* GetSurface() override { return m_drawer->GetSurface(); }

 private:
  // Moves what the recorder listed for the last call to the shared log.
  void Pass();
  std::shared_ptr<DrawingBackend> m_drawer;
  std::shared_ptr<std::vector<DrawRecord>> m_log;
  RecordingBackend m_recorder;
};

}  // namespace platform::ui
