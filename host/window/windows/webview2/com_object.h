#pragma once

#include <unknwn.h>

#include <atomic>
#include <tuple>
#include <type_traits>
#include <utility>

#include "host/window/windows/webview2/com_ptr.h"
#include "host/window/windows/webview2/interface_id.h"

namespace kelo::host::windows {

namespace detail {

// Whether `iid` names `Interface` or one of the interfaces it extends.
template <class Interface>
bool answers_to(REFIID iid) {
  if (IsEqualIID(iid, interface_id<Interface>())) return true;
  using Base = typename InterfaceTraits<Interface>::Extends;
  if constexpr (std::is_void_v<Base>) return false;
  else return answers_to<Base>(iid);
}

}  // namespace detail

// IUnknown for an object implementing `Interfaces` (and what they extend):
// a thread-safe reference count that starts at one, and QueryInterface.
// Made with new and handed out with ComPtr<...>::adopt.
template <class... Interfaces>
class ComObject : public Interfaces... {
 public:
  ComObject() = default;
  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (IsEqualIID(iid, IID_IUnknown)) {
      *object = static_cast<IUnknown*>(static_cast<First*>(this));
    } else {
      ((*object == nullptr && detail::answers_to<Interfaces>(iid)
            ? (*object = static_cast<Interfaces*>(this), true)
            : false),
       ...);
    }
    if (*object == nullptr) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  virtual ~ComObject() = default;

 private:
  using First = std::tuple_element_t<0, std::tuple<Interfaces...>>;
  std::atomic<ULONG> references_{1};
};

namespace detail {

template <class Interface, class Function, class Invoke>
class Callback;

// One handler interface of the SDK (a single Invoke) forwarding to a
// callable. Exceptions stop here: they must not cross into the caller.
template <class Interface, class Function, class Class, class... Arguments>
class Callback<Interface, Function, HRESULT (STDMETHODCALLTYPE Class::*)(Arguments...)> final
    : public ComObject<Interface> {
 public:
  explicit Callback(Function function) : function_(std::move(function)) {}
  HRESULT STDMETHODCALLTYPE Invoke(Arguments... arguments) override {
    try {
      return function_(arguments...);
    } catch (...) {
      return E_UNEXPECTED;
    }
  }

 private:
  Function function_;
};

}  // namespace detail

// A completion or event handler of type `Interface` that runs `function`
// with Invoke's arguments and returns its HRESULT.
template <class Interface, class Function>
ComPtr<Interface> make_callback(Function function) {
  using Handler = detail::Callback<Interface, Function, decltype(&Interface::Invoke)>;
  return ComPtr<Interface>::adopt(new Handler(std::move(function)));
}

}  // namespace kelo::host::windows
