// Enhanced metafiles: the recording back end, the file's records and the player.
#include "platform/ui/metafile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_set>

#include "platform/base/file.h"
#include "platform/base/lasterror.h"
#include "platform/base/replacefile.h"
#include "platform/ui/dcdata.h"
#include "platform/ui/rasterbackend.h"

namespace {

using platform::ui::BlitSource;
using platform::ui::BrushSpec;
using platform::ui::DcData;
using platform::ui::DeviceCaps;
using platform::ui::DrawState;
using platform::ui::FontSpec;
using platform::ui::PenSpec;
using platform::ui::Region;
using platform::ui::Surface;

// Object table slots the recorder uses; 0 is the metafile's own.
const DWORD kPenSlot = 1, kBrushSlot = 2, kFontSlot = 3, kSlots = 4;
// The high bit marks a stock object instead of a table slot, and the low bits are then the number
// for GetStockObject. Player tests the same bit when it selects or fills.
const DWORD kStock = 0x80000000u;

// Little-endian record bytes.
class RecordWriter {
 public:
  // Writes the type and a zero where the size goes. Done fills in the size, because it isn't known
  // until all the fields are written.
  explicit RecordWriter(DWORD type) { U32(type), U32(0); }
  RecordWriter& U32(DWORD v) {
    // Shifting out one byte at a time gives the same file whatever the byte order of the machine.
    for (int i = 0; i < 4; ++i) m_bytes.push_back(static_cast<BYTE>(v >> (8 * i)));
    return *this;
  }
  RecordWriter& I32(LONG v) { return U32(static_cast<DWORD>(v)); }
  RecordWriter& U16(WORD v) {
    m_bytes.push_back(static_cast<BYTE>(v));
    m_bytes.push_back(static_cast<BYTE>(v >> 8));
    return *this;
  }
  RecordWriter& Rect(const RECT& r) { return I32(r.left).I32(r.top).I32(r.right).I32(r.bottom); }
  RecordWriter& Bytes(const void* data, size_t size) {
    const BYTE* b = static_cast<const BYTE*>(data);
    m_bytes.insert(m_bytes.end(), b, b + size);
    return *this;
  }
  size_t Size() const { return m_bytes.size(); }
  // Record sizes must be multiples of four, and Player::Run refuses one that isn't. Text also
  // calls this halfway through a record so that its advances start on a four-byte boundary.
  void Pad() {
    while (m_bytes.size() % 4) m_bytes.push_back(0);
  }
  // Pads, then writes the full size, type and size fields included, into bytes 4 to 7. A record
  // with one U32 field comes to 4 + 4 + 4 = 12. The buffer is moved out, so a writer can be
  // finished only once.
  std::vector<BYTE> Done() {
    Pad();
    const DWORD size = static_cast<DWORD>(m_bytes.size());
    for (int i = 0; i < 4; ++i) m_bytes[4 + static_cast<size_t>(i)] = static_cast<BYTE>(size >> (8 * i));
    return std::move(m_bytes);
  }

 private:
  std::vector<BYTE> m_bytes;
};

// A 32-bit bottom-up DIB of a surface's rectangle: the header, then the rows.
void DibOf(const Surface& s, RECT r, std::vector<BYTE>* header, std::vector<BYTE>* bits) {
  // Each far edge is clamped against the near edge already clamped, so the width and height can't
  // go below zero. On a surface 10 wide, -3..20 becomes 0..10 and 15..20 becomes an empty 10..10.
  r.left = std::clamp<LONG>(r.left, 0, s.width);
  r.right = std::clamp<LONG>(r.right, r.left, s.width);
  r.top = std::clamp<LONG>(r.top, 0, s.height);
  r.bottom = std::clamp<LONG>(r.bottom, r.top, s.height);
  const int w = r.right - r.left, h = r.bottom - r.top;
  BITMAPINFOHEADER bih{};
  bih.biSize = sizeof bih;
  bih.biWidth = w;
  // A positive height declares the rows bottom-up, which is the order the loop below writes them
  // in.
  bih.biHeight = h;
  bih.biPlanes = 1;
  bih.biBitCount = 32;
  bih.biCompression = BI_RGB;
  bih.biSizeImage = static_cast<DWORD>(w) * h * 4;
  header->assign(reinterpret_cast<const BYTE*>(&bih), reinterpret_cast<const BYTE*>(&bih) + sizeof bih);
  bits->resize(bih.biSizeImage);
  for (int y = 0; y < h; ++y) {
    // The first row written is the lowest one: with h = 3, y = 0 reads r.top + 2 and y = 2 reads
    // r.top.
    const uint32_t* row = s.Row(r.top + h - 1 - y) + r.left;
    std::memcpy(bits->data() + static_cast<size_t>(y) * w * 4, row, static_cast<size_t>(w) * 4);
  }
}

// Region data: RGNDATAHEADER (32 bytes) and the rectangles.
std::vector<BYTE> RegionData(const Region& region) {
  // The writer serves as a plain byte buffer here. Its eight bytes of type and size are cut off at
  // the end, so one rectangle gives 56 - 8 = 48 bytes: 32 of header and 16 of rectangle.
  RecordWriter w(0);
  const RECT bounds = region.IsEmpty() ? RECT{} : region.Bounds();
  const DWORD count = static_cast<DWORD>(region.Rects().size());
  w.U32(32).U32(1).U32(count).U32(count * 16).Rect(bounds);
  for (const RECT& r : region.Rects()) w.Rect(r);
  std::vector<BYTE> bytes = w.Done();
  return std::vector<BYTE>(bytes.begin() + 8, bytes.end());
}

}  // namespace

namespace platform::ui {

// Keeps every primitive as records, in the reference device's units.
class MetafileRecorder : public DrawingBackend {
 public:
  // A null frame is remembered as such, and Finish then works the frame out from what was drawn.
  MetafileRecorder(const DeviceCaps& caps, const RECT* frame, LPCSTR description) : m_caps(caps) {
    m_hasFrame = frame != nullptr;
    if (frame) m_frame = *frame;
    if (description) {
      // "application\0picture\0\0": up to the double zero.
      const char* p = description;
      while (*p) p += std::strlen(p) + 1;
      // p stops on the second of the two closing zeros, so p + 1 keeps both. "app\0pic\0\0" is
      // stored as 9 bytes, and the length can't be taken with strlen because of the zero in the
      // middle.
      m_description.assign(description, p + 1);
    }
  }

