// stk::Stk: toolkit root, settings, alert list and error reporting.
#include "audioengine/effects/stk/Stk.h"

#include <algorithm>
#include <iostream>
#include <vector>

namespace stk {

namespace {
// Never destroyed: effects owned by other process-wide objects unregister from
// it during static destruction, whatever the order of destruction.
std::vector<Stk*>& alertList() {
  static auto* list = new std::vector<Stk*>;
  return *list;
}
}  // namespace

void Stk::sampleRateChanged(double, double) {}

void Stk::watchRate(Stk* object) {
  auto& list = alertList();
  if (std::find(list.begin(), list.end(), object) == list.end()) list.push_back(object);
}

void Stk::unwatchRate(Stk* object) {
  auto& list = alertList();
  list.erase(std::remove(list.begin(), list.end(), object), list.end());
}

bool Stk::isWatchingRate(const Stk* object) {
  const auto& list = alertList();
  return std::find(list.begin(), list.end(), object) != list.end();
}

void Stk::reportError(int32_t type) {
  const std::string message = errorText.str();
  errorText.str(std::string());
  errorText.clear();
  reportError(message, type);
}

void Stk::reportError(const std::string& message, int32_t type) {
  if (type == kStatus || type == kWarning) {
    if (reportWarnings()) std::cerr << '\n' << message << '\n' << std::endl;
    return;
  }
  if (type == kDebugPrint) return;
  if (reportErrors()) std::cerr << '\n' << message << '\n' << std::endl;
  throw StkError(message, type);
}

}  // namespace stk
