/*
 * Float arithmetic on matrices, quaternions and vectors, without shared state. Translation sits in
 * the fourth row, as row vectors require. Functions that read a matrix or vector finish the result
 * in locals before storing it, so the output may be the input object. The matrix operators and the
 * affine transform build on D3DXMatrixMultiply, and the three-component transforms go through
 * D3DXVec4Transform. Pointers are used unchecked, except the determinant and the optional parts of
 * the affine transform.
 */
#include <cmath>
#include <cstring>

#include "platform/ui/d3dx9.h"

D3DXMATRIX::D3DXMATRIX(float m11, float m12, float m13, float m14, float m21, float m22, float m23, float m24,
                       float m31, float m32, float m33, float m34, float m41, float m42, float m43, float m44) {
  _11 = m11, _12 = m12, _13 = m13, _14 = m14;
  _21 = m21, _22 = m22, _23 = m23, _24 = m24;
  _31 = m31, _32 = m32, _33 = m33, _34 = m34;
  _41 = m41, _42 = m42, _43 = m43, _44 = m44;
}

D3DXMATRIX D3DXMATRIX::operator*(const D3DXMATRIX& other) const {
  D3DXMATRIX r;
  D3DXMatrixMultiply(&r, this, &other);
  return r;
}

// Passes this as both output and left factor, which relies on D3DXMatrixMultiply working in a
// local.
D3DXMATRIX& D3DXMATRIX::operator*=(const D3DXMATRIX& other) {
  D3DXMatrixMultiply(this, this, &other);
  return *this;
}

// Exact comparison without tolerance: 0 equals -0, and a matrix holding a NaN is not even equal to
// itself.
bool D3DXMATRIX::operator==(const D3DXMATRIX& other) const {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      if (m[i][j] != other.m[i][j]) return false;
  return true;
}

D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* out) {
  *out = D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
  return out;
}

D3DXMATRIX* D3DXMatrixScaling(D3DXMATRIX* out, float sx, float sy, float sz) {
  *out = D3DXMATRIX(sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, sz, 0, 0, 0, 0, 1);
  return out;
}

D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* out, float x, float y, float z) {
  *out = D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1);
  return out;
}

// A positive angle turns y towards z: at 90 degrees the row vector (0, 1, 0) becomes (0, 0, 1).
D3DXMATRIX* D3DXMatrixRotationX(D3DXMATRIX* out, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  *out = D3DXMATRIX(1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1);
  return out;
}

// A positive angle turns z towards x, hence the minus sign in the first row rather than the third.
D3DXMATRIX* D3DXMatrixRotationY(D3DXMATRIX* out, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  *out = D3DXMATRIX(c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1);
  return out;
}

// A positive angle turns x towards y.
D3DXMATRIX* D3DXMatrixRotationZ(D3DXMATRIX* out, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  *out = D3DXMATRIX(c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
  return out;
}

// Expects a unit quaternion and does not normalise; another length distorts the result, and all
// zeros give the identity. For a quarter turn about z, z and w are both about 0.7071, so the first
// row becomes (0, 1, 0), as in D3DXMatrixRotationZ.
D3DXMATRIX* D3DXMatrixRotationQuaternion(D3DXMATRIX* out, const D3DXQUATERNION* q) {
  const float x = q->x, y = q->y, z = q->z, w = q->w;
  *out = D3DXMATRIX(1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w), 0,  //
                    2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w), 0,  //
                    2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y), 0,  //
                    0, 0, 0, 1);
  return out;
}

// The order of the factors matters: scaling by 2 and then moving by 5 takes x = 1 to 7, while the
// reverse order takes it to 12.
D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b) {
  D3DXMATRIX r;  // out may be a or b
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r.m[i][j] = a->m[i][0] * b->m[0][j] + a->m[i][1] * b->m[1][j] + a->m[i][2] * b->m[2][j] + a->m[i][3] * b->m[3][j];
  *out = r;
  return out;
}

