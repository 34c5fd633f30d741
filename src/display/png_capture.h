#pragma once

#include <string>

#include <QImage>

// PNG images of the view: 8-bit RGB, no interlacing, default compression and filters.

// Writes height rows of width RGB triples as a PNG. The image goes to a new file in the same folder that
// replaces path only when it was written completely, so a failed save leaves an existing file as it was.
// Returns true when written; false when the file cannot be created or written or libpng reports an error
// (error, when given, then gets a short reason). Never ends the program.
bool image_write_png(const std::string& path, const unsigned char* const* rows, int width, int height,
                     std::string* error = nullptr);

// Captures the rectangle (x, y, width, height) of the image (pixels outside it read as black) and writes it
// with image_write_png.
bool view_save_png(const std::string& path, const QImage& source, int x, int y, int width, int height,
                   std::string* error = nullptr);
