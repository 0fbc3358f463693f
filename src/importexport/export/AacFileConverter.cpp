// WAVE to AAC converter: see AacFileConverter.h.
#include "importexport/export/AacFileConverter.h"

#include <fcntl.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "platform/audio/LibraryChatter.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/OwnEntries.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/ThreadName.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

namespace {

// Both the rate the encoder runs at and the only one convert accepts from a source, since nothing
// here resamples.
constexpr int kRate = 44100;
constexpr int kBitRate = 192000;

std::string averror(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

// Owns what one conversion opens, and closes it on every path.
struct Encoder {
  SNDFILE* in = nullptr;
  AVFormatContext* out = nullptr;
  AVCodecContext* codec = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  // The pointers start as null and the FFmpeg free calls accept that, so this works after a return
  // at any stage. The output's I/O handle is closed first because avformat_free_context does not
  // close it.
  ~Encoder() {
    if (in) sf_close(in);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&codec);
    if (out) {
      if (out->pb) avio_closep(&out->pb);
      avformat_free_context(out);
    }
  }
  // Sends one frame (null: flush) and writes what comes out.
  int encode(AVFrame* f, AVStream* stream) {
    int r = avcodec_send_frame(codec, f);
    if (r < 0) return r;
    // One frame in does not mean one packet out: the encoder may hold frames back or deliver
    // several packets, so it is drained after each send.
    while ((r = avcodec_receive_packet(codec, packet)) >= 0) {
      // Packets come stamped in the codec's time base, but writing the header may have given the
      // stream another one.
      av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
      packet->stream_index = stream->index;
      r = av_interleaved_write_frame(out, packet);
      if (r < 0) return r;
    }
    // EAGAIN means the encoder wants more input and EOF that a flush is complete; neither is a
    // failure.
    return r == AVERROR(EAGAIN) || r == AVERROR_EOF ? 0 : r;
  }
};

// The ".part" file a conversion writes before it renames it into place. It is
// made here, exclusively, so it is never a file someone else had: a name
// already taken is taken over only when it is the app's own to remove (one an
// earlier conversion left in the app's folder). It goes on every path but
// the one that renames it.
class PartFile {
 public:
  explicit PartFile(std::string path) : path_(std::move(path)) {}
  ~PartFile() {
    if (made_ && !kept_) ::unlink(path_.c_str());
  }
  PartFile(const PartFile&) = delete;
  PartFile& operator=(const PartFile&) = delete;
  bool make() {
    for (int tries = 0; tries < 2; ++tries) {
      // O_EXCL makes the call fail on any existing name, even a link, instead of opening what is
      // there.
      const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd >= 0) {
        ::close(fd);
        // Set only once this object has created the file, so the destructor never unlinks one that
        // it was refused.
        return made_ = true;
      }
      // Only a taken name is worth the second try, and only after its removal; a missing folder,
      // for example, fails at once.
      if (errno != EEXIST || !tarvo::OwnEntries::remove(path_)) return false;
    }
    return false;
  }
  void keep() { kept_ = true; }

 private:
  std::string path_;
  bool made_ = false, kept_ = false;
};

}  // namespace

AacFileConverter::AacFileConverter(Delegate delegate, std::string source, std::string destination,
                                   uint64_t frameLimit)
    : delegate_(std::move(delegate)),
      source_(std::move(source)),
      destination_(std::move(destination)),
      frameLimit_(frameLimit) {}

AacFileConverter::~AacFileConverter() {
  cancel();
}

void AacFileConverter::start() {
  // A finished thread stays joinable until cancel() joins it, so a second start does nothing.
  // After cancel() the flag stays set, so one object serves for one conversion.
  if (worker_.joinable()) return;
  std::shared_ptr<Shared> shared = shared_;
  Delegate delegate = delegate_;
  worker_ = std::thread([shared, delegate, source = source_, destination = destination_, limit = frameLimit_] {
    auto report = [shared](std::function<void()> fn) {
      // The flag is read again on the main thread, so a report already queued when cancel() is
      // called there gets dropped. The shared state and the copied delegate keep queued reports
      // independent of the converter's lifetime.
      tarvo::RunLoop::main().performOnMain([shared, fn = std::move(fn)] {
        if (!shared->cancelled.load()) fn();
      });
    };
    const std::string error = convert(
        source, destination,
        [&](double f) {
          if (delegate.progress) report([delegate, f] { delegate.progress(f); });
        },
        shared->cancelled, limit);
    if (shared->cancelled.load()) return;
    if (error.empty()) {
      if (delegate.completed) report(delegate.completed);
    } else if (delegate.failed) {
      report([delegate, error] { delegate.failed(error); });
    }
  });
  tarvo::ThreadName::set(worker_, "aac-encoder");
}

void AacFileConverter::cancel() {
  // Set before the join; otherwise the join would wait for the whole conversion.
  shared_->cancelled = true;
  if (worker_.joinable()) worker_.join();  // its ".part" is gone with it
}

