// The user guides of the bundle: both open in poppler with their pages and
// titles, link only inside themselves, and the typesetter gives the same bytes
// at every run.
#include <gtest/gtest.h>
#include <poppler.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>

#include "audioengine/recording/RecController.h"
#include "importexport/files/ImportFormats.h"
#include "platform/ui/Animator.h"
#include "platform/ui/GuideView.h"
#include "platform/ui/Window.h"
#include "stagetools/strips/StageToolsRecording.h"
#include "tutorial/help/HelpLayout.h"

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
    const std::string cmd = "'" + tool.string() + "' '" + text.string() + "' '" + TARVO_BUILD_RESOURCES +
                            "' '" + (fs::path(TARVO_BINARY_DIR) / "tools" / "guideshots" / "shots").string() +
                            "' '" + (dir / out).string() + "'";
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

const fs::path kPictures = fs::path(TARVO_BINARY_DIR) / "tools" / "guideshots" / "shots";

// The texts a guide picture shows, as the picture tool read them off its labels.
std::set<std::string> shownOn(const std::string& shot) {
  std::set<std::string> texts;
  std::ifstream in(kPictures / (shot + ".txt"));
  EXPECT_TRUE(in.good()) << shot << " has no list of its texts";
  for (std::string line; std::getline(in, line);) texts.insert(line);
  return texts;
}

// A run of capitals names a text exactly; a quoted name may be part of one (a file's name).
bool shows(const std::set<std::string>& texts, const std::string& label, bool exact) {
  if (exact) return texts.count(label) > 0;
  return std::any_of(texts.begin(), texts.end(),
                     [&](const std::string& t) { return t.find(label) != std::string::npos; });
}

}  // namespace

// A guide names a button or label the way the screen it describes shows it:
// each run of capitals (SUBMIT, START THE TUTORIAL) and each quoted name of a
// numbered line is a text of its section's picture, where that line's number
// stands; one of the other lines is a text of some picture of the guides. File
// formats, abbreviations and environment variables are no labels.
TEST(Guides, EveryLabelTheGuidesQuoteIsOneItsScreenShows) {
  std::set<std::string> everywhere;
  {
    std::ifstream list(kPictures / "shots.txt");
    for (std::string shot; std::getline(list, shot);) {
      const std::set<std::string> t = shownOn(shot);
      everywhere.insert(t.begin(), t.end());
    }
  }
  ASSERT_GT(everywhere.size(), 50u) << "the pictures show the app's buttons";
  const std::set<std::string> notLabels = {"WAV", "WAVE", "AIFF",   "CAF",  "ALAC",  "AAC",
                                           "M4A", "MP3",  "MP4",    "FLAC", "OGG",   "OPUS",
                                           "XY",  "LFO",  "XXXXXX", "MB",   "TMPDIR"};
  const std::regex capitals("\\b[A-Z][A-Z0-9]+(?: [A-Z][A-Z0-9]+)*\\b");
  const std::regex quoted("(?:\"|« )([^\"«»]+?)(?:\"| »)");
  const std::regex numbered("^\\(\\d+\\) ");
  for (const char* guide : {"UserGuide_EN.txt", "UserGuide_FR.txt"}) {
    SCOPED_TRACE(guide);
    std::ifstream in(fs::path(TARVO_TESTS_DIR) / ".." / "tools" / "guides" / guide);
    std::string section;
    std::set<std::string> pictured;  // the texts of the section's pictures
    int labels = 0;
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("# ", 0) == 0) {
        section = line;
        pictured.clear();
        continue;
      }
      if (line.rfind("@shot ", 0) == 0) {
        const std::set<std::string> t = shownOn(line.substr(6));
        pictured.insert(t.begin(), t.end());
        continue;
      }
      const bool marked = std::regex_search(line, numbered);
      const std::set<std::string>& texts = marked ? pictured : everywhere;
      const char* where = marked ? "its section's picture" : "any picture";
      for (std::sregex_iterator it(line.begin(), line.end(), capitals), end; it != end; ++it) {
        const std::string label = it->str();
        if (notLabels.count(label) || label.rfind("TARVO_", 0) == 0 || label.rfind("XDG_", 0) == 0) continue;
        ++labels;
        EXPECT_TRUE(shows(texts, label, true)) << section << ": " << label << " is shown on no " << where;
      }
      for (std::sregex_iterator it(line.begin(), line.end(), quoted), end; it != end; ++it) {
        const std::string name = (*it)[1].str();
        EXPECT_TRUE(shows(texts, name, false)) << section << ": \"" << name << "\" is shown on no " << where;
      }
    }
    EXPECT_GE(labels, 10) << "the guide quotes the app's buttons";
  }
}

