/*
 * Builds the DFU class requests and the DfuSe commands on top of one USB control channel. Erase
 * and set-address are not requests of their own: they travel as a five-byte download with block
 * number 0. Success here means only that the transfer went through; how the device fared has to be
 * asked for with get_status.
 */
#include "dfu_requests.h"

#include <array>
#include <algorithm>

namespace kelo::device {

namespace {

constexpr std::uint8_t kClassOut = 0x21;  // host to device, class, interface
constexpr std::uint8_t kClassIn = 0xA1;   // device to host, class, interface
constexpr std::uint8_t kDfuDownload = 1;
constexpr std::uint8_t kDfuGetStatus = 3;
constexpr std::uint8_t kDfuClearStatus = 4;
// The DfuSe values are the first payload byte of a download, not request codes, so sharing 0x21
// with kClassOut is no conflict.
constexpr std::uint8_t kDfuSeSetAddress = 0x21;
constexpr std::uint8_t kDfuSeErase = 0x41;

}  // namespace

std::expected<DfuStatusReply, DfuRequestFailure> DfuRequests::get_status(std::span<std::uint8_t> buffer) {
  const auto received =
      handle_.control_transfer({kClassIn, kDfuGetStatus, 0, interface_}, buffer, kUsbRequestTimeout);
  if (!received) return std::unexpected(DfuRequestFailure::Transfer);
  // Only the received part is parsed, so stale bytes in the caller's buffer cannot pass for a
  // status. A failed transfer and a reply that is too short give different errors.
  const auto reply = read_status_reply(buffer.first(std::min(*received, buffer.size())));
  if (!reply) return std::unexpected(DfuRequestFailure::ShortStatus);
  return *reply;
}

std::expected<void, DfuRequestFailure> DfuRequests::clear_status() {
  if (!handle_.control_transfer({kClassOut, kDfuClearStatus, 0, interface_}, {}, kUsbRequestTimeout)) {
    return std::unexpected(DfuRequestFailure::Transfer);
  }
  return {};
}

std::expected<void, DfuRequestFailure> DfuRequests::download(std::uint16_t block_number,
                                                             std::span<const std::uint8_t> data) {
  // The channel takes a mutable span for both directions; an OUT transfer
  // only reads from it.
  const std::span<std::uint8_t> out(const_cast<std::uint8_t*>(data.data()), data.size());
  const auto sent =
      handle_.control_transfer({kClassOut, kDfuDownload, block_number, interface_}, out, kUsbRequestTimeout);
  // A partly sent block counts as a failed transfer. Empty data passes with zero bytes sent; DFU
  // uses such a download to end the image.
  if (!sent || *sent != data.size()) return std::unexpected(DfuRequestFailure::Transfer);
  return {};
}

std::expected<void, DfuRequestFailure> DfuRequests::erase_page(std::uint32_t address) {
  return send_dfuse_command(kDfuSeErase, address);
}

std::expected<void, DfuRequestFailure> DfuRequests::set_address_pointer(std::uint32_t address) {
  return send_dfuse_command(kDfuSeSetAddress, address);
}

std::expected<void, DfuRequestFailure> DfuRequests::send_dfuse_command(std::uint8_t command,
                                                                       std::uint32_t address) {
  // The address goes out low byte first: erasing 0x08060000 sends 41 00 00 06 08.
  const std::array<std::uint8_t, 5> bytes{
      command, static_cast<std::uint8_t>(address), static_cast<std::uint8_t>(address >> 8),
      static_cast<std::uint8_t>(address >> 16), static_cast<std::uint8_t>(address >> 24)};
  return download(0, bytes);
}

}  // namespace kelo::device
