// Random access to the objects of a binary property list ("bplist00") held in
// memory, without building a tree.
//
// open() checks the trailer and that the offset table lies inside the buffer;
// item() checks each object's offset, marker and length against the buffer
// before answering, and member() checks every object reference against the
// object count. Nothing here recurses, so hostile input can only produce an
// error text. The buffer must outlive the reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tarvo {

class BinaryPlistReader {
 public:
  enum class Kind { Null, Bool, Integer, Real, Date, Data, String, Uid, Array, Dict };

  struct Item {
    Kind kind = Kind::Null;
    bool boolValue = false;
    int64_t intValue = 0;  // Integer
    double realValue = 0;  // Real, Date
    uint64_t uid = 0;      // Uid
    size_t count = 0;      // bytes of data, characters of a string, members of an array, pairs of a dict
    const uint8_t* payload = nullptr;  // data bytes, string characters, or the member references
    bool utf16 = false;                // String: UTF-16 big-endian rather than 8-bit characters
  };

  bool open(const uint8_t* data, size_t size, std::string* error);

  size_t objectCount() const { return objectCount_; }
  size_t topObject() const { return topObject_; }

  // The object at index; false with an error text when it is malformed.
  bool item(size_t index, Item& out, std::string* error) const;
  // Member k of an array (k < count), or of a dict: keys are 0..count-1, values count..2*count-1.
  bool member(const Item& container, size_t k, size_t& index, std::string* error) const;
  // A String item as UTF-8 (malformed UTF-16 becomes U+FFFD).
  static std::string stringValue(const Item& item);

  // Readers that expand shared objects at every use charge each value they
  // make against a budget proportional to the file size, so that a small file
  // cannot ask for an exponential tree or for one long string copied a
  // million times. The unit is about a byte of memory.
  static size_t expansionBudget(size_t fileSize) { return fileSize * 64 + (size_t(1) << 20); }
  static size_t expansionCost(const Item& item) {
    return 16 +
           (item.kind == Kind::Data || item.kind == Kind::String ? item.count * (item.utf16 ? 2 : 1) : 0);
  }

 private:
  bool fail(std::string* error, const std::string& text) const;
  uint64_t readUnsigned(size_t at, int size) const;

  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
  size_t objectCount_ = 0;
  size_t topObject_ = 0;
  size_t tableOffset_ = 0;
  size_t objectsEnd_ = 0;  // objects lie in [8, objectsEnd_)
  int offsetSize_ = 0;
  int refSize_ = 0;
};

}  // namespace tarvo
