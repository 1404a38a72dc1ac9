// Bitmaps of 24 or 32 bits a pixel, rows top-down in B,G,R order, with row access.
#include "Bitmap.h"

#include "base/Exception.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace graphics {

namespace {

int BytesOf(PixelFormat format)
{
    return format == PixelFormat::Bit32 ? 4 : 3;
}

int64_t StrideOf(int width, PixelFormat format)
{
    // Rounds the row up to a multiple of 4 bytes: width 5 at 24 bits gives 15 + 3 = 18, masked
    // down to 16; 32-bit rows are already multiples of 4.
    return (int64_t(width) * BytesOf(format) + 3) & ~int64_t(3);
}

void CheckSize(int width, int height)
{
    if (width < 0 || height < 0)
        throw vcl::Exception(QStringLiteral("图片尺寸无效:%1 x %2.").arg(width).arg(height));
    // The product is taken in 64 bits so it cannot overflow int: 30000 x 20000 = 600 million
    // exceeds the limit and throws.
    if (int64_t(width) * height > Bitmap::kMaxPixels)
        throw vcl::Exception(QStringLiteral("图片太大:%1 x %2 像素(最多%3百万像素).")
                                 .arg(width)
                                 .arg(height)
                                 .arg(Bitmap::kMaxPixels / 1'000'000));
}

// Copies one row of pixels between formats.
void ConvertRow(const uint8_t *src, PixelFormat from, uint8_t *dst, PixelFormat to, int pixels)
{
    // Same byte count means same layout (24 to 24 or 32 to 32), so the row is copied as it is.
    if (BytesOf(from) == BytesOf(to)) {
        std::memcpy(dst, src, size_t(pixels) * BytesOf(to));
        return;
    }
    if (to == PixelFormat::Bit32) {
        for (int x = 0; x < pixels; ++x, src += 3, dst += 4) {
            dst[0] = src[0];
            dst[1] = src[1];
            dst[2] = src[2];
            // X of converted pixels is 255, as for new pixels.
            dst[3] = 255;
        }
    } else {
        for (int x = 0; x < pixels; ++x, src += 4, dst += 3) {
            dst[0] = src[0];
            dst[1] = src[1];
            dst[2] = src[2];
        }
    }
}

} // namespace

Bitmap::Bitmap(int width, int height, PixelFormat format)
{
    // None is turned into Bit24 here, so a constructed bitmap always has a real format, even at a
    // zero size.
    Reallocate(width, height, format == PixelFormat::None ? PixelFormat::Bit24 : format, false);
}

namespace {

[[noreturn]] void OutOfMemory(int width, int height)
{
    throw vcl::Exception(QStringLiteral("内存不足,无法容纳%1 x %2 像素的图片.")
                             .arg(width)
                             .arg(height));
}

} // namespace

#if defined(__linux__)
namespace {

// Large mappings given back by pictures, kept for the next picture of the same size: mapping
// fresh memory and faulting it in costs several times more than clearing memory still mapped,
// and a series of pictures (a batch, a zoom drag) asks for the same sizes again and again.
class MappingCache {
public:
    static MappingCache &Instance()
    {
        static MappingCache *cache = new MappingCache; // lives as long as any picture may
        return *cache;
    }

    // A kept mapping of exactly this size (its old contents still in it), or nullptr.
    uint8_t *Take(size_t bytes)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Only an exact byte count is reused; Allocate rounds to whole pages first, so pictures of
        // the same dimensions and format ask for the same count.
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if (it->bytes == bytes) {
                uint8_t *p = it->p;
                total_ -= bytes;
                entries_.erase(it);
                return p;
            }
        }
        return nullptr;
    }

    // Keeps a mapping; the oldest ones go back to the system when the cache is full. Throws only
    // before anything changed (out of memory): the caller then unmaps the mapping itself.
    void Put(uint8_t *p, size_t bytes)
    {
        // Mappings to return are collected under the lock but unmapped after it is released. Both
        // vectors are reserved before anything changes, so the push_back calls below cannot throw
        // once entries_ is modified.
        std::vector<Entry> unmap;
        unmap.reserve(kMaxEntries + 1);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            entries_.reserve(kMaxEntries + 1);
            // A mapping larger than the whole cache is never kept; with the cache disabled every
            // mapping goes straight back.
            if (bytes > kMaxBytes || !kEnabled) {
                unmap.push_back({p, bytes});
            } else {
                entries_.push_back({p, bytes});
                total_ += bytes;
                // Oldest first: with 100 MiB and 100 MiB kept, putting another 100 MiB makes 300
                // MiB, above 256 MiB, so the first 100 MiB mapping is unmapped and 200 MiB stays.
                while (entries_.size() > kMaxEntries || total_ > kMaxBytes) {
                    unmap.push_back(entries_.front());
                    total_ -= entries_.front().bytes;
                    entries_.erase(entries_.begin());
                }
            }
        }
        for (const Entry &e : unmap)
            munmap(e.p, e.bytes);
    }

