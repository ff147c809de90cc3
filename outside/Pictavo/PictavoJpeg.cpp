// JPG files through libjpeg. libjpeg reports errors through a callback that
// must not return; it jumps back here, so no C++ object with a destructor
// lives between setjmp and the library calls.

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

#include "Pictavo.h"
#include "PictavoWriters.h"

namespace pictavo {

namespace {

// Manager must stay first: libjpeg passes back a pointer to it, and OnJpegError casts that pointer
// to the whole struct.
struct TJpegError {
  jpeg_error_mgr Manager;
  std::jmp_buf Back;
  char Message[JMSG_LENGTH_MAX];
};

void OnJpegError(j_common_ptr Info) {
  auto* err = reinterpret_cast<TJpegError*>(Info->err);
  (*Info->err->format_message)(Info, err->Message);
  // libjpeg's error_exit must not return, so control jumps to the setjmp in WriteJpeg with the
  // message already formatted.
  std::longjmp(err->Back, 1);
}

constexpr int kQuality = 90;

}  // namespace

int WriteJpeg(const TRgbImage& Image, const char* Path, std::string& Error) {
  std::FILE* file = std::fopen(Path, "wb");
  if (!file) {
    Error = std::string("Cannot create ") + Path;
    return PICTAVO_CANNOT_WRITE;
  }
  jpeg_compress_struct info;
  // Value-initialised, so Message starts as an empty string.
  TJpegError err{};
  info.err = jpeg_std_error(&err.Manager);
  err.Manager.error_exit = OnJpegError;
  // Nonzero only after a longjmp: the compressor and file are released and the partial file stays
  // for the caller to remove.
  if (setjmp(err.Back)) {
    jpeg_destroy_compress(&info);
    std::fclose(file);
    Error = std::string("JPG encoder: ") + err.Message;
    return PICTAVO_ENCODER_FAILED;
  }
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, file);
  info.image_width = static_cast<JDIMENSION>(Image.Width);
  info.image_height = static_cast<JDIMENSION>(Image.Height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, kQuality, TRUE);
  jpeg_start_compress(&info, TRUE);
  const size_t stride = static_cast<size_t>(Image.Width) * 3;
  while (info.next_scanline < info.image_height) {
    // Rows are next_scanline * stride bytes into the buffer; the cast is needed only because
    // libjpeg's row type is not const.
    JSAMPROW row = const_cast<JSAMPLE*>(Image.Rgb.data() + stride * info.next_scanline);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  // The error flag is read before fclose, since a closed stream can no longer be asked.
  const bool written = std::ferror(file) == 0;
  if (std::fclose(file) != 0 || !written) {
    Error = std::string("Cannot write ") + Path;
    return PICTAVO_CANNOT_WRITE;
  }
  return PICTAVO_OK;
}

}  // namespace pictavo
