// The names of accounts and groups, for the words of a failure: "nobody",
// or "user 65534" for a number that no account file names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/system.hpp"

namespace zelto::platform::accounts {

// The name that `file` ("name:password:number:...", as /etc/passwd and
// /etc/group are) gives `number`, read from the file itself: the C library's
// own look-up needs its shared parts, which a static build does not have.
// Empty when the file has no such number, or cannot be read.
std::string_view NameOf(const system::PathChar* file, std::uint64_t number, char* name, std::size_t room);

// The account the run is (system::call::account), asked once a run: it
// never changes while the run goes on.
int RunAccount(system::Account& account);

}  // namespace zelto::platform::accounts
