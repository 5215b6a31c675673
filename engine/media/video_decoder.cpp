/*
 * Opens a local video file with FFmpeg and hands out its frames one at a time as RGBA pixels with
 * a time in seconds. Open loads the libraries and builds an Impl step by step, so a failed step
 * only has to return and ~Impl frees what exists. ReadFrame pulls frames from the codec, feeding
 * it packets when it asks for more, and passes each frame to Convert. Rewind moves the file, the
 * codec and the counters back together, so reading starts over.
 */
#include "engine/media/video_decoder.hpp"

#include <string>
#include <string_view>

#include "engine/core/shared_library.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace kribble {
namespace {

// FFmpeg is loaded when the first video is opened, not when the program starts: its libraries pull
// in a hundred more, which would slow every start, also of runs that never play a video.
#define KRIBBLE_FFMPEG_FUNCTIONS(X) \
  X(avutil, av_strerror) \
  X(avutil, av_frame_alloc) \
  X(avutil, av_frame_free) \
  X(avutil, av_frame_unref) \
  X(avutil, av_dict_set) \
  X(avutil, av_dict_free) \
  X(avutil, av_log_set_level) \
  X(avcodec, av_packet_alloc) \
  X(avcodec, av_packet_free) \
  X(avcodec, av_packet_unref) \
  X(avcodec, avcodec_free_context) \
  X(avcodec, avcodec_alloc_context3) \
  X(avcodec, avcodec_parameters_to_context) \
  X(avcodec, avcodec_open2) \
  X(avcodec, avcodec_receive_frame) \
  X(avcodec, avcodec_send_packet) \
  X(avcodec, avcodec_flush_buffers) \
  X(avformat, avformat_close_input) \
  X(avformat, avformat_alloc_context) \
  X(avformat, avformat_open_input) \
  X(avformat, avformat_find_stream_info) \
  X(avformat, av_find_best_stream) \
  X(avformat, av_guess_frame_rate) \
  X(avformat, av_read_frame) \
  X(avformat, av_seek_frame) \
  X(avformat, avformat_seek_file) \
  X(swscale, sws_freeContext) \
  X(swscale, sws_getCachedContext) \
  X(swscale, sws_scale)

// Each entry of the list becomes a pointer with the name and type that FFmpeg's headers give the
// function, so calls through it are type-checked like direct ones.
struct FfmpegLibrary {
#define KRIBBLE_DECLARE(lib, name) decltype(&::name) name = nullptr;
  KRIBBLE_FFMPEG_FUNCTIONS(KRIBBLE_DECLARE)
#undef KRIBBLE_DECLARE
  std::string error;  // why it could not be loaded
};

// The libraries of the major versions these headers describe, loaded once for the whole process:
// decoders may live until its end.
const FfmpegLibrary& LoadFfmpeg() {
  static const FfmpegLibrary library = [] {
    FfmpegLibrary l;
    auto open = [&](const char* stem, int major) {
      // A major version of 60, say, gives libavcodec.so.60. It must match the headers because this
      // code reads fields of FFmpeg's structs directly, and their layout may change between major
      // versions.
      return OpenSharedLibrary(std::string("lib") + stem + ".so." + std::to_string(major), l.error);
    };
    void* avutil = open("avutil", LIBAVUTIL_VERSION_MAJOR);
    void* avcodec = open("avcodec", LIBAVCODEC_VERSION_MAJOR);
    void* avformat = open("avformat", LIBAVFORMAT_VERSION_MAJOR);
    void* swscale = open("swscale", LIBSWSCALE_VERSION_MAJOR);
#define KRIBBLE_RESOLVE(lib, name) ResolveFunction(lib, #name, l.name, l.error);
    KRIBBLE_FFMPEG_FUNCTIONS(KRIBBLE_RESOLVE)
#undef KRIBBLE_RESOLVE
    if (l.error.empty()) {
      l.av_log_set_level(AV_LOG_QUIET);  // failures come back as messages
    } else {
      l.error = "FFmpeg: " + l.error;
    }
    return l;
  }();
  return library;
}

// Only called once LoadFfmpeg() succeeded (a decoder exists only then).
const FfmpegLibrary& Av() { return LoadFfmpeg(); }

constexpr double kFallbackFrameRate = 25;
// A stream of nothing but undecodable packets is given up on instead of read to its end.
constexpr int kMaxBadPacketsInARow = 100;

std::string AvError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  Av().av_strerror(code, text, sizeof text);
  return text;
}

