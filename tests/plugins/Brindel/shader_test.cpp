// The cellular shaders through their plug-in code: defaults and texts, enabling and hiding, colours, bump,
// fades, out-of-range settings, seams, threads and the reads of the render set-up.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "api.h"
#include "cellshaders.h"
#include "host_loader.h"
#include "host_renderer.h"
#include "host_registry.h"

namespace
{
// The plug-in's code linked in, its resources found through a folder context, registered as the start routine does.
class CellShaderTest : public ::testing::Test
{
protected:
  // Each test starts from an empty registry, with the plug-in code linked in and its resources
  // found through a folder context at the source folder. The system init message and the start
  // routine must both succeed before the test body runs.
  void SetUp() override
  {
    host::plugins::Clear();
    context_.reset(new host::plugins::FolderContext("Brindel", PLUGHOST_SOURCE_DIR "/plugins/Brindel"));
    ASSERT_TRUE(PluginMessage(PLUGIN_INIT_SYS_MESSAGE, nullptr));
    ASSERT_TRUE(PluginStart());
  }
  void TearDown() override
  {
    // Every shader made through Make is freed here, before the registry is cleared and the context
    // is dropped, so an early ASSERT return cannot leak a shader.
    for (BaseShader*& sh : shaders_)
      BaseShader::Free(sh);
    host::plugins::Clear();
    context_.reset();
  }

  // Make records each allocation for TearDown. The pointer may be null, which is why tests assert
  // on it where that matters.
  BaseShader* Make(LONG type)
  {
    BaseShader* sh = BaseShader::Alloc(type);
    shaders_.push_back(sh);
    return sh;
  }
  // Data gives the plug-in's own node data behind the shader, through which tests reach
  // GetDEnabling, GetDDescription and the render state.
  static CellShaderBase* Data(BaseShader* sh) { return sh->GetNodeData<CellShaderBase>(); }
  static BaseContainer& Container(BaseShader* sh) { return *sh->GetDataInstance(); }

  // OutputAt samples the shader at one point. It builds a ChannelData from the position, the
  // footprint d, the texture flag, the optional volume data and the scale, leaves every other
  // field at its default, and returns the colour from Sample.
  static Vector OutputAt(BaseShader* sh, const Vector& p, const Vector& d = Vector(), LONG texflag = 0,
                         VolumeData* vd = nullptr, Real scale = 0.0)
  {
    ChannelData cd;
    cd.p = p;
    cd.d = d;
    cd.texflag = texflag;
    cd.vd = vd;
    cd.scale = scale;
    return sh->Sample(&cd);
  }

