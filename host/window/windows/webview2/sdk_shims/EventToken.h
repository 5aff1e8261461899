// WebView2.h includes "EventToken.h"; MinGW-w64 ships the header in lower
// case, and file names on the build machine are case-sensitive.
#pragma once
#include <eventtoken.h>