// Video frames keep the wider bound they always had (an 8K stream is a plausible video, not a hostile
// picture); each frame is converted into a buffer that is reused.
bool VideoSizeAllowed(long long width, long long height) {
  constexpr long long kMaxSide = 16384;
  constexpr unsigned long long kMaxBytes = 256ull << 20;
  // Bounding the sides first keeps the product far from overflow. For square pictures the byte
  // limit is the tighter one: 8192 x 8192 x 4 is exactly 256 MiB and passes, while 16384 x 16384
  // would need 1 GiB.
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return false;
  return static_cast<unsigned long long>(width) * static_cast<unsigned long long>(height) * 4 <= kMaxBytes;
}

// FFmpeg calls this during blocking work and gives up when it returns 1, which ReadFrame sees as
// AVERROR_EXIT. The flag is held by pointer, so it must outlive the decoder.
int InterruptRequested(void* opaque) { return static_cast<const std::atomic<bool>*>(opaque)->load() ? 1 : 0; }

}  // namespace

struct VideoDecoder::Impl {
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  SwsContext* scaler = nullptr;
  int stream = -1;
  double timeBase = 0;
  // The stream's start in time base ticks; frame times count from it.
  int64_t startPts = 0;
  double frameRate = kFallbackFrameRate;
  // Set once the codec is sent the null packet that ends its input; no more packets are read until
  // Rewind.
  bool draining = false;
  int64_t framesRead = 0;

  // These FFmpeg functions accept null pointers, so an Impl that Open left half built can be
  // destroyed too.
  ~Impl() {
    Av().sws_freeContext(scaler);
    Av().av_frame_free(&frame);
    Av().av_packet_free(&packet);
    Av().avcodec_free_context(&codec);
    Av().avformat_close_input(&format);
  }

  Status Convert(VideoFrame& out) {
    if (!VideoSizeAllowed(frame->width, frame->height)) return Error{"video frame size is out of range"};
    // out.width and out.height are both request and answer: zero takes the frame's own size. As
    // the size is written back, a VideoFrame that is reused keeps its first size, and later frames
    // are scaled to it.
    const int width = out.width > 0 ? out.width : frame->width;
    const int height = out.height > 0 ? out.height : frame->height;
    if (!VideoSizeAllowed(width, height)) return Error{"target size is out of range"};
    // The old context is reused when sizes and format are unchanged and freed otherwise, so the
    // result has to replace scaler.
    scaler = Av().sws_getCachedContext(scaler, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                  width, height, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!scaler) return Error{"cannot convert this video's pixel format"};
    out.width = width;
    out.height = height;
    out.rgba.resize(size_t(width) * size_t(height) * 4);
    uint8_t* planes[4] = {out.rgba.data(), nullptr, nullptr, nullptr};
    int strides[4] = {width * 4, 0, 0, 0};
    Av().sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);

    const int64_t pts = frame->best_effort_timestamp;
    // With a time base of 1/90000 and startPts 3600, a pts of 183600 gives 180000 / 90000 = 2
    // seconds. Without a timestamp the frame count stands in: 50 frames already read at 25 a
    // second also give 2.
    out.time = pts == AV_NOPTS_VALUE ? double(framesRead) / frameRate : double(pts - startPts) * timeBase;
    ++framesRead;
    return Status::Ok();
  }
};

