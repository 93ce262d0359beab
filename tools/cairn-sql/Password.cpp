/*
 * Gets a password from a line typed on the terminal, read byte by byte while a TEchoOff object is
 * in force, or from an environment variable, with nullopt when the source asked has none.
 */
#include "Password.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace cairnsql {

namespace {

// The terminal's settings, put back on every path out.
class TEchoOff {
public:
    explicit TEchoOff(int Fd) : FFd(Fd)
    {
        if (tcgetattr(Fd, &FSaved) != 0) return;
        termios quiet = FSaved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        // ECHONL still echoes the newline, so that later output starts on a fresh line.
        quiet.c_lflag |= ECHONL;
        FSet = tcsetattr(Fd, TCSAFLUSH, &quiet) == 0;
    }
    ~TEchoOff()
    {
        if (FSet) tcsetattr(FFd, TCSAFLUSH, &FSaved);
    }
    TEchoOff(const TEchoOff&) = delete;
    TEchoOff& operator=(const TEchoOff&) = delete;

private:
    int FFd;
    termios FSaved{};
    bool FSet = false;
};

}  // namespace

std::optional<std::string> AskPassword(const char* Question)
{
    const int fd = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    std::optional<std::string> password;
    {
        // The inner block ends this object before the close, since its destructor needs fd open.
        const TEchoOff echoOff(fd);
        for (const char* q = Question; *q != 0;)
            if (const ssize_t n = ::write(fd, q, std::char_traits<char>::length(q)); n > 0) q += n;
            else break;
        std::string line;
        char c = 0;
        ssize_t n = 0;
        while ((n = ::read(fd, &c, 1)) == 1 && c != '\n') line += c;
        // n is 1 only after a newline: a bare Enter gives an empty password, while end of input
        // with nothing typed gives none.
        if (n == 1 || !line.empty()) password = std::move(line);
        if (password && !password->empty() && password->back() == '\r') password->pop_back();
    }
    ::close(fd);
    return password;
}

std::optional<std::string> EnvironmentPassword()
{
    const char* value = std::getenv("CAIRN_PASSWORD");
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

}  // namespace cairnsql
