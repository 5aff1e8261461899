/*
 * Implements in plain C++ the COM objects that describe how the WebView2 environment is to be
 * created. make_environment_options fills a CustomSchemeRegistration, places it in an
 * EnvironmentOptions and returns that with one reference; the getters then hand the values to
 * whoever creates the environment. Strings and arrays go out as CoTaskMemAlloc copies that the
 * receiver frees, and interface pointers go out with a reference of their own.
 */
#include "host/window/windows/webview2/environment_options.h"

#include <utility>
#include <vector>

#include "host/window/windows/webview2/com_object.h"
#include "host/window/windows/wide_text.h"

namespace kelo::host::windows {

namespace {

// The runtime version the SDK's own options would ask for (its
// CORE_WEBVIEW_TARGET_PRODUCT_VERSION, given by the build).
constexpr wchar_t kTargetBrowserVersion[] = L"" KELO_WEBVIEW2_TARGET_VERSION;

// A copy the caller frees with CoTaskMemFree, as the SDK's getters hand out.
HRESULT copy_out(const std::wstring& text, LPWSTR* out) {
  if (out == nullptr) return E_POINTER;
  // The terminator is counted: "app" takes (3 + 1) * 2 = 8 bytes with Windows' two-byte wchar_t.
  const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  *out = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
  if (*out == nullptr) return E_OUTOFMEMORY;
  std::copy(text.c_str(), text.c_str() + text.size() + 1, *out);
  return S_OK;
}

// Holds one scheme's name and its flags. The name is fixed at construction, as the interface has a
// getter for it but no setter; both flags start as FALSE until they are put.
class CustomSchemeRegistration final : public ComObject<ICoreWebView2CustomSchemeRegistration> {
 public:
  explicit CustomSchemeRegistration(std::wstring scheme) : scheme_(std::move(scheme)) {}

  HRESULT STDMETHODCALLTYPE get_SchemeName(LPWSTR* name) override { return copy_out(scheme_, name); }
  HRESULT STDMETHODCALLTYPE get_TreatAsSecure(BOOL* value) override { return get(treat_as_secure_, value); }
  HRESULT STDMETHODCALLTYPE put_TreatAsSecure(BOOL value) override { return put(treat_as_secure_, value); }
  HRESULT STDMETHODCALLTYPE get_HasAuthorityComponent(BOOL* value) override {
    return get(has_authority_, value);
  }
  HRESULT STDMETHODCALLTYPE put_HasAuthorityComponent(BOOL value) override {
    return put(has_authority_, value);
  }

