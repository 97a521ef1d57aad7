// The type hash a ROS 2 writer or reader announces in its user data, "typehash=RIHS01_<64 hex
// digits>;": a hash of its message type's definition. DDS does not match on it, but two that
// differ on one topic and type name were built from different definitions of the type.
#pragma once

#include <string>

// An item value as the hash's text, "RIHS01_" and its 64 hex digits in lowercase; empty when the
// value is not "RIHS01_" followed by exactly 64 hex digits (either case).
std::string ros_type_hash(const std::string &item_value);