D3DXMATRIX* D3DXMatrixInverse(D3DXMATRIX* out, float* determinant, const D3DXMATRIX* m) {
  // Cofactors by 2 x 2 sub-determinants of the upper and lower row pairs.
  const float(*a)[4] = m->m;
  // The s values come from rows 0 and 1, the c values from rows 2 and 3. Indices 0 to 5 stand for
  // the column pairs 01, 02, 03, 12, 13 and 23 in both sets.
  const float s0 = a[0][0] * a[1][1] - a[1][0] * a[0][1];
  const float s1 = a[0][0] * a[1][2] - a[1][0] * a[0][2];
  const float s2 = a[0][0] * a[1][3] - a[1][0] * a[0][3];
  const float s3 = a[0][1] * a[1][2] - a[1][1] * a[0][2];
  const float s4 = a[0][1] * a[1][3] - a[1][1] * a[0][3];
  const float s5 = a[0][2] * a[1][3] - a[1][2] * a[0][3];
  const float c5 = a[2][2] * a[3][3] - a[3][2] * a[2][3];
  const float c4 = a[2][1] * a[3][3] - a[3][1] * a[2][3];
  const float c3 = a[2][1] * a[3][2] - a[3][1] * a[2][2];
  const float c2 = a[2][0] * a[3][3] - a[3][0] * a[2][3];
  const float c1 = a[2][0] * a[3][2] - a[3][0] * a[2][2];
  const float c0 = a[2][0] * a[3][1] - a[3][0] * a[2][1];
  // Each s is paired with the c of the two other columns, so the indices add up to 5: s0 from
  // columns 01 goes with c5 from columns 23.
  const float det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
  if (determinant) *determinant = det;
  // Only an exact zero is refused, and out is then left untouched. A nearly singular matrix is
  // still inverted, with large entries. Very small scales can underflow to zero: 1e-16 on three
  // axes has determinant 1e-48, below the float range.
  if (det == 0) return nullptr;
  const float inv = 1.0f / det;
  D3DXMATRIX r;
  // The cofactors are stored transposed. The first two result columns combine input rows 1 and 0
  // with the c values, the last two combine rows 3 and 2 with the s values. The pointer a still
  // refers to m, so out may only be written after the last entry.
  r.m[0][0] = (a[1][1] * c5 - a[1][2] * c4 + a[1][3] * c3) * inv;
  r.m[0][1] = (-a[0][1] * c5 + a[0][2] * c4 - a[0][3] * c3) * inv;
  r.m[0][2] = (a[3][1] * s5 - a[3][2] * s4 + a[3][3] * s3) * inv;
  r.m[0][3] = (-a[2][1] * s5 + a[2][2] * s4 - a[2][3] * s3) * inv;
  r.m[1][0] = (-a[1][0] * c5 + a[1][2] * c2 - a[1][3] * c1) * inv;
  r.m[1][1] = (a[0][0] * c5 - a[0][2] * c2 + a[0][3] * c1) * inv;
  r.m[1][2] = (-a[3][0] * s5 + a[3][2] * s2 - a[3][3] * s1) * inv;
  r.m[1][3] = (a[2][0] * s5 - a[2][2] * s2 + a[2][3] * s1) * inv;
  r.m[2][0] = (a[1][0] * c4 - a[1][1] * c2 + a[1][3] * c0) * inv;
  r.m[2][1] = (-a[0][0] * c4 + a[0][1] * c2 - a[0][3] * c0) * inv;
  r.m[2][2] = (a[3][0] * s4 - a[3][1] * s2 + a[3][3] * s0) * inv;
  r.m[2][3] = (-a[2][0] * s4 + a[2][1] * s2 - a[2][3] * s0) * inv;
  r.m[3][0] = (-a[1][0] * c3 + a[1][1] * c1 - a[1][2] * c0) * inv;
  r.m[3][1] = (a[0][0] * c3 - a[0][1] * c1 + a[0][2] * c0) * inv;
  r.m[3][2] = (-a[3][0] * s3 + a[3][1] * s1 - a[3][2] * s0) * inv;
  r.m[3][3] = (a[2][0] * s3 - a[2][1] * s1 + a[2][2] * s0) * inv;
  *out = r;
  return out;
}

D3DXMATRIX* D3DXMatrixTranspose(D3DXMATRIX* out, const D3DXMATRIX* m) {
  D3DXMATRIX r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r.m[i][j] = m->m[j][i];
  *out = r;
  return out;
}

