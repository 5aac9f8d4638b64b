/*
 * Turns a payload into Sparkplug B wire bytes and back through nanopb. Metrics, names and
 * properties have no fixed size, so nanopb calls functions here for them and hands each its C++
 * object as a void pointer; string values pass through fixed arrays instead. Encoding goes over
 * the same payload more than once, to measure and then to write, so the encode callbacks must only
 * read and must give the same bytes each time. Decoding appends metric after metric to the result,
 * which is dropped whole if any step fails.
 */
#include "Sparkplug_Payload.h"

#include "sparkplug_b.pb.h"

#include <pb_decode.h>
#include <pb_encode.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace {
using Pb_Payload = alarm_decoder_sparkplug_b_Payload;
using Pb_Metric = alarm_decoder_sparkplug_b_Payload_Metric;
using Pb_Property = alarm_decoder_sparkplug_b_Payload_PropertyValue;
using Properties = std::vector<std::pair<std::string, std::string>>;

// Fit copies up to Longest_Text bytes and a closing zero, so each array needs at least 1029 bytes.
// A smaller one in the generated header stops the build here, where it would otherwise cut texts
// earlier than the header promises.
static_assert(sizeof(Pb_Metric::value.string_value) > Longest_Text);
static_assert(sizeof(Pb_Property::value.string_value) > Longest_Text);

// Into one of nanopb's fixed arrays, cut between UTF-8 characters where it is too long.
template <std::size_t Size> void Fit(const std::string& Text, char (&Into)[Size]) {
    std::size_t Length = std::min(Text.size(), std::min(Size - 1, Longest_Text));
    // A byte of the form 10xxxxxx continues a character, so the cut moves back to that character's
    // first byte. Of 1030 bytes whose last three are one character, Length starts at 1028, steps
    // back to 1027 and stops: the whole character is left out. A text that fits skips the loop, as
    // Length equals its size.
    while (Length > 0 && Length < Text.size() && (Text[Length] & 0xC0) == 0x80)
        --Length;
    std::memcpy(Into, Text.data(), Length);
    Into[Length] = '\0';
}

bool Encode_Text(pb_ostream_t* Stream, const pb_field_t* Field, const std::string& Text) {
    // A callback field writes its own tag, then length and bytes. The text goes out straight from
    // the string, so names and property keys are not cut at Longest_Text as values are.
    return pb_encode_tag_for_field(Stream, Field) &&
           pb_encode_string(Stream, reinterpret_cast<const pb_byte_t*>(Text.data()), Text.size());
}

// nanopb's callbacks are called from C: nothing thrown may leave them.
bool Encode_Name(pb_ostream_t* Stream, const pb_field_t* Field, void* const* Arg) {
    return Encode_Text(Stream, Field, *static_cast<const std::string*>(*Arg));
}

// A property set is two parallel lists on the wire. This and Encode_Values walk the same vector in
// the same order, so the n-th key belongs to the n-th value; skipping an entry in only one of them
// would shift every pair after it.
bool Encode_Keys(pb_ostream_t* Stream, const pb_field_t* Field, void* const* Arg) {
    for (const auto& [Key, Value] : *static_cast<const Properties*>(*Arg))
        if (!Encode_Text(Stream, Field, Key))
            return false;
    return true;
}

bool Encode_Values(pb_ostream_t* Stream, const pb_field_t* Field, void* const* Arg) {
    for (const auto& [Key, Value] : *static_cast<const Properties*>(*Arg)) {
        Pb_Property Property = alarm_decoder_sparkplug_b_Payload_PropertyValue_init_zero;
        Property.has_type = true;
        Property.type = static_cast<std::uint32_t>(Sparkplug_Type::String);
        Property.which_value = alarm_decoder_sparkplug_b_Payload_PropertyValue_string_value_tag;
        Fit(Value, Property.value.string_value);
        if (!pb_encode_tag_for_field(Stream, Field) ||
            !pb_encode_submessage(Stream, alarm_decoder_sparkplug_b_Payload_PropertyValue_fields,
                                  &Property))
            return false;
    }
    return true;
}

