#include "simulator/json.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <signal.h>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace sim {

Json parseJson(const std::string& text, std::string* error)
{
    error->clear();
    try {
        return Json::parse(text);
    } catch (const Json::parse_error& e) {
        // The library's text reads "[json.exception.parse_error.101] parse error at line 1,
        // column 5: what"; keep the place and the what.
        std::string what = e.what();
        size_t at = what.find("line ");
        *error = at == std::string::npos ? what : what.substr(at);
    } catch (const Json::out_of_range& e) {
        // A number beyond the range of a double ("1e999"): the library names the literal, not
        // its place, so find it.
        std::string what = e.what();
        size_t q1 = what.find('\''), q2 = what.rfind('\'');
        std::string literal = q1 != std::string::npos && q2 > q1 ? what.substr(q1 + 1, q2 - q1 - 1) : std::string();
        size_t at = literal.empty() ? std::string::npos : text.find(literal);
        size_t bracket = what.find("] ");
        std::string reason = bracket == std::string::npos ? what : what.substr(bracket + 2);
        if (at == std::string::npos) {
            *error = reason;
        } else {
            size_t line = 1 + size_t(std::count(text.begin(), text.begin() + long(at), '\n'));
            size_t lineStart = text.rfind('\n', at);
            size_t column = at - (lineStart == std::string::npos ? 0 : lineStart + 1) + 1;
            *error = "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + reason;
        }
    } catch (const std::exception& e) {
        *error = e.what();
    }
    return Json();
}

std::string dumpJson(const Json& value)
{
    // Numbers are written so they read back exactly; text is UTF-8, invalid bytes replaced.
    return value.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

const Json* member(const Json& object, const std::string& key)
{
    if (!object.is_object())
        return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

Json* member(Json& object, const std::string& key)
{
    if (!object.is_object())
        return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

bool isFiniteNumber(const Json& value)
{
    return value.is_number() && (!value.is_number_float() || std::isfinite(value.get<double>()));
}

bool isInteger(const Json& value)
{
    if (value.is_number_integer())
        return !value.is_number_unsigned() || value.get<uint64_t>() <= uint64_t(INT64_MAX);
    if (!value.is_number_float())
        return false;
    double d = value.get<double>();
    // -2^63 <= d < 2^63: the conversion below is defined.
    return std::isfinite(d) && d == std::floor(d) && d >= -9223372036854775808.0 && d < 9223372036854775808.0;
}

int64_t asInteger(const Json& value)
{
    if (value.is_number_unsigned())
        return int64_t(value.get<uint64_t>());
    if (value.is_number_integer())
        return value.get<int64_t>();
    return int64_t(value.get<double>());
}

bool readFile(const std::string& path, std::string* text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad())
        return false;
    *text = ss.str();
    return true;
}

namespace {

// Removes the temporary files of earlier writes to path whose writer no longer runs (killed
// between creating and renaming them), so they never pile up.
void removeStaleTemporaries(const std::string& path)
{
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    std::string prefix = (slash == std::string::npos ? path : path.substr(slash + 1)) + ".tmp";
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    while (dirent* e = ::readdir(dir)) {
        std::string name = e->d_name;
        if (name.compare(0, prefix.size(), prefix) != 0)
            continue;
        char* end = nullptr;
        long pid = std::strtol(name.c_str() + prefix.size(), &end, 10);
        if (pid <= 0 || !end || *end != '.')
            continue;
        if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
            std::remove((folder + "/" + name).c_str());
    }
    ::closedir(dir);
}

}  // namespace

bool writeFileAtomic(const std::string& path, const std::string& text)
{
    removeStaleTemporaries(path);
    static std::atomic<unsigned> serial{0};
    std::string tmp = path + ".tmp" + std::to_string(::getpid()) + "." + std::to_string(serial++);
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const char* p = text.data();
    size_t left = text.size();
    bool ok = true;
    while (ok && left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok) {
            p += n;
            left -= size_t(n);
        }
    }
    // The data reaches the disk before the new name does, so a crash never leaves an empty file.
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

}  // namespace sim
