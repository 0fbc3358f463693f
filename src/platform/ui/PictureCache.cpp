// A list in order of use with a map into it. Sizes are summed afresh when a
// picture comes in: drawing adds reduced copies to pictures already held, and
// a cache holds a few hundred pictures at most.
#include "platform/ui/PictureCache.h"

namespace tarvo {

PictureCache::PictureCache(size_t budgetBytes, Loader loader) : budget_(budgetBytes), loader_(std::move(loader)) {}

ImageRef PictureCache::find(const std::string& name) const {
  auto it = index_.find(name);
  if (it == index_.end()) return nullptr;
  held_.splice(held_.begin(), held_, it->second);
  return it->second->second;
}

ImageRef PictureCache::get(const std::string& name) {
  if (ImageRef img = find(name)) return img;
  ImageRef img;
  if (auto d = dropped_.find(name); d != dropped_.end()) {
    img = d->second.lock();
    dropped_.erase(d);
  }
  if (!img && loader_) img = loader_(name);
  if (img) insert(name, img);
  return img;
}

void PictureCache::insert(const std::string& name, ImageRef image) {
  if (!image) return;
  if (auto it = index_.find(name); it != index_.end()) {
    held_.erase(it->second);
    index_.erase(it);
  }
  dropped_.erase(name);
  held_.emplace_front(name, std::move(image));
  index_[name] = held_.begin();
  dropPastBudget();
}

size_t PictureCache::memoryBytes() const {
  size_t n = 0;
  for (const Entry& e : held_) n += e.second->memoryBytes();
  return n;
}

void PictureCache::dropPastBudget() {
  size_t bytes = memoryBytes();
  // The newest picture stays even when it alone is over the budget.
  while (bytes > budget_ && held_.size() > 1) {
    Entry& last = held_.back();
    bytes -= last.second->memoryBytes();
    dropped_[last.first] = last.second;
    index_.erase(last.first);
    held_.pop_back();
  }
  std::erase_if(dropped_, [](const auto& d) { return d.second.expired(); });
}

}  // namespace tarvo
