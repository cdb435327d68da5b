// What the user interface keeps per document: its views, the active view, the active tool and every tool's
// settings container.
#pragma once
#include <map>
#include <memory>
#include <vector>

#include "api_basecontainer.h"
#include "api_basedraw.h"

class BaseDocument;

namespace host
{
namespace ui
{
struct DocumentUi
{
  BaseDocument* doc = nullptr;
  std::vector<std::unique_ptr<BaseDraw>> views;
  LONG activeView = 0;
  LONG activeTool = 0; // 0: none
  std::map<LONG, BaseContainer> toolSettings;
};
} // namespace ui
} // namespace host
