// The type hashes the demo's Iron participant announces in its endpoints' user data
// ("typehash=<hash>;"): fixed values of ROS 2's form, "RIHS01_" and 64 lowercase hex digits.
// The talker and the position logger hold two different hashes for geometry_msgs/msg/Point, as
// if built against two versions of the package: the demo's type-hash clash on "/position".
#pragma once

inline constexpr const char *ROS2_HASH_STRING =
    "RIHS01_109045f04720a7af4714e883efcb1e29fc5ed29409ebcbbdcf2bff18e6948070";
inline constexpr const char *ROS2_HASH_POINT_TALKER =
    "RIHS01_063e911f68cea9d5a3385bea4cac94553b12e4f6f9782fedae74b2b1e06d6044";
inline constexpr const char *ROS2_HASH_POINT_LOGGER =
    "RIHS01_f570d605a8ccffbf192ba3c555a60ec73b511090c039f2c24b36bac25d11db2a";
inline constexpr const char *ROS2_HASH_ADD_TWO_INTS =
    "RIHS01_873d76721a649062e10e240a5792d48abcdef5129bd9a1e5aa7fbbf11cfb1086";
inline constexpr const char *ROS2_HASH_LOG =
    "RIHS01_ba3c768416b5b0634d1f8d10af54585f4bf76d0d0d7e89d97c9259c91e72d3e5";
inline constexpr const char *ROS2_HASH_PARAMETER_EVENT =
    "RIHS01_48ed572f1711266702b40d46e8eb641489fd23a2b46b2fd8a989da014d9b05e7";
inline constexpr const char *ROS2_HASH_PARTICIPANT_ENTITIES_INFO =
    "RIHS01_37415d08b7ab0880a07bcbfa986685b574fa3fec0fc4a26a826eae668725afd4";