namespace {

// The lines of a guide after each "@shot" line, up to the next picture or section.
std::map<std::string, std::vector<std::string>> linesByShot(const char* guide) {
  std::map<std::string, std::vector<std::string>> out;
  std::ifstream in(fs::path(TARVO_TESTS_DIR) / ".." / "tools" / "guides" / guide);
  std::string shot;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("# ", 0) == 0) shot.clear();
    if (line.rfind("@shot ", 0) == 0)
      shot = line.substr(6);
    else if (!shot.empty())
      out[shot].push_back(line);
  }
  return out;
}

std::string gestureLine(const char* guide, const std::string& gesture) {
  std::ifstream in(fs::path(TARVO_TESTS_DIR) / ".." / "tools" / "guides" / guide);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("@gesture " + gesture + " ", 0) == 0) return line;
  return "";
}

}  // namespace

// The settings a numbered line describes are called as their screens call
// them, in both guides: the source's LIFETIME and IMPULSE, the effect's
// VOLUME, the settings' AUDIO BACKGROUND (each a text of its picture) and the
// bare + that opens a source's settings. The Return line tells the alerts'
// No and Cancel, and SUBMIT on an edited kit keeps the kit's name.
TEST(Guides, TheNumberedSettingsAreCalledAsTheirScreensShowThem) {
  struct Case {
    const char* shot;
    int badge;
    const char* label;
    bool pictured;  // a text of the picture (else a drawing, as the +)
  } cases[] = {{"source_advanced", 1, "LIFETIME", true},
               {"source_advanced", 2, "IMPULSE", true},
               {"fx", 4, "VOLUME", true},
               {"settings", 5, "AUDIO BACKGROUND", true},
               {"toolbar_source", 2, "+", false}};
  struct Guide {
    const char* file;
    const char* edited;  // how the guide says "an edited kit"
  } guides[] = {{"UserGuide_EN.txt", "edited kit"}, {"UserGuide_FR.txt", "kit modifié"}};
  for (const Guide& g : guides) {
    SCOPED_TRACE(g.file);
    const auto shots = linesByShot(g.file);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.shot) + " (" + std::to_string(c.badge) + ")");
      if (c.pictured) {
        EXPECT_TRUE(shownOn(c.shot).count(c.label)) << c.label << " is not on the picture";
      }
      const std::string mark = "(" + std::to_string(c.badge) + ") ";
      std::string line;
      for (const std::string& l : shots.count(c.shot) ? shots.at(c.shot) : std::vector<std::string>{})
        if (l.rfind(mark, 0) == 0) line = l;
      ASSERT_FALSE(line.empty()) << "no line " << mark;
      const std::string named = line.substr(mark.size());
      EXPECT_TRUE(named.rfind(std::string(c.label) + " ", 0) == 0 ||
                  named.rfind(std::string(c.label) + ":", 0) == 0 ||
                  named.find(std::string(" ") + c.label + " ") != std::string::npos)
          << line;
    }
    const std::string ret = gestureLine(g.file, "return");
    EXPECT_NE(ret.find("Cancel"), std::string::npos) << ret;
    EXPECT_NE(ret.find(" No"), std::string::npos) << ret;
    bool told = false;
    for (const std::string& l : shots.count("import") ? shots.at("import") : std::vector<std::string>{})
      told = told || (l.find("SUBMIT") != std::string::npos && l.find(g.edited) != std::string::npos);
    EXPECT_TRUE(told) << "SUBMIT on an edited kit";
  }
}

// The guide names the endings of the files the import lists from the import's own list.
TEST(Guides, TheFormatsAreTheImportsOwn) {
  for (const char* guide : {"UserGuide_EN.txt", "UserGuide_FR.txt"}) {
    const std::string text = readAll(fs::path(TARVO_TESTS_DIR) / ".." / "tools" / "guides" / guide);
    EXPECT_NE(text.find("{formats}"), std::string::npos) << guide;
  }
  std::ifstream formats(kPictures / "formats.txt");
  std::string line;
  ASSERT_TRUE(std::getline(formats, line));
  EXPECT_EQ(line, tarvo::ImportFormats::endings());
  EXPECT_EQ(line, "wav, w64, aif, aiff, aifc, caf, mp3, m4a, aac, mp4, flac, ogg, oga, opus");
}

