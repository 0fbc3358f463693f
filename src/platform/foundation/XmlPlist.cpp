// XML property lists through libplist, into Value trees.
#include "platform/foundation/XmlPlist.h"

#include <plist/plist.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "platform/foundation/BinaryPlist.h"

namespace tarvo {
namespace {

struct PlistFree {
  void operator()(plist_t p) const { plist_free(p); }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

// Strings libplist hands out are the caller's to free.
std::string takeString(char* s) {
  std::string out = s ? s : "";
  std::free(s);
  return out;
}

Value convert(plist_t node) {
  switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
      uint8_t b = 0;
      plist_get_bool_val(node, &b);
      return Value(b != 0);
    }
    case PLIST_UINT: {
      uint64_t n = 0;
      plist_get_uint_val(node, &n);
      return Value(static_cast<long long>(n));  // negative integers come back as their two's complement
    }
    case PLIST_REAL: {
      double d = 0;
      plist_get_real_val(node, &d);
      return Value(d);
    }
    case PLIST_STRING:
    case PLIST_KEY: {
      char* s = nullptr;
      plist_get_string_val(node, &s);
      return Value(takeString(s));
    }
    case PLIST_DATA: {
      char* bytes = nullptr;
      uint64_t size = 0;
      plist_get_data_val(node, &bytes, &size);
      Value v = Value::data(bytes, static_cast<size_t>(size));
      std::free(bytes);
      return v;
    }
    case PLIST_DATE: {
      int32_t sec = 0, usec = 0;
      plist_get_date_val(node, &sec, &usec);
      return Value::date(sec + usec / 1e6);
    }
    case PLIST_UID: {
      uint64_t n = 0;
      plist_get_uid_val(node, &n);
      Value uid = Value::dictionary();
      uid.set(BinaryPlist::uidKey, Value(static_cast<long long>(n)));
      return uid;
    }
    case PLIST_ARRAY: {
      Value::ArrayType items;
      const uint32_t n = plist_array_get_size(node);
      items.reserve(n);
      for (uint32_t i = 0; i < n; ++i) items.push_back(convert(plist_array_get_item(node, i)));
      return Value(std::move(items));
    }
    case PLIST_DICT: {
      Value::DictionaryType entries;
      plist_dict_iter it = nullptr;
      plist_dict_new_iter(node, &it);
      for (;;) {
        char* key = nullptr;
        plist_t item = nullptr;
        plist_dict_next_item(node, it, &key, &item);
        if (!item) {
          std::free(key);
          break;
        }
        entries[takeString(key)] = convert(item);
      }
      std::free(it);
      return Value(std::move(entries));
    }
    default: return Value();
  }
}

bool startsWith(std::string_view s, size_t at, std::string_view prefix) {
  return s.compare(at, prefix.size(), prefix) == 0;
}

}  // namespace

bool XmlPlist::looksLikeXml(const std::vector<uint8_t>& bytes) {
  std::string_view s(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (startsWith(s, 0, "\xEF\xBB\xBF")) s.remove_prefix(3);
  const size_t first = s.find_first_not_of(" \t\r\n");
  return first != std::string_view::npos && s[first] == '<';
}

size_t XmlPlist::nesting(const std::vector<uint8_t>& bytes) {
  const std::string_view s(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  size_t depth = 0, deepest = 0;
  size_t i = s.find('<');
  while (i != std::string_view::npos) {
    // What a parser skips whole, with whatever tags it seems to hold.
    std::string_view end = ">";
    if (startsWith(s, i, "<!--"))
      end = "-->";
    else if (startsWith(s, i, "<![CDATA["))
      end = "]]>";
    else if (startsWith(s, i, "<?"))
      end = "?>";
    const size_t close = s.find(end, i + 1);
    if (close == std::string_view::npos) break;
    const std::string_view tag = s.substr(i, close - i + 1);
    if (tag.size() > 2 && tag[tag.size() - 2] != '/') {
      if (startsWith(tag, 0, "<array") || startsWith(tag, 0, "<dict")) {
        deepest = std::max(deepest, ++depth);
      } else if ((startsWith(tag, 0, "</array") || startsWith(tag, 0, "</dict")) && depth > 0) {
        --depth;
      }
    }
    i = s.find('<', close + end.size());
  }
  return deepest;
}

std::optional<Value> XmlPlist::read(const std::vector<uint8_t>& bytes, std::string* error) {
  auto fail = [&](const char* why) -> std::optional<Value> {
    if (error) *error = why;
    return std::nullopt;
  };
  if (bytes.size() > UINT32_MAX) return fail("too large");
  if (nesting(bytes) > BinaryPlist::maxDepth) return fail("nested too deeply");
  plist_t root = nullptr;
  plist_from_xml(reinterpret_cast<const char*>(bytes.data()), static_cast<uint32_t>(bytes.size()), &root);
  const PlistPtr owned(root);
  if (!root) return fail("not a valid XML property list");
  return convert(root);
}

}  // namespace tarvo
