#pragma once
// A saved count, such as the uses left of a booster; its views live in the shell.

#include <cstdint>

namespace DataManager {

class INumberStore {
  public:
    virtual ~INumberStore() = default;
    virtual std::int32_t Value() const = 0;
    virtual void SetValue(std::int32_t value) = 0;
};

}  // namespace DataManager
