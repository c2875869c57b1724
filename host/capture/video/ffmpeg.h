// FFmpeg's libraries, loaded when a video is first recorded. The programs
// are built against FFmpeg's headers only and find the libraries at run
// time, as the window finds SDL: a run that records no video never loads
// them (they bring some hundred libraries with them, tens of milliseconds
// and megabytes at every start), and the programs still run where they are
// missing.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <string>

namespace host {

// The FFmpeg functions the video encoder and the reader of a video's
// comment use, with FFmpeg's own names and types.
// clang-format off
#define HOST_FFMPEG_FUNCTIONS(X) \
  X(av_dict_free) X(av_dict_get) X(av_free) X(av_dict_set) X(av_frame_alloc) X(av_frame_free) \
  X(av_frame_get_buffer) X(av_frame_make_writable) X(av_guess_format) X(av_log_set_level) \
  X(av_mallocz) X(av_opt_set) X(av_opt_set_int) X(av_packet_alloc) \
  X(av_packet_free) X(av_packet_rescale_ts) X(av_packet_unref) \
  X(av_read_frame) X(av_rescale_q) X(av_strerror) \
  X(av_write_frame) X(av_write_trailer) X(avcodec_alloc_context3) \
  X(avcodec_find_encoder_by_name) X(avcodec_free_context) X(avcodec_open2) \
  X(avcodec_parameters_from_context) X(avcodec_receive_packet) X(avcodec_send_frame) \
  X(avformat_alloc_output_context2) X(avformat_close_input) X(avformat_free_context) \
  X(avformat_new_stream) X(avformat_open_input) \
  X(avformat_write_header) X(avio_closep) X(avio_flush) X(avio_open) X(sws_alloc_context) \
  X(sws_freeContext) X(sws_getCoefficients) X(sws_init_context) X(sws_scale_frame) \
  X(sws_setColorspaceDetails)
// clang-format on

struct FfmpegApi {
#define HOST_FFMPEG_POINTER(name) decltype(&::name) name = nullptr;
  HOST_FFMPEG_FUNCTIONS(HOST_FFMPEG_POINTER)
#undef HOST_FFMPEG_POINTER
};

// The libraries' functions, loaded once; nullptr with `why` set when a
// library or one of its functions is missing.
const FfmpegApi* LoadFfmpeg(std::string& why);

// The functions, once LoadFfmpeg has loaded them.
const FfmpegApi& Ffmpeg();

// FFmpeg's words for an error code.
std::string FfmpegError(int code);

}  // namespace host