  // The whole file: the header, the records, the end.
  std::vector<BYTE> Finish() {
    // The end record is appended to m_records itself, so Finish may run only once for each
    // recorder.
    RecordWriter eof(EMR_EOF);
    eof.U32(0).U32(16).U32(16);
    Emit(eof.Done());
    // Pixels to millimetres through the resolution: 1920 pixels at 96 dpi are 1920 * 25.4 / 96 =
    // 508 mm. The max keeps a resolution of zero from dividing by zero.
    const int horzSize = static_cast<int>(std::lround(m_caps.width * 25.4 / std::max(m_caps.dpiX, 1)));
    const int vertSize = static_cast<int>(std::lround(m_caps.height * 25.4 / std::max(m_caps.dpiY, 1)));
    // Bounds are inclusive, so 0,0,-1,-1 is how an empty picture is written; 0,0,0,0 would mean
    // one pixel.
    RECT bounds = m_drawn ? m_bounds : RECT{0, 0, -1, -1};
    RECT frame = m_frame;
    // With 1920 pixels on 508 mm, x = 96 becomes 96 * 50800 / 1920 = 2540, which is 25.4 mm.
    // MulDiv multiplies in 64 bits, so the product doesn't overflow before the division.
    if (!m_hasFrame) {
      // The bounds in 0.01 mm.
      frame = m_drawn ? RECT{MulDiv(bounds.left, horzSize * 100, m_caps.width), MulDiv(bounds.top, vertSize * 100, m_caps.height),
                             MulDiv(bounds.right, horzSize * 100, m_caps.width), MulDiv(bounds.bottom, vertSize * 100, m_caps.height)}
                      : RECT{0, 0, -1, -1};
    }
    // The header stores its description in 16-bit characters, so each byte is followed by a zero
    // one. The count written later is in characters, not bytes.
    std::vector<BYTE> description;
    for (char c : m_description) {
      description.push_back(static_cast<BYTE>(c));
      description.push_back(0);
    }
    RecordWriter h(EMR_HEADER);
    h.Rect(bounds).Rect(frame).U32(ENHMETA_SIGNATURE).U32(0x10000);
    // Remembers where the total size and the record count go, offset 48, since both are known only
    // when the header is complete. HeaderFits reads the total from the same place.
    const size_t nBytesAt = h.Size();
    h.U32(0).U32(0).U16(static_cast<WORD>(kSlots)).U16(0);
    // The fixed part of the header ends at offset 108, so the description starts there. The offset
    // is 0 when there is none.
    h.U32(static_cast<DWORD>(m_description.size())).U32(m_description.empty() ? 0 : 108).U32(0);
    h.I32(m_caps.width).I32(m_caps.height).I32(horzSize).I32(vertSize).U32(0).U32(0).U32(0);
    h.I32(horzSize * 1000).I32(vertSize * 1000);
    h.Bytes(description.data(), description.size());
    std::vector<BYTE> file = h.Done();
    const DWORD total = static_cast<DWORD>(file.size() + m_records.size());
    // m_count covers the drawing records and the end record; the one added is the header, which
    // doesn't pass through Emit.
    const DWORD records = m_count + 1;
    std::memcpy(file.data() + nBytesAt, &total, 4);
    std::memcpy(file.data() + nBytesAt + 4, &records, 4);
    file.insert(file.end(), m_records.begin(), m_records.end());
    return file;
  }

  // No clip and an empty clip are different records. Null writes a data size of 0, which the
  // player takes as "remove the clip", while an empty region still writes its 32-byte header with
  // no rectangles and so hides everything.
  void SetClip(const Region* clip) override {
    RecordWriter w(EMR_EXTSELECTCLIPRGN);
    if (clip) {
      const std::vector<BYTE> data = RegionData(*clip);
      w.U32(static_cast<DWORD>(data.size())).U32(RGN_COPY).Bytes(data.data(), data.size());
    } else {
      w.U32(0).U32(RGN_COPY);
    }
    Emit(w.Done());
  }

  void Polyline(const POINT* points, int count, const PenSpec& pen, const DrawState& state) override {
    if (count < 2) return;
    // The modes and the pen go out ahead of the line because the player applies records strictly
    // in order. The early return above comes first so that a line too short to draw leaves no
    // records behind.
    States(state);
    SelectPen(pen);
    RecordWriter w(EMR_POLYLINE);
    RECT box = PointsBox(points, count);
    w.Rect(box).U32(static_cast<DWORD>(count));
    for (int i = 0; i < count; ++i) w.I32(points[i].x).I32(points[i].y);
    // The pen paints on both sides of the points, so the picture's bounds grow by half its width
    // and one more: a width of 5 adds 3 on each side.
    Drawn(Widen(box, pen.width / 2 + 1));
    Emit(w.Done());
  }

  void FillRect(const RECT& rect, const BrushSpec& brush, const DrawState& state) override {
    if (rect.right <= rect.left || rect.bottom <= rect.top) return;
    States(state);
    SelectBrush(brush);
    const std::vector<BYTE> data = RegionData(Region(rect));
    RecordWriter w(EMR_FILLRGN);
    // The record's bounds include their last pixel, while the region data keeps the exclusive
    // edges: a fill of 0..10 is bounded by 0..9.
    const RECT inclusive{rect.left, rect.top, rect.right - 1, rect.bottom - 1};
    w.Rect(inclusive).U32(static_cast<DWORD>(data.size())).U32(kBrushSlot).Bytes(data.data(), data.size());
    Drawn(inclusive);
    Emit(w.Done());
  }

  void FillPolygon(const POINT* points, const int* counts, int polygons, const BrushSpec& brush,
                   const DrawState& state) override {
    int total = 0;
    for (int i = 0; i < polygons; ++i) total += counts[i];
    if (polygons <= 0 || total <= 0) return;
    States(state);
    SelectBrush(brush);
    // Playing a polygon also outlines it with the selected pen. The null pen leaves just the fill,
    // which is all this primitive asks for.
    SelectStockPen();
    RecordWriter w(EMR_POLYPOLYGON);
    const RECT box = PointsBox(points, total);
    w.Rect(box).U32(static_cast<DWORD>(polygons)).U32(static_cast<DWORD>(total));
    for (int i = 0; i < polygons; ++i) w.U32(static_cast<DWORD>(counts[i]));
    for (int i = 0; i < total; ++i) w.I32(points[i].x).I32(points[i].y);
    Drawn(box);
    Emit(w.Done());
  }

  void Text(int x, int y, const std::string& text, const std::vector<int>& advances, const FontSpec& font,
            const DrawState& state, const RECT* clip) override {
    // The context filled the background itself: the text is drawn transparent, from its cell's corner.
    DrawState transparent = state;
    // Works on a copy, so the caller's state is untouched. States remembers the transparent mode,
    // and the next primitive that is opaque writes its own mode again.
    transparent.bkMode = TRANSPARENT;
    States(transparent);
    // The position passed in is the cell's top left corner, so the player must not use another
    // alignment. m_align starts at a value that never matches, which makes the first text write
    // this record and later ones skip it.
    if (m_align != (TA_LEFT | TA_TOP)) {
      RecordWriter a(EMR_SETTEXTALIGN);
      a.U32(TA_LEFT | TA_TOP);
      Emit(a.Done());
      m_align = TA_LEFT | TA_TOP;
    }
    SelectFont(font);
    const DWORD n = static_cast<DWORD>(text.size());
    const RECT box = clip ? *clip : RECT{0, 0, -1, -1};
    RecordWriter w(EMR_EXTTEXTOUTA);
    // EMR_EXTTEXTOUTA: bounds, graphics mode, scales, then EMRTEXT and its string and advances.
    const DWORD offString = 76, offDx = offString + ((n + 3) / 4) * 4;
    // The fixed fields fill bytes 8 to 75, which puts the string at 76. The advances follow on the
    // next multiple of four: 5 characters end at 81, so the advances start at 84.
    w.Rect(RECT{0, 0, -1, -1}).U32(1).U32(0).U32(0);
    w.I32(x).I32(y).U32(n).U32(offString).U32(clip ? ETO_CLIPPED : 0).Rect(box).U32(offDx);
    w.Bytes(text.data(), text.size());
    // Without this the advances would start right after the last character and miss the offset
    // already written for them.
    w.Pad();
    // There must be one advance for each character, since the player checks for n of them; missing
    // ones are written as 0.
    for (DWORD i = 0; i < n; ++i) w.I32(i < advances.size() ? advances[i] : 0);
    int width = 0;
    for (int a : advances) width += a;
    // An estimate for the bounds: the sum of the advances across and twice the em size down. The
    // two max calls keep the rectangle from being inverted for empty text or a zero size.
    Drawn(RECT{x, y, x + std::max(width, 1) - 1, y + std::max(font.emPixels, 1) * 2});
    Emit(w.Done());
  }

  void Blt(const RECT& dest, const BlitSource& source, DWORD rop, const BrushSpec& brush, const DrawState& state,
           const Surface* mask, POINT maskOrigin) override {
    States(state);
    // The raster operation may combine the destination with the brush, so the brush must be
    // selected before the blit is played.
    SelectBrush(brush);
    Bitmap(EMR_STRETCHBLT, dest, source, rop);
  }