  HRESULT STDMETHODCALLTYPE GetAllowedOrigins(UINT32* count, LPWSTR** origins) override {
    // Both outputs are cleared before anything can fail, so after an error the caller finds a
    // count of zero and a null list.
    if (count == nullptr || origins == nullptr) return E_POINTER;
    *count = 0;
    *origins = nullptr;
    if (allowed_origins_.empty()) return S_OK;
    // The array and each string in it are separate allocations, and the caller frees them all.
    auto* list = static_cast<LPWSTR*>(CoTaskMemAlloc(allowed_origins_.size() * sizeof(LPWSTR)));
    if (list == nullptr) return E_OUTOFMEMORY;
    for (std::size_t i = 0; i < allowed_origins_.size(); ++i) {
      // Undoes a partial copy: if the string at index 2 fails, those at 0 and 1 are freed, then
      // the array. The outputs are set only once every copy has succeeded.
      if (const HRESULT result = copy_out(allowed_origins_[i], &list[i]); FAILED(result)) {
        for (std::size_t j = 0; j < i; ++j) CoTaskMemFree(list[j]);
        CoTaskMemFree(list);
        return result;
      }
    }
    *origins = list;
    *count = static_cast<UINT32>(allowed_origins_.size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetAllowedOrigins(UINT32 count, LPCWSTR* origins) override {
    // A null array is accepted with a count of zero, which empties the list.
    if (count > 0 && origins == nullptr) return E_POINTER;
    // Replaces the earlier list with owned copies, so the caller's strings need to last only for
    // this call.
    allowed_origins_.assign(origins, origins + count);
    return S_OK;
  }

 private:
  static HRESULT get(BOOL held, BOOL* value) {
    if (value == nullptr) return E_POINTER;
    *value = held;
    return S_OK;
  }
  static HRESULT put(BOOL& held, BOOL value) {
    held = value;
    return S_OK;
  }

  std::wstring scheme_;
  BOOL treat_as_secure_ = FALSE;
  BOOL has_authority_ = FALSE;
  std::vector<std::wstring> allowed_origins_;
};

// The two interfaces do not extend one another, so both are listed as bases; ComObject's
// QueryInterface leads from one to the other on the same object and the same reference count.
class EnvironmentOptions final
    : public ComObject<ICoreWebView2EnvironmentOptions, ICoreWebView2EnvironmentOptions4> {
 public:
  explicit EnvironmentOptions(std::wstring target_browser_version)
      : target_browser_version_(std::move(target_browser_version)) {}

  HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) override {
    return copy_out(additional_arguments_, value);
  }
  HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) override {
    return put(additional_arguments_, value);
  }
  HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) override { return copy_out(language_, value); }
  HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) override { return put(language_, value); }
  HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) override {
    return copy_out(target_browser_version_, value);
  }
  HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) override {
    return put(target_browser_version_, value);
  }
  HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) override {
    if (allow == nullptr) return E_POINTER;
    *allow = FALSE;
    return S_OK;
  }
  // Refuses TRUE, since the getter reports FALSE whatever was put; putting FALSE changes nothing
  // and succeeds.
  HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL allow) override {
    return allow ? E_INVALIDARG : S_OK;  // the page signs in nowhere
  }

  HRESULT STDMETHODCALLTYPE GetCustomSchemeRegistrations(
      UINT32* count, ICoreWebView2CustomSchemeRegistration*** registrations) override {
    if (count == nullptr || registrations == nullptr) return E_POINTER;
    *count = 0;
    *registrations = nullptr;
    if (schemes_.empty()) return S_OK;
    auto* list = static_cast<ICoreWebView2CustomSchemeRegistration**>(
        CoTaskMemAlloc(schemes_.size() * sizeof(ICoreWebView2CustomSchemeRegistration*)));
    if (list == nullptr) return E_OUTOFMEMORY;
    for (std::size_t i = 0; i < schemes_.size(); ++i) {
      list[i] = schemes_[i].get();
      list[i]->AddRef();  // the caller releases each
    }
    *registrations = list;
    *count = static_cast<UINT32>(schemes_.size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE
  SetCustomSchemeRegistrations(UINT32 count, ICoreWebView2CustomSchemeRegistration** registrations) override {
    if (count > 0 && registrations == nullptr) return E_POINTER;
    // The new list replaces the old one, and each borrowed pointer is retained because the caller
    // keeps its own reference.
    schemes_.clear();
    for (UINT32 i = 0; i < count; ++i)
      schemes_.push_back(ComPtr<ICoreWebView2CustomSchemeRegistration>::retain(registrations[i]));
    return S_OK;
  }

 private:
  // A null value is stored as empty text, since a std::wstring must not be assigned from a null
  // pointer.
  static HRESULT put(std::wstring& held, LPCWSTR value) {
    held = value != nullptr ? value : L"";
    return S_OK;
  }

  std::wstring additional_arguments_;
  std::wstring language_;
  std::wstring target_browser_version_;
  std::vector<ComPtr<ICoreWebView2CustomSchemeRegistration>> schemes_;
};

}  // namespace

ComPtr<ICoreWebView2EnvironmentOptions> make_environment_options(const AppDescription& app) {
  // A new ComObject starts with a count of one, which adopt takes over; retain would raise it to
  // two and leak the object.
  auto scheme = ComPtr<ICoreWebView2CustomSchemeRegistration>::adopt(
      new CustomSchemeRegistration(wide_from_utf8(app.scheme)));
  // A secure context with a host, so the page's origin is app://localhost.
  scheme->put_TreatAsSecure(TRUE);
  scheme->put_HasAuthorityComponent(TRUE);
  // The page's module script and fonts are requested in CORS mode, with
  // its own origin in the Origin header.
  const std::wstring origin = wide_from_utf8(app.origin());
  // The array points into origin's buffer, which is enough because SetAllowedOrigins copies the
  // text.
  LPCWSTR allowed[] = {origin.c_str()};
  scheme->SetAllowedOrigins(1, allowed);

  auto options =
      ComPtr<ICoreWebView2EnvironmentOptions>::adopt(new EnvironmentOptions(kTargetBrowserVersion));
  // The options retain the registration, taking its count from one to two; when scheme goes out of
  // scope it falls back to one, held by the options alone.
  ICoreWebView2CustomSchemeRegistration* schemes[] = {scheme.get()};
  // The setter belongs to the second interface, which the pointer's type does not show, so it is
  // reached by a query; EnvironmentOptions implements it, so the result is not empty.
  options.query<ICoreWebView2EnvironmentOptions4>()->SetCustomSchemeRegistrations(1, schemes);
  return options;
}

}  // namespace kelo::host::windows