  std::unique_ptr<host::plugins::FolderContext> context_;
  std::vector<BaseShader*> shaders_;
};

void ExpectNear(const Vector& a, const Vector& b, Real tol, const std::string& what)
{
  EXPECT_NEAR(a.x, b.x, tol) << what;
  EXPECT_NEAR(a.y, b.y, tol) << what;
  EXPECT_NEAR(a.z, b.z, tol) << what;
}

bool Finite(const Vector& v)
{
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
} // namespace

TEST_F(CellShaderTest, InitWritesEveryDefaultAndTheRepeatTexts)
{
  for (LONG type : {ID_GRADSHADER, ID_SOLIDSHADER})
  {
    BaseShader* sh = Make(type);
    ASSERT_NE(sh, nullptr);
    const BaseContainer& bc = Container(sh);
    // Each pair is an entry ID and the LONG value a new shader holds for it; the stored type must
    // be DA_LONG as well.
    const std::pair<LONG, LONG> longs[] = {{1000, 1001}, {2000, 2001}, {1900, 1901}, {2300, 1024},
                                           {2400, 1024}, {2500, 1024}, {2600, 1024}};
    for (auto l : longs)
    {
      EXPECT_EQ(bc.GetData(l.first).GetType(), DA_LONG) << l.first;
      EXPECT_EQ(bc.GetLong(l.first), l.second) << l.first;
    }
    const std::pair<LONG, Real> reals[] = {{9000, 1.0}, {3001, 1.0}, {4000, 1.0}, {1100, 0.01}, {1300, 2.0},
                                           {1400, 1.0}, {1500, 3.0}, {1600, 0.0}, {1700, 1.0},  {1800, 0.0},
                                           {5001, 1.0}, {5002, 0.0}, {5003, 0.0}, {3200, 1.0},  {7000, 0.01}};
    for (auto r : reals)
    {
      EXPECT_EQ(bc.GetData(r.first).GetType(), DA_REAL) << r.first;
      // The fallback of -99 makes a missing entry fail here instead of reading as 0.
      EXPECT_EQ(bc.GetReal(r.first, -99.0), r.second) << r.first;
    }
    // A fallback of TRUE makes an absent boolean fail, since the stored value must be FALSE.
    EXPECT_EQ(bc.GetBool(1200, TRUE), FALSE);
    EXPECT_EQ(bc.GetBool(3100, TRUE), FALSE);
    EXPECT_EQ(bc.GetVector(3000), Vector(1.0));
    // A fallback of Vector(5) tells a stored zero vector apart from a missing entry.
    EXPECT_EQ(bc.GetVector(3400, Vector(5)), Vector());
    EXPECT_EQ(bc.GetVector(8000, Vector(5)), Vector());
    EXPECT_EQ(bc.GetVector(6001, Vector(5)), Vector());
    EXPECT_EQ(bc.GetVector(6002), Vector(1.0));
    EXPECT_EQ(bc.GetData(3300).GetType(), DA_TIME);
    EXPECT_EQ(bc.GetTime(3300).Get(), 0.0);
    // At the defaults, the repeat texts show period 1024 as "1024" for the axes and as "1024 s"
    // for time.
    EXPECT_EQ(bc.GetString(2301), String("1024"));
    EXPECT_EQ(bc.GetString(2601), String("1024 s"));
  }
}

TEST_F(CellShaderTest, RepeatTextsFollowPeriodsScaleSizeSpaceAndSpeed)
{
  struct Case
  {
    LONG space;
    Real size; // 0: entry removed, read as 0.2
    Vector scale;
    LONG periodX, periodZ, periodT;
    Real speed;
    const char *x, *z, *t;
  };
  const Case cases[] = {
    {2001, 1.0, Vector(1.0), 1024, 1024, 1024, 1.0, "1024", "1024", "1024 s"},
    {2004, 0.5, Vector(2.0, 1.0, 3.0), 10, 7, 10, 4.0, "10", "10.5", "2.5 s"},
    {2003, 0.5, Vector(2.0, 1.0, 1.0), 10, 3, 6, 0.5, "1000", "150", "12 s"},
    {2002, 0.0, Vector(1.0), 1024, 1, 1, 1.0, "20480", "20", "1 s"},
    {2004, 0.0, Vector(1.0), 1024, 1024, 1024, 1.0, "204.8", "204.8", "1024 s"},
  };
  for (const Case& c : cases)
  {
    BaseShader* sh = Make(ID_GRADSHADER);
    BaseContainer& bc = Container(sh);
    bc.SetLong(2000, c.space);
    if (c.size > 0.0)
      bc.SetReal(3001, c.size);
    else
      bc.RemoveData(3001);
    bc.SetVector(3000, c.scale);
    bc.SetLong(2300, c.periodX);
    bc.SetLong(2500, c.periodZ);
    bc.SetLong(2600, c.periodT);
    bc.SetReal(3200, c.speed);
    // Changing the entries alone leaves the old texts in place until MSG_DESCRIPTION_VALIDATE is
    // sent.
    EXPECT_EQ(bc.GetString(2301), String("1024")) << "texts change only on validation";
    sh->Message(MSG_DESCRIPTION_VALIDATE);
    EXPECT_EQ(bc.GetString(2301), String(c.x)) << c.space << " " << c.size;
    EXPECT_EQ(bc.GetString(2501), String(c.z)) << c.space << " " << c.size;
    EXPECT_EQ(bc.GetString(2601), String(c.t)) << c.space << " " << c.size;
  }
}

TEST_F(CellShaderTest, EnablingTable)
{
  struct Case
  {
    LONG id;
    LONG controller; // container entry that decides, 0 for none
    LONG on;         // value that enables
    LONG off;        // value that disables
  };
  // Entries 1300, 1400 and 1500 follow the fractal switch 1200. Entries 2600, 3200 and 3300 follow
  // the animation switch 3100. Entries 5000 to 5003 and 5100 are enabled only for combination
  // 1999. Exponent 9000 is enabled only for metric 1004. Each case sets its controller to the
  // enabling value first and then to a disabling one.
  const Case cases[] = {
    {1300, 1200, TRUE, FALSE}, {1400, 1200, TRUE, FALSE}, {1500, 1200, TRUE, FALSE}, {2600, 3100, TRUE, FALSE},
    {3200, 3100, TRUE, FALSE}, {3300, 3100, TRUE, FALSE}, {5000, 1900, 1999, 1904},  {5001, 1900, 1999, 1901},
    {5002, 1900, 1999, 1910},  {5003, 1900, 1999, 1901},  {5100, 1900, 1999, 1902},  {9000, 1000, 1004, 1003},
  };
  for (LONG type : {ID_GRADSHADER, ID_SOLIDSHADER})
  {
    BaseShader* sh = Make(type);
    CellShaderBase* data = Data(sh);
    // enabled asks the plug-in's GetDEnabling about one ID, passing an empty value, flags 0 and no
    // item container.
    auto enabled = [&](LONG id) { return data->GetDEnabling(sh, DescID(id), GeData(), 0, nullptr); };
    for (const Case& c : cases)
    {
      Container(sh).SetLong(c.controller, c.on);
      EXPECT_TRUE(enabled(c.id)) << c.id;
      Container(sh).SetLong(c.controller, c.off);
      EXPECT_FALSE(enabled(c.id)) << c.id;
    }
    // The four repeat-text entries are never enabled, whatever the other entries hold.
    for (LONG id : {2301, 2401, 2501, 2601})
      EXPECT_FALSE(enabled(id)) << id;
    // Everything else is the host's answer, whatever the switches say.
    Container(sh).SetBool(1200, FALSE);
    Container(sh).SetBool(3100, FALSE);
    for (LONG id : {1000, 1100, 1200, 1600, 1900, 2000, 2300, 3000, 3100, 3400, 4000, 6001, 7000, 8000})
      EXPECT_TRUE(enabled(id)) << id;
  }
}

TEST_F(CellShaderTest, DescriptionHidesTheExponentAndTheCustomGroup)
{
  struct Case
  {
    LONG type, metric, combination;
    bool exponentHidden, customHidden;
  };
  // Only the gradient shader has the custom group 5100, so customHidden is checked only for it.
  // The solid shader cases check only the exponent and the border colour entry 8000.
  const Case cases[] = {
    {ID_GRADSHADER, 1001, 1901, true, true},   {ID_GRADSHADER, 1004, 1901, false, true},
    {ID_GRADSHADER, 1003, 1999, true, false},  {ID_GRADSHADER, 1004, 1999, false, false},
    {ID_SOLIDSHADER, 1002, 1901, true, false}, {ID_SOLIDSHADER, 1004, 1901, false, false},
  };
  for (const Case& c : cases)
  {
    BaseShader* sh = Make(c.type);
    Container(sh).SetLong(1000, c.metric);
    Container(sh).SetLong(1900, c.combination);
    Description* desc = Description::Alloc();
    DESCFLAGS_DESC flags = 0;
    // GetDDescription must succeed and report through the flags that it loaded the description.
    ASSERT_TRUE(Data(sh)->GetDDescription(sh, desc, flags));
    EXPECT_TRUE(flags & DESCFLAGS_DESC_LOADED);
    const BaseContainer* exponent = desc->GetParameter(DescID(9000), nullptr);
    ASSERT_NE(exponent, nullptr);
    EXPECT_EQ(exponent->GetBool(DESC_HIDE) != 0, c.exponentHidden) << c.type << " " << c.metric;
    const BaseContainer* custom = desc->GetParameter(DescID(5100), nullptr);
    if (c.type == ID_GRADSHADER)
    {
      ASSERT_NE(custom, nullptr);
      EXPECT_EQ(custom->GetBool(DESC_HIDE) != 0, c.customHidden) << c.combination;
      EXPECT_EQ(desc->GetParameter(DescID(8000), nullptr), nullptr); // border colour is the solid shader's
    }
    else
    {
      EXPECT_EQ(custom, nullptr);
      EXPECT_NE(desc->GetParameter(DescID(8000), nullptr), nullptr);
    }
    Description::Free(desc);
  }
}

TEST_F(CellShaderTest, ColoursFollowTheLinearWorkflow)
{
  struct Case
  {
    LONG profile;
    Bool linear;
    LONG conversion;
  };
  // A document in sRGB with the linear workflow on converts the colours from sRGB to linear. A
  // linear document with it off converts them to sRGB. The other two combinations, and an unknown
  // profile such as 7, leave the colours as they are.
  const Case cases[] = {{DOCUMENT_COLORPROFILE_SRGB, TRUE, COLORSPACETRANSFORMATION_SRGB_TO_LINEAR},
                        {DOCUMENT_COLORPROFILE_SRGB, FALSE, COLORSPACETRANSFORMATION_NONE},
                        {DOCUMENT_COLORPROFILE_LINEAR, FALSE, COLORSPACETRANSFORMATION_LINEAR_TO_SRGB},
                        {DOCUMENT_COLORPROFILE_LINEAR, TRUE, COLORSPACETRANSFORMATION_NONE},
                        {7, TRUE, COLORSPACETRANSFORMATION_NONE}};
  const Vector c1(0.5, 0.25, 1.0), c2(0.02, 0.9, 0.3), border(0.7, 0.001, 0.2);
  for (const Case& c : cases)
  {
    BaseShader* sh = Make(ID_SOLIDSHADER);
    Container(sh).SetVector(6001, c1);
    Container(sh).SetVector(6002, c2);
    Container(sh).SetVector(8000, border);
    InitRenderStruct irs;
    irs.documentColorProfile = c.profile;
    irs.linearWorkflow = c.linear;
    ASSERT_EQ(sh->InitRender(irs), INITRENDERRESULT_OK);
    const CellNoiseParams& p = Data(sh)->State().params;
    EXPECT_EQ(p.color1, TransformColor(c1, c.conversion)) << c.profile << " " << c.linear;
    EXPECT_EQ(p.color2, TransformColor(c2, c.conversion));
    EXPECT_EQ(p.borderColor, TransformColor(border, c.conversion));
    if (c.conversion == COLORSPACETRANSFORMATION_SRGB_TO_LINEAR)
    {
      // An sRGB value of 0.5 decodes to ((0.5 + 0.055) / 1.055)^2.4 ≈ 0.214041 in linear light,
      // which checks that the conversion was really applied and not just compared with itself.
      EXPECT_NEAR(p.color1.x, 0.21404114048223255, 1e-12);
    }
    sh->FreeRender();
  }
}

TEST_F(CellShaderTest, BumpSamplesMoveThePointByTheFlaggedDirection)
{
  // UVW space at size 10.5: one unit of texture space is one cell, so the bump offset (strength * 0.06,
  // times 0.3 for the solid shader) shows as a move of the texture position.
  for (LONG type : {ID_GRADSHADER, ID_SOLIDSHADER})
  {
    BaseShader* sh = Make(type);
    Container(sh).SetLong(2000, 2004);
    Container(sh).SetReal(3001, 10.5);
    Container(sh).SetReal(4000, 2.5);
    Container(sh).SetReal(1100, 0.05); // a wide border, so the solid shader's value varies near it
    ASSERT_EQ(sh->InitRender(InitRenderStruct()), INITRENDERRESULT_OK);
    // The expected move in texture units is 2.5 × 0.06 = 0.15 for the gradient shader and 0.15 ×
    // 0.3 = 0.045 for the solid shader. At size 10.5 in UVW space one texture unit equals one
    // cell.
    Real step = 2.5 * 0.06 * (type == ID_SOLIDSHADER ? 0.3 : 1.0);
    // The moves are indexed by the two flag bits above bit 4. Flag 0x180 moves along -u, 0x190
    // along +u, 0x1A0 along -v and 0x1B0 along +v.
    const Vector moves[4] = {Vector(-step, 0, 0), Vector(step, 0, 0), Vector(0, -step, 0), Vector(0, step, 0)};
    VolumeData vd; // present, without texture: the sample stays in UVW space
    LONG differing = 0;
    for (int i = 0; i < 40; ++i)
    {
      Vector p(0.37 + i * 0.173, 1.91 - i * 0.071, 0.0);
      Vector plain = OutputAt(sh, p);
      for (LONG dir = 0; dir < 4; ++dir)
      {
        Vector bumped = OutputAt(sh, p, Vector(), 0x180 | (dir << 4), &vd);
        ExpectNear(bumped, OutputAt(sh, p + moves[dir]), 1e-9, "direction " + std::to_string(dir));
        differing += !(bumped == plain);
        // Without volume data, or on another channel, the point does not move.
        EXPECT_EQ(OutputAt(sh, p, Vector(), 0x180 | (dir << 4), nullptr), plain);
        // Flag 0x140 lacks the bits that select a bump sample, so even with volume data the sample
        // equals the plain one.
        EXPECT_EQ(OutputAt(sh, p, Vector(), 0x140 | (dir << 4), &vd), plain);
      }
    }
    // Of the 160 bumped samples (40 points × 4 directions), the gradient shader must change more
    // than 80 and the solid shader more than 10.
    EXPECT_GT(differing, type == ID_GRADSHADER ? 80 : 10) << type; // solid cells change only near borders
    sh->FreeRender();
  }
}

TEST_F(CellShaderTest, LargeFootprintsFadeToTheMeanColour)
{
  for (LONG type : {ID_GRADSHADER, ID_SOLIDSHADER})
  {
    BaseShader* sh = Make(type);
    Container(sh).SetLong(2000, 2004);
    Container(sh).SetReal(3001, 10.5); // texture position = cell position
    Container(sh).SetVector(6001, Vector(0.9, 0.1, 0.2));
    Container(sh).SetVector(6002, Vector(0.1, 0.6, 1.0));
    Container(sh).SetVector(8000, Vector(1.0, 1.0, 0.0));
    ASSERT_EQ(sh->InitRender(InitRenderStruct()), INITRENDERRESULT_OK);
    // mean is the colour the render state computed during InitRender.
    const Vector mean = Data(sh)->State().mean;
    // The mean is the average colour at the host generator's first 100 points (r3, r2, r1).
    Random rng;
    Vector sum;
    for (int i = 0; i < 100; ++i)
    {
      // The generator is drawn in the order r1, r2, r3, but the point is built as (r3, r2, r1),
      // matching the order the state used.
      Real r1 = rng.Get01(), r2 = rng.Get01(), r3 = rng.Get01();
      sum += OutputAt(sh, Vector(r3, r2, r1));
    }
    ExpectNear(mean, sum * 0.01, 1e-9, "mean");
    const Vector p(3.3, 4.4, 0.0);
    // A footprint of 3 cells gives exactly the mean, with zero tolerance.
    ExpectNear(OutputAt(sh, p, Vector(3.0, 0.0, 0.0)), mean, 0.0, "footprint 3");
    // With a channel scale of 0.5, a footprint of 2.5 already gives exactly the mean, so the point
    // where the fade reaches the mean lies at 3 minus the scale.
    ExpectNear(OutputAt(sh, p, Vector(2.5, 0.0, 0.0), 0, nullptr, 0.5), mean, 0.0, "footprint 3 - scale");
    Vector mid = OutputAt(sh, p, Vector(1.5, 0.0, 0.0));
    Vector sharp = OutputAt(sh, p);
    if (type == ID_GRADSHADER)
    {
      // With the fractal sums off, a footprint of 0.05 in each direction still gives exactly the
      // sharp colour.
      EXPECT_EQ(OutputAt(sh, p, Vector(0.05, 0.05, 0.0)), sharp); // fractal off: no fade at or below 0.05
    }
    for (int k = 0; k < 3; ++k)
      if (std::fabs(sharp[k] - mean[k]) > 1e-3)
      {
        // In every channel where the sharp colour differs noticeably from the mean, the colour at
        // footprint 1.5 must lie strictly between them. Channels within 1e-3 are skipped so the
        // ratio never divides by almost nothing.
        EXPECT_GT((mid[k] - mean[k]) / (sharp[k] - mean[k]), 0.0);
        EXPECT_LT((mid[k] - mean[k]) / (sharp[k] - mean[k]), 1.0);
      }
    sh->FreeRender();
  }
}

TEST_F(CellShaderTest, OutOfRangeParametersRenderADefinedPicture)
{
  struct Setting
  {
    LONG id;
    GeData value;
  };
  // Each case puts entries outside their usual ranges: periods of 0, -7 and 5000; 25 or 1e300
  // octaves; lacunarity 0 or -2 with roughness -400; a zero scale component with size 0; a
  // Minkowski exponent of 0 or -3; equal clip bounds with zero border width and softness; and a
  // speed of 1e308 with animation on.
  const std::vector<std::vector<Setting>> cases = {
    {{2300, GeData((LONG)0)}, {2400, GeData((LONG)-7)}, {2500, GeData((LONG)5000)}, {2600, GeData((LONG)0)}},
    {{1200, GeData((LONG)TRUE)}, {1500, GeData(25.0)}},
    {{1200, GeData((LONG)TRUE)}, {1500, GeData(1e300)}, {1300, GeData(0.0)}},
    {{1200, GeData((LONG)TRUE)}, {1300, GeData(-2.0)}, {1400, GeData(-400.0)}},
    {{3000, GeData(Vector(0.0, 1.0, -0.0))}, {3001, GeData(0.0)}},
    {{1000, GeData((LONG)1004)}, {9000, GeData(0.0)}},
    {{1000, GeData((LONG)1004)}, {9000, GeData(-3.0)}, {1200, GeData((LONG)TRUE)}},
    {{1600, GeData(0.5)}, {1700, GeData(0.5)}, {7000, GeData(0.0)}, {1100, GeData(0.0)}},
    {{3100, GeData((LONG)TRUE)}, {3200, GeData(1e308)}, {2000, GeData((LONG)2003)}},
  };
  for (size_t i = 0; i < cases.size(); ++i)
    for (LONG type : {ID_GRADSHADER, ID_SOLIDSHADER})
    {
      BaseShader* sh = Make(type);
      for (const Setting& s : cases[i])
        Container(sh).SetData(s.id, s.value);
      ASSERT_EQ(sh->InitRender(InitRenderStruct()), INITRENDERRESULT_OK);
      // The mean computed in InitRender must already be finite, before any sample is taken.
      EXPECT_TRUE(Finite(Data(sh)->State().mean)) << "case " << i;
      VolumeData vd;
      vd.p = Vector(12.5, -3.0, 7.0);
      for (int k = 0; k < 3; ++k)
        vd.neighbour[k] = vd.p + Vector(0.01 * (k + 1), 0, 0);
      for (int s = 0; s < 50; ++s)
      {
        Vector p(s * 0.37 - 3.0, s * 0.11, 0.0);
        ChannelData cd;
        cd.p = p;
        cd.d = Vector(0.001 * s, 0.002, 0);
        cd.t = 0.5 * s;
        // Odd samples carry volume data and every third sample carries bump flag 0x190, so the 50
        // samples mix plain and bumped paths with growing footprints and times.
        cd.vd = (s % 2) ? &vd : nullptr;
        cd.texflag = (s % 3) ? 0 : 0x190;
        Vector c = sh->Sample(&cd);
        ASSERT_TRUE(Finite(c)) << "case " << i << " type " << type << " sample " << s;
      }
      sh->FreeRender();
    }
}

TEST_F(CellShaderTest, PeriodicUvwPatternHasNoSeam)
{
  // Size 10.5 / 8 gives 8 cells per unit in UVW space; with period 8 the pattern at u and u + 1 is the same.
  for (LONG type : {ID_GRADSHADER, ID_SOLIDSHADER})
    for (LONG metric : {1001, 1002, 1003, 1004})
    {
      BaseShader* sh = Make(type);
      Container(sh).SetLong(2000, 2004);
      Container(sh).SetReal(3001, 10.5 / 8.0);
      Container(sh).SetLong(1000, metric);
      Container(sh).SetReal(9000, 1.5);
      Container(sh).SetLong(2300, 8);
      Container(sh).SetLong(2400, 8);
      Container(sh).SetBool(1200, TRUE);
      Container(sh).SetReal(1500, 2.5);
      ASSERT_EQ(sh->InitRender(InitRenderStruct()), INITRENDERRESULT_OK);
      for (int i = 0; i < 64; ++i)
      {
        // The u values cover [0, 1) in steps of 1/64, and v varies with a sine so that the points
        // are not all on one line.
        Vector p(i / 64.0, 0.5 + 0.3 * std::sin(i * 0.3), 0.0);
        Vector d(1.0 / 256.0, 1.0 / 256.0, 0.0);
        // Moving one texture unit along +u or -v must reproduce the colour. Size 10.5 / 8 gives 8
        // cells per unit and the period is 8 cells, for every metric, with 2.5 octaves and a
        // footprint.
        ExpectNear(OutputAt(sh, p + Vector(1.0, 0.0, 0.0), d), OutputAt(sh, p, d), 1e-9, "u + 1");
        ExpectNear(OutputAt(sh, p + Vector(0.0, -1.0, 0.0), d), OutputAt(sh, p, d), 1e-9, "v - 1");
      }
      sh->FreeRender();
    }
}

TEST_F(CellShaderTest, RenderIsIdenticalWhateverTheThreadCount)
{
  for (LONG type : {ID_GRADSHADER, ID_SOLIDSHADER})
    for (auto mode : {host::render::Mode::UvPlane, host::render::Mode::RayTraced})
    {
      BaseShader* sh = Make(type);
      Container(sh).SetBool(1200, TRUE);
      Container(sh).SetReal(1500, 4.5);
      // The UV-plane render samples in space 2004 and the ray-traced render in space 2001.
      Container(sh).SetLong(2000, mode == host::render::Mode::UvPlane ? 2004 : 2001);
      host::render::Settings s;
      s.width = 40;
      s.height = 30;
      s.mode = mode;
      // The bump view makes the renders exercise the bump samples as well as the colour samples.
      s.view = host::render::View::Bump;
      host::render::Frame one, many;
      s.threads = 1;
      ASSERT_EQ(host::render::RenderShader(s, host::render::DefaultScene(), sh, nullptr, one), INITRENDERRESULT_OK);
      s.threads = 8;
      ASSERT_EQ(host::render::RenderShader(s, host::render::DefaultScene(), sh, nullptr, many), INITRENDERRESULT_OK);
      ASSERT_EQ(one.pixels.size(), many.pixels.size());
      for (size_t i = 0; i < one.pixels.size(); ++i)
        ASSERT_EQ(one.pixels[i], many.pixels[i]) << "pixel " << i;
    }
}

TEST_F(CellShaderTest, ReadDefaultsWeightsAndIgnoredExponent)
{
  BaseShader* sh = Make(ID_GRADSHADER);
  BaseContainer& bc = Container(sh);
  // Without a size entry the render reads 0.2: five times as many cells as at size 1.
  bc.RemoveData(3001);
  // With fractal off, a lacunarity of 3 leaves the weights at their construction values:
  // weights[3] = 2^-3 = 0.125. With fractal on, they are recomputed as 3^-3 = 1/27.
  bc.SetReal(1300, 3.0); // fractal is off: the weights keep their construction values (lacunarity 2, H 1)
  ASSERT_EQ(sh->InitRender(InitRenderStruct()), INITRENDERRESULT_OK);
  const CellNoiseParams& p = Data(sh)->State().params;
  EXPECT_DOUBLE_EQ(p.inverseSize, 5.0);
  EXPECT_DOUBLE_EQ(p.weights[3], 0.125);
  bc.SetBool(1200, TRUE);
  ASSERT_EQ(sh->InitRender(InitRenderStruct()), INITRENDERRESULT_OK);
  EXPECT_DOUBLE_EQ(p.weights[3], 1.0 / 27.0);
  // Without animation the state uses the 3D search; turning on animation (3100) switches it to the
  // 4D search.
  EXPECT_EQ(Data(sh)->State().search, &CellSearch3D);
  bc.SetBool(3100, TRUE);
  ASSERT_EQ(sh->InitRender(InitRenderStruct()), INITRENDERRESULT_OK);
  EXPECT_EQ(Data(sh)->State().search, &CellSearch4D);

  // The sum metric ignores the exponent; Minkowski applies it.
  BaseShader* a = Make(ID_GRADSHADER);
  BaseShader* b = Make(ID_GRADSHADER);
  BaseShader* c = Make(ID_GRADSHADER);
  for (BaseShader* s : {a, b, c})
    Container(s).SetLong(2000, 2004);
  Container(a).SetLong(1000, 1003);
  Container(a).SetReal(9000, 0.5);
  Container(b).SetLong(1000, 1003);
  Container(c).SetLong(1000, 1004);
  Container(c).SetReal(9000, 0.5);
  for (BaseShader* s : {a, b, c})
    ASSERT_EQ(s->InitRender(InitRenderStruct()), INITRENDERRESULT_OK);
  // Metric 1003 reads as the sum metric and ignores exponent 0.5, so shaders a and b must give
  // equal colours. Shader c uses metric 1004 with the same exponent and must differ at more than
  // 15 of the 20 points.
  EXPECT_EQ(Data(a)->State().domain.metric, kCellMetricSum);
  EXPECT_EQ(Data(c)->State().domain.exponent, 0.5);
  LONG differ = 0;
  for (int i = 0; i < 20; ++i)
  {
    Vector p(0.1 * i, 0.37 * i, 0.0);
    EXPECT_EQ(OutputAt(a, p), OutputAt(b, p));
    differ += !(OutputAt(c, p) == OutputAt(b, p));
  }
  EXPECT_GT(differ, 15);
}

TEST_F(CellShaderTest, SolidBorderFadesOverFiveBorderWidthsOfTheSignedFootprint)
{
  BaseShader* sh = Make(ID_SOLIDSHADER);
  BaseContainer& bc = Container(sh);
  bc.SetLong(2000, 2004); // UVW at size 1: 10.5 cells per texture unit
  bc.SetVector(6001, Vector(0, 0, 0));
  bc.SetVector(6002, Vector(0, 1, 0));
  bc.SetVector(8000, Vector(1, 0, 0));
  bc.SetReal(7000, 0.02);
  bc.SetReal(1100, 0.05);
  ASSERT_EQ(sh->InitRender(InitRenderStruct()), INITRENDERRESULT_OK);
  const CellRenderState& s = Data(sh)->State();
  // Footprint in cell space (-0.5, 0.04, 0): the fades take the signed maximum, 0.04, so the anti-aliasing
  // fade (from 0.05) is 0 and the border fade runs from 0.03 to (softness + width) (3 - scale) 5 + 0.03.
  const Vector d(-0.5 / 10.5, 0.04 / 10.5, 0.0);
  // Worked through: end = 0.07 × 3 × 5 + 0.03 = 1.08, t = 0.01 / 1.05 ≈ 0.009524, and the
  // smoothstep gives f ≈ 0.000270. So the border is kept at about 99.97% of its strength.
  const Real a = 0.04, end = (0.02 + 0.05) * 3.0 * 5.0 + 0.03, t = (a - 0.03) / (end - 0.03);
  const Real f = t * t * (3.0 - 2.0 * t);
  int checked = 0;
  for (int i = 0; i < 200 && checked < 5; ++i)
  {
    const Vector p(0.0131 * i + 0.2, 0.0317 * i + 0.1, 0.0);
    Real border = 0.0;
    // The octave sum is called directly with the state's own parameters, domain and search, on the
    // point and footprint scaled into cell space. It returns the cell value v and the border
    // strength needed to predict the shader's colour.
    Real v = SolidOctaveSum(s.params, s.domain, s.search, p * 10.5, d * 10.5, 0.0, border);
    if (border < 0.1)
      continue; // inside a cell, away from its border
    Real k = border * (1.0 - f);
    // The expected colour blends colour 1 toward colour 2 by v, and then blends that result toward
    // the border colour by the faded border weight k.
    Vector expected = (s.params.color1 * (1.0 - v) + s.params.color2 * v) * (1.0 - k) + s.params.borderColor * k;
    ExpectNear(OutputAt(sh, p, d), expected, 1e-12, "point " + std::to_string(i));
    ++checked;
  }
  // Exactly five points near a border must be found among the first 200 candidates.
  EXPECT_EQ(checked, 5);
  sh->FreeRender();
}
