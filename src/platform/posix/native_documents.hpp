// A POSIX system keeps a program's whole story in its manual page, which
// the package and every install put where man finds it.
#pragma once

namespace zelto::platform::documents {

inline constexpr char kWholeStory[] = "man zelto";
// The banner's last line, which points the sysop to it.
inline constexpr char kContactLine[] = "Nightly bulletin maker for the sysop: see zelto(1)";

}  // namespace zelto::platform::documents
