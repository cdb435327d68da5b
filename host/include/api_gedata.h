// GeData: one host value of any data type, custom data types by ID, node markers and links.
#pragma once
#include <string>
#include "ge_types.h"
#include "ge_math.h"
#include "ge_string.h"
#include "ge_hostalloc.h"

class Atom;
class BaseList2D;
class BaseDocument;
class BaseContainer;

// Data-type numbers. DA_LLONG is the host's own number; the others are the interface's.
enum
{
  DA_NIL = 0,
  DA_VOID = 14,
  DA_LONG = 15,
  DA_LLONG = 16,
  DA_REAL = 19,
  DA_TIME = 22,
  DA_VECTOR = 23,
  DA_MATRIX = 25,
  DA_BYTEARRAY = 128,
  DA_STRING = 130,
  DA_FILENAME = 131,
  DA_CONTAINER = 132,
  DA_ALIASLINK = 133,
  DA_MARKER = 256,
  DA_MISSINGPLUG = 257,
  DA_CUSTOMDATATYPE = 1000000,
};

// Custom data-type IDs the host knows (registered types carry IDs from DA_CUSTOMDATATYPE up).
enum
{
  CUSTOMDATATYPE_BITMAPBUTTON = 1001053,
  CUSTOMDATATYPE_SPLINE = 1009060,
  CUSTOMDATATYPE_INEXCLUDE_LIST = 1009290,
};

// A node's identity for its lifetime: two 32-bit words, never reused within a process.
struct GeMarker
{
  ULONG first = 0;
  ULONG second = 0;
  Bool Content() const { return first != 0 || second != 0; }
  friend bool operator==(const GeMarker& a, const GeMarker& b) { return a.first == b.first && a.second == b.second; }
  friend bool operator!=(const GeMarker& a, const GeMarker& b) { return !(a == b); }
};

// A value of a custom data type; GeData deep-copies it through Clone.
class CustomDataType : public HostAllocated
{
public:
  virtual ~CustomDataType() {}
  virtual LONG GetCustomDataTypeId() const = 0;
  // A deep copy, or null when memory runs out.
  virtual CustomDataType* Clone() const = 0;
  virtual Bool IsEqual(const CustomDataType& other) const = 0;
};

// Refers to a node by its marker; resolves only while the node lives.
class BaseLink : public HostAllocated
{
public:
  static BaseLink* Alloc();
  static void Free(BaseLink*& link);

  // The node, when it still lives, belongs to doc (any document when doc is null) and is an instance of
  // instanceOf (any type when 0); else null.
  BaseList2D* GetLink(const BaseDocument* doc, LONG instanceOf = 0) const;
  // Like GetLink, but finds the node whatever its document.
  BaseList2D* ForceGetLink() const;
  void SetLink(Atom* node);
  const GeMarker& GetTarget() const { return target_; }
  void SetTarget(const GeMarker& marker) { target_ = marker; }
  BaseLink* GetClone() const;
  void CopyTo(BaseLink* dst) const
  {
    if (dst)
      dst->target_ = target_;
  }
  friend bool operator==(const BaseLink& a, const BaseLink& b) { return a.target_ == b.target_; }

private:
  GeMarker target_;
};

class GeData
{
public:
  GeData() {}
  GeData(LONG v) { SetLong(v); }
  GeData(LLONG v) { SetLLong(v); }
  GeData(Real v) { SetReal(v); }
  GeData(const Vector& v) { SetVector(v); }
  GeData(const Matrix& v) { SetMatrix(v); }
  GeData(const String& v) { SetString(v); }
  GeData(const char* v) { SetString(String(v)); }
  GeData(const Filename& v) { SetFilename(v); }
  GeData(const BaseTime& v) { SetTime(v); }
  GeData(const BaseContainer& v) { SetContainer(v); }
  GeData(const BaseLink& v) { SetBaseLink(v); }
  GeData(LONG customType, const CustomDataType& v) { SetCustomDataType(customType, v); }
  GeData(const GeData& other) { CopyFrom(other); }
  GeData& operator=(const GeData& other);
  ~GeData();

  // The data-type number; a custom value gives its custom type's ID.
  LONG GetType() const { return type_; }
  void Free();

  // Numeric reads convert between Long, LLong and Real; a Real read as a Long truncates (NaN gives 0).
  Bool GetBool() const { return type_ == DA_REAL ? (real_ != 0.0) : (GetLLong() != 0); }
  LONG GetLong() const;
  LLONG GetLLong() const;
  Real GetReal() const;
  Vector GetVector() const { return type_ == DA_VECTOR ? vector_ : Vector(); }
  Matrix GetMatrix() const { return type_ == DA_MATRIX ? matrix_ : Matrix(); }
  String GetString() const { return type_ == DA_STRING || type_ == DA_FILENAME ? String(text_) : String(); }
  Filename GetFilename() const
  {
    return type_ == DA_FILENAME || type_ == DA_STRING ? Filename(String(text_)) : Filename();
  }
  BaseTime GetTime() const { return type_ == DA_TIME ? BaseTime(real_, time_den_) : BaseTime(); }
  // The sub-container, or null when the value is not one.
  BaseContainer* GetContainer() const { return type_ == DA_CONTAINER ? container_ : nullptr; }
  BaseLink* GetBaseLink() const { return type_ == DA_ALIASLINK ? const_cast<BaseLink*>(&link_) : nullptr; }
  BaseList2D* GetLink(const BaseDocument* doc, LONG instanceOf = 0) const
  {
    return type_ == DA_ALIASLINK ? link_.GetLink(doc, instanceOf) : nullptr;
  }
  // The custom value when this holds one of typeId, else null.
  CustomDataType* GetCustomDataType(LONG typeId) const { return custom_ && type_ == typeId ? custom_ : nullptr; }
  void* GetVoid() const { return type_ == DA_VOID ? pointer_ : nullptr; }

  void SetLong(LONG v);
  void SetLLong(LLONG v);
  void SetReal(Real v);
  void SetVector(const Vector& v);
  void SetMatrix(const Matrix& v);
  void SetString(const String& v);
  void SetFilename(const Filename& v);
  void SetTime(const BaseTime& v);
  void SetContainer(const BaseContainer& v);
  void SetBaseLink(const BaseLink& v);
  void SetBaseList2D(Atom* node);
  // Deep-copies v; FALSE (and nil) when the copy cannot be made or v is not of customType.
  Bool SetCustomDataType(LONG customType, const CustomDataType& v);
  // Takes ownership of v (a value from CreateCustomData or Clone).
  void SetCustomDataTypeOwned(CustomDataType* v);
  void SetVoid(void* v);

  friend bool operator==(const GeData& a, const GeData& b);
  friend bool operator!=(const GeData& a, const GeData& b) { return !(a == b); }

private:
  void CopyFrom(const GeData& other);
  void Swap(GeData& other);

  LONG type_ = DA_NIL;
  LLONG integer_ = 0;
  Real real_ = 0.0;
  Real time_den_ = 1.0;
  Vector vector_;
  Matrix matrix_;
  std::string text_;
  BaseLink link_;
  BaseContainer* container_ = nullptr;
  CustomDataType* custom_ = nullptr;
  void* pointer_ = nullptr;
};