// The angle is in radians, and zf must differ from zn. With zn 1 and zf 5, depth is 1.25: z = 1
// gives 0, and z = 5 gives 5, which is 1 after division by w = 5. A field of 90 degrees with
// aspect 2 gives yScale 1 and xScale 0.5.
D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* out, float fovY, float aspect, float zn, float zf) {
  const float yScale = 1.0f / std::tan(fovY / 2);
  const float xScale = yScale / aspect;
  const float depth = zf / (zf - zn);
  *out = D3DXMATRIX(xScale, 0, 0, 0, 0, yScale, 0, 0, 0, 0, depth, 1, 0, 0, -zn * depth, 0);
  return out;
}

// Scaling is about the origin, not the centre. With scaling 2, centre (1, 0, 0) and a half turn
// about z, the point (1, 0, 0) goes to (2, 0, 0), (1, 0, 0), (-1, 0, 0) and back to (0, 0, 0).
// Without a rotation the centre has no effect, since both shifts would cancel.
D3DXMATRIX* D3DXMatrixAffineTransformation(D3DXMATRIX* out, float scaling, const D3DXVECTOR3* centre,
                                           const D3DXQUATERNION* rotation, const D3DXVECTOR3* translation) {
  D3DXMATRIX r;
  D3DXMatrixScaling(&r, scaling, scaling, scaling);
  if (rotation) {
    D3DXMATRIX turn;
    D3DXMatrixRotationQuaternion(&turn, rotation);
    if (centre) {
      D3DXMATRIX away;
      D3DXMatrixTranslation(&away, -centre->x, -centre->y, -centre->z);
      r *= away;
    }
    r *= turn;
    if (centre) {
      D3DXMATRIX back;
      D3DXMatrixTranslation(&back, centre->x, centre->y, centre->z);
      r *= back;
    }
  }
  if (translation) {
    // Adding to the fourth row equals multiplying by a translation matrix here, because the fourth
    // column is still (0, 0, 0, 1).
    r.m[3][0] += translation->x;
    r.m[3][1] += translation->y;
    r.m[3][2] += translation->z;
  }
  *out = r;
  return out;
}

// The expanded product of three single-axis quaternions, hence the half angles; the result has
// unit length up to rounding. A yaw of 90 degrees alone gives about (0, 0.7071, 0, 0.7071).
D3DXQUATERNION* D3DXQuaternionRotationYawPitchRoll(D3DXQUATERNION* out, float yaw, float pitch, float roll) {
  const float sy = std::sin(yaw / 2), cy = std::cos(yaw / 2);
  const float sp = std::sin(pitch / 2), cp = std::cos(pitch / 2);
  const float sr = std::sin(roll / 2), cr = std::cos(roll / 2);
  out->x = cy * sp * cr + sy * cp * sr;
  out->y = sy * cp * cr - cy * sp * sr;
  out->z = cy * cp * sr - sy * sp * cr;
  out->w = cy * cp * cr + sy * sp * sr;
  return out;
}

D3DXVECTOR4* D3DXVec4Transform(D3DXVECTOR4* out, const D3DXVECTOR4* v, const D3DXMATRIX* m) {
  // Copied first so that writing out cannot change v when they are the same vector.
  const float in[4] = {v->x, v->y, v->z, v->w};
  float r[4];
  for (int j = 0; j < 4; ++j) r[j] = in[0] * m->m[0][j] + in[1] * m->m[1][j] + in[2] * m->m[2][j] + in[3] * m->m[3][j];
  *out = D3DXVECTOR4(r[0], r[1], r[2], r[3]);
  return out;
}

D3DXVECTOR4* D3DXVec3Transform(D3DXVECTOR4* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
  // The w of 1 makes the matrix's fourth row, its translation, count in full.
  const D3DXVECTOR4 point(v->x, v->y, v->z, 1);
  return D3DXVec4Transform(out, &point, m);
}

D3DXVECTOR3* D3DXVec3TransformCoord(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
  D3DXVECTOR4 r;
  D3DXVec3Transform(&r, v, m);
  *out = D3DXVECTOR3(r.x / r.w, r.y / r.w, r.z / r.w);
  return out;
}
