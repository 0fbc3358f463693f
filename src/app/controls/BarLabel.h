// The text labels of the value bars: clear background, no shrinking, clipped
// at their bounds and blind to touches (the bar takes them).
#pragma once

#include <memory>

#include "platform/ui/Label.h"

namespace BarLabel {

std::shared_ptr<tarvo::Label> make(const tarvo::Rect& frame, const tarvo::Color& color,
                                   tarvo::TextAlignment align, const tarvo::Font& font);

}  // namespace BarLabel
