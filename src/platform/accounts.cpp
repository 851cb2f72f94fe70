/*
 * Finds an account's name by scanning a colon-separated file through fixed buffers on the stack,
 * and remembers the run's own account. NameOf returns a view into the caller's buffer, so the name
 * lives no longer than that buffer. RunAccount shares one answer among the calls of a run.
 */
#include "platform/accounts.hpp"

#include <cstring>

#include "platform/run_state.hpp"

namespace zelto::platform::accounts {
namespace {

struct Known {
  bool asked = false;
  int error = 0;
  system::Account account{};
};
PerRun<Known> gRunAccount;

}  // namespace

int RunAccount(system::Account& account) {
  Known& known = *gRunAccount;
  if (!known.asked) {
    known.error = system::call::account(known.account);
    // Only a success is remembered: after a failure the next call asks the system again.
    known.asked = known.error == 0;
  }
  account = known.account;
  return known.error;
}

std::string_view NameOf(const system::PathChar* file, std::uint64_t number, char* name, std::size_t room) {
  system::Handle handle{};
  system::Facts facts;
  if (file == nullptr || system::call::open(file, system::Access::kRead, handle, facts) != 0) return {};
  // Only the start of a line is looked at: "name:password:number:...".
  char line[256];
  std::size_t length = 0;
  bool found = false;
  // For "nobody:x:65534:65534" and number 65534, first is 6, second is 8 and digits is "65534";
  // the six bytes before the first colon are copied out.
  auto matches = [&]() {
    std::string_view text(line, length);
    const std::size_t first = text.find(':');
    if (first == std::string_view::npos || first == 0 || first >= room) return false;
    const std::size_t second = text.find(':', first + 1);
    if (second == std::string_view::npos) return false;
    // Cut without substr, whose range check would bring in the C++ library
    // for one exception the program never throws.
    std::string_view digits(text.data() + second + 1, text.size() - second - 1);
    if (const std::size_t end = digits.find(':'); end != std::string_view::npos)
      digits.remove_suffix(digits.size() - end);
    // Ten digits hold any 32-bit number and cannot overflow the 64-bit value.
    if (digits.empty() || digits.size() > 10) return false;
    std::uint64_t value = 0;
    for (char c : digits) {
      if (c < '0' || c > '9') return false;
      value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value != number) return false;
    std::memcpy(name, line, first);
    // From here length counts the name, not the line: the final return relies on it.
    length = first;
    return true;
  };
  char chunk[4096];
  for (;;) {
    std::size_t got = 0;
    if (system::call::read(handle, chunk, sizeof chunk, got) != 0 || got == 0) break;
    for (std::size_t i = 0; i < got && !found; ++i) {
      if (chunk[i] == '\n') {
        found = matches();
        if (!found) length = 0;
      } else if (length < sizeof line) {
        line[length++] = chunk[i];
      }
    }
    if (found) break;
  }
  // The last line may end without a newline.
  if (!found && length > 0) found = matches();
  (void)system::call::close(handle);
  if (!found) return {};
  return {name, length};
}

}  // namespace zelto::platform::accounts
