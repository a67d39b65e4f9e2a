#pragma once
// A list of fixed-size records: the first MemoryCount stay in memory, the rest
// go to a secondary storage that a descendant provides.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TAbstractList {
public:
    TAbstractList(std::uint16_t recordSize, std::int32_t memoryCount);
    virtual ~TAbstractList();

    std::uint16_t RecordSize() const { return recordSize_; }
    std::int32_t MemoryCount() const { return memoryCount_; }
    int Count() const { return int(memory_.size() + handles_.size()); }
    // Appends a copy of a record of RecordSize bytes; returns its index.
    int Add(const std::uint8_t* record);
    // Copies record index into buffer (RecordSize bytes); false when there is none.
    bool Get(int index, std::uint8_t* buffer);
    void Clear();

protected:
    // Secondary storage of the records beyond MemoryCount.
    virtual std::intptr_t StoreRecord(const std::uint8_t* record);
    virtual void ReleaseHandle(std::intptr_t handle);
    virtual void ClearStorage();
    virtual void LoadRecord(std::intptr_t handle, std::uint8_t* buffer);

private:
    std::uint16_t recordSize_;
    std::int32_t memoryCount_;
    std::vector<std::vector<std::uint8_t>> memory_;
    std::vector<std::intptr_t> handles_;
};

using TAbstractListClass = std::function<std::unique_ptr<TAbstractList>(std::uint16_t recordSize,
                                                                        std::int32_t memoryCount)>;
