/*
 * Crops a rectangle out of a QImage into packed RGB rows and writes them as a PNG through libpng.
 * view_save_png builds the rows and hands them to image_write_png, which fills a temporary file
 * beside the target, flushes and syncs it, and then renames it over the target. A libpng error
 * jumps back into write_png_stream and comes out as a false return with its text in PngErrorState.
 * Later steps report their own error only while all earlier ones succeeded, so the first reason is
 * kept.
 */
#include "display/png_capture.h"

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What the libpng callbacks report back; plain data only, because an error leaves by longjmp.
struct PngErrorState {
  // Longer libpng messages are cut to 199 characters plus the terminating zero.
  char message[200];
};

// libpng requires that an error handler does not return, so this one saves the text and jumps to
// the setjmp in write_png_stream.
[[noreturn]] void on_png_error(png_structp png, png_const_charp message) {
  auto* state = static_cast<PngErrorState*>(png_get_error_ptr(png));
  if (state) std::snprintf(state->message, sizeof state->message, "%s", message ? message : "libpng error");
  png_longjmp(png, 1);
}

void on_png_warning(png_structp, png_const_charp) {}

// Writes the whole PNG to an open stream; false on any libpng error. Holds no object with a destructor
// between setjmp and the possible longjmp.
bool write_png_stream(std::FILE* file, const unsigned char* const* rows, int width, int height,
                      PngErrorState* state) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, state, on_png_error, on_png_warning);
  if (!png) {
    std::snprintf(state->message, sizeof state->message, "libpng could not start");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    std::snprintf(state->message, sizeof state->message, "libpng could not start");
    return false;
  }
  // The direct call returns 0 and goes on; a libpng error in the calls below comes back here with
  // 1. png and info are set before this point and not changed in between, so both still hold valid
  // values for the cleanup.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) png_write_row(png, rows[y]);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

void set_error(std::string* error, const std::string& text) {
  if (error) *error = text;
}

// Permission bits for the new file: those of the file it replaces, else the usual ones under the umask.
mode_t target_mode(const std::string& path) {
  // mkstemp creates its file readable and writable by the owner alone, so without these bits a
  // saved image would lose the access rights of the file it replaces.
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) return st.st_mode & 07777;
  // The mask can be read only by setting one, so the second call puts the old one back. With a
  // mask of 022 a new file gets 0644.
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

bool image_write_png(const std::string& path, const unsigned char* const* rows, int width, int height,
                     std::string* error) {
  if (width <= 0 || height <= 0 || !rows) {
    set_error(error, "empty image");
    return false;
  }
  // mkstemp overwrites the six X characters in place, so it needs a writable buffer: "a.png" goes
  // in as "a.png.XXXXXX". Staying in the target's folder keeps the later rename within one
  // directory.
  std::vector<char> temp(path.begin(), path.end());
  const char suffix[] = ".XXXXXX";
  temp.insert(temp.end(), suffix, suffix + sizeof suffix);  // with the terminating zero
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    set_error(error, std::strerror(errno));
    return false;
  }
  const std::string temp_path(temp.data());
  ::fchmod(fd, target_mode(path));
  std::FILE* file = ::fdopen(fd, "wb");
  // Until fdopen succeeds the descriptor still belongs to this function and must be closed here;
  // afterwards fclose closes it with the stream.
  if (!file) {
    set_error(error, std::strerror(errno));
    ::close(fd);
    ::unlink(temp_path.c_str());
    return false;
  }
  PngErrorState state{};
  bool ok = write_png_stream(file, rows, width, height, &state);
  if (!ok) set_error(error, state.message);
  if (std::fflush(file) != 0 && ok) {
    ok = false;
    set_error(error, std::strerror(errno));
  }
  // The data must reach the disk before the rename, or a crash could leave the final name on an
  // incomplete file. EINVAL means that the file does not support syncing and is not counted as a
  // failure.
  if (ok && ::fsync(::fileno(file)) != 0 && errno != EINVAL) {
    ok = false;
    set_error(error, std::strerror(errno));
  }
  // fclose runs after a failure too, because it releases the stream and the descriptor; its result
  // counts because a write error can still show up here.
  if (std::fclose(file) != 0 && ok) {
    ok = false;
    set_error(error, std::strerror(errno));
  }
  if (ok && std::rename(temp_path.c_str(), path.c_str()) != 0) {
    ok = false;
    set_error(error, std::strerror(errno));
  }
  if (!ok) ::unlink(temp_path.c_str());
  return ok;
}

bool view_save_png(const std::string& path, const QImage& source, int x, int y, int width, int height,
                   std::string* error) {
  // Checked before the buffers are sized, since a negative value converted to size_t would become
  // a huge one.
  if (width <= 0 || height <= 0) {
    set_error(error, "empty image");
    return false;
  }
  // Both accepted formats hold one 32-bit QRgb per pixel, which the cast of the scan line below
  // relies on. Other formats are converted first.
  const QImage image = source.format() == QImage::Format_RGB32 || source.format() == QImage::Format_ARGB32
                           ? source
                           : source.convertToFormat(QImage::Format_RGB32);
  const size_t stride = static_cast<size_t>(width) * 3;
  std::vector<unsigned char> pixels(stride * static_cast<size_t>(height), 0);
  std::vector<const unsigned char*> rows(static_cast<size_t>(height));
  for (int r = 0; r < height; ++r) {
    unsigned char* out = pixels.data() + stride * r;
    rows[r] = out;
    // Computed in 64 bits so that a large offset plus the row cannot overflow. With y = -2, rows 0
    // and 1 stay black and row 2 takes image row 0.
    const long long sy = static_cast<long long>(y) + r;
    if (sy < 0 || sy >= image.height()) continue;
    const QRgb* in = reinterpret_cast<const QRgb*>(image.constScanLine(static_cast<int>(sy)));
    for (int c = 0; c < width; ++c) {
      const long long sx = static_cast<long long>(x) + c;
      if (sx < 0 || sx >= image.width()) continue;
      const QRgb p = in[sx];
      out[3 * c] = static_cast<unsigned char>(qRed(p));
      out[3 * c + 1] = static_cast<unsigned char>(qGreen(p));
      out[3 * c + 2] = static_cast<unsigned char>(qBlue(p));
    }
  }
  return image_write_png(path, rows.data(), width, height, error);
}
