// Any configuration a device may describe, and any answer to
// GET_DESCRIPTOR 0x2100: no crash, and a descriptor is only ever read from
// a block of type 0x21 whose first descriptor holds all nine bytes.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>

#include "device/dfu/functional_descriptor.h"

namespace {

using kelo::device::DescriptorSearch;

std::vector<std::uint8_t> block(FuzzedDataProvider& input) {
  return input.ConsumeBytes<std::uint8_t>(input.ConsumeIntegralInRange<std::size_t>(0, 16));
}

bool qualifies(const std::vector<std::uint8_t>& bytes) { return bytes.size() >= 2 && bytes[1] == 0x21; }

void check(const kelo::device::FunctionalDescriptorSearch& search, const std::vector<std::uint8_t>* first) {
  switch (search.outcome) {
    case DescriptorSearch::Found:
      if (first == nullptr || first->size() < 9 || (*first)[0] < 9 ||
          *kelo::device::read_functional_descriptor(*first) != search.descriptor) {
        std::abort();
      }
      break;
    case DescriptorSearch::Truncated:
      if (first == nullptr || (first->size() >= 9 && (*first)[0] >= 9)) std::abort();
      break;
    case DescriptorSearch::NotInExtraBytes:
      if (first != nullptr) std::abort();
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  kelo::device::UsbConfigDescriptor config;
  config.extra = block(input);
  const auto interfaces = input.ConsumeIntegralInRange<int>(0, 3);
  for (int i = 0; i < interfaces; ++i) {
    auto& interface = config.interfaces.emplace_back();
    const auto alts = input.ConsumeIntegralInRange<int>(0, 3);
    for (int a = 0; a < alts; ++a) {
      kelo::device::UsbAltSetting alt;
      alt.interface_number = static_cast<std::uint8_t>(i);
      alt.alternate_setting = static_cast<std::uint8_t>(a);
      alt.extra = block(input);
      interface.alt_settings.push_back(std::move(alt));
    }
  }

  // The first qualifying block in search order is the one that must decide.
  const std::vector<std::uint8_t>* first = qualifies(config.extra) ? &config.extra : nullptr;
  for (const auto& interface : config.interfaces) {
    for (const auto& alt : interface.alt_settings) {
      if (first == nullptr && qualifies(alt.extra)) first = &alt.extra;
    }
  }
  check(kelo::device::find_functional_descriptor(config), first);

  const auto reply = input.ConsumeRemainingBytes<std::uint8_t>();
  check(kelo::device::read_functional_descriptor_reply(reply), qualifies(reply) ? &reply : nullptr);
  return 0;
}
