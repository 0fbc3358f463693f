/*
 * Runs the popup in which six tracks are given samples and saved as a kit. A source notification
 * ends in startconversion(), the converter turns the track's source file into its sample file, and
 * exportAssetDone() tells the rows by notification. submit() then checks the rows, asks for a name
 * if the kit is new, and savekit() hands names, types and sample files to the store. The steps
 * share two temporary files per track, and saving waits until no conversion is running.
 */
#include "importexport/import/ImportView.h"

#include <unistd.h>

#include <filesystem>

#include "app/AppNotifications.h"
#include "app/controls/ControlsLook.h"
#include "app/shell/AppAlert.h"
#include "app/shell/UIController.h"
#include "app/shell/ViewController.h"
#include "audioengine/kits/MKitManager.h"
#include "audioengine/session/SessionManager.h"
#include "importexport/ImportExportNotifications.h"
#include "importexport/clipboard/AudioPaste.h"
#include "importexport/import/KitName.h"
#include "importexport/kitstore/UserKitStore.h"
#include "platform/foundation/AppPaths.h"
#include "platform/foundation/BoundedFile.h"
#include "platform/foundation/FreeSpace.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/OwnEntries.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Strings.h"

using namespace tarvo;
namespace names = ImportExportNotifications;
namespace look = ControlsLook;

