// Reading regular files whole and writing files through a temporary name.
#include "files/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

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
    return Fail(error, path, "", "cannot be written");
  // mkstemp makes the file private; give it the permissions of any new file.
  mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  close(fd);
  if (!write(temporary) || std::rename(temporary.c_str(), path.c_str()) != 0)
  {
    std::remove(temporary.c_str());
    return Fail(error, path, "", "cannot be written");
  }
  return true;
}
} // namespace files
} // namespace host
