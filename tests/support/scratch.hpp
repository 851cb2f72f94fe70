// Scratch folders and whole-file helpers for tests that run the programs in
// a folder of their own.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace zelto::testing {

namespace fs = std::filesystem;

// A fresh folder under $TMPDIR (else /tmp), named after `tag`, removed with
// everything in it when the object goes. Others may read and enter it, so
// that a child dropped to an unprivileged user still finds its files.
class Scratch {
 public:
  explicit Scratch(const std::string& tag = "test");
  ~Scratch();
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  const fs::path& path() const { return path_; }
  fs::path operator/(const std::string& name) const { return path_ / name; }

 private:
  fs::path path_;
};

// Enters a folder for the in-process tests and goes back on the way out.
class CwdGuard {
 public:
  explicit CwdGuard(const fs::path& folder);
  ~CwdGuard();
  CwdGuard(const CwdGuard&) = delete;
  CwdGuard& operator=(const CwdGuard&) = delete;

 private:
  fs::path saved_;
};

// Whole files, byte for byte; both throw when the file cannot be had.
void WriteFile(const fs::path& path, const std::string& bytes);
std::string ReadFile(const fs::path& path);

bool Exists(const fs::path& path);

// A small tmpfs mounted at `where` (made if missing) and open to anyone: a
// disk of a test's own, to fill or make read-only. Root only, and only where
// mounting is allowed: returns why it cannot be, or "" when mounted. The
// object unmounts it when it goes.
class Disk {
 public:
  Disk() = default;
  ~Disk();
  Disk(const Disk&) = delete;
  Disk& operator=(const Disk&) = delete;

  std::string Mount(const fs::path& where, const char* options);

 private:
  std::vector<fs::path> mounted_;
};

// The names of the entries of `folder`, sorted.
std::vector<std::string> Listing(const fs::path& folder);

}  // namespace zelto::testing
