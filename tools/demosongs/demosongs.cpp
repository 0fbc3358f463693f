// demosongs: builds the bundled demo songs "0000".."0019" and the home page's
// "homestage" with the app's own stage and song code, and the demo songs'
// screenshots "<name>@2x.jpg".
//
//   demosongs <resources folder> [<stamp file>]
//
// Each song is composed in DemoSong.cpp. For each one: the kit set, scales and
// a new Session with its patterns, tempo and effects become current; the
// objects are rebuilt from their song dictionaries on a fresh headless main
// stage and the ropes tied between them; then the song manager saves the stage
// as a song file and renders its screenshot at scale 2. Everything happens in
// a private temporary home; only the finished files are copied into the
// resources folder. The songs do not depend on the date or the machine, so
// every run writes the same files. The stamp file, when given, is touched only
// when a file in the resources folder changed (or the stamp is missing).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "DemoBuilder.h"
#include "DemoSong.h"
#include "audioengine/kits/MKitManager.h"
#include "audioengine/kits/MScale.h"
#include "audioengine/kits/MScaleManager.h"
#include "audioengine/session/Session.h"
#include "audioengine/session/SessionManager.h"
#include "platform/foundation/AppPaths.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"
#include "stage/objects/MJoint.h"
#include "stage/objects/MObject.h"
#include "stage/objects/MObjectLfo.h"
#include "stage/objects/MObjectSwitcher.h"
#include "stage/song/MSongManager.h"
#include "stage/song/SongShellServices.h"
#include "stage/world/MStage.h"

namespace fs = std::filesystem;

