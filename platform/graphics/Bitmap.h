// Bitmaps of 24 or 32 bits a pixel, rows top-down in B,G,R order, with row access.
#pragma once

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace graphics {

enum class PixelFormat { None, Bit24, Bit32 };

// A device-independent bitmap: rows top-down (row 0 is the top row), B,G,R bytes a pixel (B,G,R,X
// for 32 bits, X = 255 in new pixels), every row 4-byte aligned so Qt can draw it without a copy.
// A default bitmap is empty with PixelFormat::None, which becomes Bit24 as soon as it has a size.
class Bitmap {
public:
    // Largest picture a bitmap may hold, in pixels.
    static constexpr int64_t kMaxPixels = 400'000'000;

    Bitmap() = default;
    Bitmap(int width, int height, PixelFormat format = PixelFormat::Bit24);
    Bitmap(const Bitmap &other);
    Bitmap &operator=(const Bitmap &other);
    Bitmap(Bitmap &&other) noexcept;
    Bitmap &operator=(Bitmap &&other) noexcept;
    ~Bitmap() = default;

    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Empty() const { return width_ == 0 || height_ == 0; }
    PixelFormat Format() const { return format_; }
    int BytesPerPixel() const { return format_ == PixelFormat::Bit32 ? 4 : 3; }
    int Stride() const { return stride_; }

    // Size changes keep the pixels of the common top-left area; new pixels are black.
    // Throws vcl::Exception for a negative size or one above kMaxPixels.
    void SetSize(int width, int height);
    void SetWidth(int width) { SetSize(width, height_); }
    void SetHeight(int height) { SetSize(width_, height); }
    // Converts the pixels to the new format (32 to 24 drops X, 24 to 32 sets X to 255).
    void SetPixelFormat(PixelFormat format);
    // A new size and format for pixels that the caller writes next, every one of them: what the
    // pixels hold afterwards is unspecified. The memory the bitmap holds is kept when the new size
    // fits in it and needs at least a quarter of it; otherwise the bitmap gets new memory, with
    // address space for twice the size when it grew. Throws vcl::Exception as SetSize does.
    void Reshape(int width, int height, PixelFormat format);
    // Bytes of pixel memory the bitmap holds.
    size_t Capacity() const { return data_ ? data_.get_deleter().bytes : 0; }

    // Row y (0 = top). Throws vcl::Exception when y is outside the picture.
    uint8_t *ScanLine(int y);
    const uint8_t *ScanLine(int y) const;

    // A QImage over the bitmap's own memory (no copy): valid while the bitmap lives and keeps its
    // size and format. Format_BGR888 for 24 bits, Format_RGB32 for 32 bits; null when empty.
    QImage View() const;
    // A deep copy as a QImage of the same format.
    QImage ToQImage() const;
    // A 24-bit bitmap of any QImage (alpha dropped); empty for a null image.
    static Bitmap FromQImage(const QImage &image);

    // Sets every pixel to the colour (X = 255 in 32-bit pictures).
    void Fill(uint8_t b, uint8_t g, uint8_t r);

    // Same size, format and pixels (row padding ignored).
    bool operator==(const Bitmap &other) const;
    bool operator!=(const Bitmap &other) const { return !(*this == other); }

private:
    // Pixel memory, zeroed. Large pictures get their own mapping with huge pages where the
    // system offers them, so first writes (often from several threads) fault in few pages.
    struct Release {
        Release() noexcept : bytes(0), mapped(false) {}
        Release(size_t size, bool map) noexcept : bytes(size), mapped(map) {}
        void operator()(uint8_t *p) const;
        size_t bytes;
        bool mapped;
    };
    using Buffer = std::unique_ptr<uint8_t[], Release>;
    // Null when out of memory. A larger `reserve` maps that much address space where the
    // memory is mapped (pages are only touched when written); !zeroed skips clearing kept memory.
    static Buffer Allocate(size_t bytes, size_t reserve = 0, bool zeroed = true);

    void Reallocate(int width, int height, PixelFormat format, bool keepPixels);
    void Swap(Bitmap &other) noexcept;

    int width_ = 0;
    int height_ = 0;
    int stride_ = 0;
    PixelFormat format_ = PixelFormat::None;
    Buffer data_;
};

} // namespace graphics
