// electrodemaps: draws the pictures of Archivist's electrode maps, and the two position pictures of the
// electrode definition editor, and writes them as the bitmap files of Archivist's resources; with
// --workbench, the head of Workbench's display-montage bar and the icon of its close button.
//
//   electrodemaps <folder>              writes the pictures as the resources hold them
//   electrodemaps --labels <folder>     draws each definition's label boxes with their names over them, to
//                                       see that every box falls on its electrode
//   electrodemaps --workbench <folder>  writes displaymontage16647.bmp and closebar16584.ico
//
// The heads are drawn around the centre that the label boxes of the definitions surround: the inner circle
// passes through Fpz, T3, T4 and Oz (the 10-20 circumference) and the outer circle through Nz, T9, T10 and
// Iz; the ears carry A1 and A2.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "archivist/montage/elecmapdef.h"
#include "platform/base/file.h"
#include "platform/ui/dc.h"
#include "platform/ui/gdiobject.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kOlive = RGB(128, 128, 0);
constexpr COLORREF kGreen = RGB(0, 128, 0);
constexpr COLORREF kGrey = RGB(192, 192, 192);
// The display-montage bar's head: colours of the standard 256-colour table, so that they come out exact.
constexpr COLORREF kDarkGrey = RGB(68, 68, 68);
constexpr COLORREF kOrange = RGB(255, 153, 0);

struct Picture {
  UINT id;
  int width;
  int height;
  int bitCount;  // 8: the 256 colours of the standard palette; 24: true colour
  const char* prefix;  // of the file name, before the id
};

// Scales the head's coordinates (drawn for the 450-pixel pictures) for the larger picture.
struct Scale {
  double factor;
  int operator()(double v) const { return static_cast<int>(std::lround(v * factor)); }
};

// The colours of a head: its outline, circles and midlines; the nose and ears; the head itself.
struct HeadColours {
  COLORREF lines;
  COLORREF features;
  COLORREF head;
};

void DrawHead(CDC& dc, const HeadColours& colours, double factor) {
  const Scale s{factor};
  const double cx = 225.5, cy = 226.5, outer = 190, inner = 160;
  CPen pen(PS_SOLID, s(2), colours.lines);
  CPen* oldPen = dc.SelectObject(&pen);
  CBrush features(colours.features);
  CBrush* oldBrush = dc.SelectObject(&features);
  // Nose and ears first: the head's fill covers their inner halves.
  const POINT nose[3] = {{s(cx - 22), s(cy - outer + 8)}, {s(cx), s(cy - outer - 20)}, {s(cx + 22), s(cy - outer + 8)}};
  dc.Polygon(nose, 3);
  dc.Ellipse(s(cx - outer - 26), s(cy - 34), s(cx - outer + 14), s(cy + 34));
  dc.Ellipse(s(cx + outer - 14), s(cy - 34), s(cx + outer + 26), s(cy + 34));
  CBrush head(colours.head);
  dc.SelectObject(&head);
  dc.Ellipse(s(cx - outer), s(cy - outer), s(cx + outer), s(cy + outer));
  dc.SelectStockObject(NULL_BRUSH);
  dc.Ellipse(s(cx - inner), s(cy - inner), s(cx + inner), s(cy + inner));
  dc.MoveTo(s(cx), s(cy - outer));
  dc.LineTo(s(cx), s(cy + outer));
  dc.MoveTo(s(cx - outer), s(cy));
  dc.LineTo(s(cx + outer), s(cy));
  dc.SelectObject(oldBrush);
  dc.SelectObject(oldPen);
}

// A leader line from a label box's edge (the side facing the body) to a place on the figure.
void Leader(CDC& dc, const CElectrodeMapDef& def, UINT electrode, int x, int y) {
  const CRect box = def.GetElectrodeRectAt(electrode);
  const int fromX = x < box.left ? box.left : x > box.right ? box.right : box.CenterPoint().x;
  const int fromY = fromX == box.CenterPoint().x ? (y < box.top ? box.top : box.bottom) : box.CenterPoint().y;
  dc.MoveTo(fromX, fromY);
  dc.LineTo(x, y);
}

