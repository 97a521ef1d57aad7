// Samples serialized by Cyclone DDS's own serializer (the idlc-generated types of
// capture_reference.idl), rendered against descriptions of the same types: the renderer reads
// what a real writer sends, in both XCDR versions and byte orders.
#include <gtest/gtest.h>

#include <dds/dds.h>
#include <dds/ddsi/ddsi_cdrstream.h>
#include <dds/ddsi/q_protocol.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "capture_reference.h"
#include "reference_types.h"
#include "sample_render.h"

using namespace capture;

namespace {

// Shape's discriminator is an int16. Radius is selected by 1, corner by 2 or 3, and note, whose
// trailing true marks it as the default, takes any other value, such as the 9 used below.
TypePtr drawing_type() {
    const TypePtr shape = union_type("Shape", Extensibility::Final, of(TypeKind::Int16),
                                     {{{"radius", of(TypeKind::Float64)}, {1}},
                                      {{"corner", point_type()}, {2, 3}},
                                      {{"note", string_type()}, {}, true}});
    return structure_type("Drawing", Extensibility::Final, {{"shape", shape}, {"more", sequence_type(shape)}});
}

TypePtr envelope_type() {
    // Appendable, with Reading nested inside it, so its lines are Reading's lines indented one
    // level under "reading:".
    return structure_type("Envelope", Extensibility::Appendable,
                          {{"reading", reading_type()},
                           {"tags", sequence_type(string_type())},
                           {"channel", of(TypeKind::Int16), true}});
}

TypePtr tagged_type() {
    // Mutable members carry explicit numbers (5, 2, 9, 10) rather than their positions; the
    // expected lines still list them in declaration order.
    return structure_type("Tagged", Extensibility::Mutable,
                          {{"a", of(TypeKind::Int32), false, 5},
                           {"s", string_type(), false, 2},
                           {"d", of(TypeKind::Float64), false, 9},
                           {"values", sequence_type(of(TypeKind::Int16)), false, 10}});
}

// The rendering expected for reading_sample(): two spaces of indent per level, int16 array rows
// and string sequences inline, the octet sequence as hex bytes, and the extreme values printed
// exactly.
const std::vector<std::string> kReadingLines = {
    "id (key): -7", "mark: 'q'", "position:", "  x: 1.5", "  y: -0.25", "track:", "  [0]:", "    x: 1",
    "    y: 2", "  [1]:", "    x: 3", "    y: 4", R"(label: "say \"hi\"")", "color: BLUE",
    "stamp: -9223372036854775807", "counter: 18446744073709551615", "ratio: 0.1", "payload: 00 7f ff",
    "grid:", "  [0]: [1, 2, 3]", "  [1]: [4, 5, -6]", "ok: true"};

// The sample in the form the idlc-generated code holds it; its buffers live in static storage.
capture_reference_Reading reading_sample() {
    // The sequence and string members hold raw pointers, so these buffers are static to outlive
    // the returned struct. Every copy of the sample shares them.
    static capture_reference_Point track[] = {{1, 2}, {3, 4}};
    static uint8_t payload[] = {0x00, 0x7f, 0xff};
    static char label[] = "say \"hi\"";
    capture_reference_Reading reading{};
    reading.id = -7;
    reading.mark = 'q';
    reading.position = {1.5, -0.25};
    // The fields are maximum, length, buffer and release: two elements, with release false, so the
    // buffer is not owned by the sample.
    reading.track = {2, 2, track, false};
    reading.label = label;
    reading.color = capture_reference_BLUE;
    // -INT64_MAX, not INT64_MIN, which renders as -9223372036854775807.
    reading.stamp = -INT64_MAX;
    reading.counter = UINT64_MAX;
    reading.ratio = 0.1f;
    reading.payload = {3, 3, payload, false};
    const int16_t grid[2][3] = {{1, 2, 3}, {4, 5, -6}};
    // C arrays cannot be assigned, so the grid is copied in bytes.
    std::memcpy(reading.grid, grid, sizeof grid);
    reading.ok = true;
    return reading;
}

