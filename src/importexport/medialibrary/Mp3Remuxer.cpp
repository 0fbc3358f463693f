/*
 * Copies one audio stream from any input libavformat can read into a new mov file, without
 * touching the encoded data. toQuickTime() opens the input, sets up one output stream, then moves
 * packets across between header and trailer. Success and failure share one cleanup path, which
 * also removes a partial movie.
 */
#include "importexport/medialibrary/Mp3Remuxer.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace tarvo {

bool Mp3Remuxer::toQuickTime(const std::string& source, const std::string& movie, std::string* error) {
  const auto fail = [&](const char* why) {
    if (error) *error = why;
    return false;
  };
  AVFormatContext* in = nullptr;
  if (avformat_open_input(&in, source.c_str(), nullptr, nullptr) != 0)
    return fail("the song cannot be opened");
  AVFormatContext* out = nullptr;
  AVPacket* packet = av_packet_alloc();
  bool ok = false, began = false;
  // Holds the reason for a failure at the current stage, and changes once the input has proved
  // readable.
  const char* why = "the song cannot be read";
  // A loop that runs once, so that each `break` reaches the same cleanup below.
  do {
    if (avformat_find_stream_info(in, nullptr) < 0) break;
    const int index = av_find_best_stream(in, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (index < 0) break;
    AVStream* inStream = in->streams[index];
    why = "the movie cannot be written";
    if (avformat_alloc_output_context2(&out, nullptr, "mov", movie.c_str()) < 0 || !out) break;
    AVStream* outStream = avformat_new_stream(out, nullptr);
    if (!outStream || avcodec_parameters_copy(outStream->codecpar, inStream->codecpar) < 0) break;
    // The tag copied from the source belongs to its container; zero lets the mov muxer choose its
    // own.
    outStream->codecpar->codec_tag = 0;
    // Only a request: writing the header may change the output time base, so the packets below are
    // rescaled to the value it then holds.
    outStream->time_base = inStream->time_base;
    if (avio_open(&out->pb, movie.c_str(), AVIO_FLAG_WRITE) < 0) break;
    began = true;
    if (avformat_write_header(out, nullptr) < 0) break;
    bool written = true;
    while (written && av_read_frame(in, packet) >= 0) {
      if (packet->stream_index == index) {
        av_packet_rescale_ts(packet, inStream->time_base, outStream->time_base);
        // The output has a single stream, number 0, whatever the audio's index was in the input;
        // cover art and other streams are skipped.
        packet->stream_index = 0;
        packet->pos = -1;
        written = av_interleaved_write_frame(out, packet) >= 0;
      }
      // Releases skipped packets too, so the one packet can be reused for the next read.
      av_packet_unref(packet);
    }
    // The mov trailer writes the index and completes the data atom's size, so a movie without it
    // does not count as a success.
    ok = written && av_write_trailer(out) == 0;
  } while (false);
  av_packet_free(&packet);
  if (out) {
    // avformat_free_context does not close the file, so it is closed first.
    if (out->pb) avio_closep(&out->pb);
    avformat_free_context(out);
  }
  avformat_close_input(&in);
  if (!ok) {
    // Only a movie this call began writing is its own to remove.
    if (began) std::remove(movie.c_str());
    return fail(why);
  }
  return true;
}

}  // namespace tarvo