VideoDecoder::VideoDecoder(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
VideoDecoder::~VideoDecoder() = default;

int VideoDecoder::width() const { return impl_->codec->width; }
int VideoDecoder::height() const { return impl_->codec->height; }
double VideoDecoder::frameRate() const { return impl_->frameRate; }

Result<std::unique_ptr<VideoDecoder>> VideoDecoder::Open(const std::string& url, const std::atomic<bool>* cancel) {
  if (const std::string& error = LoadFfmpeg().error; !error.empty()) return Error{"video: " + error};

  std::string path = url;
  if (std::string_view(url).starts_with("file://")) {
    path = url.substr(7);
  } else if (url.find("://") != std::string::npos) {
    return Error{"only local video files can be played: " + url};
  }
  if (path.empty()) return Error{"no video file given"};

  auto impl = std::make_unique<Impl>();
  impl->format = Av().avformat_alloc_context();
  impl->packet = Av().av_packet_alloc();
  impl->frame = Av().av_frame_alloc();
  if (!impl->format || !impl->packet || !impl->frame) return Error{"out of memory opening " + path};
  // Set before opening, so that a cancel can also end a slow avformat_open_input.
  if (cancel) impl->format->interrupt_callback = AVIOInterruptCB{InterruptRequested, const_cast<std::atomic<bool>*>(cancel)};

  // Only plain files: a crafted playlist must not make the player open network connections.
  AVDictionary* options = nullptr;
  Av().av_dict_set(&options, "protocol_whitelist", "file", 0);
  // On failure this call frees the context and nulls the pointer, so ~Impl does not close it
  // again.
  int rc = Av().avformat_open_input(&impl->format, path.c_str(), nullptr, &options);
  Av().av_dict_free(&options);
  if (rc < 0) return Error{"cannot open video " + path + ": " + AvError(rc)};
  rc = Av().avformat_find_stream_info(impl->format, nullptr);
  if (rc < 0) return Error{"cannot read video " + path + ": " + AvError(rc)};

  const AVCodec* decoder = nullptr;
  rc = Av().av_find_best_stream(impl->format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
  if (rc == AVERROR_STREAM_NOT_FOUND) return Error{"no video stream in " + path};
  if (rc < 0 || !decoder) return Error{"no decoder for the video in " + path};
  impl->stream = rc;
  AVStream* stream = impl->format->streams[rc];
  for (unsigned i = 0; i < impl->format->nb_streams; ++i) {
    if (int(i) != impl->stream) impl->format->streams[i]->discard = AVDISCARD_ALL;
  }

  impl->codec = Av().avcodec_alloc_context3(decoder);
  if (!impl->codec) return Error{"out of memory opening " + path};
  rc = Av().avcodec_parameters_to_context(impl->codec, stream->codecpar);
  if (rc < 0) return Error{"cannot set up the decoder for " + path + ": " + AvError(rc)};
  impl->codec->thread_count = 0;  // as many as the machine has
  rc = Av().avcodec_open2(impl->codec, decoder, nullptr);
  if (rc < 0) return Error{"cannot open the decoder for " + path + ": " + AvError(rc)};
  if (!VideoSizeAllowed(impl->codec->width, impl->codec->height)) {
    return Error{"video picture size is out of range in " + path};
  }

  AVRational rate = Av().av_guess_frame_rate(impl->format, stream, nullptr);
  // A rate of 30000/1001 gives about 29.97. A missing or absurd rate leaves kFallbackFrameRate in
  // place, so Convert does not divide by zero.
  if (rate.num > 0 && rate.den > 0 && av_q2d(rate) <= 1000) impl->frameRate = av_q2d(rate);
  impl->timeBase = av_q2d(stream->time_base);
  impl->startPts = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
  return std::unique_ptr<VideoDecoder>(new VideoDecoder(std::move(impl)));
}

Result<bool> VideoDecoder::ReadFrame(VideoFrame& frame) {
  Impl& d = *impl_;
  int badPackets = 0;
  while (true) {
    // Frames are asked for first, since one packet may yield several or none; only EAGAIN leads on
    // to reading another packet.
    int rc = Av().avcodec_receive_frame(d.codec, d.frame);
    if (rc == 0) {
      Status converted = d.Convert(frame);
      Av().av_frame_unref(d.frame);
      if (!converted) return Error{converted.error()};
      return true;
    }
    if (rc == AVERROR_EOF) return false;
    if (rc != AVERROR(EAGAIN)) return Error{"cannot decode video: " + AvError(rc)};
    if (d.draining) return false;

    rc = Av().av_read_frame(d.format, d.packet);
    if (rc == AVERROR_EXIT) return Error{"video reading was cancelled"};
    if (rc < 0) {
      // The end of the file, or of its readable part: hand out what the decoder still holds.
      d.draining = true;
      Av().avcodec_send_packet(d.codec, nullptr);
      continue;
    }
    if (d.packet->stream_index != d.stream) {
      Av().av_packet_unref(d.packet);
      continue;
    }
    rc = Av().avcodec_send_packet(d.codec, d.packet);
    // The codec keeps its own reference to what it needs, so the packet is released whether or not
    // it was accepted.
    Av().av_packet_unref(d.packet);
    // A damaged packet is skipped; the decoder conceals what it can.
    if (rc < 0 && rc != AVERROR(EAGAIN) && ++badPackets > kMaxBadPacketsInARow) {
      return Error{"cannot decode video: " + AvError(rc)};
    }
    if (rc == 0) badPackets = 0;
  }
}

Status VideoDecoder::Rewind() {
  Impl& d = *impl_;
  // Seeking backward lands on a keyframe at or before the start, from which decoding can begin. If
  // that fails, the next line seeks the file as a whole to a point no later than 0.
  int rc = Av().av_seek_frame(d.format, d.stream, d.startPts, AVSEEK_FLAG_BACKWARD);
  if (rc < 0) rc = Av().avformat_seek_file(d.format, -1, INT64_MIN, 0, 0, 0);
  if (rc < 0) return Error{"cannot go back to the start of the video: " + AvError(rc)};
  // Drops what the codec buffered from the old position and ends its drained state; without this,
  // a codec that reached its end would keep answering AVERROR_EOF.
  Av().avcodec_flush_buffers(d.codec);
  d.draining = false;
  d.framesRead = 0;
  return Status::Ok();
}

}  // namespace kribble
