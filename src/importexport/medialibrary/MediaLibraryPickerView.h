// The in-app picker over the music folder: one row per song (its title),
// CANCEL below. Picking a row hands that one item to the MediaLibraryPicker.
#pragma once

#include <memory>
#include <vector>

#include "importexport/medialibrary/MediaLibraryPicker.h"
#include "platform/foundation/ObserverToken.h"
#include "platform/ui/View.h"

class MButton;
namespace tarvo {
class Label;
class ScrollView;
}  // namespace tarvo

class MediaLibraryPickerView : public tarvo::View {
 public:
  static constexpr double kRowHeight = 50;

  // `temporaryFolder` ends with a slash; the library is scanned at each opening.
  explicit MediaLibraryPickerView(std::string temporaryFolder);
  ~MediaLibraryPickerView() override;

  // Opens for a track over the library in `musicFolder`.
  void ipodlibraryimport(int track, const std::string& musicFolder);
  void dismiss();
  bool shown() const { return !isHidden(); }

  tarvo::MediaLibraryPicker* picker() const { return picker_.get(); }
  const tarvo::MediaLibrary* library() const { return library_.get(); }
  // Shown when the folder holds no song; it names the folder looked in.
  tarvo::Label* emptylabel() const { return emptylabel_.get(); }
  // Wires what a finished pick does (conversion and label).
  std::function<void(tarvo::MediaLibraryPicker&)> configurePicker;

 private:
  void pick(int row);
  void buildrows();

  std::string temporaryFolder_;
  std::shared_ptr<const tarvo::MediaLibrary> library_;
  std::unique_ptr<tarvo::MediaLibraryPicker> picker_;
  std::shared_ptr<tarvo::Label> titlelabel_, emptylabel_;
  std::shared_ptr<tarvo::ScrollView> scrollview_;
  std::shared_ptr<tarvo::View> contentview_;
  std::shared_ptr<MButton> cancelbutton_;
  std::vector<tarvo::ObserverToken> observers_;
};
