// The file names of a cloud folder's listing, kept compactly: one block of
// text and where each name ends, within a cap on how many names and how many
// bytes of them are kept. What goes beyond the cap is left out and the list
// says it was cut. Filled on the listing's worker, then read on the main
// thread; it travels as the object of the listing's notification.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Value.h"

class CloudFileNames : public tarvo::Object {
 public:
  static constexpr size_t kMaxNames = 100000;
  static constexpr size_t kMaxBytes = 16u << 20;

  explicit CloudFileNames(size_t maxNames = kMaxNames, size_t maxBytes = kMaxBytes);

  // The names a notification carries: this list, or an array of strings
  // (copied into a new list); an empty list for anything else.
  static std::shared_ptr<const CloudFileNames> from(const tarvo::Value& object);

  // Adds a name; false (and the list marked as cut) when it is full.
  bool add(std::string_view name);
  size_t size() const { return ends_.size(); }
  bool empty() const { return ends_.empty(); }
  std::string_view at(size_t index) const;
  bool full() const { return size() >= maxNames_; }
  // Whether names were left out for the cap.
  bool cut() const { return cut_; }
  std::vector<std::string> all() const;

 private:
  size_t maxNames_, maxBytes_;
  std::string text_;
  std::vector<uint32_t> ends_;
  bool cut_ = false;
};