void DrawBody(CDC& dc) {
  CBodyElectrodeMapDef def;
  CPen pen(PS_SOLID, 2, kBlack);
  CPen* oldPen = dc.SelectObject(&pen);
  CBrush skin(RGB(255, 255, 204));
  CBrush* oldBrush = dc.SelectObject(&skin);
  // The figure, seen from the front: head, neck, trunk, arms and legs.
  dc.Ellipse(133, 30, 189, 92);
  dc.Rectangle(152, 91, 171, 104);
  const POINT trunk[6] = {{112, 104}, {210, 104}, {205, 150}, {198, 232}, {124, 232}, {117, 150}};
  dc.Polygon(trunk, 6);
  const POINT rightArm[4] = {{112, 106}, {96, 180}, {84, 252}, {98, 254}};
  const POINT leftArm[4] = {{210, 106}, {226, 180}, {238, 252}, {224, 254}};
  dc.Polyline(rightArm, 4);
  dc.Polyline(leftArm, 4);
  dc.MoveTo(108, 124);
  dc.LineTo(99, 250);
  dc.MoveTo(214, 124);
  dc.LineTo(223, 250);
  const POINT rightLeg[5] = {{124, 232}, {126, 330}, {128, 400}, {158, 400}, {158, 232}};
  const POINT leftLeg[5] = {{198, 232}, {196, 330}, {194, 400}, {164, 400}, {164, 232}};
  dc.Polygon(rightLeg, 5);
  dc.Polygon(leftLeg, 5);
  // Face: eyes, nose and mouth.
  dc.SelectStockObject(NULL_BRUSH);
  dc.Ellipse(146, 50, 156, 57);
  dc.Ellipse(166, 50, 176, 57);
  dc.MoveTo(161, 58);
  dc.LineTo(158, 68);
  dc.LineTo(163, 68);
  dc.MoveTo(152, 76);
  dc.LineTo(170, 76);

  CPen thin(PS_SOLID, 1, kBlack);
  dc.SelectObject(&thin);
  Leader(dc, def, 0, 147, 54);   // Roc: the right eye
  Leader(dc, def, 1, 175, 53);   // Loc: the left eye
  Leader(dc, def, 2, 159, 66);   // Nasl: the nostrils
  Leader(dc, def, 3, 153, 77);   // Oral: the mouth
  Leader(dc, def, 4, 167, 88);   // Chin
  Leader(dc, def, 5, 182, 128);  // Ecg: the heart
  Leader(dc, def, 6, 130, 150);  // Thor: the chest belt
  Leader(dc, def, 7, 128, 190);  // Abdo: the abdominal belt
  Leader(dc, def, 8, 135, 300);  // Rleg
  Leader(dc, def, 9, 188, 300);  // Lleg
  Leader(dc, def, 10, 143, 400);  // Legs: both feet
  Leader(dc, def, 10, 179, 400);
  CPen belt(PS_DOT, 1, kBlack);
  dc.SelectObject(&belt);
  dc.MoveTo(116, 150);
  dc.LineTo(206, 150);
  dc.MoveTo(120, 190);
  dc.LineTo(202, 190);

  // The column of sensors at the right: a framed box each, its pictogram left of the label.
  dc.SelectObject(&thin);
  for (UINT i = 11; i < def.GetNumElectrodes(); ++i) {
    const CRect label = def.GetElectrodeRectAt(i);
    dc.Rectangle(label.left - 38, label.top - 8, label.right + 8, label.bottom + 8);
    const int x = label.left - 32, y = label.top - 3, m = label.CenterPoint().y;
    switch (i) {
      case 11:  // position: a lying figure
        dc.Ellipse(x, m - 4, x + 8, m + 4);
        dc.Rectangle(x + 8, m - 3, x + 26, m + 3);
        break;
      case 12:  // microphone: head and stand
        dc.Ellipse(x + 8, y, x + 18, y + 14);
        dc.MoveTo(x + 13, y + 14);
        dc.LineTo(x + 13, y + 22);
        dc.MoveTo(x + 7, y + 22);
        dc.LineTo(x + 20, y + 22);
        break;
      case 13:  // temperature: a thermometer
        dc.Rectangle(x + 10, y - 2, x + 16, y + 15);
        dc.Ellipse(x + 7, y + 14, x + 19, y + 24);
        break;
      case 14: {  // oxygen saturation: a finger clip
        dc.RoundRect(x, m - 6, x + 26, m + 6, 6, 6);
        dc.MoveTo(x + 18, m - 6);
        dc.LineTo(x + 18, m + 6);
        break;
      }
      case 15: {  // heart rate: a beat
        const POINT beat[6] = {{x, m}, {x + 8, m}, {x + 11, m - 9}, {x + 15, m + 9}, {x + 18, m}, {x + 26, m}};
        dc.Polyline(beat, 6);
        break;
      }
      case 16:  // pressure: a gauge
        dc.Ellipse(x + 3, m - 10, x + 23, m + 10);
        dc.MoveTo(x + 13, m);
        dc.LineTo(x + 19, m - 6);
        break;
      default: {  // body position: a bed seen from the side
        dc.MoveTo(x, m - 6);
        dc.LineTo(x, m + 7);
        dc.MoveTo(x, m + 3);
        dc.LineTo(x + 26, m + 3);
        dc.LineTo(x + 26, m + 7);
        dc.Ellipse(x + 3, m - 5, x + 10, m + 2);
        break;
      }
    }
  }
  dc.SelectObject(oldBrush);
  dc.SelectObject(oldPen);
}