namespace {

// Screenshots at double resolution, as the install copies "<name>@2x.jpg".
struct TwiceScreen : SongShellServices {
  double screenscale() const override { return 2; }
};

const char* kFamilyRefKeys[4] = {"circleref", "squareref", "triangleref", "rectangleref"};

void useKitSet(int set) {
  MKitManager& kits = MKitManager::instance();
  kits.setSetkitindex(set);
  const tarvo::Value& record = kits.kitssets()[static_cast<size_t>(set)];
  const int index[4] = {kits.getkitsrefindex(record.stringFor(kFamilyRefKeys[0])),
                        kits.getkitsrefindex(record.stringFor(kFamilyRefKeys[1])),
                        kits.getkitsrefindex(record.stringFor(kFamilyRefKeys[2])),
                        kits.getkitsrefindex(record.stringFor(kFamilyRefKeys[3]))};
  kits.setCirclekitindex(index[0]);
  kits.setSquarekitindex(index[1]);
  kits.setTrianglekitindex(index[2]);
  kits.setRectanglekitindex(index[3]);
}

void useScales(const DemoSong& song) {
  MScaleManager& scales = MScaleManager::instance();
  scales.setdefaultscale(std::make_shared<MScale>(song.scale, song.root));
  auto custom = std::make_shared<MScaleManager::ScaleList>();
  if (song.customscales.empty()) custom->push_back(std::make_shared<MScale>(song.scale, song.root));
  for (auto [scale, root] : song.customscales) custom->push_back(std::make_shared<MScale>(scale, root));
  scales.setcustomscales(custom);
}

std::shared_ptr<Session> makeSession(const DemoSong& song) {
  auto session = std::make_shared<Session>("session");
  session->setBpm(song.bpm);
  session->setSwing(song.swing);
  for (int e = 0; e < 2; ++e) {
    session->setEffectWithFilter(e, song.effects[static_cast<size_t>(e)]);
    session->setEffectOn(e, true);
    session->setEffectParamX(e, song.effectparams[static_cast<size_t>(e)][0]);
    session->setEffectParamY(e, song.effectparams[static_cast<size_t>(e)][1]);
    session->setEffectDryWet(e, song.effectparams[static_cast<size_t>(e)][2]);
  }
  return session;
}

void setUpStage(MStage& stage, const DemoSong& song) {
  stage.resetvalues();
  stage.physic_speed_ratio = song.speed;
  stage.physic_gravity_ratio = song.gravity;
  stage.zoom_ratio = song.zoom;
  stage.physic_view_center = cpv(song.viewcenter[0], song.viewcenter[1]);
  stage.scaletimescale = song.scaletimescale;
  stage.physic_gravity_update();
  for (int f = 0; f < 4; ++f) {
    stage.mixersettings_set(f, 0, song.volume[static_cast<size_t>(f)]);
    stage.mixersettings_set(f, 2, song.length[static_cast<size_t>(f)]);
    stage.mixersettings_set(f, 3, song.pan[static_cast<size_t>(f)]);
  }
}

// Rebuilds the composed objects and ropes on the stage; false when one of them
// could not be built.
bool populate(MStage& stage, const DemoBuilder& builder) {
  MSongManager& songs = MSongManager::instance();
  bool ok = true;
  for (const tarvo::Value& dict : builder.objects()) {
    if (!songs.dict2object(dict, stage)) {
      std::fprintf(stderr, "demosongs: object %s not built\n", dict.describe().c_str());
      ok = false;
    }
  }
  // LFOs and switchers find their objects by ID, as when a song is loaded.
  int highest = -1;
  for (const auto& o : stage.objects()) {
    if (auto* lfo = dynamic_cast<MObjectLfo*>(o.get())) lfo->relinkattachedobject();
    if (auto* sw = dynamic_cast<MObjectSwitcher*>(o.get())) sw->relinkattachedobject();
    highest = std::max(highest, o->ID);
  }
  stage.currentID = highest + 1;
  for (const DemoBuilder::Rope& r : builder.ropes()) {
    auto a = stage.getobjectwithID(r.a), b = stage.getobjectwithID(r.b);
    // Anchors in each body's own frame, from the world points the composer gave.
    const int kind =
        a && b && a->kind() == ObjectKind::Wheel && b->kind() == ObjectKind::Wheel ? 1 : 0;  // two wheels
    auto joint =
        a && b ? MJoint::make(&stage, kind, a->body, b->body, cpBodyWorldToLocal(a->body, cpv(r.ax, r.ay)),
                              cpBodyWorldToLocal(b->body, cpv(r.bx, r.by)))
               : nullptr;
    if (!joint) {
      std::fprintf(stderr, "demosongs: rope %d-%d not tied\n", r.a, r.b);
      ok = false;
      continue;
    }
    stage.jointsadd(joint);
  }
  if (stage.physic_planetexists) stage.physic_planet_updateobjects();
  stage.physic_gravity_update();
  return ok;
}

// Files already as they should be are left alone, so that the build sees
// nothing new when the songs came out the same.
bool sameBytes(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  if (fs::file_size(a, ec) != fs::file_size(b, ec) || ec) return false;
  std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
  return std::equal(std::istreambuf_iterator<char>(fa), std::istreambuf_iterator<char>(),
                    std::istreambuf_iterator<char>(fb));
}

bool anyChanged = false;

bool copyOut(const fs::path& from, const fs::path& to) {
  if (sameBytes(from, to)) return true;
  std::error_code ec;
  fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
  if (ec)
    std::fprintf(stderr, "demosongs: cannot copy %s to %s: %s\n", from.c_str(), to.c_str(),
                 ec.message().c_str());
  anyChanged = true;
  return !ec;
}

bool build(const DemoSong& song, const fs::path& out) {
  useKitSet(song.kitset);
  useScales(song);
  auto session = makeSession(song);
  SessionManager::instance().setCurrentSession(session);

  MStage stage(0);
  setUpStage(stage, song);
  DemoBuilder builder(*session);
  song.compose(builder);
  if (!populate(stage, builder)) return false;
  stage.updatebackground();
  stage.objectselectionview.hidden = true;

  MSongManager& songs = MSongManager::instance();
  // The app never writes a song named as the home stage's: it is saved under another name and copied out.
  const std::string saveas = song.name == MSongManager::kHomeStage ? song.name + ".bundle" : song.name;
  songs.setCurrentsongfilename(saveas);
  if (!songs.song_save(&stage)) return false;
  songs.waitforwrites();
  // Demos travel locked: they open in full screen and are never written over.
  if (song.name != "homestage" && !songs.song_setlocked(MSongManager::getFilePath(saveas), true)) return false;
  bool ok = copyOut(MSongManager::getFilePath(saveas), out / song.name);
  if (song.name != "homestage") {
    ok = ok && songs.song_screenshot(stage, song.name, false);
    ok = ok && copyOut(MSongManager::screenshotpath(song.name), out / (song.name + "@2x.jpg"));
  }
  stage.releaseprepare();
  std::printf("demosongs: %s \"%s\": %zu objects, %zu ropes\n", song.name.c_str(), song.title.c_str(),
              builder.objects().size(), builder.ropes().size());
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: demosongs <resources folder> [<stamp file>]\n");
    return 2;
  }
  const fs::path out = fs::absolute(argv[1]);
  char tmpl[] = "/tmp/tarvo_demosongs_XXXXXX";
  const char* home = mkdtemp(tmpl);
  if (!home) {
    std::perror("demosongs: temporary folder");
    return 1;
  }
  // The app's folders all point into the private home; pictures come from the bundle.
  setenv("TARVO_HOME", home, 1);
  setenv("XDG_CONFIG_HOME", (std::string(home) + "/config").c_str(), 1);
  setenv("XDG_DATA_HOME", (std::string(home) + "/data").c_str(), 1);
  setenv("TARVO_RESOURCES", out.c_str(), 1);
  tarvo::AppPaths::makeFolders(tarvo::AppPaths::documents());

  TwiceScreen screen;
  MSongManager::setShellServices(&screen);
  bool ok = true;
  for (const DemoSong& song : demoSongs()) {
    if (!build(song, out)) {
      std::fprintf(stderr, "demosongs: %s failed\n", song.name.c_str());
      ok = false;
    }
  }
  MSongManager::setShellServices(nullptr);
  std::error_code ec;
  fs::remove_all(home, ec);
  if (ok && argc == 3 && (anyChanged || !fs::exists(argv[2]))) std::ofstream(argv[2]).put('\n');
  return ok ? 0 : 1;
}
