/*
 * Brings clipboard audio into the paste file in stages: paste() asks, and receive() writes the
 * answer to a ".part" file, renames it inside the paste folder, renames that over the paste file
 * and then posts success. Failures of these two go through fail(), which logs the reason, hands it
 * to onFailure and returns false. The remaining methods measure the paste file or create an empty
 * one.
 */
#include "importexport/clipboard/AudioPaste.h"

#include <sndfile.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "importexport/ImportExportNotifications.h"
#include "importexport/clipboard/FileUri.h"
#include "platform/foundation/AppPaths.h"
#include "platform/foundation/BoundedFile.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/OwnEntries.h"

namespace tarvo {

namespace fs = std::filesystem;

namespace {

bool isNonEmptyRegularFile(const std::string& path) {
  // lstat does not follow links, so a symbolic link at the path counts as no file even when its
  // target is good audio.
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
}

bool writeAll(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the stream before good() is read, so an error that shows only at the flush,
  // such as a full disk, still counts as a failed write.
  out.close();
  return out.good();
}

bool copyRegularFile(const std::string& from, const std::string& to, std::string& why) {
  if (!BoundedFile::check(from, static_cast<size_t>(AudioPaste::kMaxBytes), &why)) return false;
  std::ifstream in(from, std::ios::binary);
  std::ofstream out(to, std::ios::binary | std::ios::trunc);
  // Inserting a buffer that yields no characters sets the output's failbit, so an empty source
  // ends as a failed copy.
  out << in.rdbuf();
  out.close();
  if (!in.good() && !in.eof()) return false;
  return out.good();
}

}  // namespace

AudioPaste::AudioPaste(AudioClipboard& clipboard, std::string temporaryFolder)
    : clipboard_(clipboard), temporaryFolder_(std::move(temporaryFolder)) {}

void AudioPaste::paste() {
  std::string why;
  if (!clipboard_.requestPaste([this](ClipboardPaste p) { receive(p); }, &why)) fail(why);
}

bool AudioPaste::fail(const std::string& why) {
  TLOG("%s", why.c_str());
  if (onFailure) onFailure(why);
  return false;
}

bool AudioPaste::receive(const ClipboardPaste& pasted) {
  if (pasted.kind == ClipboardPaste::Kind::Nothing) return fail("the clipboard holds no audio");
  if (!AppPaths::makeFolders(pasteFolder())) return fail("no paste folder");
  const std::string landed = pasteFolder() + "clipboard.wav";
  const std::string part = landed + ".part";
  tarvo::OwnEntries::remove(part);
  // This reason stands unless a later step puts a more exact one in its place.
  std::string why = "the pasted audio could not be stored";
  bool ok = false;
  if (pasted.kind == ClipboardPaste::Kind::WaveBytes) {
    ok = !pasted.bytes.empty() && pasted.bytes.size() <= kMaxBytes && writeAll(part, pasted.bytes);
  } else if (auto path = FileUri::toPath(pasted.uri)) {
    ok = copyRegularFile(*path, part, why);
  } else {
    why = "the clipboard names no local file";
  }
  // A failed write skips the rename, and the rename swaps the name in one step, so "clipboard.wav"
  // never stands for a half-written file.
  ok = ok && std::rename(part.c_str(), landed.c_str()) == 0;
  if (!ok) {
    tarvo::OwnEntries::remove(part);
    return fail(why);
  }
  // Until this rename the previous paste file is untouched, so a failure further up leaves it as
  // it was. The second test looks at what really stands under the final name before success is
  // posted.
  if (std::rename(landed.c_str(), pasteFile().c_str()) != 0 || !isNonEmptyRegularFile(pasteFile())) {
    tarvo::OwnEntries::remove(landed);
    return fail("the pasted audio could not be moved");
  }
  NotificationCenter::defaultCenter().post(ImportExportNotifications::kPopupImportAudiopasteSucceed);
  return true;
}

void AudioPaste::dismiss() {
  TLOG("dismissAudioPasteUI");
  uint64_t packets = pasteAudioFileMonoLengthInPackets();
  if (packets == 0) packets = pasteAudioFileStereoLengthInPackets();
  if (packets > 0) NotificationCenter::defaultCenter().post(ImportExportNotifications::kMenuImportShow);
}

uint64_t AudioPaste::pasteAudioFileMonoLengthInPackets() const {
  TLOG("pasteAudioFileMonoLengthInPackets");
  return pasteAudioFileStereoLengthInPackets();
}

uint64_t AudioPaste::pasteAudioFileStereoLengthInPackets() const {
  if (!isNonEmptyRegularFile(pasteFile())) return 0;
  SF_INFO info{};
  SNDFILE* f = sf_open(pasteFile().c_str(), SFM_READ, &info);
  if (!f) {
    TLOG("Error opening Audio file at path %s", pasteFile().c_str());
    return 0;
  }
  sf_close(f);
  // libsndfile counts frames, not samples: one second of stereo at 44,100 Hz gives 44,100, not
  // 88,200.
  return info.frames > 0 ? static_cast<uint64_t>(info.frames) : 0;
}

bool AudioPaste::createPasteAudioFile(int channels) const {
  SF_INFO info{};
  info.samplerate = 44100;
  info.channels = channels;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  tarvo::OwnEntries::remove(pasteFile());
  SNDFILE* f = sf_open(pasteFile().c_str(), SFM_WRITE, &info);
  if (!f) {
    TLOG("failed to create file");
    return false;
  }
  // Closing straight after opening leaves a WAVE header with no audio, so the length methods give
  // 0 for this file.
  sf_close(f);
  return true;
}

}  // namespace tarvo
