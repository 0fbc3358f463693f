// Decoded pictures by name, within a budget of bytes. Pictures are kept by
// use: past the budget, the least recently used ones are dropped and decoded
// again when next asked for. A dropped picture that something still draws is
// found again rather than decoded twice. Main thread only.
#pragma once

#include <cstddef>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "platform/ui/Image.h"

namespace tarvo {

class PictureCache {
 public:
  using Loader = std::function<ImageRef(const std::string& name)>;
  using Entry = std::pair<std::string, ImageRef>;

  PictureCache(size_t budgetBytes, Loader loader);

  // The picture of that name: held, else loaded (and held). nullptr when the
  // loader has none; a miss is not remembered.
  ImageRef get(const std::string& name);
  // The held picture, nullptr when none; counts as a use.
  ImageRef find(const std::string& name) const;
  // Holds a picture decoded elsewhere as the most recently used.
  void insert(const std::string& name, ImageRef image);

  size_t size() const { return held_.size(); }
  // The pictures held, reduced copies included.
  size_t memoryBytes() const;
  size_t budgetBytes() const { return budget_; }

  // Most recently used first.
  std::list<Entry>::const_iterator begin() const { return held_.begin(); }
  std::list<Entry>::const_iterator end() const { return held_.end(); }

 private:
  void dropPastBudget();

  size_t budget_;
  Loader loader_;
  // Most recently used at the front; the index points into it.
  mutable std::list<Entry> held_;
  std::map<std::string, std::list<Entry>::iterator> index_;
  // Dropped pictures, found again while someone still holds them.
  std::map<std::string, std::weak_ptr<Image>> dropped_;
};

}  // namespace tarvo
