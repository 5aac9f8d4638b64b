// Sparkplug payloads through nanopb and back: every kind of value the edge node sends, with
// properties and the historical flag, and a text past the bound cut between characters. The
// wire form itself is checked against two independent decoders (tests/sparkplug/
// test_sparkplug.py).
#include "Sparkplug_Metrics.h"
#include "Sparkplug_Payload.h"

#include <gtest/gtest.h>

TEST(Sparkplug_Payload, Every_Value_Kind_Back_As_Sent) {
    Sparkplug_Payload Sent{1798611184209, 255, {}};
    // The numbers sit where a narrower or signed type would show: 0xFFFFFFFF fills all 32 bits,
    // and 1 << 40 does not fit in them. The monostate is a metric without a value.
    const std::vector<Sparkplug_Metric::Value_Type> Values{std::monostate{},
                                                           true,
                                                           false,
                                                           std::uint32_t{0xFFFFFFFF},
                                                           std::uint64_t{1} << 40,
                                                           std::string("Überdruck \"A\"")};
    for (std::size_t Index = 0; Index < Values.size(); ++Index) {
        Sparkplug_Metric Metric;
        Metric.Name = std::string("M").append(std::to_string(Index));
        Metric.Timestamp = 1000 + Index;
        // The same type is given for every value, so the kind that comes back has to follow from
        // the variant's alternative and not from Type.
        Metric.Type = Sparkplug_Type::String;
        // Alternates, so the flag is checked both set and clear: entries 1, 3 and 5 are
        // historical.
        Metric.Historical = Index % 2 == 1;
        Metric.Value = Values[Index];
        Sent.Metrics.push_back(Metric);
    }
    const std::optional<Sparkplug_Payload> Back = Decode_Sparkplug(Encode_Sparkplug(Sent));
    ASSERT_TRUE(Back);
    EXPECT_EQ(Back->Timestamp, Sent.Timestamp);
    EXPECT_EQ(Back->Seq, Sent.Seq);
    ASSERT_EQ(Back->Metrics.size(), Values.size());
    for (std::size_t Index = 0; Index < Values.size(); ++Index) {
        EXPECT_EQ(Back->Metrics[Index].Name, Sent.Metrics[Index].Name);
        EXPECT_EQ(Back->Metrics[Index].Timestamp, Sent.Metrics[Index].Timestamp);
        EXPECT_EQ(Back->Metrics[Index].Historical, Sent.Metrics[Index].Historical);
        // Variants are equal only if they hold the same alternative, so a 32-bit number that came
        // back as a 64-bit one would fail even with the same value.
        EXPECT_EQ(Back->Metrics[Index].Value, Values[Index]) << Index;
    }
    // NDEATH carries no seq.
    const std::optional<Sparkplug_Payload> Death =
        Decode_Sparkplug(Encode_Sparkplug(Node_Death(3, 5)));
    ASSERT_TRUE(Death);
    EXPECT_FALSE(Death->Seq);
}

TEST(Sparkplug_Payload, A_Long_Text_Is_Cut_Between_Characters) {
    // Two-byte characters across the bound, after one byte: the bound falls inside one.
    const std::string Long = std::string("x") + [] {
        std::string Text;
        // With the leading x this makes 1601 bytes, and every two-byte character begins at an odd
        // offset. A cut at an even length would therefore keep a character's first byte and lose
        // its second.
        for (int I = 0; I < 800; ++I)
            Text += "é";
        return Text;
    }();
    Sparkplug_Metric Metric;
    Metric.Name = "E001";
    Metric.Type = Sparkplug_Type::String;
    Metric.Value = Long;
    // The same text as a property sends an overlong string down that path too; for it, the test
    // asks only that the payload still decodes.
    Metric.Properties.emplace_back("Meaning", Long);
    const std::optional<Sparkplug_Payload> Back =
        Decode_Sparkplug(Encode_Sparkplug({1, 0, {Metric}}));
    ASSERT_TRUE(Back);
    const std::string& Cut = std::get<std::string>(Back->Metrics.at(0).Value);
    EXPECT_LE(Cut.size(), Longest_Text);
    // Stepping back to the start of a two-byte character costs one byte at most, so a shorter
    // result means more was cut than needed.
    EXPECT_GE(Cut.size(), Longest_Text - 1);
    EXPECT_EQ(Cut, Long.substr(0, Cut.size()));
    // Looks at the first byte left out. UTF-8 continuation bytes have the form 10xxxxxx, so one
    // here would mean its character was split.
    EXPECT_NE(static_cast<unsigned char>(Long[Cut.size()]) & 0xC0, 0x80)
        << "cut inside a character";
}

TEST(Sparkplug_Payload, Not_A_Payload_Is_None) {
    // Each 0xff has the continuation bit of a protobuf varint set, so the number begun here does
    // not end before the data does.
    EXPECT_FALSE(Decode_Sparkplug(std::string("\x0a\xff\xff\xff", 4)));
    // The second byte announces five bytes, but only three follow.
    EXPECT_FALSE(Decode_Sparkplug(std::string("\x12\x05\x0a\x03\x41", 5))); // a metric cut short
}

TEST(Sparkplug_Metrics, Rebirth_Only_When_Asked_With_True) {
    // Builds the command and sends it through the encoder and decoder, so Asks_Rebirth is given a
    // payload in the form a received one has.
    const auto Command = [](std::string Name, Sparkplug_Metric::Value_Type Value) {
        Sparkplug_Metric Metric;
        Metric.Name = std::move(Name);
        Metric.Value = std::move(Value);
        return *Decode_Sparkplug(Encode_Sparkplug({1, 0, {Metric}}));
    };
    EXPECT_TRUE(Asks_Rebirth(Command("Node Control/Rebirth", true)));
    EXPECT_FALSE(Asks_Rebirth(Command("Node Control/Rebirth", false)));
    // A number 1 does not count as true: the value has to be a boolean.
    EXPECT_FALSE(Asks_Rebirth(Command("Node Control/Rebirth", std::uint64_t{1})));
    EXPECT_FALSE(Asks_Rebirth(Command("Node Control/Reboot", true)));
}
