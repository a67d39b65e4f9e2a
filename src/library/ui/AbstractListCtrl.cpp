/*
 * Keeps records in memory up to a limit and passes later ones to virtual storage hooks,
 * remembering a handle for each. An index counts through the memory records first, then the
 * handles.
 */
#include "library/ui/AbstractListCtrl.h"

#include <cstring>

TAbstractList::TAbstractList(std::uint16_t recordSize, std::int32_t memoryCount)
    : recordSize_(recordSize), memoryCount_(memoryCount)
{
}

TAbstractList::~TAbstractList() = default;

int TAbstractList::Add(const std::uint8_t* record)
{
    // Once a handle exists, nothing more goes to memory; otherwise the indexes of stored records
    // would shift.
    if (handles_.empty() && std::int64_t(memory_.size()) < memoryCount_)
        memory_.emplace_back(record, record + recordSize_);
    else
        handles_.push_back(StoreRecord(record));
    return Count() - 1;
}

bool TAbstractList::Get(int index, std::uint8_t* buffer)
{
    if (index < 0 || index >= Count())
        return false;
    if (std::size_t(index) < memory_.size())
        std::memcpy(buffer, memory_[std::size_t(index)].data(), recordSize_);
    else
        LoadRecord(handles_[std::size_t(index) - memory_.size()], buffer);
    return true;
}

void TAbstractList::Clear()
{
    memory_.clear();
    for (std::intptr_t h : handles_)
        ReleaseHandle(h);
    handles_.clear();
    ClearStorage();
}

std::intptr_t TAbstractList::StoreRecord(const std::uint8_t*)
{
    return 0;
}

void TAbstractList::ReleaseHandle(std::intptr_t) {}

void TAbstractList::ClearStorage() {}

// Without a descendant's storage, records beyond the limit read back as zeros.
void TAbstractList::LoadRecord(std::intptr_t, std::uint8_t* buffer)
{
    std::memset(buffer, 0, recordSize_);
}