void WriteText(CDC& dc, int x, int y, const char* text) { dc.TextOut(x, y, text, static_cast<int>(std::strlen(text))); }

// The electrode definition editor's sphere: the upper half of the unit head sphere with the vertical axis
// through Cz, the axes toward T4 (phi 0) and Fpz (phi 90), and one electrode with its angles theta (from the
// vertical) and phi (in the horizontal plane, from the T4 axis).
void DrawSphere(CDC& dc) {
  const int cx = 97, cy = 128, r = 78, flat = 26;
  CPen outline(PS_SOLID, 2, kBlack);
  CPen thin(PS_SOLID, 1, kBlack);
  CPen dotted(PS_DOT, 1, kBlack);
  CPen angle(PS_SOLID, 2, kGreen);
  CPen* oldPen = dc.SelectObject(&outline);
  dc.SelectStockObject(NULL_BRUSH);
  // The dome and the equator.
  dc.Arc(cx - r, cy - r, cx + r, cy + r, cx + r, cy, cx - r, cy);
  dc.Ellipse(cx - r, cy - flat, cx + r, cy + flat);
  // The axes: up to Cz, right to T4, to the front (drawn toward the lower left) to Fpz.
  dc.SelectObject(&thin);
  dc.MoveTo(cx, cy);
  dc.LineTo(cx, cy - r - 14);
  dc.MoveTo(cx, cy);
  dc.LineTo(cx + r + 12, cy);
  dc.MoveTo(cx, cy);
  dc.LineTo(cx - 50, cy + 46);
  // The electrode at theta about 50 and phi about 300 (front right), its projection into the plane.
  const POINT electrode = {cx + 44, cy - 46};
  const POINT foot = {cx + 44, cy + 14};
  dc.SelectObject(&dotted);
  dc.MoveTo(foot.x, foot.y);
  dc.LineTo(electrode.x, electrode.y);
  dc.MoveTo(cx, cy);
  dc.LineTo(foot.x, foot.y);
  dc.SelectObject(&thin);
  dc.MoveTo(cx, cy);
  dc.LineTo(electrode.x, electrode.y);
  CBrush red(RGB(255, 0, 0));
  CBrush* oldBrush = dc.SelectObject(&red);
  dc.Ellipse(electrode.x - 4, electrode.y - 4, electrode.x + 5, electrode.y + 5);
  // The two angles.
  dc.SelectStockObject(NULL_BRUSH);
  dc.SelectObject(&angle);
  dc.Arc(cx - 30, cy - 30, cx + 30, cy + 30, electrode.x, electrode.y, cx, cy - 30);
  dc.Arc(cx - 34, cy - 12, cx + 34, cy + 12, foot.x, foot.y, cx + 34, cy);
  dc.SelectObject(oldBrush);

  CFont font;
  font.CreateFont(13, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                  CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, "Arial");
  CFont* oldFont = dc.SelectObject(&font);
  dc.SetBkMode(TRANSPARENT);
  WriteText(dc, cx + 4, cy - r - 16, "Cz");
  WriteText(dc, cx + r + 2, cy + 2, "T4 (Phi 0)");
  WriteText(dc, 6, cy + 44, "Fpz (Phi 90)");
  WriteText(dc, cx - 2, cy - 50, "Theta");
  WriteText(dc, cx + 36, cy + 16, "Phi");
  WriteText(dc, 6, 4, "Theta 0 ... 120 Grad");
  WriteText(dc, 6, 18, "Phi 0 ... 360 Grad");
  dc.SelectObject(oldFont);
  dc.SelectObject(oldPen);
}

