// GeData values and the registry of custom data types.
#include "api_gedata.h"

#include <cmath>
#include <climits>
#include <map>
#include <mutex>
#include <utility>
#include "api_basecontainer.h"
#include "host_values.h"

namespace
{
// Maps custom type IDs to their creator functions; every read and write of the map takes the
// mutex.
struct CustomRegistry
{
  std::mutex lock;
  std::map<LONG, host::values::CustomDataCreator> creators;
};

CustomRegistry& Registry()
{
  // Built on first use and never deleted, so static initializers in other files can register
  // before this file's globals exist, and no destruction order can leave it dead.
  static CustomRegistry* registry = new CustomRegistry();
  return *registry;
}

LONG RealToLong(Real v)
{
  // NaN reads as 0 and values past the 32-bit range saturate, because casting them would be
  // undefined; e.g. 3e9 gives INT32_MAX, and -2.7 truncates to -2.
  if (std::isnan(v))
    return 0;
  if (v >= (Real)INT32_MAX)
    return INT32_MAX;
  if (v <= (Real)INT32_MIN)
    return INT32_MIN;
  return (LONG)v;
}

LLONG RealToLLong(Real v)
{
  if (std::isnan(v))
    return 0;
  // 9.2233720368547758e18 is 2^63, the first double past INT64_MAX, so anything at or above it
  // saturates.
  if (v >= 9.2233720368547758e18)
    return INT64_MAX;
  if (v <= -9.2233720368547758e18)
    return INT64_MIN;
  return (LLONG)v;
}
} // namespace

namespace host
{
namespace values
{
Bool RegisterCustomDataType(LONG id, CustomDataCreator create)
{
  // Only IDs from DA_CUSTOMDATATYPE upward with a creator are accepted; registering an ID a second
  // time fails and keeps the first creator.
  if (id < DA_CUSTOMDATATYPE || !create)
    return FALSE;
  CustomRegistry& r = Registry();
  std::lock_guard<std::mutex> guard(r.lock);
  return r.creators.emplace(id, create).second ? TRUE : FALSE;
}

CustomDataType* CreateCustomData(LONG id)
{
  CustomDataCreator create = nullptr;
  {
    CustomRegistry& r = Registry();
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = r.creators.find(id);
    if (it == r.creators.end())
      return nullptr;
    // The creator is copied out and called after the lock is released, so a creator that touches
    // the registry itself cannot deadlock.
    create = it->second;
  }
  return create();
}

Bool IsCustomDataTypeRegistered(LONG id)
{
  CustomRegistry& r = Registry();
  std::lock_guard<std::mutex> guard(r.lock);
  return r.creators.count(id) ? TRUE : FALSE;
}
} // namespace values
} // namespace host

GeData& GeData::operator=(const GeData& other)
{
  // Swapping in a finished copy leaves the old contents in copy, which frees them when the
  // function returns.
  GeData copy(other); // other may live inside this value
  Swap(copy);
  return *this;
}

// Exchanges every field, including the owned container_ and custom_ pointers, so ownership moves
// with the value and nothing is copied or freed.
void GeData::Swap(GeData& other)
{
  std::swap(type_, other.type_);
  std::swap(integer_, other.integer_);
  std::swap(real_, other.real_);
  std::swap(time_den_, other.time_den_);
  std::swap(vector_, other.vector_);
  std::swap(matrix_, other.matrix_);
  std::swap(text_, other.text_);
  std::swap(link_, other.link_);
  std::swap(container_, other.container_);
  std::swap(custom_, other.custom_);
  std::swap(pointer_, other.pointer_);
}

void GeData::Free()
{
  // The old contents move into the default-made nil, whose destructor frees container_ and
  // custom_.
  GeData nil;
  Swap(nil);
}

void GeData::CopyFrom(const GeData& other)
{
  type_ = other.type_;
  integer_ = other.integer_;
  real_ = other.real_;
  time_den_ = other.time_den_;
  vector_ = other.vector_;
  matrix_ = other.matrix_;
  text_ = other.text_;
  link_ = other.link_;
  pointer_ = other.pointer_;
  // The container and custom data are owned by the value, so they are deep-copied; every other
  // field is copied as is.
  container_ = other.container_ ? new BaseContainer(*other.container_) : nullptr;
  custom_ = other.custom_ ? other.custom_->Clone() : nullptr;
  if (other.custom_ && !custom_)
    Free(); // out of memory: a nil value rather than a custom type without data
}

LONG GeData::GetLong() const
{
  switch (type_)
  {
    case DA_LONG: return (LONG)integer_;
    // A 64-bit value saturates to the 32-bit range, e.g. 5000000000 reads as INT32_MAX.
    case DA_LLONG: return integer_ > INT32_MAX ? INT32_MAX : (integer_ < INT32_MIN ? INT32_MIN : (LONG)integer_);
    case DA_REAL: return RealToLong(real_);
    default: return 0;
  }
}

