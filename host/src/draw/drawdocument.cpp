// Drawing a whole document into a view, and framing objects with a camera.
#include <algorithm>
#include <cmath>

#include "api_basedocument.h"
#include "api_basedraw.h"
#include "api_evaluation.h"
#include "api_nodedata.h"
#include "draw/wire.h"
#include "draw_colors.h"
#include "host_draw.h"
#include "host_evaluation.h"

namespace host
{
namespace draw
{
namespace
{
const Vector kHandleColor(0.2, 0.8, 1.0);

template <class Visit>
void WalkTree(BaseObject* op, const Matrix& parentMg, Visit visit)
{
  for (; op; op = op->GetNext())
  {
    Matrix mg = parentMg * op->GetMl();
    visit(op, mg);
    WalkTree(op->GetDown(), mg, visit);
  }
}

// The result's wire through its matrix; the pen and matrix are set even for a result without edges, as the object
// pass after it inherits them.
void DrawWire(BaseDraw* bd, BaseObject* result, const Matrix& mg, const Vector& color, Wire& scratch, WireShare& wires)
{
  if (!result->IsInstanceOf(Opoint))
    return;
  bd->SetMatrix_Matrix(result, mg);
  bd->SetPen(color);
  BuildWire(result, scratch);
  if (!scratch.edges.empty())
    host::DrawAccess::DrawWire(*bd, wires.Share(scratch));
}

void Extend(const Vector& p, Vector& lo, Vector& hi, bool& any)
{
  if (!any)
  {
    lo = hi = p;
    any = true;
    return;
  }
  lo = Vector(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
  hi = Vector(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
}
} // namespace

void DrawDocument(BaseDocument* doc, BaseDraw* bd)
{
  if (!doc || !bd)
    return;
  bd->SetDrawPass(DRAWPASS_OBJECT);
  Wire scratch;
  WireShare wires;
  host::VisitResults(doc->GetFirstObject(), Matrix(), [&](const host::Result& r) {
    Vector color = r.owner->GetBit(BIT_ACTIVE) ? kActiveWireColor : kWireColor;
    if (r.object->GetType() == Oline && !r.owner->GetBit(BIT_ACTIVE))
      color = GetViewColor(VIEWCOLOR_SPLINESTART);
    DrawWire(bd, r.object, r.mg, color, scratch, wires);
  });
  for (LONG pass : {DRAWPASS_OBJECT, DRAWPASS_HANDLES})
  {
    bd->SetDrawPass(pass);
    WalkTree(doc->GetFirstObject(), Matrix(), [&](BaseObject* op, const Matrix& mg) {
      ObjectData* data = dynamic_cast<ObjectData*>(op->GetNodeData());
      if (!data || op->GetBit(BIT_CONTROLOBJECT) || (pass == DRAWPASS_HANDLES && !op->GetBit(BIT_ACTIVE)))
        return;
      BaseDrawHelp bh(bd, doc);
      bh.SetMg(mg);
      if (pass == DRAWPASS_HANDLES)
        bd->SetPen(kHandleColor);
      data->Draw(op, pass, bd, &bh);
    });
  }
  bd->SetDrawPass(DRAWPASS_OBJECT);
}

void FrameObjects(BaseDraw& bd, BaseDocument* doc, BaseObject* op, const Vector& direction)
{
  Vector lo, hi;
  bool any = false;
  auto take = [&](const host::Result& r) {
    const PointObject* po = static_cast<const PointObject*>(r.object);
    for (LONG i = 0; i < po->GetPointCount(); ++i)
      Extend(r.mg * po->GetPointR()[i], lo, hi, any);
  };
  if (op)
  {
    // The object with its children, as if it stood alone.
    Extend(op->GetMg().off, lo, hi, any);
    host::VisitObjectResults(op, op->GetMg(), take);
  }
  else if (doc)
    host::VisitResults(doc->GetFirstObject(), Matrix(), take);
  Vector z = !direction;
  if (Len(z) == 0.0)
    z = Vector(0, 0, 1);
  Vector up = std::fabs(z.y) > 0.99 ? Vector(0, 0, 1) : Vector(0, 1, 0);
  Vector x = !(up % z);
  Vector y = z % x;
  if (!any)
    lo = hi = Vector();
  // The box's corners across and up the view decide the zoom; the camera stands well in front of them.
  Vector centre = (lo + hi) * 0.5;
  Real across = 1e-3, upward = 1e-3, depth = 1e-3;
  for (int k = 0; k < 8; ++k)
  {
    Vector c((k & 1) ? hi.x : lo.x, (k & 2) ? hi.y : lo.y, (k & 4) ? hi.z : lo.z);
    Vector d = c - centre;
    across = std::max(across, std::fabs(d * x));
    upward = std::max(upward, std::fabs(d * y));
    depth = std::max(depth, std::fabs(d * z));
  }
  Matrix camera(centre - z * (depth * 4.0 + 1.0), x, y, z);
  Real zoom = 0.9 * std::min(bd.GetWidth() / (2.0 * across), bd.GetHeight() / (2.0 * upward));
  bd.SetCamera(camera, CAMERA_PARALLEL, zoom);
}
} // namespace draw
} // namespace host
