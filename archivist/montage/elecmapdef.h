// Electrode map definitions: a picture of Archivist's bitmap resources and, for each electrode drawn on it,
// its name and the label box where the map windows draw and hit-test it (pixels of the picture, 0,0 at its
// top-left). An electrode's index is its place in the table; windows report clicks by it and the physical
// montage editor looks standard positions up by it, so each table's order is fixed.
//
// Definitions are filled by their constructors and never change afterwards.
#pragma once

#include <array>

#include "platform/base/cstring.h"
#include "platform/base/geometry.h"
#include "platform/base/object.h"
#include "wavestore/model/physmtg.h"

class CElectrodeMapDef : public CObject {
 public:
  static constexpr UINT kMaxElectrodes = 128;

  ~CElectrodeMapDef() override = default;

  UINT GetBitmapId() const { return m_nBitmapId; }
  UINT GetNumElectrodes() const { return m_nNumElectrodes; }
  // The accessors take an index below GetNumElectrodes() and do not check it. The name stays valid while the
  // definition lives.
  LPCSTR GetElectrodeNameAt(UINT index) const { return m_electrodeNames[index]; }
  CRect GetElectrodeRectAt(UINT index) const { return CRect(m_electrodeRects[index]); }

 protected:
  CElectrodeMapDef(UINT bitmapId, UINT count) : m_nBitmapId(bitmapId), m_nNumElectrodes(count) {}
  void SetElectrodeAt(UINT index, const char* name, RECT rect);

 private:
  UINT m_nBitmapId;
  CString m_electrodeNames[kMaxElectrodes];
  RECT m_electrodeRects[kMaxElectrodes] = {};
  UINT m_nNumElectrodes;
};

// The head seen from above in the 10-20 system (bitmap 16527, 32 electrodes). A has the older temporal
// names T3, T4, T5, T6 where B has T7, T8, P7, P8.
class C1020ElectrodeMapDefA : public CElectrodeMapDef {
 public:
  C1020ElectrodeMapDefA();
  ~C1020ElectrodeMapDefA() override = default;
};
class C1020ElectrodeMapDefB : public CElectrodeMapDef {
 public:
  C1020ElectrodeMapDefB();
  ~C1020ElectrodeMapDefB() override = default;
};
// The head in the 10-10 system (bitmap 16522, 84 electrodes); A and B named as above.
class C1010ElectrodeMapDefA : public CElectrodeMapDef {
 public:
  C1010ElectrodeMapDefA();
  ~C1010ElectrodeMapDefA() override = default;
};
class C1010ElectrodeMapDefB : public CElectrodeMapDef {
 public:
  C1010ElectrodeMapDefB();
  ~C1010ElectrodeMapDefB() override = default;
};
// The standing body with its polygraphic sensors (bitmap 16524, 18 electrodes, label boxes 32 wide).
class CBodyElectrodeMapDef : public CElectrodeMapDef {
 public:
  CBodyElectrodeMapDef();
  ~CBodyElectrodeMapDef() override = default;
};
// The 10-20 head of A, 1.5 times as large for intensive-care screens (bitmap 16534, label boxes 36 x 23).
class C1020ElectrodeMapDefAICU : public CElectrodeMapDef {
 public:
  C1020ElectrodeMapDefAICU();
  ~C1020ElectrodeMapDefAICU() override = default;
};

// Standard places of the electrodes on the head sphere, one per electrode of the 10-20 tables (in their
// order) and of the 10-10 tables. A radius of -1 means no place on the sphere (eye, sphenoidal, reference,
// anterior temporal and cerebellar electrodes; the ears keep their angles). The body has none.
constexpr UINT kNum1020Electrodes = 32;
constexpr UINT kNum1010Electrodes = 84;
extern const std::array<CPolar3D, kNum1020Electrodes> k1020ElectrodePositions;
extern const std::array<CPolar3D, kNum1010Electrodes> k1010ElectrodePositions;
