// Windows has no manual pages: the zip holds the whole story as a readme
// beside the programs, in the system's own line ends.
#pragma once

namespace zelto::platform::documents {

inline constexpr char kWholeStory[] = "README.txt beside zelto.exe";
// The banner's last line, which points the sysop to it.
inline constexpr char kContactLine[] = "Nightly bulletin maker for the sysop: see README.txt";

}  // namespace zelto::platform::documents
