#pragma once
// Ordered list that owns its items: clearing or destroying it frees them.
#include <memory>
#include <utility>
#include <vector>

template <class T>
class TLumoOwningList {
public:
    TLumoOwningList() = default;
    TLumoOwningList(const TLumoOwningList&) = delete;
    TLumoOwningList& operator=(const TLumoOwningList&) = delete;
    virtual ~TLumoOwningList() = default;

    int Count() const { return static_cast<int>(items_.size()); }
    bool IsEmpty() const { return items_.empty(); }
    // Item at index, nothing outside the list.
    T* Items(int index) const
    {
        if (index < 0 || index >= Count())
            return nullptr;
        return items_[static_cast<std::size_t>(index)].get();
    }
    T* Add(std::unique_ptr<T> item)
    {
        items_.push_back(std::move(item));
        return items_.back().get();
    }
    // Puts the item before the one at index (at the end past the last).
    T* Insert(int index, std::unique_ptr<T> item)
    {
        const int at = index < 0 ? 0 : index > Count() ? Count() : index;
        return items_.insert(items_.begin() + at, std::move(item))->get();
    }
    // Frees the item at index.
    void Delete(int index)
    {
        if (index >= 0 && index < Count())
            items_.erase(items_.begin() + index);
    }
    // Removes the item at index without freeing it.
    std::unique_ptr<T> Extract(int index)
    {
        if (index < 0 || index >= Count())
            return nullptr;
        auto item = std::move(items_[static_cast<std::size_t>(index)]);
        items_.erase(items_.begin() + index);
        return item;
    }
    int IndexOf(const T* item) const
    {
        for (int i = 0; i < Count(); ++i)
            if (items_[static_cast<std::size_t>(i)].get() == item)
                return i;
        return -1;
    }
    virtual void Clear() { items_.clear(); }

    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

protected:
    std::vector<std::unique_ptr<T>> items_;
};
