/*
 * Case-folds the search text once in set and each candidate on every call to matches, so matching
 * is a plain substring find between folded strings.
 */
#include "row_search.h"

#include <glib.h>

namespace {

std::string case_folded(const char *text, gssize length = -1) {
    gchar *folded = g_utf8_casefold(text, length);
    std::string result = folded;
    g_free(folded);
    return result;
}

}  // namespace

// A null text clears the search, so every row matches.
void RowSearch::set(const char *text) { folded_ = text != nullptr ? case_folded(text) : ""; }

bool RowSearch::matches(std::initializer_list<const std::string *> texts) const {
    if (!active()) return true;
    for (const std::string *text : texts)
        if (case_folded(text->c_str(), static_cast<gssize>(text->size())).find(folded_) != std::string::npos)
            return true;
    return false;
}
