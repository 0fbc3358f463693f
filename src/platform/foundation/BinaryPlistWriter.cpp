// Binary property list writer: leaves are encoded as they are added, containers
// keep their member indexes, and finish() writes header, objects, offset table
// and trailer in one pass.
#include "platform/foundation/BinaryPlistWriter.h"

#include <cstring>

namespace tarvo {
namespace {

// Collects a property list in three stores and serialises them at the end. Leaves go fully encoded
// into bytes_, container members into refs_, and each object gets an Entry in objects_ whose
// position is the Ref handed back. Repeated strings, numbers, UIDs, booleans and nulls return the
// earlier Ref through maps and cached slots. Containers wait for finish(), because the width of a
// reference depends on the final object count. clear() has to empty stores and caches together, as
// a cached Ref means nothing without its Entry.
void putBigEndian(std::vector<uint8_t>& out, uint64_t v, int size) {
  for (int i = size - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Smallest of the sizes 1, 2, 4, 8 that holds v.
int sizeFor(uint64_t v) {
  if (v <= 0xFF) return 1;
  if (v <= 0xFFFF) return 2;
  if (v <= 0xFFFFFFFFull) return 4;
  return 8;
}

// Expects one of the results of sizeFor(); the exponent goes into the low nibble of an integer
// marker, which the reader expands with 1 << low.
int log2Size(int size) {
  return size == 1 ? 0 : size == 2 ? 1 : size == 4 ? 2 : 3;
}

// Decodes UTF-8 into UTF-16 code units; a malformed sequence becomes U+FFFD.
void utf8ToUtf16(std::string_view s, std::vector<uint16_t>& out) {
  size_t i = 0, n = s.size();
  while (i < n) {
    uint8_t c = static_cast<uint8_t>(s[i]);
    uint32_t cp;
    size_t len;
    if (c < 0x80) {
      cp = c;
      len = 1;
    } else if ((c & 0xE0) == 0xC0) {
      cp = c & 0x1F;
      len = 2;
    } else if ((c & 0xF0) == 0xE0) {
      cp = c & 0x0F;
      len = 3;
    } else if ((c & 0xF8) == 0xF0) {
      cp = c & 0x07;
      len = 4;
    } else {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    // Checked before the continuation bytes are read, so a sequence cut off at the end of the
    // input never reads past it.
    bool ok = i + len <= n;
    for (size_t k = 1; ok && k < len; ++k) {
      uint8_t cc = static_cast<uint8_t>(s[i + k]);
      if ((cc & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    static const uint32_t minimum[5] = {0, 0, 0x80, 0x800, 0x10000};
    // The minimum for each length rejects overlong forms: C0 80 decodes to 0, below 0x80. Encoded
    // surrogates and values above 0x10FFFF are refused too.
    if (!ok || cp < minimum[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      out.push_back(0xFFFD);
      // Advances one byte rather than len, so a valid character right after a broken lead byte is
      // kept. C3 41 becomes U+FFFD followed by "A".
      ++i;
      continue;
    }
    if (cp >= 0x10000) {
      // Splits the code point into a surrogate pair: 0x1F600 leaves 0xF600, giving D83D and DE00.
      cp -= 0x10000;
      out.push_back(static_cast<uint16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<uint16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<uint16_t>(cp));
    }
    i += len;
  }
}

}  // namespace

// Counts up to 14 fit in the marker; 15 is the sign that an integer object with the real count
// follows. A string of 300 units starts 5F 11 01 2C for ASCII. finish() predicts this size with
// markerSize, so the two must change together.
void BinaryPlistWriter::putMarker(std::vector<uint8_t>& out, uint8_t high, size_t count) const {
  if (count < 15) {
    out.push_back(static_cast<uint8_t>(high | count));
    return;
  }
  out.push_back(static_cast<uint8_t>(high | 0x0F));
  int size = sizeFor(count);
  out.push_back(static_cast<uint8_t>(0x10 | log2Size(size)));
  putBigEndian(out, count, size);
}

// Call it after the leaf's bytes have been appended: the length is whatever bytes_ has grown by
// since start.
BinaryPlistWriter::Ref BinaryPlistWriter::addLeaf(size_t start) {
  objects_.push_back({Kind::Leaf, start, bytes_.size() - start});
  return static_cast<Ref>(objects_.size() - 1);
}

BinaryPlistWriter::Ref BinaryPlistWriter::addNull() {
  // UINT32_MAX marks a slot not yet filled; the first call stores the object and later calls share
  // it.
  if (null_ == UINT32_MAX) {
    size_t start = bytes_.size();
    bytes_.push_back(0x00);
    null_ = addLeaf(start);
  }
  return null_;
}

BinaryPlistWriter::Ref BinaryPlistWriter::addBool(bool b) {
  Ref& slot = b ? true_ : false_;
  if (slot == UINT32_MAX) {
    size_t start = bytes_.size();
    bytes_.push_back(b ? 0x09 : 0x08);
    slot = addLeaf(start);
  }
  return slot;
}

BinaryPlistWriter::Ref BinaryPlistWriter::addInt(int64_t i) {
  // The placeholder 0 is overwritten below before anyone can see it. The iterator stays valid
  // because addLeaf() does not touch the map.
  auto [it, inserted] = ints_.try_emplace(i, 0);
  if (!inserted) return it->second;
  size_t start = bytes_.size();
  // Negative numbers take 8 bytes (two's complement); others the smallest size.
  int size = i < 0 ? 8 : sizeFor(static_cast<uint64_t>(i));
  bytes_.push_back(static_cast<uint8_t>(0x10 | log2Size(size)));
  putBigEndian(bytes_, static_cast<uint64_t>(i), size);
  return it->second = addLeaf(start);
}

BinaryPlistWriter::Ref BinaryPlistWriter::addReal(double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, 8);
  // Keyed by bit pattern rather than by value, so 0.0 and -0.0 stay separate objects and a NaN can
  // match itself.
  auto [it, inserted] = reals_.try_emplace(bits, 0);
  if (!inserted) return it->second;
  size_t start = bytes_.size();
  bytes_.push_back(0x23);
  putBigEndian(bytes_, bits, 8);
  return it->second = addLeaf(start);
}

BinaryPlistWriter::Ref BinaryPlistWriter::addFloat(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  // Has its own map, so the same number added as a float and as a double gives two objects, each
  // with its own width.
  auto [it, inserted] = floats_.try_emplace(bits, 0);
  if (!inserted) return it->second;
  size_t start = bytes_.size();
  bytes_.push_back(0x22);
  putBigEndian(bytes_, bits, 4);
  return it->second = addLeaf(start);
}

// Dates are not uniqued: each call adds an object, even for an equal time.
BinaryPlistWriter::Ref BinaryPlistWriter::addDate(double seconds) {
  uint64_t bits;
  std::memcpy(&bits, &seconds, 8);
  size_t start = bytes_.size();
  bytes_.push_back(0x33);
  putBigEndian(bytes_, bits, 8);
  return addLeaf(start);
}

BinaryPlistWriter::Ref BinaryPlistWriter::addString(std::string_view utf8) {
  auto it = strings_.find(utf8);
  if (it != strings_.end()) return it->second;
  size_t start = bytes_.size();
  bool ascii = true;
  for (char c : utf8) {
    if (static_cast<uint8_t>(c) >= 0x80) {
      ascii = false;
      break;
    }
  }
  if (ascii) {
    putMarker(bytes_, 0x50, utf8.size());
    bytes_.insert(bytes_.end(), utf8.begin(), utf8.end());
  } else {
    std::vector<uint16_t> units;
    // Enough for any input, since decoding never yields more units than there are bytes.
    units.reserve(utf8.size());
    utf8ToUtf16(utf8, units);
    // The count is in 16-bit units, not bytes or characters, so a character outside the BMP counts
    // as two.
    putMarker(bytes_, 0x60, units.size());
    for (uint16_t u : units) putBigEndian(bytes_, u, 2);
  }
  Ref r = addLeaf(start);
  // The key is the original UTF-8, so malformed strings that differ remain separate objects even
  // if they encode to the same units.
  strings_.emplace(std::string(utf8), r);
  return r;
}

BinaryPlistWriter::Ref BinaryPlistWriter::addData(const uint8_t* bytes, size_t size) {
  size_t start = bytes_.size();
  putMarker(bytes_, 0x40, size);
  // With size 0 the pointer is not used, and the object is just the marker 0x40.
  if (size) bytes_.insert(bytes_.end(), bytes, bytes + size);
  return addLeaf(start);
}

BinaryPlistWriter::Ref BinaryPlistWriter::addUid(uint64_t uid) {
  auto [it, inserted] = uids_.try_emplace(uid, 0);
  if (!inserted) return it->second;
  size_t start = bytes_.size();
  int size = sizeFor(uid);
  // UID markers store the byte count minus one, unlike integers, which store its exponent: 4 bytes
  // give 0x83 here but 0x12 there.
  bytes_.push_back(static_cast<uint8_t>(0x80 | (size - 1)));
  putBigEndian(bytes_, uid, size);
  return it->second = addLeaf(start);
}

BinaryPlistWriter::Ref BinaryPlistWriter::addArray(const Ref* members, size_t count) {
  size_t start = refs_.size();
  refs_.insert(refs_.end(), members, members + count);
  objects_.push_back({Kind::Array, start, count});
  return static_cast<Ref>(objects_.size() - 1);
}

// Keys go in as one block and the values as another, the order the file format uses, so finish()
// can copy them straight through. The entry's length is the number of pairs, while refs_ holds
// twice as many. Duplicate keys are not looked for.
BinaryPlistWriter::Ref BinaryPlistWriter::addDict(const Ref* keys, const Ref* values, size_t count) {
  size_t start = refs_.size();
  refs_.insert(refs_.end(), keys, keys + count);
  refs_.insert(refs_.end(), values, values + count);
  objects_.push_back({Kind::Dict, start, count});
  return static_cast<Ref>(objects_.size() - 1);
}

BinaryPlistWriter::Ref BinaryPlistWriter::addDict(const std::vector<Ref>& keys,
                                                  const std::vector<Ref>& values) {
  // If the lists differ in length, the surplus of the longer one is dropped.
  return addDict(keys.data(), values.data(), keys.size() < values.size() ? keys.size() : values.size());
}

// Changes nothing in the writer, so it can be called again, even with another root. root and all
// container members must be references returned by this writer since the last clear().
std::vector<uint8_t> BinaryPlistWriter::finish(Ref root) const {
  // The largest index decides the width, not the count: 256 objects still use 1-byte references,
  // 257 need 2.
  const int refSize = sizeFor(objects_.empty() ? 0 : objects_.size() - 1);
  // Size everything first so that the output is allocated once and written in place.
  auto markerSize = [](size_t count) -> size_t {
    // Must match what putMarker() emits: a count of 300 takes 4 bytes, namely marker, integer
    // marker and two count bytes.
    return count < 15 ? 1 : 2 + static_cast<size_t>(sizeFor(count));
  };
  size_t objectsEnd = 8;
  for (const Entry& e : objects_) {
    if (e.kind == Kind::Leaf)
      objectsEnd += e.length;
    else
      objectsEnd +=
          markerSize(e.length) + e.length * (e.kind == Kind::Dict ? 2 : 1) * static_cast<size_t>(refSize);
  }
  const uint64_t tableOffset = objectsEnd;
  // The table starts after the last object, so a width that holds its offset holds each object's
  // offset as well.
  const int offsetSize = sizeFor(tableOffset);
  // The vector starts zeroed, which leaves the trailer bytes not set below at 0.
  std::vector<uint8_t> out(objectsEnd + objects_.size() * static_cast<size_t>(offsetSize) + 32);
  uint8_t* p = out.data();
  auto put = [](uint8_t* at, uint64_t v, int size) {
    for (int i = size - 1; i >= 0; --i) *at++ = static_cast<uint8_t>(v >> (8 * i));
  };
  std::memcpy(p, "bplist00", 8);
  size_t pos = 8;
  uint8_t* table = p + tableOffset;
  std::vector<uint8_t> marker;
  for (size_t i = 0; i < objects_.size(); ++i) {
    // pos is where object i is about to be written, so its table entry is filled in the same pass.
    put(table + i * static_cast<size_t>(offsetSize), pos, offsetSize);
    const Entry& e = objects_[i];
    if (e.kind == Kind::Leaf) {
      std::memcpy(p + pos, bytes_.data() + e.start, e.length);
      pos += e.length;
      continue;
    }
    marker.clear();
    putMarker(marker, e.kind == Kind::Dict ? 0xD0 : 0xA0, e.length);
    std::memcpy(p + pos, marker.data(), marker.size());
    pos += marker.size();
    const size_t n = e.kind == Kind::Dict ? 2 * e.length : e.length;
    const Ref* r = refs_.data() + e.start;
    for (size_t k = 0; k < n; ++k, pos += static_cast<size_t>(refSize)) put(p + pos, r[k], refSize);
  }
  // These positions mirror what open() reads: widths at 6 and 7, then object count, root and table
  // offset as 8-byte numbers.
  uint8_t* trailer = out.data() + out.size() - 32;
  trailer[6] = static_cast<uint8_t>(offsetSize);
  trailer[7] = static_cast<uint8_t>(refSize);
  put(trailer + 8, objects_.size(), 8);
  put(trailer + 16, root, 8);
  put(trailer + 24, tableOffset, 8);
  return out;
}

void BinaryPlistWriter::clear() {
  objects_.clear();
  bytes_.clear();
  refs_.clear();
  strings_.clear();
  ints_.clear();
  reals_.clear();
  floats_.clear();
  uids_.clear();
  // Without this reset, addNull() and addBool() would hand out indexes into the discarded list.
  null_ = true_ = false_ = UINT32_MAX;
}

}  // namespace tarvo
