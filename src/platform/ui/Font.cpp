// Font names of the interface mapped to installed desktop faces: the app's
// condensed display faces ("DINCond-*", "DINNextLTPro-*") are Roboto Condensed
// (fonts-roboto-unhinted), everything else DejaVu Sans (fonts-dejavu-core);
// the weight is taken from the name's suffix. When a face is missing,
// fontconfig falls back to DejaVu Sans.
#include "platform/ui/Font.h"

#include <pango/pango.h>

namespace tarvo {
namespace {

struct Face {
  const char* family;
  PangoWeight weight;
};

Face faceFor(const std::string& name) {
  auto has = [&](const char* s) { return name.find(s) != std::string::npos; };
  PangoWeight w = PANGO_WEIGHT_NORMAL;
  if (has("Bold") || has("Heavy") || has("Black"))
    w = PANGO_WEIGHT_BOLD;
  else if (has("Medium"))
    w = PANGO_WEIGHT_MEDIUM;
  else if (has("Light"))
    w = PANGO_WEIGHT_LIGHT;
  if (has("DINCond") || has("DINNext") || has("Condensed")) return {"Roboto Condensed", w};
  if (has("Courier") || has("Mono")) return {"DejaVu Sans Mono", w};
  return {"DejaVu Sans", w};
}

}  // namespace

Font::Font(const std::string& name, double size) : name_(name), size_(size > 0 ? size : 1) {
  Face f = faceFor(name_);
  PangoFontDescription* d = pango_font_description_new();
  pango_font_description_set_family(d, f.family);
  pango_font_description_set_weight(d, f.weight);
  // Pango's absolute size is in device units, which are our points.
  pango_font_description_set_absolute_size(d, size_ * PANGO_SCALE);
  desc_.reset(d, pango_font_description_free);
}

std::string Font::desktopFamily() const {
  return faceFor(name_).family;
}

}  // namespace tarvo

// fontconfig keeps process-wide caches that it never frees, and libjack's
// metadata calls keep a Berkeley DB environment to the end of the process; tell
// LeakSanitizer (sanitized builds only look this hook up) not to report them.
// The hook is process-wide: a program that links no drawing code has its own.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libdb-5.3.so\n";
}
