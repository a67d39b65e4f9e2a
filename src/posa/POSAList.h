#pragma once
// The owning lists of the document model: items live from Add to Delete,
// Clear or the list's end; an index outside the list raises.
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

template <typename T>
class TPOSAOwningList {
public:
    int Count() const { return static_cast<int>(items_.size()); }
    T* Items(int index) const
    {
        if (index < 0 || index >= Count())
            throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
        return items_[static_cast<std::size_t>(index)].get();
    }
    T* Add(std::unique_ptr<T> item)
    {
        items_.push_back(std::move(item));
        return items_.back().get();
    }
    void Delete(int index)
    {
        Items(index);
        items_.erase(items_.begin() + index);
    }
    void Clear() { items_.clear(); }

    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

protected:
    std::vector<std::unique_ptr<T>> items_;
};