namespace {

void post(const char* name, Value object = {}) {
  NotificationCenter::defaultCenter().post(name, std::move(object));
}

// At u = 1 this is 900 by 350, or 650 wide where plateform is 1: six rows of 50 make 300, and the
// bottom bar takes the last 50.
Rect popupframe() {
  const double u = UIController::instance().uiratio;
  const double p = UIController::instance().plateform == 1 ? 250 * u : 0;
  return Rect{0, 0, 900 * u - p, 350 * u};
}

// A Documents name: one path component naming something inside the folder.
bool singlecomponent(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

// The keys are the ones ImportRowView::trackupdate() reads.
Value label(const std::string& filename, const char* importtype, int track) {
  Value v = Value::dictionary();
  v.set("trackindex", track);
  v.set("filename", filename);
  v.set("importtype", importtype);
  return v;
}

}  // namespace

// The sound as it came in, before conversion; trims start from it. Tracks count from 0 and file
// names from 1, so track 0 is tmpuserkit_1.wav.
std::string ImportView::sourcepath(int track) {
  return AppPaths::temporaryFile("tmpuserkit_" + std::to_string(track + 1) + ".wav");
}

// The converted sample, userkit_1.wav for track 0: the rows preview it and savekit() passes it to
// the store.
std::string ImportView::samplepath(int track) {
  return AppPaths::temporaryFile("userkit_" + std::to_string(track + 1) + ".wav");
}

ImportView::ImportView()
    : StageToolsPopup(POPUP_IMPORT, popupframe()),
      converter_([this](const ConversionRequest& r, bool ok, const std::string& error) {
        exportAssetDone(r, ok, error);
      }) {
  const UIController& ui = UIController::instance();
  const double u = ui.uiratio;
  const double p = ui.plateform == 1 ? 250 * u : 0;
  contentview_ = std::make_shared<View>(Rect{0, 0, bounds().size.width, 300 * u});
  addSubview(contentview_);
  for (int i = 0; i < 6; ++i) {
    // The row's index is its track number, and it is also the index into labels_ and the kit's
    // arrays.
    rows_[size_t(i)] =
        std::make_shared<ImportRowView>(Rect{0, 50 * u * i, contentview_->bounds().size.width, 50 * u}, i);
    contentview_->addSubview(rows_[size_t(i)]);
  }
  // The bottom bar: its buttons lie on the popup itself, below the rows.
  importview_ = std::make_shared<View>(Rect{0, 300 * u, bounds().size.width, 50 * u});
  importview_->setBackgroundColor(Color::rgb(0x111516));
  importview_->setUserInteractionEnabled(false);
  addSubview(importview_);
  bg_ = std::make_shared<MButton>(Rect{0, 300 * u, 700 * u - 1 - p, 50 * u - 1}, names::kRoleImportBg, " ",
                                  "", Color::rgb(0x111516), Color::rgb(0x212B2E));
  bg_->updatetext("");
  bg_->addgap({15 * u, 0});
  bg_->updatealignment(TextAlignment::Left);
  bg_->updatefont(Font(look::fontMedium, 22 * u));
  // At u = 1 and full width the toggles span 385 to 520 and 535 to 670. Both lie within bg_, which
  // is 699 wide, so bg_ is added before them below.
  melodic_ = std::make_shared<MButtonToggle>(
      Rect{700 * u - p - 315 * u, 300 * u, 135 * u, 50 * u}, names::kRoleImportTypeMelodic,
      Strings::localized("Userkit - Melodic"), Color::clear(), Color::clear());
  rythmic_ = std::make_shared<MButtonToggle>(
      Rect{700 * u - p - 165 * u, 300 * u, 135 * u, 50 * u}, names::kRoleImportTypeRythmic,
      Strings::localized("Userkit - Rythmic"), Color::clear(), Color::clear());
  cancel_ = std::make_shared<MButton>(Rect{700 * u - p, 300 * u, 100 * u - 1, 50 * u - 1},
                                      names::kRoleImportCancel, Strings::localized("Common - Cancel Capital"),
                                      "", Color::rgb(0x62131C), Color::rgb(0x900F1B));
  cancel_->updatefont(Font(look::fontMedium, 24 * u));
  save_ = std::make_shared<MButton>(Rect{800 * u - p, 300 * u, 100 * u - 1, 50 * u - 1},
                                    names::kRoleImportSave, Strings::localized("Common - Submit Capital"), "",
                                    Color::rgb(0x54666B), Color::rgb(0x324247));
  save_->updatefont(Font(look::fontMedium, 24 * u));
  for (auto& b : std::vector<std::shared_ptr<View>>{bg_, melodic_, rythmic_, cancel_, save_}) addSubview(b);

  auto& nc = NotificationCenter::defaultCenter();
  auto on = [&](const char* name, std::function<void(const Notification&)> fn) {
    observers_.push_back(nc.addObserver(name, std::move(fn)));
  };
  on(AppNotifications::kPopupImportDisplay, [this](const Notification& n) {
    // Source popups toggle it without one: the import goes on.
    if (auto handed = n.object.asObjectOf<KitImport>()) kitimport_ = *handed;
    display();
  });
  on(AppNotifications::kPopupImportFilesInit,
     [this](const Notification& n) { import_files_init(int(n.object.asInt(0))); });
  // Removes the incoming sounds only; the converted samples stay, so the rows can still preview
  // and save them.
  on(names::kPopupImportFilesClear, [](const Notification&) {
    for (int t = 0; t < 6; ++t) OwnEntries::remove(sourcepath(t));
  });
  on(names::kMbuttonTouchupImportCancel, [this](const Notification&) { onbgtouch(); });
  on(names::kMbuttonTouchupImportSave, [this](const Notification&) { submit(); });
  on(names::kMbuttonTouchupImportTypeMelodic, [this](const Notification&) { typemelodic(); });
  on(names::kMbuttonTouchupImportTypeRythmic, [this](const Notification&) { typerythmic(); });
  on(names::kPopupImportmicProcess,
     [this](const Notification& n) { import_micprocess(int(n.object.asInt(0))); });
  on(names::kPopupImportitunesProcess, [this](const Notification& n) { import_itunesprocess(n.object); });
  on(names::kPopupImportdropboxProcess, [this](const Notification& n) { import_dropboxprocess(n.object); });
  on(names::kPopupImporttrimProcess, [this](const Notification& n) { import_trimprocess(n.object); });
  on(names::kPopupImportAudiopasteSucceed, [this](const Notification&) { import_audiopasteprocess(); });
  // The notification that a paste succeeded is handled without a track, so the one asked for is
  // remembered here.
  on(names::kPopupImportaudiopasteShowtool,
     [this](const Notification& n) { audiopastetrackindex_ = int(n.object.asInt(0)); });
  updatesave();
}

ImportView::~ImportView() = default;

// ---- showing and hiding -------------------------------------------------------

void ImportView::display() {
  if (!visible_) {
    openinplace(0.2);
    visible_ = true;
  } else {
    fadeout(0.2);
    post(names::kPopupImporttrimWaveformReleaseifneeded);
    visible_ = false;
  }
}

void ImportView::refresh() {
  // The toggles follow the kit's stored type on every show.
  const int k = kitimport_.kitindex();
  const bool melodic = k < 0 || MKitManager::instance().getkitstypeatindex(k) == "melodic";
  melodic_->seton(melodic);
  rythmic_->seton(!melodic);
  updatesave();
}

void ImportView::closed() {}

// The two toggles are set as a pair, here and in typerythmic(), so that one of them is on.
// selectedtype() relies on this and looks at rythmic_ alone.
void ImportView::typemelodic() {
  melodic_->seton(true);
  rythmic_->seton(false);
}

void ImportView::typerythmic() {
  melodic_->seton(false);
  rythmic_->seton(true);
}

std::string ImportView::selectedtype() const {
  return rythmic_->ison() ? "rythmic" : "melodic";
}

// ---- pre-fill -----------------------------------------------------------------

void ImportView::import_files_init(int k) {
  MKitManager& kits = MKitManager::instance();
  const std::string ref = kits.getkitsrefatindex(k);
  const std::string name = kits.getkitsnameatindex(k);
  const Value& record = kits.getuserkitatindex(k);
  const bool userkit = record.size() > 0;
  for (int i = 0; i < 6; ++i) {
    std::string from;
    if (userkit) {
      from = UserKitStore::samplePath(ref, i + 1);  // "" for a ref that names no files
      const Value& info = record["tracksinfos"][size_t(i)];
      Value l = label(info.stringFor("filename"), "", i);
      l.set("importtype", info.stringFor("importtype"));
      post(names::kPopupImportTrackUpdate, l);
    } else {
      // Track 0 of a kit "abc" is the bundled abc_1.caf. Its copies below end in .wav all the
      // same, as the conversion goes by content and not by name.
      from = AppPaths::bundlePath(ref + "_" + std::to_string(i + 1), "caf");
      post(names::kPopupImportTrackUpdate,
           label(name + "_" + UIController::instance().gettracktitle(i), "builtin", i));
    }
    std::error_code ec;
    // Two copies are made: one to preview and save unchanged, one for a later trim to start from.
    // The old files go first, so if the new one is absent or refused, no sample of an earlier kit
    // is left in its place.
    for (const std::string& to : {samplepath(i), sourcepath(i)}) {
      OwnEntries::remove(to);
      if (!from.empty() && BoundedFile::check(from, 64 * BoundedFile::kMiB))
        std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec);
    }
    Value file = Value::dictionary();
    file.set("trackindex", i);
    file.set("filepath", samplepath(i));
    // Sent after the copying, because the row opens a player on the file as soon as it hears this.
    post(names::kPopupImportTrackfileUpdate, file);
  }
}

