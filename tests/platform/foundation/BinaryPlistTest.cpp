/*
 * Checks that values survive being written as a binary property list and read back, that Python's
 * plistlib and libplist agree on the bytes, and that malformed bytes are refused with an error.
 * One sample value with many kinds of content feeds the main round trip, the exchanges with the
 * other libraries, the patched files and the truncations. Files with an unusual structure are put
 * together object by object with BinaryPlistWriter, where each add call returns a reference for
 * later containers and finish() takes the top one, or are written byte by byte. The checks against
 * other libraries run only where those are available.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "TestFiles.h"
#include "platform/foundation/BinaryPlist.h"
#include "platform/foundation/BinaryPlistWriter.h"

#ifdef TARVO_HAVE_LIBPLIST
#include <plist/plist.h>
#endif

using tarvo::BinaryPlist;
using tarvo::BinaryPlistWriter;
using tarvo::Value;

namespace {

// The shared sample, chosen for the edges of the format. 200, 40000 and 3000000000 each have the
// top bit set in 1, 2 and 4 bytes, so a reader that took them as signed would return negative
// numbers. The Python script checks several entries by value and has to change with them.
Value everyKind() {
  Value d = Value::dictionary();
  d.set("null", Value());
  d.set("true", true).set("false", false);
  d.set("zero", 0).set("small", 200).set("medium", 40000).set("large", 3000000000LL);
  d.set("max", std::numeric_limits<int64_t>::max())
      .set("min", std::numeric_limits<int64_t>::min())
      .set("minus", -1);
  d.set("real", 2.5).set("tiny", 1e-300).set("inf", std::numeric_limits<double>::infinity());
  d.set("date", Value::date(-123456.25));
  // The last character lies above U+FFFF, so it takes two UTF-16 units in the file and four bytes
  // of UTF-8 here.
  d.set("ascii", "hello").set("empty", "").set("unicode", "caf\xc3\xa9 \xe2\x99\xab \xf0\x9f\x8e\xb5");
  // The length is passed along because the data starts with a zero byte.
  d.set("data", Value::data("\x00\x01\xff", 3)).set("nodata", Value::data("", 0));
  Value a = Value::array();
  // Gives "s3" at index 3 and 4 at index 4. A marker byte holds counts up to 14, so the count of
  // 40 has to follow as an integer of its own.
  for (int i = 0; i < 40; ++i) a.append(i % 3 == 0 ? Value("s" + std::to_string(i)) : Value(i));
  d.set("array", a).set("emptyarray", Value::array()).set("emptydict", Value::dictionary());
  d.set("nested",
        Value::dictionary().set("inner", Value::array().append(Value::dictionary().set("deep", 1.5))));
  // Longer than 65,535, so its length does not fit a 2-byte integer.
  std::string longString(70000, 'x');
  d.set("long", longString);
  return d;
}

}  // namespace

TEST(BinaryPlist, RoundTripsEveryKind) {
  Value v = everyKind();
  auto bytes = BinaryPlist::write(v);
  std::string error;
  auto back = BinaryPlist::read(bytes, &error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(*back, v) << back->describe();
}

TEST(BinaryPlist, RoundTripsScalarTopObjects) {
  // The top object need not be a container. A null that was read still counts as a result,
  // distinct from a failed read.
  for (const Value& v : {Value(7), Value("x"), Value(true), Value(), Value(-2.25), Value::date(1.0)}) {
    auto back = BinaryPlist::read(BinaryPlist::write(v));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, v);
  }
}

TEST(BinaryPlist, ManyObjectsUseWiderReferences) {
  // More than 65,536 distinct objects forces 4-byte references.
  Value a = Value::array();
  // The members all differ, so even if equal values were stored once, the 70,000 integers and the
  // array would make 70,001 objects.
  for (int i = 0; i < 70000; ++i) a.append(Value(static_cast<long long>(i) * 3));
  auto bytes = BinaryPlist::write(a);
  EXPECT_EQ(bytes[bytes.size() - 32 + 7], 4);  // object reference size in the trailer
  auto back = BinaryPlist::read(bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, a);
}

TEST(BinaryPlist, UidsReadAsCFUidDictionaries) {
  BinaryPlistWriter w;
  // 5 fits in one byte and 300 needs two, so UIDs of both widths are read.
  BinaryPlistWriter::Ref members[2] = {w.addUid(5), w.addUid(300)};
  auto back = BinaryPlist::read(w.finish(w.addArray(members, 2)));
  ASSERT_TRUE(back);
  EXPECT_TRUE(BinaryPlist::isUid((*back)[0]));
  EXPECT_EQ((*back)[1][BinaryPlist::uidKey].asInt(), 300);
  // and are written back as UIDs
  auto again = BinaryPlist::read(BinaryPlist::write(*back));
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *back);
}

TEST(BinaryPlist, PythonReadsWhatWeWrite) {
  if (!tarvo::testing::havePython()) GTEST_SKIP() << "python3 not available";
  tarvo::testing::TempFolder folder;
  Value v = everyKind();
  v.mutableDictionary().erase("null");  // plistlib writes no null; it reads it, but keep the check simple
  // A dictionary holding just this key is written as a UID; the script expects a plistlib.UID with
  // the value 77.
  v.set("uid", Value::dictionary().set(BinaryPlist::uidKey, 77));
  tarvo::testing::writeBytes(folder.file("a.plist"), BinaryPlist::write(v));
  // Dates count seconds from the start of 2001, so the script measures from there. A failed assert
  // ends Python with a non-zero status, which the check on runPython catches.
  const char* script = R"(
import plistlib, sys, datetime
d = plistlib.load(open(sys.argv[1], 'rb'))
assert d['true'] is True and d['false'] is False
assert d['small'] == 200 and d['large'] == 3000000000 and d['minus'] == -1
assert d['max'] == 2**63 - 1 and d['min'] == -2**63
assert d['real'] == 2.5
assert d['unicode'] == 'caf\u00e9 \u266b \U0001f3b5', repr(d['unicode'])
assert d['data'] == b'\x00\x01\xff'
assert len(d['array']) == 40 and d['array'][3] == 's3' and d['array'][4] == 4
assert d['nested']['inner'][0]['deep'] == 1.5
assert len(d['long']) == 70000
assert isinstance(d['uid'], plistlib.UID) and d['uid'].data == 77
ref = datetime.datetime(2001, 1, 1)
assert abs((d['date'] - ref).total_seconds() - (-123456.25)) < 1e-3, d['date']
)";
  EXPECT_EQ(tarvo::testing::runPython(folder, script, folder.file("a.plist")), 0);
}

TEST(BinaryPlist, WeReadWhatPythonWrites) {
  if (!tarvo::testing::havePython()) GTEST_SKIP() << "python3 not available";
  tarvo::testing::TempFolder folder;
  // The 300 dictionaries push the object count past 256, so one-byte references no longer suffice,
  // and 2**40 needs an 8-byte integer.
  const char* script = R"(
import plistlib, sys
v = {'n': -5, 'big': 2**40, 'r': 0.125, 's': 'snow \u2603', 'a': [True, False, b'xy', plistlib.UID(3)],
     'items': [{'i': i} for i in range(300)]}
open(sys.argv[1], 'wb').write(plistlib.dumps(v, fmt=plistlib.FMT_BINARY))
)";
  ASSERT_EQ(tarvo::testing::runPython(folder, script, folder.file("p.plist")), 0);
  std::ifstream in(folder.file("p.plist"), std::ios::binary);
  // Without the extra parentheses this line would declare a function instead of a vector.
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string error;
  auto v = BinaryPlist::read(bytes, &error);
  ASSERT_TRUE(v) << error;
  EXPECT_EQ((*v)["n"].asInt(), -5);
  EXPECT_EQ((*v)["big"].asInt(), 1LL << 40);
  EXPECT_EQ((*v)["r"].asReal(), 0.125);
  EXPECT_EQ((*v)["s"].asString(), "snow \xe2\x98\x83");
  EXPECT_EQ((*v)["a"][2].asData(), (Value::DataType{'x', 'y'}));
  EXPECT_EQ((*v)["a"][3][BinaryPlist::uidKey].asInt(), 3);
  EXPECT_EQ((*v)["items"][299]["i"].asInt(), 299);
}

#ifdef TARVO_HAVE_LIBPLIST
TEST(BinaryPlist, LibplistReadsWhatWeWrite) {
  Value v = everyKind();
  v.mutableDictionary().erase("null");
  auto bytes = BinaryPlist::write(v);
  plist_t p = nullptr;
  plist_from_bin(reinterpret_cast<const char*>(bytes.data()), static_cast<uint32_t>(bytes.size()), &p);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(plist_get_node_type(p), PLIST_DICT);
  uint64_t u = 0;
  plist_get_uint_val(plist_dict_get_item(p, "large"), &u);
  EXPECT_EQ(u, 3000000000ULL);
  // plist_get_string_val hands out a copy that the caller frees. The nodes from
  // plist_dict_get_item still belong to `p` and go with it in plist_free.
  char* s = nullptr;
  plist_get_string_val(plist_dict_get_item(p, "unicode"), &s);
  ASSERT_NE(s, nullptr);
  EXPECT_STREQ(s, "caf\xc3\xa9 \xe2\x99\xab \xf0\x9f\x8e\xb5");
  free(s);
  EXPECT_EQ(plist_array_get_size(plist_dict_get_item(p, "array")), 40u);
  plist_free(p);
}
#endif

// --- Hostile input -------------------------------------------------------

namespace {

// The innermost array is empty and each round wraps it once, so the result has depth + 1 levels:
// nestedArrays(2) is [[[]]].
std::vector<uint8_t> nestedArrays(int depth) {
  BinaryPlistWriter w;
  auto ref = w.addArray(nullptr, 0);
  for (int i = 0; i < depth; ++i) ref = w.addArray(&ref, 1);
  return w.finish(ref);
}

// An array that holds itself: object 0 = [ref 0].
std::vector<uint8_t> selfContainingArray() {
  // After the 8-byte header, 0xA1 is an array of one member and 0x00 its reference to object 0.
  // The last byte, at offset 10, is the offset table: its single entry says that object 0 starts
  // at 8.
  std::vector<uint8_t> b = {'b', 'p', 'l', 'i', 's', 't', '0', '0', 0xA1, 0x00, 0x08};
  std::vector<uint8_t> trailer(32, 0);
  // Offsets and references are one byte wide each, matching the single bytes above.
  trailer[6] = 1;
  trailer[7] = 1;
  trailer[15] = 1;   // one object
  trailer[23] = 0;   // top object 0
  trailer[31] = 10;  // offset table at 10
  b.insert(b.end(), trailer.begin(), trailer.end());
  return b;
}

// Arrays of two references to the next level: 2^60 values from a few hundred bytes.
std::vector<uint8_t> expansionBomb() {
  BinaryPlistWriter w;
  auto ref = w.addInt(1);
  // Each round adds one object, so the file has just 61, while the number of values doubles 60
  // times if every reference is expanded.
  for (int i = 0; i < 60; ++i) {
    BinaryPlistWriter::Ref two[2] = {ref, ref};
    ref = w.addArray(two, 2);
  }
  return w.finish(ref);
}

struct BadCase {
  const char* name;
  std::vector<uint8_t> bytes;
};

std::vector<BadCase> badCases() {
  std::vector<BadCase> cases;
  std::vector<uint8_t> good = BinaryPlist::write(everyKind());
  // Changes one byte in a fresh copy of the good file, so faults do not add up from case to case.
  auto patched = [&](const char* name, size_t at, uint8_t byte) {
    auto b = good;
    b[at] = byte;
    cases.push_back({name, b});
  };
  cases.push_back({"empty", {}});
  cases.push_back({"header only", {'b', 'p', 'l', 'i', 's', 't', '0', '0'}});
  cases.push_back({"not a plist", std::vector<uint8_t>(100, 'z')});
  // The trailer is the last 32 bytes: the offset size at 6, the reference size at 7, then three
  // 8-byte big-endian numbers, the object count at 8, the top object at 16 and the offset table's
  // start at 24. 0x7F in the first byte of such a number makes it huge, yet still positive if read
  // as signed.
  const size_t t = good.size() - 32;
  patched("offset size 0", t + 6, 0);
  patched("offset size 9", t + 6, 9);
  patched("reference size 0", t + 7, 0);
  patched("reference size 9", t + 7, 9);
  patched("object count huge", t + 8, 0x7F);
  patched("top object out of range", t + 16, 0x7F);
  patched("offset table past the end", t + 24, 0x7F);
  patched("offset table before the header", t + 31, 2);
  {
    // First offset entry points past the end of the file.
    auto b = good;
    size_t table = 0;
    // Puts the table's start together from its 8 bytes, highest first. The first entry, offsetSize
    // bytes wide, is then filled with 0xFF.
    for (int i = 0; i < 8; ++i) table = (table << 8) | b[t + 24 + i];
    int offsetSize = b[t + 6];
    for (int i = 0; i < offsetSize; ++i) b[table + i] = 0xFF;
    cases.push_back({"object offset out of range", b});
  }
  {
    // A container reference beyond the object count.
    BinaryPlistWriter w;
    auto one = w.addInt(1);
    auto arr = w.addArray(&one, 1);
    auto b = w.finish(arr);
    // The integer takes bytes 8 and 9, the array's marker byte 10 and its reference byte 11. The
    // reference now asks for object 127 in a file of two.
    b[8 + 2 + 1] = 0x7F;  // the array's member reference (after the 2-byte integer and the marker)
    cases.push_back({"reference out of range", b});
  }
  {
    // A string that claims more characters than the file holds.
    auto b = BinaryPlist::write(Value("hello"));
    // 0x5F says that the string's length follows as an integer, and 0x13 overwrites the "h". The
    // length is then read from "ello" and the bytes behind it; it begins with 0x65 and so is far
    // beyond the file's size.
    b[8] = 0x5F;
    b[9] = 0x13;  // length follows as an 8-byte integer...
    cases.push_back({"string length past the end", b});
  }
  cases.push_back({"array containing itself", selfContainingArray()});
  cases.push_back({"100,000-deep nesting", nestedArrays(100000)});
  cases.push_back({"expansion bomb", expansionBomb()});
  {
    // One 64 KB string referenced 100,000 times: 6.4 GB if copied at each use.
    BinaryPlistWriter w;
    // The string is added once, and the vector repeats that one reference, so the file itself
    // stays small.
    std::vector<BinaryPlistWriter::Ref> refs(100000, w.addString(std::string(1 << 16, 'a')));
    cases.push_back({"long string shared 100,000 times", w.finish(w.addArray(refs))});
  }
  {
    BinaryPlistWriter w;
    auto key = w.addInt(3);
    auto val = w.addInt(4);
    cases.push_back({"non-string dictionary key", w.finish(w.addDict(&key, &val, 1))});
  }
  return cases;
}

}  // namespace

TEST(BinaryPlist, BadInputGivesAnErrorNotACrash) {
  for (const auto& c : badCases()) {
    // Declared inside the loop, so a message left from one case cannot pass for that of the next.
    std::string error;
    auto v = BinaryPlist::read(c.bytes, &error);
    EXPECT_FALSE(v) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
  }
}

TEST(BinaryPlist, EveryTruncationFailsCleanly) {
  auto good = BinaryPlist::write(everyKind());
  // Tries each length below 200, then every 97th, as the sample is over 70,000 bytes long. The
  // full length is left out. The trailer is looked for in the last 32 bytes, so a cut file has
  // other bytes in its place.
  for (size_t n = 0; n < good.size(); n += (n < 200 ? 1 : 97)) {
    std::string error;
    EXPECT_FALSE(BinaryPlist::read(good.data(), n, &error)) << n;
  }
}

TEST(BinaryPlist, NestingUpToTheLimitIsRead) {
  // maxDepth - 1 wrappings around the empty array make exactly maxDepth levels, the most that is
  // read; the second call goes one level deeper.
  auto ok = BinaryPlist::read(nestedArrays(BinaryPlist::maxDepth - 1));
  EXPECT_TRUE(ok);
  std::string error;
  EXPECT_FALSE(BinaryPlist::read(nestedArrays(BinaryPlist::maxDepth), &error));
  // The exact text shows that the depth limit refused the file and not some other check.
  EXPECT_EQ(error, "nesting too deep");
}
