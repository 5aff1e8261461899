/*
 * Applies the settings in three stages: those every build needs, the form settings where the
 * runtime offers them, and the release build's restrictions. A failure in the first or last stage
 * is returned at once.
 */
#include "host/window/windows/webview2/webview_settings.h"

#include "host/window/windows/webview2/com_ptr.h"

namespace kelo::host::windows {

HRESULT apply_webview_settings(ICoreWebView2Settings* settings, BuildKind build) {
  HRESULT result = settings->put_IsScriptEnabled(TRUE);
  if (SUCCEEDED(result)) result = settings->put_IsWebMessageEnabled(TRUE);
  if (SUCCEEDED(result)) result = settings->put_AreHostObjectsAllowed(FALSE);
  if (SUCCEEDED(result)) result = settings->put_IsStatusBarEnabled(FALSE);
  if (FAILED(result)) return result;

  // Retained only to gain query on a borrowed pointer; the reference is released on return.
  const auto held = ComPtr<ICoreWebView2Settings>::retain(settings);
  // Optional: a runtime without this interface skips the block and carries on.
  if (auto forms = held.query<ICoreWebView2Settings4>()) {
    forms->put_IsPasswordAutosaveEnabled(FALSE);
    forms->put_IsGeneralAutofillEnabled(FALSE);
  }
  if (build == BuildKind::Debug) return S_OK;

  result = settings->put_AreDevToolsEnabled(FALSE);
  if (SUCCEEDED(result)) result = settings->put_AreDefaultContextMenusEnabled(FALSE);
  if (FAILED(result)) return result;
  auto keys = held.query<ICoreWebView2Settings3>();
  if (!keys) return E_NOINTERFACE;  // a release build never runs with reload on
  return keys->put_AreBrowserAcceleratorKeysEnabled(FALSE);
}

}  // namespace kelo::host::windows
