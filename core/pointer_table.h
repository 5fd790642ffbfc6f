#pragma once
// A scratch table keyed by pointers, for the sets and maps a pass builds
// for a moment and drops: it keeps its memory between uses, so clearing it
// and filling it again allocates nothing (a node-based map allocates at
// every insertion and frees at every clear). Open addressing; null is no
// key.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

template <typename Value> class PointerTable {
  public:
    // The value of the key, added as `value` when the key is new; true when
    // it was added.
    std::pair<Value *, bool> emplace(const void *key, Value value)
    {
        if ((used_.size() + 1) * 2 > slots_.size())
            grow();
        size_t i = place(key);
        if (slots_[i].key == key)
            return {&slots_[i].value, false};
        slots_[i] = Slot{key, value};
        used_.push_back(i);
        return {&slots_[i].value, true};
    }
    bool insert(const void *key) { return emplace(key, Value{}).second; }
    Value *find(const void *key)
    {
        if (slots_.empty())
            return nullptr;
        size_t i = place(key);
        return slots_[i].key == key ? &slots_[i].value : nullptr;
    }
    bool contains(const void *key) { return find(key) != nullptr; }
    bool empty() const { return used_.empty(); }
    void clear()
    {
        for (size_t i : used_)
            slots_[i] = Slot{};
        used_.clear();
    }

  private:
    struct Slot {
        const void *key = nullptr;
        Value value{};
    };
    static size_t hash(const void *key)
    {
        uint64_t h = reinterpret_cast<uintptr_t>(key) * 0x9E3779B97F4A7C15ull;
        return static_cast<size_t>(h ^ (h >> 32));
    }
    // The key's slot, or the free slot where it would go.
    size_t place(const void *key) const
    {
        size_t mask = slots_.size() - 1;
        size_t i = hash(key) & mask;
        while (slots_[i].key && slots_[i].key != key)
            i = (i + 1) & mask;
        return i;
    }
    void grow()
    {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(old.empty() ? 64 : old.size() * 2, Slot{});
        used_.clear();
        for (const Slot &slot : old)
            if (slot.key) {
                size_t i = place(slot.key);
                slots_[i] = slot;
                used_.push_back(i);
            }
    }
    std::vector<Slot> slots_;
    std::vector<size_t> used_;   // the slots in use, for clearing
};
