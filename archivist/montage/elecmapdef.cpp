/*
 * Fills the electrode maps from two tables, one for the head and one for the body, and derives the
 * standard head positions from the same head rows. Rows1020 picks the 10-20 electrodes out of the
 * longer 10-10 table, so a name or point changed in such a row changes in both systems. Each
 * constructor walks its rows in order and hands name and box to SetElectrodeAt, which makes the
 * row order the electrode index. The position arrays keep the same order, so one index fits both a
 * head map and the array of its system.
 */
#include "archivist/montage/elecmapdef.h"

#include <array>
#include <cmath>

namespace {

// The points in the tables are pixels of these pictures, so a bitmap redrawn in another size or
// layout needs new points too.
constexpr UINT kHeadBitmap1020 = 16527;
constexpr UINT kHeadBitmap1010 = 16522;
constexpr UINT kBodyBitmap = 16524;
constexpr UINT kHeadBitmapIcu = 16534;
// Must equal the number of rows in kBodyRows: more rows do not compile, and fewer leave trailing
// entries with a null name at 0,0.
constexpr UINT kNumBodyElectrodes = 18;

// Size of a label box on the head pictures and on the body picture (pixels).
constexpr int kLabelWidth = 24;
constexpr int kBodyLabelWidth = 32;
constexpr int kDefinitionLabelHeight = 15;
// The intensive-care picture is the 10-20 head enlarged by this factor, with larger boxes.
constexpr double kIcuScale = 1.5;
constexpr int kIcuLabelWidth = 36;
// 15 times 1.5 is 22.5, taken up to 23; the width 24 gives exactly 36. Neither is computed from
// kIcuScale, so a new factor means changing both by hand.
constexpr int kIcuLabelHeight = 23;

// x and y are the top-left corner of the label box, not its centre. A row missing from the full
// table would be filled with zeros and, with a 10-20 index of 0, would take the place of Loc in
// Rows1020.
struct HeadRow {
  const char* nameA;
  const char* nameB;
  int x;
  int y;
  int index1020;  // place in the 10-20 tables; -1 for electrodes of the 10-10 system only
  // Radius, angle down from the top of the head, then angle round it, in degrees: Cz is 0 from the
  // top, C4 is 45 down at 0 round, Fpz 90 down at 90, C3 45 down at 180 and Oz 90 down at 270.
  CPolar3D position;
};

// Every electrode of the head pictures in the order of the 10-10 tables; the 10-20 tables take the rows
// with a 10-20 index, in the order of that index, at the same points.
const HeadRow kHeadRows[kNum1010Electrodes] = {
    {"Loc", "Loc", 131, 26, 0, {-1, 0, 0}},  // 0
    {"Roc", "Roc", 297, 26, 1, {-1, 0, 0}},  // 1
    {"Sp1", "Sp1", 72, 58, 2, {-1, 0, 0}},  // 2
    {"Sp2", "Sp2", 356, 58, 3, {-1, 0, 0}},  // 3
    {"Nz", "Nz", 213, 29, -1, {1, 112.5, 90}},  // 4
    {"Fp1", "Fp1", 166, 68, 4, {1, 90, 108}},  // 5
    {"Fpz", "Fpz", 213, 59, 5, {1, 90, 90}},  // 6
    {"Fp2", "Fp2", 261, 68, 6, {1, 90, 72}},  // 7
    {"AF7", "AF7", 121, 92, -1, {1, 90, 126}},  // 8
    {"AF3", "AF3", 168, 104, -1, {1, 76.8, 118}},  // 9
    {"AFz", "AFz", 213, 110, -1, {1, 67.5, 90}},  // 10
    {"AF4", "AF4", 259, 104, -1, {1, 76.8, 62}},  // 11
    {"AF8", "AF8", 306, 92, -1, {1, 90, 54}},  // 12
    {"F9", "F9", 62, 110, -1, {1, 103.7, 149.4}},  // 13
    {"F7", "F7", 90, 125, 7, {1, 90, 144}},  // 14
    {"F5", "F5", 121, 135, -1, {1, 76.9, 136.9}},  // 15
    {"F3", "F3", 150, 142, 8, {1, 64, 129.1}},  // 16
    {"F1", "F1", 183, 146, -1, {1, 52.9, 112}},  // 17
    {"Fz", "Fz", 213, 150, 9, {1, 45, 90}},  // 18
    {"F2", "F2", 244, 146, -1, {1, 52.9, 68}},  // 19
    {"F4", "F4", 277, 142, 10, {1, 64, 50.9}},  // 20
    {"F6", "F6", 306, 135, -1, {1, 76.9, 43.1}},  // 21
    {"F8", "F8", 337, 125, 11, {1, 90, 36}},  // 22
    {"F10", "F10", 366, 110, -1, {1, 103.7, 30.6}},  // 23
    {"FT9", "FT9", 29, 167, -1, {1, 108.7, 164.3}},  // 24
    {"FT7", "FT7", 63, 172, -1, {1, 90, 162}},  // 25
    {"FC5", "FC5", 101, 176, -1, {1, 71, 157.9}},  // 26
    {"FC3", "FC3", 139, 179, -1, {1, 51.7, 151.3}},  // 27
    {"FC1", "FC1", 175, 182, -1, {1, 33.4, 132.7}},  // 28
    {"FCz", "FCz", 214, 186, -1, {1, 22.5, 90}},  // 29
    {"FC2", "FC2", 252, 182, -1, {1, 33.4, 47.3}},  // 30
    {"FC4", "FC4", 288, 179, -1, {1, 51.7, 28.7}},  // 31
    {"FC6", "FC6", 326, 176, -1, {1, 71, 22.1}},  // 32
    {"FT8", "FT8", 364, 172, -1, {1, 90, 18}},  // 33
    {"FT10", "FT10", 398, 167, -1, {1, 108.7, 15.7}},  // 34
    {"A1", "A1", 1, 219, 12, {-1, 120, 180}},  // 35
    {"T9", "T9", 28, 219, -1, {1, 112.5, 180}},  // 36
    {"T3", "T7", 55, 219, 13, {1, 90, 180}},  // 37
    {"C5", "C5", 94, 219, -1, {1, 62.5, 180}},  // 38
    {"C3", "C3", 135, 219, 14, {1, 45, 180}},  // 39
    {"C1", "C1", 175, 219, -1, {1, 22.5, 180}},  // 40
    {"Cz", "Cz", 213, 219, 15, {1, 0, 0}},  // 41
    {"C2", "C2", 252, 219, -1, {1, 22.5, 0}},  // 42
    {"C4", "C4", 292, 219, 16, {1, 45, 0}},  // 43
    {"C6", "C6", 333, 219, -1, {1, 62.5, 0}},  // 44
    {"T4", "T8", 372, 219, 17, {1, 90, 0}},  // 45
    {"T10", "T10", 399, 219, -1, {1, 112.5, 0}},  // 46
    {"A2", "A2", 426, 219, 18, {-1, 120, 0}},  // 47
    {"TP9", "TP9", 29, 272, -1, {1, 108.7, 195.7}},  // 48
    {"TP7", "TP7", 63, 267, -1, {1, 90, 198}},  // 49
    {"CP5", "CP5", 101, 263, -1, {1, 71, 202.1}},  // 50
    {"CP3", "CP3", 139, 260, -1, {1, 51.7, 208.7}},  // 51
    {"CP1", "CP1", 175, 257, -1, {1, 33.4, 227.3}},  // 52
    {"CPz", "CPz", 214, 253, -1, {1, 22.5, 270}},  // 53
    {"CP2", "CP2", 252, 257, -1, {1, 33.4, 312.7}},  // 54
    {"CP4", "CP4", 288, 260, -1, {1, 51.7, 331.3}},  // 55
    {"CP6", "CP6", 326, 263, -1, {1, 71, 337.9}},  // 56
    {"TP8", "TP8", 364, 267, -1, {1, 90, 342}},  // 57
    {"TP10", "TP10", 399, 272, -1, {1, 108.7, 344.3}},  // 58
    {"P9", "P9", 62, 327, -1, {1, 103.7, 210.6}},  // 59
    {"T5", "P7", 90, 314, 19, {1, 90, 216}},  // 60
    {"P5", "P5", 121, 304, -1, {1, 76.9, 223.1}},  // 61
    {"P3", "P3", 150, 297, 20, {1, 64, 230.9}},  // 62
    {"P1", "P1", 183, 293, -1, {1, 52.9, 248}},  // 63
    {"Pz", "Pz", 213, 289, 21, {1, 45, 270}},  // 64
    {"P2", "P2", 244, 293, -1, {1, 52.9, 292}},  // 65
    {"P4", "P4", 277, 297, 22, {1, 64, 309.1}},  // 66
    {"P6", "P6", 306, 304, -1, {1, 76.9, 316.9}},  // 67
    {"T6", "P8", 337, 314, 23, {1, 90, 324}},  // 68
    {"P10", "P10", 366, 327, -1, {1, 103.7, 329.4}},  // 69
    {"PO7", "PO7", 121, 347, -1, {1, 90, 234}},  // 70
    {"PO3", "PO3", 168, 335, -1, {1, 76.8, 242}},  // 71
    {"POz", "POz", 213, 329, -1, {1, 67.5, 270}},  // 72
    {"PO4", "PO4", 259, 335, -1, {1, 76.8, 298}},  // 73
    {"PO8", "PO8", 306, 347, -1, {1, 90, 306}},  // 74
    {"O1", "O1", 166, 371, 24, {1, 90, 252}},  // 75
    {"Oz", "Oz", 213, 380, 25, {1, 90, 270}},  // 76
    {"O2", "O2", 261, 371, 26, {1, 90, 288}},  // 77
    {"Iz", "Iz", 213, 408, -1, {1, 112.5, 270}},  // 78
    {"REF", "REF", 344, 387, 27, {-1, 0, 0}},  // 79
    {"T1", "T1", 28, 95, 28, {-1, 0, 0}},  // 80
    {"T2", "T2", 399, 95, 29, {-1, 0, 0}},  // 81
    {"Cb1", "Cb1", 50, 370, 30, {-1, 0, 0}},  // 82
    {"Cb2", "Cb2", 380, 370, 31, {-1, 0, 0}},  // 83
};

struct BodyRow {
  const char* name;
  int x;
  int y;
};

// The figure faces the viewer, so its right side is on the left of the picture: Rleg is at x 93
// and Lleg at 216, whereas on the head Loc is left of Roc. The place in this list is the index, 0
// for Roc to 17 for Bpos, so an inserted row renumbers all that follow.
const BodyRow kBodyRows[kNumBodyElectrodes] = {
    {"Roc", 72, 38},   {"Loc", 231, 36},  {"Nasl", 60, 69},  {"Oral", 71, 99},  {"Chin", 231, 78},
    {"Ecg", 230, 123}, {"Thor", 70, 141}, {"Abdo", 69, 171}, {"Rleg", 93, 281}, {"Lleg", 216, 281},
    {"Legs", 153, 362}, {"Ps", 370, 39},  {"Mic", 370, 90},  {"Temp", 370, 143}, {"SpO2", 370, 195},
    {"Hr", 370, 247},  {"Pap", 370, 303}, {"Bpos", 370, 359},
};

// The rows of the 10-20 tables, in 10-20 order.
std::array<const HeadRow*, kNum1020Electrodes> Rows1020() {
  std::array<const HeadRow*, kNum1020Electrodes> rows{};
  for (const HeadRow& row : kHeadRows)
    if (row.index1020 >= 0) rows[static_cast<size_t>(row.index1020)] = &row;
  // Each index from 0 to 31 has to occur exactly once in kHeadRows. A gap would leave a null
  // pointer, which the users of this list dereference without a check, and of two rows with the
  // same index the later would win.
  return rows;
}

// The right and bottom edges lie just outside the box: Cz at 213,219 with width 24 gives 213,219
// to 237,234.
RECT LabelAt(int x, int y, int width) { return RECT{x, y, x + width, y + kDefinitionLabelHeight}; }

}  // namespace

