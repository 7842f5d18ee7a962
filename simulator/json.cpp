#include "simulator/json.h"
#include "simulator/sim_text.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace sim {

Json Json::boolean(bool b)
{
    Json j;
    j.type_ = Type::Bool;
    j.bool_ = b;
    return j;
}

Json Json::number(double d)
{
    Json j;
    j.type_ = Type::Number;
    j.number_ = d;
    return j;
}

Json Json::string(std::string s)
{
    Json j;
    j.type_ = Type::String;
    j.string_ = std::move(s);
    return j;
}

Json Json::array()
{
    Json j;
    j.type_ = Type::Array;
    return j;
}

Json Json::object()
{
    Json j;
    j.type_ = Type::Object;
    return j;
}

bool Json::isInteger() const
{
    return type_ == Type::Number && std::floor(number_) == number_ && std::fabs(number_) < 9.2e18;
}

const Json* Json::find(const std::string& key) const
{
    for (const Member& m : members_)
        if (m.first == key)
            return &m.second;
    return nullptr;
}

Json* Json::find(const std::string& key)
{
    for (Member& m : members_)
        if (m.first == key)
            return &m.second;
    return nullptr;
}

void Json::set(const std::string& key, Json v)
{
    type_ = Type::Object;
    if (Json* existing = find(key)) {
        *existing = std::move(v);
        return;
    }
    members_.emplace_back(key, std::move(v));
}

bool Json::erase(const std::string& key)
{
    for (auto it = members_.begin(); it != members_.end(); ++it) {
        if (it->first == key) {
            members_.erase(it);
            return true;
        }
    }
    return false;
}

namespace {

class Parser {
public:
    explicit Parser(const std::string& text) : s_(text) {}

    bool document(Json* out)
    {
        skipSpace();
        if (!value(out, 0))
            return false;
        skipSpace();
        if (pos_ != s_.size())
            return fail("unexpected text after the end of the document");
        return true;
    }

