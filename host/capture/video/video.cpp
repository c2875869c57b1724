// Video recordings through FFmpeg's libraries: H.264 in MP4 or VP9 in
// WebM, 4:2:0 colour as every player and site takes it; and the archive,
// FFV1 in Matroska, lossless RGB at the machine's own size.
//
// Each picture of an MP4 or WebM is scaled as the window scales it (a 4:3
// area of the frame, black bands beside it when the frame is wider or
// taller, the picture enlarged by a whole factor with nearest pixels and
// then smoothed to the area). The archive's frames are 2880x400, shown
// 4:3: each pixel of mode 13h is a block of 9x2, each of the text screen
// one of 4x1, so that both fill the same 4:3 picture, exactly. FFV1 keeps
// its picture size in the stream's header, so one stream has one size,
// and 2880x400 is the smallest that both sizes divide. It costs about
// three times the size and the time of the text screen's 720x400, where
// mode 13h was a box at the centre that players showed at 1.19:1.
//
// Every picture becomes one frame, stamped with the emulated time it first
// showed on a clock of 125875 Hz: the refresh rate is 25.175 MHz / (800 x
// 449) = 125875 / 1796 Hz, so a refresh lasts exactly 1796 ticks and the
// video plays at the PC's 70.086 Hz. Frames come only when the picture
// changed, each lasting until the next, or after a second unchanged; the
// last until the end of the run and its hold.
//
// During the run the recording's name holds the frames as they are coded,
// in a form that stays playable however the run ends: fragmented MP4 (a
// fragment a second), Matroska clusters of a second, on disk at least
// every two seconds. The comment with the run's options is known only at
// the end, and both containers take their tags before their frames; so at
// the end the whole container, with its comment, durations and an index
// for seeking, is written from the frames that file holds into a file
// without a name beside it, which then takes the recording's name. The
// end needs room for one more copy; when it cannot be written, the file
// the run wrote stays.
//
// The encoder makes every file itself; FFmpeg only writes into them and
// reads them, by the names /proc gives their descriptors (container.h).
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

#include "host/capture/encoder.h"
#include "host/capture/file.h"
#include "host/capture/formats.h"
#include "host/capture/video/codec.h"
#include "host/capture/video/container.h"
#include "host/capture/video/ffmpeg.h"
#include "host/shared/scale.h"
#include "host/shared/scaler.h"
#include "platform/clock.h"
#include "platform/picture.h"