private:
    struct Entry {
        uint8_t *p;
        size_t bytes;
    };
    // Under AddressSanitizer every mapping goes back at once, so a use after release still faults.
#if defined(__SANITIZE_ADDRESS__)
    static constexpr bool kEnabled = false;
#else
    static constexpr bool kEnabled = true;
#endif
    static constexpr size_t kMaxEntries = 4;
    // A batch of 12-megapixel photos at 130 % cycles through about this much.
    static constexpr size_t kMaxBytes = size_t(256) << 20;
    std::mutex mutex_;
    std::vector<Entry> entries_;
    size_t total_ = 0;
};

} // namespace
#endif

void Bitmap::Release::operator()(uint8_t *p) const
{
#if defined(__linux__)
    // A mapped buffer goes to the cache; if Put throws, it has changed nothing, so the mapping is
    // unmapped here instead of being lost.
    if (mapped) {
        try {
            MappingCache::Instance().Put(p, bytes);
        } catch (...) {
            munmap(p, bytes);
        }
        return;
    }
#endif
    // Memory from calloc; unique_ptr never calls the deleter with null.
    std::free(p);
}

Bitmap::Buffer Bitmap::Allocate(size_t bytes, size_t reserve, bool zeroed)
{
#if defined(__linux__)
    constexpr size_t kHuge = size_t(2) << 20;
    // The threshold is 4 x 2 MiB = 8 MiB; smaller buffers come from calloc.
    if (bytes >= 4 * kHuge) {
        // Anonymous memory is zeroed; align the start to a huge page and give back the rest.
        const size_t page = size_t(sysconf(_SC_PAGESIZE));
        // Rounds the larger of bytes and reserve up to whole pages: 10,000,001 bytes with
        // 4096-byte pages become 10,002,432. Release records this rounded size, so munmap, the
        // cache key and Capacity all match.
        bytes = (std::max(bytes, reserve) + page - 1) / page * page;
        if (uint8_t *kept = MappingCache::Instance().Take(bytes)) {
            // A kept mapping still holds an earlier picture's pixels, so it is cleared unless the
            // caller will overwrite every pixel.
            if (zeroed)
                std::memset(kept, 0, bytes);
            return Buffer(kept, Release(bytes, true));
        }
        // Maps one huge page more than needed, so a start aligned to 2 MiB lies inside the
        // mapping.
        const size_t length = bytes + kHuge;
        void *raw = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (raw == MAP_FAILED)
            return Buffer(nullptr, Release());
        auto *base = static_cast<uint8_t *>(raw);
        // If base is 4 KiB past a 2 MiB boundary, lead is 2 MiB minus 4 KiB; when base is already
        // aligned, the outer modulo turns 2 MiB into 0.
        const size_t lead = (kHuge - reinterpret_cast<uintptr_t>(base) % kHuge) % kHuge;
        if (lead > 0)
            munmap(base, lead);
        // lead + tail always equals the extra huge page, so exactly `bytes` stay mapped from the
        // aligned start, the range Release later unmaps.
        const size_t tail = length - lead - bytes;
        if (tail > 0)
            munmap(base + lead + bytes, tail);
        // Only a hint: if the system declines huge pages, the result is not checked and the memory
        // stays usable.
        madvise(base + lead, bytes, MADV_HUGEPAGE);
        return Buffer(base + lead, Release(bytes, true));
    }
#endif
    // calloc returns zeroed memory and null on failure; reserve and zeroed have no effect on this
    // path.
    return Buffer(static_cast<uint8_t *>(std::calloc(bytes, 1)), Release(bytes, false));
}

