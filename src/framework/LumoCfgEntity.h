#pragma once
// Base of everything the configuration holds: callers, hardware instances,
// model drivers and the machine settings all know the configuration that
// owns them, which is how a model driver reaches the caller and the instance.
#include "framework/LumoOwningList.h"

class TLumoCfg;

class TLumoCfgEntity {
public:
    explicit TLumoCfgEntity(TLumoCfg* owner) : owner_(owner) {}
    TLumoCfgEntity(const TLumoCfgEntity&) = delete;
    TLumoCfgEntity& operator=(const TLumoCfgEntity&) = delete;
    virtual ~TLumoCfgEntity() = default;

    // Not owned; nothing for an entity made outside a configuration.
    TLumoCfg* owner() const { return owner_; }

private:
    TLumoCfg* owner_;
};

template <class T>
class TLumoCfgEntities : public TLumoOwningList<T> {
public:
    explicit TLumoCfgEntities(TLumoCfg* owner) : owner_(owner) {}
    TLumoCfg* owner() const { return owner_; }

private:
    TLumoCfg* owner_;
};
