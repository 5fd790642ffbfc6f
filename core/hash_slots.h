#pragma once
// The slots of an index kept by open addressing on a 64-bit hash: each slot
// is the place of an item the index keeps elsewhere (numbered from 1 in the
// order entered) and a tag of its hash, eight bytes a slot. A look-up touches one slot and, where the
// tags agree, the item. Linear probing; half the slots at most in use.
#include <cstddef>
#include <cstdint>
#include <vector>

class HashSlots {
  public:
    explicit HashSlots(size_t first_size) : first_size_(first_size) {}

    // The place of the item of that hash that `matches(place)` accepts, or 0.
    template <typename Matches> uint32_t find(uint64_t hash, Matches &&matches) const
    {
        if (slots_.empty())
            return 0;
        uint32_t tag = tag_of(hash);
        for (size_t i = hash & mask_;; i = (i + 1) & mask_) {
            const Slot &slot = slots_[i];
            if (!slot.place)
                return 0;
            if (slot.tag == tag && matches(slot.place))
                return slot.place;
        }
    }
    // Enters the next item; its place. When the slots grow, `hash_at(place)`
    // gives the hash of each item already in.
    template <typename HashAt> uint32_t add(uint64_t hash, HashAt &&hash_at)
    {
        if ((used_ + 1) * 2 > slots_.size()) {
            slots_.assign(slots_.empty() ? first_size_ : slots_.size() * 2, Slot{0, 0});
            mask_ = slots_.size() - 1;
            for (uint32_t place = 1; place <= used_; place++)
                put(hash_at(place), place);
        }
        put(hash, static_cast<uint32_t>(++used_));
        return static_cast<uint32_t>(used_);
    }
    void clear()
    {
        slots_.clear();
        mask_ = 0;
        used_ = 0;
    }

  private:
    struct Slot {
        uint32_t tag;
        uint32_t place;   // 0: a free slot
    };
    static uint32_t tag_of(uint64_t hash) { return static_cast<uint32_t>(hash >> 32); }
    void put(uint64_t hash, uint32_t place)
    {
        size_t i = hash & mask_;
        while (slots_[i].place)
            i = (i + 1) & mask_;
        slots_[i] = Slot{tag_of(hash), place};
    }
    std::vector<Slot> slots_;
    size_t first_size_;
    size_t mask_ = 0;
    size_t used_ = 0;
};