// The alternative held in the variant picks the wire field, not the metric's Type: a UInt32 metric
// held as std::uint64_t goes out in long_value with datatype 7. which_value must name the union
// member that is filled, as nanopb encodes by it.
void Fill_Value(const Sparkplug_Metric::Value_Type& Value, Pb_Metric& Into) {
    if (std::holds_alternative<std::monostate>(Value)) {
        // which_value stays 0 here, so no value field is written beside is_null.
        Into.has_is_null = true;
        Into.is_null = true;
    } else if (const bool* Flag = std::get_if<bool>(&Value)) {
        Into.which_value = alarm_decoder_sparkplug_b_Payload_Metric_boolean_value_tag;
        Into.value.boolean_value = *Flag;
    } else if (const std::uint32_t* Word = std::get_if<std::uint32_t>(&Value)) {
        Into.which_value = alarm_decoder_sparkplug_b_Payload_Metric_int_value_tag;
        Into.value.int_value = *Word;
    } else if (const std::uint64_t* Long = std::get_if<std::uint64_t>(&Value)) {
        Into.which_value = alarm_decoder_sparkplug_b_Payload_Metric_long_value_tag;
        Into.value.long_value = *Long;
    } else {
        Into.which_value = alarm_decoder_sparkplug_b_Payload_Metric_string_value_tag;
        Fit(std::get<std::string>(Value), Into.value.string_value);
    }
}

bool Encode_Metrics(pb_ostream_t* Stream, const pb_field_t* Field, void* const* Arg) {
    for (const Sparkplug_Metric& Metric :
         *static_cast<const std::vector<Sparkplug_Metric>*>(*Arg)) {
        Pb_Metric Out = alarm_decoder_sparkplug_b_Payload_Metric_init_zero;
        Out.name.funcs.encode = &Encode_Name;
        // nanopb's arg is a plain void pointer, hence the cast; Encode_Name only reads through it.
        Out.name.arg = const_cast<std::string*>(&Metric.Name);
        Out.has_timestamp = true;
        Out.timestamp = Metric.Timestamp;
        Out.has_datatype = true;
        Out.datatype = static_cast<std::uint32_t>(Metric.Type);
        if (Metric.Historical) {
            Out.has_is_historical = true;
            Out.is_historical = true;
        }
        Fill_Value(Metric.Value, Out);
        if (!Metric.Properties.empty()) {
            Out.has_properties = true;
            Out.properties.keys.funcs.encode = &Encode_Keys;
            Out.properties.keys.arg = const_cast<Properties*>(&Metric.Properties);
            Out.properties.values.funcs.encode = &Encode_Values;
            Out.properties.values.arg = const_cast<Properties*>(&Metric.Properties);
        }
        // A submessage's length precedes its bytes, so nanopb measures Out before writing it and
        // runs the name and property callbacks again for that.
        if (!pb_encode_tag_for_field(Stream, Field) ||
            !pb_encode_submessage(Stream, alarm_decoder_sparkplug_b_Payload_Metric_fields, &Out))
            return false;
    }
    return true;
}

bool Decode_Name(pb_istream_t* Stream, const pb_field_t*, void** Arg) {
    try {
        auto& Name = *static_cast<std::string*>(*Arg);
        // nanopb bounds the stream to this one field, so bytes_left is the name's length. The
        // resize can throw, which is why the catch turns it into a failed decode.
        Name.resize(Stream->bytes_left);
        return pb_read(Stream, reinterpret_cast<pb_byte_t*>(Name.data()), Name.size());
    } catch (...) {
        return false;
    }
}

