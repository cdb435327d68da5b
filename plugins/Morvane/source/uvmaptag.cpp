// The override tag: its own copy of the generator's mapping settings for one object and its subtree, and a
// button that copies the nearest generator's settings.
#include "morvane.h"

namespace
{
// The node is cast to BaseList2D without a check; a null node gives a null container, which Init
// and Message both test for.
BaseContainer* DataOf(GeListNode* node)
{
  return node ? static_cast<BaseList2D*>(node)->GetDataInstance() : nullptr;
}

// The first UV mapping generator from the tag's object upward, or null.
BaseObject* NearestGenerator(BaseTag* tag)
{
  // Starts at the tag's own object, so a generator that carries the tag is found first; a tag that
  // is not on an object finds nothing.
  for (BaseObject* op = tag->GetObject(); op; op = op->GetUp())
    if (op->GetType() == ID_AGENERATOR)
      return op;
  return nullptr;
}

void CopyNearestGeneratorSettings(BaseTag* tag)
{
  BaseObject* generator = NearestGenerator(tag);
  BaseContainer* source = generator ? generator->GetDataInstance() : nullptr;
  BaseContainer* target = tag->GetDataInstance();
  // Without a generator above the tag, nothing is copied and no change is sent.
  if (!source || !target)
    return;
  // The generator's whole container is copied onto the tag's, so every setting the generator holds
  // replaces the tag's value.
  source->CopyTo(target, 0, nullptr);
  tag->Message(MSG_CHANGE);
  if (tag->GetObject())
    tag->GetObject()->Message(MSG_CHANGE);
}
} // namespace

NodeData* TuvmapData::Alloc()
{
  return gNew TuvmapData;
}

Bool TuvmapData::Init(GeListNode* node)
{
  BaseContainer* bc = DataOf(node);
  if (!bc)
    return FALSE;
  // Direction starts disabled, because GetDEnabling enables it only when the orientation differs
  // from kOrientationInit.
  bc->SetLong(AGEN_ORIENTATION, kOrientationInit);
  bc->SetVector(AGEN_DIRECTION, kDirectionInit);
  bc->SetBool(AGEN_LOCAL_HEIGHT, FALSE);
  bc->SetBool(AGEN_NEGATE_HEIGHT, FALSE);
  bc->SetReal(AGEN_HEIGHT_SCALE, kHeightScaleInit);
  bc->SetLong(AGEN_PLACEMENT, AGEN_PLACEMENT_DEFORM);
  bc->SetBool(AGEN_INCLUDE_CHILDREN, TRUE);
  return TRUE;
}

Bool TuvmapData::Message(GeListNode* node, LONG type, void* data)
{
  BaseContainer* bc = DataOf(node);
  if (type == MSG_DESCRIPTION_VALIDATE && bc)
  {
    // A negative height scale is raised to 0 on validation; other values are kept as they are.
    if (bc->GetReal(AGEN_HEIGHT_SCALE, kHeightScaleValidateDefault) < 0.0)
      bc->SetReal(AGEN_HEIGHT_SCALE, 0.0);
  }
  else if (type == MSG_DESCRIPTION_COMMAND && data)
  {
    // Only the copy button acts; every other command, like every other message, is answered TRUE.
    if (static_cast<DescriptionCommand*>(data)->id[0].id == TUVMAP_COPY_BUTTON)
      CopyNearestGeneratorSettings(static_cast<BaseTag*>(node));
  }
  return TRUE;
}

Bool TuvmapData::GetDDescription(GeListNode* node, Description* description, DESCFLAGS_DESC& flags)
{
  if (!description || !description->LoadDescription(ID_TUVMAPTAG))
    return FALSE;
  flags |= DESCFLAGS_DESC_LOADED;
  return TagData::GetDDescription(node, description, flags);
}

Bool TuvmapData::GetDEnabling(GeListNode* node, const DescID& id, const GeData& t_data, DESCFLAGS_ENABLE flags,
                              const BaseContainer* itemdesc)
{
  BaseContainer* bc = DataOf(node);
  if (bc && id[0].id == AGEN_DIRECTION)
    return bc->GetLong(AGEN_ORIENTATION) != kOrientationInit;
  return TagData::GetDEnabling(node, id, t_data, flags, itemdesc);
}