namespace {

// The lines of a guide's section, from its title to the next one.
std::string section(const char* guide, const std::string& title) {
  std::ifstream in(fs::path(TARVO_TESTS_DIR) / ".." / "tools" / "guides" / guide);
  std::string text;
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("# ", 0) == 0) inside = line == "# " + title;
    if (inside) text += line + "\n";
  }
  return text;
}

}  // namespace

// Both guides say the free space recording needs before it starts and the
// free space under which a take asks to be kept, in their language's unit,
// and where the music folder is looked for, as the app does.
TEST(Guides, TheySayTheRecordingLimitsAndTheMusicFolderAsTheAppHasThem) {
  struct Guide {
    const char* file;
    const char* recording;  // the section's title
    const char* unit;
    const char* import;
    const char* files;
  } guides[] = {{"UserGuide_EN.txt", "Recording", " MB", "The import popup", "Where files live"},
                {"UserGuide_FR.txt", "Enregistrement", " Mo", "La fenêtre d'import", "Où sont les fichiers"}};
  const std::string start = std::to_string(int(StageToolsRecording::kSpaceNeededMiB));
  const std::string ask = std::to_string(RecController::kLowDiskSpaceBytes >> 20);
  for (const Guide& g : guides) {
    SCOPED_TRACE(g.file);
    const std::string recording = section(g.file, g.recording);
    EXPECT_NE(recording.find(start + g.unit), std::string::npos) << recording;
    EXPECT_NE(recording.find(ask + g.unit), std::string::npos) << recording;
    for (const char* title : {g.import, g.files}) {
      const std::string text = section(g.file, title);
      EXPECT_NE(text.find("user-dirs.dirs"), std::string::npos) << title << ": " << text;
      EXPECT_NE(text.find("$XDG_MUSIC_DIR"), std::string::npos) << title << ": " << text;
    }
  }
}

namespace {

// The most common distance between the lines of text of a page of the guide, in page points.
double linePitch(const fs::path& pdf, int pageIndex, double* pageWidth) {
  gchar* uri = g_filename_to_uri(pdf.c_str(), nullptr, nullptr);
  PopplerDocument* doc = uri ? poppler_document_new_from_file(uri, nullptr, nullptr) : nullptr;
  g_free(uri);
  if (!doc) return 0;
  PopplerPage* page = poppler_document_get_page(doc, pageIndex);
  double h = 0;
  poppler_page_get_size(page, pageWidth, &h);
  PopplerRectangle* rects = nullptr;
  guint n = 0;
  std::set<long> tops;  // in tenths of a point
  if (poppler_page_get_text_layout(page, &rects, &n))
    for (guint i = 0; i < n; ++i)
      if (rects[i].y2 - rects[i].y1 > 5) tops.insert(std::lround(rects[i].y1 * 10));
  g_free(rects);
  g_object_unref(page);
  g_object_unref(doc);
  std::map<long, int> gaps;
  for (auto it = tops.begin(); it != tops.end() && std::next(it) != tops.end(); ++it)
    ++gaps[*std::next(it) - *it];
  const auto most = std::max_element(gaps.begin(), gaps.end(),
                                     [](const auto& a, const auto& b) { return a.second < b.second; });
  return most == gaps.end() ? 0 : most->first / 10.0;
}

}  // namespace

// A notch of the mouse wheel moves the guide, as the help popup shows it, by
// about three of its lines, as desktop readers do.
TEST(Guides, AWheelNotchMovesTheGuideAboutThreeLines) {
  const fs::path pdf = fs::path(TARVO_BUILD_RESOURCES) / "UserGuide_EN.pdf";
  double pageWidth = 0;
  const double pitch = linePitch(pdf, 2, &pageWidth);
  ASSERT_GT(pitch, 8);
  ASSERT_LT(pitch, 20);
  tarvo::Animator::shared().resetForTests();
  tarvo::Window window;
  const HelpLayout layout = HelpLayout::make(1, {1024, 768}, false);
  auto guide = std::make_shared<tarvo::GuideView>(layout.guide);
  window.rootView().addSubview(guide);
  ASSERT_TRUE(guide->loadFile(pdf.string()));
  window.advance(1.0 / 60);
  const tarvo::Point over{layout.guide.midX(), layout.guide.midY()};
  const double shown = pitch * layout.guide.size.width / pageWidth;  // a line in the view's points
  window.sendWheel(over, 0, -1);
  EXPECT_NEAR(guide->scrollView().contentOffset().y / shown, 3, 0.4);
  window.sendWheel(over, 0, -9);
  EXPECT_NEAR(guide->scrollView().contentOffset().y / shown, 30, 4) << "ten notches";
}