// ---- sources ------------------------------------------------------------------

void ImportView::startconversion(int track, const std::string& incoming, bool copyIncoming,
                                 std::optional<TrimWindow> window, Value lbl) {
  if (track < 0 || track > 5) return;
  labels_[size_t(track)] = std::move(lbl);
  ConversionRequest r;
  r.track = track;
  r.source = sourcepath(track);
  r.output = samplepath(track);
  r.window = window;
  // Empty when the sound already lies at sourcepath(track), as for a recording; otherwise the path
  // of a file to be brought there first.
  r.incoming = incoming;
  r.copyIncoming = copyIncoming;
  converter_.start(r);
  // Must follow start(), so that the new conversion is counted and the save button goes off.
  updatesave();
}

// Works on currentrackindex_, which the caller must have set to a track from 0 to 5. Returns false
// only for a refused trim window; true means the conversion was handed over, not that it
// succeeded.
bool ImportView::exportAsset(const std::string& path, const Value& dict) {
  std::optional<TrimWindow> window;
  if (dict.isDictionary()) {
    // A missing time becomes NAN and not 0, so it cannot pass for the start of the sample.
    window = TrimWindow{static_cast<float>(dict.realFor("starttime", NAN)),
                        static_cast<float>(dict.realFor("endtime", NAN))};
    if (!SampleConversion::windowMs(*window)) {
      showimporterror(rows_[size_t(currentrackindex_)]->currentfilename(), "refused trim window");
      return false;
    }
  }
  // A trim passes the track's own source file, which is already in place; naming it as incoming
  // would bring a file onto itself.
  const bool own = path == sourcepath(currentrackindex_);
  startconversion(currentrackindex_, own ? std::string() : path, false, window, Value());
  return true;
}

