// The guides against what they say they hold: every scene the picture tool
// renders is shown in both guides, every picture a guide names lands in its
// PDF with the tool's own pixels, and every contents entry leads to its
// section's heading; and the tool draws the same bytes at every run.
#include <gtest/gtest.h>
#include <poppler.h>
#include <unistd.h>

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

// Whether two pictures have the same size and, on a grid of points, the same colours.
bool samePicture(cairo_surface_t* a, cairo_surface_t* b) {
  const int w = cairo_image_surface_get_width(a), h = cairo_image_surface_get_height(a);
  if (w != cairo_image_surface_get_width(b) || h != cairo_image_surface_get_height(b)) return false;
  cairo_surface_flush(a);
  cairo_surface_flush(b);
  auto pixel = [](cairo_surface_t* s, int x, int y) {
    const unsigned char* row = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
    return reinterpret_cast<const uint32_t*>(row)[x] & 0xFFFFFF;
  };
  for (int gy = 0; gy < 24; ++gy)
    for (int gx = 0; gx < 32; ++gx) {
      const int x = (gx * 2 + 1) * w / 64, y = (gy * 2 + 1) * h / 48;
      const uint32_t p = pixel(a, x, y), q = pixel(b, x, y);
      for (int s = 0; s < 24; s += 8)
        if (std::abs(int((p >> s) & 0xFF) - int((q >> s) & 0xFF)) > 2) return false;
    }
  return true;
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
  const std::string cmd = "'" + tool.string() + "' --through recording '" + dir.string() + "' > '" +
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
    const GuideText text = readText(kTexts / g[0]);
    Doc d(fs::path(TARVO_BUILD_RESOURCES) / g[1]);
    ASSERT_NE(d.doc, nullptr);
    // The PDF's pictures of the app's size, in page order.
    std::vector<cairo_surface_t*> shown;
    for (int i = 0; i < poppler_document_get_n_pages(d.doc); ++i) {
      PopplerPage* page = poppler_document_get_page(d.doc, i);
      GList* images = poppler_page_get_image_mapping(page);
      for (GList* l = images; l; l = l->next) {
        cairo_surface_t* s = poppler_page_get_image(page, static_cast<PopplerImageMapping*>(l->data)->image_id);
        if (s && cairo_image_surface_get_width(s) == 2048)
          shown.push_back(s);
        else if (s)
          cairo_surface_destroy(s);
      }
      poppler_page_free_image_mapping(images);
      g_object_unref(page);
    }
    ASSERT_EQ(shown.size(), text.shots.size()) << "one picture of the app per scene the guide names";
    for (size_t i = 0; i < shown.size(); ++i) {
      SCOPED_TRACE(text.shots[i]);
      cairo_surface_t* png = cairo_image_surface_create_from_png((kShots / (text.shots[i] + ".png")).c_str());
      ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
      EXPECT_EQ(cairo_image_surface_get_width(png), 2048) << "drawn at screen scale 2";
      EXPECT_TRUE(samePicture(png, shown[i])) << "the PDF's picture is the tool's";
      cairo_surface_destroy(png);
    }
    for (cairo_surface_t* s : shown) cairo_surface_destroy(s);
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
