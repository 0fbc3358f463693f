// What the import lists is what it imports: a folder holding one file of each
// sound format (written with libsndfile and the app's own AAC encoder) and a
// few other files, seen as the Documents folder and as the music folder, and
// every file put through the same steps as an import (a copy, or the music
// folder's export, into the track's source, then the sample conversion).
#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <atomic>
#include <cctype>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Mp3TestFile.h"
#include "importexport/conversion/SampleConversion.h"
#include "importexport/documents/DocumentsListing.h"
#include "importexport/export/AacFileConverter.h"
#include "importexport/files/ImportFormats.h"
#include "importexport/medialibrary/MediaLibrary.h"
#include "importexport/medialibrary/MediaLibraryImport.h"
#include "platform/audio/TestAudioFiles.h"
#include "platform/foundation/TestFiles.h"

namespace tarvo {
namespace {

namespace fs = std::filesystem;

// Copies the audio stream of `in` into a new file of libavformat's muxer `muxer`.
bool remux(const std::string& in, const std::string& out, const char* muxer) {
  AVFormatContext* src = nullptr;
  // When opening fails libavformat frees the context itself, so this early return leaves nothing
  // behind.
  if (avformat_open_input(&src, in.c_str(), nullptr, nullptr) < 0) return false;
  AVFormatContext* dst = nullptr;
  bool ok = avformat_find_stream_info(src, nullptr) >= 0 &&
            avformat_alloc_output_context2(&dst, nullptr, muxer, out.c_str()) >= 0;
  // Each step runs only if the one before it worked: a failure gives index -1, then no stream,
  // then ok false, and control still reaches the clean-up at the end.
  const int index = ok ? av_find_best_stream(src, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0) : -1;
  AVStream* st = index >= 0 ? avformat_new_stream(dst, nullptr) : nullptr;
  ok = st && avcodec_parameters_copy(st->codecpar, src->streams[index]->codecpar) >= 0;
  if (ok) {
    // The codec tag copied from the source belongs to its container and another muxer may reject
    // it; zero lets the muxer pick its own.
    st->codecpar->codec_tag = 0;
    ok = avio_open(&dst->pb, out.c_str(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(dst, nullptr) >= 0;
  }
  AVPacket* pkt = av_packet_alloc();
  while (ok && av_read_frame(src, pkt) >= 0) {
    if (pkt->stream_index == index) {
      // Packet times count in the source stream's time base. The target's is read here, after the
      // header is written, because writing the header may change it.
      av_packet_rescale_ts(pkt, src->streams[index]->time_base, st->time_base);
      // The new file has a single stream, so its number is 0 whatever the audio's number was in
      // the source.
      pkt->stream_index = 0;
      ok = av_interleaved_write_frame(dst, pkt) >= 0;
    }
    // Packets of other streams are read as well and have to be released; after a write the packet
    // is already blank and this does nothing.
    av_packet_unref(pkt);
  }
  ok = ok && av_write_trailer(dst) >= 0;
  av_packet_free(&pkt);
  // Freeing the context does not close its output file, so that is closed first; pb is null when
  // the file could not be opened.
  if (dst && dst->pb) avio_closep(&dst->pb);
  avformat_free_context(dst);
  avformat_close_input(&src);
  return ok;
}

// Whether the sample conversion makes a sample of `input`.
bool converts(const std::string& input, const std::string& part) {
  std::string why;
  // The part file goes whether or not the conversion worked, as only the answer matters here;
  // removing a file that does not exist is no error.
  const bool ok = SampleConversion::writePart(input, part, std::nullopt, &why);
  fs::remove(part);
  return ok;
}

// One row of the table below. Whether hint is null is also the row's expected result: a null one
// must be refused by the conversion and left out of both listings.
struct Sample {
  const char* name;
  std::function<bool(const std::string& path)> write;
  // The format's name; none for files that are not sound.
  const char* hint;
};

bool sndfile(const std::string& path, int format, int rate = 44100) {
  // The length follows the rate: 22050 for 44100, and 24000 for the 48000 that the Opus row asks
  // for.
  return testaudio::write(path, format, rate, 1, rate / 2, testaudio::sine(440, rate));
}

TEST(ImportableFormats, TheListingsShowWhatTheConversionReadsAndNothingElse) {
  testing::TempFolder dir;
  const std::string folder = dir.file("sounds");
  fs::create_directories(folder);
  // The two source files lie beside the scanned folder, not in it, so that the listings see only
  // the table's files.
  const std::string wave = dir.file("source.wav");
  ASSERT_TRUE(sndfile(wave, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
  const std::string m4a = dir.file("aac.m4a");
  std::atomic<bool> cancelled{false};
  // Made once and before the table's writers run, because the m4a, mp4 and aac rows all copy or
  // remux this file.
  ASSERT_EQ(AacFileConverter::convert(
                wave, m4a, [](double) {}, cancelled),
            "");

  // Some rows differ only in ending or coding: the upper-case AIFF checks that case does not
  // matter, and the two aifc files hold different sample codings under one ending.
  const std::vector<Sample> samples = {
      {"wave.wav", [](const std::string& p) { return sndfile(p, SF_FORMAT_WAV | SF_FORMAT_PCM_16); }, "WAV"},
      {"wide.w64", [](const std::string& p) { return sndfile(p, SF_FORMAT_W64 | SF_FORMAT_PCM_16); }, "W64"},
      {"short.aif", [](const std::string& p) { return sndfile(p, SF_FORMAT_AIFF | SF_FORMAT_PCM_16); },
       "AIFF"},
      {"long.AIFF", [](const std::string& p) { return sndfile(p, SF_FORMAT_AIFF | SF_FORMAT_PCM_24); },
       "AIFF"},
      {"compressed.aifc", [](const std::string& p) { return sndfile(p, SF_FORMAT_AIFF | SF_FORMAT_ULAW); },
       "AIFF"},
      {"float.aifc", [](const std::string& p) { return sndfile(p, SF_FORMAT_AIFF | SF_FORMAT_FLOAT); },
       "AIFF"},
      {"pcm.caf", [](const std::string& p) { return sndfile(p, SF_FORMAT_CAF | SF_FORMAT_PCM_16); }, "CAF"},
      {"alac.caf", [](const std::string& p) { return sndfile(p, SF_FORMAT_CAF | SF_FORMAT_ALAC_16); }, "CAF"},
      {"lossless.flac", [](const std::string& p) { return sndfile(p, SF_FORMAT_FLAC | SF_FORMAT_PCM_16); },
       "FLAC"},
      {"vorbis.ogg", [](const std::string& p) { return sndfile(p, SF_FORMAT_OGG | SF_FORMAT_VORBIS); },
       "OGG"},
      {"vorbis.oga", [](const std::string& p) { return sndfile(p, SF_FORMAT_OGG | SF_FORMAT_VORBIS); },
       "OGG"},
      {"voice.opus", [](const std::string& p) { return sndfile(p, SF_FORMAT_OGG | SF_FORMAT_OPUS, 48000); },
       "OPUS"},
      {"layer3.mp3",
       [](const std::string& p) {
         // If libsndfile cannot write MP3, the test's own writer makes the file instead.
         return sndfile(p, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III) || testing::writeMp3(p, nullptr);
       },
       "MP3"},
      {"itunes.m4a", [&](const std::string& p) { return fs::copy_file(m4a, p); }, "M4A"},
      {"movie.mp4", [&](const std::string& p) { return remux(m4a, p, "mp4"); }, "MP4"},
      {"adts.aac", [&](const std::string& p) { return remux(m4a, p, "adts"); }, "AAC"},
      {"notes.txt", [](const std::string& p) { return testaudio::put(p, std::string("some words")), true; },
       nullptr},
      {"tune.mid",
       [](const std::string& p) {
         // The length is given because the text is full of zero bytes: 14 for the MThd chunk and
         // 12 for the MTrk chunk make 26.
         const std::string midi("MThd\0\0\0\6\0\0\0\1\0\x60MTrk\0\0\0\4\0\xFF\x2F\0", 26);
         return testaudio::put(p, midi), true;
       },
       nullptr},
  };
  // All files have to exist before the next lines, as each listing is taken just once.
  for (const Sample& s : samples) ASSERT_TRUE(s.write(folder + "/" + s.name)) << s.name;

  std::vector<std::string> documents;
  for (const auto& e : DocumentsListing::list(folder)) documents.push_back(e.name);
  const MediaLibrary music = MediaLibrary::scan(folder);
  // What the Documents source's hint and the guides name.
  const std::string endings = ", " + ImportFormats::endings() + ",";

  for (const Sample& s : samples) {
    SCOPED_TRACE(s.name);
    const std::string path = folder + "/" + s.name;
    // The import copies the file over the track's source, whatever its name.
    const std::string source = dir.file("tmpuserkit_1.wav");
    // Every round uses the same source path, so the copy must be allowed to replace the one from
    // the round before.
    fs::copy_file(path, source, fs::copy_options::overwrite_existing);
    const bool readable = converts(source, dir.file("userkit_1.wav.part"));
    // Checks the table itself first; from here on the conversion's own answer, not the table, is
    // what both listings are held to.
    EXPECT_EQ(readable, s.hint != nullptr) << "the table's sound files are the ones the conversion reads";

    const bool inDocuments = std::find(documents.begin(), documents.end(), s.name) != documents.end();
    EXPECT_EQ(inDocuments, readable) << "the Documents source";

    const MediaLibraryItem* item = nullptr;
    for (const MediaLibraryItem& i : music.items())
      if (i.path == path) item = &i;
    // An item without an address cannot be handed to the import, so it counts as not offered, just
    // like a file the scan left out.
    const bool inMusic = item && item->address;
    EXPECT_EQ(inMusic, readable) << "the music folder";
    if (inMusic) {
      const std::string exported = dir.file("tmpuserkit_2.wav");
      const MediaImportResult r = MediaLibraryImport::importAsset(music, item->address, exported);
      EXPECT_TRUE(r.completed()) << "error " << r.errorCode;
      // Being listed is not enough: the exported file must convert too. A failed export skips the
      // conversion.
      EXPECT_TRUE(r.completed() && converts(exported, dir.file("userkit_2.wav.part")));
      // Otherwise the next row could pass on this row's export.
      fs::remove(exported);
    }
    if (s.hint) {
      std::string ending = fs::path(s.name).extension().string().substr(1);
      // Turns the ending of long.AIFF into aiff. The unsigned char matters because tolower is
      // undefined for negative values.
      std::transform(ending.begin(), ending.end(), ending.begin(),
                     [](unsigned char c) { return char(std::tolower(c)); });
      // The commas on both sides make the match a whole ending, so aif is not found inside aiff or
      // aifc.
      EXPECT_NE(endings.find(", " + ending + ","), std::string::npos) << "the hint names it: " << endings;
    }
  }
}

}  // namespace
}  // namespace tarvo
