#pragma once
// A growable list of shared records that behaves, as far as a save file can see, exactly like the list
// class of the runtime our save files come from: a backing array whose length is the capacity (0, then 4,
// then doubling), a size, and a version counter bumped by every change. Those three are written to the
// file, so a list that went through the same changes must have the same state here.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace DataManager {

template <typename T>
class StoreList {
  public:
    using Item = std::shared_ptr<T>;
    static constexpr std::int32_t MaxArrayLength = 0x7FEFFFFF;

    StoreList() = default;

    std::int32_t Count() const { return _size; }
    bool Empty() const { return _size == 0; }
    std::int32_t Capacity() const { return static_cast<std::int32_t>(_items.size()); }
    std::int32_t Version() const { return _version; }

    const Item& operator[](std::int32_t index) const { return _items.at(Checked(index)); }
    const Item& At(std::int32_t index) const { return _items.at(Checked(index)); }
    void Set(std::int32_t index, Item item) {
        _items.at(Checked(index)) = std::move(item);
        ++_version;
    }

    void Add(Item item) {
        if (_size == Capacity()) EnsureCapacity(_size + 1);
        _items[static_cast<std::size_t>(_size++)] = std::move(item);
        ++_version;
    }
    void Insert(std::int32_t index, Item item) {
        if (index < 0 || index > _size) throw std::out_of_range("StoreList::Insert index");
        if (_size == Capacity()) EnsureCapacity(_size + 1);
        std::move_backward(_items.begin() + index, _items.begin() + _size, _items.begin() + _size + 1);
        _items[static_cast<std::size_t>(index)] = std::move(item);
        ++_size;
        ++_version;
    }
    void RemoveAt(std::int32_t index) {
        Checked(index);
        std::move(_items.begin() + index + 1, _items.begin() + _size, _items.begin() + index);
        --_size;
        _items[static_cast<std::size_t>(_size)].reset();
        ++_version;
    }
    // Removes the first element that is this very object; false when it is not in the list.
    bool Remove(const Item& item) {
        const std::int32_t i = IndexOf(item);
        if (i < 0) return false;
        RemoveAt(i);
        return true;
    }
    std::int32_t IndexOf(const Item& item) const {
        for (std::int32_t i = 0; i < _size; ++i)
            if (_items[static_cast<std::size_t>(i)] == item) return i;
        return -1;
    }
    bool Contains(const Item& item) const { return IndexOf(item) >= 0; }
    void Clear() {
        for (std::int32_t i = 0; i < _size; ++i) _items[static_cast<std::size_t>(i)].reset();
        _size = 0;
        ++_version;
    }
    // Changing the capacity does not count as a change of the contents (no version bump).
    void SetCapacity(std::int32_t capacity) {
        if (capacity < _size) throw std::out_of_range("StoreList::SetCapacity below Count");
        if (capacity != Capacity()) _items.resize(static_cast<std::size_t>(capacity));
    }

    // The live elements [0, Count()).
    auto begin() const { return _items.begin(); }
    auto end() const { return _items.begin() + _size; }
    std::vector<Item> ToVector() const { return {begin(), end()}; }

    // Whole backing array including the spare slots, as the file holds it.
    const std::vector<Item>& RawItems() const { return _items; }
    // Restores a list exactly as a file describes it; false when the parts do not fit together.
    bool Restore(std::vector<Item> items, std::int32_t size, std::int32_t version) {
        if (size < 0 || static_cast<std::size_t>(size) > items.size()) return false;
        _items = std::move(items);
        _size = size;
        _version = version;
        return true;
    }

  private:
    std::size_t Checked(std::int32_t index) const {
        if (index < 0 || index >= _size) throw std::out_of_range("StoreList index");
        return static_cast<std::size_t>(index);
    }
    void EnsureCapacity(std::int32_t min) {
        std::int64_t next = _items.empty() ? 4 : static_cast<std::int64_t>(_items.size()) * 2;
        if (next > MaxArrayLength) next = MaxArrayLength;
        if (next < min) next = min;
        _items.resize(static_cast<std::size_t>(next));
    }

    std::vector<Item> _items;
    std::int32_t _size = 0;
    std::int32_t _version = 0;
};

}  // namespace DataManager
