// A font: a family name as the interface code gives it ("DINCond-Medium") and a
// size in points. The desktop face behind each name is chosen in one place
// (Font.cpp's table) and resolved once into a Pango font description.
#pragma once

#include <memory>
#include <string>

typedef struct _PangoFontDescription PangoFontDescription;

namespace tarvo {

class Font {
 public:
  Font() : Font("", 17) {}
  Font(const std::string& name, double size);
  static Font systemFont(double size) { return Font("", size); }
  static Font boldSystemFont(double size) { return Font("-Bold", size); }

  const std::string& name() const { return name_; }
  double pointSize() const { return size_; }
  Font withSize(double size) const { return Font(name_, size); }
  // The Pango description (shared, owned by the font); never null.
  PangoFontDescription* description() const { return desc_.get(); }
  // The desktop family the name maps to, e.g. "DejaVu Sans Condensed".
  std::string desktopFamily() const;

 private:
  std::string name_;
  double size_;
  std::shared_ptr<PangoFontDescription> desc_;
};

}  // namespace tarvo
