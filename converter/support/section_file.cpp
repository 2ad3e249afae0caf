// Section files: memory up to a bound, then the named file, behind one stream.
#include "support/section_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/memory.h"

struct SectionFile {
    char name[64];
    std::size_t bound;     // bytes held in memory at most
    char *memory;
    std::size_t held;      // bytes in memory
    std::size_t capacity;  // bytes allocated
    std::size_t span;      // bytes of the reserved span `memory` is, 0 for a heap block
    int file;              // descriptor of the named file while written, else -1
    bool file_made;        // the named file was made by this section
    std::size_t in_file;   // bytes written to the named file
    std::FILE *stream;     // the open stream, if any
};

namespace {

const std::size_t DEFAULT_BOUND = std::size_t(512) << 20;

// A stream's place in its section.
struct Cursor {
    SectionFile *section;
    std::size_t at;  // read: bytes read so far
    int file;        // read: descriptor of the named file, else -1; WRITING for the writing stream
};
const int WRITING = -2;

// Sections of the default bound and beyond are held in a span of address space of the
// bound's size: its pages come as records are written, in large pages, and nothing is
// copied as the section grows. Smaller bounds, or a span refused, grow a heap block.
const std::size_t SPAN_FROM = std::size_t(8) << 20;

bool make_room(SectionFile *s, std::size_t needed) {
    if (needed <= s->capacity) return true;
    if (!s->memory && s->bound >= SPAN_FROM) {
        if (void *span = system_span_reserve(s->bound)) {
            s->memory = static_cast<char *>(span);
            s->capacity = s->span = s->bound;
            return true;
        }
    }
    std::size_t grown = s->capacity ? s->capacity : 64 * 1024;
    while (grown < needed) grown *= 2;
    if (grown > s->bound) grown = s->bound;
    char *bigger = static_cast<char *>(std::realloc(s->memory, grown));
    if (!bigger) return false;
    s->memory = bigger;
    s->capacity = grown;
    return true;
}

bool write_all(int fd, const char *data, std::size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, data, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        data += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

// Appends to the section; the bytes taken (fewer on a failure, errno then set).
std::size_t append(SectionFile *s, const char *data, std::size_t n) {
    std::size_t taken = 0;
    if (s->file < 0 && s->in_file == 0) {
        std::size_t room = s->bound - s->held;
        std::size_t here = n < room ? n : room;
        if (here > 0) {
            if (!make_room(s, s->held + here)) {
                // Without memory the rest goes on in the file.
                s->bound = s->held;
                here = 0;
            } else {
                std::memcpy(s->memory + s->held, data, here);
                s->held += here;
                taken = here;
            }
        }
        if (taken == n) return n;
        // Beyond the memory: the named file from here on.
        s->file = ::open(s->name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (s->file < 0) return taken;
        s->file_made = true;
    }
    if (s->file < 0) {
        errno = EBADF;
        return taken;
    }
    if (!write_all(s->file, data + taken, n - taken)) return taken;
    s->in_file += n - taken;
    return n;
}

ssize_t write_section(void *cookie, const char *data, std::size_t n) {
    return static_cast<ssize_t>(append(static_cast<Cursor *>(cookie)->section, data, n));
}

ssize_t read_section(void *cookie, char *data, std::size_t n) {
    Cursor *c = static_cast<Cursor *>(cookie);
    SectionFile *s = c->section;
    std::size_t given = 0;
    if (c->at < s->held) {
        std::size_t here = s->held - c->at;
        if (here > n) here = n;
        std::memcpy(data, s->memory + c->at, here);
        c->at += here;
        given = here;
    }
    while (given < n && c->file >= 0) {
        ssize_t r = ::read(c->file, data + given, n - given);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return given > 0 ? static_cast<ssize_t>(given) : -1;
        if (r == 0) break;
        given += static_cast<std::size_t>(r);
        c->at += static_cast<std::size_t>(r);
    }
    return static_cast<ssize_t>(given);
}

// Only where the stream stands can be asked (ftell): the bytes written or read.
int seek_section(void *cookie, off64_t *offset, int whence) {
    Cursor *c = static_cast<Cursor *>(cookie);
    if (*offset != 0 || whence != SEEK_CUR) {
        errno = EINVAL;
        return -1;
    }
    *offset = static_cast<off64_t>(c->file == WRITING ? section_file_size(c->section) : c->at);
    return 0;
}

int close_section(void *cookie) {
    Cursor *c = static_cast<Cursor *>(cookie);
    SectionFile *s = c->section;
    int result = 0;
    if (c->file >= 0) ::close(c->file);
    if (c->file == WRITING && s->file >= 0) {
        // The written stream ends: the named file's bytes are all there.
        if (::close(s->file) != 0) result = -1;
        s->file = -1;
    }
    s->stream = nullptr;
    std::free(c);
    return result;
}

void close_open_stream(SectionFile *s) {
    if (s->stream) std::fclose(s->stream);
    s->stream = nullptr;
}

}  // namespace

SectionFile *section_file_create(const char *name) {
    SectionFile *s = static_cast<SectionFile *>(std::calloc(1, sizeof(SectionFile)));
    if (!s) return nullptr;
    std::strncpy(s->name, name ? name : "", sizeof s->name - 1);
    s->file = -1;
    s->bound = DEFAULT_BOUND;
    if (const char *env = std::getenv("PLANEX_SECTION_MEMORY")) {
        char *end = nullptr;
        unsigned long long v = std::strtoull(env, &end, 10);
        if (end != env && *end == '\0') s->bound = static_cast<std::size_t>(v);
    }
    return s;
}

std::FILE *section_file_write(SectionFile *s) {
    if (!s) return nullptr;
    close_open_stream(s);
    s->held = 0;
    s->in_file = 0;
    if (s->file_made) {
        // What went on in the file before is dropped with the rest.
        struct stat st;
        if (lstat(s->name, &st) == 0 && S_ISREG(st.st_mode)) ::unlink(s->name);
        s->file_made = false;
    }
    Cursor *c = static_cast<Cursor *>(std::calloc(1, sizeof(Cursor)));
    if (!c) return nullptr;
    c->section = s;
    c->file = WRITING;
    cookie_io_functions_t io = {nullptr, write_section, seek_section, close_section};
    std::FILE *f = fopencookie(c, "w", io);
    if (!f) {
        std::free(c);
        return nullptr;
    }
    s->stream = f;
    return f;
}

std::FILE *section_file_read(SectionFile *s) {
    if (!s) return nullptr;
    close_open_stream(s);
    Cursor *c = static_cast<Cursor *>(std::calloc(1, sizeof(Cursor)));
    if (!c) return nullptr;
    c->section = s;
    c->file = -1;
    if (s->in_file > 0) {
        c->file = ::open(s->name, O_RDONLY | O_CLOEXEC);
        if (c->file < 0) {
            std::free(c);
            return nullptr;
        }
    }
    cookie_io_functions_t io = {read_section, nullptr, seek_section, close_section};
    std::FILE *f = fopencookie(c, "r", io);
    if (!f) {
        if (c->file >= 0) ::close(c->file);
        std::free(c);
        return nullptr;
    }
    s->stream = f;
    return f;
}

bool section_file_append(SectionFile *s, const void *data, std::size_t n) {
    if (!s) return false;
    // In memory, the usual case: one copy.
    if (s->file < 0 && s->in_file == 0 && n <= s->bound - s->held && s->held + n <= s->capacity) {
        std::memcpy(s->memory + s->held, data, n);
        s->held += n;
        return true;
    }
    return append(s, static_cast<const char *>(data), n) == n;
}

std::size_t section_file_size(const SectionFile *s) { return s ? s->held + s->in_file : 0; }

std::size_t section_file_bound(const SectionFile *s) { return s ? s->bound : 0; }

void section_file_destroy(SectionFile *s) {
    if (!s) return;
    close_open_stream(s);
    if (s->file >= 0) ::close(s->file);
    if (s->file_made) {
        struct stat st;
        if (lstat(s->name, &st) == 0 && S_ISREG(st.st_mode)) ::unlink(s->name);
    }
    if (s->span) system_span_release(s->memory, s->span);
    else std::free(s->memory);
    std::free(s);
}
