/*
 * Bridges umockdev's C class functions to a C++ IoctlResponder: class init installs functions that
 * cast the instance back and forward each call to the responder it shares. make_ioctl_handler sets
 * that responder right after construction, and it must be set before the first call arrives.
 */
#include "sim/umockdev/responders/ioctl_responder.h"

#include <new>

// A GObject subclass of UMockdevIoctlBase written in C++: the instance holds
// the shared responder, constructed and destroyed by hand in init/finalize.
struct KeloIoctlHandler {
  // Must stay the first member: the casts between base and handler rely on both having the same
  // address.
  UMockdevIoctlBase parent;
  std::shared_ptr<kelo::sim::umockdev::IoctlResponder> responder;
};

struct KeloIoctlHandlerClass {
  UMockdevIoctlBaseClass parent_class;
};

G_DEFINE_TYPE(KeloIoctlHandler, kelo_ioctl_handler, UMOCKDEV_TYPE_IOCTL_BASE)

namespace {

KeloIoctlHandler* from_base(UMockdevIoctlBase* base) { return reinterpret_cast<KeloIoctlHandler*>(base); }

gboolean handle_ioctl(UMockdevIoctlBase* base, UMockdevIoctlClient* client) {
  from_base(base)->responder->handle_ioctl(client);
  return TRUE;
}

void client_connected(UMockdevIoctlBase* base, UMockdevIoctlClient* client) {
  from_base(base)->responder->client_connected(client);
}

void finalize(GObject* object) {
  // GObject frees the instance without running C++ destructors, so the responder is released
  // before the parent's finalize.
  reinterpret_cast<KeloIoctlHandler*>(object)->responder.~shared_ptr();
  G_OBJECT_CLASS(kelo_ioctl_handler_parent_class)->finalize(object);
}

}  // namespace

static void kelo_ioctl_handler_class_init(KeloIoctlHandlerClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = finalize;
  UMOCKDEV_IOCTL_BASE_CLASS(klass)->handle_ioctl = handle_ioctl;
  UMOCKDEV_IOCTL_BASE_CLASS(klass)->client_connected = client_connected;
}

static void kelo_ioctl_handler_init(KeloIoctlHandler* self) {
  // The instance is raw memory; the later assignment needs a constructed shared_ptr.
  new (&self->responder) std::shared_ptr<kelo::sim::umockdev::IoctlResponder>();
}

namespace kelo::sim::umockdev {

UMockdevIoctlBase* make_ioctl_handler(std::shared_ptr<IoctlResponder> responder) {
  auto* handler = static_cast<KeloIoctlHandler*>(g_object_new(kelo_ioctl_handler_get_type(), nullptr));
  handler->responder = std::move(responder);
  return &handler->parent;
}

}  // namespace kelo::sim::umockdev