Bitmap::Bitmap(const Bitmap &other)
    : width_(other.width_), height_(other.height_), stride_(other.stride_), format_(other.format_)
{
    if (other.data_) {
        // The copy gets only stride x height bytes, not the extra capacity a reshaped source may
        // hold.
        const size_t bytes = size_t(stride_) * size_t(height_);
        data_ = Allocate(bytes);
        if (!data_)
            OutOfMemory(width_, height_);
        std::memcpy(data_.get(), other.data_.get(), bytes);
    }
}

Bitmap &Bitmap::operator=(const Bitmap &other)
{
    if (this != &other) {
        // Copy and swap: if allocation throws, *this is still unchanged.
        Bitmap copy(other);
        Swap(copy);
    }
    return *this;
}

Bitmap::Bitmap(Bitmap &&other) noexcept
{
    // The members start at their defaults, so after the swap the moved-from bitmap is empty with
    // format None.
    Swap(other);
}

Bitmap &Bitmap::operator=(Bitmap &&other) noexcept
{
    if (this != &other) {
        // Moves the old contents into a local that frees them at the end of this scope, so `other`
        // ends up empty instead of holding this bitmap's old pixels.
        Bitmap gone(std::move(*this));
        Swap(other);
    }
    return *this;
}

void Bitmap::Swap(Bitmap &other) noexcept
{
    std::swap(width_, other.width_);
    std::swap(height_, other.height_);
    std::swap(stride_, other.stride_);
    std::swap(format_, other.format_);
    std::swap(data_, other.data_);
}

void Bitmap::Reallocate(int width, int height, PixelFormat format, bool keepPixels)
{
    CheckSize(width, height);
    // A zero-area bitmap holds no memory but keeps its stride: 10 x 0 at 24 bits has stride 32.
    if (width == 0 || height == 0) {
        width_ = width;
        height_ = height;
        stride_ = width == 0 ? 0 : int(StrideOf(width, format));
        format_ = format;
        data_.reset();
        return;
    }
    const int64_t stride = StrideOf(width, format);
    Buffer data = Allocate(size_t(stride) * size_t(height));
    if (!data)
        OutOfMemory(width, height);
    // Allocate returns zeroes, which are already black for 24 bits; 32-bit pixels also need X =
    // 255.
    if (format == PixelFormat::Bit32) {
        for (int y = 0; y < height; ++y) {
            uint8_t *row = data.get() + size_t(y) * size_t(stride);
            for (int x = 0; x < width; ++x)
                row[4 * x + 3] = 255;
        }
    }
    // Copies the common top-left area, converting formats, before the old buffer is replaced:
    // going from 100 x 50 to 80 x 60 keeps 80 x 50, and rows 50 to 59 stay black.
    if (keepPixels && !Empty()) {
        const int w = std::min(width, width_);
        const int h = std::min(height, height_);
        for (int y = 0; y < h; ++y)
            ConvertRow(data_.get() + size_t(y) * size_t(stride_), format_,
                       data.get() + size_t(y) * size_t(stride), format, w);
    }
    // Members change only after the allocation succeeded, so a throw leaves the bitmap as it was.
    data_ = std::move(data);
    width_ = width;
    height_ = height;
    stride_ = int(stride);
    format_ = format;
}

void Bitmap::SetSize(int width, int height)
{
    if (width == width_ && height == height_)
        return;
    PixelFormat format = format_;
    // A bitmap with format None stays None while it has no area, and becomes Bit24 once both sides
    // are non-zero.
    if (format == PixelFormat::None && width != 0 && height != 0)
        format = PixelFormat::Bit24;
    Reallocate(width, height, format, true);
}

