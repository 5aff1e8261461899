#include "device/dfu/dfu_requests.h"

#include <array>
#include <algorithm>

namespace kelo::device {

namespace {

constexpr std::uint8_t request(DfuRequest r) { return static_cast<std::uint8_t>(r); }

}  // namespace

std::expected<DfuStatusReply, DfuRequestFailure> DfuRequests::get_status(std::span<std::uint8_t> buffer) {
  const auto received = handle_.control_transfer({kDfuClassIn, request(DfuRequest::GetStatus), 0, interface_},
                                                 buffer, kUsbRequestTimeout);
  if (!received) return std::unexpected(DfuRequestFailure::Transfer);
  // The clamp keeps first() inside the buffer should the reported count be larger; a count below
  // six then ends as ShortStatus.
  const auto reply = read_status_reply(buffer.first(std::min(*received, buffer.size())));
  if (!reply) return std::unexpected(DfuRequestFailure::ShortStatus);
  return *reply;
}

std::expected<void, DfuRequestFailure> DfuRequests::clear_status() {
  if (!handle_.control_transfer({kDfuClassOut, request(DfuRequest::ClrStatus), 0, interface_}, {},
                                kUsbRequestTimeout)) {
    return std::unexpected(DfuRequestFailure::Transfer);
  }
  return {};
}

std::expected<void, DfuRequestFailure> DfuRequests::download(std::uint16_t block_number,
                                                             std::span<const std::uint8_t> data) {
  // The channel takes a mutable span for both directions; an OUT transfer
  // only reads from it.
  const std::span<std::uint8_t> out(const_cast<std::uint8_t*>(data.data()), data.size());
  const auto sent = handle_.control_transfer(
      {kDfuClassOut, request(DfuRequest::Dnload), block_number, interface_}, out, kUsbRequestTimeout);
  // A partial send is a failed transfer too: 1000 of 2048 bytes taken gives Transfer, and the
  // caller does not learn the count.
  if (!sent || *sent != data.size()) return std::unexpected(DfuRequestFailure::Transfer);
  return {};
}

std::expected<std::size_t, DfuRequestFailure> DfuRequests::upload(std::uint16_t block_number,
                                                                  std::span<std::uint8_t> buffer) {
  const auto received = handle_.control_transfer(
      {kDfuClassIn, request(DfuRequest::Upload), block_number, interface_}, buffer, kUsbRequestTimeout);
  if (!received) return std::unexpected(DfuRequestFailure::Transfer);
  return std::min(*received, buffer.size());
}

std::expected<void, DfuRequestFailure> DfuRequests::abort() {
  if (!handle_.control_transfer({kDfuClassOut, request(DfuRequest::Abort), 0, interface_}, {},
                                kUsbRequestTimeout))
    return std::unexpected(DfuRequestFailure::Transfer);
  return {};
}

std::expected<void, DfuRequestFailure> DfuRequests::erase_page(std::uint32_t address) {
  return send_dfuse_command(DfuSeCommand::Erase, address);
}

std::expected<void, DfuRequestFailure> DfuRequests::set_address_pointer(std::uint32_t address) {
  return send_dfuse_command(DfuSeCommand::SetAddress, address);
}

std::expected<void, DfuRequestFailure> DfuRequests::send_dfuse_command(DfuSeCommand command,
                                                                       std::uint32_t address) {
  // The command byte comes first, then the address from its lowest byte up: Erase at 0x08040000
  // becomes 41 00 00 04 08.
  const std::array<std::uint8_t, 5> bytes{
      static_cast<std::uint8_t>(command), static_cast<std::uint8_t>(address),
      static_cast<std::uint8_t>(address >> 8), static_cast<std::uint8_t>(address >> 16),
      static_cast<std::uint8_t>(address >> 24)};
  return download(0, bytes);
}

}  // namespace kelo::device
