// The guides against what they say they hold: every scene the picture tool
// renders is shown in both guides, every picture a guide names lands in its
// PDF with the tool's own pixels, and every contents entry leads to its
// section's heading; and the tool draws the same bytes at every run.
#include <gtest/gtest.h>
#include <poppler.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kShots = fs::path(TARVO_BINARY_DIR) / "tools" / "guideshots" / "shots";
const fs::path kTexts = fs::path(TARVO_TESTS_DIR) / ".." / "tools" / "guides";

struct GuideText {
  std::vector<std::string> shots, sections;
};

GuideText readText(const fs::path& p) {
  GuideText t;
  std::ifstream in(p);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("@shot ", 0) == 0) t.shots.push_back(line.substr(6));
    if (line.rfind("# ", 0) == 0) t.sections.push_back(line.substr(2));
  }
  return t;
}

std::vector<std::string> renderedScenes(const fs::path& shots = kShots) {
  std::vector<std::string> names;
  std::ifstream in(shots / "shots.txt");
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) names.push_back(line);
  return names;
}

std::string fileBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct Doc {
  PopplerDocument* doc = nullptr;
  explicit Doc(const fs::path& p) {
    gchar* uri = g_filename_to_uri(p.c_str(), nullptr, nullptr);
    doc = uri ? poppler_document_new_from_file(uri, nullptr, nullptr) : nullptr;
    g_free(uri);
  }
  ~Doc() {
    if (doc) g_object_unref(doc);
  }
};

// Whether `shown` is `drawn` as the PDF carries it: scaled down and JPEG
// coded, so compared as the mean colour of small blocks on a grid of points.
bool samePicture(cairo_surface_t* drawn, cairo_surface_t* shown) {
  const int w = cairo_image_surface_get_width(shown), h = cairo_image_surface_get_height(shown);
  const double dw = cairo_image_surface_get_width(drawn), dh = cairo_image_surface_get_height(drawn);
  if (w < 16 || h < 16 || std::abs(dw / dh - double(w) / h) > 0.01) return false;
  cairo_surface_t* scaled = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  cairo_t* cr = cairo_create(scaled);
  cairo_scale(cr, w / dw, h / dh);
  cairo_set_source_surface(cr, drawn, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(scaled);
  cairo_surface_flush(shown);
  auto mean = [](cairo_surface_t* s, int cx, int cy, int shift) {
    int sum = 0;
    for (int y = cy - 2; y <= cy + 2; ++y) {
      const unsigned char* row = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
      for (int x = cx - 2; x <= cx + 2; ++x) sum += (reinterpret_cast<const uint32_t*>(row)[x] >> shift) & 0xFF;
    }
    return sum / 25;
  };
  bool same = true;
  for (int gy = 0; gy < 24 && same; ++gy)
    for (int gx = 0; gx < 32 && same; ++gx) {
      const int x = 2 + (gx * 2 + 1) * (w - 4) / 64, y = 2 + (gy * 2 + 1) * (h - 4) / 48;
      for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(mean(scaled, x, y, shift) - mean(shown, x, y, shift)) > 12) same = false;
    }
  cairo_surface_destroy(scaled);
  return same;
}

// Every picture a guide shows, in order, as the file it was made from: the
// logo of the title page, then the text's pictures, shots and gestures.
std::vector<fs::path> picturesOf(const fs::path& text) {
  std::vector<fs::path> files = {fs::path(TARVO_BUILD_RESOURCES) / "home_logo.png"};
  std::ifstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("@picture ", 0) == 0) files.push_back(fs::path(TARVO_BUILD_RESOURCES) / (line.substr(9) + ".png"));
    if (line.rfind("@shot ", 0) == 0) files.push_back(kShots / (line.substr(6) + ".png"));
    if (line.rfind("@gesture ", 0) == 0)
      files.push_back(kShots / ("gesture_" + line.substr(9, line.find(' ', 9) - 9) + ".png"));
  }
  return files;
}