// Made from the head rows above, which are initialised first (same unit, earlier definition).
const std::array<CPolar3D, kNum1010Electrodes> k1010ElectrodePositions = [] {
  std::array<CPolar3D, kNum1010Electrodes> positions;
  for (size_t i = 0; i < positions.size(); ++i) positions[i] = kHeadRows[i].position;
  return positions;
}();

// An index belongs to one system only: Cz is 15 here but 41 in the 10-10 array. Static objects of
// other units cannot count on either array being filled while they are being initialised
// themselves.
const std::array<CPolar3D, kNum1020Electrodes> k1020ElectrodePositions = [] {
  std::array<CPolar3D, kNum1020Electrodes> positions;
  const auto rows = Rows1020();
  for (size_t i = 0; i < positions.size(); ++i) positions[i] = rows[i]->position;
  return positions;
}();

// The index is not checked; the constructors below reach 83 at most, within the 128 slots.
void CElectrodeMapDef::SetElectrodeAt(UINT index, const char* name, RECT rect) {
  m_electrodeNames[index] = name;
  m_electrodeRects[index] = rect;
}

C1020ElectrodeMapDefA::C1020ElectrodeMapDefA() : CElectrodeMapDef(kHeadBitmap1020, kNum1020Electrodes) {
  UINT i = 0;
  for (const HeadRow* row : Rows1020()) SetElectrodeAt(i++, row->nameA, LabelAt(row->x, row->y, kLabelWidth));
}