// The electrode definition editor's map: the square of places from (1,1) at the bottom left to
// (1000,1000) at the top right, with a grid line every 100 places.
void DrawMapGrid(CDC& dc) {
  const int left = 34, top = 14, side = 150;
  CPen grid(PS_SOLID, 1, kGrey);
  CPen outline(PS_SOLID, 2, kBlack);
  CPen* oldPen = dc.SelectObject(&grid);
  for (int step = 1; step < 10; ++step) {
    const int at = step * side / 10;
    dc.MoveTo(left + at, top);
    dc.LineTo(left + at, top + side);
    dc.MoveTo(left, top + at);
    dc.LineTo(left + side, top + at);
  }
  dc.SelectObject(&outline);
  dc.SelectStockObject(NULL_BRUSH);
  dc.Rectangle(left, top, left + side + 1, top + side + 1);
  // An electrode at (700, 400).
  CBrush red(RGB(255, 0, 0));
  CBrush* oldBrush = dc.SelectObject(&red);
  const int ex = left + 7 * side / 10, ey = top + side - 4 * side / 10;
  dc.Ellipse(ex - 4, ey - 4, ex + 5, ey + 5);
  dc.SelectObject(oldBrush);

  CFont font;
  font.CreateFont(13, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                  CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, "Arial");
  CFont* oldFont = dc.SelectObject(&font);
  dc.SetBkMode(TRANSPARENT);
  WriteText(dc, 2, top + side + 4, "(1,1)");
  WriteText(dc, left + side - 62, 0, "(1000,1000)");
  WriteText(dc, left + side / 2 - 4, top + side + 4, "X");
  WriteText(dc, 12, top + side / 2 - 6, "Y");
  WriteText(dc, ex + 6, ey - 14, "(700,400)");
  dc.SelectObject(oldFont);
  dc.SelectObject(oldPen);
}

// The label boxes of a definition, as the map windows draw them (for the eye, not for the resources).
void DrawLabels(CDC& dc, const CElectrodeMapDef& def, int fontHeight) {
  CFont font;
  font.CreateFont(fontHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                  CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, "Arial");
  CFont* oldFont = dc.SelectObject(&font);
  dc.SetBkMode(TRANSPARENT);
  for (UINT i = 0; i < def.GetNumElectrodes(); ++i) {
    CRect box = def.GetElectrodeRectAt(i);
    dc.FillSolidRect(&box, kGrey);
    dc.DrawText(def.GetElectrodeNameAt(i), -1, &box, DT_CENTER | DT_SINGLELINE);
  }
  dc.SelectObject(oldFont);
}

