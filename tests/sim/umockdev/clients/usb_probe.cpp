// A plain libusb program that knows nothing of any emulator: it finds the
// DFU boot loader 2341:0364, opens it and prints what a DFU host reads
// first: the DFU interface's alternate settings with their strings, and the
// functional descriptor.
//
// Output lines: "device VID:PID", "alt N NAME", "functional ATTRIBUTES
// TRANSFER_SIZE VERSION" (hex), "languages ID...".
//
//   usb_probe          describe the boot loader
//   usb_probe reset    give it a USB reset ("reset: re-enumerated" when it
//                      comes back as another device, as libusb reports it)
//   usb_probe hold S   keep it open and claimed for S seconds, running
//                      libusb's event loop as an application would
//   usb_probe time N   N DFU_GETSTATUS requests; prints "control_transfer_ms X"
//   usb_probe watch S  for S seconds, print the controller's arrivals and
//                      departures as libusb's hotplug events tell them
//                      ("arrived VID:PID", "left VID:PID")
#include <libusb-1.0/libusb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Walks the chain by each descriptor's own length byte. A length below 2 ends the walk, since a
// zero would never advance, and a match counts only with nine bytes left, because describe() reads
// up to index 8. The result points into the caller's buffer and lasts only as long as that does.
const unsigned char* functional_in(const unsigned char* extra, int length) {
  for (int offset = 0; offset + 2 <= length && extra[offset] >= 2; offset += extra[offset]) {
    if (extra[offset + 1] == 0x21 && offset + 9 <= length) return extra + offset;
  }
  return nullptr;
}

// A failed open or a missing configuration ends the run at once. A missing functional descriptor
// or a refused claim sets the exit status to 1 but lets the later lines print.
int describe(libusb_device* device) {
  libusb_device_descriptor descriptor{};
  libusb_get_device_descriptor(device, &descriptor);
  std::printf("device %04x:%04x\n", descriptor.idVendor, descriptor.idProduct);

  libusb_device_handle* handle = nullptr;
  if (int error = libusb_open(device, &handle); error != 0) {
    std::printf("open failed: %s\n", libusb_error_name(error));
    return 1;
  }
  int status = 0;
  unsigned char languages[255];
  const int language_bytes = libusb_control_transfer(handle, 0x80, LIBUSB_REQUEST_GET_DESCRIPTOR, 0x0300, 0,
                                                     languages, sizeof languages, 1000);
  std::printf("languages");
  // String descriptor 0 is the language table: two header bytes, then little-endian 16-bit IDs, so
  // 04 03 09 04 prints 0409. An error makes the count negative and the loop prints nothing.
  for (int i = 2; i + 1 < language_bytes; i += 2) std::printf(" %04x", languages[i] | languages[i + 1] << 8);
  std::printf("\n");

  libusb_config_descriptor* config = nullptr;
  if (libusb_get_config_descriptor(device, 0, &config) != 0) {
    std::printf("no configuration\n");
    libusb_close(handle);
    return 1;
  }
  // libusb keeps descriptors it does not parse as extra bytes of what they follow, the
  // configuration or one alternate setting. Both places are searched and the first hit is kept.
  const unsigned char* functional = functional_in(config->extra, config->extra_length);
  for (int i = 0; i < config->bNumInterfaces; ++i) {
    const libusb_interface& interface = config->interface[i];
    for (int a = 0; a < interface.num_altsetting; ++a) {
      const libusb_interface_descriptor& alt = interface.altsetting[a];
      if (!functional) functional = functional_in(alt.extra, alt.extra_length);
      if (alt.bInterfaceClass != 0xfe) continue;
      // Zeroed so that a setting without a string, or with one that cannot be read, prints an
      // empty name.
      unsigned char name[256] = {};
      if (alt.iInterface) libusb_get_string_descriptor_ascii(handle, alt.iInterface, name, sizeof name);
      std::printf("alt %d %s\n", alt.bAlternateSetting, name);
    }
  }
  // If the configuration held none, the device is asked for the descriptor by type. The buffer
  // sits at function scope because functional may point at it until the printing below.
  unsigned char fetched[9];
  if (!functional && libusb_get_descriptor(handle, 0x21, 0, fetched, sizeof fetched) == 9)
    functional = fetched;
  if (functional) {
    // The 16-bit fields are little-endian: 00 08 in bytes 5 and 6 prints 0800, which is 2048 bytes
    // per transfer, and 1a 01 prints 011a.
    std::printf("functional %02x %04x %04x\n", functional[2], functional[5] | functional[6] << 8,
                functional[7] | functional[8] << 8);
  } else {
    std::printf("no functional descriptor\n");
    status = 1;
  }
  // An alternate setting can be chosen only on a claimed interface, so the claim has to come
  // first.
  if (libusb_claim_interface(handle, 0) != 0 || libusb_set_interface_alt_setting(handle, 0, 0) != 0) {
    std::printf("claim failed\n");
    status = 1;
  } else {
    unsigned char reply[6] = {};
    const int got =
        libusb_control_transfer(handle, 0xa1, 3, 0, 0, reply, sizeof reply, 1000);  // DFU_GETSTATUS
    // A full reply is six bytes with the device state in byte 4; a short reply or an error prints
    // state -1.
    std::printf("getstatus %d state %d\n", got, got == 6 ? reply[4] : -1);
    libusb_release_interface(handle, 0);
  }
  // functional may point into this configuration, so it is freed only after the last use.
  libusb_free_config_descriptor(config);
  libusb_close(handle);
  return status;
}

