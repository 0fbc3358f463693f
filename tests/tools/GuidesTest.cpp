// The user guides of the bundle: both open in poppler with their pages and
// titles, link only inside themselves, and the typesetter gives the same bytes
// at every run.
#include <gtest/gtest.h>
#include <poppler.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct Opened {
  int pages = 0;
  std::string title;
  int internalLinks = 0, otherLinks = 0;
};

Opened openGuide(const fs::path& p) {
  Opened o;
  gchar* uri = g_filename_to_uri(p.c_str(), nullptr, nullptr);
  PopplerDocument* doc = uri ? poppler_document_new_from_file(uri, nullptr, nullptr) : nullptr;
  g_free(uri);
  if (!doc) return o;
  o.pages = poppler_document_get_n_pages(doc);
  gchar* t = poppler_document_get_title(doc);
  o.title = t ? t : "";
  g_free(t);
  for (int i = 0; i < o.pages; ++i) {
    PopplerPage* page = poppler_document_get_page(doc, i);
    GList* mapping = poppler_page_get_link_mapping(page);
    for (GList* l = mapping; l; l = l->next) {
      auto* m = static_cast<PopplerLinkMapping*>(l->data);
      if (m->action && m->action->type == POPPLER_ACTION_GOTO_DEST)
        ++o.internalLinks;
      else
        ++o.otherLinks;
    }
    poppler_page_free_link_mapping(mapping);
    g_object_unref(page);
  }
  g_object_unref(doc);
  return o;
}

}  // namespace

TEST(Guides, BothOpenWithTheirPagesAndTitles) {
  struct Case {
    const char* file;
    const char* title;
  } cases[] = {{"UserGuide_EN.pdf", "Tarvo - User guide"},
               {"UserGuide_FR.pdf", "Tarvo - Guide de l'utilisateur"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const Opened o = openGuide(fs::path(TARVO_BUILD_RESOURCES) / c.file);
    EXPECT_EQ(o.title, c.title);
    EXPECT_GE(o.pages, 20) << "a title page with the contents, then the sections with their pictures";
    EXPECT_EQ(o.internalLinks, 29) << "the contents link to the 29 sections";
    EXPECT_EQ(o.otherLinks, 0) << "no outside links";
  }
}

TEST(Guides, TwoRunsGiveTheSameBytes) {
  const fs::path dir = fs::temp_directory_path() / ("guides_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path tool = fs::path(TARVO_BINARY_DIR) / "tools" / "guides" / "tarvo_guides";
  const fs::path text = fs::path(TARVO_TESTS_DIR) / ".." / "tools" / "guides" / "UserGuide_FR.txt";
  for (const char* out : {"a.pdf", "b.pdf"}) {
    const std::string cmd = "'" + tool.string() + "' '" + text.string() + "' '" + TARVO_BUILD_RESOURCES + "' '" +
                            (fs::path(TARVO_BINARY_DIR) / "tools" / "guideshots" / "shots").string() + "' '" +
                            (dir / out).string() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  }
  const std::string a = readAll(dir / "a.pdf");
  EXPECT_GT(a.size(), 10000u);
  EXPECT_EQ(a, readAll(dir / "b.pdf"));
  EXPECT_EQ(a, readAll(fs::path(TARVO_BUILD_RESOURCES) / "UserGuide_FR.pdf"))
      << "the bundle's guide is this text's";
  fs::remove_all(dir);
}
