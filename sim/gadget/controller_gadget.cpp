/*
 * Keeps one USB gadget in step with one controller of the emulator. follow compares the device the
 * model shows with shown_; on a change it leaves the bus, and if there is a new device, appear
 * plans, loads, links and binds it. Between changes, poll_requests offers the ep0 files and serve
 * passes their events to the DFU or serial face. The unbinding flags span both paths: leave_bus
 * sets them, and serve holds back leftovers of the old enumeration until UNBIND has been read.
 */
#include "sim/gadget/controller_gadget.h"

#include <algorithm>
#include <cstdio>

#include "sim/gadget/gadget_plan.h"

namespace kelo::sim::gadget {

namespace {

std::string usb_id(const GadgetIdentity& id) {
  char text[16];
  // Zero-padded like lsusb shows it: 0x12 and 0xabc give "0012:0abc".
  std::snprintf(text, sizeof text, "%04x:%04x", id.vendor_id, id.product_id);
  return text;
}

}  // namespace

std::expected<std::unique_ptr<ControllerGadget>, std::string> ControllerGadget::create(
    Emulator& emulator, std::size_t controller, const Places& places, Journal& journal, AsyncIo& io) {
  // Names count from 1: controller 0 gets the label k1, the gadget kelo-k1 and the functions
  // kelo1dfu and kelo1serial.
  const std::string label = "k" + std::to_string(controller + 1);
  auto gadget = ConfigfsGadget::create(places.configfs, "kelo-" + label, places.udc);
  if (!gadget) return std::unexpected(gadget.error());
  const std::string dfu_name = "kelo" + std::to_string(controller + 1) + "dfu";
  const std::string serial_name = "kelo" + std::to_string(controller + 1) + "serial";
  for (const auto& name : {dfu_name, serial_name}) {
    if (auto added = gadget->add_function(name); !added) return std::unexpected(added.error());
  }
  // A FunctionFS instance can be mounted only after its configfs function exists, hence
  // add_function first. When a later step fails, the locals are destroyed in reverse, so the
  // mounts go before the gadget's directories.
  auto dfu = FunctionFs::mount(places.mounts / dfu_name, dfu_name);
  if (!dfu) return std::unexpected(dfu.error());
  auto serial = FunctionFs::mount(places.mounts / serial_name, serial_name);
  if (!serial) return std::unexpected(serial.error());
  // The object stays at one address for life, which matters: dfu_ keeps a pointer to
  // dfu_function_, and owns compares transfers with the address of serial_.
  return std::unique_ptr<ControllerGadget>(new ControllerGadget(
      emulator, controller, journal, io, std::move(*gadget), std::move(*dfu), std::move(*serial), label));
}

ControllerGadget::ControllerGadget(Emulator& emulator, std::size_t controller, Journal& journal, AsyncIo& io,
                                   ConfigfsGadget gadget, FunctionFs dfu, FunctionFs serial,
                                   std::string label)
    : emulator_(emulator),
      controller_(controller),
      journal_(journal),
      label_(std::move(label)),
      gadget_(std::move(gadget)),
      dfu_function_(std::move(dfu)),
      serial_function_(std::move(serial)),
      dfu_(emulator, journal, label_),
      serial_(emulator, controller, journal, io, label_) {}

// The gadget leaves the bus while the faces and function files still exist. The members then go in
// reverse order of declaration: faces, FunctionFS mounts, and the configfs gadget last.
ControllerGadget::~ControllerGadget() { leave_bus(); }

void ControllerGadget::follow() {
  std::optional<UsbDeviceId> device;
  for (const auto& id : emulator_.usb_devices()) {
    if (id.controller == controller_) device = id;
  }
  if (device == shown_) return;
  leave_bus();
  // Set before appear is tried, so a device that cannot be shown is reported once and not tried
  // again until the model shows something else.
  shown_ = device;
  if (device) appear(*device);
}

void ControllerGadget::leave_bus() {
  if (!gadget_.bound()) return;
  if (auto unbound = gadget_.unbind(); !unbound) journal_.line(label_ + " " + unbound.error());
  // The kernel's last events for these functions are read later by serve, so what was linked is
  // remembered here, before appear resets the linked flags.
  dfu_unbinding_ = dfu_linked_;
  serial_unbinding_ = serial_linked_;
  dfu_.detach();
  serial_.detach();
  journal_.line(label_ + " off the bus");
}

void ControllerGadget::appear(UsbDeviceId device) {
  const auto fail = [this](const std::string& why) { journal_.line(label_ + " cannot appear: " + why); };
  auto device_descriptor = emulator_.usb_device_descriptor(device);
  auto configuration = emulator_.usb_config_descriptor(device, 0);
  auto strings = emulator_.usb_strings(device);
  if (!device_descriptor || !configuration || !strings) return;  // gone again already
  auto plan = plan_gadget(*device_descriptor, *configuration, *strings);
  if (!plan) return fail(plan.error());

  std::vector<std::string> links;
  // Both start false for each device; one is set only after its function has loaded, and decides
  // below whether that face is attached.
  dfu_linked_ = serial_linked_ = false;
  for (const auto& function : plan->functions) {
    const bool dfu = function.kind == FunctionKind::Dfu;
    // There is one FunctionFS mount per kind, so a second DFU or second serial function in the
    // plan has nowhere to go.
    if ((dfu && dfu_linked_) || (!dfu && serial_linked_))
      return fail("the gadget plays one function of each kind");
    auto& ffs = dfu ? dfu_function_ : serial_function_;
    // DFU runs over ep0 alone, so no endpoint files are opened for it; the serial function has
    // three.
    if (auto loaded = ffs.load(function, dfu ? 0 : 3); !loaded) return fail(loaded.error());
    links.push_back("kelo" + std::to_string(controller_ + 1) + (dfu ? "dfu" : "serial"));
    (dfu ? dfu_linked_ : serial_linked_) = true;
  }
  if (auto set = gadget_.set_identity(plan->identity); !set) return fail(set.error());
  if (auto linked = gadget_.link(links); !linked) return fail(linked.error());
  if (dfu_linked_) dfu_.attach(dfu_function_, device);
  if (serial_linked_) serial_.attach(serial_function_);
  // Binding comes last, because the host may start asking at once: descriptors, identity, links
  // and faces must be in place by then.
  if (auto bound = gadget_.bind(); !bound) return fail(bound.error());
  std::string functions;
  for (const auto& function : plan->functions) {
    functions += functions.empty() ? "" : "+";
    functions += function.kind == FunctionKind::Dfu ? "dfu" : "serial";
  }
  journal_.line(label_ + " on the bus (" + gadget_.udc() + ") as " + usb_id(plan->identity) + " " +
                functions + " serial " + plan->identity.serial_number + ", " +
                mode_name(emulator_.controller(controller_).mode()));
}

std::vector<pollfd> ControllerGadget::poll_requests() const {
  std::vector<pollfd> fds;
  for (const auto* ffs : {&dfu_function_, &serial_function_}) {
    // A function that has not been loaded has no ep0 to wait on.
    if (ffs->loaded()) fds.push_back({ffs->ep0(), POLLIN, 0});
  }
  return fds;
}

void ControllerGadget::serve(int ep0) {
  const bool dfu = ep0 == dfu_function_.ep0();
  auto& ffs = dfu ? dfu_function_ : serial_function_;
  // A reference, so an UNBIND in the middle of a batch takes effect for the events after it in the
  // same batch.
  bool& unbinding = dfu ? dfu_unbinding_ : serial_unbinding_;
  for (const auto& event : ffs.events()) {
    if (event.type == FUNCTIONFS_UNBIND) unbinding = false;
    if (event.type == FUNCTIONFS_SETUP && unbinding) {
      // A request of the enumeration that has just ended.
      ffs.stall(event.u.setup);
      continue;
    }
    if (dfu) {
      // The DFU face gets events even while unbinding, with the flag, so that it can tell this
      // DISABLE from a bus reset. The serial face gets none until UNBIND, which itself gets
      // through because the flag is cleared above.
      dfu_.on_event(event, unbinding);
    } else if (!unbinding) {
      serial_.on_event(event);
    }
  }
}

bool ControllerGadget::owns(const AsyncIo::Transfer* transfer) const { return transfer->owner == &serial_; }

void ControllerGadget::on_ended(AsyncIo::Transfer* transfer, long result) {
  serial_.on_ended(transfer, result);
}

void ControllerGadget::pump() { serial_.pump(); }

}  // namespace kelo::sim::gadget
