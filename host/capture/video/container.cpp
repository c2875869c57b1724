// Writing a container through FFmpeg's libraries.
#include "host/capture/video/container.h"

#include <algorithm>
#include <filesystem>

namespace host {
namespace {

// Writes one stream of coded packets into a container file. Open makes the context, the stream and
// the header; Write and Sync may then follow, and Finish adds the trailer and closes. Errors go
// through Failed, which keeps the first message and returns false for the caller to pass on. `why`
// must therefore come in empty, and LoadFfmpeg must have succeeded before Open.
bool Failed(const std::string& what, std::string& why) {
  if (why.empty()) why = what;
  return false;
}

// What FFmpeg opens for `path`: nothing but a file.
std::string FileAddress(const std::string& path) {
  std::error_code failed;
  return "file:" + std::filesystem::absolute(path, failed).string();
}

}  // namespace

// Without Finish, the file is closed with no trailer. A failed Open leaves its partly made context
// for this to free.
Container::~Container() {
  std::string unused;
  Close(unused);
}

bool Container::Open(const char* name, const std::string& path, const AVCodecContext* codec,
                     const AVCodecParameters* stored, const std::string& comment,
                     const ContainerSettings& settings, std::string& why) {
  const std::string address = FileAddress(path);
  if (const int error =
          Ffmpeg().avformat_alloc_output_context2(&out_, nullptr, name, address.c_str());
      error < 0)
    return Failed(FfmpegError(error), why);
  stream_ = Ffmpeg().avformat_new_stream(out_, nullptr);
  if (stream_ == nullptr) return Failed("out of memory", why);
  Ffmpeg().avcodec_parameters_from_context(stream_->codecpar, codec);
  // Must follow the copy of the codec's parameters, which would otherwise overwrite the stored
  // header.
  if (stored != nullptr && stored->extradata_size > 0 && !TakeHeader(*stored))
    return Failed("out of memory", why);
  stream_->time_base = kVideoTick;
  stream_->avg_frame_rate = kRefreshRate;
  stream_->sample_aspect_ratio = codec->sample_aspect_ratio;
  if (!comment.empty()) Ffmpeg().av_dict_set(&out_->metadata, "comment", comment.c_str(), 0);
  if (const int error = Ffmpeg().avio_open(&out_->pb, address.c_str(), AVIO_FLAG_WRITE); error < 0)
    return Failed(FfmpegError(error), why);
  AVDictionary* options = nullptr;
  for (const auto& [key, value] : settings) Ffmpeg().av_dict_set(&options, key, value, 0);
  const int header = Ffmpeg().avformat_write_header(out_, &options);
  // Freed before the result is tested, so that both outcomes release it.
  Ffmpeg().av_dict_free(&options);
  if (header < 0) return Failed(FfmpegError(header), why);
  return true;
}

bool Container::TakeHeader(const AVCodecParameters& stored) {
  AVCodecParameters& parameters = *stream_->codecpar;
  const auto size = static_cast<std::size_t>(stored.extradata_size);
  // FFmpeg requires zeroed padding after the header, and frees it with the stream, so it must come
  // from FFmpeg's own allocator. Allocating first leaves the old header in place on failure.
  auto* header =
      static_cast<std::uint8_t*>(Ffmpeg().av_mallocz(size + AV_INPUT_BUFFER_PADDING_SIZE));
  if (header == nullptr) return false;
  std::copy_n(stored.extradata, size, header);
  Ffmpeg().av_free(parameters.extradata);
  parameters.extradata = header;
  parameters.extradata_size = stored.extradata_size;
  return true;
}

bool Container::Write(AVPacket* packet, std::string& why) {
  const std::int64_t pts = packet->pts;
  const std::int64_t dts = packet->dts;
  const std::int64_t duration = packet->duration;
  // Writing the header may have changed the stream's time base. With milliseconds, a refresh of
  // 1796 ticks becomes 14; the caller's times are put back afterwards.
  Ffmpeg().av_packet_rescale_ts(packet, kVideoTick, stream_->time_base);
  const int error = Ffmpeg().av_write_frame(out_, packet);
  packet->pts = pts;
  packet->dts = dts;
  packet->duration = duration;
  return error >= 0 || Failed(FfmpegError(error), why);
}

bool Container::Sync(std::string& why) {
  // A null packet makes the muxer give up what it buffers; avio_flush then passes that on to the
  // file.
  Ffmpeg().av_write_frame(out_, nullptr);
  Ffmpeg().avio_flush(out_->pb);
  if (out_->pb->error < 0) return Failed(FfmpegError(out_->pb->error), why);
  return true;
}

bool Container::Finish(std::string& why) {
  if (const int error = Ffmpeg().av_write_trailer(out_); error < 0) Failed(FfmpegError(error), why);
  // Closes even after a failed trailer; the message already in `why` makes the result false.
  return Close(why);
}

bool Container::Close(std::string& why) {
  if (out_ == nullptr) return why.empty();
  if (out_->pb != nullptr) {
    // Read before avio_closep, which frees the I/O context. Freeing the format context also frees
    // stream_, but does not close the file, so that comes first.
    if (out_->pb->error < 0) Failed(FfmpegError(out_->pb->error), why);
    if (const int error = Ffmpeg().avio_closep(&out_->pb); error < 0)
      Failed(FfmpegError(error), why);
  }
  Ffmpeg().avformat_free_context(out_);
  out_ = nullptr;
  return why.empty();
}

}  // namespace host
