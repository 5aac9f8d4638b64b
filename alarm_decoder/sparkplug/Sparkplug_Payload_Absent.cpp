#include "Sparkplug_Payload.h"

#include <stdexcept>

// A build without nanopb: its settings refuse [Sparkplug], so nothing here is ever called.
bool Sparkplug_In_Build() { return false; }

std::string Encode_Sparkplug(const Sparkplug_Payload&) {
    throw std::logic_error("this build has no Sparkplug B encoder");
}

std::optional<Sparkplug_Payload> Decode_Sparkplug(std::string_view) { return std::nullopt; }