bool Decode_Metric(pb_istream_t* Stream, const pb_field_t*, void** Arg) {
    try {
        Sparkplug_Metric Metric;
        Pb_Metric In = alarm_decoder_sparkplug_b_Payload_Metric_init_zero;
        In.name.funcs.decode = &Decode_Name;
        In.name.arg = &Metric.Name;
        // A string value too long for its fixed array fails here too, and with it the whole
        // payload.
        if (!pb_decode(Stream, alarm_decoder_sparkplug_b_Payload_Metric_fields, &In))
            return false;
        // A timestamp or datatype the sender left out reads as 0.
        Metric.Timestamp = In.timestamp;
        // A datatype outside the four of Sparkplug_Type is kept as its bare number, so code that
        // looks at Type must expect others.
        Metric.Type = static_cast<Sparkplug_Type>(In.datatype);
        Metric.Historical = In.has_is_historical && In.is_historical;
        switch (In.which_value) {
        case alarm_decoder_sparkplug_b_Payload_Metric_boolean_value_tag:
            Metric.Value = In.value.boolean_value;
            break;
        case alarm_decoder_sparkplug_b_Payload_Metric_int_value_tag:
            Metric.Value = In.value.int_value;
            break;
        case alarm_decoder_sparkplug_b_Payload_Metric_long_value_tag:
            Metric.Value = In.value.long_value;
            break;
        case alarm_decoder_sparkplug_b_Payload_Metric_string_value_tag:
            Metric.Value = std::string(In.value.string_value);
            break;
        default:
            break; // a kind of value this node never reads
        }
        static_cast<std::vector<Sparkplug_Metric>*>(*Arg)->push_back(std::move(Metric));
        return true;
    } catch (...) {
        return false;
    }
}
} // namespace

bool Sparkplug_In_Build() { return true; }

std::string Encode_Sparkplug(const Sparkplug_Payload& Payload) {
    Pb_Payload Out = alarm_decoder_sparkplug_b_Payload_init_zero;
    Out.has_timestamp = true;
    Out.timestamp = Payload.Timestamp;
    // Presence is kept apart from the number: the 0 of an NBIRTH is written, while an NDEATH has
    // no seq field at all.
    if (Payload.Seq) {
        Out.has_seq = true;
        Out.seq = *Payload.Seq;
    }
    Out.metrics.funcs.encode = &Encode_Metrics;
    Out.metrics.arg = const_cast<std::vector<Sparkplug_Metric>*>(&Payload.Metrics);
    std::size_t Size = 0;
    // Runs all the callbacks without storing anything, so that the buffer can be made exactly as
    // long as the second pass needs.
    if (!pb_get_encoded_size(&Size, alarm_decoder_sparkplug_b_Payload_fields, &Out))
        throw std::runtime_error("a Sparkplug payload cannot be encoded");
    std::string Bytes(Size, '\0');
    pb_ostream_t Stream = pb_ostream_from_buffer(reinterpret_cast<pb_byte_t*>(Bytes.data()), Size);
    if (!pb_encode(&Stream, alarm_decoder_sparkplug_b_Payload_fields, &Out))
        throw std::runtime_error(std::string("a Sparkplug payload cannot be encoded: ") +
                                 PB_GET_ERROR(&Stream));
    return Bytes;
}

std::optional<Sparkplug_Payload> Decode_Sparkplug(std::string_view Bytes) {
    Sparkplug_Payload Payload;
    Pb_Payload In = alarm_decoder_sparkplug_b_Payload_init_zero;
    In.metrics.funcs.decode = &Decode_Metric;
    In.metrics.arg = &Payload.Metrics;
    pb_istream_t Stream =
        pb_istream_from_buffer(reinterpret_cast<const pb_byte_t*>(Bytes.data()), Bytes.size());
    if (!pb_decode(&Stream, alarm_decoder_sparkplug_b_Payload_fields, &In))
        return std::nullopt;
    Payload.Timestamp = In.timestamp;
    if (In.has_seq)
        Payload.Seq = In.seq;
    return Payload;
}
