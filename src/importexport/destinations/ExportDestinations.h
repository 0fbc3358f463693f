// What each export destination does with the recording once the export popup
// has picked the file: the Documents copy (never overwriting), the hand-over
// to the mail client, the share dialog of
// the sound-sharing service, the cloud upload (signing in first when needed)
// and the long presses that sign out. Every destination first checks that
// the recording can be read and alerts instead of sending when it cannot.
// Confirmations follow success only, as does "STAGETOOLSEXPORT_SENT". The
// export popup owns one; main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

class CloudStorage;
class SoundSharing;
namespace tarvo {
class View;
}  // namespace tarvo

class ExportDestinations {
 public:
  enum Index { kCloud = 0, kSharing = 1, kClipboard = 2, kMail = 3, kDocuments = 4 };
  // The file that goes out and the name it carries ("Tarvo_….wav" or ".m4a").
  struct Recording {
    std::string path;
    std::string name;
  };
  enum class CloudStep { Uploading, SigningIn, Refused };

  // The sharing service from the settings (none while its identity is unset).
  ExportDestinations();
  explicit ExportDestinations(std::unique_ptr<SoundSharing> sharing);
  ~ExportDestinations();

  // Whether a destination can be chosen: services without settings are off.
  bool enabled(int index, const CloudStorage* cloud) const;
  // Whether an account of the cloud storage or of the sharing service is signed in.
  bool signedin(const CloudStorage* cloud) const;
  static bool readable(const std::string& path);

  // 4: the copy's path, or "" after an alert.
  static std::string documents(const Recording& recording);
  // 3, before anything fades: false after "Export - Mail error" when no mail client is there.
  static bool checkmail();
  // 3: false after "Export - Mail error" (no mail client) or another alert.
  // When the client then finds no mail program, the attachment is copied
  // into the Documents folder (never overwriting: the temporary folder goes
  // at the next start) and an alert says so and where. `ended` runs once the
  // client has ended, either way (after that alert).
  static bool mail(const Recording& recording, std::function<void()> ended = {});
  // 1: the share dialog on `host`; `done` runs when it has ended (any way).
  void share(const std::string& wavpath, tarvo::View* host, std::function<void()> done);
  // 0: uploads when signed in, else starts the sign-in (the upload then waits
  // for the shell's "connected" name); Refused after an alert.
  static CloudStep cloud(CloudStorage* cloud, const Recording& recording);
  // 0 and 1: signs out when signed in and confirms; false when nothing happened.
  bool longpress(int index, CloudStorage* cloud);

  SoundSharing* sharing() const { return sharing_.get(); }
  static std::string mailsubject() { return "Tarvo - Export"; }
  static std::string webaddress();

 private:
  std::unique_ptr<SoundSharing> sharing_;
};
