// A property-list value: null, bool, integer, real, string, data, date, array,
// dictionary, or a reference to an object (an archivable model object, or any
// object a notification carries).
//
// Typed getters never fail: a missing key, or a value of another kind, answers
// the caller's default ("a key of the wrong kind reads as missing"). Numbers
// behave like one numeric kind: a bool, an integer or a real can be read as any
// of the three, as a boxed number would.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace tarvo {

// Base of anything a Value can point at. Archivable model objects derive from it.
class Object {
 public:
  virtual ~Object() = default;
};

// Seconds since 2001-01-01 00:00:00 UTC, the reference date of property lists.
struct Date {
  double seconds = 0;
  bool operator==(const Date&) const = default;
};

class Value {
 public:
  enum class Type { Null, Bool, Integer, Real, String, Data, Date, Array, Dictionary, Object };

  using ArrayType = std::vector<Value>;
  using DictionaryType = std::map<std::string, Value>;
  using DataType = std::vector<uint8_t>;
  using ObjectRef = std::shared_ptr<tarvo::Object>;
  using Date = tarvo::Date;

  Value() = default;
  Value(std::nullptr_t) {}
  Value(bool b) : v_(b) {}
  Value(int i) : v_(static_cast<int64_t>(i)) {}
  Value(unsigned i) : v_(static_cast<int64_t>(i)) {}
  Value(long i) : v_(static_cast<int64_t>(i)) {}
  Value(long long i) : v_(static_cast<int64_t>(i)) {}
  Value(unsigned long i) : v_(static_cast<int64_t>(i)) {}
  Value(double d) : v_(d) {}
  Value(float f) : v_(static_cast<double>(f)) {}
  Value(const char* s) : v_(std::string(s)) {}
  Value(std::string s) : v_(std::move(s)) {}
  Value(DataType d) : v_(std::move(d)) {}
  Value(Date d) : v_(d) {}
  Value(ArrayType a) : v_(std::move(a)) {}
  Value(DictionaryType d) : v_(std::move(d)) {}
  Value(ObjectRef o) : v_(std::move(o)) {}

  static Value array() { return Value(ArrayType{}); }
  static Value dictionary() { return Value(DictionaryType{}); }
  static Value data(const void* bytes, size_t size);
  static Value date(double secondsSinceReferenceDate) { return Value(Date{secondsSinceReferenceDate}); }
  // A reference that does not own the object: for notifications about objects
  // whose lifetime their owner manages.
  static Value unowned(tarvo::Object* o) { return Value(ObjectRef(ObjectRef(), o)); }

  Type type() const { return static_cast<Type>(v_.index()); }
  bool isNull() const { return type() == Type::Null; }
  bool isNumber() const { return type() == Type::Bool || type() == Type::Integer || type() == Type::Real; }
  bool isString() const { return type() == Type::String; }
  bool isData() const { return type() == Type::Data; }
  bool isArray() const { return type() == Type::Array; }
  bool isDictionary() const { return type() == Type::Dictionary; }
  bool isObject() const { return type() == Type::Object; }
  bool isDate() const { return type() == Type::Date; }

  bool asBool(bool def = false) const;
  int64_t asInt(int64_t def = 0) const;
  double asReal(double def = 0) const;
  std::string asString(const std::string& def = {}) const;
  Date asDate(Date def = {}) const;
  // References to the stored container, or to a shared empty one when this is another kind.
  const DataType& asData() const;
  const ArrayType& asArray() const;
  const DictionaryType& asDictionary() const;
  ObjectRef asObject() const;
  template <class T>
  std::shared_ptr<T> asObjectOf() const {
    return std::dynamic_pointer_cast<T>(asObject());
  }

  // Mutable access; turns a null value into an empty container of the kind asked for.
  // Any other kind is replaced.
  ArrayType& mutableArray();
  DictionaryType& mutableDictionary();
  DataType& mutableData();

  // Dictionary lookup: the value at key, or a shared null value.
  const Value& operator[](const std::string& key) const;
  // Array lookup: the value at index, or a shared null value.
  const Value& operator[](size_t index) const;
  bool contains(const std::string& key) const;
  size_t size() const;  // elements of an array or dictionary, bytes of data, else 0

  // Dictionary setters and typed readers by key.
  Value& set(const std::string& key, Value v);
  Value& append(Value v);
  bool boolFor(const std::string& key, bool def = false) const { return (*this)[key].asBool(def); }
  int64_t intFor(const std::string& key, int64_t def = 0) const { return (*this)[key].asInt(def); }
  double realFor(const std::string& key, double def = 0) const { return (*this)[key].asReal(def); }
  std::string stringFor(const std::string& key, const std::string& def = {}) const {
    return (*this)[key].asString(def);
  }

  // Deep equality; objects compare by identity.
  bool operator==(const Value& other) const;
  bool operator!=(const Value& other) const { return !(*this == other); }

  // A short readable form for logs and test failures.
  std::string describe() const;

 private:
  std::variant<std::monostate, bool, int64_t, double, std::string, DataType, Date, ArrayType, DictionaryType,
               ObjectRef>
      v_;
};

}  // namespace tarvo
