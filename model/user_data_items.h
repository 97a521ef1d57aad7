// The "key=value;" items of a user-data value, as ROS 2 and other DDS applications write them:
// "name=talker;namespace=/demo;" on a participant, "typehash=RIHS01_...;" on a writer or reader.
#pragma once

#include <cstddef>
#include <map>
#include <string>

#include <norvadds/dds.h>

// Key -> value, bytes as they came (whoever shows a value makes it valid UTF-8).
using UserDataItems = std::map<std::string, std::string>;

// The value's text (user_data_text_length) splits at ';' into pieces, each at its first '=' into
// key and value; a piece without '=' is no item. A later item of a key wins.
UserDataItems user_data_items(const dds_UserDataQosPolicy &user_data);

// The value of the key's item; empty when there is none.
std::string user_data_item(const UserDataItems &items, const char *key);

// The length of the value's text: its octets up to its size (at most the 256 it holds) and its
// first NUL.
size_t user_data_text_length(const dds_UserDataQosPolicy &user_data);
