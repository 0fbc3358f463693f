// Typesets one user guide: a small text format in, an A4 PDF out, laid out with
// Pango on Cairo's PDF surface.
//   tarvo_guides <guide.txt> <pictures folder> <shots folder> <output.pdf>
// The text: "title: ..." (the document's title), "contents: ..." (the heading
// of the contents list on the first page), "# Heading" (a section, listed in
// the contents with a link to it; it starts a page when the page has too
// little room left for its heading and first picture), "@picture name" (a
// bundle picture, centred), "@shot name" (a picture of the app from the shots
// folder, centred), "@gesture name text" (a gesture's drawing from
// the shots folder with its text beside it), "(N) text" (the text of the mark
// numbered N on the picture before it), "- item" (a bullet), other lines
// (paragraphs, a blank line between them). "{formats}" in any text becomes the
// endings of the sound files the import lists, as the shots folder's
// "formats.txt" names them. Both dates of the document are
// fixed, so the output depends on its inputs only.
#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include "JpegPicture.h"
#include "MarkBadge.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr double kPageW = 595, kPageH = 842, kMargin = 60;
constexpr double kTextW = kPageW - 2 * kMargin;
constexpr double kBottom = kPageH - kMargin - 20;
// Pictures of the app are drawn at screen scale 2; a window point is shown
// at most kShotZoom page points wide, less where the picture would be wider
// than the text or taller than kShotMaxH. Close-ups of one bar or popup so
// come out larger than the whole window, their marks easier to read, and
// never under 200 pixels to the inch of the page.
constexpr double kShotPixelsPerPoint = 2, kShotZoom = 0.7, kShotMaxH = 300;
// A picture may shrink this far to end a page rather than leave it half empty.
constexpr double kShotMinShrink = 0.8;
// Pixels per page point the pictures keep in the PDF: about 216 dpi.
constexpr double kShotDensity = 3;
constexpr double kGestureW = 150;
constexpr const char* kBody = "DejaVu Sans 10.5";
constexpr const char* kHeading = "Roboto Condensed Bold 22";
constexpr const char* kFixedDate = "2026-01-01T00:00:00Z";

struct Block {
  enum Kind { Section, Paragraph, Bullet, Picture, Shot, Gesture, Mark } kind;
  std::string text;
  std::string name;  // a gesture's drawing
  int number = 0;    // a mark's number
};

struct Guide {
  std::string title, contents;
  std::vector<Block> blocks;
};

Guide parse(std::istream& in) {
  Guide g;
  std::string line, para;
  auto flush = [&] {
    if (!para.empty()) g.blocks.push_back({Block::Paragraph, para, "", 0});
    para.clear();
  };
  while (std::getline(in, line)) {
    if (line.rfind("title: ", 0) == 0) {
      g.title = line.substr(7);
    } else if (line.rfind("contents: ", 0) == 0) {
      g.contents = line.substr(10);
    } else if (line.rfind("# ", 0) == 0) {
      flush();
      g.blocks.push_back({Block::Section, line.substr(2), "", 0});
    } else if (line.rfind("@picture ", 0) == 0) {
      flush();
      g.blocks.push_back({Block::Picture, line.substr(9), "", 0});
    } else if (line.rfind("@shot ", 0) == 0) {
      flush();
      g.blocks.push_back({Block::Shot, line.substr(6), "", 0});
    } else if (line.rfind("@gesture ", 0) == 0) {
      flush();
      const std::string rest = line.substr(9);
      const size_t space = rest.find(' ');
      g.blocks.push_back({Block::Gesture, rest.substr(space + 1), rest.substr(0, space), 0});
    } else if (line.size() > 3 && line[0] == '(' && std::isdigit(static_cast<unsigned char>(line[1])) &&
               line.find(") ") != std::string::npos) {
      flush();
      const size_t close = line.find(") ");
      g.blocks.push_back({Block::Mark, line.substr(close + 2), "", std::stoi(line.substr(1, close - 1))});
    } else if (line.rfind("- ", 0) == 0) {
      flush();
      g.blocks.push_back({Block::Bullet, line.substr(2), "", 0});
    } else if (line.empty()) {
      flush();
    } else {
      para += (para.empty() ? "" : " ") + line;
    }
  }
  flush();
  return g;
}

