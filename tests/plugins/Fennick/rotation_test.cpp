// The duplicate generator's axis rotations against Rodrigues' formula and its step between copies.
#include <gtest/gtest.h>

#include "fennick.h"
#include "rotation_oracle.h"

using namespace fennick_test;

TEST(FennickRotation, EveryAxisCodeTurnsLikeTheOracle)
{
  const Matrix m(Vector(10, -20, 30), Vector(1, 2, 0), Vector(0, 1, -3), Vector(0.5, 0, 2));
  for (LONG code : {0, 1, 2, 3, 4, 5, 6, 7, -1})
    for (Real angle : {0.0, 0.3, 1.5707963267948966, -2.0, 4.0})
    {
      Matrix r = AxisRotation(code, angle);
      EXPECT_EQ(r.off, Vector()) << code;
      EXPECT_TRUE(Near(r * m, TurnMatrix(m, AxisOfCode(code), angle))) << "code " << code << " angle " << angle;
    }
}

TEST(FennickRotation, StepSpreadsTheRangeAndStopsShortOfWholeTurns)
{
  const Real pi = 3.141592653589793;
  struct Case
  {
    LONG count;
    Real start, end, step;
  };
  const Case cases[] = {
    {4, 0.0, 2 * pi, pi / 2},                         // whole turn: the last copy stops one step short
    {3, 0.0, pi, pi / 2},                             // open range: the last copy lands on the end
    {5, 1.0, 1.0, 0.0},                               // no range counts as whole turns
    {3, 0.0, 2 * pi - 0.0005, (2 * pi - 0.0005) / 3}, // within the tolerance of a turn
    {3, 0.0, 2 * pi - 0.002, (2 * pi - 0.002) / 2},   // outside it
    {2, 0.0, -4 * pi, -2 * pi},                       // two turns backwards
    {4, 0.5, 0.5 + 3 * pi, 3 * pi / 3},               // one and a half turns
    {1, 0.0, pi, 0.0},
    {0, 0.0, pi, 0.0},
    {-2, 0.0, pi, 0.0},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(DuplicateStep(c.count, c.start, c.end), c.step, 1e-12) << c.count << " " << c.end;
}
