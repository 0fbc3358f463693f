// The library of saved recordings in Documents/.data/recordings: lists them
// (names in case-insensitive order, the creation date, the whole seconds they
// play), saves the live recording "session.wav" under a name made from the
// user's text, deletes and renames. A save copies without replacing, checks the
// copy, and only then removes "session.wav"; a name that is empty or taken
// copies nothing and keeps it. Main thread only.
#pragma once

#include <string>
#include <vector>

class RecordingsLibrary {
 public:
  struct RecordingRef {
    std::string filepath;
    std::string name;      // the file name with every ".wav" removed
    std::string fileInfo;  // the creation date, "dd/MM/yyyy - HH:mm"
    double duration = 0;   // whole seconds, rounded down
  };

  static RecordingsLibrary& instance();
  static void resetForTests();

  std::string getRecordingsFolderPath() const;
  bool checkRecordingsFolder() const;
  // Lists the folder and posts "UDPATE_RECORDING_REFS".
  void updateRecordRefs();
  const std::vector<RecordingRef>& getRecordingRefs() const { return refs_; }

  // "/" becomes "_", each sentence is capitalised, and characters that are not
  // letters or digits are trimmed at both ends.
  static std::string getReadyFileName(const std::string& text);
  bool recordingAlreadyExist(const std::string& text) const;
  // Answers whether the recording was saved.
  bool saveRecordingWithFileName(const std::string& text);
  void deleteRecordingWithRef(const RecordingRef& ref);
  void renameRecording(const RecordingRef& ref, const std::string& text);

 private:
  std::vector<RecordingRef> refs_;
};