// Same indices and boxes as A, only the names differ: index 13 is T3 there and T7 here. An index
// therefore keeps its meaning when the picture switches between A and B, but a stored name may not
// be found.
C1020ElectrodeMapDefB::C1020ElectrodeMapDefB() : CElectrodeMapDef(kHeadBitmap1020, kNum1020Electrodes) {
  UINT i = 0;
  for (const HeadRow* row : Rows1020()) SetElectrodeAt(i++, row->nameB, LabelAt(row->x, row->y, kLabelWidth));
}

// The count given to the base class has to match the rows walked here, since GetNumElectrodes is
// the only bound that users of the map have.
C1010ElectrodeMapDefA::C1010ElectrodeMapDefA() : CElectrodeMapDef(kHeadBitmap1010, kNum1010Electrodes) {
  UINT i = 0;
  for (const HeadRow& row : kHeadRows) SetElectrodeAt(i++, row.nameA, LabelAt(row.x, row.y, kLabelWidth));
}

C1010ElectrodeMapDefB::C1010ElectrodeMapDefB() : CElectrodeMapDef(kHeadBitmap1010, kNum1010Electrodes) {
  UINT i = 0;
  for (const HeadRow& row : kHeadRows) SetElectrodeAt(i++, row.nameB, LabelAt(row.x, row.y, kLabelWidth));
}

CBodyElectrodeMapDef::CBodyElectrodeMapDef() : CElectrodeMapDef(kBodyBitmap, kNumBodyElectrodes) {
  UINT i = 0;
  for (const BodyRow& row : kBodyRows) SetElectrodeAt(i++, row.name, LabelAt(row.x, row.y, kBodyLabelWidth));
}

C1020ElectrodeMapDefAICU::C1020ElectrodeMapDefAICU() : CElectrodeMapDef(kHeadBitmapIcu, kNum1020Electrodes) {
  UINT i = 0;
  for (const HeadRow* row : Rows1020()) {
    // Rounded up to whole pixels: Loc at 131,26 becomes 196.5 and 39, so its box starts at 197,39
    // and ends at 233,62. The index stays that of the 10-20 tables.
    const int left = static_cast<int>(std::ceil(kIcuScale * row->x));
    const int top = static_cast<int>(std::ceil(kIcuScale * row->y));
    SetElectrodeAt(i++, row->nameA, RECT{left, top, left + kIcuLabelWidth, top + kIcuLabelHeight});
  }
}
