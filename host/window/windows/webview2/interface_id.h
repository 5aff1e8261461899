#pragma once

#include <unknwn.h>

namespace kelo::host::windows {

// What COM needs to know of an interface type: its IID and the interface
// it extends. GCC has no __uuidof, so every interface the host uses is
// named once with KELO_COM_INTERFACE (webview2.h).
template <class Interface>
struct InterfaceTraits;

template <>
struct InterfaceTraits<IUnknown> {
  static const IID& id() { return IID_IUnknown; }
  using Extends = void;
};

template <class Interface>
const IID& interface_id() {
  return InterfaceTraits<Interface>::id();
}

}  // namespace kelo::host::windows

#define KELO_COM_INTERFACE(Interface, Base)                \
  template <>                                              \
  struct kelo::host::windows::InterfaceTraits<Interface> { \
    static const IID& id() { return IID_##Interface; }     \
    using Extends = Base;                                  \
  }
