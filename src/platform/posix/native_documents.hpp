// A POSIX system keeps a program's whole story in its manual page, which
// the package and every install put where man finds it.
#pragma once

namespace zelto::platform::documents {

inline constexpr char kWholeStory[] = "man zelto";

}  // namespace zelto::platform::documents
