// A scratch folder for a fuzz target, made at the first input and removed
// when the process ends. The program works in the current directory, so
// the targets enter it only around a run: libFuzzer itself keeps the
// directory it was started in.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>

namespace zelto::fuzz {

inline const std::string& Scratch(const char* tag) {
  // Never destroyed: the clean-up at exit still needs it.
  static const std::string* folder = [tag] {
    const char* base = std::getenv("TMPDIR");
    auto* path = new std::string(std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/zelto-fuzz-" + tag +
                                 "-XXXXXX");
    if (::mkdtemp(path->data()) == nullptr) {
      std::perror("zelto fuzz: scratch folder");
      std::abort();
    }
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(*folder, ignored);
    });
    return path;
  }();
  return *folder;
}

// The current directory is `folder` for the lifetime of the object.
class InFolder {
 public:
  explicit InFolder(const std::string& folder) : saved_(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (saved_ < 0 || ::chdir(folder.c_str()) != 0) {
      std::perror("zelto fuzz: enter scratch folder");
      std::abort();
    }
  }
  ~InFolder() {
    if (::fchdir(saved_) != 0) std::abort();
    ::close(saved_);
  }
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;

 private:
  int saved_;
};

inline void PutFile(const std::string& path, const unsigned char* data, std::size_t size) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0) {
    std::perror(path.c_str());
    std::abort();
  }
}

inline void PutFile(const std::string& path, const std::string& bytes) {
  PutFile(path, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

inline std::string GetFile(const std::string& path) {
  std::string bytes;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    std::perror(path.c_str());
    std::abort();
  }
  char buffer[65536];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, got);
  if (std::ferror(file) != 0) std::abort();
  std::fclose(file);
  return bytes;
}

// Everything `folder` holds, by path within it: a file's bytes, and for a
// folder the mark kFolderMark.
inline const std::string kFolderMark = "(a folder)";
using FolderFiles = std::map<std::string, std::string>;

inline FolderFiles Snapshot(const std::string& folder) {
  FolderFiles files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    const std::string name = entry.path().lexically_relative(folder).string();
    files[name] = entry.is_directory() ? kFolderMark : entry.is_regular_file() ? GetFile(entry.path()) : "(other)";
  }
  return files;
}

// Empties `folder`.
inline void Clear(const std::string& folder) {
  for (const auto& entry : std::filesystem::directory_iterator(folder)) std::filesystem::remove_all(entry.path());
}

}  // namespace zelto::fuzz
