// A name is text_[ends_[i - 1], ends_[i]).
#include "importexport/cloud/CloudFileNames.h"

// Packs the names end to end in one string and notes where each stops, so lookup is a cut between
// two ends: after adding "ab" and "cde", text_ is "abcde", ends_ is {2, 5}, and at(1) takes 3
// bytes from position 2.
CloudFileNames::CloudFileNames(size_t maxNames, size_t maxBytes) : maxNames_(maxNames), maxBytes_(maxBytes) {}

std::shared_ptr<const CloudFileNames> CloudFileNames::from(const tarvo::Value& object) {
  if (auto names = object.asObjectOf<CloudFileNames>()) return names;
  auto names = std::make_shared<CloudFileNames>();
  for (const tarvo::Value& v : object.asArray())
    if (v.isString()) names->add(v.asString());
  return names;
}

bool CloudFileNames::add(std::string_view name) {
  // A refused name leaves text_ and ends_ as they were, and nothing here resets cut_ afterwards.
  if (size() >= maxNames_ || text_.size() + name.size() > maxBytes_) {
    cut_ = true;
    return false;
  }
  text_.append(name);
  ends_.push_back(uint32_t(text_.size()));
  return true;
}

// The view points into text_, so a later add may leave it dangling.
std::string_view CloudFileNames::at(size_t index) const {
  if (index >= ends_.size()) return {};
  const size_t start = index == 0 ? 0 : ends_[index - 1];
  return std::string_view(text_).substr(start, ends_[index] - start);
}

std::vector<std::string> CloudFileNames::all() const {
  std::vector<std::string> out;
  out.reserve(size());
  for (size_t i = 0; i < size(); ++i) out.emplace_back(at(i));
  return out;
}
