// Video recordings through FFmpeg's libraries: H.264 in MP4 or AV1 in
// WebM, 4:2:0 colour as every player and site takes it; and the archive,
// FFV1 in Matroska, lossless RGB at the machine's own size.
//
// Each picture of an MP4 or WebM is scaled as the window scales it (a 4:3
// area of the frame, black bands beside it when the frame is wider or
// taller, the picture enlarged by a whole factor with nearest pixels and
// then smoothed to the area). The archive's frames are 720x400, the text
// screen's size: a 320x200 picture of mode 13h sits at its centre, at
// (200, 100), pixel for pixel, on black. FFV1 keeps its picture size in
// the stream's header, so one stream has one size; the centre is where
// the smaller picture is found again exactly, and the container's display
// aspect (4:3) is the text screen's.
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
// the end, and both containers take their tags before their frames; so
// the coded frames also go to a nameless file, and at the end the whole
// container, with its comment, durations and an index for seeking, is
// written beside the recording and takes its name.
//
// The encoder makes every file itself; FFmpeg only writes into them, as
// the container (container.h) names them to it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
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
// A key frame at least every 5 s, for seeking.
constexpr int kKeyFrameEvery = 350;
// The scaler never holds the enlarged picture, so unlike a window's
// texture it has no largest side.
constexpr int kNoLargestSide = std::numeric_limits<int>::max();
// The archive's frame: the text screen.
constexpr Size kArchiveSize = {pc::kTextPictureWidth, pc::kTextPictureHeight};

