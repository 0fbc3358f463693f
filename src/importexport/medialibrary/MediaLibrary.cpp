/*
 * Walks a folder tree for importable audio, reads each file's tag through libavformat and builds
 * the title-sorted list that find() searches by address. scan() drives the work: collect() gathers
 * paths, titleTag() opens each one, and only a file that opens with an audio stream gets an
 * address. The id in an address comes from one scan's path order, so it should be resolved against
 * the library that made it.
 */
#include "importexport/medialibrary/MediaLibrary.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>

#include "importexport/files/ImportFormats.h"
#include "importexport/medialibrary/MediaLibraryAddress.h"
#include "platform/foundation/AppPaths.h"
#include "platform/foundation/BoundedFile.h"
#include "platform/foundation/UserDirs.h"

namespace tarvo {

namespace fs = std::filesystem;

namespace {

// Recurses with one shared `out`, so the item cap covers the whole tree and not each folder. The
// starting folder is depth 0, so files up to four folders below it are reached. A folder that
// cannot be listed sets `ec`, which ends that loop and keeps what was already found.
void collect(const fs::path& folder, int depth, std::vector<fs::path>& out) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (out.size() >= MediaLibrary::kMaxItems) return;
    const fs::path& p = it->path();
    std::error_code kind;
    // symlink_status describes the link and not its target, so a linked folder is not entered and
    // a cycle of links cannot trap the recursion.
    const auto type = it->symlink_status(kind).type();
    if (type == fs::file_type::directory && depth < MediaLibrary::kMaxDepth) {
      collect(p, depth + 1, out);
    } else if (ImportFormats::takesName(p.filename().string()) &&
               BoundedFile::check(p.string(), static_cast<size_t>(MediaLibrary::kMaxBytes))) {
      out.push_back(p);
    }
  }
}

}  // namespace

std::string MediaLibrary::musicFolder() {
  // Only an absolute path counts, as for every XDG variable.
  if (const char* music = std::getenv("XDG_MUSIC_DIR"); music && *music == '/') return music;
  if (auto music = UserDirs::folder("XDG_MUSIC_DIR")) return *music;
  return AppPaths::home() + "/Music";
}

std::string MediaLibrary::titleTag(const std::string& path, bool* readable) {
  AVFormatContext* ctx = nullptr;
  std::string title;
  // The && order matters, since each call needs the context the previous one filled. A failed open
  // leaves ctx null, which is why the close below is conditional.
  bool ok = avformat_open_input(&ctx, path.c_str(), nullptr, nullptr) == 0 &&
            avformat_find_stream_info(ctx, nullptr) >= 0 &&
            av_find_best_stream(ctx, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0) >= 0;
  if (ok) {
    const AVDictionaryEntry* e = av_dict_get(ctx->metadata, "title", nullptr, 0);
    // Some containers, Ogg among them, keep tags on the stream and not on the file, so the streams
    // are tried when the container has no title.
    for (unsigned i = 0; !e && i < ctx->nb_streams; ++i)
      e = av_dict_get(ctx->streams[i]->metadata, "title", nullptr, 0);
    if (e && e->value) title = e->value;
  }
  if (ctx) avformat_close_input(&ctx);
  if (readable) *readable = ok;
  return title;
}

MediaLibrary MediaLibrary::scan(const std::string& folder) {
  std::vector<fs::path> files;
  collect(folder, 0, files);
  // Directory order is unspecified; sorting by path first gives the same ids for the same set of
  // files.
  std::sort(files.begin(), files.end());
  MediaLibrary library;
  long id = 0;
  for (const fs::path& p : files) {
    MediaLibraryItem item;
    item.path = p.string();
    bool readable = false;
    item.title = titleTag(item.path, &readable);
    if (item.title.empty()) item.title = p.filename().string();
    if (readable) item.address = MediaLibraryAddress::make(p.extension().string().substr(1), id);
    // Advances for unreadable files too, so ids may have gaps: if the second of three files is
    // unreadable, the addresses carry 0 and 2.
    ++id;
    library.items_.push_back(std::move(item));
  }
  // Compares bytes, so "Zoo" sorts before "apple"; equal titles keep their path order.
  std::stable_sort(library.items_.begin(), library.items_.end(),
                   [](const MediaLibraryItem& a, const MediaLibraryItem& b) { return a.title < b.title; });
  return library;
}

const MediaLibraryItem* MediaLibrary::find(const std::string& address) const {
  for (const MediaLibraryItem& item : items_)
    if (item.address && *item.address == address) return &item;
  return nullptr;
}

}  // namespace tarvo
