// Reading regular files whole and writing files through a temporary name.
#include "files/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "host_files.h"

namespace host
{
namespace files
{
namespace
{
// Closes a descriptor when the scope ends.
struct Descriptor
{
  int fd;
  ~Descriptor()
  {
    if (fd >= 0)
      close(fd);
  }
};

std::mutex writtenLock;
std::vector<std::string> writtenFiles;

// A file name holds 255 bytes; its temporary adds a dot before it and ".partial-XXXXXX" after it.
const size_t kMaxFileNameBytes = 255 - 16;

// Temporaries being written, so that a signal that ends the program can remove them. A fixed table of fixed
// slots: the signal handler may neither allocate nor take a lock.
const int kTemporarySlots = 64;
struct TemporarySlot
{
  std::atomic<bool> used{false};
  std::atomic<bool> ready{false};
  char path[PATH_MAX];
};
TemporarySlot temporarySlots[kTemporarySlots];

// Holds a temporary's name in the table while it lives, and removes the file unless it was renamed into place
// (so an exception thrown by the writer leaves nothing behind either). The removal keeps errno: the writer may have
// removed the file itself (libpng does), and the first failure is the one to report.
class LiveTemporary
{
public:
  explicit LiveTemporary(const std::string& path) : path_(path)
  {
    if (path.size() >= PATH_MAX)
      return;
    for (int i = 0; i < kTemporarySlots && !slot_; ++i)
    {
      bool expected = false;
      if (temporarySlots[i].used.compare_exchange_strong(expected, true))
        slot_ = &temporarySlots[i];
    }
    if (slot_)
    {
      std::memcpy(slot_->path, path.c_str(), path.size() + 1);
      slot_->ready = true;
    }
  }
  ~LiveTemporary()
  {
    const int firstFailure = errno;
    if (!kept_)
      unlink(path_.c_str());
    errno = firstFailure;
    if (slot_)
    {
      slot_->ready = false;
      slot_->used = false;
    }
  }
  void Keep() { kept_ = true; }

private:
  std::string path_;
  TemporarySlot* slot_ = nullptr;
  bool kept_ = false;
};

// "cannot be written (no space left on device)": the system's reason when there is one, which errno keeps.
bool FailWrite(Error* error, const std::string& path, int reason)
{
  std::string why = SystemReason(reason);
  Fail(error, path, "", why.empty() ? "cannot be written" : "cannot be written (" + why + ")");
  errno = reason;
  return false;
}
} // namespace

bool ReadRegularFile(const std::string& path, std::string& text, Error* error)
{
  // Non-blocking, so that opening a FIFO returns at once; the type is checked on what was opened.
  Descriptor file{open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
  if (file.fd < 0)
    return Fail(error, path, "", "cannot be read");
  struct stat st;
  if (fstat(file.fd, &st) != 0)
    return Fail(error, path, "", "cannot be read");
  if (S_ISDIR(st.st_mode))
    return Fail(error, path, "", "is a folder, not a file");
  if (!S_ISREG(st.st_mode))
    return Fail(error, path, "", "is not a regular file");
  text.clear();
  text.reserve((size_t)st.st_size);
  char buffer[1 << 16];
  for (;;)
  {
    ssize_t n = read(file.fd, buffer, sizeof(buffer));
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      return Fail(error, path, "", "cannot be read");
    if (n == 0)
      return true;
    text.append(buffer, (size_t)n);
  }
}

bool IsPlainFileName(const std::string& name)
{
  return !name.empty() && name.size() <= kMaxFileNameBytes && name[0] != '.' &&
         name.find_first_of(std::string("/\0", 2)) == std::string::npos;
}

bool WriteThroughTemporary(const std::string& path, const std::function<bool(const std::string& temporary)>& write,
                           Error* error)
{
  size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // A hidden name in the same folder, so the rename stays on one file system.
  std::string pattern = (slash == std::string::npos ? std::string() : folder) + "." + name + ".partial-XXXXXX";
  std::string temporary = pattern;
  int fd = mkstemp(&temporary[0]);
  if (fd < 0)
    return FailWrite(error, path, errno);
  LiveTemporary live(temporary);
  // mkstemp makes the file private; give it the permissions of any new file.
  mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  close(fd);
  errno = 0;
  if (!write(temporary))
    return FailWrite(error, path, errno);
  if (std::rename(temporary.c_str(), path.c_str()) != 0)
    return FailWrite(error, path, errno);
  live.Keep();
  std::lock_guard<std::mutex> guard(writtenLock);
  writtenFiles.push_back(path);
  return true;
}

std::vector<std::string> WrittenFiles()
{
  std::lock_guard<std::mutex> guard(writtenLock);
  return writtenFiles;
}

void ForgetWrittenFiles()
{
  std::lock_guard<std::mutex> guard(writtenLock);
  writtenFiles.clear();
}

void RemoveTemporaries()
{
  for (TemporarySlot& slot : temporarySlots)
    if (slot.ready)
      unlink(slot.path);
}
} // namespace files
} // namespace host
