// Drawing a whole document into a view, and framing objects with a camera.
#include <algorithm>
#include <cmath>

#include "c4d_basedocument.h"
#include "c4d_basedraw.h"
#include "c4d_nodedata.h"
#include "draw_colors.h"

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

// The objects whose geometry stands for op in the views, with their global matrices.
template <class Visit>
void VisitResults(BaseObject* op, const Matrix& mg, Visit visit)
{
  if (BaseObject* cache = op->GetCache())
  {
    WalkTree(cache, mg, [&](BaseObject* c, const Matrix& cmg) {
      if (!c->GetCache())
        visit(c->GetDeformCache() ? c->GetDeformCache() : c, cmg);
    });
    return;
  }
  visit(op->GetDeformCache() ? op->GetDeformCache() : op, mg);
}

void DrawWire(BaseDraw* bd, BaseObject* result, const Matrix& mg, const Vector& color)
{
  if (!result->IsInstanceOf(Opoint))
    return;
  const PointObject* po = static_cast<const PointObject*>(result);
  const Vector* p = po->GetPointR();
  LONG pcnt = po->GetPointCount();
  bd->SetMatrix_Matrix(result, mg);
  bd->SetPen(color);
  auto line = [&](LONG a, LONG b) {
    if (a >= 0 && b >= 0 && a < pcnt && b < pcnt && a != b)
      bd->DrawLine(p[a], p[b], 0);
  };
  if (result->IsInstanceOf(Opolygon))
  {
    const PolygonObject* poly = static_cast<const PolygonObject*>(result);
    const CPolygon* polys = poly->GetPolygonR();
    for (LONG i = 0; i < poly->GetPolygonCount(); ++i)
    {
      const CPolygon& c = polys[i];
      line(c.a, c.b);
      line(c.b, c.c);
      if (c.c != c.d)
        line(c.c, c.d);
      line(c.d, c.a);
    }
  }
  else
    for (LONG i = 1; i < pcnt; ++i)
      line(i - 1, i);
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
  WalkTree(doc->GetFirstObject(), Matrix(), [&](BaseObject* op, const Matrix& mg) {
    if (op->GetBit(BIT_CONTROLOBJECT))
      return;
    Vector color = op->GetBit(BIT_ACTIVE) ? kActiveWireColor : kWireColor;
    VisitResults(op, mg, [&](BaseObject* result, const Matrix& rmg) { DrawWire(bd, result, rmg, color); });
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
  auto take = [&](BaseObject* o, const Matrix& mg) {
    Extend(mg.off, lo, hi, any);
    VisitResults(o, mg, [&](BaseObject* result, const Matrix& rmg) {
      if (!result->IsInstanceOf(Opoint))
        return;
      const PointObject* po = static_cast<const PointObject*>(result);
      for (LONG i = 0; i < po->GetPointCount(); ++i)
        Extend(rmg * po->GetPointR()[i], lo, hi, any);
    });
  };
  if (op)
  {
    take(op, op->GetMg());
    WalkTree(op->GetDown(), op->GetMg(), take);
  }
  else if (doc)
    WalkTree(doc->GetFirstObject(), Matrix(), take);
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
