/*
 * Turns raw USB device and configuration descriptors into identity values and the descriptor and
 * string blobs of FunctionFS functions. plan_gadget reads the identity, has walk cut the
 * configuration into pieces and groups these into runs, one for each function. A DFU run is copied
 * almost unchanged, while a serial run is only searched for its string and endpoint values and
 * then built anew. Both end in FunctionBuilder, which numbers the strings and writes the blobs.
 * The pieces are views into the caller's configuration bytes, which must stay in place until the
 * plan is built.
 */
#include "sim/gadget/gadget_plan.h"

#include <optional>

namespace kelo::sim::gadget {

namespace {

constexpr std::uint8_t kInterfaceType = 0x04;
constexpr std::uint8_t kEndpointType = 0x05;
constexpr std::uint8_t kOtgType = 0x09;
constexpr std::uint8_t kAssociationType = 0x0B;
constexpr std::uint8_t kCsInterfaceType = 0x24;
constexpr std::uint8_t kCommunicationClass = 0x02;
constexpr std::uint8_t kDataClass = 0x0A;
constexpr std::uint8_t kApplicationClass = 0xFE;

// FunctionFS's magic numbers and flags (linux/usb/functionfs.h).
constexpr std::uint32_t kDescriptorsMagicV2 = 3;
constexpr std::uint32_t kStringsMagic = 2;
constexpr std::uint32_t kHasFullSpeed = 1;
constexpr std::uint32_t kHasHighSpeed = 2;

// Low byte first and without a bounds check, so callers test the size beforehand. The bytes 0x2C
// 0x01 give 0x012C, which is 300.
std::uint16_t le16(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// Overwrites four bytes that must already be there; finish uses it to fill in a length once the
// blob is complete.
void set32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// An index that the table lacks gives an empty text, not an error.
std::string text_of(const UsbStrings& strings, std::uint8_t index) {
  const auto found = strings.texts.find(index);
  return found == strings.texts.end() ? std::string{} : found->second;
}

// One descriptor of the configuration, with the function it belongs to.
struct Piece {
  std::span<const std::uint8_t> bytes;
  std::uint8_t type = 0;
};

std::expected<std::vector<Piece>, std::string> walk(std::span<const std::uint8_t> configuration) {
  // Nine bytes are the full header, so plan_gadget may read offsets 7 and 8 once this walk has
  // succeeded.
  if (configuration.size() < 9 || configuration[1] != 0x02) {
    return std::unexpected(std::string("the configuration descriptor is missing or malformed"));
  }
  // The smaller of the stated and the real size bounds the walk: a stated 100 with 60 bytes at
  // hand stops at 60, and bytes beyond the stated total are ignored.
  const std::size_t total = std::min<std::size_t>(le16(configuration, 2), configuration.size());
  std::vector<Piece> pieces;
  for (std::size_t at = configuration[0]; at < total;) {
    const std::size_t length = configuration[at];
    // A length of 0 would keep the walk on the same spot for good, and 1 would leave no type byte.
    // With a total of 32, nine bytes at offset 25 would end at 34 and are refused.
    if (length < 2 || at + length > total) {
      return std::unexpected("a descriptor of " + std::to_string(length) + " bytes at offset " +
                             std::to_string(at) + " runs past the configuration");
    }
    pieces.push_back({configuration.subspan(at, length), configuration[at + 1]});
    at += length;
  }
  return pieces;
}

// Descriptors of one function and the strings they name, numbered 1, 2, ...
class FunctionBuilder {
 public:
  explicit FunctionBuilder(const UsbStrings& strings) : strings_(strings) {}

  void add(std::vector<std::uint8_t> descriptor) { descriptors_.push_back(std::move(descriptor)); }
  // The function's own string index for a text of the model's table.
  std::uint8_t string(std::uint8_t model_index) {
    // Index 0 means "no string" in USB and stays 0. Any other index takes the next number even if
    // its text was added before, so the model's 4, 7, 4 become 1, 2, 3.
    if (model_index == 0) return 0;
    texts_.push_back(text_of(strings_, model_index));
    return static_cast<std::uint8_t>(texts_.size());
  }

  // The caller passes the high-speed list because packet sizes and intervals can differ there; the
  // full-speed list is what add has collected, in the order of the calls.
  GadgetFunction finish(FunctionKind kind, const std::vector<std::vector<std::uint8_t>>& high_speed) const {
    GadgetFunction function{kind, {}, {}};
    auto& d = function.descriptors;
    put32(d, kDescriptorsMagicV2);
    put32(d, 0);  // length, below
    put32(d, kHasFullSpeed | kHasHighSpeed);
    put32(d, static_cast<std::uint32_t>(descriptors_.size()));
    put32(d, static_cast<std::uint32_t>(high_speed.size()));
    for (const auto& one : descriptors_) d.insert(d.end(), one.begin(), one.end());
    for (const auto& one : high_speed) d.insert(d.end(), one.begin(), one.end());
    // The length counts the whole blob, its 20-byte header included: one 9-byte descriptor at each
    // speed gives 20 + 9 + 9 = 38.
    set32(d, 4, static_cast<std::uint32_t>(d.size()));

    auto& s = function.strings;
    put32(s, kStringsMagic);
    put32(s, 0);
    put32(s, static_cast<std::uint32_t>(texts_.size()));
    // The number of languages. Without texts it is 0 and the blob ends after its 16-byte header;
    // with the single text "DFU" it is 16 + 2 + 4 = 22 bytes long.
    put32(s, texts_.empty() ? 0 : 1);
    if (!texts_.empty()) {
      s.push_back(0x09);  // English (United States), the one language the model speaks
      s.push_back(0x04);
      for (const auto& text : texts_) {
        s.insert(s.end(), text.begin(), text.end());
        s.push_back(0);
      }
    }
    set32(s, 4, static_cast<std::uint32_t>(s.size()));
    return function;
  }

  const std::vector<std::vector<std::uint8_t>>& descriptors() const { return descriptors_; }

 private:
  // Only a reference, so the table must outlive the builder.
  const UsbStrings& strings_;
  std::vector<std::vector<std::uint8_t>> descriptors_;
  std::vector<std::string> texts_;
};

std::vector<std::uint8_t> bytes_of(std::span<const std::uint8_t> piece) {
  return {piece.begin(), piece.end()};
}

// The DFU interface: every alternate setting with its string, and the
// functional descriptor where the model has it (before, between or after).
GadgetFunction dfu_function(const std::vector<Piece>& pieces, std::size_t first, std::size_t end,
                            const UsbStrings& strings) {
  FunctionBuilder builder(strings);
  for (std::size_t i = first; i < end; ++i) {
    auto descriptor = bytes_of(pieces[i].bytes);
    // walk vouches for two bytes only, so the size is tested before offset 8 is touched. A shorter
    // interface descriptor is copied as it is.
    if (pieces[i].type == kInterfaceType && descriptor.size() >= 9) {
      descriptor[2] = 0;  // the function's own interface number: the gadget numbers them
      descriptor[8] = builder.string(descriptor[8]);
    }
    builder.add(std::move(descriptor));
  }
  // No endpoints: the same list at both speeds.
  return builder.finish(FunctionKind::Dfu, builder.descriptors());
}

// Values taken over from the model's endpoints. A default stays where the run has no endpoint of
// that transfer type.
struct SerialEndpoints {
  std::uint16_t notify_size = 16;
  std::uint8_t notify_interval = 16;  // frames of 1 ms
  std::uint16_t bulk_size = 64;
};

// Bit 7 of the address means device to host, so 0x81 and 0x82 are IN and 0x03 is OUT. Attributes
// of 0x03 mean interrupt, 0x02 bulk.
std::vector<std::uint8_t> endpoint(std::uint8_t address, std::uint8_t attributes, std::uint16_t size,
                                   std::uint8_t interval) {
  return {7,
          kEndpointType,
          address,
          attributes,
          static_cast<std::uint8_t>(size & 0xFF),
          static_cast<std::uint8_t>(size >> 8),
          interval};
}

// High speed counts interrupt intervals as 2^(n-1) microframes of 125 us.
std::uint8_t high_speed_interval(std::uint8_t frames) {
  // Finds the smallest n whose period is not shorter than the full-speed one. 16 frames are 128
  // microframes, and 2^7 = 128 gives n = 8; 10 frames are 80 microframes, which round up to 128
  // and give 8 as well.
  std::uint8_t exponent = 1;
  while (exponent < 16 && (1u << (exponent - 1)) < frames * 8u) ++exponent;
  return exponent;
}

// Where the run holds several endpoints of one transfer type, the last one sets the size, so both
// bulk endpoints get the same one. Class descriptors in the run are passed over.
GadgetFunction serial_function(const std::vector<Piece>& pieces, std::size_t first, std::size_t end,
                               const UsbStrings& strings) {
  SerialEndpoints found;
  std::uint8_t model_string = 0;
  for (std::size_t i = first; i < end; ++i) {
    const auto bytes = pieces[i].bytes;
    if (pieces[i].type == kInterfaceType && bytes.size() >= 9 && bytes[5] == kCommunicationClass) {
      model_string = bytes[8];
    }
    if (pieces[i].type != kEndpointType || bytes.size() < 7) continue;
    const auto transfer = bytes[3] & 0x03;
    if (transfer == 0x03) {
      found.notify_size = le16(bytes, 4);
      // An interval of 0 is raised to 1, the shortest that full speed allows.
      found.notify_interval = std::max<std::uint8_t>(bytes[6], 1);
    } else if (transfer == 0x02) {
      found.bulk_size = le16(bytes, 4);
    }
  }
  FunctionBuilder builder(strings);
  // Built once and used at both speeds. A second call of builder.string would store the text again
  // under another number.
  const std::vector<std::uint8_t> interface {
    9, kInterfaceType, 0, 0, 3, kCommunicationClass, 0x02, 0x01, builder.string(model_string)
  };
  const std::vector<std::uint8_t> filler{3, kOtgType, 0};
  // ep1, ep2, ep3 in this order (see kSerial*Endpoint).
  builder.add(interface);
  builder.add(filler);
  builder.add(endpoint(0x81, 0x03, found.notify_size, found.notify_interval));
  builder.add(endpoint(0x82, 0x02, found.bulk_size, 0));
  builder.add(endpoint(0x03, 0x02, found.bulk_size, 0));
  // USB fixes high-speed bulk packets at 512 bytes whatever the model's full-speed size is, and
  // the interval has another unit there, so this list cannot be shared with full speed.
  const std::vector<std::vector<std::uint8_t>> high_speed{
      interface, filler, endpoint(0x81, 0x03, found.notify_size, high_speed_interval(found.notify_interval)),
      endpoint(0x82, 0x02, 512, 0), endpoint(0x03, 0x02, 512, 0)};
  return builder.finish(FunctionKind::Serial, high_speed);
}

}  // namespace

// A failure at any step drops the whole plan, so the caller gets either a complete one or an error
// text.
std::expected<GadgetPlan, std::string> plan_gadget(std::span<const std::uint8_t> device_descriptor,
                                                   std::span<const std::uint8_t> configuration,
                                                   const UsbStrings& strings) {
  if (device_descriptor.size() < 18 || device_descriptor[0] < 18 || device_descriptor[1] != 0x01) {
    return std::unexpected(std::string("the device descriptor is missing or malformed"));
  }
  GadgetPlan plan;
  auto& id = plan.identity;
  const auto d = device_descriptor;
  id.usb_version = le16(d, 2);
  id.device_class = d[4];
  id.device_subclass = d[5];
  id.device_protocol = d[6];
  id.max_packet_size0 = d[7];
  id.vendor_id = le16(d, 8);
  id.product_id = le16(d, 10);
  id.device_release = le16(d, 12);
  id.manufacturer = text_of(strings, d[14]);
  id.product = text_of(strings, d[15]);
  id.serial_number = text_of(strings, d[16]);

  auto pieces = walk(configuration);
  if (!pieces) return std::unexpected(pieces.error());
  id.config_attributes = configuration[7];
  // The descriptor counts in steps of 2 mA, so 50 becomes 100 mA.
  id.max_power_ma = configuration[8] * 2u;

  // Functions in the order of their first interface. A DFU interface owns
  // what follows it up to the next function (its functional descriptor);
  // a descriptor before any interface (a functional descriptor in the
  // configuration's extra bytes) goes with the function that comes next.
  std::optional<std::size_t> start;
  // The kind of the run that is open, or empty when none is; start is read only while this is set.
  std::optional<FunctionKind> kind;
  // The piece where the last closed function ended. A DFU run starts here and not at its
  // interface, which is how it gets descriptors that lie ahead of it.
  std::size_t pending_from = 0;
  // Builds a function from the open run, `end` not included. Does nothing when no run is open, so
  // it can be called at every possible boundary.
  const auto close = [&](std::size_t end) {
    if (!kind) return;
    plan.functions.push_back(*kind == FunctionKind::Dfu ? dfu_function(*pieces, *start, end, strings)
                                                        : serial_function(*pieces, *start, end, strings));
    kind.reset();
    pending_from = end;
  };
  // With an association, a communication interface, its endpoint, a data interface and two bulk
  // endpoints as pieces 0 to 5, a run opens at 1, goes on past 3 and is closed at 6 as one serial
  // function.
  for (std::size_t i = 0; i < pieces->size(); ++i) {
    const auto& piece = (*pieces)[i];
    // Closing here keeps the association of the next port out of a DFU run that comes before it.
    if (piece.type == kAssociationType) {
      close(i);
      continue;
    }
    if (piece.type == kCsInterfaceType && kind == FunctionKind::Serial) continue;
    // Endpoints and functional descriptors start nothing; they belong to a run by lying between
    // its start and end.
    if (piece.type != kInterfaceType || piece.bytes.size() < 9) continue;
    const auto interface_class = piece.bytes[5];
    const FunctionKind this_kind =
        interface_class == kApplicationClass ? FunctionKind::Dfu : FunctionKind::Serial;
    // With no serial run open, a data interface falls through and starts one itself.
    if (interface_class == kDataClass && kind == FunctionKind::Serial) continue;  // the data half of the port
    if (kind == this_kind && this_kind == FunctionKind::Dfu) continue;            // another alternate setting
    close(i);
    kind = this_kind;
    start = this_kind == FunctionKind::Dfu ? pending_from : i;
    // Every class other than DFU's counts as serial above, so the ones that are no serial port
    // either are refused here.
    if (interface_class != kApplicationClass && interface_class != kCommunicationClass &&
        interface_class != kDataClass) {
      return std::unexpected("an interface of class " + std::to_string(interface_class) +
                             " that the gadget cannot play");
    }
  }
  // No further interface follows to end the last run.
  close(pieces->size());
  if (plan.functions.empty()) return std::unexpected(std::string("the configuration has no interface"));
  return plan;
}

}  // namespace kelo::sim::gadget
