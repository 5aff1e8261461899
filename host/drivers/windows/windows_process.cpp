#include "host/drivers/windows/windows_process.h"

#include <windows.h>

#include <system_error>
#include <thread>

#include "host/drivers/windows/windows_handle.h"
#include "host/drivers/windows/windows_text.h"

namespace kelo::host {

namespace {

struct Pipe {
  UniqueHandle read;
  UniqueHandle write;
};

// A pipe of which only the child's end is inherited.
std::expected<Pipe, std::string> make_pipe(bool child_reads) {
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE read = nullptr;
  HANDLE write = nullptr;
  if (!CreatePipe(&read, &write, &inheritable, 0)) return std::unexpected(system_error_text(GetLastError()));
  Pipe pipe{UniqueHandle(read), UniqueHandle(write)};
  HANDLE ours = child_reads ? write : read;
  if (!SetHandleInformation(ours, HANDLE_FLAG_INHERIT, 0)) {
    return std::unexpected(system_error_text(GetLastError()));
  }
  return pipe;
}

// Reads until the writer closes its end. False with the error when the
// pipe breaks for another reason.
bool read_all(HANDLE pipe, std::string* into, DWORD& error) {
  char chunk[4096];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(pipe, chunk, sizeof chunk, &got, nullptr)) {
      error = GetLastError();
      return error == ERROR_BROKEN_PIPE;  // the child closed its end
    }
    if (got == 0) return true;
    if (into != nullptr) into->append(chunk, got);
  }
}

}  // namespace

std::expected<CapturedRun, std::string> run_captured(const std::filesystem::path& program,
                                                     std::wstring_view arguments,
                                                     std::uint32_t creation_flags) {
  auto input = make_pipe(true);
  if (!input) return std::unexpected(input.error());
  input->write.reset();  // nothing to say: the child reads an empty input
  auto output = make_pipe(false);
  if (!output) return std::unexpected(output.error());
  auto errors = make_pipe(false);
  if (!errors) return std::unexpected(errors.error());

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input->read.get();
  startup.hStdOutput = output->write.get();
  startup.hStdError = errors->write.get();

  std::wstring command_line = L"\"" + program.native() + L"\" ";
  command_line.append(arguments);
  PROCESS_INFORMATION started{};
  const BOOL created = CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE,
                                      creation_flags, nullptr, nullptr, &startup, &started);
  const DWORD create_error = GetLastError();
  // The child holds its own copies now; ours must go, or the reads never end.
  input->read.reset();
  output->write.reset();
  errors->write.reset();
  if (!created) return std::unexpected(system_error_text(create_error));
  UniqueHandle process(started.hProcess);
  UniqueHandle thread(started.hThread);

  // Standard error is drained beside standard output, so that a child that
  // fills one pipe while we wait on the other cannot stall.
  DWORD drain_error = 0;
  std::thread drain;
  try {
    drain = std::thread([&errors, &drain_error] { read_all(errors->read.get(), nullptr, drain_error); });
  } catch (const std::system_error&) {
    errors->read.reset();  // unread: the child's writes to it fail instead
  }
  CapturedRun run;
  DWORD read_error = 0;
  const bool read = read_all(output->read.get(), &run.standard_output, read_error);
  if (drain.joinable()) drain.join();

  if (WaitForSingleObject(process.get(), INFINITE) == WAIT_FAILED) {
    return std::unexpected(system_error_text(GetLastError()));
  }
  if (!read) return std::unexpected(system_error_text(read_error));
  DWORD exit_code = 0;
  if (!GetExitCodeProcess(process.get(), &exit_code))
    return std::unexpected(system_error_text(GetLastError()));
  run.exit_code = exit_code;
  return run;
}

}  // namespace kelo::host
