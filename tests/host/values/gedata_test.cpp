// GeData: type numbers, numeric conversions, deep-copied custom values and failed copies that leak nothing.
#include <gtest/gtest.h>

#include "api.h"
#include "host_memory.h"
#include "host_values.h"

namespace
{
// A custom value that counts its live copies, to prove deep copies and releases.
class Counted : public CustomDataType
{
public:
  // Registered below as a custom type ID; a GeData built from a Counted reports this ID as its
  // type, and GetCustomDataType is asked for it by this ID.
  static constexpr LONG kId = 1999001;
  // Constructions minus destructions over the whole file, never reset; the test only checks it
  // where every earlier Counted is gone.
  static int live;
  std::vector<int> values;
  Counted() { ++live; }
  // Copies only the vector, so a clone compares equal but changes independently; each copy adds
  // one to live.
  Counted(const Counted& o) : CustomDataType(), values(o.values) { ++live; }
  ~Counted() override { --live; }
  LONG GetCustomDataTypeId() const override { return kId; }
  // Copying a GeData goes through this clone, as the count of three below shows: the original, a's
  // value and b's value.
  CustomDataType* Clone() const override { return new Counted(*this); }
  Bool IsEqual(const CustomDataType& other) const override
  {
    // The cast relies on other being a Counted.
    return values == static_cast<const Counted&>(other).values;
  }
};
int Counted::live = 0;
} // namespace

TEST(GeData, TypeNumbersOfEveryKind)
{
  BaseContainer bc;
  struct Case
  {
    GeData value;
    LONG type;
  } cases[] = {
    {GeData(), 0},
    {GeData((LONG)3), 15},
    {GeData(2.5), 19},
    {GeData(BaseTime(1.0)), 22},
    {GeData(Vector(1, 2, 3)), 23},
    {GeData(Matrix()), 25},
    {GeData(String("s")), 130},
    {GeData(Filename("f")), 131},
    {GeData(bc), 132},
    {GeData(BaseLink()), 133},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.value.GetType(), c.type);
  // The ID constants are fixed numbers that the test pins down.
  EXPECT_EQ(DA_CUSTOMDATATYPE, 1000000);
  EXPECT_EQ(DA_MISSINGPLUG, 257);
  EXPECT_EQ(DA_BYTEARRAY, 128);
}

TEST(GeData, NumericConversions)
{
  struct Case
  {
    GeData value;
    LONG asLong;
    Real asReal;
    Bool asBool;
  } cases[] = {
    {GeData((LONG)7), 7, 7.0, TRUE},        {GeData((LONG)0), 0, 0.0, FALSE},     {GeData(2.9), 2, 2.9, TRUE},
    {GeData(-2.9), -2, -2.9, TRUE},         {GeData(0.25), 0, 0.25, TRUE}, // a non-zero real is true even when it truncates to 0
    {GeData(1e20), 2147483647, 1e20, TRUE}, {GeData(String("5")), 0, 0.0, FALSE},
  };
  // GetLong truncates toward zero and saturates: -2.9 gives -2 and 1e20 gives the LONG maximum. A
  // String value gives 0 and FALSE from every numeric accessor.
  for (const Case& c : cases)
  {
    EXPECT_EQ(c.value.GetLong(), c.asLong);
    EXPECT_DOUBLE_EQ(c.value.GetReal(), c.asReal);
    EXPECT_EQ(c.value.GetBool(), c.asBool);
  }
}

TEST(GeData, CustomValuesAreDeepCopiedAndReleased)
{
  // Registration must come before CreateCustomData can build this ID; a second registration of the
  // same ID is refused.
  ASSERT_TRUE(host::values::RegisterCustomDataType(Counted::kId, []() -> CustomDataType* { return new Counted(); }));
  EXPECT_FALSE(host::values::RegisterCustomDataType(Counted::kId, []() -> CustomDataType* { return nullptr; }));
  host::memory::Watch watch;
  {
    Counted original;
    original.values = {1, 2};
    GeData a(Counted::kId, original);
    EXPECT_EQ(a.GetType(), Counted::kId);
    GeData b = a;
    // Growing b's value must leave a's at two elements, which proves the copy was deep.
    static_cast<Counted*>(b.GetCustomDataType(Counted::kId))->values.push_back(3);
    EXPECT_EQ(static_cast<Counted*>(a.GetCustomDataType(Counted::kId))->values.size(), 2u);
    EXPECT_NE(a, b);
    // Asking for another type ID yields nullptr rather than a cast of the wrong object.
    EXPECT_EQ(a.GetCustomDataType(CUSTOMDATATYPE_SPLINE), nullptr);
    EXPECT_EQ(Counted::live, 3);
    // Assignment clones a's value into b and releases b's old one, so the live count stays at
    // three.
    b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(Counted::live, 3);
    GeData created;
    created.SetCustomDataTypeOwned(host::values::CreateCustomData(Counted::kId));
    EXPECT_EQ(created.GetType(), Counted::kId);
  }
  // Leaving the scope destroys the values held by a, b and created as well as original.
  EXPECT_EQ(Counted::live, 0);
  EXPECT_EQ(watch.LeakedBlocks(), 0);
}

TEST(GeData, FailedCustomCopyGivesNilAndLeaksNothing)
{
  host::memory::Watch watch;
  Counted original;
  GeData a(Counted::kId, original);
  // The clone made by the copy that follows fails, so the copy falls back to DA_NIL instead of
  // holding a half-built value.
  host::memory::FailNthAllocation(1);
  GeData b = a;
  host::memory::ClearFailures();
  EXPECT_EQ(b.GetType(), DA_NIL);
  GeData c;
  host::memory::FailNthAllocation(1);
  EXPECT_FALSE(c.SetCustomDataType(Counted::kId, original));
  host::memory::ClearFailures();
  EXPECT_EQ(c.GetType(), DA_NIL);
  // A type ID that differs from the value's own ID is refused, whatever memory is available.
  EXPECT_FALSE(c.SetCustomDataType(CUSTOMDATATYPE_SPLINE, original)) << "type mismatch must be refused";
  a.Free();
  EXPECT_EQ(watch.LeakedBlocks(), 0);
}

TEST(GeData, AssigningAPartOfItselfIsSafe)
{
  BaseContainer inner;
  inner.SetString(1, "deep");
  GeData d(inner);
  // The source is a value inside d's own container, so assignment must take its copy before
  // releasing that container; index 0 is the string stored under ID 1.
  d = *d.GetContainer()->GetIndexData(0);
  EXPECT_EQ(d.GetType(), DA_STRING);
  EXPECT_EQ(d.GetString(), String("deep"));
}