const char* kGuides[][2] = {{"UserGuide_EN.txt", "UserGuide_EN.pdf"}, {"UserGuide_FR.txt", "UserGuide_FR.pdf"}};

}  // namespace

TEST(GuideScenes, EveryRenderedSceneIsShownInBothGuidesAndNoOtherIsNamed) {
  const std::vector<std::string> scenes = renderedScenes();
  ASSERT_GE(scenes.size(), 20u) << "the picture tool's list in " << kShots;
  for (const auto& g : kGuides) {
    SCOPED_TRACE(g[0]);
    EXPECT_EQ(readText(kTexts / g[0]).shots, scenes) << "each scene once, in the order the tool plays them";
  }
}

// The build's pictures against a second run's, through the recording and its
// export popup: the scenes with waiting on workers, a take's length and stage
// physics under open popups.
TEST(GuideScenes, ASecondRenderGivesTheSameBytes) {
  const fs::path dir = fs::temp_directory_path() / ("guideshots_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path tool = fs::path(TARVO_BINARY_DIR) / "tools" / "guideshots" / "tarvo_guideshots";
  // The tool reads the build's resources, whatever an earlier test of this
  // process left in the environment.
  const std::string cmd = "TARVO_RESOURCES='" + std::string(TARVO_BUILD_RESOURCES) + "' '" + tool.string() +
                          "' --through recording '" + dir.string() + "' > '" +
                          (dir / "log.txt").string() + "' 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << fileBytes(dir / "log.txt");
  const std::vector<std::string> again = renderedScenes(dir);
  ASSERT_GE(again.size(), 20u);
  EXPECT_EQ(again.back(), "export") << "the recording's scene ends on the export popup";
  std::vector<std::string> pictures;
  for (const std::string& scene : again) pictures.push_back(scene + ".png");
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().rfind("gesture_", 0) == 0) pictures.push_back(e.path().filename());
  for (const std::string& p : pictures) {
    SCOPED_TRACE(p);
    const std::string bytes = fileBytes(dir / p);
    EXPECT_GT(bytes.size(), 1000u);
    EXPECT_TRUE(bytes == fileBytes(kShots / p)) << "differs from the build's picture";
  }
  fs::remove_all(dir);
}

TEST(GuideScenes, EachPictureTheGuideNamesLandsInItsPdf) {
  for (const auto& g : kGuides) {
    SCOPED_TRACE(g[1]);
    const std::vector<fs::path> files = picturesOf(kTexts / g[0]);
    ASSERT_GT(files.size(), readText(kTexts / g[0]).shots.size());
    Doc d(fs::path(TARVO_BUILD_RESOURCES) / g[1]);
    ASSERT_NE(d.doc, nullptr);
    // The PDF's pictures, in page order, with the width they are shown at.
    std::vector<cairo_surface_t*> shown;
    std::vector<double> shownWidth;
    for (int i = 0; i < poppler_document_get_n_pages(d.doc); ++i) {
      PopplerPage* page = poppler_document_get_page(d.doc, i);
      GList* images = poppler_page_get_image_mapping(page);
      // Top to bottom, as the guide reads (poppler lists them in no set order).
      std::vector<PopplerImageMapping*> onPage;
      for (GList* l = images; l; l = l->next) onPage.push_back(static_cast<PopplerImageMapping*>(l->data));
      std::sort(onPage.begin(), onPage.end(), [](auto* a, auto* b) { return a->area.y1 < b->area.y1; });
      for (PopplerImageMapping* m : onPage) {
        if (cairo_surface_t* s = poppler_page_get_image(page, m->image_id)) {
          shown.push_back(s);
          shownWidth.push_back(std::abs(m->area.x2 - m->area.x1));
        }
      }
      poppler_page_free_image_mapping(images);
      g_object_unref(page);
    }
    ASSERT_EQ(shown.size(), files.size()) << "one picture in the PDF per picture the guide names";
    for (size_t i = 0; i < shown.size(); ++i) {
      SCOPED_TRACE(files[i].filename().string());
      cairo_surface_t* png = cairo_image_surface_create_from_png(files[i].c_str());
      ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
      EXPECT_TRUE(samePicture(png, shown[i])) << "the PDF's picture is the tool's";
      if (files[i].parent_path() == kShots && files[i].filename().string().rfind("gesture_", 0) != 0) {
        // Sharp at the size shown: 200 pixels to the inch of the page or more.
        EXPECT_GE(cairo_image_surface_get_width(shown[i]) / (shownWidth[i] / 72), 200.0);
      }
      cairo_surface_destroy(png);
    }
    for (cairo_surface_t* s : shown) cairo_surface_destroy(s);
  }
}

