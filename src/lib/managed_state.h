#pragma once
// Process-wide state objects reachable by type. Each type is registered once at start-up; a second
// registration is a programming error that stops start-up.

#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>

#include "lib/result.h"

namespace ruvo {

class ManagedState {
 public:
  template <class T>
  Result<void> manage(std::unique_ptr<T> object, std::string_view type_name) {
    auto [it, inserted] = objects_.try_emplace(std::type_index(typeid(T)));
    if (!inserted)
      return make_error("state for type " + std::string(type_name) + " is already managed");
    it->second = std::shared_ptr<void>(std::move(object));
    return {};
  }

  // Null when the type was never registered.
  template <class T>
  T* find() const {
    auto it = objects_.find(std::type_index(typeid(T)));
    return it == objects_.end() ? nullptr : static_cast<T*>(it->second.get());
  }

 private:
  std::unordered_map<std::type_index, std::shared_ptr<void>> objects_;
};

}  // namespace ruvo