// Cyclone's serialization of the sample, behind the encapsulation header a writer would put.
std::vector<uint8_t> serialized(const void *sample, const dds_topic_descriptor_t &descriptor, uint32_t xcdr_version,
                                bool little_endian) {
    dds_ostream_t stream;
    // An empty stream whose version decides how Cyclone lays out the sample.
    dds_ostream_init(&stream, 0, xcdr_version);
    dds_stream_write_with_byte_order(&stream, static_cast<const char *>(sample), descriptor.m_ops,
                                     little_endian ? DDSRT_BOSEL_LE : DDSRT_BOSEL_BE);
    // XCDR2 gives 6, XCDR1 gives 0, and little-endian adds 1: XCDR2 LE is 7 and XCDR1 BE is 0.
    // Byte 0 and the two option bytes stay zero.
    const uint8_t encapsulation = static_cast<uint8_t>((xcdr_version == CDR_ENC_VERSION_2 ? 6 : 0) + little_endian);
    std::vector<uint8_t> bytes(4 + stream.m_index, 0);
    bytes[1] = encapsulation;
    // The serialized data follows the four-byte header, so the renderer receives the header and
    // the payload together.
    std::copy(stream.m_buffer, stream.m_buffer + stream.m_index, bytes.begin() + 4);
    // Released only after the copy, since bytes no longer points into the stream's buffer.
    dds_ostream_fini(&stream);
    return bytes;
}

std::vector<std::string> rendered(const CaptureType &type, const std::vector<uint8_t> &bytes) {
    // Decoding and rendering are chained, so a decoding error shows up as a difference in the
    // lines.
    return render_lines(decode_sample(type, bytes.data(), bytes.size()));
}

TEST(CycloneReference, FinalStructInBothVersionsAndByteOrders) {
    const capture_reference_Reading reading = reading_sample();
    // Four runs: XCDR1 and XCDR2, each in both byte orders. SCOPED_TRACE names the run on failure.
    for (uint32_t version : {CDR_ENC_VERSION_1, CDR_ENC_VERSION_2})
        for (bool little_endian : {true, false}) {
            SCOPED_TRACE("XCDR" + std::to_string(version) + (little_endian ? " LE" : " BE"));
            EXPECT_EQ(rendered(*reading_type(), serialized(&reading, capture_reference_Reading_desc, version, little_endian)),
                      kReadingLines);
        }
}

TEST(CycloneReference, UnionsAndASequenceOfUnions) {
    static char note[] = "n";
    // Static, like reading_sample's buffers, because drawing.more points at this array.
    static capture_reference_Shape more[2];
    more[0]._d = 3;
    more[0]._u.corner = {1, 2};
    // 9 selects no listed case, so the default member note is written, and the discriminator line
    // shows 9.
    more[1]._d = 9;
    more[1]._u.note = note;
    capture_reference_Drawing drawing{};
    drawing.shape._d = 1;
    drawing.shape._u.radius = 2.5;
    drawing.more = {2, 2, more, false};
    for (uint32_t version : {CDR_ENC_VERSION_1, CDR_ENC_VERSION_2})
        for (bool little_endian : {true, false}) {
            SCOPED_TRACE("XCDR" + std::to_string(version) + (little_endian ? " LE" : " BE"));
            EXPECT_EQ(rendered(*drawing_type(), serialized(&drawing, capture_reference_Drawing_desc, version, little_endian)),
                      (std::vector<std::string>{"shape:", "  discriminator: 1", "  radius: 2.5", "more:", "  [0]:",
                                                "    discriminator: 3", "    corner:", "      x: 1", "      y: 2",
                                                "  [1]:", "    discriminator: 9", "    note: \"n\""}));
        }
}

TEST(CycloneReference, AppendableStructWithSequenceOfStrings) {
    static char first[] = "a", second[] = "";
    static char *tags[] = {first, second};
    capture_reference_Envelope envelope{};
    envelope.reading = reading_sample();
    envelope.tags = {2, 2, tags, false};
    envelope.channel = -3;
    std::vector<std::string> expected = {"reading:"};
    for (const std::string &line : kReadingLines) expected.push_back("  " + line);
    expected.insert(expected.end(), {R"(tags: ["a", ""])", "channel (key): -3"});
    // Only XCDR2 is serialized here, in both byte orders; the empty second tag must render as "".
    for (bool little_endian : {true, false})
        EXPECT_EQ(rendered(*envelope_type(), serialized(&envelope, capture_reference_Envelope_desc, CDR_ENC_VERSION_2,
                                                        little_endian)),
                  expected);
}

TEST(CycloneReference, MutableStructWithMemberHeaders) {
    static char text[] = "tagged";
    static int16_t values[] = {-1, 2, 3};
    capture_reference_Tagged tagged{};
    tagged.a = 42;
    tagged.s = text;
    tagged.d = 2.5;
    tagged.values = {3, 3, values, false};
    // Again XCDR2 only; values holds a negative element, so sign extension is checked in both byte
    // orders.
    for (bool little_endian : {true, false})
        EXPECT_EQ(rendered(*tagged_type(), serialized(&tagged, capture_reference_Tagged_desc, CDR_ENC_VERSION_2,
                                                      little_endian)),
                  (std::vector<std::string>{"a: 42", "s: \"tagged\"", "d: 2.5", "values: [-1, 2, 3]"}));
}

}  // namespace
