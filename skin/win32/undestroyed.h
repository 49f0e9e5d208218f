// A global of the library that is made on its first use and never destroyed.
// A DLL's globals are destroyed in its entry point, where no window or GDI
// call may run; what such a global holds is given back by SkinH_Detach
// instead, before the library can be freed (it keeps itself loaded until
// then), and whatever is left at the end of the process goes with it.
#pragma once

#include <new>

namespace skin::win32 {

template <typename Value>
class Undestroyed {
 public:
  Undestroyed() { ::new (static_cast<void*>(storage_)) Value(); }
  Undestroyed(const Undestroyed&) = delete;
  Undestroyed& operator=(const Undestroyed&) = delete;

  Value& operator*() { return *std::launder(reinterpret_cast<Value*>(storage_)); }

 private:
  alignas(Value) unsigned char storage_[sizeof(Value)];
};

}  // namespace skin::win32
