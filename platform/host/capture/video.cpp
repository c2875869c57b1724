// Video recordings through FFmpeg's libraries: H.264 in MP4 or VP9 in
// WebM, 4:2:0 colour as every player and site takes it.
//
// Each picture is scaled as the window scales it (a 4:3 area of the frame,
// black bands beside it when the frame is wider or taller, the picture
// enlarged by a whole factor with nearest pixels and then smoothed to the
// area) and becomes one frame, stamped with the emulated time it first
// showed on a clock of 125875 Hz: the refresh rate is 25.175 MHz / (800 x
// 449) = 125875 / 1796 Hz, so a refresh lasts exactly 1796 ticks and the
// video plays at the PC's 70.086 Hz. Frames come only when the picture
// changed, each lasting until the next; the last until the end of the run.
//
// The comment with the run's options is known only at the end, and a WebM
// file takes its tags before its frames. So the coded frames go to a
// nameless file beside the recording during the run, and the container is
// written from it at the end; the recording's name is held from the start.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/host/capture/encoder.h"
#include "platform/host/capture/ffmpeg.h"
#include "platform/host/capture/file.h"
#include "platform/host/scale.h"
#include "platform/host/scaler.h"

namespace host {
namespace {

constexpr AVRational kTick = {1, 125875};
constexpr AVRational kRefreshRate = {125875, 1796};
constexpr std::int64_t kKeepEvery = 1;
// A frame shorter than a refresh would not be seen at 70 Hz.
constexpr std::int64_t kShortest = pc::PeriodStart(1);
// A key frame at least every 5 s, for seeking.
constexpr int kKeyFrameEvery = 350;
// The scaler never holds the enlarged picture, so unlike a window's
// texture it has no largest side.
constexpr int kNoLargestSide = std::numeric_limits<int>::max();

// The libraries, loaded by MakeVideoEncoder before any encoder exists.
const FfmpegApi& Ff() {
  std::string unused;
  return *LoadFfmpeg(unused);
}

std::int64_t Ticks(std::int64_t nanoseconds) {
  return Ff().av_rescale_q(nanoseconds, AVRational{1, 1'000'000'000}, kTick);
}

// Threads for the codec and the colour conversion: more than eight add
// memory (a frame each) and little speed.
int Threads() { return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u)); }

std::string AvError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  Ff().av_strerror(code, text, sizeof text);
  return text;
}

// The format's codec and its settings: x264's default quality at a fast
// preset; VP9 at the slowest real-time speed that still codes a flight
// over the landscape in less time than it lasts (its "good" speeds take
// several times longer), at a quality that keeps edges of single pixels.
struct Format {
  const char* container;
  const char* encoder;
  std::vector<std::pair<const char*, const char*>> settings;
};

const Format& FormatOf(RecordFormat format) {
  static const Format kMp4 = {"mp4", "libx264", {{"preset", "veryfast"}, {"crf", "23"}}};
  static const Format kWebm = {
      "webm",
      "libvpx-vp9",
      {{"deadline", "realtime"}, {"cpu-used", "6"}, {"row-mt", "1"}, {"crf", "36"}}};
  return format == RecordFormat::kMp4 ? kMp4 : kWebm;
}

// A coded frame as the nameless file holds it: these fields, then its bytes.
struct PacketHeader {
  std::int64_t pts = 0;
  std::int64_t dts = 0;
  std::int32_t flags = 0;
  std::int32_t size = 0;
};

bool ReadAll(int descriptor, void* data, std::size_t size) {
  auto* bytes = static_cast<unsigned char*>(data);
  while (size > 0) {
    const ssize_t got = read(descriptor, bytes, size);
    if (got <= 0) return false;
    bytes += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

class VideoEncoder final : public Encoder {
 public:
  VideoEncoder(std::string path, const Format& format, VideoSize size)
      : path_(std::move(path)), format_(format), size_{size.width, size.height} {}

  ~VideoEncoder() override {
    Remove();
    Ff().sws_freeContext(convert_);
    Ff().av_frame_free(&frame_);
    Ff().av_frame_free(&canvas_);
    Ff().av_packet_free(&packet_);
    Ff().avcodec_free_context(&codec_);
  }

  // Holds the name, opens the codec and the pictures; false with why()
  // set.
  bool Open() {
    OutputFile held;
    if (!held.Create(path_, OutputFile::Existing::kRefuse)) return Failed(held.why());
    held_ = true;
    held.Close();
    if (!spool_.CreateUnnamed(path_)) return Failed(spool_.why());
    return OpenCodec() && OpenPictures() && OpenConversion();
  }

  std::int64_t keepEvery() const override { return kKeepEvery; }
  std::int64_t shortest() const override { return kShortest; }

  bool Add(const pc::Picture& picture, const Damage&, std::int64_t start,
           std::int64_t end) override {
    Draw(picture);
    if (Ff().av_frame_make_writable(frame_) < 0) return Failed("out of memory");
    if (const int error = Ff().sws_scale_frame(convert_, frame_, canvas_); error < 0)
      return Failed(AvError(error));
    frame_->pts = Ticks(start);
    starts_.push_back(frame_->pts);
    end_ = Ticks(end);
    return Encode(frame_);
  }

  bool Finish(const std::string& comment) override {
    if (!Encode(nullptr) || !spool_.Flush()) return false;
    if (!Mux(comment)) {
      Remove();
      return false;
    }
    held_ = false;  // complete: Remove leaves it
    return true;
  }

  void Remove() override {
    spool_.Remove();
    if (held_) std::remove(path_.c_str());
    held_ = false;
  }

  const std::string& why() const override { return why_; }

 private:
  bool Failed(const std::string& why) {
    if (why_.empty()) why_ = why;
    return false;
  }

  bool OpenCodec() {
    const AVCodec* codec = Ff().avcodec_find_encoder_by_name(format_.encoder);
    if (codec == nullptr)
      return Failed(std::string("this FFmpeg has no ") + format_.encoder + " encoder");
    const AVOutputFormat* container = Ff().av_guess_format(format_.container, nullptr, nullptr);
    if (container == nullptr) return Failed(std::string("this FFmpeg has no ") + format_.container);
    codec_ = Ff().avcodec_alloc_context3(codec);
    if (codec_ == nullptr) return Failed("out of memory");
    codec_->width = size_.width;
    codec_->height = size_.height;
    codec_->pix_fmt = AV_PIX_FMT_YUV420P;
    codec_->time_base = kTick;
    codec_->framerate = kRefreshRate;
    codec_->gop_size = kKeyFrameEvery;
    codec_->thread_count = Threads();
    codec_->color_range = AVCOL_RANGE_MPEG;
    codec_->colorspace = AVCOL_SPC_BT709;
    codec_->color_primaries = AVCOL_PRI_BT709;
    codec_->color_trc = AVCOL_TRC_BT709;
    if ((container->flags & AVFMT_GLOBALHEADER) != 0) codec_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    for (const auto& [name, value] : format_.settings)
      Ff().av_opt_set(codec_->priv_data, name, value, 0);
    if (const int error = Ff().avcodec_open2(codec_, codec, nullptr); error < 0)
      return Failed(AvError(error));
    return true;
  }

  // The frame the codec takes, the canvas it is converted from (black
  // where the picture leaves bands), and the coded frames' packet.
  bool OpenPictures() {
    frame_ = Ff().av_frame_alloc();
    canvas_ = Ff().av_frame_alloc();
    packet_ = Ff().av_packet_alloc();
    if (frame_ == nullptr || canvas_ == nullptr || packet_ == nullptr)
      return Failed("out of memory");
    frame_->format = codec_->pix_fmt;
    canvas_->format = AV_PIX_FMT_0RGB32;
    for (AVFrame* picture : {frame_, canvas_}) {
      picture->width = size_.width;
      picture->height = size_.height;
      if (Ff().av_frame_get_buffer(picture, 0) < 0) return Failed("out of memory");
    }
    for (int y = 0; y < size_.height; ++y)
      std::fill_n(canvas_->data[0] + static_cast<std::ptrdiff_t>(y) * canvas_->linesize[0],
                  size_.width * sizeof(std::uint32_t), 0);
    return true;
  }

  // RGB to the codec's BT.709 colours, limited range as video has it, in
  // bands on a few threads.
  bool OpenConversion() {
    convert_ = Ff().sws_alloc_context();
    if (convert_ == nullptr) return Failed("out of memory");
    const std::pair<const char*, std::int64_t> settings[] = {
        {"srcw", size_.width},       {"srch", size_.height}, {"src_format", AV_PIX_FMT_0RGB32},
        {"dstw", size_.width},       {"dsth", size_.height}, {"dst_format", AV_PIX_FMT_YUV420P},
        {"sws_flags", SWS_BILINEAR}, {"threads", Threads()}};
    for (const auto& [name, value] : settings) Ff().av_opt_set_int(convert_, name, value, 0);
    const int* bt709 = Ff().sws_getCoefficients(SWS_CS_ITU709);
    if (Ff().sws_init_context(convert_, nullptr, nullptr) < 0 ||
        Ff().sws_setColorspaceDetails(convert_, bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16) < 0)
      return Failed("no colour conversion to the codec's");
    return true;
  }

  // The picture into the canvas, scaled as the window scales it.
  void Draw(const pc::Picture& picture) {
    const Rect area = AspectRect(size_);
    const Size pictureSize{picture.width, picture.height};
    const Size areaSize{area.width, area.height};
    if (scaler_.picture() != pictureSize || scaler_.target() != areaSize) {
      scaler_.Prepare(pictureSize, areaSize, UpscaleFactor(pictureSize, areaSize, kNoLargestSide));
    }
    std::uint8_t* corner = canvas_->data[0] +
                           static_cast<std::ptrdiff_t>(area.y) * canvas_->linesize[0] +
                           static_cast<std::ptrdiff_t>(area.x) * sizeof(std::uint32_t);
    scaler_.Draw(picture.pixels.data(), corner, canvas_->linesize[0]);
  }

  // Sends a frame (nullptr: the end) and keeps the coded frames it gives.
  bool Encode(const AVFrame* frame) {
    if (const int error = Ff().avcodec_send_frame(codec_, frame); error < 0)
      return Failed(AvError(error));
    for (;;) {
      const int got = Ff().avcodec_receive_packet(codec_, packet_);
      if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
      if (got < 0) return Failed(AvError(got));
      const PacketHeader header{packet_->pts, packet_->dts, packet_->flags, packet_->size};
      const bool kept = spool_.Write(&header, sizeof header) &&
                        spool_.Write(packet_->data, static_cast<std::size_t>(packet_->size));
      Ff().av_packet_unref(packet_);
      if (!kept) return Failed(spool_.why());
    }
  }

  // How long the frame that starts at `pts` shows: until the next one, the
  // last until the end.
  std::int64_t Duration(std::int64_t pts) const {
    const auto next = std::upper_bound(starts_.begin(), starts_.end(), pts);
    return (next == starts_.end() ? end_ : *next) - pts;
  }

  // The container at the recording's name, from the nameless file.
  bool Mux(const std::string& comment) {
    AVFormatContext* out = nullptr;
    if (const int error =
            Ff().avformat_alloc_output_context2(&out, nullptr, format_.container, path_.c_str());
        error < 0)
      return Failed(AvError(error));
    const bool written = WriteContainer(out, comment);
    if (out->pb != nullptr) {
      if (out->pb->error < 0) Failed(AvError(out->pb->error));
      if (const int error = Ff().avio_closep(&out->pb); error < 0) Failed(AvError(error));
    }
    Ff().avformat_free_context(out);
    return written && why_.empty();
  }

  bool WriteContainer(AVFormatContext* out, const std::string& comment) {
    AVStream* stream = Ff().avformat_new_stream(out, nullptr);
    if (stream == nullptr) return Failed("out of memory");
    Ff().avcodec_parameters_from_context(stream->codecpar, codec_);
    stream->time_base = kTick;
    stream->avg_frame_rate = kRefreshRate;
    Ff().av_dict_set(&out->metadata, "comment", comment.c_str(), 0);
    if (const int error = Ff().avio_open(&out->pb, path_.c_str(), AVIO_FLAG_WRITE); error < 0)
      return Failed(AvError(error));
    AVDictionary* settings = nullptr;
    // Players on the web start before the whole file has come.
    if (std::string_view(format_.container) == "mp4")
      Ff().av_dict_set(&settings, "movflags", "+faststart", 0);
    const int header = Ff().avformat_write_header(out, &settings);
    Ff().av_dict_free(&settings);
    if (header < 0) return Failed(AvError(header));
    if (lseek(spool_.descriptor(), 0, SEEK_SET) != 0) return Failed("cannot read the frames back");
    AVPacket* packet = Ff().av_packet_alloc();
    if (packet == nullptr) return Failed("out of memory");
    bool written = true;
    PacketHeader kept;
    while (written && ReadAll(spool_.descriptor(), &kept, sizeof kept)) {
      written = Ff().av_new_packet(packet, kept.size) == 0 &&
                ReadAll(spool_.descriptor(), packet->data, static_cast<std::size_t>(kept.size));
      if (!written) {
        Failed("cannot read the frames back");
        break;
      }
      packet->pts = kept.pts;
      packet->dts = kept.dts;
      packet->flags = kept.flags;
      packet->duration = Duration(kept.pts);
      Ff().av_packet_rescale_ts(packet, kTick, stream->time_base);
      if (const int error = Ff().av_write_frame(out, packet); error < 0)
        written = Failed(AvError(error));
      Ff().av_packet_unref(packet);
    }
    Ff().av_packet_free(&packet);
    if (!written) return false;
    if (const int error = Ff().av_write_trailer(out); error < 0) return Failed(AvError(error));
    return true;
  }

  std::string path_;
  const Format& format_;
  Size size_;
  bool held_ = false;  // the recording's name is ours
  OutputFile spool_;   // the coded frames during the run
  AVCodecContext* codec_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;
  SwsContext* convert_ = nullptr;
  Scaler scaler_;
  AVFrame* canvas_ = nullptr;         // the frame as 0xRRGGBB, black bands included
  std::vector<std::int64_t> starts_;  // every frame's start, ticks
  std::int64_t end_ = 0;              // the last frame's end, ticks
  std::string why_;
};

}  // namespace

std::unique_ptr<Encoder> MakeVideoEncoder(const std::string& path, RecordFormat format,
                                          VideoSize size, std::string& error) {
  std::string why;
  if (LoadFfmpeg(why) == nullptr) {
    error = "cannot record to '" + path + "': " + why +
            " (install Debian's libavcodec59, libavformat59, libswscale6 and libavutil57)";
    return nullptr;
  }
  // The libraries' own messages would say again what the one line says.
  Ff().av_log_set_level(AV_LOG_QUIET);
  auto encoder = std::make_unique<VideoEncoder>(path, FormatOf(format), size);
  if (!encoder->Open()) {
    error = "cannot record to '" + path + "': " + encoder->why();
    return nullptr;
  }
  return encoder;
}

}  // namespace host