// Both outcomes of a reset that worked give exit code 0. LIBUSB_ERROR_NOT_FOUND means the device
// came back as a new one; the old handle is then useless for transfers but still has to be closed.
int reset(libusb_device* device) {
  libusb_device_handle* handle = nullptr;
  if (int error = libusb_open(device, &handle); error != 0) {
    std::printf("open failed: %s\n", libusb_error_name(error));
    return 1;
  }
  const int result = libusb_reset_device(handle);
  std::printf("reset: %s\n", result == 0                        ? "same device"
                             : result == LIBUSB_ERROR_NOT_FOUND ? "re-enumerated"
                                                                : libusb_error_name(result));
  libusb_close(handle);
  return result == 0 || result == LIBUSB_ERROR_NOT_FOUND ? 0 : 1;
}

// Prints "holding" once the claim has been attempted, so a script can wait for that line.
int hold(libusb_context* context, libusb_device* device, int seconds) {
  libusb_device_handle* handle = nullptr;
  if (int error = libusb_open(device, &handle); error != 0) {
    std::printf("open failed: %s\n", libusb_error_name(error));
    return 1;
  }
  libusb_claim_interface(handle, 0);
  std::printf("holding\n");
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < until) {
    // Each wait is capped at 200 ms so that the end time is checked even when no event comes; the
    // hold may overrun by about that much.
    timeval wait{0, 200'000};
    libusb_handle_events_timeout_completed(context, &wait, nullptr);
  }
  libusb_release_interface(handle, 0);
  libusb_close(handle);
  return 0;
}

// Opening and claiming stay outside the measured span. The first reply that is not six bytes long
// stops the run, and its zero-based index is reported instead of an average.
int time_transfers(libusb_device* device, int count) {
  libusb_device_handle* handle = nullptr;
  if (int error = libusb_open(device, &handle); error != 0) {
    std::printf("open failed: %s\n", libusb_error_name(error));
    return 1;
  }
  libusb_claim_interface(handle, 0);
  unsigned char reply[6];
  const auto start = std::chrono::steady_clock::now();
  int done = 0;
  for (; done < count; ++done) {
    if (libusb_control_transfer(handle, 0xa1, 3, 0, 0, reply, sizeof reply, 1000) != 6) break;
  }
  // Taken before the release and close so that they do not count. 1000 transfers in 250 ms print
  // 0.250.
  const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
  libusb_release_interface(handle, 0);
  libusb_close(handle);
  if (done < count) {
    std::printf("transfer %d failed\n", done);
    return 1;
  }
  std::printf("control_transfer_ms %.3f\n", spent.count() / count);
  return 0;
}

// Runs inside the event handling call in watch(). The descriptor is libusb's cached copy, so it
// can be read even for a device that has left. Returning 0 keeps the callback registered; 1 would
// remove it.
int on_hotplug(libusb_context*, libusb_device* device, libusb_hotplug_event event, void*) {
  libusb_device_descriptor descriptor{};
  libusb_get_device_descriptor(device, &descriptor);
  std::printf("%s %04x:%04x\n", event == LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED ? "arrived" : "left",
              descriptor.idVendor, descriptor.idProduct);
  return 0;
}

// Without the enumerate flag, devices already present are not reported, only changes after
// registration. "watching" is printed after registering, so whoever waits for that line misses no
// later event.
int watch(libusb_context* context, int seconds) {
  libusb_hotplug_callback_handle callback = 0;
  if (libusb_hotplug_register_callback(context,
                                       LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED | LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT,
                                       LIBUSB_HOTPLUG_NO_FLAGS, 0x2341, LIBUSB_HOTPLUG_MATCH_ANY,
                                       LIBUSB_HOTPLUG_MATCH_ANY, on_hotplug, nullptr, &callback) != 0) {
    std::printf("no hotplug\n");
    return 1;
  }
  std::printf("watching\n");
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < until) {
    timeval wait{0, 100'000};
    libusb_handle_events_timeout_completed(context, &wait, nullptr);
  }
  // Must happen before main() calls libusb_exit on the context.
  libusb_hotplug_deregister_callback(context, callback);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "describe";
  // Line buffering gets each line out at once even into a file or pipe, where a script may be
  // waiting for "holding" or "watching".
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  libusb_context* context = nullptr;
  if (libusb_init(&context) != 0) {
    std::printf("libusb_init failed\n");
    return 1;
  }
  // Handled before the device search because it needs no boot loader on the bus at the start.
  if (command == "watch") {
    const int status = watch(context, argc > 2 ? std::atoi(argv[2]) : 5);
    libusb_exit(context);
    return status;
  }
  libusb_device** list = nullptr;
  const ssize_t count = libusb_get_device_list(context, &list);
  int status = 1;
  bool found = false;
  // Stops at the first match. A failed listing gives a negative count, so the loop is skipped and
  // the result is "no boot loader" with status 1.
  for (ssize_t i = 0; i < count && !found; ++i) {
    libusb_device_descriptor descriptor{};
    if (libusb_get_device_descriptor(list[i], &descriptor) != 0) continue;
    if (descriptor.idVendor == 0x2341 && descriptor.idProduct == 0x0364) {
      found = true;
      if (command == "reset") {
        status = reset(list[i]);
      } else if (command == "time") {
        status = time_transfers(list[i], argc > 2 ? std::atoi(argv[2]) : 1000);
      } else if (command == "hold") {
        status = hold(context, list[i], argc > 2 ? std::atoi(argv[2]) : 5);
      } else {
        // Any other command word, not just the default, ends up here.
        status = describe(list[i]);
      }
    }
  }
  if (!found) std::printf("no boot loader\n");
  // The list holds a reference to each device, so it is released, references included, only after
  // the chosen action has finished with list[i].
  if (count >= 0) libusb_free_device_list(list, 1);
  libusb_exit(context);
  return status;
}
