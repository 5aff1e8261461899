#pragma once

#include <unknwn.h>

#include <cstddef>
#include <utility>

#include "host/window/windows/webview2/interface_id.h"

namespace kelo::host::windows {

// Holds one reference to a COM object and releases it on every path.
template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(std::nullptr_t) {}
  // Takes over a reference the caller already owns (a fresh object).
  static ComPtr adopt(T* object) {
    ComPtr pointer;
    pointer.object_ = object;
    return pointer;
  }
  // Takes a reference of its own to a borrowed object (an argument of Invoke).
  static ComPtr retain(T* object) {
    if (object != nullptr) object->AddRef();
    return adopt(object);
  }

  ComPtr(const ComPtr& other) : object_(other.object_) {
    if (object_ != nullptr) object_->AddRef();
  }
  ComPtr(ComPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  ComPtr& operator=(ComPtr other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~ComPtr() { reset(); }

  T* get() const { return object_; }
  T* operator->() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

  // For an out parameter: releases what is held and lets the callee fill it.
  T** put() {
    reset();
    return &object_;
  }
  void reset() {
    if (object_ != nullptr) std::exchange(object_, nullptr)->Release();
  }

  // The same object through another of its interfaces, or empty.
  template <class U>
  ComPtr<U> query() const {
    ComPtr<U> other;
    if (object_ != nullptr) object_->QueryInterface(interface_id<U>(), reinterpret_cast<void**>(other.put()));
    return other;
  }

 private:
  T* object_ = nullptr;
};

}  // namespace kelo::host::windows