void ImportView::exportAssetDone(const ConversionRequest& request, bool ok, const std::string& error) {
  // Stands before the early return, so the save button is updated after a failure as well as after
  // a success.
  updatesave();
  // The label is taken out and its slot reset, since a moved-from value cannot be relied on to be
  // empty.
  Value lbl = std::move(labels_[size_t(request.track)]);
  labels_[size_t(request.track)] = Value();
  if (!ok) {
    // A new file's name, else the name of what the track holds (a recording, a trim).
    showimporterror(
        lbl.isDictionary() ? lbl.stringFor("filename") : rows_[size_t(request.track)]->currentfilename(),
        error);
    return;
  }
  if (lbl.isDictionary()) post(names::kPopupImportTrackUpdate, lbl);
  Value file = Value::dictionary();
  file.set("trackindex", request.track);
  file.set("filepath", request.output);
  post(names::kPopupImportTrackfileUpdate, file);
}

// Passes no incoming path and no label: the recording is expected at sourcepath(track), and the
// row keeps its name.
void ImportView::import_micprocess(int track) {
  currentrackindex_ = track;
  startconversion(track, "", false, std::nullopt, Value());
}

// Checks the track and name, then the file, then the free space, and starts the conversion only
// when all three pass. Each refusal shows the file name with its reason and leaves the track's
// sample as it was.
void ImportView::import_itunesprocess(const Value& payload) {
  const int track = int(payload.intFor("trackindex", -1));
  const std::string filename = payload.stringFor("filename");
  if (track < 0 || track > 5 || !singlecomponent(filename)) {
    showimporterror(filename, "not a file of the Documents folder");
    return;
  }
  currentrackindex_ = track;
  const std::string path = AppPaths::documents() + "/" + filename;
  std::string why;
  if (!BoundedFile::check(path, size_t(kMaxDocumentBytes), &why)) {
    TLOG("Refused %s: %s", path.c_str(), why.c_str());
    showimporterror(filename, why);
    return;
  }
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) {
    TLOG("Refused %s: %s", path.c_str(), ec.message().c_str());
    showimporterror(filename, ec.message());
    return;
  }
  const int64_t room = freeBytesOn(AppPaths::temporary());
  // The sign is tested first, because the cast would turn -1 into a huge amount of free space. The
  // copy needs the file's size plus kSpareBytes.
  if (room < 0 || static_cast<unsigned long long>(room) < size + kSpareBytes) {
    TLOG("No room in the temporary folder for %s", path.c_str());
    showimporterror(filename, Strings::localized("Userkit - Space needed"));
    return;
  }
  // Copied and not taken over, so the user's file stays in the Documents folder.
  startconversion(track, path, true, std::nullopt, label(filename, "itunes", track));
}

// The download is expected at sourcepath(track) already, so only the label is passed along.
void ImportView::import_dropboxprocess(const Value& payload) {
  const int track = int(payload.intFor("trackindex", -1));
  if (track < 0 || track > 5) return;
  currentrackindex_ = track;
  startconversion(track, "", false, std::nullopt, label(payload.stringFor("filename"), "dropbox", track));
}

void ImportView::import_trimprocess(const Value& payload) {
  const int track = int(payload.intFor("trackindex", -1));
  if (track < 0 || track > 5) return;
  currentrackindex_ = track;
  // The window is cut from the incoming sound and not from the converted sample, so a second trim
  // can widen what the first one cut.
  exportAsset(sourcepath(track), payload);
}

