/*
 * Reads DDS topic and type names against ROS 2's naming rules. A topic name is matched to a
 * three-character prefix, stripped of its role suffix, checked token by token and then tested for
 * an action's infix. A type name is split at "::dds_::" and both sides are turned into slash
 * paths. Display text is built from these parts, and a comparator groups names by their text after
 * the prefix.
 */
#include "ros_names.h"

#include <cctype>
#include <cstring>

namespace {

struct Prefix {
    const char *text;
    RosRole role;
    const char *suffix;  // what the name must end with, taken off
};
const Prefix PREFIXES[] = {
    {"rt/", RosRole::topic, ""},   {"rq/", RosRole::service_request, "Request"},
    {"rr/", RosRole::service_reply, "Reply"}, {"rs/", RosRole::service, ""},
    {"rp/", RosRole::parameter, ""}, {"ra/", RosRole::action, ""},
};

// The parts of an action: two topics and three services.
const char *const ACTION_TOPICS[] = {"status", "feedback"};
const char *const ACTION_SERVICES[] = {"send_goal", "cancel_goal", "get_result"};
const char ACTION_INFIX[] = "/_action/";

bool ends_with(const std::string &text, const std::string &end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A ROS 2 name after its leading "/": tokens of letters, digits and '_' joined by single '/'.
bool valid_ros_name(const std::string &rest) {
    // Rejects an empty name, a leading or trailing '/' and the empty token in "//", so "a//b" and
    // "a/" have no ROS 2 name.
    if (rest.empty() || rest.front() == '/' || rest.back() == '/' || rest.find("//") != std::string::npos)
        return false;
    for (char c : rest)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '/') return false;
    return true;
}

template <size_t N>
bool one_of(const std::string &part, const char *const (&parts)[N]) {
    for (const char *candidate : parts)
        if (part == candidate) return true;
    return false;
}

// "/fibonacci/_action/status" is the part "status" of the action "/fibonacci".
void find_action(RosTopicName &name) {
    size_t at = name.name.find(ACTION_INFIX);
    // A name that starts with the infix, such as "/_action/status", has no action before it and
    // stays a plain topic.
    if (at == std::string::npos || at == 0) return;
    // sizeof counts the terminator, hence the -1. For "/fibonacci/_action/status", at is 10 and
    // the part starts at 19, giving "status".
    std::string part = name.name.substr(at + sizeof ACTION_INFIX - 1);
    // Only an rt/ topic may be the status or feedback part, and only a request or reply topic one
    // of the three service parts. Any other role or part leaves the name outside every action.
    bool topic_part = name.role == RosRole::topic && one_of(part, ACTION_TOPICS);
    bool service_part = (name.role == RosRole::service_request || name.role == RosRole::service_reply) &&
                        one_of(part, ACTION_SERVICES);
    if (!topic_part && !service_part) return;
    name.action = name.name.substr(0, at);
    name.part = part;
}

const char *role_word(RosRole role) {
    switch (role) {
    case RosRole::service_request: return "request";
    case RosRole::service_reply: return "reply";
    case RosRole::service: return "service";
    case RosRole::parameter: return "parameter";
    case RosRole::action: return "action";
    default: return "";
    }
}

// "pkg::msg" as "pkg/msg": identifiers joined by "::".
bool scoped_to_path(const std::string &scoped, std::string *path) {
    path->clear();
    size_t start = 0;
    while (true) {
        size_t end = scoped.find("::", start);
        std::string token = scoped.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // An empty token catches an empty string and a leading, trailing or doubled "::", so
        // "a::::b" fails.
        if (token.empty()) return false;
        for (char c : token)
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
        *path += (path->empty() ? "" : "/") + token;
        if (end == std::string::npos) return true;
        start = end + 2;
    }
}

}  // namespace

RosTopicName ros_topic_name(const std::string &dds_topic) {
    RosTopicName name;
    for (const Prefix &prefix : PREFIXES) {
        // A name shorter than three characters compares unequal to every prefix and stays plain
        // DDS.
        if (dds_topic.compare(0, 3, prefix.text) != 0) continue;
        std::string rest = dds_topic.substr(3);
        // The first matching prefix ends the search either way: "rq/add" without "Request" is
        // plain DDS and is not tried against the other prefixes.
        if (!ends_with(rest, prefix.suffix)) return name;
        rest.erase(rest.size() - strlen(prefix.suffix));
        if (!valid_ros_name(rest)) return name;
        name.role = prefix.role;
        name.name = "/" + rest;
        find_action(name);
        return name;
    }
    return name;
}

std::string ros_topic_text(const RosTopicName &name) {
    if (name.role == RosRole::none) return "";
    const std::string role = role_word(name.role);
    // Action parts are shown under the action's name, and a topic part has no role word, giving
    // "/fibonacci (action status)".
    if (!name.action.empty())
        return name.action + " (action " + name.part + (role.empty() ? "" : ", " + role) + ")";
    return role.empty() ? name.name : name.name + " (" + role + ")";
}

std::string ros_type_text(const std::string &dds_type) {
    const std::string infix = "::dds_::";
    size_t at = dds_type.find(infix);
    // The type needs a package scope before "::dds_::" and a trailing '_', which pop_back then
    // drops.
    if (at == std::string::npos || at == 0 || !ends_with(dds_type, "_")) return "";
    std::string package_path, scoped_name = dds_type.substr(at + infix.size()), name;
    scoped_name.pop_back();
    // The name after the infix must be a single identifier, so "pkg::msg::dds_::a::B_" gets no ROS
    // 2 text.
    if (!scoped_to_path(dds_type.substr(0, at), &package_path) || scoped_name.find("::") != std::string::npos ||
        !scoped_to_path(scoped_name, &name))
        return "";
    for (const char *role : {"Request", "Response"}) {
        const std::string suffix = std::string("_") + role;
        // The size test keeps a bare "_Request" from giving an empty name. "AddTwoInts_Request"
        // yields "AddTwoInts" with the word "request".
        if (ends_with(name, suffix) && name.size() > suffix.size()) {
            std::string word = role;
            word[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(word[0])));
            return package_path + "/" + name.substr(0, name.size() - suffix.size()) + " (" + word + ")";
        }
    }
    return package_path + "/" + name;
}

namespace {

// The name without ROS 2's two-letter prefix and its '/' ("rt/", "rq/", ...).
size_t unprefixed_start(const std::string &name) {
    // Any "r?/" start counts, not only ROS 2's six prefixes.
    return name.size() > 3 && name[0] == 'r' && name[2] == '/' ? 3 : 0;
}

}  // namespace

bool RosTopicOrder::operator()(const std::string &a, const std::string &b) const {
    const size_t from_a = unprefixed_start(a), from_b = unprefixed_start(b);
    const int order = a.compare(from_a, std::string::npos, b, from_b, std::string::npos);
    // Ties fall back to the whole names, keeping the order strict: "chatter" and "rt/chatter" tie
    // on "chatter", and the whole names then put "chatter" first.
    return order != 0 ? order < 0 : a < b;
}
