/*
 * Plays the app through an ordered list of scenes and takes the guides' pictures on the way. A
 * scene presses real controls or posts notifications, advances the session's time so that the app
 * can respond, checks that the expected page or popup is there, and hands over the rectangles to
 * mark. The scenes share one running app, and several begin in the popup or page that the one
 * before left open, so their order matters. The helpers above the list find views, open and close
 * popups and prepare objects and sound files.
 */
#include "GuideScenes.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "ShotSession.h"
#include "app/AppNotifications.h"
#include "app/home/HomeSongView.h"
#include "app/home/HomeView.h"
#include "app/shell/UIController.h"
#include "app/shell/ViewController.h"
#include "audioengine/engine/AudioEngine.h"
#include "audioengine/recording/LiveRecController.h"
#include "importexport/ImportExportNotifications.h"
#include "importexport/export/StageToolsExportView.h"
#include "importexport/import/ImportRowView.h"
#include "importexport/import/ImportView.h"
#include "importexport/recording/RecordingRecovery.h"
#include "importexport/trim/ImportTrimView.h"
#include "importexport/trim/WaveformTileLoader.h"
#include "platform/audio/OfflineAudioBackend.h"
#include "platform/foundation/AppPaths.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"
#include "stage/StageNotifications.h"
#include "stage/objects/ObjectKind.h"
#include "stage/touch/MTouches.h"
#include "stage/world/MStage.h"
#include "stagetools/StageToolsNotifications.h"
#include "stagetools/palette/StageToolsShapesView.h"
#include "stagetools/popups/StageToolsFxPanelView.h"
#include "stagetools/popups/StageToolsFxView.h"
#include "stagetools/popups/StageToolsKitsView.h"
#include "stagetools/popups/StageToolsMixerTrackView.h"
#include "stagetools/popups/StageToolsMixerView.h"
#include "stagetools/popups/StageToolsScaleView.h"
#include "stagetools/popups/StageToolsSetsView.h"
#include "stagetools/popups/StageToolsSettingsView.h"
#include "stagetools/strips/StageToolsCommandView.h"
#include "stagetools/strips/StageToolsSamplerView.h"
#include "stagetools/strips/StageToolsView.h"
#include "stagetools/toolbars/StageToolsShapeBasicView.h"
#include "stagetools/toolbars/StageToolsShapeLfoView.h"
#include "stagetools/toolbars/StageToolsShapeRepeaterAdvancedView.h"
#include "stagetools/toolbars/StageToolsShapeRepeaterView.h"
#include "stagetools/toolbars/StageToolsShapeScaleView.h"
#include "stagetools/toolbars/StageToolsShapeView.h"
#include "tutorial/help/HelpView.h"
#include "tutorial/manager/TutorialManager.h"

