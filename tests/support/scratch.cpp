/*
 * Gives each test a throwaway folder, and on request a small tmpfs, and cleans up through
 * destructors, so cleanup also happens when a test stops early. Set-up and file helpers report
 * trouble by exception or, for Mount, by a returned reason; the destructors pass error codes and
 * drop them, since a throw there would end the test program. A Disk mounted inside a Scratch has
 * to be destroyed first, so declare it after the Scratch.
 */
#include "support/scratch.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <sys/mount.h>
#include <unistd.h>

namespace zelto::testing {

Disk::~Disk() {
  // MNT_DETACH takes the mount out of the tree at once even if a file on it is still open, where a
  // plain unmount would fail as busy.
  for (const fs::path& where : mounted_) ::umount2(where.c_str(), MNT_DETACH);
}

std::string Disk::Mount(const fs::path& where, const char* options) {
  fs::create_directories(where);
  if (::geteuid() != 0) return "mounting a small tmpfs needs root";
  if (::mount("tmpfs", where.c_str(), "tmpfs", 0, options) != 0)
    return std::string("cannot mount a tmpfs here (") + std::strerror(errno) + ")";
  // Recorded only after mount succeeded, so the destructor never unmounts a folder that this
  // object did not mount on.
  mounted_.push_back(where);
  // Must follow the mount: the path now names the root of the tmpfs, not the folder hidden beneath
  // it.
  fs::permissions(where, fs::perms::all);
  return "";
}

Scratch::Scratch(const std::string& tag) {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/zelto-" + tag + "-XXXXXX";
  // mkdtemp overwrites the six X's in place, so `pattern` is a writable string and holds the real
  // name only after this call.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed for " + pattern);
  path_ = pattern;
  // mkdtemp makes the folder with mode 0700; this widens it to 0755.
  fs::permissions(path_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                             fs::perms::others_exec);
}

// The iterator descends into a folder on the increment after visiting it, so rights added in the
// loop body come in time for that folder to be entered. Symlinks are passed over because changing
// permissions would follow them out of the scratch folder.
Scratch::~Scratch() {
  std::error_code ignored;
  // Give back any permission a test took away, so that everything goes.
  for (auto it = fs::recursive_directory_iterator(path_, fs::directory_options::skip_permission_denied, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored))
    if (it->is_directory(ignored) && !it->is_symlink(ignored))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  // The walk yields only what lies below `path_`, so the folder itself is handled here.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(path_, ignored);
}

CwdGuard::CwdGuard(const fs::path& folder) : saved_(fs::current_path()) { fs::current_path(folder); }

CwdGuard::~CwdGuard() {
  std::error_code ignored;
  fs::current_path(saved_, ignored);
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  bool ok = file != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // Buffered bytes may reach the disk only at fclose, so a full disk can show up here after fwrite
  // has reported success.
  if (file != nullptr && std::fclose(file) != 0) ok = false;
  if (!ok) throw std::runtime_error("cannot write " + path.string());
}

std::string ReadFile(const fs::path& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) throw std::runtime_error("cannot read " + path.string());
  std::string bytes;
  char buffer[65536];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, got);
  std::fclose(file);
  return bytes;
}

bool Exists(const fs::path& path) { return fs::exists(path); }

std::vector<std::string> Listing(const fs::path& folder) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  // Directory order is unspecified; sorting lets a test compare against a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace zelto::testing
