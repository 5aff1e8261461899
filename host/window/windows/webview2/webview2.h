/*
 * Brings in the WebView2 SDK and ties each interface the host names to its IID and to the
 * interface it extends. ComPtr's query takes the IID from here, and ComObject's QueryInterface
 * follows the Extends links to decide which IIDs an object answers to. The macro specializes a
 * template of kelo::host::windows by its qualified name, so these lines stand at global scope, and
 * naming an interface twice would be a redefinition.
 */
#pragma once

// The WebView2 SDK's interfaces (WebView2.h of the pinned package, found
// through the build's include path) and their IIDs for the COM helpers.
#include <windows.h>

#include <WebView2.h>

#include "host/window/windows/webview2/interface_id.h"

// Handlers.
KELO_COM_INTERFACE(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, IUnknown);
KELO_COM_INTERFACE(ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, IUnknown);
// An interface passed to make_callback needs its entry here: without one InterfaceTraits is
// incomplete and the handler's QueryInterface does not compile.
KELO_COM_INTERFACE(ICoreWebView2WebResourceRequestedEventHandler, IUnknown);
KELO_COM_INTERFACE(ICoreWebView2NavigationStartingEventHandler, IUnknown);
KELO_COM_INTERFACE(ICoreWebView2NewWindowRequestedEventHandler, IUnknown);
KELO_COM_INTERFACE(ICoreWebView2PermissionRequestedEventHandler, IUnknown);
KELO_COM_INTERFACE(ICoreWebView2DownloadStartingEventHandler, IUnknown);
KELO_COM_INTERFACE(ICoreWebView2WebMessageReceivedEventHandler, IUnknown);
KELO_COM_INTERFACE(ICoreWebView2ExecuteScriptCompletedHandler, IUnknown);
KELO_COM_INTERFACE(ICoreWebView2CallDevToolsProtocolMethodCompletedHandler, IUnknown);
KELO_COM_INTERFACE(ICoreWebView2DevToolsProtocolEventReceivedEventHandler, IUnknown);
KELO_COM_INTERFACE(ICoreWebView2ProcessFailedEventHandler, IUnknown);

// Options given to the loader.
KELO_COM_INTERFACE(ICoreWebView2EnvironmentOptions, IUnknown);
// Extends IUnknown and not ICoreWebView2EnvironmentOptions, so an object that offers both must
// implement both, as the one in environment_options.cpp does.
KELO_COM_INTERFACE(ICoreWebView2EnvironmentOptions4, IUnknown);
KELO_COM_INTERFACE(ICoreWebView2CustomSchemeRegistration, IUnknown);

// Objects of the runtime.
KELO_COM_INTERFACE(ICoreWebView2Environment, IUnknown);
// Each version names its direct predecessor, because the links are followed one at a time: from
// ICoreWebView2Environment10 nine steps lead to ICoreWebView2Environment and a tenth to IUnknown.
// A skipped version would go unanswered by an object implementing a later one.
KELO_COM_INTERFACE(ICoreWebView2Environment2, ICoreWebView2Environment);
KELO_COM_INTERFACE(ICoreWebView2Environment3, ICoreWebView2Environment2);
KELO_COM_INTERFACE(ICoreWebView2Environment4, ICoreWebView2Environment3);
KELO_COM_INTERFACE(ICoreWebView2Environment5, ICoreWebView2Environment4);
KELO_COM_INTERFACE(ICoreWebView2Environment6, ICoreWebView2Environment5);
KELO_COM_INTERFACE(ICoreWebView2Environment7, ICoreWebView2Environment6);
KELO_COM_INTERFACE(ICoreWebView2Environment8, ICoreWebView2Environment7);
KELO_COM_INTERFACE(ICoreWebView2Environment9, ICoreWebView2Environment8);
KELO_COM_INTERFACE(ICoreWebView2Environment10, ICoreWebView2Environment9);
KELO_COM_INTERFACE(ICoreWebView2ControllerOptions, IUnknown);
KELO_COM_INTERFACE(ICoreWebView2Controller, IUnknown);
KELO_COM_INTERFACE(ICoreWebView2, IUnknown);
KELO_COM_INTERFACE(ICoreWebView2_2, ICoreWebView2);
KELO_COM_INTERFACE(ICoreWebView2_3, ICoreWebView2_2);
// The version navigation_lock.cpp asks for, as it carries the download event.
KELO_COM_INTERFACE(ICoreWebView2_4, ICoreWebView2_3);
KELO_COM_INTERFACE(ICoreWebView2Settings, IUnknown);
KELO_COM_INTERFACE(ICoreWebView2Settings2, ICoreWebView2Settings);
// webview_settings.cpp queries versions 3 and 4 separately, for the accelerator keys and for the
// form settings.
KELO_COM_INTERFACE(ICoreWebView2Settings3, ICoreWebView2Settings2);
KELO_COM_INTERFACE(ICoreWebView2Settings4, ICoreWebView2Settings3);
KELO_COM_INTERFACE(ICoreWebView2DevToolsProtocolEventReceiver, IUnknown);

// Event arguments and what they carry.
KELO_COM_INTERFACE(ICoreWebView2WebResourceRequestedEventArgs, IUnknown);
KELO_COM_INTERFACE(ICoreWebView2WebResourceRequest, IUnknown);
KELO_COM_INTERFACE(ICoreWebView2WebResourceResponse, IUnknown);
KELO_COM_INTERFACE(ICoreWebView2HttpRequestHeaders, IUnknown);
KELO_COM_INTERFACE(ICoreWebView2HttpResponseHeaders, IUnknown);
KELO_COM_INTERFACE(ICoreWebView2NavigationStartingEventArgs, IUnknown);
KELO_COM_INTERFACE(ICoreWebView2NewWindowRequestedEventArgs, IUnknown);
KELO_COM_INTERFACE(ICoreWebView2PermissionRequestedEventArgs, IUnknown);
KELO_COM_INTERFACE(ICoreWebView2DownloadStartingEventArgs, IUnknown);
KELO_COM_INTERFACE(ICoreWebView2DownloadOperation, IUnknown);
KELO_COM_INTERFACE(ICoreWebView2WebMessageReceivedEventArgs, IUnknown);
KELO_COM_INTERFACE(ICoreWebView2DevToolsProtocolEventReceivedEventArgs, IUnknown);
KELO_COM_INTERFACE(ICoreWebView2ProcessFailedEventArgs, IUnknown);
KELO_COM_INTERFACE(ICoreWebView2Deferral, IUnknown);