TEST(GuideScenes, TheContentsFitOnTheTitlePage) {
  for (const auto& g : kGuides) {
    SCOPED_TRACE(g[1]);
    Doc d(fs::path(TARVO_BUILD_RESOURCES) / g[1]);
    ASSERT_NE(d.doc, nullptr);
    PopplerPage* first = poppler_document_get_page(d.doc, 0);
    GList* links = poppler_page_get_link_mapping(first);
    EXPECT_EQ(int(g_list_length(links)), int(readText(kTexts / g[0]).sections.size()));
    poppler_page_free_link_mapping(links);
    g_object_unref(first);
  }
}

TEST(GuideScenes, EveryContentsLinkReachesItsSectionsHeading) {
  for (const auto& g : kGuides) {
    SCOPED_TRACE(g[1]);
    const GuideText text = readText(kTexts / g[0]);
    Doc d(fs::path(TARVO_BUILD_RESOURCES) / g[1]);
    ASSERT_NE(d.doc, nullptr);
    std::map<std::string, int> reached;
    for (int i = 0; i < poppler_document_get_n_pages(d.doc); ++i) {
      PopplerPage* page = poppler_document_get_page(d.doc, i);
      GList* links = poppler_page_get_link_mapping(page);
      for (GList* l = links; l; l = l->next) {
        auto* m = static_cast<PopplerLinkMapping*>(l->data);
        if (!m->action || m->action->type != POPPLER_ACTION_GOTO_DEST) continue;
        PopplerDest* dest = m->action->goto_dest.dest;
        ASSERT_NE(dest, nullptr);
        const std::string name = dest->type == POPPLER_DEST_NAMED ? dest->named_dest : "";
        ASSERT_EQ(name.rfind("section", 0), 0u) << name;
        const int n = std::stoi(name.substr(7));
        ASSERT_GE(n, 1);
        ASSERT_LE(n, int(text.sections.size()));
        PopplerDest* target = poppler_document_find_dest(d.doc, name.c_str());
        ASSERT_NE(target, nullptr) << name;
        PopplerPage* to = poppler_document_get_page(d.doc, target->page_num - 1);
        double pw = 0, ph = 0;
        poppler_page_get_size(to, &pw, &ph);
        // The heading's words on the page the link goes to, just under the place it goes to.
        // (Its first words: a long heading wraps.)
        const std::string heading = text.sections[size_t(n - 1)];
        size_t cut = 0;
        for (int words = 0; words < 3 && cut != std::string::npos; ++words) cut = heading.find(' ', cut + 1);
        GList* found = poppler_page_find_text(to, heading.substr(0, cut).c_str());
        bool under = false;
        for (GList* f = found; f; f = f->next) {
          auto* r = static_cast<PopplerRectangle*>(f->data);
          const double top = ph - std::max(r->y1, r->y2);  // from the page's top
          const double destTop = ph - target->top;
          if (top >= destTop - 2 && top <= destTop + 40) under = true;
        }
        EXPECT_TRUE(under) << heading << " under " << name << " on page " << target->page_num;
        ++reached[name];
        for (GList* f = found; f; f = f->next) poppler_rectangle_free(static_cast<PopplerRectangle*>(f->data));
        g_list_free(found);
        poppler_dest_free(target);
        g_object_unref(to);
      }
      poppler_page_free_link_mapping(links);
      g_object_unref(page);
    }
    EXPECT_EQ(reached.size(), text.sections.size()) << "one contents entry per section";
  }
}
