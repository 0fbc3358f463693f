// Writes small PDF documents with Cairo for the guide tests: letter-size pages
// (612 x 792 points) with a title, optional link areas on the first page (Cairo
// link tags: a rectangle in points from the page's top left and the tag's
// attributes) and a named destination "target" at the top of the last page.
#pragma once

#include <cairo-pdf.h>
#include <cairo.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/ui/Geometry.h"

struct GuidePdfLink {
  tarvo::Rect area;
  std::string attributes;  // e.g. "uri='https://example.org/'", "dest='target'", "page=2"
};

inline void writeGuidePdf(const std::string& path, int pages, const std::vector<GuidePdfLink>& links = {},
                          const std::string& title = "Fixture guide") {
  cairo_surface_t* s = cairo_pdf_surface_create(path.c_str(), 612, 792);
  cairo_pdf_surface_set_metadata(s, CAIRO_PDF_METADATA_TITLE, title.c_str());
  cairo_t* cr = cairo_create(s);
  for (int p = 0; p < pages; ++p) {
    if (p == pages - 1) {
      cairo_tag_begin(cr, CAIRO_TAG_DEST, "name='target'");
      cairo_tag_end(cr, CAIRO_TAG_DEST);
    }
    cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
    cairo_rectangle(cr, 40, 40, 532, 20 + 10 * p);
    cairo_fill(cr);
    if (p == 0)
      for (const GuidePdfLink& l : links) {
        const std::string attr = l.attributes + " rect=[" + std::to_string(l.area.minX()) + " " +
                                 std::to_string(l.area.minY()) + " " + std::to_string(l.area.size.width) +
                                 " " + std::to_string(l.area.size.height) + "]";
        cairo_tag_begin(cr, CAIRO_TAG_LINK, attr.c_str());
        cairo_tag_end(cr, CAIRO_TAG_LINK);
      }
    cairo_show_page(cr);
  }
  cairo_destroy(cr);
  cairo_surface_finish(s);
  cairo_surface_destroy(s);
}

// The first `bytes` bytes of a file, as a damaged copy.
inline void truncateCopy(const std::string& from, const std::string& to, size_t bytes) {
  std::ifstream in(from, std::ios::binary);
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::ofstream(to, std::ios::binary) << data.substr(0, bytes);
}
