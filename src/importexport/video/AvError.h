// The text of a libav error code.
#pragma once

#include <string>

std::string averrortext(int code);