std::int64_t Ticks(std::int64_t nanoseconds) {
  return Ffmpeg().av_rescale_q(nanoseconds, AVRational{1, 1'000'000'000}, kVideoTick);
}

// Threads for the codec and the colour conversion: two code a flight over
// the landscape at 1440x1080 in half the time it lasts; more add memory
// (a frame's worth each) for little speed.
int Threads() { return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 2u)); }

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
  VideoEncoder(std::string path, const VideoCodec& format, VideoSize size)
      : path_(std::move(path)),
        format_(format),
        size_(format.archive ? kArchiveSize : Size{size.width, size.height}) {}

  ~VideoEncoder() override {
    Remove();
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
    if (!spool_.CreateUnnamed(path_)) return Failed(spool_.why());
    return OpenCodec() && OpenPictures() && (format_.archive || OpenConversion()) &&
           live_.Open(format_.container, path_, codec_, "", format_.live, why_);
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
    starts_.push_back(coded->pts);
    end_ = Ticks(end);
    if (!Encode(coded)) return false;
    if (coded->pts - synced_ < kSyncEvery) return true;
    synced_ = coded->pts;
    return live_.Sync(why_) &&
           (fdatasync(named_.descriptor()) == 0 || Failed(std::strerror(errno)));
  }

  bool Finish(const std::string& comment) override {
    if (!Encode(nullptr) || !spool_.Flush()) return Failed(spool_.why());
    if (!Complete(comment)) {
      Remove();
      return false;
    }
    complete_ = true;  // Remove leaves it
    return true;
  }

  void Remove() override {
    spool_.Remove();
    if (!complete_) named_.Remove();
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
    codec_->thread_count = Threads();
    if (format_.archive) {
      codec_->level = 3;
      codec_->gop_size = 1;
      // 720x400 shown 4:3: pixels 20/27 as wide as high.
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
      Ffmpeg().av_opt_set(codec_->priv_data, name, value, 0);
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
        {"srcw", size_.width},       {"srch", size_.height}, {"src_format", AV_PIX_FMT_0RGB32},
        {"dstw", size_.width},       {"dsth", size_.height}, {"dst_format", AV_PIX_FMT_YUV420P},
        {"sws_flags", SWS_BILINEAR}, {"threads", Threads()}};
    for (const auto& [name, value] : settings) Ffmpeg().av_opt_set_int(convert_, name, value, 0);
    const int* bt709 = Ffmpeg().sws_getCoefficients(SWS_CS_ITU709);
    if (Ffmpeg().sws_init_context(convert_, nullptr, nullptr) < 0 ||
        Ffmpeg().sws_setColorspaceDetails(convert_, bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16) < 0)
      return Failed("no colour conversion to the codec's");
    return true;
  }

  // The picture into the canvas: scaled as the window scales it, or in
  // the archive as it is, centred.
  void Draw(const pc::Picture& picture) {
    const Size pictureSize{picture.width, picture.height};
    if (format_.archive) {
      if (pictureSize != drawn_) ClearCanvas();
      drawn_ = pictureSize;
      const int left = (size_.width - picture.width) / 2;
      const int top = (size_.height - picture.height) / 2;
      for (int y = 0; y < picture.height; ++y) {
        std::copy_n(
            &picture.pixels[static_cast<std::size_t>(y) * picture.width], picture.width,
            reinterpret_cast<std::uint32_t*>(
                canvas_->data[0] + static_cast<std::ptrdiff_t>(top + y) * canvas_->linesize[0]) +
                left);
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

  // Sends a frame (nullptr: the end) and writes the coded frames it gives,
  // to the nameless file and to the recording.
  bool Encode(const AVFrame* frame) {
    if (const int error = Ffmpeg().avcodec_send_frame(codec_, frame); error < 0)
      return Failed(FfmpegError(error));
    for (;;) {
      const int got = Ffmpeg().avcodec_receive_packet(codec_, packet_);
      if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
      if (got < 0) return Failed(FfmpegError(got));
      if (!KeepHeader(packet_)) return Failed("out of memory");
      const PacketHeader header{packet_->pts, packet_->dts, packet_->flags, packet_->size};
      const bool kept = spool_.Write(&header, sizeof header) &&
                        spool_.Write(packet_->data, static_cast<std::size_t>(packet_->size));
      // Its end is not known yet: a refresh, until the next frame's start.
      packet_->duration = Ticks(kShortest);
      const bool written = kept && live_.Write(packet_, why_);
      Ffmpeg().av_packet_unref(packet_);
      if (!kept) return Failed(spool_.why());
      if (!written) return false;
    }
  }

  // AV1's header (its sequence header) comes with the first coded frame,
  // not when the codec opens: the recording written during the run takes
  // it from the frame; it is kept as the codec's for the whole container.
  bool KeepHeader(const AVPacket* packet) {
    if (codec_->extradata != nullptr) return true;  // from the codec, or kept already
    std::size_t size = 0;
    const std::uint8_t* header =
        Ffmpeg().av_packet_get_side_data(packet, AV_PKT_DATA_NEW_EXTRADATA, &size);
    if (header == nullptr) return true;
    codec_->extradata =
        static_cast<std::uint8_t*>(Ffmpeg().av_mallocz(size + AV_INPUT_BUFFER_PADDING_SIZE));
    if (codec_->extradata == nullptr) return false;
    std::copy_n(header, size, codec_->extradata);
    codec_->extradata_size = static_cast<int>(size);
    return true;
  }

  // How long the frame that starts at `pts` shows: until the next one, the
  // last until the end.
  std::int64_t Duration(std::int64_t pts) const {
    const auto next = std::upper_bound(starts_.begin(), starts_.end(), pts);
    return (next == starts_.end() ? end_ : *next) - pts;
  }

  // The whole container, with `comment`, beside the recording; then in its
  // place.
  bool Complete(const std::string& comment) {
    const std::size_t slash = path_.rfind('/');
    std::string beside =
        (slash == std::string::npos ? "" : path_.substr(0, slash + 1)) + ".recording-XXXXXX";
    const int made = mkostemp(beside.data(), O_CLOEXEC);
    if (made < 0) return Failed(std::strerror(errno));
    // Readable by all, as the recording's name was made.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(made, 0666 & ~mask);
    close(made);
    Container whole;
    const bool written =
        whole.Open(format_.container, beside, codec_, comment, format_.whole, why_) &&
        CopyFrames(whole) && whole.Finish(why_);
    std::string unused;
    live_.Finish(unused);
    if (!written || rename(beside.c_str(), path_.c_str()) != 0) {
      Failed(std::strerror(errno));
      std::remove(beside.c_str());
      return false;
    }
    return true;
  }

  // The coded frames from the nameless file, each lasting until the next.
  bool CopyFrames(Container& whole) {
    if (lseek(spool_.descriptor(), 0, SEEK_SET) != 0) return Failed("cannot read the frames back");
    AVPacket* packet = Ffmpeg().av_packet_alloc();
    if (packet == nullptr) return Failed("out of memory");
    bool written = true;
    PacketHeader kept;
    while (written && ReadAll(spool_.descriptor(), &kept, sizeof kept)) {
      written = Ffmpeg().av_new_packet(packet, kept.size) == 0 &&
                ReadAll(spool_.descriptor(), packet->data, static_cast<std::size_t>(kept.size));
      if (!written) {
        Failed("cannot read the frames back");
        break;
      }
      packet->pts = kept.pts;
      packet->dts = kept.dts;
      packet->flags = kept.flags;
      packet->duration = Duration(kept.pts);
      written = whole.Write(packet, why_);
      Ffmpeg().av_packet_unref(packet);
    }
    Ffmpeg().av_packet_free(&packet);
    return written;
  }

  std::string path_;
  const VideoCodec& format_;
  Size size_;
  OutputFile named_;         // the recording's name, made by us, held until complete
  bool complete_ = false;    // the whole container has taken the name
  OutputFile spool_;         // the coded frames during the run
  Container live_;           // the recording as the run writes it
  std::int64_t synced_ = 0;  // the frame's start when the recording was last synced, ticks
  AVCodecContext* codec_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;
  SwsContext* convert_ = nullptr;
  Scaler scaler_;
  Size drawn_;                        // the archive's last picture size
  AVFrame* canvas_ = nullptr;         // the frame as 0xRRGGBB, black bands included
  std::vector<std::int64_t> starts_;  // every frame's start, ticks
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
