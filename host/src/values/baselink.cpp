// BaseLink: a reference to a node by its marker, resolved against the live nodes.
#include "api_basecontainer.h"
#include "api_baselist.h"

BaseLink* BaseLink::Alloc()
{
  return new BaseLink();
}

void BaseLink::Free(BaseLink*& link)
{
  delete link;
  link = nullptr;
}

// An empty marker returns null without a search. Otherwise the live node is looked up, and the
// result is null once that node is gone.
BaseList2D* BaseLink::ForceGetLink() const
{
  return target_.Content() ? BaseList2D::FindByMarker(target_) : nullptr;
}

// When doc is given, the node must belong to it. When instanceOf is non-zero, the node must be
// that type.
BaseList2D* BaseLink::GetLink(const BaseDocument* doc, LONG instanceOf) const
{
  BaseList2D* node = ForceGetLink();
  if (!node)
    return nullptr;
  if (doc && node->GetDocument() != doc)
    return nullptr;
  if (instanceOf != 0 && !node->IsInstanceOf(instanceOf))
    return nullptr;
  return node;
}

// A null node, or one that is not a BaseList2D, stores an empty marker, so the link resolves to
// null.
void BaseLink::SetLink(Atom* node)
{
  BaseList2D* named = dynamic_cast<BaseList2D*>(node);
  target_ = named ? named->GetMarker() : GeMarker();
}

BaseLink* BaseLink::GetClone() const
{
  BaseLink* copy = new BaseLink();
  if (copy)
    copy->target_ = target_;
  return copy;
}
