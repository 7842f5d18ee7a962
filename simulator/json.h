// A small JSON value with a parser that reports line and column, and a writer that keeps the
// order of object members, so that a bench file edited by zentrova-bench reads as it was written.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace sim {

class Json {
public:
    enum class Type { Null, Bool, Number, String, Array, Object };
    using Member = std::pair<std::string, Json>;

    Json() = default;
    static Json boolean(bool b);
    static Json number(double d);
    static Json string(std::string s);
    static Json array();
    static Json object();

    Type type() const { return type_; }
    bool isNull() const { return type_ == Type::Null; }
    bool isBool() const { return type_ == Type::Bool; }
    bool isNumber() const { return type_ == Type::Number; }
    bool isString() const { return type_ == Type::String; }
    bool isArray() const { return type_ == Type::Array; }
    bool isObject() const { return type_ == Type::Object; }
    // A number without a fractional part that fits in 64 bits.
    bool isInteger() const;

    bool asBool() const { return bool_; }
    double asDouble() const { return number_; }
    int64_t asInt() const { return int64_t(number_); }
    const std::string& asString() const { return string_; }

    // Arrays.
    const std::vector<Json>& items() const { return items_; }
    std::vector<Json>& items() { return items_; }
    void push(Json v) { items_.push_back(std::move(v)); }

    // Objects, in member order.
    const std::vector<Member>& members() const { return members_; }
    const Json* find(const std::string& key) const;
    Json* find(const std::string& key);
    // Replaces the member's value, or appends the member.
    void set(const std::string& key, Json v);
    bool erase(const std::string& key);

    // Parses a whole document. On failure returns a null value and sets *error to
    // "line L, column C: what".
    static Json parse(const std::string& text, std::string* error);
    // Two-space indented text ending in a newline; indent < 0 gives one line.
    std::string dump(int indent = 2) const;

private:
    void dumpTo(std::string& out, int indent, int depth) const;

    Type type_ = Type::Null;
    bool bool_ = false;
    double number_ = 0;
    std::string string_;
    std::vector<Json> items_;
    std::vector<Member> members_;
};

// Reads a whole file; false when it cannot be read.
bool readFile(const std::string& path, std::string* text);
// Writes a file through a temporary name and a rename, so readers see the old or the new file.
bool writeFileAtomic(const std::string& path, const std::string& text);

}  // namespace sim
