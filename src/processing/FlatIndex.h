#pragma once
// A small open-addressing hash index from 64-bit keys to positions in a vector, for the reports'
// per-meter state: the node-based standard maps spend most of a pass over a large table waiting
// on memory, one allocation and one cache miss per look-up.
#include <cstdint>
#include <vector>

namespace tk::processing {

class FlatIndex {
public:
    // The position stored for the key, or `fresh` stored for it when it has none yet.
    std::uint32_t findOrAdd(std::uint64_t key, std::uint32_t fresh)
    {
        if ((used_ + 1) * 2 > slots_.size())
            grow();
        std::size_t i = mix(key) & (slots_.size() - 1);
        while (slots_[i].full) {
            if (slots_[i].key == key)
                return slots_[i].value;
            i = (i + 1) & (slots_.size() - 1);
        }
        slots_[i] = {key, fresh, true};
        ++used_;
        return fresh;
    }
    // The position stored for the key; `none` when it has none.
    std::uint32_t find(std::uint64_t key, std::uint32_t none) const
    {
        if (slots_.empty())
            return none;
        std::size_t i = mix(key) & (slots_.size() - 1);
        while (slots_[i].full) {
            if (slots_[i].key == key)
                return slots_[i].value;
            i = (i + 1) & (slots_.size() - 1);
        }
        return none;
    }

    // How many keys it holds.
    std::uint32_t size() const { return std::uint32_t(used_); }

private:
    struct Slot {
        std::uint64_t key = 0;
        std::uint32_t value = 0;
        bool full = false;
    };
    static std::uint64_t mix(std::uint64_t x)
    {
        x ^= x >> 30;
        x *= 0xbf58476d1ce4e5b9ULL;
        x ^= x >> 27;
        x *= 0x94d049bb133111ebULL;
        return x ^ (x >> 31);
    }
    void grow()
    {
        std::vector<Slot> old;
        old.swap(slots_);
        slots_.assign(old.empty() ? 64 : old.size() * 2, Slot());
        used_ = 0;
        for (const Slot& s : old)
            if (s.full)
                findOrAdd(s.key, s.value);
    }
    std::vector<Slot> slots_;
    std::size_t used_ = 0;
};

} // namespace tk::processing
