// The user guides of the bundle: both open in poppler with their pages and
// titles, link only inside themselves, and the typesetter gives the same bytes
// at every run.
#include <gtest/gtest.h>
#include <poppler.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>

#include "importexport/files/ImportFormats.h"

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
    EXPECT_EQ(o.internalLinks, 30) << "the contents link to the 30 sections";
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

namespace {

// Every text the app can show: the strings table's texts and the string
// literals of its sources (button titles written in the code).
std::vector<std::string> appTexts() {
  std::vector<std::string> texts;
  const std::regex literal("\"((?:[^\"\\\\]|\\\\.)*)\"");
  auto collect = [&](const std::string& content) {
    for (std::sregex_iterator it(content.begin(), content.end(), literal), end; it != end; ++it)
      texts.push_back((*it)[1].str());
  };
  collect(readAll(fs::path(TARVO_TESTS_DIR) / ".." / "resources" / "Localizable.strings"));
  for (const auto& e : fs::recursive_directory_iterator(fs::path(TARVO_TESTS_DIR) / ".." / "src"))
    if (e.path().extension() == ".cpp") collect(readAll(e.path()));
  return texts;
}

}  // namespace

// A guide names a button or label the way the app shows it: each run of
// capitals (SUBMIT, START THE TUTORIAL) is a text the app has, as is each
// quoted name; file formats and abbreviations are no labels.
TEST(Guides, EveryLabelTheGuidesQuoteIsOneTheAppShows) {
  const std::vector<std::string> texts = appTexts();
  const std::set<std::string> texts_set(texts.begin(), texts.end());
  const std::set<std::string> notLabels = {"WAV", "WAVE", "AIFF", "CAF", "ALAC", "AAC", "M4A", "MP3",
                                           "MP4", "FLAC", "OGG", "OPUS", "XY", "LFO", "XXXXXX"};
  const std::regex capitals("\\b[A-Z][A-Z0-9]+(?: [A-Z][A-Z0-9]+)*\\b");
  const std::regex quoted("(?:\"|« )([^\"«»]+?)(?:\"| »)");
  for (const char* guide : {"UserGuide_EN.txt", "UserGuide_FR.txt"}) {
    SCOPED_TRACE(guide);
    const std::string text = readAll(fs::path(TARVO_TESTS_DIR) / ".." / "tools" / "guides" / guide);
    int labels = 0;
    for (std::sregex_iterator it(text.begin(), text.end(), capitals), end; it != end; ++it) {
      const std::string label = it->str();
      if (notLabels.count(label) || label.rfind("TARVO_", 0) == 0 || label.rfind("XDG_", 0) == 0) continue;
      ++labels;
      EXPECT_TRUE(texts_set.count(label)) << label << " is no text of the app";
    }
    EXPECT_GE(labels, 10) << "the guide quotes the app's buttons";
    for (std::sregex_iterator it(text.begin(), text.end(), quoted), end; it != end; ++it) {
      const std::string name = (*it)[1].str();
      const bool found = std::any_of(texts.begin(), texts.end(),
                                     [&](const std::string& t) { return t.find(name) != std::string::npos; });
      EXPECT_TRUE(found) << "\"" << name << "\" is in no text of the app";
    }
    // The guide names the import's formats from the import's own list.
    EXPECT_NE(text.find("{formats}"), std::string::npos);
  }
  std::ifstream formats(fs::path(TARVO_BINARY_DIR) / "tools" / "guideshots" / "shots" / "formats.txt");
  std::string line;
  ASSERT_TRUE(std::getline(formats, line));
  EXPECT_EQ(line, tarvo::ImportFormats::names());
  EXPECT_EQ(line, "WAV, W64, AIFF, CAF, MP3, M4A, AAC, MP4, FLAC, OGG, OPUS");
}
