// Calls into objects of outside libraries, of which only some table positions are known.
#pragma once

#include <cstddef>

namespace kd {

// The start of such an object. Only its own library creates one.
class ForeignObject {
 public:
  ForeignObject() = delete;
  ForeignObject(const ForeignObject&) = delete;
  ForeignObject& operator=(const ForeignObject&) = delete;

 protected:
  template <typename Function>
  Function OperationAt(size_t position) const {
    return reinterpret_cast<Function>(table_[position]);
  }

  // The object goes first on the stack, and the callee removes the arguments.
  template <typename Result, typename... Arguments>
  Result Call(size_t position, Arguments... arguments) {
    return OperationAt<Result(__stdcall*)(void*, Arguments...)>(position)(this, arguments...);
  }

 private:
  void* const* table_;
};

}  // namespace kd
