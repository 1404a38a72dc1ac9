// Named memory blocks shared by the threads of this process, and views of them.
#pragma once

#include <QString>

#include <cstddef>
#include <memory>

namespace win32 {

// Named memory blocks that the threads of this process share, in place of named file mappings.
// They live in the process's own memory: nothing outside the process can open, read or write
// them. A block exists while a handle or a view of it is held; its bytes start as zeros.
class NamedBlock {
public:
    NamedBlock(const NamedBlock &) = delete;
    NamedBlock &operator=(const NamedBlock &) = delete;
    ~NamedBlock();

    // The block of that name; a new one of `size` bytes when none exists (an existing block is
    // opened instead and keeps its size). Null for an empty name or a size of 0.
    static std::shared_ptr<NamedBlock> CreateOrOpen(const QString &name, std::size_t size);
    // The existing block of that name, or null.
    static std::shared_ptr<NamedBlock> Open(const QString &name);

    const QString &Name() const { return name_; }
    std::size_t Size() const { return size_; }

private:
    friend class BlockView;
    NamedBlock(QString name, std::size_t size);

    QString name_;
    std::size_t size_;
    std::unique_ptr<unsigned char[]> bytes_;
};

// A view of the first bytes of a block; it keeps the block alive while it is held.
class BlockView {
public:
    BlockView() = default;
    // Maps `size` bytes from the start of the block; an empty view when there is no block, the
    // size is 0 or the block is smaller.
    static BlockView Map(const std::shared_ptr<NamedBlock> &block, std::size_t size);

    explicit operator bool() const { return data_ != nullptr; }
    unsigned char *Data() const { return data_; }
    std::size_t Size() const { return size_; }
    // Unmaps the view.
    void Reset();

private:
    std::shared_ptr<NamedBlock> block_;
    unsigned char *data_ = nullptr;
    std::size_t size_ = 0;
};

} // namespace win32
