/*
 * Checks the COM base classes with small objects made on the spot: two classes built on ComObject,
 * and handlers that make_callback wraps around lambdas. The tests follow an object from its first
 * reference, taken over by a ComPtr, through queries for other interfaces to its end at the last
 * release. A flag or a weak pointer outside the object shows when that end comes, so nothing has
 * to look into an object that is gone.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "host/window/windows/webview2/com_object.h"
#include "host/window/windows/webview2/webview2.h"

namespace kelo::host::windows {
namespace {

// An object of two unrelated interfaces, one of which extends others.
class TwoInterfaces final : public ComObject<ICoreWebView2DevToolsProtocolEventReceivedEventHandler,
                                             ICoreWebView2EnvironmentOptions4> {
 public:
  // The flag belongs to the test and must outlive the object, because the destructor writes to it.
  explicit TwoInterfaces(bool& destroyed) : destroyed_(destroyed) {}
  ~TwoInterfaces() override { destroyed_ = true; }
  HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2*,
                                   ICoreWebView2DevToolsProtocolEventReceivedEventArgs*) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetCustomSchemeRegistrations(UINT32*,
                                                         ICoreWebView2CustomSchemeRegistration***) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE SetCustomSchemeRegistrations(UINT32,
                                                         ICoreWebView2CustomSchemeRegistration**) override {
    return E_NOTIMPL;
  }

 private:
  bool& destroyed_;
};

TEST(ComObject, AnswersForItsInterfacesAndCountsReferences) {
  bool destroyed = false;
  // The new object starts with one reference, and adopt takes that one over without adding
  // another; an extra one would leave `destroyed` false at the end.
  auto handler =
      ComPtr<ICoreWebView2DevToolsProtocolEventReceivedEventHandler>::adopt(new TwoInterfaces(destroyed));

  auto options = handler.query<ICoreWebView2EnvironmentOptions4>();
  ASSERT_TRUE(options);
  EXPECT_EQ(options->SetCustomSchemeRegistrations(0, nullptr), E_NOTIMPL);
  EXPECT_FALSE(handler.query<ICoreWebView2EnvironmentOptions>());  // not implemented
  EXPECT_FALSE(handler.query<ICoreWebView2>());

  // One identity through every interface.
  EXPECT_EQ(handler.query<IUnknown>().get(), options.query<IUnknown>().get());
  void* object = nullptr;
  EXPECT_EQ(handler->QueryInterface(IID_ICoreWebView2, &object), E_NOINTERFACE);
  EXPECT_EQ(object, nullptr);
  // The object does answer for IUnknown, so E_POINTER can only come from the missing out pointer.
  EXPECT_EQ(handler->QueryInterface(IID_IUnknown, nullptr), E_POINTER);

  // Two references are left here, one in each pointer, as the temporary ones from the queries
  // above have been released. One release too many in a query would set the flag already at this
  // step.
  handler.reset();
  EXPECT_FALSE(destroyed);  // `options` still holds it
  options.reset();
  EXPECT_TRUE(destroyed);
}

// Settings4 extends Settings3, 2 and the first: a query for any of them works.
class LatestSettingsOnly final : public ComObject<ICoreWebView2Settings4> {
// Gives one BOOL property its getter and setter. The class can only be created when each pure
// virtual method of the interface has a body; the test itself calls none of them.
#define KELO_UNUSED_BOOL(name)                                               \
  HRESULT STDMETHODCALLTYPE get_##name(BOOL*) override { return E_NOTIMPL; } \
  HRESULT STDMETHODCALLTYPE put_##name(BOOL) override { return E_NOTIMPL; }
  KELO_UNUSED_BOOL(IsScriptEnabled)
  KELO_UNUSED_BOOL(IsWebMessageEnabled)
  KELO_UNUSED_BOOL(AreDefaultScriptDialogsEnabled)
  KELO_UNUSED_BOOL(IsStatusBarEnabled)
  KELO_UNUSED_BOOL(AreDevToolsEnabled)
  KELO_UNUSED_BOOL(AreDefaultContextMenusEnabled)
  KELO_UNUSED_BOOL(AreHostObjectsAllowed)
  KELO_UNUSED_BOOL(IsZoomControlEnabled)
  KELO_UNUSED_BOOL(IsBuiltInErrorPageEnabled)
  KELO_UNUSED_BOOL(AreBrowserAcceleratorKeysEnabled)
  KELO_UNUSED_BOOL(IsPasswordAutosaveEnabled)
  KELO_UNUSED_BOOL(IsGeneralAutofillEnabled)
#undef KELO_UNUSED_BOOL
  HRESULT STDMETHODCALLTYPE get_UserAgent(LPWSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_UserAgent(LPCWSTR) override { return E_NOTIMPL; }
};

TEST(ComObject, AnswersForTheInterfacesItsInterfaceExtends) {
  auto settings = ComPtr<ICoreWebView2Settings4>::adopt(new LatestSettingsOnly);
  EXPECT_TRUE(settings.query<ICoreWebView2Settings>());
  EXPECT_TRUE(settings.query<ICoreWebView2Settings2>());
  EXPECT_TRUE(settings.query<ICoreWebView2Settings3>());
  // The settings interfaces form a single chain of inheritance, so the query must give the same
  // address as a plain upcast.
  EXPECT_EQ(settings.query<ICoreWebView2Settings>().get(),
            static_cast<ICoreWebView2Settings*>(settings.get()));
}

TEST(ComCallback, ForwardsInvokeAndStopsExceptions) {
  // Starts as success, so the E_FAIL seen below must have come through Invoke.
  HRESULT seen = S_OK;
  LPCWSTR text = nullptr;
  auto done = make_callback<ICoreWebView2ExecuteScriptCompletedHandler>([&](HRESULT result, LPCWSTR json) {
    seen = result;
    text = json;
    return E_ABORT;
  });
  EXPECT_EQ(done->Invoke(E_FAIL, L"42"), E_ABORT);
  EXPECT_EQ(seen, E_FAIL);
  EXPECT_STREQ(text, L"42");

  // The return type is spelled out because a body that only throws would deduce void. An exception
  // must not cross a COM call, so the caller gets E_UNEXPECTED instead.
  auto throws = make_callback<ICoreWebView2ExecuteScriptCompletedHandler>(
      [](HRESULT, LPCWSTR) -> HRESULT { throw std::runtime_error("no"); });
  EXPECT_EQ(throws->Invoke(S_OK, L""), E_UNEXPECTED);
}

TEST(ComCallback, KeepsWhatItCapturesUntilTheLastReference) {
  auto held = std::make_shared<int>(7);
  // Watches the value without keeping it alive. Once `held` is moved into the lambda the callback
  // is its sole owner, so expiry marks the end of the callback itself.
  std::weak_ptr<int> watch = held;
  auto done = make_callback<ICoreWebView2ExecuteScriptCompletedHandler>(
      [held = std::move(held)](HRESULT, LPCWSTR) { return *held == 7 ? S_OK : E_FAIL; });
  auto second = done;  // a reference the runtime would keep
  done.reset();
  EXPECT_FALSE(watch.expired());
  EXPECT_EQ(second->Invoke(S_OK, nullptr), S_OK);
  second.reset();
  EXPECT_TRUE(watch.expired());
}

}  // namespace
}  // namespace kelo::host::windows
