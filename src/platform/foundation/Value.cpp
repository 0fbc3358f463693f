/*
 * Reads, changes, compares and prints a value whose kind is the index of the alternative held in
 * v_. The getters check type() before std::get, so a mismatch yields a fallback instead of an
 * exception. Lookups return references, either to a stored element or to one static null, while
 * set() and append() go through the mutable accessors, which may first replace what is held.
 * Comparison and description recurse through nested arrays and dictionaries.
 */
#include "platform/foundation/Value.h"

#include <cstdio>
#include <cstring>

namespace tarvo {
namespace {
// One static target for failed lookups lets operator[] return a reference, and lets a chain such
// as v["a"]["b"] end in null when "a" is absent.
const Value& nullValue() {
  static const Value v;
  return v;
}
}  // namespace

Value Value::data(const void* bytes, size_t size) {
  const auto* p = static_cast<const uint8_t*>(bytes);
  return Value(DataType(p, p + size));
}

bool Value::asBool(bool def) const {
  switch (type()) {
    case Type::Bool: return std::get<bool>(v_);
    case Type::Integer: return std::get<int64_t>(v_) != 0;
    case Type::Real: return std::get<double>(v_) != 0.0;
    default: return def;
  }
}

int64_t Value::asInt(int64_t def) const {
  switch (type()) {
    case Type::Bool: return std::get<bool>(v_) ? 1 : 0;
    case Type::Integer: return std::get<int64_t>(v_);
    case Type::Real: {
      double d = std::get<double>(v_);
      // Out-of-range and NaN reals have no integer value: answer the default.
      if (!(d >= -9.2e18 && d <= 9.2e18)) return def;
      // The cast drops the fraction, so 2.9 gives 2 and -2.9 gives -2. The limit of 9.2e18 lies
      // just inside 2^63 (about 9.223e18), outside which the cast is undefined.
      return static_cast<int64_t>(d);
    }
    default: return def;
  }
}

double Value::asReal(double def) const {
  switch (type()) {
    case Type::Bool: return std::get<bool>(v_) ? 1.0 : 0.0;
    // A double has 53 bits of precision, so integers beyond 2^53 may come back rounded.
    case Type::Integer: return static_cast<double>(std::get<int64_t>(v_));
    case Type::Real: return std::get<double>(v_);
    default: return def;
  }
}

// Numbers are not turned into text: an integer 5 answers def.
std::string Value::asString(const std::string& def) const {
  return type() == Type::String ? std::get<std::string>(v_) : def;
}

Value::Date Value::asDate(Date def) const { return type() == Type::Date ? std::get<Date>(v_) : def; }

// A reference to stored bytes holds only until this value is changed or destroyed; the static
// empty one stays valid.
const Value::DataType& Value::asData() const {
  static const DataType empty;
  return type() == Type::Data ? std::get<DataType>(v_) : empty;
}

const Value::ArrayType& Value::asArray() const {
  static const ArrayType empty;
  return type() == Type::Array ? std::get<ArrayType>(v_) : empty;
}

const Value::DictionaryType& Value::asDictionary() const {
  static const DictionaryType empty;
  return type() == Type::Dictionary ? std::get<DictionaryType>(v_) : empty;
}

// The result shares ownership with v_. Null can mean another kind or a stored null reference.
Value::ObjectRef Value::asObject() const { return type() == Type::Object ? std::get<ObjectRef>(v_) : nullptr; }

Value::ArrayType& Value::mutableArray() {
  // Changing the kind destroys the old content, and with it whatever earlier references pointed
  // to.
  if (type() != Type::Array) v_ = ArrayType{};
  return std::get<ArrayType>(v_);
}

Value::DictionaryType& Value::mutableDictionary() {
  if (type() != Type::Dictionary) v_ = DictionaryType{};
  return std::get<DictionaryType>(v_);
}

Value::DataType& Value::mutableData() {
  if (type() != Type::Data) v_ = DataType{};
  return std::get<DataType>(v_);
}

const Value& Value::operator[](const std::string& key) const {
  if (type() != Type::Dictionary) return nullValue();
  const auto& d = std::get<DictionaryType>(v_);
  auto it = d.find(key);
  return it == d.end() ? nullValue() : it->second;
}

const Value& Value::operator[](size_t index) const {
  if (type() != Type::Array) return nullValue();
  const auto& a = std::get<ArrayType>(v_);
  return index < a.size() ? a[index] : nullValue();
}

bool Value::contains(const std::string& key) const {
  // A key that holds null counts as present, a difference operator[] cannot show.
  return type() == Type::Dictionary && std::get<DictionaryType>(v_).count(key) > 0;
}

size_t Value::size() const {
  switch (type()) {
    case Type::Array: return std::get<ArrayType>(v_).size();
    case Type::Dictionary: return std::get<DictionaryType>(v_).size();
    case Type::Data: return std::get<DataType>(v_).size();
    default: return 0;
  }
}

// Taking v by value means it is complete before the dictionary changes, so a value can be stored
// inside itself.
Value& Value::set(const std::string& key, Value v) {
  mutableDictionary()[key] = std::move(v);
  return *this;
}

Value& Value::append(Value v) {
  // On anything but an array this starts a new one: appending to an integer 5 leaves an array of
  // one element.
  mutableArray().push_back(std::move(v));
  return *this;
}

bool Value::operator==(const Value& other) const {
  // Kinds must match exactly, so integer 1 and real 1.0 differ although asReal() gives 1.0 for
  // both.
  if (type() != other.type()) return false;
  switch (type()) {
    case Type::Null: return true;
    case Type::Bool: return std::get<bool>(v_) == std::get<bool>(other.v_);
    case Type::Integer: return std::get<int64_t>(v_) == std::get<int64_t>(other.v_);
    case Type::Real: {
      double a = std::get<double>(v_), b = std::get<double>(other.v_);
      // Only NaN differs from itself, so two NaNs count as equal here; otherwise a tree holding
      // one would differ from its own copy.
      return a == b || (a != a && b != b);
    }
    case Type::String: return std::get<std::string>(v_) == std::get<std::string>(other.v_);
    case Type::Data: return std::get<DataType>(v_) == std::get<DataType>(other.v_);
    case Type::Date: return std::get<Date>(v_) == std::get<Date>(other.v_);
    case Type::Array: return std::get<ArrayType>(v_) == std::get<ArrayType>(other.v_);
    case Type::Dictionary: return std::get<DictionaryType>(v_) == std::get<DictionaryType>(other.v_);
    case Type::Object: return std::get<ObjectRef>(v_).get() == std::get<ObjectRef>(other.v_).get();
  }
  return false;
}

std::string Value::describe() const {
  char buf[64];
  switch (type()) {
    case Type::Null: return "null";
    case Type::Bool: return std::get<bool>(v_) ? "true" : "false";
    case Type::Integer: return std::to_string(std::get<int64_t>(v_));
    // The returned std::string is built from buf before buf goes out of scope.
    case Type::Real: std::snprintf(buf, sizeof buf, "%g", std::get<double>(v_)); return buf;
    case Type::String: return "\"" + std::get<std::string>(v_) + "\"";
    case Type::Data: return "<" + std::to_string(std::get<DataType>(v_).size()) + " bytes>";
    case Type::Date: std::snprintf(buf, sizeof buf, "@%.3f", std::get<Date>(v_).seconds); return buf;
    case Type::Array: {
      std::string s = "(";
      for (const auto& e : std::get<ArrayType>(v_)) {
        // The opening bracket makes the size 1, so a larger size means an element is already
        // written and a separator is due.
        if (s.size() > 1) s.append(", ");
        s.append(e.describe());
      }
      return s + ")";
    }
    case Type::Dictionary: {
      std::string s = "{";
      // std::map iterates in key order, so the output does not depend on the order of insertion.
      for (const auto& [k, e] : std::get<DictionaryType>(v_)) {
        if (s.size() > 1) s.append("; ");
        s.append(k).append(" = ").append(e.describe());
      }
      return s + "}";
    }
    case Type::Object: std::snprintf(buf, sizeof buf, "<object %p>", static_cast<void*>(std::get<ObjectRef>(v_).get())); return buf;
  }
  return "?";
}

}  // namespace tarvo
