// Bitmaps of the host: 8 bits per channel, RGB (24 bits) or RGB with alpha (32 bits), saved and loaded as PNG, also saved as TGA;
// alpha channels of a bitmap, and multipass bitmaps made of layers.
#pragma once
#include <string>
#include <vector>
#include "ge_types.h"

// Results of bitmap initialisation, loading and saving.
enum
{
  IMAGERESULT_OK = 1,
  IMAGERESULT_NOTEXISTING = -1,
  IMAGERESULT_WRONGTYPE = -2,
  IMAGERESULT_OUTOFMEMORY = -3,
  IMAGERESULT_FILEERROR = -4,
  IMAGERESULT_FILESTRUCTURE = -5,
};

// Image formats of BaseBitmap::Save.
enum
{
  FILTER_TGA = 1101,
};

// Bitmap parameters (GetParameter): the bits per pixel (Long) and the name of a bitmap or layer (String).
enum
{
  BASEBITMAP_PARAM_DEPTH = 1004,
  BASEBITMAP_PARAM_NAME = 1006,
};

class BaseContainer;
class Filename;
class GeData;
class MultipassBitmap;

class BaseBitmap
{
public:
  static BaseBitmap* Alloc();
  static void Free(BaseBitmap*& bm);

  // Sizes the bitmap (depth 24 or 32) and clears it to black, transparent alpha 0 for depth 32.
  LONG Init(LONG width, LONG height, LONG depth = 24);
  LONG GetBw() const { return width_; }
  LONG GetBh() const { return height_; }
  // Bits per pixel: 24, 32, or 0 before Init.
  LONG GetBt() const { return depth_; }
  Bool HasAlpha() const { return depth_ == 32; }

  // Out-of-range coordinates are ignored on write and read black; components are clamped to 0..255.
  void SetPixel(LONG x, LONG y, LONG r, LONG g, LONG b);
  void GetPixel(LONG x, LONG y, UWORD* r, UWORD* g, UWORD* b) const;
  void SetAlphaPixel(LONG x, LONG y, LONG a);
  LONG GetAlphaPixel(LONG x, LONG y) const;
  void Clear(LONG r, LONG g, LONG b);

  // The pen colour of Line (components clamped to 0..255; white until set).
  void SetPen(LONG r, LONG g, LONG b);
  // Draws the line of pixels from (x1, y1) to (x2, y2), both ends included, in the pen colour; pixels outside
  // the bitmap are skipped.
  void Line(LONG x1, LONG y1, LONG x2, LONG y2);

  // Copies the part (x, y, w, h), clipped to this bitmap, to the top-left corner of dst.
  Bool CopyPartTo(BaseBitmap* dst, LONG x, LONG y, LONG w, LONG h) const;
  BaseBitmap* GetClone() const;

  // Raw rows, top row first, GetBt() / 8 bytes per pixel; null before Init.
  const UCHAR* GetData() const { return data_; }

  // PNG files; a 24-bit bitmap is written as RGB, a 32-bit one as RGBA. IMAGERESULT_FILEERROR when the file cannot
  // be written, errno then holding the system's reason for the first failure (0 when there is none).
  LONG SavePng(const std::string& path) const;
  // Saves in an image format (FILTER_TGA: uncompressed, top row first, with alpha at depth 32); format
  // data and flags are not used. IMAGERESULT_WRONGTYPE for another format or an empty bitmap.
  LONG Save(const Filename& name, LONG format, BaseContainer* data, LONG flags) const;
  LONG InitFromPng(const std::string& path);
  // A TIFF file through libtiff: 32 bits when it has an alpha channel, else 24.
  LONG InitFromTiff(const std::string& path);
  // Loads an image file (PNG, TIFF; a plug-in's bitmaps from its res folder). IMAGERESULT_WRONGTYPE for another
  // format; frame and ismovie are not used.
  LONG Init(const Filename& name, LONG frame = -1, Bool* ismovie = nullptr);

  // BASEBITMAP_PARAM_DEPTH or BASEBITMAP_PARAM_NAME; FALSE (data untouched) for other IDs.
  Bool GetParameter(LONG id, GeData& data) const;
  // Only the name can be set.
  Bool SetParameter(LONG id, const GeData& data);

  // Alpha channels: 8-bit bitmaps of this one's size that it owns and frees. The internal channel (at most
  // one) is the bitmap's own alpha; straight is accepted for callers and not used. Null when memory runs out
  // or, for a second internal channel, when there is one already.
  BaseBitmap* AddChannel(Bool internal, Bool straight);
  BaseBitmap* GetInternalChannel() const { return internal_; }
  LONG GetChannelCount() const { return (LONG)channels_.size(); }
  // Null outside 0 .. GetChannelCount() - 1.
  BaseBitmap* GetChannelNum(LONG num) const;
  Bool IsMultipassBitmap() const { return multipass_; }

protected:
  BaseBitmap() = default;
  virtual ~BaseBitmap();
  std::vector<MultipassBitmap*> layers_;
  std::vector<MultipassBitmap*> alphaLayers_;
  std::vector<MultipassBitmap*> hiddenLayers_;
  Bool multipass_ = FALSE;

private:
  BaseBitmap(const BaseBitmap&) = delete;
  BaseBitmap& operator=(const BaseBitmap&) = delete;

  LONG BytesPerPixel() const { return depth_ / 8; }
  UCHAR* PixelAt(LONG x, LONG y) const;
  void Release();

  LONG width_ = 0;
  LONG height_ = 0;
  LONG depth_ = 0;
  UCHAR* data_ = nullptr;
  LONG pen_[3] = {255, 255, 255};
  std::string name_;
  std::vector<BaseBitmap*> channels_;
  BaseBitmap* internal_ = nullptr;
};

// A picture of several layers (render passes), each a multipass bitmap of its own; alpha layers and hidden
// layers are kept in lists of their own. A layer belongs to the bitmap that made it.
class MultipassBitmap : public BaseBitmap
{
public:
  // A multipass bitmap of the size and depth without layers; null when memory runs out or the size is wrong.
  static MultipassBitmap* Alloc(LONG width, LONG height, LONG depth);
  static void Free(MultipassBitmap*& bm);

  // A new layer of this bitmap's size at the end of the layer list (or of the hidden layers); null when
  // memory runs out.
  MultipassBitmap* AddLayer(LONG depth, Bool hidden = FALSE);
  MultipassBitmap* AddAlpha(LONG depth);
  LONG GetLayerCount() const { return (LONG)layers_.size(); }
  LONG GetAlphaLayerCount() const { return (LONG)alphaLayers_.size(); }
  LONG GetHiddenLayerCount() const { return (LONG)hiddenLayers_.size(); }
  // Null outside their lists.
  MultipassBitmap* GetLayerNum(LONG num) const;
  MultipassBitmap* GetAlphaLayerNum(LONG num) const;
  MultipassBitmap* GetHiddenLayerNum(LONG num) const;

private:
  MultipassBitmap() { multipass_ = TRUE; }
  ~MultipassBitmap() override = default;
  MultipassBitmap* NewLayer(LONG depth, std::vector<MultipassBitmap*>& list);
};
