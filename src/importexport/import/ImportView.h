// The user-kit import popup: six import rows, the kit-type toggles, CANCEL and
// SAVE. The kits popup opens it on a KitImport (the kit to edit or a new one,
// its family, whether the stage was playing), which it keeps until the next;
// it pre-fills the rows from the kit the kits popup names, takes the sources'
// results (each converted by the SampleConverter, a row's label posted only
// once its conversion succeeded), and saves the kit through the UserKitStore:
// a new kit after asking its name, an edited kit under its own ref and name.
// Closing reopens the kits popup and resumes the stage when the kits popup
// had paused it. Main thread only.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/controls/MButton.h"
#include "app/controls/MButtonToggle.h"
#include "importexport/conversion/SampleConverter.h"
#include "importexport/import/ImportRowView.h"
#include "platform/foundation/ObserverToken.h"
#include "stagetools/kits/KitImport.h"
#include "stagetools/popups/StageToolsPopup.h"

namespace tarvo {
class AlertView;
}

class ImportView : public StageToolsPopup {
 public:
  // Documents files larger than this are refused before any copy.
  static constexpr unsigned long long kMaxDocumentBytes = 2ULL << 30;
  // Room the temporary folder must keep beside a copied file.
  static constexpr unsigned long long kSpareBytes = 100ULL << 20;

  ImportView();
  ~ImportView() override;

  // Paths in the temporary folder (n = track + 1).
  static std::string sourcepath(int track);  // "tmpuserkit_<n>.wav"
  static std::string samplepath(int track);  // "userkit_<n>.wav"

  // Notification handlers.
  void display();
  void import_files_init(int kitindex);
  void import_micprocess(int track);
  void import_itunesprocess(const tarvo::Value& payload);
  void import_dropboxprocess(const tarvo::Value& payload);
  void import_trimprocess(const tarvo::Value& payload);
  void import_audiopasteprocess();
  void submit();
  void onbgtouch();
  void typemelodic();
  void typerythmic();

  // Converts the track's source (or `incoming`, which becomes the source on
  // success) and, when it succeeded, posts `label` (if any) and the sample.
  // Other sources start their conversions here.
  void startconversion(int track, const std::string& incoming, bool copyIncoming,
                       std::optional<tarvo::TrimWindow> window, tarvo::Value label);
  // `path` with an optional trim window {starttime, endtime}, for currentrackindex.
  bool exportAsset(const std::string& path, const tarvo::Value& dict);

  bool visible() const { return visible_; }
  int currentrackindex() const { return currentrackindex_; }
  // The kit the kits popup opened this popup on.
  const KitImport& kitimport() const { return kitimport_; }
  // The track the paste dialog was opened for; a paste lands there.
  int audiopastetrackindex() const { return audiopastetrackindex_; }
  int currentalert() const { return currentalert_; }
  ImportRowView* row(int track) const { return rows_[size_t(track)].get(); }
  MButtonToggle* typemelodictoggle() const { return melodic_.get(); }
  MButtonToggle* typerythmictoggle() const { return rythmic_.get(); }
  MButton* savebutton() const { return save_.get(); }
  MButton* cancelbutton() const { return cancel_.get(); }
  tarvo::SampleConverter& converter() { return converter_; }

 protected:
  void refresh() override;
  void closed() override;

 private:
  void exportAssetDone(const tarvo::ConversionRequest& request, bool ok, const std::string& error);
  void updatesave();
  void showalert(std::shared_ptr<tarvo::AlertView> alert);
  void showerror();
  // "Error": the file that could not become a track's sample, and why.
  void showimporterror(const std::string& file, const std::string& reason);
  void showprompt();
  // A name refused: the alert says why, and its OK asks for the name again.
  void showprompterror(const std::string& title, const std::string& message);
  void submitname(const std::string& typed);
  void savekit(const std::string& ref, const std::string& name, bool newkit);
  std::string selectedtype() const;

  std::shared_ptr<tarvo::View> contentview_, importview_;
  std::array<std::shared_ptr<ImportRowView>, 6> rows_;
  std::shared_ptr<MButton> bg_, cancel_, save_;
  std::shared_ptr<MButtonToggle> melodic_, rythmic_;
  bool visible_ = false;
  int currentrackindex_ = 0;
  int audiopastetrackindex_ = 0;
  KitImport kitimport_;
  int currentalert_ = 0;
  std::array<tarvo::Value, 6> labels_;  // the label of each track's newest conversion
  tarvo::SampleConverter converter_;
  std::vector<tarvo::ObserverToken> observers_;
};