  void TransparentBlt(const RECT& dest, const BlitSource& source, COLORREF transparent, const DrawState& state) override {
    States(state);
    // The field that holds the raster operation in a stretch record carries the transparent colour
    // here, and the player reads it back as one.
    Bitmap(EMR_TRANSPARENTBLT, dest, source, transparent & 0xFFFFFF);
  }

  COLORREF SetPixel(int x, int y, COLORREF color, const DrawState& state) override {
    States(state);
    RecordWriter w(EMR_SETPIXELV);
    w.I32(x).I32(y).U32(color & 0xFFFFFF);
    Drawn(RECT{x, y, x, y});
    Emit(w.Done());
    // A recording has no pixels to read back, so the colour asked for is reported as the one set.
    return color & 0xFFFFFF;
  }

  COLORREF GetPixel(int, int) const override { return CLR_INVALID; }

 private:
  static RECT Widen(RECT r, int by) { return RECT{r.left - by, r.top - by, r.right + by, r.bottom + by}; }

  // Every record but the header goes through here, which keeps m_count in step with m_records.
  void Emit(std::vector<BYTE> record) {
    m_records.insert(m_records.end(), record.begin(), record.end());
    ++m_count;
  }
  void Drawn(const RECT& r) {
    // The first rectangle replaces the zero one instead of joining it. Otherwise a picture drawn
    // at 50..60 would get bounds of 0..60.
    if (!m_drawn) {
      m_bounds = r;
      m_drawn = true;
      return;
    }
    m_bounds = RECT{std::min(m_bounds.left, r.left), std::min(m_bounds.top, r.top), std::max(m_bounds.right, r.right),
                    std::max(m_bounds.bottom, r.bottom)};
  }

  // The colours and modes, each written when it changes.
  void States(const DrawState& s) {
    auto set = [&](DWORD type, DWORD value, DWORD& current) {
      // Until m_statesWritten is set each value is written even if it equals the remembered one,
      // because the zeros the members start with say nothing about the device the file will be
      // played on.
      if (m_statesWritten && current == value) return;
      RecordWriter w(type);
      w.U32(value);
      Emit(w.Done());
      current = value;
    };
    set(EMR_SETBKMODE, static_cast<DWORD>(s.bkMode), m_bkMode);
    set(EMR_SETBKCOLOR, s.bkColor & 0xFFFFFF, m_bkColor);
    set(EMR_SETTEXTCOLOR, s.textColor & 0xFFFFFF, m_textColor);
    set(EMR_SETROP2, static_cast<DWORD>(s.rop2), m_rop2);
    set(EMR_SETPOLYFILLMODE, static_cast<DWORD>(s.polyFillMode), m_fillMode);
    set(EMR_SETSTRETCHBLTMODE, static_cast<DWORD>(s.stretchMode), m_stretchMode);
    // Set after all six, so that the first pass writes every state. Set any earlier, a black text
    // colour, 0, would match its initial value and be left out.
    m_statesWritten = true;
  }

  // Replaces the object in a slot: the stock object is selected first so that the old one can go.
  void Replace(DWORD slot, int stock, std::vector<BYTE> create, bool& exists) {
    // The slot is in use, so its number has to be freed before it is created again. The sequence
    // is: select stock, delete, create, select.
    if (exists) {
      RecordWriter s(EMR_SELECTOBJECT);
      s.U32(kStock | static_cast<DWORD>(stock));
      Emit(s.Done());
      RecordWriter d(EMR_DELETEOBJECT);
      d.U32(slot);
      Emit(d.Done());
    }
    // Creation comes before selection because the player ignores the selection of a slot that is
    // still empty.
    Emit(std::move(create));
    RecordWriter s(EMR_SELECTOBJECT);
    s.U32(slot);
    Emit(s.Done());
    exists = true;
  }

  void SelectPen(const PenSpec& pen) {
    // A pen counts as the same only while it is really selected. After a polygon has put the null
    // pen in, an equal pen is created and selected again.
    const bool same = m_penExists && !m_penIsStock && pen.style == m_pen.style && pen.width == m_pen.width &&
                      pen.color == m_pen.color && pen.geometric == m_pen.geometric && pen.endCap == m_pen.endCap &&
                      pen.join == m_pen.join && pen.brush.style == m_pen.brush.style &&
                      pen.brush.hatch == m_pen.brush.hatch && pen.brush.pattern == m_pen.brush.pattern;
    if (same) return;
    if (pen.geometric) {
      RecordWriter w(EMR_EXTCREATEPEN);
      std::vector<BYTE> header, bits;
      if (pen.brush.style == BS_PATTERN && pen.brush.pattern) {
        DibOf(*pen.brush.pattern, RECT{0, 0, pen.brush.pattern->width, pen.brush.pattern->height}, &header, &bits);
      }
      // The fixed part of the record is 52 bytes, so the DIB header starts there and the bits
      // follow: with a 40-byte header they are at 92. Both offsets are 0 for a pen with no
      // pattern.
      const DWORD offBmi = header.empty() ? 0 : 52, offBits = offBmi ? offBmi + static_cast<DWORD>(header.size()) : 0;
      const DWORD style = PS_GEOMETRIC | static_cast<DWORD>(pen.style) | pen.endCap | pen.join;
      w.U32(kPenSlot).U32(offBmi).U32(static_cast<DWORD>(header.size())).U32(offBits).U32(static_cast<DWORD>(bits.size()));
      w.U32(style).U32(static_cast<DWORD>(pen.width)).U32(pen.brush.style).U32(pen.color & 0xFFFFFF);
      w.U32(pen.brush.style == BS_HATCHED ? static_cast<DWORD>(pen.brush.hatch) : 0).U32(0);
      w.Bytes(header.data(), header.size()).Bytes(bits.data(), bits.size());
      Replace(kPenSlot, NULL_PEN, w.Done(), m_penExists);
    } else {
      RecordWriter w(EMR_CREATEPEN);
      // The width is stored as a point, of which just x is used; the zero is its y. That puts the
      // colour at offset 24, where the player reads it.
      w.U32(kPenSlot).U32(static_cast<DWORD>(pen.style)).I32(pen.width).I32(0).U32(pen.color & 0xFFFFFF);
      Replace(kPenSlot, NULL_PEN, w.Done(), m_penExists);
    }
    m_pen = pen;
    m_penIsStock = false;
  }

  // The pen in the slot stays alive, just not selected. m_penIsStock makes the next SelectPen
  // write its records again and keeps a run of polygons from repeating this one.
  void SelectStockPen() {
    if (m_penIsStock) return;
    RecordWriter s(EMR_SELECTOBJECT);
    s.U32(kStock | NULL_PEN);
    Emit(s.Done());
    m_penIsStock = true;
  }

  void SelectBrush(const BrushSpec& brush) {
    if (m_brushExists && brush.style == m_brush.style && brush.color == m_brush.color &&
        brush.hatch == m_brush.hatch && brush.pattern == m_brush.pattern)
      return;
    if (brush.style == BS_PATTERN && brush.pattern) {
      std::vector<BYTE> header, bits;
      DibOf(*brush.pattern, RECT{0, 0, brush.pattern->width, brush.pattern->height}, &header, &bits);
      RecordWriter w(EMR_CREATEDIBPATTERNBRUSHPT);
      // Six fields after the type and size make 32 bytes, so the DIB header starts at 32 and its
      // bits directly behind it.
      w.U32(kBrushSlot).U32(DIB_RGB_COLORS).U32(32).U32(static_cast<DWORD>(header.size()));
      w.U32(32 + static_cast<DWORD>(header.size())).U32(static_cast<DWORD>(bits.size()));
      w.Bytes(header.data(), header.size()).Bytes(bits.data(), bits.size());
      Replace(kBrushSlot, NULL_BRUSH, w.Done(), m_brushExists);
    } else {
      RecordWriter w(EMR_CREATEBRUSHINDIRECT);
      // A pattern brush without a bitmap is recorded as a null brush. The player accepts just
      // solid, null and hatched styles in this record and would otherwise stop there.
      const UINT style = brush.style == BS_PATTERN ? BS_NULL : brush.style;
      w.U32(kBrushSlot).U32(style).U32(brush.color & 0xFFFFFF).U32(style == BS_HATCHED ? static_cast<DWORD>(brush.hatch) : 0);
      Replace(kBrushSlot, NULL_BRUSH, w.Done(), m_brushExists);
    }
    m_brush = brush;
  }