namespace {

namespace fs = std::filesystem;
namespace IE = ImportExportNotifications;
using Marks = std::vector<tarvo::Rect>;
using ObjectPtr = MTouches::ObjectPtr;

// Asks for the stage afresh on each call, because going home and opening another song may change
// it.
MStage& stage() {
  require(UIController::instance().stage != nullptr, "no stage is open");
  return *UIController::instance().stage;
}

int popup() { return UIController::instance().currentpopup; }

// The message names both the expected popup and the one really open, since a scene that fails here
// often inherited the wrong state from an earlier one.
void requirePopup(int id, const std::string& scene) {
  require(popup() == id, "scene " + scene + ": popup " + std::to_string(id) + " is not open (" +
                             std::to_string(popup()) + " is)");
}

// The strips are held by a more general type. This cast and the one in toolbar() are unchecked, so
// both depend on the strip being of exactly that class.
StageToolsCommandView& command(ShotSession& s) { return static_cast<StageToolsCommandView&>(*s.tools().strips().command); }

StageToolsShapeView& toolbar(ShotSession& s) { return static_cast<StageToolsShapeView&>(*s.tools().strips().shape); }

// Looks a popup up by its class among the stage popups. It suits the scenes that need the popup's
// own buttons; openPopup() serves those that only need its frame.
template <class Popup>
Popup& mounted(ShotSession& s) {
  return s.need<Popup>(s.controller().mount(RootMount::StagePopups));
}

// The stage popup that is open now, whichever class it is.
StageToolsPopup& openPopup(ShotSession& s, const std::string& scene) {
  // A view counts only if it is a stage popup, says it is open and carries the current popup id.
  // Other views in the mount, closed popups included, are passed over.
  for (const auto& v : s.controller().mount(RootMount::StagePopups)->subviews())
    if (auto* p = dynamic_cast<StageToolsPopup*>(v.get()); p && p->isopen() && p->popupid() == popup()) return *p;
  throw std::runtime_error("scene " + scene + ": no stage popup is open");
}

// An alert's boxes (a menu's Cancel has one of its own): all its views that
// are not the whole window, together.
tarvo::Rect alertBox(ShotSession& s, tarvo::AlertView& alert) {
  const tarvo::Rect window = s.root().bounds();
  // The limits start inside out, the minimum at the window's far edges and the maximum at its near
  // ones, so the first box sets all four. Boxes spanning 200 to 400 and 410 to 460 in height give
  // one from 200 to 460.
  double x0 = window.maxX(), y0 = window.maxY(), x1 = window.minX(), y1 = window.minY();
  for (const auto& v : alert.subviews()) {
    const tarvo::Rect r = s.rectOf(*v);
    // A view as wide as the window is the layer behind the boxes and would stretch the result to
    // the whole window.
    if (r.size.width >= window.size.width || r.isEmpty()) continue;
    x0 = std::min(x0, r.minX()), y0 = std::min(y0, r.minY());
    x1 = std::max(x1, r.maxX()), y1 = std::max(y1, r.maxY());
  }
  // With no box found the limits are still inside out, which this catches before a negative size
  // is returned.
  require(x1 > x0 && y1 > y0, "the alert shows no box");
  return {x0, y0, x1 - x0, y1 - y0};
}

// A click on the dim layer beside the popups closes the one open.
void closeBeside(ShotSession& s) {
  // The point lies near the left edge, and the half second after it gives the popup time to close
  // before the caller goes on.
  s.tap({30, 400});
  s.advance(0.5);
}

// Writes a mono 16-bit WAVE of a few plucked notes.
void writeTune(const std::string& path, double seconds) {
  SF_INFO info{};
  info.samplerate = 44100;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  require(f != nullptr, "cannot write " + path);
  const int frames = int(seconds * 44100);
  std::vector<short> pcm(size_t(frames), 0);
  const double notes[] = {261.63, 329.63, 392.0, 523.25};
  for (int i = 0; i < frames; ++i) {
    const double t = i / 44100.0;
    // The note changes every half second and the four repeat. At t = 1.2 s, n is 2 and `local` is
    // 0.2, so the third note is 0.2 s into its decay.
    const int n = int(t / 0.5) % 4;
    const double local = std::fmod(t, 0.5);
    // The peak of 9000 stays well inside the 16-bit range. The decay restarts with each note and
    // falls to about 5% by its end, which gives the waveform separate bumps.
    pcm[size_t(i)] = short(9000 * std::exp(-local * 6) * std::sin(2 * M_PI * notes[n] * t));
  }
  sf_write_short(f, pcm.data(), frames);
  // Closing completes the WAVE header, so the file can be read as soon as this function returns.
  sf_close(f);
}

// The picture of the popup that the first row's source button `source` opens;
// then back to the import popup, as a click beside it does (the notifications `back`).
void sourcePopup(ShotSession& s, const std::string& scene, int source, std::initializer_list<const char*> back) {
  // Expects the import popup to be open already with at least one row, and leaves it open again at
  // the end, which is what lets two such scenes follow each other.
  s.press(*mounted<ImportView>(s).row(0)->sourcebutton(source));
  s.advance(0.5);
  StageToolsPopup& popup = openPopup(s, scene);
  s.shootCloseUp(scene, s.rectOf(popup), {s.rectOf(popup)});
  // Posted in the order given: first the one for the source popup, then the one that displays the
  // import popup.
  for (const char* name : back) s.post(name);
  s.advance(0.5);
  requirePopup(POPUP_IMPORT, scene);
}

// The stage's objects: one of each kind a newcomer sees first.
void populate(ShotSession& s) {
  // Positions are in the stage's own coordinates, not window points, hence the negative ones. The
  // objects are not removed afterwards, unlike those made by select().
  MTouches& touches = *stage().touchhandler();
  const std::pair<ObjectKind, cpVect> objects[] = {
      {ObjectKind::Source, cpv(-490, -290)},  {ObjectKind::Planet, cpv(470, -170)},
      {ObjectKind::BlackHole, cpv(1540, 40)}, {ObjectKind::Circle, cpv(-180, 250)},
      {ObjectKind::Square, cpv(160, 540)},    {ObjectKind::Triangle, cpv(850, 170)},
      {ObjectKind::Rectangle, cpv(1240, 660)}, {ObjectKind::Bumper, cpv(-490, 790)},
  };
  for (const auto& [kind, at] : objects)
    require(touches.object_create(0, kindcode(kind), at) != nullptr, "an object could not be placed");
  s.advance(0.2);
}

// Opens the object toolbar on a new object of that kind, as a touch on it does.
ObjectPtr select(ShotSession& s, ObjectKind kind) {
  // The object comes back to the scene because unselect() needs it to take the same one away
  // again.
  ObjectPtr o = stage().touchhandler()->object_create(0, kindcode(kind), cpv(700, 420));
  require(o != nullptr, "an object could not be placed");
  s.post(StageNotifications::kStagetoolsShapeShow, tarvo::Value(o));
  // Gives the toolbar time to open before its controls are measured.
  s.advance(0.6);
  return o;
}

// Removing the object rather than only closing the toolbar keeps the stage free of leftovers for
// the scenes that follow.
void unselect(ShotSession& s, const ObjectPtr& o) {
  stage().removeobject(o);
  s.advance(0.5);
}

std::vector<GuideScene> makeScenes() {
  std::vector<GuideScene> scenes;
  // The `name` given here identifies the scene; inside a scene `n` names its main picture, and
  // scenes that take a second picture give that one a name of their own.
  auto add = [&](const char* name, std::function<void(ShotSession&, const std::string&)> play) {
    scenes.push_back({name, std::move(play)});
  };

  add("home", [](ShotSession& s, const std::string& n) {
    HomeView& home = *s.controller().homeview();
    // A tile the window shows whole.
    const HomeSongView* tile = nullptr;
    // Takes the first tile that lies wholly between 0 and 1024 across. One from 900 to 1100 is
    // skipped, as its mark would run off the picture.
    for (const HomeSongView* t : home.tiles())
      if (const tarvo::Rect r = s.rectOf(*t); !tile && r.minX() >= 0 && r.maxX() <= 1024) tile = t;
    require(tile != nullptr, "no song tile shows whole on the home page");
    s.shoot(n, {s.rectOf(*tile), s.rectOf(*home.newbutton()), s.rectOf(*home.helpbutton())});
  });
  add("home_menu", [](ShotSession& s, const std::string& n) {
    HomeView& home = *s.controller().homeview();
    HomeSongView* tile = nullptr;
    for (HomeSongView* t : home.tiles())
      if (const tarvo::Rect r = s.rectOf(*t); !tile && r.minX() >= 0 && r.maxX() <= 1024) tile = t;
    require(tile != nullptr, "no song tile shows whole on the home page");
    s.press(*tile->getplusbutton());
    s.advance(0.3);
    tarvo::AlertView* menu = tarvo::AlertView::current();
    require(menu != nullptr, "the tile's + opened no menu");
    s.shootCloseUp(n, alertBox(s, *menu), {});
    // Leaves through the menu's cancel entry, so that none of its actions is chosen and the home
    // page stays as it was for the next scene.
    menu->dismiss(menu->cancelButtonIndex());
    s.advance(0.3);
  });
  add("tutorial", [](ShotSession& s, const std::string& n) {
    // Goes from the home page to the stage, where the following scenes take place. The long wait
    // lets the page change and the tutorial's start finish.
    s.controller().home_new();
    s.advance(3.0);
    require(UIController::instance().currentpage == 1, "NEW did not open the stage");
    s.shoot(n, {s.rectOf(*s.tools().tutorialskipbutton())});
    s.press(*s.tools().tutorialskipbutton());
    s.advance(1.5);
    // After the skip the app may be on another page than the stage. In that case a new song is
    // opened, since the next scenes cannot work without a stage.
    if (UIController::instance().currentpage != 1) {
      s.controller().home_new();
      s.advance(1.5);
    }
    require(UIController::instance().currentpage == 1, "no stage after the tutorial");
  });
  add("stage", [](ShotSession& s, const std::string& n) {
    // The objects have to be there before the picture is taken; the marks themselves only cover
    // the strips and buttons around the stage.
    populate(s);
    StageToolsView& t = s.tools();
    s.shoot(n, {s.rectOf(*t.strips().command), s.rectOf(*t.strips().shapes), s.rectOf(*t.strips().sampler),
                s.rectOf(*t.backbutton()), s.rectOf(*t.fullscreenbutton())});
  });
  add("palette", [](ShotSession& s, const std::string& n) {
    auto& palette = static_cast<StageToolsShapesView&>(*s.tools().strips().shapes);
    // Each page: the eraser, the seven buttons the column shows, the arrow.
    auto shootPage = [&](const std::string& name) {
      // Rectangles are read on every call, because the arrow pressed between the two pictures
      // changes which buttons the column shows.
      const tarvo::Rect shown = s.rectOf(*palette.shapesscrollview());
      Marks marks = {s.rectOf(*palette.eraserbutton())};
      for (const auto& b : palette.shapesbuttons()) {
        const tarvo::Rect r = s.rectOf(*b);
        // A button counts only when it is fully inside the visible column, give or take 1 for
        // rounding. With a column from 60 to 620, one starting at 59.5 counts and one ending at
        // 640 does not.
        if (r.minY() >= shown.minY() - 1 && r.maxY() <= shown.maxY() + 1) marks.push_back(r);
      }
      // Eight means the eraser plus seven shapes. The check comes before the arrow is added, so
      // the arrow is always the ninth mark.
      require(marks.size() == 8, "palette page " + name + " shows " + std::to_string(marks.size() - 1) +
                                     " shape buttons, not 7");
      marks.push_back(s.rectOf(*palette.morebutton()));
      s.shootCloseUp(name, s.rectOf(palette), marks);
    };
    shootPage(n);
    s.press(*palette.morebutton());
    s.advance(0.5);
    shootPage("palette_more");
    s.press(*palette.morebutton());
    s.advance(0.5);
  });
  add("toolbar_ball", [](ShotSession& s, const std::string& n) {
    ObjectPtr o = select(s, ObjectKind::Circle);
    auto& basic = static_cast<StageToolsShapeBasicView&>(*toolbar(s).panels().basic);
    s.shoot(n, {s.rectOf(*basic.sizesliderbar()), s.rectOf(*basic.shapetypebutton()),
                s.rectOf(*basic.staticbutton()), s.rectOf(*basic.angvelsliderbar()),
                s.rectOf(*basic.timescalesliderbar()), s.rectOf(*basic.eraserbutton())});
    unselect(s, o);
  });
  add("toolbar_source", [](ShotSession& s, const std::string& n) {
    ObjectPtr o = select(s, ObjectKind::Source);
    auto& grid = static_cast<StageToolsShapeRepeaterView&>(*toolbar(s).panels().repeater);
    // The button switches between the two panels. If the advanced one is already showing, one
    // press brings the grid back, so that the press further down opens the settings instead of
    // closing them.
    if (toolbar(s).repeateradvanced()) {
      s.press(*grid.advancedbutton());
      s.advance(0.5);
    }
    s.shootCloseUp(n, s.rectOf(toolbar(s)), {s.rectOf(*grid.stepsmatrixview()), s.rectOf(*grid.advancedbutton())});
    s.press(*grid.advancedbutton());
    s.advance(0.6);
    require(toolbar(s).repeateradvanced(), "ADVANCED did not open the source's settings");
    auto& advanced = static_cast<StageToolsShapeRepeaterAdvancedView&>(*toolbar(s).panels().repeateradvanced);
    s.shootCloseUp("source_advanced", s.rectOf(toolbar(s)),
                   {s.rectOf(*advanced.lifetimesliderbar()), s.rectOf(*advanced.impulsesliderbar()),
                    s.rectOf(*advanced.anglesliderbar())});
    // Switches back to the grid, so a later source does not start out in the advanced panel.
    s.press(*grid.advancedbutton());
    s.advance(0.5);
    unselect(s, o);
  });
  add("toolbar_lfo", [](ShotSession& s, const std::string& n) {
    // This toolbar uses two panels at once: the frequency and parameter controls belong to the
    // basic panel, the range to the LFO panel.
    ObjectPtr o = select(s, ObjectKind::Lfo);
    auto& basic = static_cast<StageToolsShapeBasicView&>(*toolbar(s).panels().basic);
    auto& lfo = static_cast<StageToolsShapeLfoView&>(*toolbar(s).panels().lfo);
    s.shootCloseUp(n, s.rectOf(toolbar(s)),
                   {s.rectOf(*basic.lfofrequencysliderbar()), s.rectOf(*basic.lfoparambutton()),
                    s.rectOf(*lfo.rangesliderbar())});
    unselect(s, o);
  });
  add("toolbar_scale", [](ShotSession& s, const std::string& n) {
    ObjectPtr o = select(s, ObjectKind::Scale);
    auto& scale = static_cast<StageToolsShapeScaleView&>(*toolbar(s).panels().scale);
    s.shootCloseUp(n, s.rectOf(toolbar(s)), {s.rectOf(*scale.scalesscrollview()), s.rectOf(*scale.addscalebutton())});
    // The editor opens on top of the toolbar of the selected object. It is therefore closed first,
    // and only then is the object removed.
    s.press(*scale.addscalebutton());
    s.advance(0.6);
    requirePopup(POPUP_SCALE_EDITOR, "scale_editor");
    auto& editor = mounted<StageToolsScaleView>(s);
    s.shootCloseUp("scale_editor", s.rectOf(openPopup(s, "scale_editor")), {s.rectOf(*editor.scalesscrollview()), s.rectOf(*editor.notesscrollview()),
                             s.rectOf(*editor.submitbutton())});
    closeBeside(s);
    unselect(s, o);
  });
  add("commandbar", [](ShotSession& s, const std::string& n) {
    StageToolsCommandView& c = command(s);
    s.shootCloseUp(n, s.rectOf(c), {s.rectOf(*c.playpausebutton()), s.rectOf(*c.recbutton()), s.rectOf(*c.filebutton()),
                s.rectOf(*c.kitsstrip()), s.rectOf(*c.mixerbutton()), s.rectOf(*c.fxbutton()),
                s.rectOf(*c.settingsbutton()), s.rectOf(*c.undobutton())});
  });
  add("file_menu", [](ShotSession& s, const std::string& n) {
    s.press(*command(s).filebutton());
    s.advance(0.3);
    tarvo::AlertView* menu = tarvo::AlertView::current();
    require(menu != nullptr, "FILE opened no menu");
    s.shootCloseUp(n, alertBox(s, *menu), {});
    // Answers with the entry at index 0, as the menu must be gone before the next scene presses
    // anything.
    menu->dismiss(0);
    s.advance(0.3);
  });
  add("sampler", [](ShotSession& s, const std::string& n) {
    auto& sampler = static_cast<StageToolsSamplerView&>(*s.tools().strips().sampler);
    // The add button is pressed before the slot, and the picture then shows the state those two
    // presses leave, with the clear button marked beside them.
    s.press(*sampler.addbutton());
    s.press(*sampler.slotbutton(0));
    s.advance(0.5);
    s.shootCloseUp(n, s.rectOf(sampler), {s.rectOf(*sampler.addbutton()), s.rectOf(*sampler.slotbutton(0)),
                s.rectOf(*sampler.clearbutton())});
  });
  add("kitsets", [](ShotSession& s, const std::string& n) {
    // Opens the popup that the next two scenes go on using, so it is not closed at the end.
    s.press(*command(s).kitsstrip());
    s.advance(0.5);
    requirePopup(POPUP_KITSETS, n);
    auto& sets = mounted<StageToolsSetsView>(s);
    s.shootCloseUp(n, s.rectOf(sets), {s.rectOf(*sets.tarvosetsbutton()), s.rectOf(*sets.usersetsbutton()),
                s.rectOf(*sets.setscrollview())});
  });
  add("kitsets_user", [](ShotSession& s, const std::string& n) {
    // No press on the command bar here: the sets popup is still open from the scene before.
    auto& sets = mounted<StageToolsSetsView>(s);
    s.press(*sets.usersetsbutton());
    s.advance(0.5);
    s.shootCloseUp(n, s.rectOf(sets), {s.rectOf(*sets.newuserkitbutton())});
  });
  add("kits", [](ShotSession& s, const std::string& n) {
    auto& sets = mounted<StageToolsSetsView>(s);
    // Chooses the user sets again instead of relying on the tab left by the scene before, since
    // the button for a new kit is pressed there. The kits popup then stays open for the import
    // scene.
    s.press(*sets.usersetsbutton());
    s.advance(0.5);
    s.press(*sets.newuserkitbutton());
    s.advance(0.5);
    requirePopup(POPUP_KITS, n);
    auto& kits = mounted<StageToolsKitsView>(s);
    s.shootCloseUp(n, s.rectOf(kits), {s.rectOf(*kits.scrollview(0)), s.rectOf(*kits.mutebutton(0)), s.rectOf(*kits.newbutton(0)),
                s.rectOf(*kits.cancelbutton()), s.rectOf(*kits.savebutton())});
  });
  add("import", [](ShotSession& s, const std::string& n) {
    auto& kits = mounted<StageToolsKitsView>(s);
    s.press(*kits.newbutton(0));
    s.advance(0.5);
    requirePopup(POPUP_IMPORT, n);
    auto& import = mounted<ImportView>(s);
    ImportRowView& row = *import.row(0);
    // Ten marks in all: three on the row, its five source buttons, then the melodic switch and the
    // save button of the popup. The popup stays open for the source scenes.
    Marks marks = {s.rectOf(*row.playbutton()), s.rectOf(*row.trimbutton()), s.rectOf(*row.tracknamebutton())};
    for (int i = 0; i < 5; ++i) marks.push_back(s.rectOf(*row.sourcebutton(i)));
    marks.push_back(s.rectOf(*import.typemelodictoggle()));
    marks.push_back(s.rectOf(*import.savebutton()));
    s.shootCloseUp(n, s.rectOf(import), marks);
  });
  add("documents", [](ShotSession& s, const std::string& n) {
    // The folder may not exist yet in a fresh setup, and the files must be in it before the popup
    // that shows them opens.
    fs::create_directories(tarvo::AppPaths::documents());
    // A recovered take's long name among the user's own files.
    const std::string recovered = RecordingRecovery::recoveredName(1797267600);
    for (const std::string& f :
         {std::string("Bass line.wav"), std::string("Kick.wav"), recovered, std::string("Voice.wav")})
      writeTune(tarvo::AppPaths::documents() + "/" + f, 2.0);
    sourcePopup(s, n, 3, {IE::kPopupImportitunesDisplay, AppNotifications::kPopupImportDisplay});
  });
  add("microphone", [](ShotSession& s, const std::string& n) {
    sourcePopup(s, n, 1, {IE::kPopupImportmicDisplay, AppNotifications::kPopupImportDisplay});
  });
  add("trim", [](ShotSession& s, const std::string& n) {
    // Written before the editor is asked for, so there is a sound for it to load; three seconds
    // give it several notes to draw.
    writeTune(tarvo::AppPaths::temporary() + "/tmpuserkit_1.wav", 3.0);
    s.post(IE::kPopupImporttrimDisplay, tarvo::Value(0));
    auto& trim = mounted<ImportTrimView>(s);
    // The waveform appears some time after the popup. Time advances in steps of 0.05 and stops as
    // soon as `touches` exists, after 20 seconds at the latest.
    for (int i = 0; i < 400 && trim.touches() == nullptr; ++i) s.advance(0.05);
    require(trim.touches() != nullptr, "the trim editor showed no waveform");
    // The tiles are loaded apart from the session's steps, so the loader is waited for first; the
    // half second that follows lets the view take them in.
    trim.tileLoader()->waitIdle();
    s.advance(0.5);
    s.shootCloseUp(n, s.rectOf(trim), {s.rectOf(*trim.scrollview()), s.rectOf(*trim.savebutton())});
    trim.onbgtouch();
    s.advance(0.5);
  });
  add("name_prompt", [](ShotSession& s, const std::string& n) {
    // Closing the trim editor may or may not lead back to the import popup. When it does not, a
    // new kit is begun from the kits popup, so the rest can start from the same place.
    if (popup() != POPUP_IMPORT) {
      mounted<StageToolsKitsView>(s).createnewkit(0);
      s.advance(0.5);
    }
    requirePopup(POPUP_IMPORT, n);
    s.post(IE::kMbuttonTouchupImportSave);
    s.advance(0.3);
    tarvo::AlertView* prompt = tarvo::AlertView::current();
    require(prompt != nullptr && prompt->textField() != nullptr, "SAVE asked no name");
    prompt->textField()->setText("My kit");
    s.advance(0.1);
    s.shootCloseUp(n, alertBox(s, *prompt), {});
    // Only the prompt is answered here. The import popup is then cancelled, and any popup still
    // open behind it is closed, so that the command bar is free for the next scene.
    prompt->dismiss(0);
    s.advance(0.3);
    s.press(*mounted<ImportView>(s).cancelbutton());
    s.advance(0.5);
    if (popup() != POPUP_NONE) closeBeside(s);
  });
  add("recording", [](ShotSession& s, const std::string& n) {
    StageToolsCommandView& c = command(s);
    c.rec();
    require(LiveRecController::instance().isRecording, "REC did not start a recording");
    std::vector<float> l(512), r(512);
    // Sound is produced only as blocks are pulled from the offline backend. 200 blocks of 512 are
    // 102400 frames, about 2.3 seconds at 44100, which gives the take some length.
    for (int i = 0; i < 200; ++i) AudioEngine::instance().offlineBackend()->pull(l.data(), r.data(), 512);
    s.advance(0.5);
    s.shootCloseUp(n, s.rectOf(c), {s.rectOf(*c.recbutton())});
    c.rec();
    s.advance(0.1);
    // One more block after the second rec() lets the engine run once with the recording stopped,
    // before the export popup is expected.
    AudioEngine::instance().offlineBackend()->pull(l.data(), r.data(), 512);
    s.advance(0.6);
    s.advance(1.0);
    requirePopup(POPUP_EXPORT, "export");
    auto& exportview = mounted<StageToolsExportView>(s);
    Marks marks = {s.rectOf(*exportview.playbutton()), s.rectOf(*exportview.sliderbar()),
                   s.rectOf(*exportview.highquality()), s.rectOf(*exportview.compressedquality())};
    for (int i = 0; i < 5; ++i) marks.push_back(s.rectOf(*exportview.destinationbutton(i)));
    s.shootCloseUp("export", s.rectOf(exportview), marks);
    // Goes through the close button's notification, which brings up the question answered below.
    // Without that answer the alert would still cover the stage in the mixer scene.
    s.post(IE::kMbuttonTouchupExportClose);
    s.advance(0.3);
    // The take was sent nowhere: closing asks first, and Drop closes.
    tarvo::AlertView* drop = tarvo::AlertView::current();
    require(drop != nullptr, "closing the export popup asked nothing");
    drop->dismiss(1);
    s.advance(0.5);
  });
  add("mixer", [](ShotSession& s, const std::string& n) {
    s.press(*command(s).mixerbutton());
    s.advance(0.5);
    requirePopup(POPUP_MIXER, n);
    auto& mixer = mounted<StageToolsMixerView>(s);
    // The track's knobs, below its mute button, so that each has a badge of its own.
    const tarvo::Rect track = s.rectOf(*mixer.track(0)), mute = s.rectOf(*mixer.track(0)->mutebutton());
    // The rectangle starts where the mute button ends. For a track from 100 to 500 with the button
    // ending at 180, it begins at 180 and is 320 high.
    s.shootCloseUp(n, s.rectOf(mixer),
                   {{track.minX(), mute.maxY(), track.size.width, track.maxY() - mute.maxY()},
                    mute,
                    s.rectOf(*mixer.volumesliderbar())});
    closeBeside(s);
  });
  add("fx", [](ShotSession& s, const std::string& n) {
    s.press(*command(s).fxbutton());
    s.advance(0.5);
    requirePopup(POPUP_FX, n);
    // Only the first panel is marked, while the picture shows the whole popup.
    StageToolsFxPanelView& p = *mounted<StageToolsFxView>(s).panel(0);
    s.shootCloseUp(n, s.rectOf(mounted<StageToolsFxView>(s)), {s.rectOf(*p.onoffbutton()), s.rectOf(*p.fxsscrollview()), s.rectOf(*p.shapebutton(0)),
                s.rectOf(*p.drywetsliderbar()), s.rectOf(*p.trackpadview())});
    closeBeside(s);
  });
  add("settings", [](ShotSession& s, const std::string& n) {
    s.press(*command(s).settingsbutton());
    s.advance(0.5);
    requirePopup(POPUP_SETTINGS, n);
    auto& settings = mounted<StageToolsSettingsView>(s);
    s.shootCloseUp(n, s.rectOf(settings), {s.rectOf(*settings.speedsliderbar()), s.rectOf(*settings.gravitysliderbar()),
                s.rectOf(*settings.temposliderbar()), s.rectOf(*settings.accelerometertoggle()),
                s.rectOf(*settings.audiobackgroundtoggle()), s.rectOf(*settings.gridtoggle())});
    closeBeside(s);
  });
  add("help", [](ShotSession& s, const std::string& n) {
    s.post(AppNotifications::kHelpShow);
    s.advance(0.5);
    requirePopup(POPUP_HELP, n);
    // Help has a mount of its own, so mounted() with its stage popups would not look in the right
    // place.
    auto& help = s.need<HelpView>(s.controller().mount(RootMount::Help));
    s.shootCloseUp(n, s.rectOf(help), {s.rectOf(*help.morehelpbutton()), s.rectOf(*help.tutorialbutton())});
    // Beside the buttons: the middle of the background holds START THE TUTORIAL.
    closeBeside(s);
    // Checks both outcomes of the click: the popup has gone, and the click did not start the
    // tutorial, which would disturb the last scene.
    require(popup() == POPUP_NONE && !TutorialManager::instance().active(), "the help popup did not close");
  });
  add("locked", [](ShotSession& s, const std::string& n) {
    // Leaves the stage used so far and opens a demo song instead. It comes last because no scene
    // after it would find the earlier stage again.
    s.post(AppNotifications::kMbuttonTouchupStageBack);
    s.advance(1.5);
    require(UIController::instance().currentpage == 0, "the back button did not go home");
    HomeView& home = *s.controller().homeview();
    HomeSongView* demo = home.showtile("0003");
    require(demo != nullptr, "no demo song 0003");
    // Lets the page settle after showtile() before the tile's position is used for the press.
    s.advance(0.2);
    s.press(*demo);
    s.advance(1.5);
    require(UIController::instance().currentpage == 1, "the demo did not open");
    require(!TutorialManager::instance().active(), "the tutorial runs over the demo");
    StageToolsView& t = s.tools();
    s.shoot(n, {s.rectOf(*t.fullscreenbutton()), s.rectOf(*t.helpbutton())});
  });
  return scenes;
}

}  // namespace

const std::vector<GuideScene>& guideScenes() {
  // Built on the first call and kept for the rest of the run, so the returned reference stays
  // valid and later calls give the same list.
  static const std::vector<GuideScene> scenes = makeScenes();
  return scenes;
}
