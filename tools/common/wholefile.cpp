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
    if (m_mapped)
        ::munmap(const_cast<uint8_t *>(m_data), m_size);
    m_data = nullptr;
    m_size = 0;
    m_mapped = false;
    m_copy.clear();
}

bool MappedFile::map(const std::string &path, size_t limit, std::string &error)
{
    release();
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
    const size_t size = std::min(size_t(info.st_size), limit);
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

std::string writeWhole(const std::string &path, const uint8_t *data, size_t size)
{
    std::string temporary = path + ".XXXXXX";
    const int fd = ::mkostemp(&temporary[0], O_CLOEXEC);
    if (fd < 0)
        return std::strerror(errno);
    // mkstemp makes the file private; the result is as readable as any
    // file the user makes.
    const mode_t mask = ::umask(0);
    ::umask(mask);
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
    if (!code && std::rename(temporary.c_str(), path.c_str()) != 0)
        code = errno;
    if (code) {
        ::unlink(temporary.c_str());
        return std::strerror(code);
    }
    return {};
}
