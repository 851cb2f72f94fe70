// zelto-hold FILE PROGRAM [ARGUMENT...]: opens FILE letting no other program
// read, write or delete it, as a BBS door may hold a bulletin, runs PROGRAM
// while it holds it, and ends with PROGRAM's exit status. For the Windows
// runs of tests/cross/run-table: 125 when FILE or PROGRAM cannot be had.
#include <string>

#include "platform/windows/win32.hpp"

int main(int argc, char** argv) {
  if (argc < 3) return 125;
  HANDLE held = ::CreateFileA(argv[1], GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (held == INVALID_HANDLE_VALUE) return 125;
  std::string command;
  for (int i = 2; i < argc; ++i) command += std::string(i > 2 ? " \"" : "\"") + argv[i] + "\"";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child{};
  if (!::CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &child))
    return 125;
  ::WaitForSingleObject(child.hProcess, INFINITE);
  DWORD status = 125;
  ::GetExitCodeProcess(child.hProcess, &status);
  return static_cast<int>(status);
}
