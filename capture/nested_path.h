// Where a reader is inside a nested value or type, for its error messages: "members[2].type.element".
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace capture {

class NestedPath {
public:
    // One level deeper for the step's lifetime: a name, or an index written "[3]".
    class Step {
    public:
        Step(NestedPath &path, std::string step) : path_(path) { path_.steps_.push_back(std::move(step)); }
        ~Step() { path_.steps_.pop_back(); }
        Step(const Step &) = delete;
        Step &operator=(const Step &) = delete;

    private:
        NestedPath &path_;
    };

    static std::string index(size_t i) { return "[" + std::to_string(i) + "]"; }

    // Empty at the top.
    std::string text() const {
        std::string text;
        for (const std::string &step : steps_) text += (text.empty() || step[0] == '[' ? "" : ".") + step;
        return text;
    }

private:
    std::vector<std::string> steps_;
};

}  // namespace capture
