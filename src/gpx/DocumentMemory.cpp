// SPDX-License-Identifier: GPL-3.0-or-later
#include "gpx/DocumentMemory.h"

#include <atomic>
#include <mutex>
#include <new>
#include <pugixml.hpp>
#include <sys/mman.h>

namespace {

// Regions of this size serve the small blocks (the XML library asks for 32 KiB pages);
// a block larger than a quarter of it gets a region of its own.
constexpr std::size_t kRegionSize = std::size_t(32) << 20;
constexpr std::size_t kHugePage = std::size_t(2) << 20;
constexpr std::size_t kSmallRegion = std::size_t(256) << 10;
constexpr std::size_t kAlign = 16;

struct Region {
    std::size_t capacity; // bytes of the mapping, this header included
    std::size_t used;     // bytes handed out from the start of the mapping
    std::size_t live;     // blocks not yet freed
};

// Sits right before every block handed out.
struct alignas(kAlign) BlockHeader {
    Region* region;
    std::size_t size;
};

constexpr std::size_t roundUp(std::size_t n, std::size_t to) {
    return (n + to - 1) / to * to;
}
constexpr std::size_t kRegionHeader = roundUp(sizeof(Region), kAlign);

// The regions of every document. The XML library's memory functions take no context, so
// this is the one state of the program that cannot be handed down from main: it belongs to
// the library's hooks and lives as long as they are installed, that is, as the process.
struct Regions {
    std::mutex mutex;
    // The region small blocks are carved from.
    Region* current = nullptr;
    std::atomic<std::size_t> inUse{0};
};

Regions& regions() {
    static Regions all;
    return all;
}

Region* mapRegion(std::size_t capacity) {
    void* p = mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return nullptr;
    // Only advice: without huge pages the memory works the same, only with more faults.
    madvise(p, capacity, MADV_HUGEPAGE);
    auto* region = static_cast<Region*>(p);
    region->capacity = capacity;
    region->used = kRegionHeader;
    region->live = 0;
    return region;
}

void unmapRegion(Region* region) {
    munmap(region, region->capacity);
}

void* carve(Region* region, std::size_t blockSize, std::size_t userSize) {
    auto* header = reinterpret_cast<BlockHeader*>(reinterpret_cast<char*>(region) + region->used);
    region->used += blockSize;
    ++region->live;
    header->region = region;
    header->size = userSize;
    regions().inUse += userSize;
    return header + 1;
}

} // namespace

void* DocumentMemory::allocate(std::size_t size) {
    const std::size_t blockSize = roundUp(sizeof(BlockHeader) + size, kAlign);
    Regions& all = regions();
    std::lock_guard lock(all.mutex);
    if (blockSize > kRegionSize / 4) {
        Region* own = mapRegion(roundUp(kRegionHeader + blockSize, kHugePage));
        return own ? carve(own, blockSize, size) : nullptr;
    }
    if (!all.current || all.current->capacity - all.current->used < blockSize) {
        Region* fresh = mapRegion(kRegionSize);
        // Short of address space (a limit on it), a region just large enough still lets a
        // small document load, such as a part read back.
        if (!fresh)
            fresh = mapRegion(roundUp(kRegionHeader + blockSize, kSmallRegion));
        if (!fresh)
            return nullptr;
        // The old region is no longer served from; it goes once its blocks are freed.
        if (all.current && all.current->live == 0)
            unmapRegion(all.current);
        all.current = fresh;
    }
    return carve(all.current, blockSize, size);
}

void DocumentMemory::deallocate(void* block) {
    if (!block)
        return;
    auto* header = static_cast<BlockHeader*>(block) - 1;
    Region* region = header->region;
    Regions& all = regions();
    std::lock_guard lock(all.mutex);
    all.inUse -= header->size;
    if (--region->live > 0)
        return;
    if (region == all.current) {
        // Empty again: serve the next document from its start instead of mapping anew.
        region->used = kRegionHeader;
        return;
    }
    unmapRegion(region);
}

std::size_t DocumentMemory::bytesInUse() {
    return regions().inUse;
}

void DocumentMemory::install() {
    // The same under the sanitizers: the program tested is the program shipped.
    static std::once_flag once;
    std::call_once(once, [] {
        pugi::set_memory_management_functions(&DocumentMemory::allocate,
                                              &DocumentMemory::deallocate);
    });
}

namespace {
// Before main, so that no document can exist yet whose memory came from elsewhere: the XML
// library's allocation functions are one setting for the whole process, made once and never
// changed.
[[maybe_unused]] const bool installedBeforeMain = (DocumentMemory::install(), true);
} // namespace
