/*
 * Looks at what kind of file a path leads to before its bytes are read as content. StatContentFile
 * sorts a path into missing or regular and throws AssetError for the rest; ReadContentFile builds
 * on it and checks the kind again on the open descriptor. SpecialFileKind and PictureProblem
 * report through returned text instead, where an empty string means there is nothing to report.
 */
#include "platform/assets/ContentFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/assets/Resources.h"
#include "platform/core/Reflection.h"

namespace platform {

namespace {
const char* KindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

[[noreturn]] void Refuse(const std::string& file, const std::string& problem) { throw AssetError(file, "", problem); }
}  // namespace

std::string SpecialFileKind(const std::string& file) {
    struct stat st {};
    // stat follows links, so a link counts as whatever it points to, and only a loop shows up as
    // ELOOP. Other failures give an empty string.
    if (::stat(file.c_str(), &st) != 0) return errno == ELOOP ? "a symbolic link that loops" : "";
    return S_ISREG(st.st_mode) ? "" : KindOf(st.st_mode);
}

ContentFileState StatContentFile(const std::string& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) {
        // A name too long for the file system names nothing that could exist.
        if (errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG) return ContentFileState::Missing;
        if (errno == ELOOP) Refuse(file, "is a symbolic link that loops, not a file");
        Refuse(file, std::string("cannot be looked at (") + std::strerror(errno) + ")");
    }
    if (!S_ISREG(st.st_mode)) Refuse(file, std::string("is ") + KindOf(st.st_mode) + ", not a file");
    return ContentFileState::Regular;
}

std::string ReadContentFile(const std::string& file) {
    if (StatContentFile(file) == ContentFileState::Missing) Refuse(file, "does not exist");
    // Not blocking: should the file have become a FIFO since it was looked at, the open returns at
    // once and the check below refuses it.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) Refuse(file, std::string("cannot be opened (") + std::strerror(errno) + ")");
    // Refuse throws while the descriptor is open, so closing is left to this destructor, which
    // runs on every way out.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) Refuse(file, std::string("is ") + KindOf(st.st_mode) + ", not a file");
    std::string text;
    // The size is only a first guess for the allocation; the loop reads until read returns 0, so a
    // file that grows meanwhile is still taken to its end.
    text.reserve(static_cast<size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            // A signal interrupted the read before any bytes arrived, so it is simply tried again.
            if (errno == EINTR) continue;
            Refuse(file, std::string("cannot be read (") + std::strerror(errno) + ")");
        }
        text.append(buffer, static_cast<size_t>(n));
    }
    return text;
}

std::string PictureProblem(const std::string& name) {
    const std::string file = Resources::FullPath(name, ".png");
    if (!StaysInsideAssets(name)) return "the picture \"" + name + "\" is outside the asset folder";
    try {
        if (StatContentFile(file) == ContentFileState::Missing) return "no picture \"" + name + "\" (" + file + ")";
    } catch (const AssetError& e) {
        // The exception's bare problem text is used because the name and file are already in this
        // message.
        return "the picture \"" + name + "\" (" + file + ") " + e.problem;
    }
    return "";
}

// Cuts the text at both kinds of slash and refuses a part that is exactly "..": "a/../b" fails,
// "a/..b" passes. The disk is not consulted.
bool StaysInsideAssets(const std::string& path) {
    if (path.empty() || path.front() == '/' || path.front() == '\\') return false;
    size_t start = 0;
    // A trailing slash leaves one last empty part: for "Maps/" start reaches 5, the size, and then
    // 6 ends the loop.
    while (start <= path.size()) {
        size_t end = path.find_first_of("/\\", start);
        if (end == std::string::npos) end = path.size();
        if (path.compare(start, end - start, "..") == 0 && end - start == 2) return false;
        start = end + 1;
    }
    return true;
}

}  // namespace platform