  void SelectFont(const FontSpec& font) {
    if (m_fontExists && font.faceName == m_font.faceName && font.emPixels == m_font.emPixels &&
        font.weight == m_font.weight && font.italic == m_font.italic && font.underline == m_font.underline &&
        font.strikeOut == m_font.strikeOut && font.escapement == m_font.escapement &&
        font.widthPixels == m_font.widthPixels)
      return;
    RecordWriter w(EMR_EXTCREATEFONTINDIRECTW);
    // LOGFONTW: the character height as a negative height.
    w.U32(kFontSlot).I32(-font.emPixels).I32(font.widthPixels).I32(font.escapement).I32(font.escapement);
    w.I32(font.weight);
    // These eight bytes come at offsets 32 to 39, just before the face name; the player reads the
    // first four of them.
    const BYTE flags[8] = {static_cast<BYTE>(font.italic), static_cast<BYTE>(font.underline),
                           static_cast<BYTE>(font.strikeOut), ANSI_CHARSET, 0, 0, 0, 0};
    w.Bytes(flags, sizeof flags);
    // The name field is always 32 characters. At most 31 come from the name, so the last is a
    // closing zero, and the cast to BYTE keeps characters above 127 from being extended with their
    // sign.
    for (size_t i = 0; i < 32; ++i) w.U16(i < font.faceName.size() && i < 31 ? static_cast<BYTE>(font.faceName[i]) : 0);
    Replace(kFontSlot, SYSTEM_FONT, w.Done(), m_fontExists);
    m_font = font;
  }

  void Bitmap(DWORD type, const RECT& dest, const BlitSource& source, DWORD rop) {
    std::vector<BYTE> header, bits;
    // Without a source surface both vectors stay empty and every DIB offset and size below becomes
    // 0. The player then treats a stretch record as a plain pattern blit.
    if (source.surface) DibOf(*source.surface, source.rect, &header, &bits);
    const LONG cxSrc = header.empty() ? 0 : source.rect.right - source.rect.left;
    const LONG cySrc = header.empty() ? 0 : source.rect.bottom - source.rect.top;
    RecordWriter w(type);
    // EMR_STRETCHBLT and EMR_TRANSPARENTBLT share their layout: 108 bytes, then the DIB.
    const RECT inclusive{dest.left, dest.top, dest.right - 1, dest.bottom - 1};
    w.Rect(inclusive).I32(dest.left).I32(dest.top).I32(dest.right - dest.left).I32(dest.bottom - dest.top).U32(rop);
    // The source origin is 0,0 because DibOf has already cut the source rectangle out; the DIB
    // holds nothing else.
    w.I32(0).I32(0);
    const float one = 1.0f, zero = 0.0f;
    // The source transform in the form of six floats, here the identity, so the source isn't
    // scaled or moved by it.
    for (float v : {one, zero, zero, one, zero, zero}) w.Bytes(&v, 4);
    const DWORD offBmi = header.empty() ? 0 : 108;
    w.U32(source.bkColor & 0xFFFFFF).U32(DIB_RGB_COLORS).U32(offBmi).U32(static_cast<DWORD>(header.size()));
    w.U32(offBmi ? offBmi + static_cast<DWORD>(header.size()) : 0).U32(static_cast<DWORD>(bits.size()));
    w.I32(cxSrc).I32(cySrc);
    w.Bytes(header.data(), header.size()).Bytes(bits.data(), bits.size());
    Drawn(inclusive);
    Emit(w.Done());
  }

  DeviceCaps m_caps;
  bool m_hasFrame = false;
  RECT m_frame{};
  std::string m_description;
  // The records in drawing order, without the header: Finish builds that last and puts it in
  // front.
  std::vector<BYTE> m_records;
  DWORD m_count = 0;
  bool m_drawn = false;
  RECT m_bounds{};
  bool m_statesWritten = false;
  // The values last written to the file. They mean something only once m_statesWritten is true.
  DWORD m_bkMode = 0, m_bkColor = 0, m_textColor = 0, m_rop2 = 0, m_fillMode = 0, m_stretchMode = 0;
  UINT m_align = 0xFFFFFFFF;
  // Each "exists" flag says that the slot holds an object that must be deleted before the slot is
  // used again. m_penIsStock can be true at the same time as m_penExists.
  bool m_penExists = false, m_penIsStock = false, m_brushExists = false, m_fontExists = false;
  PenSpec m_pen;
  BrushSpec m_brush;
  FontSpec m_font;
};

}  // namespace platform::ui

using platform::ui::MetafileRecorder;

// ---------------------------------------------------------------------------------------------------------
// Handles

namespace {

// What a metafile handle points to. The bytes are either a recorder's output or have passed
// HeaderFits, so the functions below read header fields without checking the length again.
struct MetafileData {
  std::vector<BYTE> bytes;
};

// Guards the set of live handles, not the bytes behind them.
std::mutex g_metafileMutex;
std::unordered_set<MetafileData*>& LiveMetafiles() {
  // Allocated once and never freed, so the set still exists for code that runs while static
  // objects are destroyed. Callers hold g_metafileMutex.
  static auto* live = new std::unordered_set<MetafileData*>;
  return *live;
}

// The pointer is just looked up, not followed, so a null, stale or foreign handle gives nullptr.
// The lock ends with the lookup: the caller must see to it that the handle isn't deleted while the
// result is in use.
MetafileData* MetafileOf(HENHMETAFILE handle) {
  auto* data = reinterpret_cast<MetafileData*>(handle);
  std::lock_guard<std::mutex> lock(g_metafileMutex);
  return handle && LiveMetafiles().count(data) ? data : nullptr;
}

// The new metafile belongs to whoever gets the handle and lives until DeleteEnhMetaFile.
HENHMETAFILE NewMetafile(std::vector<BYTE> bytes) {
  auto* data = new MetafileData{std::move(bytes)};
  std::lock_guard<std::mutex> lock(g_metafileMutex);
  LiveMetafiles().insert(data);
  return reinterpret_cast<HENHMETAFILE>(data);
}

// Reads byte by byte, so p needs no alignment, but four bytes must be there.
DWORD ReadU32(const BYTE* p) { return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24; }
LONG ReadI32(const BYTE* p) { return static_cast<LONG>(ReadU32(p)); }

// The header is one of an enhanced metafile and its sizes fit the bytes.
bool HeaderFits(const std::vector<BYTE>& b) {
  // The length is tested first, since the other reads need those bytes. Player's constructor reads
  // header fields up to offset 87, which is why 88 is the least accepted.
  if (b.size() < 88 || ReadU32(b.data()) != EMR_HEADER || ReadU32(b.data() + 40) != ENHMETA_SIGNATURE) return false;
  const DWORD headerSize = ReadU32(b.data() + 4), total = ReadU32(b.data() + 48);
  // The total may be smaller than the bytes given, as with a file that has something behind it,
  // but not larger, and it must cover at least the header.
  return headerSize >= 88 && headerSize % 4 == 0 && headerSize <= b.size() && total <= b.size() && total >= headerSize;
}

}  // namespace