std::string AacFileConverter::convert(const std::string& source, const std::string& destination,
                                      const std::function<void(double)>& progress,
                                      const std::atomic<bool>& cancelled, uint64_t frameLimit) {
  const std::string part = destination + ".part";
  PartFile partFile(part);  // before the encoder: it goes after the encoder closed it
  Encoder e;
  SF_INFO info{};
  e.in = sf_open(source.c_str(), SFM_READ, &info);
  if (!e.in) return "cannot read " + source;
  if (info.samplerate != kRate || info.channels < 1 || info.channels > 2 || info.frames <= 0)
    return "unsupported source " + source;
  // With kWholeFile the file's own length wins. A source of 441,000 frames with a limit of 88,200
  // gives its first two seconds.
  const int64_t total = int64_t(std::min<uint64_t>(uint64_t(info.frames), frameLimit));
  if (total == 0) return "nothing to convert";

  const AVCodec* aac = avcodec_find_encoder_by_name("aac");
  if (!aac) return "no AAC encoder";
  LibraryChatter::install();
  // The muxer is named and given the final ".m4a" name, which it checks; the
  // bytes go to the ".part" file opened below.
  if (avformat_alloc_output_context2(&e.out, nullptr, "ipod", destination.c_str()) < 0 || !e.out)
    return "no ipod muxer";
  AVStream* stream = avformat_new_stream(e.out, nullptr);
  e.codec = avcodec_alloc_context3(aac);
  if (!stream || !e.codec) return "out of memory";
  e.codec->sample_rate = kRate;
  av_channel_layout_default(&e.codec->ch_layout, 2);
  // Planar floats: each channel has its own buffer, which is why the loop below splits the
  // interleaved samples.
  e.codec->sample_fmt = AV_SAMPLE_FMT_FLTP;
  e.codec->bit_rate = kBitRate;
  // One tick per sample, so a frame's pts is simply the count of samples before it.
  e.codec->time_base = AVRational{1, kRate};
  // Such a muxer wants the codec's setup data in the file header, and the encoder must know that
  // before it is opened.
  if (e.out->oformat->flags & AVFMT_GLOBALHEADER) e.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  int r = avcodec_open2(e.codec, aac, nullptr);
  if (r < 0) return "encoder: " + averror(r);
  avcodec_parameters_from_context(stream->codecpar, e.codec);
  stream->time_base = e.codec->time_base;
  // avio_open would truncate whatever has this name, so make() has to claim it first.
  if (!partFile.make() || (r = avio_open(&e.out->pb, part.c_str(), AVIO_FLAG_WRITE)) < 0)
    return "cannot write " + part;
  if ((r = avformat_write_header(e.out, nullptr)) < 0) return "header: " + averror(r);

  const int frameSize = e.codec->frame_size > 0 ? e.codec->frame_size : 1024;
  e.frame = av_frame_alloc();
  e.packet = av_packet_alloc();
  e.frame->nb_samples = frameSize;
  e.frame->format = AV_SAMPLE_FMT_FLTP;
  av_channel_layout_copy(&e.frame->ch_layout, &e.codec->ch_layout);
  if (av_frame_get_buffer(e.frame, 0) < 0) return "out of memory";

  std::vector<float> interleaved(size_t(frameSize) * size_t(info.channels));
  int64_t done = 0;
  int lastPercent = -1;
  while (done < total) {
    if (cancelled.load()) return "cancelled";
    // The last read is cut to what is left: 2,500 frames with a frame size of 1,024 go out as
    // 1,024, 1,024 and 452.
    const sf_count_t n = sf_readf_float(e.in, interleaved.data(), std::min<sf_count_t>(frameSize, total - done));
    if (n <= 0) break;
    // The encoder may still hold a reference to the buffer sent last; this gives the frame a
    // buffer of its own before it is overwritten.
    if (av_frame_make_writable(e.frame) < 0) return "out of memory";
    e.frame->nb_samples = int(n);
    float* l = reinterpret_cast<float*>(e.frame->data[0]);
    float* rr = reinterpret_cast<float*>(e.frame->data[1]);
    for (sf_count_t i = 0; i < n; ++i) {
      l[i] = interleaved[size_t(i * info.channels)];
      // With two channels this picks the second sample of the pair; with one the index equals i,
      // so a mono source sounds on both sides.
      rr[i] = interleaved[size_t(i * info.channels + info.channels - 1)];
    }
    e.frame->pts = done;
    done += n;
    if ((r = e.encode(e.frame, stream)) < 0) return "encode: " + averror(r);
    const int percent = int(100 * done / total);
    // Reports only when the whole percent changes: 441,000 frames take 431 rounds at 1,024 each
    // but give at most 101 reports, 0 to 100.
    if (percent != lastPercent && progress) progress(double(done) / double(total));
    lastPercent = percent;
  }
  // The flush brings out the frames still held by the encoder; the trailer has to follow it
  // because it completes the file's index of packets.
  if ((r = e.encode(nullptr, stream)) < 0 || (r = av_write_trailer(e.out)) < 0)
    return "finish: " + averror(r);
  // Closed before the rename, so that buffered bytes are written while the file still has its
  // ".part" name.
  avio_closep(&e.out->pb);
  // The last look at the flag: up to here a cancel leaves an existing destination untouched.
  if (cancelled.load()) return "cancelled";
  std::error_code ec;
  std::filesystem::rename(part, destination, ec);
  if (ec) return "cannot rename into " + destination;
  partFile.keep();
  return {};
}