    std::string error() const { return error_; }

private:
    bool fail(const std::string& what)
    {
        if (!error_.empty())
            return false;
        int line = 1, column = 1;
        for (size_t i = 0; i < pos_ && i < s_.size(); ++i) {
            if (s_[i] == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        error_ = "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + what;
        return false;
    }

    void skipSpace()
    {
        while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r'))
            ++pos_;
    }

    bool literal(const char* word)
    {
        size_t n = std::char_traits<char>::length(word);
        if (s_.compare(pos_, n, word) != 0)
            return fail(std::string("expected '") + word + "'");
        pos_ += n;
        return true;
    }

    bool value(Json* out, int depth)
    {
        if (depth > 64)
            return fail("nesting too deep");
        if (pos_ >= s_.size())
            return fail("unexpected end of the document");
        char c = s_[pos_];
        if (c == '{')
            return object(out, depth);
        if (c == '[')
            return array(out, depth);
        if (c == '"') {
            std::string str;
            if (!string(&str))
                return false;
            *out = Json::string(std::move(str));
            return true;
        }
        if (c == 't') {
            if (!literal("true"))
                return false;
            *out = Json::boolean(true);
            return true;
        }
        if (c == 'f') {
            if (!literal("false"))
                return false;
            *out = Json::boolean(false);
            return true;
        }
        if (c == 'n') {
            if (!literal("null"))
                return false;
            *out = Json();
            return true;
        }
        if (c == '-' || (c >= '0' && c <= '9'))
            return number(out);
        return fail(std::string("unexpected character '") + c + "'");
    }

    bool number(Json* out)
    {
        size_t start = pos_;
        if (s_[pos_] == '-')
            ++pos_;
        auto digits = [&] {
            size_t d = pos_;
            while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9')
                ++pos_;
            return pos_ > d;
        };
        if (!digits())
            return fail("malformed number");
        if (pos_ < s_.size() && s_[pos_] == '.') {
            ++pos_;
            if (!digits())
                return fail("malformed number");
        }
        if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
            ++pos_;
            if (pos_ < s_.size() && (s_[pos_] == '+' || s_[pos_] == '-'))
                ++pos_;
            if (!digits())
                return fail("malformed number");
        }
        *out = Json::number(std::strtod(s_.substr(start, pos_ - start).c_str(), nullptr));
        return true;
    }

    bool hex4(uint32_t* v)
    {
        if (pos_ + 4 > s_.size())
            return fail("malformed \\u escape");
        *v = 0;
        for (int i = 0; i < 4; ++i) {
            char c = s_[pos_++];
            *v <<= 4;
            if (c >= '0' && c <= '9')
                *v |= uint32_t(c - '0');
            else if (c >= 'a' && c <= 'f')
                *v |= uint32_t(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                *v |= uint32_t(c - 'A' + 10);
            else
                return fail("malformed \\u escape");
        }
        return true;
    }

    bool string(std::string* out)
    {
        ++pos_;  // opening quote
        while (true) {
            if (pos_ >= s_.size())
                return fail("unterminated string");
            char c = s_[pos_++];
            if (c == '"')
                return true;
            if (static_cast<unsigned char>(c) < 0x20)
                return fail("control character in a string");
            if (c != '\\') {
                *out += c;
                continue;
            }
            if (pos_ >= s_.size())
                return fail("unterminated string");
            char e = s_[pos_++];
            switch (e) {
            case '"': *out += '"'; break;
            case '\\': *out += '\\'; break;
            case '/': *out += '/'; break;
            case 'b': *out += '\b'; break;
            case 'f': *out += '\f'; break;
            case 'n': *out += '\n'; break;
            case 'r': *out += '\r'; break;
            case 't': *out += '\t'; break;
            case 'u': {
                uint32_t cp = 0;
                if (!hex4(&cp))
                    return false;
                if (cp >= 0xD800 && cp < 0xDC00 && s_.compare(pos_, 2, "\\u") == 0) {
                    pos_ += 2;
                    uint32_t low = 0;
                    if (!hex4(&low))
                        return false;
                    if (low >= 0xDC00 && low < 0xE000)
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                }
                appendUtf8(*out, cp);
                break;
            }
            default:
                --pos_;
                return fail(std::string("unknown escape '\\") + e + "'");
            }
        }
    }

    bool array(Json* out, int depth)
    {
        ++pos_;
        *out = Json::array();
        skipSpace();
        if (pos_ < s_.size() && s_[pos_] == ']') {
            ++pos_;
            return true;
        }
        while (true) {
            skipSpace();
            Json item;
            if (!value(&item, depth + 1))
                return false;
            out->push(std::move(item));
            skipSpace();
            if (pos_ >= s_.size())
                return fail("unterminated array");
            if (s_[pos_] == ',') {
                ++pos_;
                continue;
            }
            if (s_[pos_] == ']') {
                ++pos_;
                return true;
            }
            return fail("expected ',' or ']'");
        }
    }

    bool object(Json* out, int depth)
    {
        ++pos_;
        *out = Json::object();
        skipSpace();
        if (pos_ < s_.size() && s_[pos_] == '}') {
            ++pos_;
            return true;
        }
        while (true) {
            skipSpace();
            if (pos_ >= s_.size() || s_[pos_] != '"')
                return fail("expected a member name in double quotes");
            std::string key;
            if (!string(&key))
                return false;
            if (out->find(key)) {
                pos_ -= 1;
                return fail("member \"" + key + "\" given twice");
            }
            skipSpace();
            if (pos_ >= s_.size() || s_[pos_] != ':')
                return fail("expected ':'");
            ++pos_;
            skipSpace();
            Json v;
            if (!value(&v, depth + 1))
                return false;
            out->set(key, std::move(v));
            skipSpace();
            if (pos_ >= s_.size())
                return fail("unterminated object");
            if (s_[pos_] == ',') {
                ++pos_;
                continue;
            }
            if (s_[pos_] == '}') {
                ++pos_;
                return true;
            }
            return fail("expected ',' or '}'");
        }
    }

    const std::string& s_;
    size_t pos_ = 0;
    std::string error_;
};

void dumpString(std::string& out, const std::string& s)
{
    out += '"';
    for (char c : s) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

}  // namespace

Json Json::parse(const std::string& text, std::string* error)
{
    Parser p(text);
    Json out;
    if (!p.document(&out)) {
        if (error)
            *error = p.error();
        return Json();
    }
    if (error)
        error->clear();
    return out;
}

std::string Json::dump(int indent) const
{
    std::string out;
    dumpTo(out, indent, 0);
    if (indent >= 0)
        out += '\n';
    return out;
}

void Json::dumpTo(std::string& out, int indent, int depth) const
{
    auto newline = [&](int d) {
        if (indent < 0)
            return;
        out += '\n';
        out.append(size_t(indent * d), ' ');
    };
    switch (type_) {
    case Type::Null: out += "null"; break;
    case Type::Bool: out += bool_ ? "true" : "false"; break;
    case Type::Number: {
        char buf[40];
        if (isInteger())
            std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(number_));
        else
            std::snprintf(buf, sizeof buf, "%.10g", number_);
        out += buf;
        break;
    }
    case Type::String: dumpString(out, string_); break;
    case Type::Array: {
        // Arrays of scalars stay on one line; they are byte lists and small tables.
        bool flat = true;
        for (const Json& item : items_)
            if (item.isArray() || item.isObject())
                flat = false;
        out += '[';
        for (size_t i = 0; i < items_.size(); ++i) {
            if (i)
                out += flat ? ", " : ",";
            if (!flat)
                newline(depth + 1);
            items_[i].dumpTo(out, indent, depth + 1);
        }
        if (!flat && !items_.empty())
            newline(depth);
        out += ']';
        break;
    }
    case Type::Object: {
        out += '{';
        for (size_t i = 0; i < members_.size(); ++i) {
            if (i)
                out += ',';
            newline(depth + 1);
            dumpString(out, members_[i].first);
            out += indent < 0 ? ":" : ": ";
            members_[i].second.dumpTo(out, indent, depth + 1);
        }
        if (!members_.empty())
            newline(depth);
        out += '}';
        break;
    }
    }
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

bool writeFileAtomic(const std::string& path, const std::string& text)
{
    static std::atomic<unsigned> serial{0};
    std::string tmp = path + ".tmp" + std::to_string(::getpid()) + "." + std::to_string(serial++);
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        out << text;
        out.flush();
        if (!out) {
            std::remove(tmp.c_str());
            return false;
        }
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

}  // namespace sim