LLONG GeData::GetLLong() const
{
  switch (type_)
  {
    case DA_LONG:
    case DA_LLONG: return integer_;
    case DA_REAL: return RealToLLong(real_);
    default: return 0;
  }
}

Real GeData::GetReal() const
{
  switch (type_)
  {
    case DA_LONG:
    // Integers beyond 2^53 lose their low bits in this conversion.
    case DA_LLONG: return (Real)integer_;
    case DA_REAL: return real_;
    default: return 0.0;
  }
}

// Every setter builds the new value aside first: the argument may live inside this value.
void GeData::SetLong(LONG v)
{
  GeData d;
  d.type_ = DA_LONG;
  d.integer_ = v;
  Swap(d);
}

void GeData::SetLLong(LLONG v)
{
  GeData d;
  d.type_ = DA_LLONG;
  d.integer_ = v;
  Swap(d);
}

void GeData::SetReal(Real v)
{
  GeData d;
  d.type_ = DA_REAL;
  d.real_ = v;
  Swap(d);
}

void GeData::SetVector(const Vector& v)
{
  GeData d;
  d.type_ = DA_VECTOR;
  d.vector_ = v;
  Swap(d);
}

void GeData::SetMatrix(const Matrix& v)
{
  GeData d;
  d.type_ = DA_MATRIX;
  d.matrix_ = v;
  Swap(d);
}

void GeData::SetString(const String& v)
{
  GeData d;
  d.type_ = DA_STRING;
  d.text_ = v.Std();
  Swap(d);
}

void GeData::SetFilename(const Filename& v)
{
  GeData d;
  d.type_ = DA_FILENAME;
  d.text_ = v.GetString().Std();
  Swap(d);
}

void GeData::SetTime(const BaseTime& v)
{
  GeData d;
  d.type_ = DA_TIME;
  d.real_ = v.GetNumerator();
  d.time_den_ = v.GetDenominator();
  Swap(d);
}

void GeData::SetContainer(const BaseContainer& v)
{
  GeData d;
  d.type_ = DA_CONTAINER;
  d.container_ = new BaseContainer(v);
  Swap(d);
}

void GeData::SetBaseLink(const BaseLink& v)
{
  GeData d;
  d.type_ = DA_ALIASLINK;
  d.link_ = v;
  Swap(d);
}

void GeData::SetBaseList2D(Atom* node)
{
  GeData d;
  d.type_ = DA_ALIASLINK;
  d.link_.SetLink(node);
  Swap(d);
}

Bool GeData::SetCustomDataType(LONG customType, const CustomDataType& v)
{
  GeData d;
  // The clone is made only when v's own ID matches customType. On a mismatch, or when the clone
  // fails, this value becomes nil and FALSE is returned.
  d.custom_ = v.GetCustomDataTypeId() == customType ? v.Clone() : nullptr;
  if (d.custom_)
    d.type_ = customType;
  Swap(d);
  return custom_ ? TRUE : FALSE;
}

// Takes ownership of v without cloning; a null v leaves this value nil.
void GeData::SetCustomDataTypeOwned(CustomDataType* v)
{
  GeData d;
  if (v)
  {
    d.type_ = v->GetCustomDataTypeId();
    d.custom_ = v;
  }
  Swap(d);
}

void GeData::SetVoid(void* v)
{
  GeData d;
  d.type_ = DA_VOID;
  d.pointer_ = v;
  Swap(d);
}

bool operator==(const GeData& a, const GeData& b)
{
  if (a.type_ != b.type_)
    return false;
  switch (a.type_)
  {
    case DA_NIL: return true;
    case DA_LONG:
    case DA_LLONG: return a.integer_ == b.integer_;
    case DA_REAL: return a.real_ == b.real_;
    // Times compare numerator and denominator separately, so 1/2 and 2/4 are unequal.
    case DA_TIME: return a.real_ == b.real_ && a.time_den_ == b.time_den_;
    case DA_VECTOR: return a.vector_ == b.vector_;
    case DA_MATRIX: return a.matrix_ == b.matrix_;
    case DA_STRING:
    case DA_FILENAME: return a.text_ == b.text_;
    case DA_CONTAINER: return *a.container_ == *b.container_;
    case DA_ALIASLINK: return a.link_ == b.link_;
    case DA_VOID: return a.pointer_ == b.pointer_;
    // Any other type is custom: two data objects compare through IsEqual; otherwise the values are
    // equal only when both lack data.
    default:
      if (a.custom_ && b.custom_)
        return a.custom_->IsEqual(*b.custom_) ? true : false;
      return a.custom_ == b.custom_;
  }
}

GeData::~GeData()
{
  // Deleting null does nothing, so values without a container or custom data need no check.
  delete container_;
  delete custom_;
}
