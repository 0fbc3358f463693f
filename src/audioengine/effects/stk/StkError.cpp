// stk::StkError: the toolkit's exception type.
#include "audioengine/effects/stk/StkError.h"

#include <iostream>

namespace stk {

void StkError::print() const {
  std::cerr << '\n' << message_ << "\n\n";
}

}  // namespace stk
