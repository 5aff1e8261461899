#pragma once

#include <umockdev.h>

namespace kelo::sim::umockdev {

// Calls on_closed(context, client) when the program behind an ioctl client
// closes its file: umockdev drops the client object then, which is the one
// exact sign of a close it gives (its "connected" notification never comes).
// The client pointer is only a key by then.
void watch_client_close(UMockdevIoctlClient* client, void (*on_closed)(void* context, const void* client),
                        void* context);

}  // namespace kelo::sim::umockdev
