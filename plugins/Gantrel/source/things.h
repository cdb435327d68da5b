// The things-on-surface shader: copies of a "thing" shader scattered over the UV plane, cell by cell, with size,
// rotation, density, tiling and blending.
#pragma once
#include "api_shader.h"

// The four cells whose things can reach a sample inside cell (0, 0).
struct ThingCellOffset
{
  LONG dx, dy;
};
const ThingCellOffset neighbourOffsets[4] = {{-1, -1}, {0, -1}, {-1, 0}, {0, 0}};

// The scrambled Larcher-Pillichshammer point i in [0, 1).
Real ScrambledSequence(ULONG i, ULONG scramble);

class ThingsData : public ShaderData
{
public:
  static NodeData* Alloc();

  Bool Init(GeListNode* node) override;
  Bool Message(GeListNode* node, LONG type, void* data) override;
  LONG GetRenderInfo(BaseShader* sh) override;
  INITRENDERRESULT InitRender(BaseShader* sh, const InitRenderStruct& irs) override;
  void FreeRender(BaseShader* sh) override;
  Vector Output(BaseShader* sh, ChannelData* cd) override;

  // What the render set up, for tests.
  Real CellSizeX() const { return cellSizeX_; }
  Real CellSizeY() const { return cellSizeY_; }
  LONG TileCountX() const { return tileCountX_; }
  LONG TileCountY() const { return tileCountY_; }
  Real ThingSizeX() const { return thingSizeX_; }
  Real ThingSizeY() const { return thingSizeY_; }
  ULONG Scramble() const { return scramble_; }

private:
  struct Sums;
  // Density and size values of the cell from their shaders, sampled at its centre over the whole cell.
  void SampleCellShaders(ChannelData* cd, Real cellX, Real cellY, Real& density, Real& size) const;
  // Layers thing i of the cell over the sums when it covers the sample.
  void AddThing(ChannelData* cd, const Vector& p, const Vector& d, LONG texflag, LONG i, LONG count, Real cellX,
                Real cellY, Real density, Real size, Random& rng, Sums& sums) const;
  Real Opacity(ChannelData* cd, LONG texflag) const;

  Real size_ = 0.0;
  Real thingsPerCell_ = 0.0;
  Real sizeVariation_ = 0.0;
  Real opacity_ = 0.0;
  Real inverseCellSizeX_ = 0.0, inverseCellSizeY_ = 0.0;
  Real thingSizeX_ = 0.0, thingSizeY_ = 0.0;
  Real cellSizeX_ = 0.0, cellSizeY_ = 0.0;
  Real stratification_ = 0.0;
  Real maxRotation_ = 0.0;
  Vector background_;
  BaseShader* thingShader_ = nullptr;
  BaseShader* maskShader_ = nullptr;
  BaseShader* densityShader_ = nullptr;
  BaseShader* sizeShader_ = nullptr;
  Bool rotation_ = FALSE;
  Bool thingHasAlpha_ = FALSE;
  LONG blend_ = 0;
  LONG tileCountX_ = 0, tileCountY_ = 0;
  LONG seed_ = 0;
  ULONG scramble_ = 0;
};