HDC CreateEnhMetaFile(HDC hdcRef, LPCSTR lpFilename, const RECT* lprc, LPCSTR lpDesc) {
  // Without a reference context the picture is measured in the screen's units. A reference handle
  // that isn't a known context fails instead of falling back to the screen.
  DeviceCaps caps = platform::ui::ScreenCaps();
  if (hdcRef) {
    DcData* reference = platform::ui::DcDataOf(hdcRef);
    if (!reference) return nullptr;
    caps = reference->caps;
  }
  auto recorder = std::make_shared<MetafileRecorder>(caps, lprc, lpDesc);
  CDC dc;
  dc.AttachBackend(recorder, caps);
  DcData* d = platform::ui::DcDataOf(dc.m_hDC);
  // Only the name is stored now. The file itself is written by CloseEnhMetaFile, so nothing
  // appears on disk while drawing goes on.
  if (d && lpFilename) d->metafilePath = lpFilename;
  // The local CDC only wraps the handle during setup. Detach keeps its destructor from deleting
  // the context that the caller receives.
  return dc.Detach();
}

HENHMETAFILE CloseEnhMetaFile(HDC hdc) {
  DcData* d = platform::ui::DcDataOf(hdc);
  // Any context whose back end isn't a recorder is refused here and left as it was.
  auto* recorder = d ? dynamic_cast<MetafileRecorder*>(d->backend.get()) : nullptr;
  if (!recorder) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  std::vector<BYTE> bytes = recorder->Finish();
  // The bytes and the path are taken out before the context is deleted, because d and recorder
  // must not be used after that. If writing the file then fails, the recording is gone and no
  // handle is returned.
  const std::string path = d->metafilePath;
  ::DeleteDC(hdc);
  if (!path.empty() && !platform::ReplaceFileContents(path.c_str(), bytes.data(), bytes.size())) return nullptr;
  return NewMetafile(std::move(bytes));
}

BOOL DeleteEnhMetaFile(HENHMETAFILE hemf) {
  MetafileData* data = MetafileOf(hemf);
  if (!data) return FALSE;
  {
    std::lock_guard<std::mutex> lock(g_metafileMutex);
    // Taken out of the set before it is freed, so that a later lookup of the same handle finds
    // nothing.
    LiveMetafiles().erase(data);
  }
  delete data;
  return TRUE;
}

HENHMETAFILE SetEnhMetaFileBits(UINT nSize, const BYTE* pb) {
  // A null pointer gives an empty vector, which HeaderFits then rejects.
  std::vector<BYTE> bytes(pb, pb + (pb ? nSize : 0));
  if (!HeaderFits(bytes)) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  // Drops whatever follows the declared total: of 1000 bytes with a total of 900, 900 are kept.
  // Player::Run and GetEnhMetaFileBits can then take the vector's size as the file's.
  bytes.resize(ReadU32(bytes.data() + 48));
  return NewMetafile(std::move(bytes));
}

HENHMETAFILE GetEnhMetaFile(LPCSTR lpszMetaFile) {
  CFile file;
  if (!lpszMetaFile || !file.Open(lpszMetaFile, CFile::modeRead | CFile::shareDenyNone)) return nullptr;
  const ULONGLONG length = file.GetLength();
  // Keeps the length within what the casts to UINT below can hold.
  if (length > 0x7FFFFFFF) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  std::vector<BYTE> bytes(static_cast<size_t>(length));
  // A short read counts as bad data, so a partly read file doesn't become a metafile.
  if (file.Read(bytes.data(), static_cast<UINT>(bytes.size())) != bytes.size()) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  return SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
}

UINT GetEnhMetaFileBits(HENHMETAFILE hemf, UINT nSize, LPBYTE lpbBuffer) {
  MetafileData* data = MetafileOf(hemf);
  if (!data) return 0;
  // Without a buffer the call just asks for the size needed. With one, it copies as much as fits
  // and returns that number.
  if (!lpbBuffer) return static_cast<UINT>(data->bytes.size());
  const UINT n = std::min<UINT>(nSize, static_cast<UINT>(data->bytes.size()));
  std::memcpy(lpbBuffer, data->bytes.data(), n);
  return n;
}

UINT GetEnhMetaFileHeader(HENHMETAFILE hemf, UINT nSize, ENHMETAHEADER* lpemh) {
  MetafileData* data = MetafileOf(hemf);
  if (!data) return 0;
  // The file's header may be shorter than the structure, 88 bytes for instance, or longer because
  // of its description. The smaller size is what is copied and reported.
  const UINT size = std::min<UINT>(sizeof(ENHMETAHEADER), ReadU32(data->bytes.data() + 4));
  if (!lpemh) return size;
  // Copying through a zeroed structure lets the caller's buffer be filled up to n bytes and no
  // further.
  ENHMETAHEADER header{};
  std::memcpy(&header, data->bytes.data(), std::min<size_t>(size, data->bytes.size()));
  const UINT n = std::min<UINT>(nSize, size);
  std::memcpy(lpemh, &header, n);
  return n;
}

// ---------------------------------------------------------------------------------------------------------
// Playing

namespace {

// Reads one record's fields with their offsets checked against its size.
struct MetaRecord {
  // Points at the record's type field, so offsets count from the start of the record. U32 and I32
  // don't check anything themselves: Has must have covered their bytes before.
  const BYTE* p;
  DWORD size;
  // Written as a subtraction because offset + bytes could wrap around. In a record of 20 bytes, 8
  // bytes at offset 16 fail, since just 4 are left.
  bool Has(DWORD offset, DWORD bytes) const { return offset <= size && bytes <= size - offset; }
  DWORD U32(DWORD offset) const { return ReadU32(p + offset); }
  LONG I32(DWORD offset) const { return ReadI32(p + offset); }
};

// Replays a metafile's records on a context, checking each one before it is used. It keeps
// references to the context and the bytes, so both must outlive it, and it owns the objects the
// records create.
class Player {
 public:
  Player(CDC& dc, const std::vector<BYTE>& bytes, const RECT* target) : m_dc(dc), m_bytes(bytes) {
    // The frame in the reference's device units, from 0.01 mm.
    const double pixelsX = double(ReadI32(bytes.data() + 72)) / std::max<LONG>(1, ReadI32(bytes.data() + 80)) / 100.0;
    // Pixels per 0.01 mm: 1080 pixels on 270 mm give 1080 / 270 / 100 = 0.04. The max keeps a zero
    // size in the header from dividing by zero.
    const double pixelsY = double(ReadI32(bytes.data() + 76)) / std::max<LONG>(1, ReadI32(bytes.data() + 84)) / 100.0;
    if (target) {
      const double left = ReadI32(bytes.data() + 24) * pixelsX, top = ReadI32(bytes.data() + 28) * pixelsY;
      // The frame's far edge is inclusive, hence the 1, which is added as a double so that the
      // largest LONG doesn't overflow. The empty frame 0,0,-1,-1 comes out with width 0.
      const double right = (double(ReadI32(bytes.data() + 32)) + 1) * pixelsX;
      const double bottom = (double(ReadI32(bytes.data() + 36)) + 1) * pixelsY;
      const double width = right - left, height = bottom - top;
      // A frame of 100 pixels on a target of 200 gives a scale of 2. A frame without extent keeps
      // the scale at 1.
      m_sx = width > 0 ? (target->right - target->left) / width : 1.0;
      m_sy = height > 0 ? (target->bottom - target->top) / height : 1.0;
      // Chosen so that the frame's left edge lands on the target's: with left 10, scale 2 and
      // target 50 the offset is 30, and 10 * 2 + 30 = 50.
      m_ox = target->left - left * m_sx;
      m_oy = target->top - top * m_sy;
      m_scaled = true;
    }
    // The table's size is in the low 16 bits of this field. It gets at least one entry, and slot 0
    // stays empty because Slot refuses it.
    m_handles.resize(std::max<size_t>(1, ReadU32(bytes.data() + 56) & 0xFFFF));
  }

