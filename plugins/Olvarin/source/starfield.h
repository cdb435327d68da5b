// The star field shader: one star at most per square cell of the UV plane, soft discs never smaller than the
// sample's footprint, fading into the mean of the stars where the footprint covers many cells.
#pragma once
#include "api_shader.h"
#include "stardistribution.h"

const LONG kStarCellHashSize = 4096;

// The four cells whose stars can reach a sample inside cell (0, 0).
struct StarCellOffset
{
  LONG dx, dy;
};
const StarCellOffset neighbourOffsets[4] = {{-1, -1}, {0, -1}, {-1, 0}, {0, 0}};

// A star's colours for a hue: the core (white blended towards the hue) and the rim (grey blended towards it).
struct StarColours
{
  Vector core;
  Vector rim;
};

class ThingsData : public ShaderData
{
public:
  static NodeData* Alloc();
  ThingsData();
  ~ThingsData() override;

  Bool Init(GeListNode* node) override;
  Bool Message(GeListNode* node, LONG type, void* data) override;
  Bool GetDEnabling(GeListNode* node, const DescID& id, const GeData& t_data, DESCFLAGS_ENABLE flags,
                    const BaseContainer* itemdesc) override;
  LONG GetRenderInfo(BaseShader* sh) override;
  INITRENDERRESULT InitRender(BaseShader* sh, const InitRenderStruct& irs) override;
  void FreeRender(BaseShader* sh) override;
  Vector Output(BaseShader* sh, ChannelData* cd) override;

  StarColours StarColour(Real hue) const;
  // Mean colour energy per star at full brightness and at the dim end, over 1000 drawn stars.
  void StarStatistics();
  // The linked shader's value at the channel data: the mean of its linear colour in 0..1, raised to 1 / gamma when
  // gamma is above 0 (-1: none).
  Real SampleLinked(BaseShader* shader, Real gamma, ChannelData* cd) const;

  // What the render set up, for tests.
  Real StarSize() const { return starSize_; }
  Real CellSize() const { return cellSize_; }
  Real MinimumRadius() const { return minimumRadius_; }
  const DynamicArray<LONG>& CellHash() const { return starCellHash_; }
  const StarDistributionTable& BrightnessTable() const { return brightnessTable_; }
  const Vector& BrightStatistics() const { return brightStatistics_; }
  const Vector& DimStatistics() const { return dimStatistics_; }

private:
  Bool BuildCellHash(LONG seed);
  Bool BuildTables(const BaseContainer& data);
  Bool HasColour() const;
  // The cell's random generator seed from the wrapped cell (0..4095 on both axes).
  ULONG CellSeed(LONG x, LONG y) const;
  // Whether the star of the cell at origin exists; the density shader's value with the sample's footprint in
  // density (1 without a density shader).
  Bool StarExists(ChannelData* cd, const Vector& origin, Random& rng, Real& density) const;
  void ReleaseArrays();

  Real starSize_ = 0.0;
  Real cellSize_ = 0.0;
  Real inverseCellSizeX_ = 0.0, inverseCellSizeY_ = 0.0;
  Real cellSizeX_ = 0.0, cellSizeY_ = 0.0;
  Real regularity_ = 0.0;
  BaseShader* densityShader_ = nullptr;
  BaseShader* brightnessShader_ = nullptr;
  Real densityGamma_ = 1.0, brightnessGamma_ = 1.0;
  Bool densityGammaOn_ = FALSE, brightnessGammaOn_ = FALSE;
  Bool sizeFollowsBrightness_ = TRUE;
  LONG seed_ = 0;
  Real referenceWidth_ = 0.0;
  Real rimSaturation_ = 0.0, coreStrength_ = 0.0;
  Bool linearWorkflow_ = FALSE;
  Vector brightStatistics_;
  Vector dimStatistics_;
  Real minimumRadius_ = 0.0, maximumRadius_ = 0.0;
  DynamicArray<LONG> starCellHash_;
  StarDistributionTable brightnessTable_;
  StarDistributionTable dimBrightnessTable_;
  StarDistributionTable sizeTable_;
  StarDistributionTable hueTable_;
};
