#pragma once

#include <windows.h>
#include <winternl.h>

#include <vector>

namespace kelo::test {

// Open handles of this process, from the system's handle table: a handle a
// test leaves behind shows here. (GetProcessHandleCount answers 0 under Wine.)
inline long open_handle_count() {
  struct Entry {  // SYSTEM_HANDLE_TABLE_ENTRY_INFO_EX
    void* object;
    ULONG_PTR process_id;
    ULONG_PTR handle;
    ULONG access;
    USHORT creator_back_trace;
    USHORT object_type;
    ULONG attributes;
    ULONG reserved;
  };
  struct Table {  // SYSTEM_HANDLE_INFORMATION_EX
    ULONG_PTR count;
    ULONG_PTR reserved;
    Entry entries[1];
  };
  constexpr auto kSystemExtendedHandleInformation = static_cast<SYSTEM_INFORMATION_CLASS>(64);
  constexpr auto kInfoLengthMismatch = static_cast<NTSTATUS>(0xC0000004L);

  std::vector<char> buffer(1 << 16);
  NTSTATUS status;
  while ((status = NtQuerySystemInformation(kSystemExtendedHandleInformation, buffer.data(),
                                            static_cast<ULONG>(buffer.size()), nullptr)) == kInfoLengthMismatch) {
    buffer.resize(buffer.size() * 2);
  }
  if (status != 0) return -1;
  const auto* table = reinterpret_cast<const Table*>(buffer.data());
  const ULONG_PTR own_id = GetCurrentProcessId();
  long count = 0;
  for (ULONG_PTR i = 0; i < table->count; ++i) {
    if (table->entries[i].process_id == own_id) ++count;
  }
  return count;
}

}  // namespace kelo::test

namespace kelo::test {

// Handles that `times` calls leave open. A leak shows once per call; the
// system may keep one of its own now and then (Wine opens some lazily), so
// a caller allows less than one per call.
template <typename Call>
long handles_left_by(Call&& call, int times = 5) {
  call();  // what the first call opens for the process's life is not a leak
  const long before = open_handle_count();
  for (int i = 0; i < times; ++i) call();
  return open_handle_count() - before;
}

}  // namespace kelo::test
