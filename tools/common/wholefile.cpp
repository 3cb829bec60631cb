/*
 * Reads the head of a file and replaces files whole. MappedFile::map opens without blocking,
 * refuses anything but a regular file, and maps at most the limit. When mmap fails it reads into
 * m_copy instead. release undoes either form and runs before each map and in the destructor.
 * writeWhole has writeTarget resolve symbolic links to the file that will be replaced. It writes
 * into a fresh temporary beside that file and renames it over the target only once every byte and
 * the close have succeeded.
 */
#include "tools/common/wholefile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

MappedFile::~MappedFile()
{
    release();
}

void MappedFile::release()
{
    // Only mapped memory is unmapped; in the fallback m_data points into m_copy, which clear
    // releases.
    if (m_mapped)
        ::munmap(const_cast<uint8_t *>(m_data), m_size);
    m_data = nullptr;
    m_size = 0;
    m_fileSize = 0;
    m_mapped = false;
    m_copy.clear();
}

bool MappedFile::map(const std::string &path, size_t limit, std::string &error)
{
    release();
    // O_NONBLOCK keeps open from waiting for a writer on a FIFO; the fstat check below then turns
    // the FIFO away.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    struct stat info = {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        error = "not a regular file";
        return false;
    }
    m_fileSize = (unsigned long long)info.st_size;
    const size_t size = std::min(size_t(info.st_size), limit);
    // An empty file, or a limit of 0, succeeds with null data and size 0, since mmap rejects a
    // zero length.
    if (size == 0) {
        ::close(fd);
        return true;
    }
    void *mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    if (mapped != MAP_FAILED) {
        ::close(fd);
        m_data = static_cast<const uint8_t *>(mapped);
        m_size = size;
        m_mapped = true;
        return true;
    }
    // The fallback reads up to size bytes; a file that shrank after fstat ends the loop early, and
    // the result is then shorter than size.
    m_copy.resize(size);
    size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, m_copy.data() + got, size - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = std::strerror(errno);
            ::close(fd);
            m_copy.clear();
            return false;
        }
        if (n == 0)
            break;
        got += size_t(n);
    }
    ::close(fd);
    m_copy.resize(got);
    m_data = m_copy.data();
    m_size = got;
    return true;
}

std::string writeTarget(const std::string &path, std::string &target)
{
    target = path;
    // As many links as the system itself follows before it gives up.
    for (int links = 0; links < 40; ++links) {
        struct stat info = {};
        if (::lstat(target.c_str(), &info) != 0)
            return {};   // missing: made new; any other reason shows when writing
        if (S_ISREG(info.st_mode))
            return {};
        if (S_ISFIFO(info.st_mode))
            return "a FIFO, not a regular file: nothing written";
        if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))
            return "a device, not a regular file: nothing written";
        if (S_ISSOCK(info.st_mode))
            return "a socket, not a regular file: nothing written";
        if (S_ISDIR(info.st_mode))
            return "a folder, not a regular file: nothing written";
        if (!S_ISLNK(info.st_mode))
            return "not a regular file: nothing written";
        // A link's st_size is the length of its target text; 255 is used where the system reports
        // 0.
        std::string link(size_t(info.st_size > 0 ? info.st_size : 255) + 1, '\0');
        const ssize_t n = ::readlink(target.c_str(), &link[0], link.size());
        if (n < 0)
            return std::strerror(errno);
        link.resize(size_t(n));
        // A relative link is resolved against the link's own folder: out/logo.jpg pointing to
        // ../a.jpg gives out/../a.jpg.
        if (link.empty() || link[0] != '/') {
            const size_t slash = target.rfind('/');
            link = (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) + link;
        }
        target = link;
    }
    return std::strerror(ELOOP);
}

std::string writeWhole(const std::string &path, const uint8_t *data, size_t size)
{
    std::string target;
    const std::string refused = writeTarget(path, target);
    if (!refused.empty())
        return refused;
    // mkostemp replaces XXXXXX with a unique name and creates that file exclusively; it sits in
    // the target's folder, so rename stays on one file system.
    std::string temporary = target + ".XXXXXX";
    const int fd = ::mkostemp(&temporary[0], O_CLOEXEC);
    if (fd < 0)
        return std::strerror(errno);
    // mkstemp makes the file private; the result is as readable as any
    // file the user makes.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // code keeps the first errno; each later step runs only while it is still 0.
    int code = ::fchmod(fd, 0666 & ~mask) == 0 ? 0 : errno;
    for (size_t done = 0; !code && done < size;) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            code = errno;
        else
            done += size_t(n);
    }
    if (::close(fd) != 0 && !code)
        code = errno;
    if (!code && std::rename(temporary.c_str(), target.c_str()) != 0)
        code = errno;
    // On any failure the temporary is removed and the target is left as it was.
    if (code) {
        ::unlink(temporary.c_str());
        return std::strerror(code);
    }
    return {};
}
