#pragma once
// Blocks of zeroed items for the many small records a run keeps to its end
// (include nodes, the function model, the calls by callee name): no
// allocator header on each, and an item given back is taken again before a
// new one. Items are also known by their 32-bit positions (block x BLOCK +
// place + 1, 0 for none), through which they can link.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "core/messages.h"

template <typename Item> class ItemBlocks {
  public:
    // Positions stay at or below `largest` (a run past it is out of memory).
    explicit ItemBlocks(uint32_t largest = UINT32_MAX - 1) : largest_(largest) {}
    Item *take()
    {
        if (!given_back_.empty()) {
            Item *item = given_back_.back();
            given_back_.pop_back();
            std::memset(static_cast<void *>(item), 0, sizeof(Item));
            return item;
        }
        if (used_ == BLOCK) {
            if (blocks_.size() >= largest_ / BLOCK)
                fatal_out_of_memory();
            Item *block = static_cast<Item *>(mem_calloc(BLOCK * sizeof(Item)));
            auto entry = std::make_pair(static_cast<const Item *>(block), blocks_.size());
            by_address_.insert(std::upper_bound(by_address_.begin(), by_address_.end(), entry), entry);
            blocks_.push_back(block);
            used_ = 0;
        }
        return &blocks_.back()[used_++];
    }
    Item *at(uint32_t position) const
    {
        return position == 0 ? nullptr : &blocks_[(position - 1) / BLOCK][(position - 1) % BLOCK];
    }
    uint32_t position_of(const Item *item)
    {
        if (!item)
            return 0;
        // Items linked together are mostly taken one after the other.
        if (last_found_ >= by_address_.size() || item < by_address_[last_found_].first ||
            item >= by_address_[last_found_].first + BLOCK) {
            auto after = std::upper_bound(by_address_.begin(), by_address_.end(), item,
                                          [](const Item *i, const auto &entry) { return i < entry.first; });
            last_found_ = static_cast<size_t>(after - by_address_.begin()) - 1;
        }
        const auto &[start, block] = by_address_[last_found_];
        return static_cast<uint32_t>(block * BLOCK + (item - start) + 1);
    }
    // An item no longer linked from anywhere: taken again before a new one.
    void give_back(Item *item) { given_back_.push_back(item); }
    void free_all()
    {
        for (Item *block : blocks_)
            std::free(block);
        blocks_.clear();
        given_back_.clear();
        by_address_.clear();
        last_found_ = 0;
        used_ = BLOCK;
    }

  private:
    static constexpr size_t BLOCK = 4096;
    uint32_t largest_;
    std::vector<Item *> blocks_;
    // The blocks by address, with their places in blocks_.
    std::vector<std::pair<const Item *, size_t>> by_address_;
    size_t last_found_ = 0;
    size_t used_ = BLOCK;
    std::vector<Item *> given_back_;
};