  // Frees what the records created and didn't delete, also when Run stopped early at a bad record.
  ~Player() {
    for (HGDIOBJ object : m_handles)
      if (object) ::DeleteObject(object);
  }

  // Succeeds at the end record or when the bytes run out exactly at a record's end. A bad record
  // stops playing, and what was drawn before it stays.
  bool Run() {
    const size_t end = m_bytes.size();
    size_t at = 0;
    bool first = true;
    while (at < end) {
      if (end - at < 8) return false;
      MetaRecord r{m_bytes.data() + at, ReadU32(m_bytes.data() + at + 4)};
      // A size of at least 8 makes every pass move forward; a size of 0 would repeat the same
      // record for ever. The last test keeps the record inside the file, which MetaRecord's own
      // checks build on.
      if (r.size < 8 || r.size % 4 || r.size > end - at) return false;
      const DWORD type = ReadU32(r.p);
      if (first && type != EMR_HEADER) return false;
      first = false;
      if (type == EMR_EOF) return true;
      if (!Play(type, r)) return false;
      at += r.size;
    }
    return true;
  }

 private:
  // Coordinates of the target, kept inside the range that later sums of them cannot overflow.
  static int Clamped(double v) {
    // The limit is 2^30 - 1, so two such values add up to 2147483646, which still fits an int.
    // Infinities and NaN become 0, since converting them to int is undefined.
    return std::isfinite(v) ? static_cast<int>(std::clamp(std::round(v), -1073741823.0, 1073741823.0)) : 0;
  }
  int X(int64_t x) const { return Clamped(m_scaled ? double(x) * m_sx + m_ox : double(x)); }
  int Y(int64_t y) const { return Clamped(m_scaled ? double(y) * m_sy + m_oy : double(y)); }
  // Lengths take the vertical scale and no offset. The absolute value keeps a length's sign when
  // the target is upside down: with a scale of -2, 5 becomes 10.
  int Len(int64_t v) const { return Clamped(m_scaled ? double(v) * std::fabs(m_sy) : double(v)); }

  bool Slot(DWORD index) const { return index > 0 && index < m_handles.size(); }
  // Takes ownership of the object and deletes the one it replaces; nullptr just empties the slot.
  // The index must have passed Slot.
  void Store(DWORD index, HGDIOBJ object) {
    if (m_handles[index]) {
      ::DeleteObject(m_handles[index]);
    }
    m_handles[index] = object;
  }

  // A DIB inside the record: its header and bits where the record says, each inside the record.
  bool Dib(const MetaRecord& r, DWORD offBmi, DWORD cbBmi, DWORD offBits, DWORD cbBits, const BITMAPINFO** info,
           const BYTE** bits) const {
    if (cbBmi < sizeof(BITMAPINFOHEADER) || !r.Has(offBmi, cbBmi) || !r.Has(offBits, cbBits)) return false;
    BITMAPINFOHEADER h;
    // Copied out because a record can place its header at an offset that isn't aligned for the
    // structure.
    std::memcpy(&h, r.p + offBmi, sizeof h);
    if (h.biBitCount != 32 || h.biCompression != BI_RGB || h.biWidth <= 0 || h.biWidth > 65536 ||
        h.biHeight == 0 || std::abs(h.biHeight) > 65536)
      return false;
    // Worked out in 64 bits: at the largest sizes accepted above, 65536 * 65536 * 4 is 2^34 and
    // would wrap to 0 in 32.
    if (static_cast<uint64_t>(h.biWidth) * std::abs(static_cast<int64_t>(h.biHeight)) * 4 > cbBits) return false;
    *info = reinterpret_cast<const BITMAPINFO*>(r.p + offBmi);
    *bits = r.p + offBits;
    return true;
  }

  // A pattern brush's or pen's bitmap from a 32-bit DIB.
  HBITMAP PatternBitmap(const BITMAPINFO* info, const BYTE* bits) const {
    BITMAPINFOHEADER h;
    std::memcpy(&h, info, sizeof h);
    const int w = h.biWidth, height = std::abs(h.biHeight);
    std::vector<uint32_t> rows(static_cast<size_t>(w) * height);
    for (int y = 0; y < height; ++y) {
      // The bitmap wants its top row first, while a DIB of positive height stores it last: with 3
      // rows, y = 0 reads row 2. A negative height is already in order. The caller must delete the
      // bitmap returned.
      const int from = h.biHeight > 0 ? height - 1 - y : y;
      std::memcpy(&rows[static_cast<size_t>(y) * w], bits + static_cast<size_t>(from) * w * 4, static_cast<size_t>(w) * 4);
    }
    return ::CreateBitmap(w, height, 1, 32, rows.data());
  }

  Region RegionFrom(const MetaRecord& r, DWORD offset, DWORD size, bool* ok) const {
    Region region;
    *ok = false;
    if (size < 32 || !r.Has(offset, size)) return region;
    const DWORD count = r.U32(offset + 8);
    // Dividing the size avoids a count * 16 that could wrap: 48 bytes leave room for (48 - 32) /
    // 16 = 1 rectangle. ok stays false here, which tells bad data from a region that is just
    // empty.
    if (r.U32(offset) != 32 || count > (size - 32) / 16) return region;
    for (DWORD i = 0; i < count; ++i) {
      const DWORD at = offset + 32 + i * 16;
      POINT corners[2] = {{X(r.I32(at)), Y(r.I32(at + 4))}, {X(r.I32(at + 8)), Y(r.I32(at + 12))}};
      // Regions are kept in device units, so the corners also go through the context's own
      // mapping.
      m_dc.LPtoDP(corners, 2);
      // Scaling or mapping may swap the edges, so they are sorted again. Rectangles that shrink to
      // nothing are then left out.
      const RECT rect{std::min(corners[0].x, corners[1].x), std::min(corners[0].y, corners[1].y),
                      std::max(corners[0].x, corners[1].x), std::max(corners[0].y, corners[1].y)};
      if (rect.right > rect.left && rect.bottom > rect.top) region = region.Combine(Region(rect), RGN_OR);
    }
    *ok = true;
    return region;
  }

  std::vector<POINT> Points(const MetaRecord& r, DWORD offset, DWORD count, bool* ok) const {
    std::vector<POINT> points;
    *ok = count <= (r.size / 8) && r.Has(offset, count * 8);
    if (!*ok) return points;
    points.reserve(count);
    for (DWORD i = 0; i < count; ++i) points.push_back(POINT{X(r.I32(offset + i * 8)), Y(r.I32(offset + i * 8 + 4))});
    return points;
  }