bool WriteBitmapFile(const std::string& path, HDC dc, HBITMAP bitmap, const Picture& picture) {
  const int colours = picture.bitCount == 8 ? 256 : 0;
  std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + colours * sizeof(RGBQUAD));
  auto* header = reinterpret_cast<BITMAPINFO*>(info.data());
  header->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  header->bmiHeader.biWidth = picture.width;
  header->bmiHeader.biHeight = picture.height;
  header->bmiHeader.biPlanes = 1;
  header->bmiHeader.biBitCount = static_cast<WORD>(picture.bitCount);
  header->bmiHeader.biCompression = BI_RGB;
  header->bmiHeader.biClrUsed = static_cast<DWORD>(colours);
  const size_t rowBytes = (static_cast<size_t>(picture.width) * picture.bitCount + 31) / 32 * 4;
  std::vector<BYTE> bits(rowBytes * static_cast<size_t>(picture.height));
  if (GetDIBits(dc, bitmap, 0, static_cast<UINT>(picture.height), bits.data(), header, DIB_RGB_COLORS) !=
      picture.height)
    return false;
  header->bmiHeader.biSizeImage = static_cast<DWORD>(bits.size());

  BITMAPFILEHEADER file{};
  file.bfType = 0x4D42;  // "BM"
  file.bfOffBits = static_cast<DWORD>(14 + info.size());
  file.bfSize = static_cast<DWORD>(file.bfOffBits + bits.size());
  // The file header is 14 bytes without padding.
  BYTE fileHeader[14] = {'B', 'M'};
  std::memcpy(fileHeader + 2, &file.bfSize, 4);
  std::memcpy(fileHeader + 10, &file.bfOffBits, 4);
  CFile out;
  if (!out.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite)) return false;
  out.Write(fileHeader, sizeof fileHeader);
  out.Write(info.data(), static_cast<UINT>(info.size()));
  out.Write(bits.data(), static_cast<UINT>(bits.size()));
  out.Close();
  return true;
}

// The icon of the display-montage bar's close button: a small black cross on grey, 32 x 32 pixels.
void DrawCloseCross(CDC& dc, int side) {
  CRect all(0, 0, side, side);
  dc.FillSolidRect(&all, kGrey);
  CPen pen(PS_SOLID, 3, kBlack);
  CPen* old = dc.SelectObject(&pen);
  dc.MoveTo(11, 11);
  dc.LineTo(21, 21);
  dc.MoveTo(21, 11);
  dc.LineTo(11, 21);
  dc.SelectObject(old);
}