void Bitmap::Reshape(int width, int height, PixelFormat format)
{
    if (format == PixelFormat::None)
        format = PixelFormat::Bit24;
    CheckSize(width, height);
    if (width == 0 || height == 0) {
        Reallocate(width, height, format, false);
        return;
    }
    const int64_t stride = StrideOf(width, format);
    const size_t bytes = size_t(stride) * size_t(height);
    const size_t held = Capacity();
    // Memory is kept when the new size is at most what is held and at least a quarter of it. With
    // 40 MB held, 12 MB reuses it, 9 MB gets new memory, and 50 MB gets new memory with room for
    // 100 MB. A first allocation (nothing held) gets no extra room.
    if (bytes > held || bytes < held / 4) {
        // A series that grows (a zoom slider dragged up) gets address space for more: only the
        // pages written are ever faulted in.
        Buffer data = Allocate(bytes, bytes > held && held > 0 ? 2 * bytes : 0, false);
        if (!data)
            OutOfMemory(width, height);
        data_ = std::move(data);
    }
    width_ = width;
    height_ = height;
    stride_ = int(stride);
    format_ = format;
}

void Bitmap::SetPixelFormat(PixelFormat format)
{
    if (format == PixelFormat::None)
        format = Empty() ? PixelFormat::None : PixelFormat::Bit24;
    if (format == format_)
        return;
    // Only None and Bit24 share a byte count, so switching between them just relabels the pixels.
    if (BytesOf(format) == BytesOf(format_)) {
        format_ = format;
        return;
    }
    Reallocate(width_, height_, format, true);
}

uint8_t *Bitmap::ScanLine(int y)
{
    // Shares the const version's range check.
    return const_cast<uint8_t *>(static_cast<const Bitmap *>(this)->ScanLine(y));
}

const uint8_t *Bitmap::ScanLine(int y) const
{
    // A bitmap of width 0 holds no memory, so any row of it is out of range.
    if (y < 0 || y >= height_ || width_ == 0)
        throw vcl::Exception(QStringLiteral("扫描行%1超出范围(图片为%2 x %3 像素).")
                                 .arg(y)
                                 .arg(width_)
                                 .arg(height_));
    return data_.get() + size_t(y) * size_t(stride_);
}

QImage Bitmap::View() const
{
    if (Empty())
        return QImage();
    // A QImage over external memory does not own or copy it. Format_RGB32 reads each pixel as a
    // 32-bit 0xffRRGGBB word, which in memory is B,G,R,X on a little-endian machine.
    return QImage(data_.get(), width_, height_, stride_,
                  format_ == PixelFormat::Bit32 ? QImage::Format_RGB32 : QImage::Format_BGR888);
}

QImage Bitmap::ToQImage() const
{
    // The copy detaches the result from the bitmap's memory.
    return View().copy();
}

Bitmap Bitmap::FromQImage(const QImage &image)
{
    Bitmap result;
    if (image.isNull())
        return result;
    // convertToFormat returns a null image when it cannot allocate, which is caught below.
    const QImage bgr = image.format() == QImage::Format_BGR888
                           ? image
                           : image.convertToFormat(QImage::Format_BGR888);
    if (bgr.isNull())
        throw vcl::Exception(QStringLiteral("内存不足,无法转换%1 x %2 像素的图片.")
                                 .arg(image.width())
                                 .arg(image.height()));
    result.Reallocate(bgr.width(), bgr.height(), PixelFormat::Bit24, false);
    for (int y = 0; y < result.height_; ++y)
        std::memcpy(result.ScanLine(y), bgr.constScanLine(y), size_t(result.width_) * 3);
    return result;
}

void Bitmap::Fill(uint8_t b, uint8_t g, uint8_t r)
{
    const int bpp = BytesPerPixel();
    for (int y = 0; y < height_; ++y) {
        uint8_t *p = ScanLine(y);
        for (int x = 0; x < width_; ++x, p += bpp) {
            p[0] = b;
            p[1] = g;
            p[2] = r;
            if (bpp == 4)
                p[3] = 255;
        }
    }
}

bool Bitmap::operator==(const Bitmap &other) const
{
    // Formats are compared by bytes per pixel, and only width x bytes per pixel bytes of each row
    // are compared, so padding never affects the result.
    if (width_ != other.width_ || height_ != other.height_ || BytesPerPixel() != other.BytesPerPixel())
        return false;
    if (Empty())
        return true;
    const size_t rowBytes = size_t(width_) * BytesPerPixel();
    for (int y = 0; y < height_; ++y)
        if (std::memcmp(ScanLine(y), other.ScanLine(y), rowBytes) != 0)
            return false;
    return true;
}

} // namespace graphics