  // False means a malformed record and ends the playing. Things that are merely missing, such as
  // an empty slot or a record of another type, return true and are passed over.
  bool Play(DWORD type, const MetaRecord& r) {
    switch (type) {
      case EMR_HEADER: return true;
      // The comma makes the case return true whatever the setter returns, and the setter runs only
      // if the record holds its field.
      case EMR_SETBKMODE: return r.Has(8, 4) && (m_dc.SetBkMode(static_cast<int>(r.U32(8))), true);
      case EMR_SETPOLYFILLMODE: return r.Has(8, 4) && (m_dc.SetPolyFillMode(static_cast<int>(r.U32(8))), true);
      case EMR_SETROP2: return r.Has(8, 4) && (m_dc.SetROP2(static_cast<int>(r.U32(8))), true);
      case EMR_SETSTRETCHBLTMODE: return r.Has(8, 4) && (m_dc.SetStretchBltMode(static_cast<int>(r.U32(8))), true);
      case EMR_SETTEXTALIGN: return r.Has(8, 4) && (m_dc.SetTextAlign(r.U32(8)), true);
      case EMR_SETTEXTCOLOR: return r.Has(8, 4) && (m_dc.SetTextColor(r.U32(8) & 0xFFFFFF), true);
      case EMR_SETBKCOLOR: return r.Has(8, 4) && (m_dc.SetBkColor(r.U32(8) & 0xFFFFFF), true);
      case EMR_SETPIXELV:
        if (!r.Has(8, 12)) return false;
        m_dc.SetPixel(X(r.I32(8)), Y(r.I32(12)), r.U32(16) & 0xFFFFFF);
        return true;
      case EMR_SELECTOBJECT: {
        if (!r.Has(8, 4)) return false;
        const DWORD index = r.U32(8);
        if (index & kStock) {
          HGDIOBJ stock = ::GetStockObject(static_cast<int>(index & ~kStock));
          if (stock) m_dc.SelectObject(stock);
          return true;
        }
        if (Slot(index) && m_handles[index]) m_dc.SelectObject(m_handles[index]);
        return true;
      }
      case EMR_DELETEOBJECT: {
        if (!r.Has(8, 4)) return false;
        const DWORD index = r.U32(8);
        if (!Slot(index) || !m_handles[index]) return true;
        // An object still selected gives way to the stock one of its kind first.
        const DWORD kind = ::GetObjectType(m_handles[index]);
        // The null pen also serves for extended pens, as they are neither brush nor font. The
        // stock object is selected whether or not the old one was in use.
        m_dc.SelectObject(::GetStockObject(kind == OBJ_BRUSH ? NULL_BRUSH : kind == OBJ_FONT ? SYSTEM_FONT : NULL_PEN));
        Store(index, nullptr);
        return true;
      }
      case EMR_CREATEPEN: {
        if (!r.Has(8, 20) || !Slot(r.U32(8))) return false;
        const int style = static_cast<int>(r.U32(12) & PS_STYLE_MASK);
        // The limit applies to the scaled width, so an ordinary pen can also exceed it on a very
        // large target.
        if (std::abs(static_cast<int64_t>(Len(r.I32(16)))) > 16384) return false;
        Store(r.U32(8), ::CreatePen(style, Len(r.I32(16)), r.U32(24) & 0xFFFFFF));
        return true;
      }
      case EMR_EXTCREATEPEN: {
        if (!r.Has(8, 44) || !Slot(r.U32(8))) return false;
        const DWORD style = r.U32(28);
        LOGBRUSH brush{r.U32(36), r.U32(40) & 0xFFFFFF, r.U32(44)};
        HBITMAP pattern = nullptr;
        if (brush.lbStyle == BS_PATTERN || brush.lbStyle == BS_DIBPATTERN) {
          const BITMAPINFO* info = nullptr;
          const BYTE* bits = nullptr;
          if (!Dib(r, r.U32(12), r.U32(16), r.U32(20), r.U32(24), &info, &bits)) return false;
          pattern = PatternBitmap(info, bits);
          // For a pattern the brush field must hold a bitmap handle, so the number read from the
          // file is replaced by the bitmap just made.
          brush = LOGBRUSH{BS_PATTERN, 0, reinterpret_cast<ULONG_PTR>(pattern)};
        } else if (brush.lbStyle == BS_HATCHED && brush.lbHatch > HS_DIAGCROSS) {
          return false;
        }
        if (std::abs(static_cast<int64_t>(Len(r.I32(32)))) > 16384) return false;
        // A negative width is passed on as 0, because the parameter is unsigned and would turn it
        // into a huge one.
        Store(r.U32(8), ::ExtCreatePen(style, static_cast<DWORD>(std::max(Len(r.I32(32)), 0)), &brush, 0, nullptr));
        if (pattern) ::DeleteObject(pattern);
        return true;
      }
      case EMR_CREATEBRUSHINDIRECT: {
        if (!r.Has(8, 16) || !Slot(r.U32(8))) return false;
        const LOGBRUSH brush{r.U32(12), r.U32(16) & 0xFFFFFF, r.U32(20)};
        // A pattern style would make the number read from the file serve as a bitmap handle. Such
        // brushes have a record type of their own, below.
        if (brush.lbStyle != BS_SOLID && brush.lbStyle != BS_NULL && brush.lbStyle != BS_HATCHED) return false;
        Store(r.U32(8), ::CreateBrushIndirect(&brush));
        return true;
      }
      case EMR_CREATEDIBPATTERNBRUSHPT: {
        if (!r.Has(8, 24) || !Slot(r.U32(8))) return false;
        const BITMAPINFO* info = nullptr;
        const BYTE* bits = nullptr;
        if (!Dib(r, r.U32(16), r.U32(20), r.U32(24), r.U32(28), &info, &bits)) return false;
        HBITMAP pattern = PatternBitmap(info, bits);
        const LOGBRUSH brush{BS_PATTERN, 0, reinterpret_cast<ULONG_PTR>(pattern)};
        Store(r.U32(8), ::CreateBrushIndirect(&brush));
        ::DeleteObject(pattern);
        return true;
      }
      case EMR_EXTCREATEFONTINDIRECTW: {
        if (!r.Has(8, 4 + 92) || !Slot(r.U32(8))) return false;
        // Fonts beyond any page's size are not made.
        if (std::abs(static_cast<int64_t>(Len(r.I32(12)))) > 16384 || std::abs(static_cast<int64_t>(Len(r.I32(16)))) > 16384) return false;
        LOGFONT font{};
        // A negative height asks for the character height and not the cell height. The sign is
        // forced, so a file with a positive value gives the same font.
        font.lfHeight = -std::abs(Len(r.I32(12)));
        font.lfWidth = Len(r.I32(16));
        font.lfEscapement = r.I32(20);
        font.lfOrientation = r.I32(24);
        font.lfWeight = r.I32(28);
        font.lfItalic = r.p[32];
        font.lfUnderline = r.p[33];
        font.lfStrikeOut = r.p[34];
        font.lfCharSet = r.p[35];
        for (int i = 0; i < 31; ++i) {
          const WORD c = static_cast<WORD>(r.p[40 + 2 * i] | r.p[41 + 2 * i] << 8);
          // The face name here has 8-bit characters, so any above 0xFF becomes '?'. The structure
          // was zeroed and at most 31 are copied, which leaves a closing zero.
          font.lfFaceName[i] = static_cast<char>(c < 0x100 ? c : '?');
          if (!c) break;
        }
        Store(r.U32(8), ::CreateFontIndirect(&font));
        return true;
      }
      case EMR_POLYLINE: {
        if (!r.Has(24, 4)) return false;
        bool ok = false;
        const std::vector<POINT> points = Points(r, 28, r.U32(24), &ok);
        if (!ok) return false;
        if (points.size() >= 2) m_dc.Polyline(points.data(), static_cast<int>(points.size()));
        return true;
      }
      case EMR_POLYPOLYGON: {
        if (!r.Has(24, 8)) return false;
        const DWORD polygons = r.U32(24), total = r.U32(28);
        if (polygons == 0 || polygons > r.size / 4 || !r.Has(32, polygons * 4)) return false;
        std::vector<INT> counts;
        uint64_t sum = 0;
        for (DWORD i = 0; i < polygons; ++i) {
          counts.push_back(static_cast<INT>(r.U32(32 + i * 4)));
          sum += r.U32(32 + i * 4);
        }
        // PolyPolygon reads as many points as the counts add up to, so their sum must be exactly
        // the number of points loaded. It is added in 64 bits so that it can't wrap to a matching
        // value.
        if (sum != total || counts.end() != std::find_if(counts.begin(), counts.end(), [](INT c) { return c < 0; })) return false;
        bool ok = false;
        const std::vector<POINT> points = Points(r, 32 + polygons * 4, total, &ok);
        if (!ok) return false;
        m_dc.PolyPolygon(points.data(), counts.data(), static_cast<int>(polygons));
        return true;
      }
      case EMR_FILLRGN: {
        if (!r.Has(24, 8)) return false;
        const DWORD index = r.U32(28);
        bool ok = false;
        const Region region = RegionFrom(r, 32, r.U32(24), &ok);
        if (!ok) return false;
        // The brush may be a slot or a stock object. With neither, the record is passed over
        // without an error.
        HGDIOBJ brush = Slot(index) ? m_handles[index] : (index & kStock) ? ::GetStockObject(static_cast<int>(index & ~kStock)) : nullptr;
        if (!brush) return true;
        for (RECT rect : region.Rects()) {
          // RegionFrom gave device units but FillRect takes logical ones, so the mapping is
          // undone. The loop copies each rectangle because this changes it.
          m_dc.DPtoLP(&rect);
          m_dc.FillRect(&rect, static_cast<HBRUSH>(brush));
        }
        return true;
      }
      case EMR_EXTSELECTCLIPRGN: {
        if (!r.Has(8, 8)) return false;
        const DWORD size = r.U32(8);
        if (size == 0) {
          m_dc.SelectClipRgn(nullptr);
          return true;
        }
        bool ok = false;
        const Region region = RegionFrom(r, 16, size, &ok);
        if (!ok) return false;
        CRgn rgn;
        // CombineRgn needs an existing region to work on, so the union starts from an empty one.
        rgn.CreateRectRgn(0, 0, 0, 0);
        for (const RECT& rect : region.Rects()) {
          CRgn part;
          part.CreateRectRgnIndirect(&rect);
          rgn.CombineRgn(&rgn, &part, RGN_OR);
        }
        const int mode = static_cast<int>(r.U32(12));
        // A mode outside the known range is taken as a plain replacement of the clip.
        m_dc.SelectClipRgn(&rgn, mode >= RGN_AND && mode <= RGN_COPY ? mode : RGN_COPY);
        return true;
      }
      case EMR_EXTTEXTOUTA: {
        if (!r.Has(36, 40)) return false;
        const DWORD n = r.U32(44), offString = r.U32(48), options = r.U32(52), offDx = r.U32(72);
        // An advance offset of 0 means the record has none, and ExtTextOut then gets nullptr and
        // spaces the text itself.
        if (n > r.size || !r.Has(offString, n) || (offDx && !r.Has(offDx, n * 4))) return false;
        const std::string text(reinterpret_cast<const char*>(r.p + offString), n);
        std::vector<INT> dx;
        if (offDx)
          for (DWORD i = 0; i < n; ++i) dx.push_back(Len(r.I32(offDx + i * 4)));
        RECT clip{X(r.I32(56)), Y(r.I32(60)), X(r.I32(64)), Y(r.I32(68))};
        m_dc.ExtTextOut(X(r.I32(36)), Y(r.I32(40)), options & (ETO_CLIPPED | ETO_OPAQUE),
                        (options & (ETO_CLIPPED | ETO_OPAQUE)) ? &clip : nullptr, text.data(), n, offDx ? dx.data() : nullptr);
        return true;
      }
      case EMR_STRETCHBLT:
      case EMR_TRANSPARENTBLT: {
        if (!r.Has(8, 100)) return false;
        const int x = X(r.I32(24)), y = Y(r.I32(28));
        // The width is the distance between two mapped edges, so neighbouring blits still meet
        // after rounding. At a scale of 1.5, x = 1 with width 1 covers 2..3 and the next one
        // starts at 3. The sum is done in 64 bits because both fields come from the file.
        const int w = X(int64_t(r.I32(24)) + r.I32(32)) - x, h = Y(int64_t(r.I32(28)) + r.I32(36)) - y;
        const DWORD rop = r.U32(40);
        const DWORD offBmi = r.U32(84), cbBmi = r.U32(88), offBits = r.U32(92), cbBits = r.U32(96);
        // No DIB means that just the brush takes part. A transparent blit has nothing to draw
        // without a source, so it does nothing.
        if (cbBmi == 0) {
          if (type == EMR_STRETCHBLT) m_dc.PatBlt(x, y, w, h, rop);
          return true;
        }
        const BITMAPINFO* info = nullptr;
        const BYTE* bits = nullptr;
        if (!Dib(r, offBmi, cbBmi, offBits, cbBits, &info, &bits)) return false;
        BITMAPINFOHEADER bih;
        std::memcpy(&bih, info, sizeof bih);
        const int srcWidth = bih.biWidth, srcHeight = std::abs(bih.biHeight);
        if (type == EMR_STRETCHBLT) {
          m_dc.StretchDIBits(x, y, w, h, 0, 0, srcWidth, srcHeight, bits, info, DIB_RGB_COLORS, rop);
          return true;
        }
        // TransparentBlt reads from a context, not from bits, so the DIB becomes a bitmap selected
        // into a temporary one. The old bitmap is selected back before the new one is deleted.
        CDC memory;
        memory.CreateCompatibleDC(&m_dc);
        HBITMAP bitmap = PatternBitmap(info, bits);
        HGDIOBJ old = memory.SelectObject(bitmap);
        m_dc.TransparentBlt(x, y, w, h, &memory, 0, 0, srcWidth, srcHeight, rop & 0xFFFFFF);
        memory.SelectObject(old);
        ::DeleteObject(bitmap);
        return true;
      }
      default: return true;  // records this platform does not draw are skipped
    }
  }

