// The numerical core of smoothing: a discrete Laplace operator L over the points with one of five
// weight schemes, and implicit (backward Euler) diffusion of the free points, one sparse system per
// iteration solved for every coordinate: (I + (S / n) diag(w) L) x_new = x_old, fixed neighbours on the
// right. The matrix is the same for every coordinate, so it is factorised once per iteration, and not
// again while it stays the same from one iteration to the next.
#pragma once
#include "api.h"
#include "mycontainersarray.h"
#include "smooth.h"
#include "smoothsystem.h"
#include "sparseMatrix.h"

Bool IsSmoothingScheme(LONG scheme);
// The cotangent schemes work on triangles: their callers split quads.
inline Bool SchemeNeedsTriangles(LONG scheme)
{
  return scheme == SMOOTH_SCHEME_COTANGENT_AREA || scheme == SMOOTH_SCHEME_COTANGENT_SUM;
}

// The effective strength S both callers hand to the run: the strength setting scaled per scheme
// (x100 inverse length, x20 cotangent over area), squared with the squared operator.
Real SmoothingStrength(Real strength, LONG scheme, Bool squared);

// Smooths the free points' positions (values null) or a vertex map's values in place. An iteration
// changes the values only when every solve of it succeeded; a failure ends the run. An unknown scheme
// or fewer than one iteration changes nothing. thread: asked after each iteration (null never breaks).
void RunSmoothingIterations(SmoothSystem* system, SReal* values, Real strength, LONG scheme, LONG iterations,
                            BaseThread* thread, Bool squared);

// Builds L (pointCount x pointCount) for the scheme from the current positions. FALSE for an unknown
// scheme or when memory runs out.
Bool BuildSmoothingOperator(const SmoothSystem* system, LONG scheme, SparseMatrix& L);

// Cotangents of the angles at a, b, c and the mixed Voronoi areas of the three corners; a degenerate
// triangle gives 1 for all six.
void CotangentWeights(const Vector& a, const Vector& b, const Vector& c, Real cotangents[3], Real areas[3]);

// Fills A (unknownCount square) and b for one coordinate: source[i * stride] is point i's value.
// A free point without any operator entry gets the identity row (it keeps its value).
Bool AssembleSmoothingSystem(const SmoothSystem* system, Real step, const SparseMatrix& L, const Real* source,
                             LONG stride, SparseMatrix& A, ContainerArray<Real>& b);
// Fills only b, as AssembleSmoothingSystem does: the right-hand side of another coordinate of the same system.
Bool AssembleSmoothingRightHandSide(const SmoothSystem* system, Real step, const SparseMatrix& L, const Real* source,
                                    LONG stride, ContainerArray<Real>& b);
