// The text of the search entry above the entity trees, and whether a row's texts match it: a
// case-insensitive substring of any of them. An empty search matches every row.
#pragma once

#include <initializer_list>
#include <string>

class RowSearch {
public:
    // Takes the entry's text (UTF-8).
    void set(const char *text);
    bool active() const { return !folded_.empty(); }
    // Whether one of the texts (valid UTF-8) holds the search text, whatever their case.
    bool matches(std::initializer_list<const std::string *> texts) const;

private:
    std::string folded_;  // the search text case-folded
};