  CDC& m_dc;
  const std::vector<BYTE>& m_bytes;
  bool m_scaled = false;
  // The defaults leave coordinates as they are. They are used just when a target was given.
  double m_sx = 1, m_sy = 1, m_ox = 0, m_oy = 0;
  std::vector<HGDIOBJ> m_handles;
};

}  // namespace

BOOL PlayEnhMetaFile(HDC hdc, HENHMETAFILE hemf, const RECT* lprect) {
  MetafileData* data = MetafileOf(hemf);
  CDC* dc = CDC::FromHandle(hdc);
  if (!data || !dc || !platform::ui::DcDataOf(hdc)) return FALSE;
  // Records change pens, colours, modes and the clip, so the context is saved here and restored
  // afterwards, also when playing fails.
  const int saved = dc->SaveDC();
  bool ok = false;
  {
    Player player(*dc, data->bytes, lprect);
    ok = player.Run();
  }
  dc->RestoreDC(saved);
  if (!ok) SetLastError(ERROR_INVALID_DATA);
  return ok;
}

// ---------------------------------------------------------------------------------------------------------
// CMetaFileDC

IMPLEMENT_DYNAMIC(CMetaFileDC, CDC)

CMetaFileDC::~CMetaFileDC() {
  // Closing returns a metafile that nobody else holds, so it is deleted at once. A recording made
  // with a file name is still written by the closing.
  if (m_hDC) DeleteEnhMetaFile(CloseEnhanced());
}

BOOL CMetaFileDC::CreateEnhanced(CDC* pDCRef, LPCSTR lpszFileName, LPCRECT lpBounds, LPCSTR lpszDescription) {
  // One recording at a time: the current one must be closed before another can start.
  if (m_hDC) return FALSE;
  HDC dc = ::CreateEnhMetaFile(pDCRef ? pDCRef->m_hDC : nullptr, lpszFileName, lpBounds, lpszDescription);
  if (!dc) return FALSE;
  Attach(dc);
  // Measures as its reference does.
  if (pDCRef) m_hAttribDC = pDCRef->m_hAttribDC ? pDCRef->m_hAttribDC : pDCRef->m_hDC;
  return TRUE;
}

HENHMETAFILE CMetaFileDC::CloseEnhanced() {
  // The context is detached first, because CloseEnhMetaFile deletes it and the destructor must not
  // close it again. The handle returned is the caller's to delete.
  HDC dc = Detach();
  return dc ? ::CloseEnhMetaFile(dc) : nullptr;
}
