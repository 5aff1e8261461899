/*
 * Turns the disposal of an ioctl client object into one callback, by a GObject weak reference that
 * carries a heap-allocated Watch.
 */
#include "sim/umockdev/responders/client_watch.h"

namespace kelo::sim::umockdev {

namespace {

struct Watch {
  void (*on_closed)(void*, const void*);
  void* context;
};

void notify(gpointer data, GObject* client) {
  auto* watch = static_cast<Watch*>(data);
  watch->on_closed(watch->context, client);
  // A weak notification runs once, so the Watch ends here.
  delete watch;
}

}  // namespace

void watch_client_close(UMockdevIoctlClient* client, void (*on_closed)(void*, const void*), void* context) {
  g_object_weak_ref(G_OBJECT(client), notify, new Watch{on_closed, context});
}

}  // namespace kelo::sim::umockdev
