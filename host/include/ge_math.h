// Vector and Matrix of the plug-in interface.
// Matrix convention: M * p = off + p.x * v1 + p.y * v2 + p.z * v3; A * B applies B first.
#pragma once
#include <cmath>
#include "ge_types.h"

// Operators and small helpers stay one per line, as tables of their formulas.
// clang-format off

struct Vector
{
  Real x, y, z;
  Vector() : x(0.0), y(0.0), z(0.0) {}
  explicit Vector(Real v) : x(v), y(v), z(v) {}
  Vector(Real ax, Real ay, Real az) : x(ax), y(ay), z(az) {}

  Vector& operator+=(const Vector& b) { x += b.x; y += b.y; z += b.z; return *this; }
  Vector& operator-=(const Vector& b) { x -= b.x; y -= b.y; z -= b.z; return *this; }
  Vector& operator*=(Real s) { x *= s; y *= s; z *= s; return *this; }
  Vector& operator/=(Real s) { x /= s; y /= s; z /= s; return *this; }
  Real& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
  Real operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
};

inline Vector operator+(const Vector& a, const Vector& b) { return Vector(a.x + b.x, a.y + b.y, a.z + b.z); }
inline Vector operator-(const Vector& a, const Vector& b) { return Vector(a.x - b.x, a.y - b.y, a.z - b.z); }
inline Vector operator-(const Vector& a) { return Vector(-a.x, -a.y, -a.z); }
inline Vector operator*(const Vector& a, Real s) { return Vector(a.x * s, a.y * s, a.z * s); }
inline Vector operator*(Real s, const Vector& a) { return Vector(a.x * s, a.y * s, a.z * s); }
inline Vector operator/(const Vector& a, Real s) { return Vector(a.x / s, a.y / s, a.z / s); }
// Dot product, as the interface writes it.
inline Real operator*(const Vector& a, const Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// Cross product, as the interface writes it.
inline Vector operator%(const Vector& a, const Vector& b)
{
  return Vector(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
// Component-wise product.
inline Vector operator^(const Vector& a, const Vector& b) { return Vector(a.x * b.x, a.y * b.y, a.z * b.z); }
inline bool operator==(const Vector& a, const Vector& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
inline bool operator!=(const Vector& a, const Vector& b) { return !(a == b); }

inline Real Dot(const Vector& a, const Vector& b) { return a * b; }
inline Vector Cross(const Vector& a, const Vector& b) { return a % b; }
inline Real Len(const Vector& v) { return std::sqrt(v * v); }
inline Real LenSquare(const Vector& v) { return v * v; }
// A zero vector stays zero.
inline Vector operator!(const Vector& v)
{
  Real l = Len(v);
  return l > 0.0 ? v / l : v;
}
inline Real VectorMax(const Vector& v) { return std::fmax(v.x, std::fmax(v.y, v.z)); }
inline Real VectorMin(const Vector& v) { return std::fmin(v.x, std::fmin(v.y, v.z)); }

struct Matrix
{
  Vector off, v1, v2, v3;
  Matrix() : off(), v1(1, 0, 0), v2(0, 1, 0), v3(0, 0, 1) {}
  Matrix(const Vector& o, const Vector& a, const Vector& b, const Vector& c) : off(o), v1(a), v2(b), v3(c) {}
};

inline Vector operator*(const Matrix& m, const Vector& p) { return m.off + m.v1 * p.x + m.v2 * p.y + m.v3 * p.z; }
// Applies only the axes, for directions and normals.
inline Vector operator^(const Vector& p, const Matrix& m) { return m.v1 * p.x + m.v2 * p.y + m.v3 * p.z; }
inline Matrix operator*(const Matrix& a, const Matrix& b)
{
  return Matrix(a * b.off, b.v1 ^ a, b.v2 ^ a, b.v3 ^ a);
}
inline bool operator==(const Matrix& a, const Matrix& b)
{
  return a.off == b.off && a.v1 == b.v1 && a.v2 == b.v2 && a.v3 == b.v3;
}
inline bool operator!=(const Matrix& a, const Matrix& b) { return !(a == b); }

inline Real Determinant(const Matrix& m) { return m.v1 * (m.v2 % m.v3); }

// m's inverse into *inverse; FALSE, leaving *inverse as it was, when m has none that a Real can hold (its axes
// dependent or not finite, or its inverse overflowing). Axes of any length a Real holds are inverted: axes far from
// unit length are scaled by powers of two first, so neither the determinant nor the products overflow or underflow.
Bool InvertMatrix(const Matrix& m, Matrix* inverse);

// The inverse of a singular matrix is the identity.
inline Matrix operator!(const Matrix& m)
{
  Matrix inverse;
  return InvertMatrix(m, &inverse) ? inverse : Matrix();
}

// clang-format on

// Matrices without an inverse. `!m` of a singular matrix is the identity, which would write world positions into an
// object's space unchanged; code that maps world positions into an object goes through WorldToLocal instead.

// The number of axes m keeps (0 to 3): 3 when it is invertible; a singular value of at most kMatrixRankTolerance
// times the largest counts as collapsed, so a matrix of zero axes keeps none.
const Real kMatrixRankTolerance = 1e-12;
LONG MatrixRank(const Matrix& m);
// The pseudo-inverse of m restricted to the axes it keeps: world q goes to the shortest local p whose image m * p
// lies nearest to q. For an invertible m it is the inverse; for a matrix of zero axes it sends everything to 0.
Matrix PseudoInverse(const Matrix& m);

// World positions and matrices into the space of an object (or a parent) whose global matrix is m: through !m when
// m is invertible, otherwise through its pseudo-inverse, so that what the object can hold lands where it should and
// a local position keeps its coordinates along the collapsed axes.
class WorldToLocal
{
public:
  explicit WorldToLocal(const Matrix& m);
  LONG Rank() const { return rank_; }
  Bool Invertible() const { return rank_ == 3; }
  // FALSE when m keeps no axis: no world position can be held.
  Bool CanHold() const { return rank_ > 0; }
  // !m, or the pseudo-inverse.
  const Matrix& Inverse() const { return inverse_; }
  // A new local position for world (a point that has no local position yet).
  Vector operator*(const Vector& world) const { return inverse_ * world; }
  // Local moved so that m takes it as near world as it can: local + m⁺ (world - m local). Coordinates along the
  // collapsed axes stay; with an invertible m this is !m * world.
  Vector Keeping(const Vector& local, const Vector& world) const;
  // The same for a local matrix (offset and axes) whose global one should become world.
  Matrix Keeping(const Matrix& local, const Matrix& world) const;

private:
  Matrix m_;
  Matrix inverse_;
  LONG rank_;
};

// clang-format off
inline Real Abs(Real v) { return std::fabs(v); }
inline Real Sqrt(Real v) { return std::sqrt(v); }
inline Real Sin(Real v) { return std::sin(v); }
inline Real Cos(Real v) { return std::cos(v); }
inline Real Rad(Real deg) { return deg * (pi / 180.0); }
inline Real Deg(Real rad) { return rad * (180.0 / pi); }
template <class T> inline T ClampValue(T v, T lo, T hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline Real FMin(Real a, Real b) { return a < b ? a : b; }
inline Real FMax(Real a, Real b) { return a > b ? a : b; }
inline LONG LMin(LONG a, LONG b) { return a < b ? a : b; }
inline LONG LMax(LONG a, LONG b) { return a > b ? a : b; }
// clang-format on