class Typesetter {
 public:
  Typesetter(const std::string& out, const std::string& pictures, const std::string& shots, const Guide& g)
      : pictures_(pictures), shots_(shots), g_(g) {
    surface_ = cairo_pdf_surface_create(out.c_str(), kPageW, kPageH);
    cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_TITLE, g.title.c_str());
    cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_CREATOR, "Tarvo");
    cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_CREATE_DATE, kFixedDate);
    cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_MOD_DATE, kFixedDate);
    cr_ = cairo_create(surface_);
  }
  ~Typesetter() {
    cairo_destroy(cr_);
    cairo_surface_finish(surface_);
    cairo_surface_destroy(surface_);
  }
  bool ok() const { return cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS; }

  void run() {
    titlePage();
    int section = 0;
    for (size_t i = 0; i < g_.blocks.size(); ++i) {
      const Block& b = g_.blocks[i];
      switch (b.kind) {
        case Block::Section: sectionStart(i, ++section); break;
        case Block::Paragraph: text(b.text, kBody, 0, 8); break;
        case Block::Bullet: text("•  " + b.text, kBody, 14, 5); break;
        case Block::Picture: picture(b.text); break;
        case Block::Shot: shot(b.text); break;
        case Block::Gesture: gesture(b.name, b.text); break;
        case Block::Mark: mark(b.number, b.text); break;
      }
    }
    footer();
    cairo_show_page(cr_);
  }

 private:
  void titlePage() {
    y_ = kMargin;
    band();
    text(g_.title, "Roboto Condensed Bold 26", 0, 14, true);
    picture("home_logo", 90);
    text(g_.contents, "Roboto Condensed Bold 17", 0, 4);
    int n = 0;
    for (const Block& b : g_.blocks) {
      if (b.kind != Block::Section) continue;
      ++n;
      // Each entry links to the section's heading.
      const double top = text(std::to_string(n) + ".  " + b.text, "DejaVu Sans 10", 10, 0.8);
      const std::string attr = "dest='section" + std::to_string(n) + "' rect=[" + std::to_string(kMargin) +
                               " " + std::to_string(top) + " " + std::to_string(kTextW) + " " +
                               std::to_string(y_ - top) + "]";
      cairo_tag_begin(cr_, CAIRO_TAG_LINK, attr.c_str());
      cairo_tag_end(cr_, CAIRO_TAG_LINK);
    }
  }
  // A section goes on where the page has room for its heading, its opening
  // words and its first picture with a line under it; the first starts a page.
  void sectionStart(size_t block, int n) {
    const std::string& heading = g_.blocks[block].text;
    if (n == 1)
      newPage();
    else
      newPageIfNeeded(14 + openingHeight(block));
    if (y_ > kMargin) y_ += 14;
    const std::string dest = "name='section" + std::to_string(n) + "' x=0 y=" + std::to_string(std::max(0.0, y_ - 8));
    cairo_tag_begin(cr_, CAIRO_TAG_DEST, dest.c_str());
    cairo_tag_end(cr_, CAIRO_TAG_DEST);
    text(heading, kHeading, 0, 10, true);
  }
  double textHeight(const std::string& s, const char* font, double indent) {
    PangoLayout* l = layout(s, font, kTextW - indent);
    int w = 0, h = 0;
    pango_layout_get_size(l, &w, &h);
    g_object_unref(l);
    return h / double(PANGO_SCALE);
  }
  // The height of a section's heading and what must stay on its page: the
  // words up to its first picture, that picture at its smallest and the
  // first line after it.
  double openingHeight(size_t block) {
    double h = textHeight(g_.blocks[block].text, kHeading, 0) + 10;
    for (size_t i = block + 1; i < g_.blocks.size(); ++i) {
      const Block& b = g_.blocks[i];
      if (b.kind == Block::Section) break;
      if (b.kind == Block::Shot) return h + shotSize(b.text).height * kShotMinShrink + 10 + 20;
      if (b.kind == Block::Gesture) return h + 50;
      h += textHeight(b.text, kBody, 0) + 8;
    }
    return h;
  }
  struct Size {
    double width = 0, height = 0;
  };
  // A picture of the app's size on the page, before any shrinking.
  Size shotSize(const std::string& name) {
    cairo_surface_t* img = cairo_image_surface_create_from_png((shots_ + "/" + name + ".png").c_str());
    Size size;
    if (cairo_surface_status(img) == CAIRO_STATUS_SUCCESS) {
      const double iw = cairo_image_surface_get_width(img), ih = cairo_image_surface_get_height(img);
      const double w = iw / kShotPixelsPerPoint, h = ih / kShotPixelsPerPoint;
      const double zoom = std::min({kShotZoom, kTextW / w, kShotMaxH / h});
      size.width = w * zoom;
      size.height = h * zoom;
    }
    cairo_surface_destroy(img);
    return size;
  }
  // The app's dark band across the top of every page.
  void band() {
    cairo_set_source_rgb(cr_, 22 / 255.0, 29 / 255.0, 31 / 255.0);
    cairo_rectangle(cr_, 0, 0, kPageW, 28);
    cairo_fill(cr_);
    cairo_set_source_rgb(cr_, 84 / 255.0, 102 / 255.0, 107 / 255.0);
    cairo_rectangle(cr_, 0, 28, kPageW, 4);
    cairo_fill(cr_);
  }
  void footer() {
    PangoLayout* l = layout(g_.title + "  ·  " + std::to_string(page_), "DejaVu Sans 8", kTextW);
    pango_layout_set_alignment(l, PANGO_ALIGN_CENTER);
    cairo_set_source_rgb(cr_, 0.45, 0.5, 0.52);
    cairo_move_to(cr_, kMargin, kPageH - 40);
    pango_cairo_show_layout(cr_, l);
    g_object_unref(l);
  }
  PangoLayout* layout(const std::string& s, const char* font, double width) {
    PangoLayout* l = pango_cairo_create_layout(cr_);
    PangoFontDescription* d = pango_font_description_from_string(font);
    pango_layout_set_font_description(l, d);
    pango_font_description_free(d);
    pango_layout_set_width(l, int(width * PANGO_SCALE));
    pango_layout_set_wrap(l, PANGO_WRAP_WORD);
    pango_layout_set_text(l, s.c_str(), -1);
    return l;
  }
  void newPage() {
    footer();
    cairo_show_page(cr_);
    ++page_;
    y_ = kMargin;
    band();
  }
  void newPageIfNeeded(double height) {
    if (y_ + height > kBottom) newPage();
  }
  // Returns where the text's top landed.
  double text(const std::string& s, const char* font, double indent, double after, bool heading = false) {
    PangoLayout* l = layout(s, font, kTextW - indent);
    int w = 0, h = 0;
    pango_layout_get_size(l, &w, &h);
    newPageIfNeeded(h / double(PANGO_SCALE));
    if (heading)
      cairo_set_source_rgb(cr_, 84 / 255.0, 102 / 255.0, 107 / 255.0);
    else
      cairo_set_source_rgb(cr_, 17 / 255.0, 21 / 255.0, 22 / 255.0);
    cairo_move_to(cr_, kMargin + indent, y_);
    pango_cairo_show_layout(cr_, l);
    const double top = y_;
    y_ += h / double(PANGO_SCALE) + after;
    g_object_unref(l);
    return top;
  }
  cairo_surface_t* loadPNG(const std::string& path) {
    cairo_surface_t* img = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(img) == CAIRO_STATUS_SUCCESS) return img;
    std::fprintf(stderr, "guides: no picture %s\n", path.c_str());
    cairo_surface_destroy(img);
    failed_ = true;
    return nullptr;
  }
  // A picture of the app, centred, framed in the app's dark colour; shrunk a
  // little to end a page, or on the next page.
  void shot(const std::string& name) {
    cairo_surface_t* img = loadPNG(shots_ + "/" + name + ".png");
    if (!img) return;
    Size size = shotSize(name);
    if (y_ + size.height > kBottom) {
      const double shrink = (kBottom - y_) / size.height;
      if (shrink >= kShotMinShrink) {
        size.width *= shrink;
        size.height *= shrink;
      } else {
        newPage();
      }
    }
    JpegPicture jpeg(img, int(std::lround(size.width * kShotDensity)));
    cairo_surface_destroy(img);
    if (!jpeg.surface()) {
      std::fprintf(stderr, "guides: could not make the picture %s\n", name.c_str());
      failed_ = true;
      return;
    }
    const double x = kMargin + (kTextW - size.width) / 2;
    const double k = size.width / cairo_image_surface_get_width(jpeg.surface());
    cairo_save(cr_);
    cairo_translate(cr_, x, y_);
    cairo_scale(cr_, k, k);
    cairo_set_source_surface(cr_, jpeg.surface(), 0, 0);
    cairo_paint(cr_);
    cairo_restore(cr_);
    cairo_set_source_rgb(cr_, 22 / 255.0, 29 / 255.0, 31 / 255.0);
    cairo_set_line_width(cr_, 1);
    cairo_rectangle(cr_, x, y_, size.width, size.height);
    cairo_stroke(cr_);
    y_ += size.height + 10;
  }
  // A gesture's drawing on the left, what it does on the right.
  void gesture(const std::string& name, const std::string& words) {
    cairo_surface_t* img = loadPNG(shots_ + "/gesture_" + name + ".png");
    if (!img) return;
    const double iw = cairo_image_surface_get_width(img), ih = cairo_image_surface_get_height(img);
    const double k = kGestureW / iw;
    PangoLayout* l = layout(words, kBody, kTextW - kGestureW - 14);
    int w = 0, h = 0;
    pango_layout_get_size(l, &w, &h);
    const double th = h / double(PANGO_SCALE), rowH = std::max(ih * k, th);
    newPageIfNeeded(rowH);
    cairo_save(cr_);
    cairo_translate(cr_, kMargin, y_ + (rowH - ih * k) / 2);
    cairo_scale(cr_, k, k);
    cairo_set_source_surface(cr_, img, 0, 0);
    cairo_paint(cr_);
    cairo_restore(cr_);
    cairo_set_source_rgb(cr_, 17 / 255.0, 21 / 255.0, 22 / 255.0);
    cairo_move_to(cr_, kMargin + kGestureW + 14, y_ + (rowH - th) / 2);
    pango_cairo_show_layout(cr_, l);
    g_object_unref(l);
    cairo_surface_destroy(img);
    y_ += rowH + 8;
  }
  // The words of a picture's numbered mark, after the mark's badge.
  void mark(int number, const std::string& words) {
    const double top = text(words, kBody, 24, 5);
    markbadge::draw(cr_, kMargin + 9, top + 8, 8, number);
  }
  void picture(const std::string& name, double maxHeight = 160) {
    cairo_surface_t* img = loadPNG(pictures_ + "/" + name + ".png");
    if (!img) return;
    const double iw = cairo_image_surface_get_width(img), ih = cairo_image_surface_get_height(img);
    const double k = std::min({1.0, maxHeight / ih, kTextW / iw});
    newPageIfNeeded(ih * k + 12);
    // Pictures sit on the app's dark ground, as they do in the app.
    cairo_set_source_rgb(cr_, 43 / 255.0, 49 / 255.0, 64 / 255.0);
    cairo_rectangle(cr_, kMargin, y_, kTextW, ih * k + 12);
    cairo_fill(cr_);
    cairo_save(cr_);
    cairo_translate(cr_, kMargin + (kTextW - iw * k) / 2, y_ + 6);
    cairo_scale(cr_, k, k);
    cairo_set_source_surface(cr_, img, 0, 0);
    cairo_paint(cr_);
    cairo_restore(cr_);
    cairo_surface_destroy(img);
    y_ += ih * k + 12 + 10;
  }

 public:
  bool failed_ = false;

 private:
  std::string pictures_, shots_;
  const Guide& g_;
  cairo_surface_t* surface_;
  cairo_t* cr_;
  double y_ = kMargin;
  int page_ = 1;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s <guide.txt> <pictures folder> <shots folder> <output.pdf>\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::fprintf(stderr, "guides: cannot read %s\n", argv[1]);
    return 1;
  }
  Guide g = parse(in);
  std::ifstream formatsFile(std::string(argv[3]) + "/formats.txt");
  std::string formats;
  if (!std::getline(formatsFile, formats) || formats.empty()) {
    std::fprintf(stderr, "guides: no formats.txt in %s\n", argv[3]);
    return 1;
  }
  for (Block& b : g.blocks)
    for (size_t at = b.text.find("{formats}"); at != std::string::npos; at = b.text.find("{formats}", at))
      b.text.replace(at, 9, formats);
  const std::string tmp = std::string(argv[4]) + ".part";
  bool ok = false, failed = false;
  {
    Typesetter t(tmp, argv[2], argv[3], g);
    t.run();
    ok = t.ok();
    failed = t.failed_;
  }
  if (!ok || failed || std::rename(tmp.c_str(), argv[4]) != 0) {
    std::remove(tmp.c_str());
    std::fprintf(stderr, "guides: could not write %s\n", argv[4]);
    return 1;
  }
  return 0;
}
