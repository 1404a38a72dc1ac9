// Named memory blocks shared by the threads of this process, and views of them.
#include "SharedBlock.h"

#include <map>
#include <mutex>

namespace win32 {

namespace {

// Serializes every registry access, including the erase in the destructor.
std::mutex g_mutex;

std::map<QString, std::weak_ptr<NamedBlock>> &Registry()
{
    // Holds weak references, so the registry itself keeps no block alive; ~NamedBlock removes the
    // entry.
    static std::map<QString, std::weak_ptr<NamedBlock>> registry;
    return registry;
}

} // namespace

NamedBlock::NamedBlock(QString name, std::size_t size)
    : name_(std::move(name)), size_(size), bytes_(new unsigned char[size]())
{
}

NamedBlock::~NamedBlock()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    auto &registry = Registry();
    const auto it = registry.find(name_);
    // A block of the same name created after this one expired stays registered.
    if (it != registry.end() && it->second.expired())
        registry.erase(it);
}

std::shared_ptr<NamedBlock> NamedBlock::CreateOrOpen(const QString &name, std::size_t size)
{
    if (name.isEmpty() || size == 0)
        return nullptr;
    std::lock_guard<std::mutex> lock(g_mutex);
    // operator[] inserts an empty weak_ptr for a new name; lock() on it yields null, and the slot
    // is filled below.
    auto &slot = Registry()[name];
    if (auto existing = slot.lock())
        return existing;
    // new rather than make_shared, because the constructor is private.
    std::shared_ptr<NamedBlock> block(new NamedBlock(name, size));
    slot = block;
    return block;
}

std::shared_ptr<NamedBlock> NamedBlock::Open(const QString &name)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    auto &registry = Registry();
    // find rather than operator[], so looking up an unknown name adds no entry.
    const auto it = registry.find(name);
    return it == registry.end() ? nullptr : it->second.lock();
}

BlockView BlockView::Map(const std::shared_ptr<NamedBlock> &block, std::size_t size)
{
    BlockView view;
    // Example: mapping 8192 bytes of a 4096-byte block gives an empty view.
    if (!block || size == 0 || size > block->size_)
        return view;
    // The shared_ptr held here keeps bytes_, and so data_, valid while the view lives.
    view.block_ = block;
    view.data_ = block->bytes_.get();
    view.size_ = size;
    return view;
}

void BlockView::Reset()
{
    data_ = nullptr;
    size_ = 0;
    block_.reset();
}

} // namespace win32