// An icon file of one opaque true-colour image: the directory, the image's header (twice the height, for
// the colours and the mask), the colours bottom-up and an all-clear mask.
bool WriteIconFile(const std::string& path, HDC dc, HBITMAP bitmap, int side) {
  BITMAPINFO header{};
  header.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  header.bmiHeader.biWidth = side;
  header.bmiHeader.biHeight = side;
  header.bmiHeader.biPlanes = 1;
  header.bmiHeader.biBitCount = 24;
  header.bmiHeader.biCompression = BI_RGB;
  const size_t rowBytes = (static_cast<size_t>(side) * 24 + 31) / 32 * 4;
  const size_t maskRowBytes = (static_cast<size_t>(side) + 31) / 32 * 4;
  std::vector<BYTE> colours(rowBytes * static_cast<size_t>(side));
  if (GetDIBits(dc, bitmap, 0, static_cast<UINT>(side), colours.data(), &header, DIB_RGB_COLORS) != side) return false;
  const std::vector<BYTE> mask(maskRowBytes * static_cast<size_t>(side), 0);
  header.bmiHeader.biHeight = 2 * side;
  header.bmiHeader.biSizeImage = static_cast<DWORD>(colours.size() + mask.size());
  const DWORD imageBytes = sizeof(BITMAPINFOHEADER) + header.bmiHeader.biSizeImage;
  BYTE directory[22] = {0, 0, 1, 0, 1, 0};  // reserved, type 1 (icon), one image
  directory[6] = static_cast<BYTE>(side);
  directory[7] = static_cast<BYTE>(side);
  directory[10] = 1;   // planes
  directory[12] = 24;  // bits per pixel
  std::memcpy(directory + 14, &imageBytes, 4);
  const DWORD offset = sizeof directory;
  std::memcpy(directory + 18, &offset, 4);
  CFile out;
  if (!out.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite)) return false;
  out.Write(directory, sizeof directory);
  out.Write(&header.bmiHeader, sizeof(BITMAPINFOHEADER));
  out.Write(colours.data(), static_cast<UINT>(colours.size()));
  out.Write(mask.data(), static_cast<UINT>(mask.size()));
  out.Close();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const bool labels = argc == 3 && std::strcmp(argv[1], "--labels") == 0;
  const bool workbench = argc == 3 && std::strcmp(argv[1], "--workbench") == 0;
  if (argc != 2 && !labels && !workbench) {
    std::fprintf(stderr, "usage: electrodemaps [--labels | --workbench] <folder>\n");
    return 2;
  }
  const std::string folder = argv[argc - 1];
  const Picture archivist[] = {{16527, 450, 449, 8, "elecmap"}, {16522, 450, 449, 8, "elecmap"},
                               {16534, 675, 673, 24, "elecmap"}, {16524, 450, 450, 8, "elecmap"},
                               {16532, 194, 199, 24, "elecmap"}, {16533, 198, 196, 24, "elecmap"}};
  const Picture display[] = {{16647, 450, 449, 8, "displaymontage"}};
  const Picture* first = workbench ? display : archivist;
  const size_t count = workbench ? std::size(display) : std::size(archivist);
  for (const Picture* picture = first; picture != first + count; ++picture) {
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bitmap;
    bitmap.CreateBitmap(picture->width, picture->height, 1, 32, nullptr);
    CBitmap* old = dc.SelectObject(&bitmap);
    CRect all(0, 0, picture->width, picture->height);
    dc.FillSolidRect(&all, kWhite);
    std::unique_ptr<CElectrodeMapDef> def;
    switch (picture->id) {
      case 16532:
        DrawSphere(dc);
        break;
      case 16533:
        DrawMapGrid(dc);
        break;
      case 16527:
        DrawHead(dc, {kBlack, kWhite, kOlive}, 1.0);
        def = std::make_unique<C1020ElectrodeMapDefA>();
        break;
      case 16522:
        DrawHead(dc, {kBlack, kWhite, kGreen}, 1.0);
        def = std::make_unique<C1010ElectrodeMapDefA>();
        break;
      case 16534:
        DrawHead(dc, {kBlack, kWhite, kOlive}, 1.5);
        def = std::make_unique<C1020ElectrodeMapDefAICU>();
        break;
      case 16647:
        // The display-montage bar's head carries no labels of its own: the bar draws the boxes of whichever
        // of the four head maps fits the montage, all drawn around the same centre.
        dc.FillSolidRect(&all, kDarkGrey);
        DrawHead(dc, {kOrange, kOlive, kOlive}, 1.0);
        break;
      default:
        DrawBody(dc);
        def = std::make_unique<CBodyElectrodeMapDef>();
        break;
    }
    if (labels && def) DrawLabels(dc, *def, picture->id == 16534 ? 21 : 14);
    dc.SelectObject(old);
    const std::string path = folder + "/" + picture->prefix + std::to_string(picture->id) + ".bmp";
    if (!WriteBitmapFile(path, dc.GetSafeHdc(), static_cast<HBITMAP>(bitmap.GetSafeHandle()), *picture)) {
      std::fprintf(stderr, "electrodemaps: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  if (workbench) {
    const int side = 32;
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bitmap;
    bitmap.CreateBitmap(side, side, 1, 32, nullptr);
    CBitmap* old = dc.SelectObject(&bitmap);
    DrawCloseCross(dc, side);
    dc.SelectObject(old);
    const std::string path = folder + "/closebar16584.ico";
    if (!WriteIconFile(path, dc.GetSafeHdc(), static_cast<HBITMAP>(bitmap.GetSafeHandle()), side)) {
      std::fprintf(stderr, "electrodemaps: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