void ImportView::import_audiopasteprocess() {
  TLOG("import_audiopasteprocess");
  const int track = audiopastetrackindex_;
  const std::string paste = AppPaths::temporaryFile(AudioPaste::kPasteFileName);
  std::error_code ec;
  if (track < 0 || track > 5 || !std::filesystem::is_regular_file(paste, ec) ||
      std::filesystem::file_size(paste, ec) == 0) {
    TLOG("TMP AUDIO NOT FOUND tmppath=%s", paste.c_str());
    showimporterror("AudioPaste", "nothing was pasted");
    return;
  }
  currentrackindex_ = track;
  // The paste is itself a temporary file, so unlike a Documents file it is not asked to be copied.
  startconversion(track, paste, false, std::nullopt, label("AudioPaste", "audiopaste", track));
}

// ---- saving -------------------------------------------------------------------

void ImportView::updatesave() {
  // While a conversion runs, its sample file may be half written. submit() checks the same count
  // again, so a press that still gets through does nothing.
  save_->setDisabled(converter_.running() > 0);
}

void ImportView::showalert(std::shared_ptr<AlertView> alert) {
  ViewController* vc = UIController::instance().controller;
  // Without a controller or an alerts layer the alert falls back to showing itself without a host.
  if (View* host = vc ? vc->mount(RootMount::Alerts) : nullptr)
    alert->show(*host);
  else
    alert->show();
}

void ImportView::showimporterror(const std::string& file, const std::string& reason) {
  showalert(std::make_shared<AlertView>(Strings::localized("Common - Error"),
                                        AppAlert::format("Userkit - Import failed", file) + "\n" + reason, "",
                                        std::vector<std::string>{"OK"}));
}

void ImportView::showerror() {
  showalert(std::make_shared<AlertView>("", Strings::localized("Common - Error"), "",
                                        std::vector<std::string>{"OK"}));
}

// The first track without a sample is named in an alert and ends the attempt. A new kit goes on to
// the name prompt, while an existing one is saved at once under its own reference and name.
void ImportView::submit() {
  if (converter_.running() > 0) return;  // a sample is still being written
  for (int i = 0; i < 6; ++i) {
    if (rows_[size_t(i)]->isEmpty()) {
      showalert(std::make_shared<AlertView>(
          "", AppAlert::format("Userkit - Sound needed", UIController::instance().gettracktitle(i)), "",
          std::vector<std::string>{"OK"}));
      return;
    }
  }
  if (kitimport_.newkit()) {
    showprompt();
    return;
  }
  const int k = kitimport_.kitindex();
  MKitManager& kits = MKitManager::instance();
  savekit(kits.getkitsrefatindex(k), kits.getkitsnameatindex(k), false);
}

void ImportView::showprompt() {
  currentalert_ = 1;
  // The alert may outlive the popup. A weak pointer lets its handler notice that and do nothing,
  // and it does not keep the popup alive.
  std::weak_ptr<View> weak = weak_from_this();
  auto alert = std::make_shared<AlertView>(
      Strings::localized("Userkit - Kit name"), "", Strings::localized("Common - Cancel"),
      std::vector<std::string>{Strings::localized("Common - Submit")}, [weak](AlertView& a, int button) {
        auto self = std::static_pointer_cast<ImportView>(weak.lock());
        if (!self) return;
        self->currentalert_ = 0;
        // Only button 1 submits. Any other leaves the import popup open with its samples, so the
        // user can go on.
        if (button == 1) self->submitname(a.textField() ? a.textField()->text() : std::string());
      });
  alert->setTextInput(true);
  showalert(alert);
}

// Confirming the error brings the name prompt back, so the user goes round until a name is
// accepted or the prompt is cancelled. Here currentalert_ is 2, against 1 for the prompt and 0
// once that is answered.
void ImportView::showprompterror(const std::string& title, const std::string& message) {
  currentalert_ = 2;
  std::weak_ptr<View> weak = weak_from_this();
  showalert(std::make_shared<AlertView>(title, message, "", std::vector<std::string>{"OK"},
                                        [weak](AlertView&, int) {
                                          if (auto self = std::static_pointer_cast<ImportView>(weak.lock()))
                                            self->showprompt();
                                        }));
}

