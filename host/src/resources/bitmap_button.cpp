// Bitmap button parameters: the panel asks the node for the bitmap it shows.
#include "api_bitmapbutton.h"

#include "api_basebitmap.h"
#include "host_resources.h"

namespace host
{
namespace resources
{
BaseBitmap* RequestParameterBitmap(BaseList2D* node, const DescID& id)
{
  if (!node)
    return nullptr;
  DescriptionGetBitmap request;
  request.id = id;
  node->Message(MSG_DESCRIPTION_GETBITMAP, &request);
  return request.bmp;
}
} // namespace resources
} // namespace host
