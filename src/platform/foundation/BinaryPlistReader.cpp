// Binary property list reader: trailer and offset table validation up front,
// then bounds-checked decoding of one object at a time.
#include "platform/foundation/BinaryPlistReader.h"

#include <algorithm>
#include <cstring>

namespace tarvo {
namespace {

// Gives on-demand access to objects in a plist buffer that stays where it is in memory. open()
// records the buffer and the trailer's sizes and counts, and has to succeed before item() or
// member() can answer. item() goes from an index through the offset table to a marker byte and
// fills an Item whose payload points into the buffer; member() turns one slot of a container's
// payload into an index for the next item() call. stringValue() needs only an Item and builds
// UTF-8 through appendUtf8(). Walking the tree is left to the caller.
void appendUtf8(std::string& s, uint32_t cp) {
  if (cp < 0x80) {
    s.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    s.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    s.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    s.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    s.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    s.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    s.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace

// Returns false so that a check can set the optional error text and leave the method in one
// statement.
bool BinaryPlistReader::fail(std::string* error, const std::string& text) const {
  if (error) *error = text;
  return false;
}

// Big-endian read with no bounds check: the caller must already have shown that at + size stays
// inside the buffer. Bytes 01 2C give 1 * 256 + 44 = 300.
uint64_t BinaryPlistReader::readUnsigned(size_t at, int size) const {
  uint64_t v = 0;
  for (int i = 0; i < size; ++i) v = (v << 8) | data_[at + i];
  return v;
}

bool BinaryPlistReader::open(const uint8_t* data, size_t size, std::string* error) {
  data_ = data;
  size_ = size;
  // Stays zero until every check below has passed, so after a failed open() item() rejects each
  // index.
  objectCount_ = 0;
  // The minimum of 41 bytes also keeps size - 32 below from wrapping around.
  if (!data || size < 8 + 1 + 32) return fail(error, "not a binary property list: too short");
  // Only seven characters are compared, so the eighth header byte may hold any version digit.
  if (std::memcmp(data, "bplist0", 7) != 0) return fail(error, "not a binary property list: bad header");
  const size_t trailer = size - 32;
  offsetSize_ = data[trailer + 6];
  refSize_ = data[trailer + 7];
  const uint64_t count = readUnsigned(trailer + 8, 8);
  const uint64_t top = readUnsigned(trailer + 16, 8);
  const uint64_t table = readUnsigned(trailer + 24, 8);
  if (offsetSize_ < 1 || offsetSize_ > 8) return fail(error, "bad offset size in trailer");
  if (refSize_ < 1 || refSize_ > 8) return fail(error, "bad object reference size in trailer");
  if (count == 0) return fail(error, "no objects");
  if (top >= count) return fail(error, "top object out of range");
  if (table < 9 || table > trailer) return fail(error, "offset table out of range");
  // Dividing the room avoids count * offsetSize_, which could overflow for a huge count. With a
  // table at 100, a trailer at 110 and 2-byte offsets, at most 5 objects pass.
  if (count > (trailer - table) / static_cast<uint64_t>(offsetSize_))
    return fail(error, "offset table truncated");
  objectCount_ = static_cast<size_t>(count);
  topObject_ = static_cast<size_t>(top);
  tableOffset_ = static_cast<size_t>(table);
  objectsEnd_ = trailer;
  return true;
}

bool BinaryPlistReader::item(size_t index, Item& out, std::string* error) const {
  if (index >= objectCount_) return fail(error, "object reference out of range");
  // Needs no further check: open() proved that objectCount_ entries of this width fit before the
  // trailer.
  const uint64_t offset = readUnsigned(tableOffset_ + index * offsetSize_, offsetSize_);
  if (offset < 8 || offset >= objectsEnd_) return fail(error, "object offset out of range");
  size_t pos = static_cast<size_t>(offset);
  const uint8_t marker = data_[pos++];
  const uint8_t high = marker >> 4, low = marker & 0x0F;
  out = Item{};

  // pos starts at most at objectsEnd_ and moves only past bytes already checked, so the
  // subtraction cannot wrap.
  auto need = [&](size_t bytes) { return bytes <= objectsEnd_ - pos; };
  // Length of data, strings and containers: the low nibble, or an integer object after the marker.
  auto readCount = [&](size_t& count) -> bool {
    if (low != 0x0F) {
      count = low;
      return true;
    }
    if (!need(1)) return false;
    // For a string starting 5F 11 01 2C, m is 0x11, so size is 2 and the count is 300; pos then
    // rests on the first payload byte.
    uint8_t m = data_[pos++];
    if ((m >> 4) != 0x1 || (m & 0x0F) > 3) return false;
    int size = 1 << (m & 0x0F);
    if (!need(static_cast<size_t>(size))) return false;
    uint64_t c = readUnsigned(pos, size);
    pos += static_cast<size_t>(size);
    if (c > objectsEnd_) return false;  // longer than the file: cannot fit
    count = static_cast<size_t>(c);
    return true;
  };

  switch (high) {
    case 0x0:
      if (marker == 0x00) {
        out.kind = Kind::Null;
        return true;
      }
      if (marker == 0x08 || marker == 0x09) {
        out.kind = Kind::Bool;
        out.boolValue = marker == 0x09;
        return true;
      }
      return fail(error, "unknown object marker");
    case 0x1: {
      if (low > 4) return fail(error, "bad integer size");
      int size = 1 << low;
      if (!need(static_cast<size_t>(size))) return fail(error, "integer truncated");
      out.kind = Kind::Integer;
      // 16-byte integers keep their low 64 bits; 8-byte ones are signed.
      out.intValue = static_cast<int64_t>(size == 16 ? readUnsigned(pos + 8, 8) : readUnsigned(pos, size));
      return true;
    }
    case 0x2: {
      if (low != 2 && low != 3) return fail(error, "bad real size");
      int size = 1 << low;
      if (!need(static_cast<size_t>(size))) return fail(error, "real truncated");
      out.kind = Kind::Real;
      // The bits are assembled as an integer and then copied into the floating-point type, so the
      // result does not depend on the host's byte order.
      if (size == 4) {
        uint32_t bits = static_cast<uint32_t>(readUnsigned(pos, 4));
        float f;
        std::memcpy(&f, &bits, 4);
        out.realValue = f;
      } else {
        uint64_t bits = readUnsigned(pos, 8);
        std::memcpy(&out.realValue, &bits, 8);
      }
      return true;
    }
    case 0x3: {
      if (marker != 0x33 || !need(8)) return fail(error, "bad date");
      uint64_t bits = readUnsigned(pos, 8);
      out.kind = Kind::Date;
      std::memcpy(&out.realValue, &bits, 8);
      return true;
    }
    case 0x4:
    case 0x5:
    case 0x6: {
      size_t count;
      if (!readCount(count)) return fail(error, "bad length");
      size_t unit = high == 0x6 ? 2 : 1;
      // A UTF-16 length counts 2-byte units, so with 10 bytes left at most 5 fit. Dividing keeps
      // the test free of overflow.
      if (count > (objectsEnd_ - pos) / unit) return fail(error, "data or string truncated");
      out.kind = high == 0x4 ? Kind::Data : Kind::String;
      out.utf16 = high == 0x6;
      out.count = count;
      out.payload = data_ + pos;
      return true;
    }
    case 0x8: {
      // The low nibble holds the byte count minus one: marker 0x80 has one byte, 0x83 has four.
      int size = low + 1;
      if (size > 8) return fail(error, "UID too large");
      if (!need(static_cast<size_t>(size))) return fail(error, "UID truncated");
      out.kind = Kind::Uid;
      out.uid = readUnsigned(pos, size);
      return true;
    }
    case 0xA:
    case 0xC:  // sets read as arrays
    case 0xD: {
      size_t count;
      if (!readCount(count)) return fail(error, "bad container length");
      // A dictionary pair takes two references, so 3 pairs with 2-byte references need 12 bytes.
      size_t unit = static_cast<size_t>(refSize_) * (high == 0xD ? 2 : 1);
      if (count > (objectsEnd_ - pos) / unit) return fail(error, "container truncated");
      out.kind = high == 0xD ? Kind::Dict : Kind::Array;
      out.count = count;
      // Only the extent of the references has been checked here; member() checks the value of each
      // one when it is asked for.
      out.payload = data_ + pos;
      return true;
    }
    default: return fail(error, "unknown object marker");
  }
}

// The value paired with key k is member count + k. The kind test keeps the bytes of a string or
// data item from being read as references. The container must come from this reader, since the
// slot width is its refSize_. The object behind the index is not decoded until item() is called on
// it.
bool BinaryPlistReader::member(const Item& container, size_t k, size_t& index, std::string* error) const {
  size_t limit = container.kind == Kind::Dict ? 2 * container.count : container.count;
  if ((container.kind != Kind::Array && container.kind != Kind::Dict) || k >= limit)
    return fail(error, "member out of range");
  uint64_t ref = 0;
  const uint8_t* p = container.payload + k * static_cast<size_t>(refSize_);
  for (int i = 0; i < refSize_; ++i) ref = (ref << 8) | p[i];
  if (ref >= objectCount_) return fail(error, "object reference out of range");
  index = static_cast<size_t>(ref);
  return true;
}

std::string BinaryPlistReader::stringValue(const Item& item) {
  std::string s;
  if (item.kind != Kind::String) return s;
  if (!item.utf16) {
    const uint8_t* end = item.payload + item.count;
    // Pure ASCII is already valid UTF-8 and is copied in one go; only a string with a high byte
    // takes the loop below, where E9 becomes C3 A9.
    if (std::find_if(item.payload, end, [](uint8_t c) { return c >= 0x80; }) == end)
      return std::string(reinterpret_cast<const char*>(item.payload), item.count);
    s.reserve(item.count);
    // 8-bit strings are ASCII; a stray high byte is taken as Latin-1.
    for (size_t i = 0; i < item.count; ++i) {
      uint8_t c = item.payload[i];
      if (c < 0x80)
        s.push_back(static_cast<char>(c));
      else
        appendUtf8(s, c);
    }
    return s;
  }
  s.reserve(item.count * 2);
  for (size_t i = 0; i < item.count; ++i) {
    uint32_t u = (static_cast<uint32_t>(item.payload[2 * i]) << 8) | item.payload[2 * i + 1];
    // The test on i + 1 keeps a high surrogate in the last unit from reading past the payload.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < item.count) {
      uint32_t v = (static_cast<uint32_t>(item.payload[2 * i + 2]) << 8) | item.payload[2 * i + 3];
      if (v >= 0xDC00 && v <= 0xDFFF) {
        // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra ++i skips the low
        // half just used.
        appendUtf8(s, 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00));
        ++i;
        continue;
      }
    }
    // A lone surrogate consumes only its own unit, so the unit after it is still decoded normally.
    appendUtf8(s, (u >= 0xD800 && u <= 0xDFFF) ? 0xFFFD : u);
  }
  return s;
}

}  // namespace tarvo