void ImportView::submitname(const std::string& typed) {
  const std::string name = KitName::clean(typed);
  // A name of which clean() leaves nothing is treated like one that was not typed.
  if (typed.empty() || name.empty()) {
    showprompterror(Strings::localized("Userkit - Name missing"), Strings::localized("Userkit - Name need"));
    return;
  }
  const std::string ref = SessionManager::instance().getInstantDateFileName();
  std::error_code ec;
  // The reference names the kit's folder, so one already on disk must not be used for a new kit.
  // The store can still answer FolderExists, which savekit() handles in the same way.
  if (std::filesystem::exists(MKitManager::userkitfolder(ref), ec)) {
    showprompterror(Strings::localized("Userkit - Error"),
                    "An error has occured, please retry or contact support");
    return;
  }
  savekit(ref, name, true);
}

// Gathers the kit from the rows and the temporary files, saves it, and only then touches the kit
// list and closes the popup. Each failure returns before that, so the samples remain for another
// attempt.
void ImportView::savekit(const std::string& ref, const std::string& name, bool newkit) {
  UserKitSave kit;
  kit.ref = ref;
  kit.name = name;
  kit.type = selectedtype();
  kit.shapetype = kitimport_.shapetype();
  kit.newkit = newkit;
  for (int i = 0; i < 6; ++i) {
    kit.tracks[size_t(i)] = {rows_[size_t(i)]->currentfilename(), rows_[size_t(i)]->currentimporttype()};
    std::error_code ec;
    // An empty path tells the store that this track has no sample file.
    kit.samples[size_t(i)] = std::filesystem::exists(samplepath(i), ec) ? samplepath(i) : std::string();
  }
  std::string error;
  const UserKitStore::Result result = UserKitStore::save(kit, &error);
  // Going back to the prompt helps because submitname() asks for a new reference each time.
  if (result == UserKitStore::Result::FolderExists) {
    showprompterror(Strings::localized("Userkit - Error"),
                    "An error has occured, please retry or contact support");
    return;
  }
  if (result != UserKitStore::Result::Saved) {
    TNOTICE("The kit %s was not saved: %s", ref.c_str(), error.c_str());
    showerror();
    return;
  }
  MKitManager& kits = MKitManager::instance();
  // The list must be read again before the lookup below, or the new kit's reference would not be
  // found in it.
  kits.refreshkits();
  if (newkit) {
    const int index = kits.getkitsrefindex(ref);
    // The new kit goes to the shape the import was started for: 0 circle, 1 square, 2 triangle, 3
    // rectangle. The index is set before the load call, which takes no argument of its own.
    switch (kitimport_.shapetype()) {
      case 0:
        kits.setCirclekitindex(index);
        kits.circleloadkit();
        break;
      case 1:
        kits.setSquarekitindex(index);
        kits.squareloadkit();
        break;
      case 2:
        kits.setTrianglekitindex(index);
        kits.triangleloadkit();
        break;
      case 3:
        kits.setRectanglekitindex(index);
        kits.rectangleloadkit();
        break;
      default: break;
    }
    post(AppNotifications::kStagetoolskitsUpdate);
  } else {
    // A kit that was edited keeps its index, and is loaded again so that the new samples are
    // heard.
    kits.loadkitforindex(kitimport_.kitindex());
  }
  // Saving ends the same way as cancelling: the incoming sounds are removed and the popup closes.
  onbgtouch();
}

void ImportView::onbgtouch() {
  for (int t = 0; t < 6; ++t) OwnEntries::remove(sourcepath(t));
  // The closing posts are queued on the main loop, so they do not run inside the button's own
  // notification. The lambda holds a copy of the import and not this, so it works even if the view
  // is gone by then.
  RunLoop::main().performOnMain([kitimport = kitimport_] {
    // The reset comes first and stops the previews; the display toggle then hides the popup, the
    // kits popup is asked for, and the stage resumes last.
    post(AppNotifications::kPopupImportTrackReset);
    post(AppNotifications::kPopupImportDisplay);
    post(AppNotifications::kStagetoolskitsShow);
    kitimport.resumestage(UIController::instance().currentstage());
  });
}