namespace host {
namespace {

constexpr std::int64_t kKeepEvery = 1;
// A frame shorter than a refresh would not be seen at 70 Hz.
constexpr std::int64_t kShortest = pc::PeriodStart(1);
// An unchanged picture is coded again every second, so that the file
// written during the run reaches a moment ago.
constexpr std::int64_t kLongest = 1'000'000'000;
// What is written during the run reaches the disk at least this often
// (ticks of video).
constexpr std::int64_t kSyncEvery = 2 * 125875;
// The last screen is coded again every hour it lasts: a frame of an MP4
// track lasts less than 2^31 of its ticks (4.7 hours).
constexpr std::int64_t kLongestFrame = 3'600'000'000'000;
// A key frame at least every 5 s, for seeking.
constexpr int kKeyFrameEvery = 350;
// The scaler never holds the enlarged picture, so unlike a window's
// texture it has no largest side.
constexpr int kNoLargestSide = std::numeric_limits<int>::max();
// The archive's frame: the smallest in which both of the machine's
// pictures, 320x200 and 720x400, are enlarged by whole factors (9x2 and
// 4x1).
constexpr Size kArchiveSize = {2880, 400};
static_assert(kArchiveSize.width % pc::kScreenWidth == 0 &&
              kArchiveSize.width % pc::kTextPictureWidth == 0 &&
              kArchiveSize.height % pc::kScreenHeight == 0 &&
              kArchiveSize.height % pc::kTextPictureHeight == 0);

std::int64_t Ticks(std::int64_t nanoseconds) {
  return Ffmpeg().av_rescale_q(nanoseconds, AVRational{1, 1'000'000'000}, kVideoTick);
}

// Threads for the codec and the colour conversion, as many as the CPUs
// the process may run on, up to 2 for pictures up to 1920x1080 and 4 for
// larger ones: that keeps a flight over the landscape coded at twice its
// pace at 1440x1080 on 2 CPUs, at its pace at 3840x2160 on 4
// (bench/record_bench.cpp); more threads add memory (a frame's worth
// each) for little speed.
int Threads(Size size) {
  cpu_set_t usable;
  const int cpus = sched_getaffinity(0, sizeof usable, &usable) == 0
                       ? CPU_COUNT(&usable)
                       : static_cast<int>(std::thread::hardware_concurrency());
  return std::clamp(cpus, 1, size.width * size.height > 1920 * 1080 ? 4 : 2);
}

// The name by which FFmpeg opens a file the encoder made: the file of the
// descriptor, whatever has its name since.
std::string NameOf(int descriptor) { return "/proc/self/fd/" + std::to_string(descriptor); }

class VideoEncoder final : public Encoder {
 public:
  VideoEncoder(std::string path, const VideoCodec& format, VideoSize size)
      : path_(std::move(path)),
        format_(format),
        size_(format.archive ? kArchiveSize : Size{size.width, size.height}) {}

  ~VideoEncoder() override {
    if (kept_ == Kept::kNothing) named_.Remove();
    Ffmpeg().sws_freeContext(convert_);
    Ffmpeg().av_frame_free(&frame_);
    Ffmpeg().av_frame_free(&canvas_);
    Ffmpeg().av_packet_free(&packet_);
    Ffmpeg().avcodec_free_context(&codec_);
  }

  // Makes the recording's file, opens the codec, the pictures and the
  // container written during the run; false with why() set.
  bool Open() {
    if (!named_.Create(path_, OutputFile::Existing::kRefuse)) return Failed(named_.why());
    return OpenCodec() && OpenPictures() && (format_.archive || OpenConversion()) &&
           live_.Open(format_.container, NameOf(named_.descriptor()), codec_, nullptr, "",
                      format_.live, why_);
  }

  std::int64_t keepEvery() const override { return kKeepEvery; }
  std::int64_t shortest() const override { return kShortest; }
  std::int64_t longest() const override { return kLongest; }

  bool Add(const pc::Picture& picture, const Damage&, std::int64_t start,
           std::int64_t end) override {
    Draw(picture);
    AVFrame* coded = canvas_;
    if (!format_.archive) {
      if (Ffmpeg().av_frame_make_writable(frame_) < 0) return Failed("out of memory");
      if (const int error = Ffmpeg().sws_scale_frame(convert_, frame_, canvas_); error < 0)
        return Failed(FfmpegError(error));
      coded = frame_;
    }
    coded->pts = Ticks(start);
    last_ = coded;
    end_ = Ticks(end);
    if (!Encode(coded)) return false;
    if (coded->pts - synced_ < kSyncEvery) return true;
    synced_ = coded->pts;
    return live_.Sync(why_) &&
           (fdatasync(named_.descriptor()) == 0 || Failed(std::strerror(errno)));
  }

  bool Finish(const std::string& comment) override {
    if (!HoldLastFrame() || !Encode(nullptr)) return false;
    // From here the file written during the run plays, whatever fails.
    kept_ = Kept::kAsWritten;
    if (!live_.Finish(why_) || !Complete(comment)) return false;
    kept_ = Kept::kWhole;
    return true;
  }

  bool KeptAsWritten() const override { return kept_ == Kept::kAsWritten; }

  void Remove() override {
    if (kept_ == Kept::kNothing) named_.Remove();
  }

  const std::string& why() const override { return why_; }

 private:
  bool Failed(const std::string& why) {
    if (why_.empty()) why_ = why;
    return false;
  }

  bool OpenCodec() {
    const AVCodec* codec = Ffmpeg().avcodec_find_encoder_by_name(format_.encoder);
    if (codec == nullptr)
      return Failed(std::string("this FFmpeg has no ") + format_.encoder + " encoder");
    const AVOutputFormat* container = Ffmpeg().av_guess_format(format_.container, nullptr, nullptr);
    if (container == nullptr) return Failed(std::string("this FFmpeg has no ") + format_.container);
    codec_ = Ffmpeg().avcodec_alloc_context3(codec);
    if (codec_ == nullptr) return Failed("out of memory");
    codec_->width = size_.width;
    codec_->height = size_.height;
    codec_->pix_fmt = format_.archive ? AV_PIX_FMT_0RGB32 : AV_PIX_FMT_YUV420P;
    codec_->time_base = kVideoTick;
    codec_->framerate = kRefreshRate;
    codec_->thread_count = Threads(size_);
    if (format_.archive) {
      codec_->level = 3;
      codec_->gop_size = 1;
      // Shown 4:3: 2880x400 pixels 5/27 as wide as high.
      codec_->sample_aspect_ratio = {4 * size_.height, 3 * size_.width};
    } else {
      codec_->gop_size = kKeyFrameEvery;
      codec_->color_range = AVCOL_RANGE_MPEG;
      codec_->colorspace = AVCOL_SPC_BT709;
      codec_->color_primaries = AVCOL_PRI_BT709;
      codec_->color_trc = AVCOL_TRC_BT709;
    }
    if ((container->flags & AVFMT_GLOBALHEADER) != 0) codec_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    for (const auto& [name, value] : format_.codec)
      Ffmpeg().av_opt_set(codec_, name, value, AV_OPT_SEARCH_CHILDREN);
    if (const int error = Ffmpeg().avcodec_open2(codec_, codec, nullptr); error < 0)
      return Failed(FfmpegError(error));
    return true;
  }

  // The frame the codec takes, the canvas it is converted from (black
  // where the picture leaves bands), and the coded frames' packet.
  bool OpenPictures() {
    frame_ = Ffmpeg().av_frame_alloc();
    canvas_ = Ffmpeg().av_frame_alloc();
    packet_ = Ffmpeg().av_packet_alloc();
    if (frame_ == nullptr || canvas_ == nullptr || packet_ == nullptr)
      return Failed("out of memory");
    frame_->format = codec_->pix_fmt;
    canvas_->format = AV_PIX_FMT_0RGB32;
    for (AVFrame* picture : {frame_, canvas_}) {
      picture->width = size_.width;
      picture->height = size_.height;
      if (Ffmpeg().av_frame_get_buffer(picture, 0) < 0) return Failed("out of memory");
    }
    ClearCanvas();
    return true;
  }

  void ClearCanvas() {
    for (int y = 0; y < size_.height; ++y)
      std::fill_n(canvas_->data[0] + static_cast<std::ptrdiff_t>(y) * canvas_->linesize[0],
                  size_.width * sizeof(std::uint32_t), 0);
  }

  // RGB to the codec's BT.709 colours, limited range as video has it, in
  // bands on a few threads.
  bool OpenConversion() {
    convert_ = Ffmpeg().sws_alloc_context();
    if (convert_ == nullptr) return Failed("out of memory");
    const std::pair<const char*, std::int64_t> settings[] = {
        {"srcw", size_.width},       {"srch", size_.height},     {"src_format", AV_PIX_FMT_0RGB32},
        {"dstw", size_.width},       {"dsth", size_.height},     {"dst_format", AV_PIX_FMT_YUV420P},
        {"sws_flags", SWS_BILINEAR}, {"threads", Threads(size_)}};
    for (const auto& [name, value] : settings) Ffmpeg().av_opt_set_int(convert_, name, value, 0);
    const int* bt709 = Ffmpeg().sws_getCoefficients(SWS_CS_ITU709);
    if (Ffmpeg().sws_init_context(convert_, nullptr, nullptr) < 0 ||
        Ffmpeg().sws_setColorspaceDetails(convert_, bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16) < 0)
      return Failed("no colour conversion to the codec's");
    return true;
  }

  // The picture into the canvas: scaled as the window scales it, or in
  // the archive each of its pixels a block of the frame (9x2 of mode 13h,
  // 4x1 of the text screen).
  void Draw(const pc::Picture& picture) {
    const Size pictureSize{picture.width, picture.height};
    if (format_.archive) {
      const int across = size_.width / picture.width;
      const int down = size_.height / picture.height;
      for (int y = 0; y < size_.height; ++y) {
        const std::uint32_t* from =
            &picture.pixels[static_cast<std::size_t>(y / down) * picture.width];
        auto* to = reinterpret_cast<std::uint32_t*>(
            canvas_->data[0] + static_cast<std::ptrdiff_t>(y) * canvas_->linesize[0]);
        for (int x = 0; x < picture.width; ++x) to = std::fill_n(to, across, from[x]);
      }
      return;
    }
    const Rect area = AspectRect(size_);
    const Size areaSize{area.width, area.height};
    if (scaler_.picture() != pictureSize || scaler_.target() != areaSize) {
      scaler_.Prepare(pictureSize, areaSize, UpscaleFactor(pictureSize, areaSize, kNoLargestSide));
    }
    std::uint8_t* corner = canvas_->data[0] +
                           static_cast<std::ptrdiff_t>(area.y) * canvas_->linesize[0] +
                           static_cast<std::ptrdiff_t>(area.x) * sizeof(std::uint32_t);
    scaler_.Draw(picture.pixels.data(), corner, canvas_->linesize[0]);
  }

  // Sends a frame (nullptr: the end) and writes the coded frames it gives
  // to the recording.
  bool Encode(const AVFrame* frame) {
    if (const int error = Ffmpeg().avcodec_send_frame(codec_, frame); error < 0)
      return Failed(FfmpegError(error));
    for (;;) {
      const int got = Ffmpeg().avcodec_receive_packet(codec_, packet_);
      if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
      if (got < 0) return Failed(FfmpegError(got));
      starts_.push_back(packet_->pts);
      // Its end is not known yet: a refresh, until the next frame's start.
      packet_->duration = Ticks(kShortest);
      const bool written = live_.Write(packet_, why_);
      Ffmpeg().av_packet_unref(packet_);
      if (!written) return false;
    }
  }

  // The last picture again: every hour of a long last screen, and a
  // refresh before its end, so that the last frame lasts its whole time
  // in every container (Matroska keeps no frame's duration: a player ends
  // the last frame a refresh after it starts). No frame comes less than a
  // refresh after the one before.
  bool HoldLastFrame() {
    if (last_ == nullptr) return true;
    const std::int64_t shortest = Ticks(kShortest);
    for (std::int64_t start = last_->pts; end_ - start >= 2 * shortest;) {
      start = std::min(start + Ticks(kLongestFrame), end_ - shortest);
      last_->pts = start;
      if (!Encode(last_)) return false;
    }
    return true;
  }

  // The whole container, with `comment`, in a file without a name beside
  // the recording, which then takes the recording's name; its frames and
  // their header as the file written during the run holds them (H.264's
  // header and frames in MP4's form, not as the codec gave them).
  bool Complete(const std::string& comment) {
    AVFormatContext* in = nullptr;
    const std::string address = "file:" + NameOf(named_.descriptor());
    if (const int error = Ffmpeg().avformat_open_input(&in, address.c_str(), nullptr, nullptr);
        error < 0 || in->nb_streams != 1) {
      Ffmpeg().avformat_close_input(&in);
      return Failed("cannot read the frames back: " + FfmpegError(error));
    }
    OutputFile whole;
    Container container;
    const bool written = whole.Create(path_, OutputFile::Existing::kReplace) &&
                         container.Open(format_.container, NameOf(whole.descriptor()), codec_,
                                        in->streams[0]->codecpar, comment, format_.whole, why_) &&
                         CopyFrames(in, container) && container.Finish(why_) && whole.Place();
    Ffmpeg().avformat_close_input(&in);
    if (written) return true;
    Failed(whole.why());
    whole.Remove();
    return false;
  }

  // The coded frames from `in`, each lasting until the next; the last until
  // the end.
  bool CopyFrames(AVFormatContext* in, Container& whole) {
    AVPacket* packet = Ffmpeg().av_packet_alloc();
    std::size_t copied = 0;
    bool written = packet != nullptr;
    while (written && copied < starts_.size() && Ffmpeg().av_read_frame(in, packet) >= 0) {
      // The file's clock may be coarser (Matroska's milliseconds): the
      // times are the encoder's own, frame by frame, in decoding order,
      // which is the showing order here.
      const std::int64_t start = starts_[copied];
      packet->stream_index = 0;
      packet->pts = start;
      packet->dts = start;
      packet->duration = (copied + 1 < starts_.size() ? starts_[copied + 1] : end_) - start;
      packet->flags &= AV_PKT_FLAG_KEY;
      written = whole.Write(packet, why_);
      Ffmpeg().av_packet_unref(packet);
      ++copied;
    }
    Ffmpeg().av_packet_free(&packet);
    if (written && copied != starts_.size()) return Failed("cannot read the frames back");
    return written;
  }

  // What the recording's name holds, should the end fail: nothing worth
  // keeping, the file the run wrote (it plays), or the whole container.
  enum class Kept { kNothing, kAsWritten, kWhole };

  std::string path_;
  const VideoCodec& format_;
  Size size_;
  OutputFile named_;  // the recording's name, made by us, written during the run
  Kept kept_ = Kept::kNothing;
  Container live_;           // the recording as the run writes it
  std::int64_t synced_ = 0;  // the frame's start when the recording was last synced, ticks
  AVCodecContext* codec_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;
  SwsContext* convert_ = nullptr;
  Scaler scaler_;
  AVFrame* canvas_ = nullptr;         // the frame as 0xRRGGBB, black bands included
  AVFrame* last_ = nullptr;           // the last frame coded (frame_ or canvas_)
  std::vector<std::int64_t> starts_;  // every coded frame's start, ticks
  std::int64_t end_ = 0;              // the last frame's end, ticks
  std::string why_;
};

}  // namespace

std::unique_ptr<Encoder> MakeVideoEncoder(const RecordingFormat& format, const std::string& path,
                                          VideoSize size, std::string& error) {
  std::string why;
  if (LoadFfmpeg(why) == nullptr) {
    error = "cannot record to '" + path + "': " + why +
            " (install Debian's libavcodec59, libavformat59, libswscale6 and libavutil57)";
    return nullptr;
  }
  // The libraries' own messages would say again what the one line says.
  Ffmpeg().av_log_set_level(AV_LOG_QUIET);
  auto encoder = std::make_unique<VideoEncoder>(path, *format.codec, size);
  if (!encoder->Open()) {
    error = "cannot record to '" + path + "': " + encoder->why();
    return nullptr;
  }
  return encoder;
}

std::optional<std::string> VideoComment(int descriptor, std::string& why) {
  if (LoadFfmpeg(why) == nullptr) return std::nullopt;
  Ffmpeg().av_log_set_level(AV_LOG_QUIET);
  // The file already open, by a name FFmpeg takes for no address
  // ("pipe:0.webm", "http://..."): the same file, read nowhere else.
  const std::string address = "file:/proc/self/fd/" + std::to_string(descriptor);
  AVFormatContext* in = nullptr;
  if (const int error = Ffmpeg().avformat_open_input(&in, address.c_str(), nullptr, nullptr);
      error < 0) {
    why = FfmpegError(error);
    return std::nullopt;
  }
  // The tag's name is matched in either case: Matroska writes COMMENT.
  const AVDictionaryEntry* tag = Ffmpeg().av_dict_get(in->metadata, "comment", nullptr, 0);
  std::optional<std::string> comment = "";
  if (tag != nullptr && std::strlen(tag->value) > kLongestComment) {
    why = "its metadata is longer than the " + std::to_string(kLongestComment) +
          " bytes a recording's may be";
    comment.reset();
  } else if (tag != nullptr) {
    comment = tag->value;
  }
  Ffmpeg().avformat_close_input(&in);
  return comment;
}

}  // namespace host
