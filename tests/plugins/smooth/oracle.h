// Dense reference of the smoothing run, written from the textbook formulas with plain containers:
// point roles from sets and rings, edges from a map, angles from atan2, the operator as a dense matrix,
// and each implicit step solved by Gaussian elimination.
#pragma once
#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "meshes.h"

namespace oracle
{
// FindRoles also uses -1 for a free point until it numbers the free points 0, 1, 2, ... in point
// order.
const int kOutside = -4, kFixed = -2;

struct Roles
{
  std::vector<int> marks;     // -4 outside, -2 fixed, else the unknown's index
  std::vector<bool> selected; // polygons that take part
  int unknowns = 0;
};

typedef std::pair<int, int> Edge;

inline int Corner(const CPolygon& p, int i)
{
  const LONG corners[4] = {p.a, p.b, p.c, p.d};
  // The mask wraps index 4 to corner 0, so side 3 runs from d back to a.
  return corners[i & 3];
}

// Sides of a polygon that carry an edge: side 2 of a triangle and collapsed sides do not.
inline std::vector<int> EdgeSides(const CPolygon& p)
{
  std::vector<int> sides;
  for (int s = 0; s < 4; ++s)
    if (!(p.c == p.d && s == 2) && Corner(p, s) != Corner(p, s + 1))
      sides.push_back(s);
  return sides;
}

inline Edge KeyOf(int a, int b)
{
  // Both directions of a side share one key: (5, 2) and (2, 5) both give (2, 5).
  return a < b ? Edge(a, b) : Edge(b, a);
}

inline Roles FindRoles(const meshtest::Mesh& m, const std::vector<float>* weights, bool keepBorder, int rings)
{
  Roles r;
  int n = (int)m.points.size();
  // A corner becomes free when there are no weights or its weight exceeds 0.001; points used by no
  // polygon stay outside.
  std::vector<int> state(n, kOutside); // -1 free, -2 fixed, -4 outside
  for (const CPolygon& p : m.polygons)
    for (int i = 0; i < 4; ++i)
      if (!weights || (double)(*weights)[Corner(p, i)] > 0.001)
        state[Corner(p, i)] = -1;
  r.selected.assign(m.polygons.size(), !weights);
  if (weights)
  {
    // Each pass selects every polygon touching a point not outside and fixes that polygon's
    // outside corners, growing the region by one ring; at least one pass runs. Selection is
    // rewritten each pass, so polygons reached only through the last pass's new fixed points stay
    // unselected.
    for (int ring = 0; ring < std::max(1, rings); ++ring)
    {
      // Writing to a copy keeps points fixed in this pass from selecting polygons until the next
      // pass.
      std::vector<int> next = state;
      for (size_t k = 0; k < m.polygons.size(); ++k)
      {
        bool touches = false;
        for (int i = 0; i < 4; ++i)
          touches = touches || state[Corner(m.polygons[k], i)] != kOutside;
        r.selected[k] = touches;
        if (touches)
          for (int i = 0; i < 4; ++i)
            if (next[Corner(m.polygons[k], i)] == kOutside)
              next[Corner(m.polygons[k], i)] = kFixed;
      }
      state = next;
    }
  }
  if (keepBorder)
  {
    // An edge used by exactly one selected polygon is a border edge; its free ends become fixed.
    std::map<Edge, int> uses;
    for (size_t k = 0; k < m.polygons.size(); ++k)
      if (r.selected[k])
        for (int s : EdgeSides(m.polygons[k]))
          uses[KeyOf(Corner(m.polygons[k], s), Corner(m.polygons[k], s + 1))]++;
    for (const auto& e : uses)
      if (e.second == 1)
        for (int end : {e.first.first, e.first.second})
          if (state[end] == -1)
            state[end] = kFixed;
  }
  r.marks = state;
  for (int i = 0; i < n; ++i)
    if (state[i] == -1)
      r.marks[i] = r.unknowns++;
  return r;
}

inline double Angle(const Vector& at, const Vector& p, const Vector& q)
{
  Vector u = p - at, v = q - at;
  // atan2 of the cross product's length and the dot product gives the angle in [0, pi], accurate
  // even near 0 and pi.
  return std::atan2(Len(u % v), u * v);
}

inline double Cot(double angle)
{
  return std::cos(angle) / std::sin(angle);
}

// Mixed Voronoi area of corner k of triangle t (Meyer et al.).
inline double MixedArea(const Vector t[3], int k)
{
  double angles[3];
  for (int i = 0; i < 3; ++i)
    angles[i] = Angle(t[i], t[(i + 1) % 3], t[(i + 2) % 3]);
  double area = 0.5 * Len((t[1] - t[0]) % (t[2] - t[0]));
  // Obtuse triangle: half the area goes to the obtuse corner and a quarter to each other corner; a
  // right angle is not > pi/2 and takes the formula below.
  for (int i = 0; i < 3; ++i)
    if (angles[i] > pi / 2)
      return i == k ? area / 2 : area / 4;
  int j = (k + 1) % 3, l = (k + 2) % 3;
  // Equilateral triangle of side 1: (cot 60° + cot 60°)/8 ≈ 0.144, a third of its area 0.433.
  return (LenSquare(t[j] - t[k]) * Cot(angles[l]) + LenSquare(t[l] - t[k]) * Cot(angles[j])) / 8.0;
}

inline double PolygonAreaOf(const meshtest::Mesh& m, const CPolygon& p)
{
  const std::vector<Vector>& P = m.points;
  // A quad is split along the diagonal a–c into triangles abc and acd.
  double area = 0.5 * Len((P[p.b] - P[p.a]) % (P[p.c] - P[p.a]));
  if (p.c != p.d)
    area += 0.5 * Len((P[p.c] - P[p.a]) % (P[p.d] - P[p.a]));
  return area;
}

typedef std::vector<std::vector<double>> DenseMatrix;

// The operator over all points by scheme; rows of outside points stay empty.
inline DenseMatrix Operator(const meshtest::Mesh& m, const Roles& roles, int scheme)
{
  int n = (int)m.points.size();
  const std::vector<Vector>& P = m.points;
  std::map<Edge, double> W;
  std::vector<double> D(n, 0.0);
  std::vector<std::set<int>> neighbours(n);
  for (size_t k = 0; k < m.polygons.size(); ++k)
  {
    if (!roles.selected[k])
      continue;
    const CPolygon& p = m.polygons[k];
    for (int s : EdgeSides(p))
    {
      int a = Corner(p, s), b = Corner(p, s + 1);
      neighbours[a].insert(b);
      neighbours[b].insert(a);
      // Gives every edge of a selected polygon an entry, which the 3001 and 3002 pass below
      // reweights.
      W[KeyOf(a, b)] += 0.0;
    }
    // Only corners a, b, c are used, so a quad contributes its first triangle; each corner's
    // cotangent goes to the edge opposite it.
    if (scheme == 3003 || scheme == 3005)
    {
      const int corners[3] = {p.a, p.b, p.c};
      const Vector t[3] = {P[p.a], P[p.b], P[p.c]};
      // A (nearly) flat triangle counts every cotangent and area as 1.
      bool degenerate = LenSquare((t[1] - t[0]) % (t[2] - t[0])) <= 1e-9;
      for (int i = 0; i < 3; ++i)
      {
        int a = corners[(i + 1) % 3], b = corners[(i + 2) % 3];
        double cot = degenerate ? 1.0 : Cot(Angle(t[i], t[(i + 1) % 3], t[(i + 2) % 3]));
        // 3003 divides a row by twice the point's summed mixed areas, 3005 by the summed
        // cotangents of its edges.
        if (scheme == 3003)
          D[corners[i]] += 2.0 * (degenerate ? 1.0 : MixedArea(t, i));
        if (a == b)
          continue; // a side of one point carries no edge
        W[KeyOf(a, b)] += cot;
        if (scheme == 3005)
        {
          D[a] += cot;
          D[b] += cot;
        }
      }
    }
    // The edge weight gains the polygon's area over the side's length and both ends' D gain the
    // length; D is then scaled by twice the neighbour count.
    if (scheme == 3004)
      for (int s : EdgeSides(p))
      {
        int a = Corner(p, s), b = Corner(p, s + 1);
        double length = Len(P[b] - P[a]);
        W[KeyOf(a, b)] += PolygonAreaOf(m, p) / length;
        D[a] += length;
        D[b] += length;
      }
  }
  // 3001: weight 1 and D the neighbour count; 3002: weight 1/length and D the summed edge lengths.
  if (scheme == 3001 || scheme == 3002)
    for (auto& e : W)
    {
      double length = Len(P[e.first.second] - P[e.first.first]);
      e.second = scheme == 3001 ? 1.0 : 1.0 / length;
      double share = scheme == 3001 ? 1.0 : length;
      D[e.first.first] += share;
      D[e.first.second] += share;
    }
  if (scheme == 3004)
    for (int i = 0; i < n; ++i)
      D[i] *= 2.0 * (double)neighbours[i].size();

  // Each edge adds w/D to the diagonal and subtracts it off the diagonal in both rows, so rows sum
  // to zero; edges touching outside points are dropped. Under 3001 a point with 4 neighbours gets
  // 1 on the diagonal and -0.25 per neighbour.
  DenseMatrix L(n, std::vector<double>(n, 0.0));
  for (const auto& e : W)
  {
    int a = e.first.first, b = e.first.second;
    if (roles.marks[a] == kOutside || roles.marks[b] == kOutside)
      continue;
    L[a][b] -= e.second / D[a];
    L[a][a] += e.second / D[a];
    L[b][a] -= e.second / D[b];
    L[b][b] += e.second / D[b];
  }
  return L;
}

inline DenseMatrix Square(const DenseMatrix& L)
{
  size_t n = L.size();
  DenseMatrix R(n, std::vector<double>(n, 0.0));
  for (size_t i = 0; i < n; ++i)
    for (size_t k = 0; k < n; ++k)
      if (L[i][k] != 0.0)
        for (size_t j = 0; j < n; ++j)
          R[i][j] += L[i][k] * L[k][j];
  return R;
}

// Partial pivoting on copies of a and b; an exact zero pivot returns false with x untouched.
inline bool Solve(DenseMatrix a, std::vector<double> b, std::vector<double>& x)
{
  int n = (int)a.size();
  for (int c = 0; c < n; ++c)
  {
    int pivot = c;
    for (int r = c + 1; r < n; ++r)
      if (std::fabs(a[r][c]) > std::fabs(a[pivot][c]))
        pivot = r;
    if (a[pivot][c] == 0.0)
      return false;
    std::swap(a[c], a[pivot]);
    std::swap(b[c], b[pivot]);
    for (int r = c + 1; r < n; ++r)
    {
      double f = a[r][c] / a[c][c];
      for (int k = c; k < n; ++k)
        a[r][k] -= f * a[c][k];
      b[r] -= f * b[c];
    }
  }
  x.assign(n, 0.0);
  for (int r = n - 1; r >= 0; --r)
  {
    double s = b[r];
    for (int k = r + 1; k < n; ++k)
      s -= a[r][k] * x[k];
    x[r] = s / a[r][r];
  }
  return true;
}

// One implicit step per iteration of (I + S_i L) x = x_old over the unknowns, S_i = w_i S / iterations;
// values holds `coordinates` numbers per point and is updated in place.
inline void Smooth(meshtest::Mesh& m, std::vector<double>& values, int coordinates, const std::vector<float>* weights,
                   bool keepBorder, int rings, int scheme, double strength, int iterations, bool squared)
{
  // Roles come once from the mesh as given; the operator is rebuilt every iteration.
  Roles roles = FindRoles(m, weights, keepBorder, rings);
  int n = (int)m.points.size();
  for (int it = 0; it < iterations; ++it)
  {
    DenseMatrix L = Operator(m, roles, scheme);
    if (squared)
      L = Square(L);
    std::vector<std::vector<double>> solutions;
    for (int k = 0; k < coordinates; ++k)
    {
      // A = I + S_i L over the free points; fixed neighbours move to the right side with their
      // current values, and outside points are ignored.
      DenseMatrix A(roles.unknowns, std::vector<double>(roles.unknowns, 0.0));
      std::vector<double> b(roles.unknowns, 0.0);
      for (int i = 0; i < n; ++i)
      {
        int row = roles.marks[i];
        if (row < 0)
          continue;
        // Weight 0.5, strength 100 and 4 iterations give S_i = 12.5.
        double si = (weights ? (double)(*weights)[i] : 1.0) * strength / iterations;
        A[row][row] += 1.0;
        b[row] = values[(size_t)i * coordinates + k];
        for (int j = 0; j < n; ++j)
        {
          if (L[i][j] == 0.0 || roles.marks[j] == kOutside)
            continue;
          if (roles.marks[j] == kFixed)
            b[row] -= si * L[i][j] * values[(size_t)j * coordinates + k];
          else
            A[row][roles.marks[j]] += si * L[i][j];
        }
      }
      std::vector<double> x;
      Solve(A, b, x);
      solutions.push_back(x);
    }
    // Written back only once every coordinate is solved, and only for free points.
    for (int i = 0; i < n; ++i)
      if (roles.marks[i] >= 0)
        for (int k = 0; k < coordinates; ++k)
          values[(size_t)i * coordinates + k] = solutions[k][roles.marks[i]];
    // Only with three coordinates does the mesh move, so only then does the next iteration's
    // operator see smoothed geometry.
    if (coordinates == 3)
      for (int i = 0; i < n; ++i)
        m.points[i] = Vector(values[3 * i], values[3 * i + 1], values[3 * i + 2]);
  }
}

// Taken by value, so the caller's mesh stays unchanged.
inline std::vector<Vector> SmoothPoints(meshtest::Mesh m, const std::vector<float>* weights, bool keepBorder, int rings,
                                        int scheme, double strength, int iterations, bool squared)
{
  std::vector<double> values;
  for (const Vector& p : m.points)
    for (int k = 0; k < 3; ++k)
      values.push_back(p[k]);
  Smooth(m, values, 3, weights, keepBorder, rings, scheme, strength, iterations, squared);
  return m.points;
}
} // namespace oracle
