/*
 * Creates the media files that the video tests play: an MP4 of solid colours through FFmpeg, and a
 * silent WAV written byte by byte. For the video, each colour fills an RGBA buffer, is converted
 * to YUV and sent to the encoder, and Drain then moves the finished packets into the file. Writer
 * owns the FFmpeg objects, so an error can return from any step without leaking.
 */
#include "tests/engine/media/video_writer.hpp"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace kribble::testing {
namespace {

// The pointers start as null and FFmpeg's free functions accept null, so the destructor works
// however far the set-up got. Pass it by reference: a copy would free everything twice.
struct Writer {
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  SwsContext* scaler = nullptr;
  ~Writer() {
    sws_freeContext(scaler);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&codec);
    if (format) {
      // avformat_free_context does not close the file, so this has to come first.
      if (format->pb) avio_closep(&format->pb);
      avformat_free_context(format);
    }
  }
};

Status Fail(const char* what, int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return Error{std::string(what) + ": " + text};
}

Status Drain(Writer& w, AVStream* stream) {
  while (true) {
    int rc = avcodec_receive_packet(w.codec, w.packet);
    // Neither is a failure: EAGAIN means that the encoder wants another frame, EOF that it has
    // been flushed and is empty.
    if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return Status::Ok();
    if (rc < 0) return Fail("receive packet", rc);
    // Without a duration the muxer's edit list would end before the last frame.
    w.packet->duration = 1;
    // Comes after setting the duration, because it converts that as well. The muxer may have
    // picked a finer time base than the encoder's: at 1/10240, frame 3 of a 10 fps video would
    // become 3072.
    av_packet_rescale_ts(w.packet, w.codec->time_base, stream->time_base);
    w.packet->stream_index = stream->index;
    // Takes over the packet's data and leaves the packet blank, ready for the next round.
    rc = av_interleaved_write_frame(w.format, w.packet);
    if (rc < 0) return Fail("write packet", rc);
  }
}

}  // namespace

Status WriteTestVideo(const std::string& path, int width, int height, int framesPerSecond,
                      const std::vector<Color32>& frameColours) {
  Writer w;
  int rc = avformat_alloc_output_context2(&w.format, nullptr, "mp4", path.c_str());
  if (rc < 0) return Fail("output context", rc);
  const AVCodec* encoder = avcodec_find_encoder_by_name("mpeg4");
  if (!encoder) return Error{"no mpeg4 encoder"};
  AVStream* stream = avformat_new_stream(w.format, nullptr);
  w.codec = avcodec_alloc_context3(encoder);
  w.codec->width = width;
  w.codec->height = height;
  w.codec->time_base = AVRational{1, framesPerSecond};
  w.codec->framerate = AVRational{framesPerSecond, 1};
  w.codec->pix_fmt = AV_PIX_FMT_YUV420P;
  w.codec->gop_size = 4;
  // Without B-frames, packets leave the encoder in display order.
  w.codec->max_b_frames = 0;
  // A constant, low quantiser instead of a bit rate keeps the decoded colours close to the ones
  // asked for.
  w.codec->flags |= AV_CODEC_FLAG_QSCALE;
  w.codec->global_quality = FF_QP2LAMBDA * 2;
  // MP4 keeps the codec's headers in the container. The flag must be set before the encoder is
  // opened, and the parameters copied after that, when the headers exist.
  if (w.format->oformat->flags & AVFMT_GLOBALHEADER) w.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if ((rc = avcodec_open2(w.codec, encoder, nullptr)) < 0) return Fail("open encoder", rc);
  if ((rc = avcodec_parameters_from_context(stream->codecpar, w.codec)) < 0) return Fail("parameters", rc);
  stream->time_base = w.codec->time_base;
  if ((rc = avio_open(&w.format->pb, path.c_str(), AVIO_FLAG_WRITE)) < 0) return Fail("open file", rc);
  if ((rc = avformat_write_header(w.format, nullptr)) < 0) return Fail("header", rc);

  w.frame = av_frame_alloc();
  w.packet = av_packet_alloc();
  w.frame->format = AV_PIX_FMT_YUV420P;
  w.frame->width = width;
  w.frame->height = height;
  // Format, width and height must be set first, since the buffer's size follows from them.
  if ((rc = av_frame_get_buffer(w.frame, 0)) < 0) return Fail("frame buffer", rc);
  w.scaler = sws_getContext(width, height, AV_PIX_FMT_RGBA, width, height, AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr,
                            nullptr, nullptr);
  std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4);
  for (size_t i = 0; i < frameColours.size(); ++i) {
    const Color32 c = frameColours[i];
    for (size_t p = 0; p < rgba.size(); p += 4) {
      rgba[p] = c.r;
      rgba[p + 1] = c.g;
      rgba[p + 2] = c.b;
      rgba[p + 3] = 255;
    }
    // The encoder may still hold a reference to the previous picture; this gives the frame a
    // buffer of its own before it is overwritten.
    if ((rc = av_frame_make_writable(w.frame)) < 0) return Fail("writable frame", rc);
    const uint8_t* planes[1] = {rgba.data()};
    const int strides[1] = {width * 4};
    sws_scale(w.scaler, planes, strides, 0, height, w.frame->data, w.frame->linesize);
    // Counted in units of the codec's time base, one frame each: at 10 fps, frame 3 is due at 0.3
    // s.
    w.frame->pts = int64_t(i);
    if ((rc = avcodec_send_frame(w.codec, w.frame)) < 0) return Fail("send frame", rc);
    if (Status s = Drain(w, stream); !s) return s;
  }
  // A null frame tells the encoder that no more input follows, so the next Drain gets what it
  // still holds.
  if ((rc = avcodec_send_frame(w.codec, nullptr)) < 0) return Fail("flush", rc);
  if (Status s = Drain(w, stream); !s) return s;
  // Writes the MP4's index, without which the file cannot be played, so it must follow the last
  // packet.
  if ((rc = av_write_trailer(w.format)) < 0) return Fail("trailer", rc);
  return Status::Ok();
}

void WriteSilentWav(const std::string& path) {
  const uint32_t rate = 8000, samples = 800;
  auto le32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
  auto le16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
  // Mono, 16 bits at 8000 Hz: 800 samples take 1600 bytes and last 0.1 s. The RIFF size leaves out
  // its own first 8 bytes, so it is 44 - 8 + 1600 = 1636.
  std::string wav = "RIFF" + le32(36 + samples * 2) + "WAVEfmt " + le32(16) + le16(1) + le16(1) + le32(rate) +
                    le32(rate * 2) + le16(2) + le16(16) + "data" + le32(samples * 2) + std::string(samples * 2, '\0');
  std::ofstream(path, std::ios::binary) << wav;
}

bool NearVideoColour(Color32 a, Color32 b) {
  // Wide enough for the codec's colour shift, yet far below the roughly 200 steps that separate
  // the test colours in their main channels, so none passes for another.
  constexpr int tolerance = 18;
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance &&
         a.a == b.a;
}

}  // namespace kribble::testing
