// Sound track for a silent movie: see MovieSoundPass.h.
#include "importexport/video/MovieSoundPass.h"

#include <cstdio>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/mathematics.h>
}

#include "importexport/export/AacFileConverter.h"
#include "importexport/video/AvError.h"
#include "importexport/video/MovieWriter.h"
#include "platform/foundation/OwnEntries.h"

namespace {

// Owns the three files of one muxing and closes them on every path.
struct Mux {
  // Encodes a WAVE file to a temporary AAC file and interleaves it with a movie's video packets in
  // a new file, without decoding the video again. run() owns the files on disk: it converts, calls
  // mux() and then cleans up by the error text, where empty means success. mux() owns the open
  // handles through Mux and holds one waiting packet per input, writing the earlier one each time.
  // Both stages are given the same cancel flag.
  AVFormatContext* video = nullptr;
  AVFormatContext* sound = nullptr;
  AVFormatContext* out = nullptr;
  AVPacket* nextVideo = av_packet_alloc();
  AVPacket* nextSound = av_packet_alloc();
  ~Mux() {
    av_packet_free(&nextVideo);
    av_packet_free(&nextSound);
    avformat_close_input(&video);
    avformat_close_input(&sound);
    // Freeing an output context does not close its file, so that comes first. After a successful
    // mux() the file is already closed and pb is null.
    if (out) {
      if (out->pb) avio_closep(&out->pb);
      avformat_free_context(out);
    }
  }
};

std::string openinput(const std::string& path, AVFormatContext** ctx, AVMediaType type, int* index) {
  int r = avformat_open_input(ctx, path.c_str(), nullptr, nullptr);
  if (r < 0) return "cannot read " + path + ": " + averrortext(r);
  if ((r = avformat_find_stream_info(*ctx, nullptr)) < 0) return "cannot probe " + path;
  *index = av_find_best_stream(*ctx, type, -1, -1, nullptr, 0);
  if (*index < 0) return "no stream of the wanted kind in " + path;
  return {};
}

}  // namespace

std::string MovieSoundPass::run(const std::string& movie, const std::string& wave, const std::string& result,
                                const std::atomic<bool>& cancelled) {
  if (result.empty()) return "no scratch folder";  // the sound would land in the working folder
  const std::string sound = result + ".m4a";
  std::string error = AacFileConverter::convert(wave, sound, {}, cancelled);
  // The flag is read again here because a conversion that ended without an error may still have
  // been cancelled. When mux() returns, Mux has closed its files, so the removals below touch no
  // open file.
  if (error.empty()) error = cancelled.load() ? "cancelled" : mux(movie, sound, result, cancelled);
  tarvo::OwnEntries::remove(sound);
  if (!error.empty()) tarvo::OwnEntries::remove(result);
  return error;
}

std::string MovieSoundPass::mux(const std::string& movie, const std::string& sound, const std::string& result,
                                const std::atomic<bool>& cancelled) {
  Mux m;
  if (!m.nextVideo || !m.nextSound) return "out of memory";
  int videoIndex = -1, soundIndex = -1;
  std::string error = openinput(movie, &m.video, AVMEDIA_TYPE_VIDEO, &videoIndex);
  if (error.empty()) error = openinput(sound, &m.sound, AVMEDIA_TYPE_AUDIO, &soundIndex);
  if (!error.empty()) return error;
  if (avformat_alloc_output_context2(&m.out, nullptr, "mov", result.c_str()) < 0 || !m.out)
    return "no mov muxer";

  AVStream* inVideo = m.video->streams[videoIndex];
  AVStream* inSound = m.sound->streams[soundIndex];
  AVStream* outVideo = avformat_new_stream(m.out, nullptr);
  AVStream* outSound = avformat_new_stream(m.out, nullptr);
  if (!outVideo || !outSound) return "out of memory";
  if (avcodec_parameters_copy(outVideo->codecpar, inVideo->codecpar) < 0 ||
      avcodec_parameters_copy(outSound->codecpar, inSound->codecpar) < 0)
    return "out of memory";
  // A codec tag belongs to the container it was read from; zero lets the mov muxer choose its own.
  outVideo->codecpar->codec_tag = 0;
  outSound->codecpar->codec_tag = 0;
  outVideo->time_base = inVideo->time_base;
  outSound->time_base = inSound->time_base;
  int r = avio_open(&m.out->pb, result.c_str(), AVIO_FLAG_WRITE);
  if (r < 0) return "cannot write " + result;
  AVDictionary* options = MovieWriter::movieoptions();
  r = avformat_write_header(m.out, &options);
  // The muxer takes out the options it knows and leaves a dictionary with the rest, which still
  // has to be freed.
  av_dict_free(&options);
  if (r < 0) return "header: " + averrortext(r);

  // Packets go out in time order, taken from whichever file is behind; the
  // sound stops at the video's end.
  const int64_t videoEnd = m.video->duration > 0 ? m.video->duration : INT64_MAX;  // microseconds
  struct Source {
    AVFormatContext* ctx;
    int index;
    AVStream* in;
    AVStream* out;
    AVPacket* next;
    bool done;
  };
  Source sources[2] = {{m.video, videoIndex, inVideo, outVideo, m.nextVideo, false},
                       {m.sound, soundIndex, inSound, outSound, m.nextSound, false}};
  // Leaves the source either with a packet of its own stream waiting in next, or done. Packets of
  // other streams are dropped on the way.
  auto advance = [&](Source& s) {
    while (!s.done) {
      if (av_read_frame(s.ctx, s.next) < 0) {
        s.done = true;
      } else if (s.next->stream_index != s.index) {
        av_packet_unref(s.next);
      } else if (s.out == outSound &&
                 av_rescale_q(s.next->pts, s.in->time_base, AV_TIME_BASE_Q) >= videoEnd) {
        // The cut is by whole packets, judged by their start. With a 2 s video and sound at
        // 1/44100, a packet at 88064 (1.997 s) is kept and one at 89088 (2.020 s) ends the sound.
        av_packet_unref(s.next);
        s.done = true;
      } else {
        return;
      }
    }
  };
  advance(sources[0]);
  advance(sources[1]);
  error.clear();
  while (error.empty() && !(sources[0].done && sources[1].done)) {
    if (cancelled.load()) {
      error = "cancelled";
      break;
    }
    Source* s = &sources[0];
    // Sound goes first only when it is strictly earlier or the video is used up; on a tie the
    // video wins. The two time bases differ, so the raw numbers cannot be compared directly.
    if (s->done || (!sources[1].done && av_compare_ts(sources[1].next->dts, sources[1].in->time_base,
                                                      s->next->dts, s->in->time_base) < 0))
      s = &sources[1];
    // Writing the header may have changed the output time base, so the packet's times are
    // converted to the one in force now.
    av_packet_rescale_ts(s->next, s->in->time_base, s->out->time_base);
    s->next->stream_index = s->out->index;
    // The byte position belonged to the input file; -1 marks it as unknown.
    s->next->pos = -1;
    if ((r = av_write_frame(m.out, s->next)) < 0) error = "write: " + averrortext(r);
    // av_write_frame leaves the packet with the caller, so it is released before advance() reads
    // the next one into it.
    av_packet_unref(s->next);
    advance(*s);
  }
  if (!error.empty()) return error;
  if ((r = av_write_trailer(m.out)) < 0) return "trailer: " + averrortext(r);
  // Closing writes out what is still buffered, so a write error may show up only here.
  if ((r = avio_closep(&m.out->pb)) < 0) return "close: " + averrortext(r);
  return {};
}
